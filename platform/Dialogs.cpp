/*
 * Answers every dialog unattended and holds the text helpers the dialogs share. Each BatchDialogs
 * method takes at most one item from the answer list through next() and checks it against the
 * request. An item that does not fit leaves the request's defaultAnswer in place. The method then
 * writes one JSON line through emit. Items are used in call order, so the nth dialog gets the nth
 * item; about consumes one and ignores it, and checkedDirectory may take several. The font,
 * colour, printer and popup parsers give nothing or 0 for malformed text, which keeps the default.
 */
#include "platform/Dialogs.h"

#include <QDir>
#include <algorithm>

namespace brenko {

// The order is the order of the buttons, so MessageRequest::defaultButton indexes this vector.
std::vector<int> answersOf(Buttons b) {
    switch (b) {
    case Buttons::Ok: return {kOk};
    case Buttons::OkCancel: return {kOk, kCancel};
    case Buttons::AbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case Buttons::YesNoCancel: return {kYes, kNo, kCancel};
    case Buttons::YesNo: return {kYes, kNo};
    case Buttons::RetryCancel: return {kRetry, kCancel};
    }
    // Reached only by a Buttons value outside the named ones, such as one cast from a number; it
    // is treated as an OK box.
    return {kOk};
}

int defaultAnswer(const MessageRequest& req) {
    auto a = answersOf(req.buttons);
    int i = req.defaultButton;
    // An index outside the set falls back to the first button: YesNo with defaultButton 2 gives
    // index 0, that is kYes (6).
    if (i < 0 || i >= int(a.size())) i = 0;
    return a[size_t(i)];
}

const char* buttonsName(Buttons b) {
    switch (b) {
    case Buttons::Ok: return "ok";
    case Buttons::OkCancel: return "okcancel";
    case Buttons::AbortRetryIgnore: return "abortretryignore";
    case Buttons::YesNoCancel: return "yesnocancel";
    case Buttons::YesNo: return "yesno";
    case Buttons::RetryCancel: return "retrycancel";
    }
    return "ok";
}

const char* iconName(Icon i) {
    switch (i) {
    case Icon::Error: return "error";
    case Icon::Question: return "question";
    case Icon::Warning: return "warning";
    case Icon::Information: return "information";
    default: return "none";
    }
}

QString jsonQuote(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += u"\\\""; break;
        case '\\': out += u"\\\\"; break;
        case '\n': out += u"\\n"; break;
        case '\r': out += u"\\r"; break;
        case '\t': out += u"\\t"; break;
        default:
            if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QChar('0'));
            else out += c;
        }
    }
    out += u'"';
    return out;
}

std::optional<std::vector<AnswerItem>> parseAnswerList(const QString& list) {
    std::vector<AnswerItem> items;
    // An empty list is valid and gives no answers; it is not malformed.
    if (list.isEmpty()) return items;
    // Split at unescaped commas; "\," and "\\" are a comma and a backslash.
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QChar c = list[i];
        // A backslash takes whatever character follows it literally. A lone backslash at the end
        // is kept as itself.
        if (c == u'\\' && i + 1 < list.size()) { cur += list[++i]; continue; }
        if (c == u',') { parts << cur; cur.clear(); continue; }
        cur += c;
    }
    // The last part is always added, so "1," gives an empty second part, which fails as a number
    // and makes the whole list malformed.
    parts << cur;
    for (const QString& p : parts) {
        AnswerItem it;
        // The "text:" prefix is matched case-sensitively before trimming, and the rest is kept
        // untrimmed with its escapes already resolved: "text:a\,b" gives "a,b".
        if (p.startsWith(u"text:")) { it.kind = AnswerItem::Text; it.text = p.mid(5); }
        else if (p.trimmed().compare(u"cancel", Qt::CaseInsensitive) == 0) it.kind = AnswerItem::Cancel;
        else {
            bool ok = false;
            int n = p.trimmed().toInt(&ok);
            // Only the range kOk..kNo is checked here; whether a dialog has that button is decided
            // when the answer is used.
            if (!ok || n < 1 || n > 7) return std::nullopt;
            it.button = n;
        }
        items.push_back(it);
    }
    return items;
}

