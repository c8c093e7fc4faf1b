/*
 * Converts between the UTF-8 listing and the byte form of a script file in both directions, and
 * appends a finished script to a runtime. BuildScript walks the listing line by line, turning
 * directives into header lines with their marker characters and command lines into "id TAB text",
 * scrambling lines while a variant is set, and collecting resource bytes into a block written
 * after the empty line that ends the text part, followed by tail bytes. DumpScript reads that
 * layout back, refusing inputs it could not rebuild byte for byte. Both track the last password
 * line and format version, because the scrambling key depends on them.
 */
#include "tools/Listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/CommandId.h"
#include "platform/Text.h"
#include "startup/Loader.h"
#include "values/Scrambler.h"

namespace brenko {

namespace {

// One listing word for one command id; the table below serves both lookup directions, and an id
// missing from it is written and read as its number.
struct Mnemonic {
    CommandId id;
    const char* name;
};
constexpr Mnemonic kMnemonics[] = {
    {CommandId::Video, "video"},      {CommandId::Message, "msg"},        {CommandId::Run, "run"},        {CommandId::Exit, "exit"},     {CommandId::Jump, "jump"},
    {CommandId::Text, "text"},       {CommandId::Write, "write"},      {CommandId::Input, "input"},     {CommandId::Directory, "dir"},     {CommandId::Copy, "copy"},
    {CommandId::RegistryRead, "regread"},   {CommandId::Sound, "sound"},     {CommandId::Draw, "draw"},      {CommandId::FileOperation, "delete"},  {CommandId::Else, "else"},
    {CommandId::EndIf, "endif"},     {CommandId::Label, "label"},     {CommandId::SendKeys, "keys"},      {CommandId::Shutdown, "shutdown"},{CommandId::Assign, "set"},
    {CommandId::ChooseDirectory, "choosedir"}, {CommandId::ChooseFile, "choosefile"},{CommandId::ErrorSettings, "errors"},    {CommandId::RegistryWrite, "regwrite"},{CommandId::IniRead, "iniread"},
    {CommandId::IniWrite, "iniwrite"},  {CommandId::If, "if"},        {CommandId::ForeignWindow, "window"},    {CommandId::Wait, "wait"},    {CommandId::Font, "font"},
    {CommandId::Loop, "loop"},      {CommandId::LoopEnd, "endloop"},   {CommandId::Search, "find"},      {CommandId::Print, "print"},   {CommandId::Mouse, "mouse"},
    {CommandId::Element, "element"},   {CommandId::View, "view"},      {CommandId::Output, "output"},    {CommandId::Status, "status"},  {CommandId::ChooseGroup, "group"},
    {CommandId::Shortcut, "shortcut"},  {CommandId::Call, "call"},      {CommandId::Return, "return"},    {CommandId::Serial, "serial"},  {CommandId::Read, "read"},
    {CommandId::Dde, "dde"},       {CommandId::ChooseFont, "fontdlg"},   {CommandId::Menu, "menu"},      {CommandId::Picture, "picture"}, {CommandId::List, "list"},
    {CommandId::External, "extern"},    {CommandId::Popup, "popup"},     {CommandId::VariableTable, "vars"},      {CommandId::Tray, "tray"},
};

// Every built line ends this way, which is the only line end DumpScript accepts.
const QByteArray kCrLf("\r\n");

// Little-endian: 300 (0x12C) is written as the bytes 2C 01 00 00.
void putLe32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// Splits "WORD REST" at the first blank or TAB.
void splitWord(const QString& line, QString& word, QString& rest, bool& hasRest) {
    // Only the first blank or TAB is consumed, so "set  X" gives the rest " X". A line with no
    // blank gives hasRest false and an empty rest, while "set " gives hasRest true and an empty
    // rest.
    qsizetype i = 0;
    while (i < line.size() && line[i] != u' ' && line[i] != u'\t') ++i;
    word = line.left(i);
    hasRest = i < line.size();
    rest = hasRest ? line.mid(i + 1) : QString();
}

// Accepts only ids that QString::number writes back the same way: an optional minus sign, then
// digits with no leading zero. "0" and "-5" pass, while "007", "-" and "" fail.
bool isCanonicalId(const QString& s) {
    if (s.isEmpty() || s.size() > 10) return false;
    qsizetype i = s[0] == u'-' ? 1 : 0;
    if (i == s.size()) return false;
    if (s[i] == u'0' && s.size() > i + 1) return false;
    for (; i < s.size(); ++i)
        if (!s[i].isDigit() || s[i].unicode() > 127) return false;
    return true;
}

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// Notes listing line n once for every line the chunk ends as the loader
// reads lines (CR LF, CR or LF).
void noteLines(std::vector<int>& lines, const QByteArray& chunk, int n) {
    // A CR LF pair counts once, and a lone CR or LF counts once each. For example, "a\r\nb\n" adds
    // n twice, so a CR inside a listing line's text still maps back to that listing line.
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk[i] == '\r' && i + 1 < chunk.size() && chunk[i + 1] == '\n') ++i;
        if (chunk[i] == '\r' || chunk[i] == '\n') lines.push_back(n);
    }
}