namespace {

// Both "cancel" and button 2 (kCancel) count as a cancel for dialogs other than message boxes.
bool cancels(const AnswerItem& a) {
    return a.kind == AnswerItem::Cancel || (a.kind == AnswerItem::Button && a.button == kCancel);
}

QString jsonBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Sizes in points may have a fraction (9.75); JSON wants the point.
QString jsonNumber(double v) { return QString::number(v, 'g', 15); }

QString jsonStrings(const QStringList& list) {
    QStringList quoted;
    for (const QString& s : list) quoted << jsonQuote(s);
    return u'[' + quoted.join(u',') + u']';
}

// Gives the members without braces so that setUpPrinter can put them in the outer object and,
// wrapped in braces, in the answer.
QString printerMembers(const PrinterSetup& p) {
    return QStringLiteral("\"printer\":") + jsonQuote(p.printer) + QStringLiteral(",\"copies\":") +
           QString::number(p.copies) + QStringLiteral(",\"orientation\":") + QString::number(p.orientation) +
           QStringLiteral(",\"duplex\":") + QString::number(p.duplex) + QStringLiteral(",\"paper\":") +
           QString::number(p.paperSize) + QStringLiteral(",\"dpi\":") + QString::number(p.dpi);
}

// A name typed into a dialog is taken in the dialog's start directory.
QString absoluteIn(const QString& directory, const QString& name) {
    // QDir of an empty path is the current directory. cleanPath folds "..": directory "/data" with
    // name "../x" gives "/x".
    return QDir::cleanPath(QDir(directory).absoluteFilePath(name));
}

// "255" (the number scripts use) or "#RRGGBB" (the form colour pickers show).
std::optional<int> parseColour(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(u'#')) {
        // Exactly six characters must follow the "#".
        if (t.size() != 7) return std::nullopt;
        const uint rgb = t.mid(1).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        // The RGB order is turned into the scripts' 0x00BBGGRR: "#FF8000" is 0xFF8000, which
        // becomes 0xFF | 0x8000 | 0 = 0x80FF (33023).
        return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    // Decimal only, and limited to 0..0xFFFFFF (16777215).
    const int v = t.toInt(&ok);
    if (!ok || v < 0 || v > 0xFFFFFF) return std::nullopt;
    return v;
}

// "PRINTER;copies=N;portrait|landscape;duplex=N;paper=N;dpi=N": settings
// left out keep the request's, an empty printer name too.
std::optional<PrinterSetup> parsePrinter(const QString& text, const PrinterSetup& start) {
    const QStringList parts = text.split(u';');
    PrinterSetup s = start;
    // split always gives at least one part, so front() is valid even for an empty text.
    if (const QString name = parts.front().trimmed(); !name.isEmpty()) s.printer = name;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Parts are lower-cased, so "Landscape" and "Copies=2" are accepted.
        const QString p = parts[i].trimmed().toLower();
        if (p.isEmpty()) continue;
        if (p == u"portrait") { s.orientation = 1; continue; }
        if (p == u"landscape") { s.orientation = 2; continue; }
        const qsizetype eq = p.indexOf(u'=');
        bool ok = false;
        // eq > 0 requires a key before "=": "=3" and a part without "=" both make ok false and
        // reject the text.
        const int v = eq > 0 ? p.mid(eq + 1).toInt(&ok) : 0;
        if (!ok) return std::nullopt;
        const QString key = p.left(eq);
        // An unknown key, or a known key with a value out of range such as "copies=0", rejects the
        // whole text. The caller then keeps the request's setup.
        if (key == u"copies" && v >= 1) s.copies = v;
        else if (key == u"duplex" && v >= 1 && v <= 3) s.duplex = v;
        else if (key == u"paper" && v >= 0) s.paperSize = v;
        else if (key == u"dpi" && v >= 0) s.dpi = v;
        else return std::nullopt;
    }
    return s;
}

}  // namespace