// The characters of a text that Windows-1252 cannot hold (each becomes
// "?" in the script file), each named once, as the user wrote them.
QString unwritableCharacters(const QString& text) {
    QStringList names;
    QList<char32_t> seen;
    const QList<uint> codes = text.toUcs4();
    for (uint code : codes) {
        const char32_t c = char32_t(code);
        // A literal "?" is skipped because ansiCode also yields "?" for characters it cannot map.
        // Characters above U+FFFF are always reported, and seen keeps each character to one
        // mention.
        if (c == U'?' || (c <= 0xFFFF && ansiCode(QChar(char16_t(c))) != '?') || seen.contains(c)) continue;
        seen << c;
        // The code is padded to at least four hex digits, so 0x3B1 is shown as U+03B1 and 0x1F600
        // as U+1F600.
        names << QStringLiteral("\"%1\" (U+%2)")
                     .arg(QString::fromUcs4(&c, 1), QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

// Linear scan; the first entry with this id wins.
QString MnemonicOf(int id) {
    for (const auto& m : kMnemonics)
        if (m.id == id) return QString::fromLatin1(m.name);
    return QString();
}

int IdOfMnemonic(const QString& word) {
    // Case-insensitive, so "SET" and "set" both match.
    for (const auto& m : kMnemonics)
        if (word.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return +m.id;
    return -1;
}

BuildResult BuildScript(const QString& listing, const QString& baseDir) {
    BuildResult r;
    QByteArray text;
    QByteArray block;
    QByteArray tail;
    bool ended = false;
    bool anyResource = false;
    QString password;
    float version = 0;
    std::optional<ScrambleVariant> scramble;
    // Splitting only on LF and chopping a trailing CR below lets CR LF listings load as well.
    const QStringList lines = listing.split(u'\n');
    int n = 0;
    // Clears any bytes already built and returns a copy of the result, so each error path ends the
    // build with a line number in both error and errorLine.
    auto fail = [&](int at, const QString& why) {
        r.error = QStringLiteral("line %1: %2").arg(at).arg(why);
        r.errorLine = at;
        r.bytes.clear();
        return r;
    };
    auto emitText = [&](const QByteArray& bytes) {
        // Line numbers are noted before the bytes are appended, giving one sourceLines entry per
        // line the loader will see.
        noteLines(r.sourceLines, bytes, n);
        text += bytes;
    };
    auto checkAnsi = [&](const QString& line) {
        const QString lost = unwritableCharacters(line);
        if (!lost.isEmpty())
            r.warnings.push_back({n, QStringLiteral("Windows-1252 has no code for %1: written as \"?\"").arg(lost)});
    };
    auto emitLine = [&](QString line, bool scramblable) {
        // Checked on the unscrambled text, because that is what the user wrote.
        checkAnsi(line);
        // The password is used only once a preceding .format line has set a version above 1.2;
        // otherwise an empty key is used.
        if (scramblable && scramble)
            ScrambleText(line, ScrambleDir::Scramble, *scramble, version > 1.2f ? password : QString(), false);
        emitText(toAnsi(line) + kCrLf);
    };
    // n counts from 1 so that errors, warnings and sourceLines name listing lines.
    for (n = 1; n <= int(lines.size()); ++n) {
        QString line = lines[n - 1];
        if (line.endsWith(u'\r')) line.chop(1);
        // Whitespace-only lines are skipped, so the one empty script line, which ends the text
        // part, can only come from .end.
        if (line.trimmed().isEmpty() || line.startsWith(u';')) continue;
        // Once the text part has ended, only .tail lines, blanks and comments may follow.
        if (ended && !line.startsWith(u".tail")) return fail(n, QStringLiteral("nothing but .tail may follow .end"));
        QString word, rest;
        bool hasRest;
        splitWord(line, word, rest, hasRest);
        if (word.startsWith(u'.')) {
            const QString d = word.mid(1).toLower();
            if (d == u"title") emitLine(u'^' + rest, true);
            else if (d == u"password") {
                // The loader unscrambles a line with the key in force before
                // it, so the new password counts from the next line on.
                emitLine(u'#' + rest, true);
                password = rest.trimmed();
            } else if (d == u"params") emitLine(u'$' + rest, true);
            else if (d == u"exename") emitLine(u'=' + rest, true);
            else if (d == u"icon") emitLine(u'I' + rest, true);
            else if (d == u"version") {
                // The first character of rest is the sub-key, and one blank after it is dropped.
                // ".version K text" has rest "K text", so the line written is "VKtext".
                if (rest.isEmpty()) return fail(n, QStringLiteral(".version needs a sub-key letter"));
                QString value = rest.mid(1);
                if (value.startsWith(u' ')) value.remove(0, 1);
                emitLine(u'V' + rest.left(1) + value, true);
            } else if (d == u"format") {
                // The version is read after this line is emitted, so the format line itself is
                // scrambled under the earlier version's rule.
                emitLine(QChar(kDegree) + rest, true);
                version = ReadFormatVersion(rest);
            } else if (d == u"resname") emitLine(u':' + rest, true);
            else if (d == u"resource") {
                QString name, file;
                bool has;
                splitWord(rest, name, file, has);
                if (!has || file.isEmpty()) return fail(n, QStringLiteral(".resource needs NAME FILE"));
                QFile f(QDir(baseDir).filePath(file));
                if (!f.open(QIODevice::ReadOnly)) return fail(n, QStringLiteral("cannot read ") + file);
                const QByteArray data = f.readAll();
                // Each resource is a 4-byte length followed by its bytes, in the order of its ":"
                // line. DumpScript pairs lengths with names in that same order.
                putLe32(block, uint32_t(data.size()));
                block += data;
                anyResource = true;
                emitLine(u':' + name, true);
            } else if (d == u"scramble") {
                // Writes nothing itself and applies only to the lines that follow.
                const QString v = rest.trimmed().toUpper();
                if (v == u"A") scramble = ScrambleVariant::A;
                else if (v == u"B") scramble = ScrambleVariant::B;
                else if (v == u"OFF") scramble.reset();
                else return fail(n, QStringLiteral(".scramble takes A, B or off"));
            } else if (d == u"raw") {
                // Never scrambled and given no marker, but still checked for unwritable
                // characters.
                checkAnsi(rest);
                emitText(toAnsi(rest) + kCrLf);
            } else if (d == u"end") {
                ended = true;
            } else if (d == u"tail") {
                // Several .tail lines append their bytes in turn.
                tail += QByteArray::fromHex(rest.trimmed().toLatin1());
            } else {
                return fail(n, QStringLiteral("unknown directive ") + word);
            }
            continue;
        }
        QString prefix;
        // "-- set X=6" is written as "-- " followed by the id, a TAB and "X=6".
        if (word == u"--") {
            prefix = QStringLiteral("-- ");
            splitWord(rest, word, rest, hasRest);
        }
        // A mnemonic is tried first; a word that is not one must be a canonical number.
        int id = IdOfMnemonic(word);
        if (id < 0) {
            if (!isCanonicalId(word)) return fail(n, QStringLiteral("unknown command ") + word);
            id = word.toInt();
        }
        // Always "id TAB rest", even when the word stood alone, as in "exit", which becomes the id
        // and a TAB.
        emitLine(prefix + QString::number(id) + u'\t' + rest, true);
    }
    r.bytes = text;
    // The empty line that ends the text part is written for .end and whenever resources exist,
    // because the block must follow it.
    if (ended || anyResource) r.bytes += kCrLf;
    r.bytes += block;
    r.bytes += tail;
    return r;
}

DumpResult DumpScript(const QByteArray& script, const QString& resourceDir, const QString& listingDir) {
    DumpResult r;
    QStringList out;
    QStringList resourceNames;
    const char* data = script.constData();
    const qsizetype size = script.size();
    qsizetype pos = 0;
    bool ended = false;
    QString password;
    float version = 0;
    std::optional<ScrambleVariant> state;
    while (pos < size) {
        qsizetype stop = pos;
        while (stop < size && data[stop] != '\r' && data[stop] != '\n') ++stop;
        QString line = fromAnsi(data + pos, stop - pos);
        qsizetype next = stop;
        // Steps past a CR LF pair, or past a single CR or LF.
        if (next + 1 < size + 1 && next < size && data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') next += 2;
        else if (next < size) ++next;
        // Only CR LF line ends rebuild byte for byte; anything else is not ours.
        if (stop < size && !(data[stop] == '\r' && stop + 1 < size && data[stop + 1] == '\n')) {
            r.error = QStringLiteral("line ends other than CR LF cannot be dumped exactly");
            return r;
        }
        // Build always ends every line, so bytes that end without a line end cannot be rebuilt.
        if (stop == size) {
            r.error = QStringLiteral("the last line has no line end");
            return r;
        }
        pos = next;
        // The empty line ends the text part; everything after it is the resource block and tail.
        if (line.isEmpty()) {
            ended = true;
            break;
        }
        std::optional<ScrambleVariant> variant;
        // A marked line of at least four characters is unscrambled in place with the same password
        // and version rule that BuildScript uses.
        if (line.size() >= 4 && (line[0] == QChar(kMarkerA) || line[0] == QChar(kMarkerB))) {
            variant = line[0] == QChar(kMarkerB) ? ScrambleVariant::B : ScrambleVariant::A;
            ScrambleText(line, ScrambleDir::Unscramble, *variant, version > 1.2f ? password : QString(), false);
        }
        // The state starts unset, so the first scrambled line emits ".scramble A" or ".scramble
        // B", and a plain line after it emits ".scramble off".
        if (variant != state) {
            out << (variant ? (*variant == ScrambleVariant::B ? QStringLiteral(".scramble B") : QStringLiteral(".scramble A"))
                            : QStringLiteral(".scramble off"));
            state = variant;
        }
        const QChar c = line[0];
        const QString rest = line.mid(1);
        if (c == u'^') out << QStringLiteral(".title ") + rest;
        else if (c == u'#') {
            // Updated after this line is read, matching build, where a new password counts from
            // the next line on.
            password = rest.trimmed();
            out << QStringLiteral(".password ") + rest;
        } else if (c == u'$') out << QStringLiteral(".params ") + rest;
        else if (c == u'=') out << QStringLiteral(".exename ") + rest;
        else if (c == u'I') out << QStringLiteral(".icon ") + rest;
        else if (c == u'V' && line.size() >= 2) out << QStringLiteral(".version ") + line[1] + u' ' + line.mid(2);
        else if (c == QChar(kDegree)) {
            version = ReadFormatVersion(rest);
            out << QStringLiteral(".format ") + rest;
        } else if (c == u':') {
            resourceNames << rest;
            // Four-character placeholder plus the index, replaced once it is known whether the
            // block is whole.
            out << QStringLiteral("\x01RES%1").arg(resourceNames.size() - 1);
        } else {
            QString body = line;
            QString prefix;
            if (body.startsWith(u"-- ")) {
                prefix = QStringLiteral("-- ");
                body.remove(0, 3);
            }
            const qsizetype tab = body.indexOf(u'\t');
            const QString idText = tab < 0 ? QString() : body.left(tab);
            // A .raw line is never scrambled on build, so a scrambled line that would need one is
            // refused.
            if (tab < 0 || !isCanonicalId(idText) || (variant && c == QChar(kSection))) {
                if (variant) {
                    r.error = QStringLiteral("a scrambled line that is not a script line cannot be dumped exactly");
                    return r;
                }
                out << QStringLiteral(".raw ") + line;
                continue;
            }
            const int id = idText.toInt();
            const QString m = MnemonicOf(id);
            // The rest keeps any leading blanks, because build splits at the first blank only.
            // "22\tX=5" dumps as the mnemonic of 22 followed by " X=5".
            out << prefix + (m.isEmpty() ? idText : m) + u' ' + body.mid(tab + 1);
        }
    }
    // The resource block: each ":" line with its data, as long as it is whole.
    qsizetype blockPos = pos;
    QStringList resLines(resourceNames.size());
    QByteArray tail;
    bool whole = true;
    for (qsizetype i = 0; i < resourceNames.size(); ++i) {
        // A resource needs the empty line to have been seen and 4 bytes left for its length.
        if (!ended || size - blockPos < 4) {
            whole = false;
            break;
        }
        const auto* u = reinterpret_cast<const unsigned char*>(data + blockPos);
        const int64_t n = int32_t(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24);
        // A negative length, or one longer than the bytes left, means the block is not whole.
        if (n < 0 || n > size - blockPos - 4) {
            whole = false;
            break;
        }
        QDir().mkpath(resourceDir);
        QString fileName = QStringLiteral("%1-").arg(i + 1);
        // Characters other than letters, digits, "." and "_" become "_", and the "1-" style prefix
        // keeps equal names apart. "my-pic.bmp" as the first resource is written as
        // "1-my_pic.bmp".
        for (QChar ch : resourceNames[i]) fileName += (ch.isLetterOrNumber() || ch == u'.' || ch == u'_') ? ch : u'_';
        const QString filePath = QDir(resourceDir).filePath(fileName);
        QFile f(filePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(data + blockPos + 4, n) != n) {
            r.error = QStringLiteral("cannot write ") + filePath;
            return r;
        }
        resLines[i] = QStringLiteral(".resource ") + resourceNames[i] + u' ' + QDir(listingDir).relativeFilePath(filePath);
        blockPos += 4 + n;
    }
    if (!whole) {
        // Keep the names; the block goes out as raw bytes.
        for (qsizetype i = 0; i < resourceNames.size(); ++i) resLines[i] = QStringLiteral(".resname ") + resourceNames[i];
        // All bytes after the empty line then go out as .tail lines.
        blockPos = pos;
    }
    tail = script.mid(blockPos);
    // "\x01RES" is four characters long, so the index starts at position 4.
    for (QString& l : out)
        if (l.startsWith(u'\x01')) l = resLines[l.mid(4).toInt()];
    // A .resource line splits NAME from FILE at the first blank, so such names would not read
    // back. The .resname form takes the whole rest as the name and is allowed.
    if (resourceNames.contains(QString()) || std::any_of(resourceNames.begin(), resourceNames.end(), [](const QString& n) {
            return n.contains(u' ') || n.contains(u'\t');
        }))
        if (whole && !resourceNames.isEmpty()) {
            r.error = QStringLiteral("resource names with blanks cannot be dumped exactly");
            return r;
        }
    if (ended) out << QStringLiteral(".end");
    if (!tail.isEmpty()) {
        if (!ended) {
            r.error = QStringLiteral("bytes after the text part without an empty line");
            return r;
        }
        // 32 bytes, or 64 hex digits, per .tail line.
        for (qsizetype i = 0; i < tail.size(); i += 32) out << QStringLiteral(".tail ") + hex(tail.mid(i, 32));
    }
    r.listing = out.join(u'\n') + u'\n';
    return r;
}

QByteArray AppendScript(const QByteArray& runtime, const QByteArray& script) {
    QByteArray out = runtime;
    out += script;
    // The trailer holds the runtime's size, which is the offset where the script starts, and then
    // "VKT". A 1000-byte runtime gives the bytes E8 03 00 00.
    putLe32(out, uint32_t(runtime.size()));
    out += "VKT";
    return out;
}

}  // namespace brenko