QList<FileFilter> parseFileFilters(const QString& pairs) {
    QStringList parts = pairs.split(u'|');
    // The classic form ends every pattern with "|", which leaves one empty part.
    if (!parts.isEmpty() && parts.back().trimmed().isEmpty()) parts.removeLast();
    QList<FileFilter> filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        FileFilter f;
        f.description = parts[i].trimmed();
        // A description left without a pattern is its own pattern: "Texte|*.txt|*.ini" gives a
        // second entry "*.ini" with the pattern "*.ini".
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        for (const QString& p : patterns.split(u';')) {
            if (const QString t = p.trimmed(); !t.isEmpty()) f.patterns << t;
        }
        if (f.description.isEmpty() && f.patterns.isEmpty()) continue;
        // A pattern without a description is described by its patterns: "|*.txt;*.ini" gets the
        // description "*.txt;*.ini".
        if (f.description.isEmpty()) f.description = f.patterns.join(u';');
        filters << f;
    }
    return filters;
}

QString fontText(const FontChoice& f) {
    // FontChoice::colour is not part of the text. Example: Arial, 9.75, bold and italic give
    // "Arial;9.75;B;I".
    QString t = f.family + u';' + jsonNumber(f.size);
    if (f.bold) t += QStringLiteral(";B");
    if (f.italic) t += QStringLiteral(";I");
    if (f.underline) t += QStringLiteral(";U");
    if (f.strikeout) t += QStringLiteral(";S");
    return t;
}

std::optional<FontChoice> parseFontText(const QString& text, const FontChoice& start) {
    const QStringList parts = text.split(u';');
    FontChoice f = start;
    if (const QString family = parts.front().trimmed(); !family.isEmpty()) f.family = family;
    // Styles are cleared even when start has them, so only the styles the text lists are on; the
    // size stays start's unless the text gives one.
    f.bold = f.italic = f.underline = f.strikeout = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed().toUpper();
        if (p.isEmpty()) continue;
        if (p == u"B") f.bold = true;
        else if (p == u"I") f.italic = true;
        else if (p == u"U") f.underline = true;
        else if (p == u"S") f.strikeout = true;
        else {
            bool ok = false;
            // A decimal comma is accepted ("10,5" is 10.5), and a later size overrides an earlier
            // one.
            const double size = QString(p).replace(u',', u'.').toDouble(&ok);
            // The negated form also rejects NaN. Any token that is neither a style letter nor a
            // size in (0, 1638] rejects the whole text.
            if (!ok || !(size > 0 && size <= 1638)) return std::nullopt;
            f.size = size;
        }
    }
    return f;
}

QString windowsFormIn(const QList<DriveRoot>& drives, const QString& native) {
    const DriveRoot* best = nullptr;
    for (const DriveRoot& d : drives) {
        // The prefix test uses a trailing slash so that root "/mnt/c" does not claim "/mnt/cd/x".
        const QString root = d.root.endsWith(u'/') ? d.root : d.root + u'/';
        if (native != d.root && !native.startsWith(root)) continue;
        // The longest root wins. On equal lengths the earlier drive in the list is kept.
        if (!best || d.root.size() > best->root.size()) best = &d;
    }
    if (!best) return native;
    QString rest = native.mid(best->root.size());
    if (rest.startsWith(u'/')) rest.remove(0, 1);
    rest.replace(u'/', u'\\');
    // Example: drive C at "/home/u" and "/home/u/Daten/x" give rest "Daten\x" and the result
    // "C:\Daten\x". The root itself gives "C:\".
    return QString(best->letter) + QStringLiteral(":\\") + rest;
}

FileAnswer defaultAnswer(const FileRequest& req) {
    FileAnswer a;
    a.confirmed = true;
    // Only typed is set, to the preset name as written; files stays empty.
    a.typed = req.fileName;
    return a;
}

DirectoryAnswer defaultAnswer(const DirectoryRequest& req) {
    return DirectoryAnswer{true, absoluteIn(req.directory, req.suffix)};
}

DirectoryAnswer defaultAnswer(const FolderRequest& req) { return DirectoryAnswer{true, req.start}; }

TextAnswer defaultAnswer(const GroupRequest& req) { return TextAnswer{true, req.group}; }

FontAnswer defaultAnswer(const FontRequest& req) { return FontAnswer{true, req.font}; }

ColourAnswer defaultAnswer(const ColourRequest& req) { return ColourAnswer{true, req.colour}; }

PrinterAnswer defaultAnswer(const PrinterRequest& req) { return PrinterAnswer{true, req.setup}; }

BatchDialogs::BatchDialogs(std::vector<AnswerItem> answers, std::FILE* out)
    : answers_(std::move(answers)), out_(out) {}

std::optional<AnswerItem> BatchDialogs::next() {
    // Each item is handed out once, in order. After the last one, every call gives nothing.
    if (pos_ >= answers_.size()) return std::nullopt;
    return answers_[pos_++];
}

void DialogService::report(const QString& jsonLine) {
    // Writes to stdout whatever output file a subclass uses, and flushes so each line appears at
    // once.
    const QByteArray b = jsonLine.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

void DialogService::about(const AboutRequest& req) {
    // Only text and title carry over; the About box's icon is replaced by the information icon,
    // with an OK button.
    message(MessageRequest{req.text, req.title, Icon::Information, Buttons::Ok});
}

void BatchDialogs::emit(const QString& line) {
    // log_ is filled even when out_ is null, so tests can run without any output.
    log_ << line;
    if (out_) {
        QByteArray b = line.toUtf8();
        b += '\n';
        std::fwrite(b.constData(), 1, size_t(b.size()), out_);
        std::fflush(out_);
    }
}

int BatchDialogs::message(const MessageRequest& req) {
    int answer = defaultAnswer(req);
    if (auto a = next()) {
        auto allowed = answersOf(req.buttons);
        // A button counts only if the box has it: 6 (Yes) for an OkCancel box keeps the default. A
        // text answer is ignored but still used up.
        if (a->kind == AnswerItem::Button && std::find(allowed.begin(), allowed.end(), a->button) != allowed.end())
            answer = a->button;
        else if (a->kind == AnswerItem::Cancel && std::find(allowed.begin(), allowed.end(), int(kCancel)) != allowed.end())
            answer = kCancel;
    }
    // The line is written after the answer is settled, so it shows the answer the caller gets.
    emitMessage(req, answer);
    return answer;
}

// Also used for the notices of checkedDirectory, which take no answer from the list.
void BatchDialogs::emitMessage(const MessageRequest& req, int answer) {
    emit(QStringLiteral("{\"kind\":\"message\",\"title\":%1,\"text\":%2,\"icon\":\"%3\",\"buttons\":\"%4\",\"answer\":%5}")
             .arg(jsonQuote(req.title), jsonQuote(req.text), QLatin1String(iconName(req.icon)),
                  QLatin1String(buttonsName(req.buttons)), QString::number(answer)));
}

TextAnswer BatchDialogs::input(const InputRequest& req) {
    TextAnswer r{true, req.defaultText};
    if (auto a = next()) {
        // The default text is already confirmed. A text replaces it, a cancel gives an empty
        // unconfirmed answer, and any other button, such as 1, keeps the default.
        if (a->kind == AnswerItem::Text) r.text = a->text;
        else if (a->kind == AnswerItem::Cancel || (a->kind == AnswerItem::Button && a->button == kCancel))
            r = TextAnswer{false, QString()};
    }
    emit(QStringLiteral("{\"kind\":%1,\"title\":%2,\"text\":%3,\"default\":%4,\"answer\":%5}")
             .arg(jsonQuote(req.kind), jsonQuote(req.title), jsonQuote(req.prompt), jsonQuote(req.defaultText),
                  r.confirmed ? jsonQuote(r.text) : QStringLiteral("null")));
    return r;
}

void BatchDialogs::notify(const QString& kind, const QString& text) {
    emit(QStringLiteral("{\"kind\":%1,\"text\":%2}").arg(jsonQuote(kind), jsonQuote(text)));
}

void BatchDialogs::status(const StatusView& v) {
    // Every field is written on each call, changed or not.
    emit(QStringLiteral("{\"kind\":\"status\",\"caption\":") + jsonQuote(v.caption) + QStringLiteral(",\"text\":") +
         jsonQuote(v.text) + QStringLiteral(",\"status\":") + jsonQuote(v.status) + QStringLiteral(",\"value\":") +
         QString::number(v.value) + QStringLiteral(",\"max\":") + QString::number(v.max) +
         QStringLiteral(",\"visible\":") + jsonBool(v.visible) + u'}');
}

// The answer's text becomes the file name as it stands: unattended, nobody
// browses, and the script sees what it would have seen.
FileAnswer BatchDialogs::chooseFile(const FileRequest& req) {
    FileAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        // A cancel gives an empty unconfirmed answer. Button answers other than 2 keep the preset
        // name.
        if (cancels(*a)) r = FileAnswer{};
        else if (a->kind == AnswerItem::Text) r.typed = a->text;
    }
    emit(QStringLiteral("{\"kind\":\"file\",\"title\":") + jsonQuote(req.title) + QStringLiteral(",\"default\":") +
         jsonQuote(req.fileName) + QStringLiteral(",\"filter\":") + jsonQuote(req.filter) +
         QStringLiteral(",\"save\":") + jsonBool(req.save) + QStringLiteral(",\"multiple\":") + jsonBool(req.multiple) +
         QStringLiteral(",\"mustExist\":") + jsonBool(req.mustExist) + QStringLiteral(",\"answer\":") +
         (r.confirmed ? jsonQuote(r.typed.value_or(QString())) : QStringLiteral("null")) + u'}');
    return r;
}

namespace {
// The start directory as the line shows it: the command's form where it
// gave one.
QString shownStart(const DirectoryRequest& req) { return req.start.isEmpty() ? req.directory : req.start; }
}  // namespace

DirectoryAnswer BatchDialogs::chooseDirectory(const DirectoryRequest& req) {
    // With a check set, the path comes only from the check's verdict, and several answers may be
    // used.
    if (req.check) return checkedDirectory(req);
    DirectoryAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        if (cancels(*a)) r = DirectoryAnswer{};
        else if (a->kind == AnswerItem::Text) r.path = absoluteIn(req.directory, a->text);
    }
    emit(QStringLiteral("{\"kind\":\"directory\",\"title\":") + jsonQuote(req.title) + QStringLiteral(",\"text\":") +
         jsonQuote(req.prompt) + QStringLiteral(",\"default\":") + jsonQuote(shownStart(req)) +
         QStringLiteral(",\"field\":") + jsonQuote(req.field) + QStringLiteral(",\"answer\":") +
         (r.confirmed ? jsonQuote(r.path) : QStringLiteral("null")) + u'}');
    return r;
}

// Each answer is typed into the path field and OK pressed; a path the check
// refuses writes its boxes (they take no answer of their own) and the next
// answer is typed. When the answers are used up the field's first text is
// tried once more; if that is refused too, nobody is left to type and the
// dialog is cancelled.
DirectoryAnswer BatchDialogs::checkedDirectory(const DirectoryRequest& req) {
    for (;;) {
        const std::optional<AnswerItem> a = next();
        // Without an answer, or with a button other than 2, the field's first text is what gets
        // typed.
        QString typed = req.field;
        if (a && cancels(*a)) typed.clear();
        else if (a && a->kind == AnswerItem::Text) typed = a->text;
        const bool cancelled = a && cancels(*a);
        emit(QStringLiteral("{\"kind\":\"directory\",\"title\":") + jsonQuote(req.title) +
             QStringLiteral(",\"text\":") + jsonQuote(req.prompt) + QStringLiteral(",\"default\":") +
             jsonQuote(shownStart(req)) + QStringLiteral(",\"field\":") + jsonQuote(req.field) +
             QStringLiteral(",\"answer\":") + (cancelled ? QStringLiteral("null") : jsonQuote(typed)) + u'}');
        // A cancel returns before the check, so the check never sees it.
        if (cancelled) return DirectoryAnswer{};
        const PathVerdict v = req.check(typed);
        if (v.valid) return DirectoryAnswer{true, v.path};
        // Each notice is written with its own default answer and takes nothing from the list.
        for (const MessageRequest& m : v.notices) emitMessage(m, defaultAnswer(m));
        // Once the list is used up, a refused field text ends the loop unconfirmed. So n answers
        // give at most n+1 directory lines.
        if (!a) return DirectoryAnswer{};
    }
}

// The folder as typed, as it stands; used up: the start folder.
DirectoryAnswer BatchDialogs::chooseFolder(const FolderRequest& req) {
    DirectoryAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        if (cancels(*a)) r = DirectoryAnswer{};
        else if (a->kind == AnswerItem::Text) r.path = a->text;
    }
    emit(QStringLiteral("{\"kind\":\"folder\",\"title\":") + jsonQuote(req.title) + QStringLiteral(",\"default\":") +
         jsonQuote(req.start) + QStringLiteral(",\"patterns\":") + jsonStrings(req.patterns) +
         QStringLiteral(",\"answer\":") + (r.confirmed ? jsonQuote(r.path) : QStringLiteral("null")) + u'}');
    return r;
}

TextAnswer BatchDialogs::chooseGroup(const GroupRequest& req) {
    TextAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        if (cancels(*a)) r = TextAnswer{};
        else if (a->kind == AnswerItem::Text) r.text = a->text;
    }
    emit(QStringLiteral("{\"kind\":\"group\",\"text\":") + jsonQuote(req.text) + QStringLiteral(",\"default\":") +
         jsonQuote(req.group) + QStringLiteral(",\"items\":") + jsonStrings(req.items) +
         QStringLiteral(",\"answer\":") + (r.confirmed ? jsonQuote(r.text) : QStringLiteral("null")) + u'}');
    return r;
}

FontAnswer BatchDialogs::chooseFont(const FontRequest& req) {
    FontAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        if (cancels(*a)) r = FontAnswer{false, req.font};
        else if (a->kind == AnswerItem::Text) {
            // Malformed text keeps the preset font, still confirmed. A cancel keeps it too, with
            // confirmed false.
            if (auto f = parseFontText(a->text, req.font)) r.font = *f;
        }
    }
    emit(QStringLiteral("{\"kind\":\"font\",\"default\":") + jsonQuote(fontText(req.font)) +
         QStringLiteral(",\"answer\":") + (r.confirmed ? jsonQuote(fontText(r.font)) : QStringLiteral("null")) + u'}');
    return r;
}

ColourAnswer BatchDialogs::chooseColour(const ColourRequest& req) {
    ColourAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        if (cancels(*a)) r = ColourAnswer{false, req.colour};
        else if (a->kind == AnswerItem::Text) {
            // Text that is no colour keeps the preselected colour and stays confirmed.
            if (auto c = parseColour(a->text)) r.colour = *c;
        }
    }
    emit(QStringLiteral("{\"kind\":\"colour\",\"default\":") + QString::number(req.colour) +
         QStringLiteral(",\"answer\":") + (r.confirmed ? QString::number(r.colour) : QStringLiteral("null")) + u'}');
    return r;
}

// Its one button takes an answer of the list, as a message box's does.
void BatchDialogs::about(const AboutRequest& req) {
    // The item is used up only to keep later answers aligned with their dialogs; its value is
    // never read.
    next();
    emit(QStringLiteral("{\"kind\":\"about\",\"title\":%1,\"text\":%2,\"icon\":%3}")
             .arg(jsonQuote(req.title), jsonQuote(req.text),
                  jsonQuote(req.runtimeIcon ? QStringLiteral("*") : req.icon)));
}

PrinterAnswer BatchDialogs::setUpPrinter(const PrinterRequest& req) {
    PrinterAnswer r = defaultAnswer(req);
    if (auto a = next()) {
        if (cancels(*a)) r = PrinterAnswer{false, req.setup};
        else if (a->kind == AnswerItem::Text) {
            // A rejected text keeps the request's setup and stays confirmed.
            if (auto s = parsePrinter(a->text, req.setup)) r.setup = *s;
        }
    }
    emit(QStringLiteral("{\"kind\":\"printer\",") + printerMembers(req.setup) + QStringLiteral(",\"answer\":") +
         (r.confirmed ? u'{' + printerMembers(r.setup) + u'}' : QStringLiteral("null")) + u'}');
    return r;
}

QString CaptionWithoutMarks(const QString& caption) {
    if (!caption.contains(u'&')) return caption;
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" is dropped and the character after it is kept: "&Datei" gives "Datei", "&&" gives
        // "&", and a final lone "&" is dropped by the break.
        if (caption[i] == u'&' && ++i >= caption.size()) break;
        out += caption[i];
    }
    return out;
}

namespace {

bool choosable(const PopupEntry& e) { return e.enabled && !e.separator; }

}  // namespace

int popupEntryOf(const PopupRequest& req, const QString& answer) {
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok);
    // A number in range decides alone, so a grey entry or separator gives 0 without a caption
    // search. An out-of-range "9" falls through and is matched as a caption.
    if (ok && n >= 1 && n <= req.items.size()) return choosable(req.items[n - 1]) ? n : 0;
    // By caption: as written first, then without regard to case.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (qsizetype i = 0; i < req.items.size(); ++i) {
            const PopupEntry& e = req.items[i];
            // The exact pass runs over all entries first: for entries "datei" and "Datei", the
            // answer "Datei" picks 2. The answer is not trimmed for caption matching.
            if (choosable(e) && CaptionWithoutMarks(e.text).compare(answer, cs) == 0) return int(i + 1);
        }
    }
    return 0;
}

int BatchDialogs::popup(const PopupRequest& req) {
    // Without an answer the menu closes as by a click beside it.
    int chosen = 0;
    if (auto a = next()) {
        // Only text answers choose; a button answer, cancel included, closes the menu with 0.
        if (a->kind == AnswerItem::Text) chosen = popupEntryOf(req, a->text);
    }
    QString items;
    items.reserve(req.items.size() * 64);
    for (const PopupEntry& e : req.items) {
        if (!items.isEmpty()) items += u',';
        items += QStringLiteral("{\"text\":") + jsonQuote(e.text) + QStringLiteral(",\"checked\":") + jsonBool(e.checked) +
                 QStringLiteral(",\"enabled\":") + jsonBool(e.enabled) + QStringLiteral(",\"separator\":") +
                 jsonBool(e.separator) + u'}';
    }
    // Captions are written as they stand, with their "&" marks.
    emit(QStringLiteral("{\"kind\":\"popup\",\"name\":") + jsonQuote(req.name) + QStringLiteral(",\"items\":[") + items +
         QStringLiteral("],\"answer\":") + QString::number(chosen) + u'}');
    return chosen;
}

}  // namespace brenko
