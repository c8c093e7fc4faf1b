#include "platform/Dialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace brenko {

std::vector<int> answersOf(Buttons b) {
    switch (b) {
    case Buttons::Ok: return {kOk};
    case Buttons::OkCancel: return {kOk, kCancel};
    case Buttons::AbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    case Buttons::YesNoCancel: return {kYes, kNo, kCancel};
    case Buttons::YesNo: return {kYes, kNo};
    case Buttons::RetryCancel: return {kRetry, kCancel};
    }
    return {kOk};
}

int defaultAnswer(const MessageRequest& req) {
    auto a = answersOf(req.buttons);
    int i = req.defaultButton;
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
    if (list.isEmpty()) return items;
    // Split at unescaped commas; "\," and "\\" are a comma and a backslash.
    QStringList parts;
    QString cur;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QChar c = list[i];
        if (c == u'\\' && i + 1 < list.size()) { cur += list[++i]; continue; }
        if (c == u',') { parts << cur; cur.clear(); continue; }
        cur += c;
    }
    parts << cur;
    for (const QString& p : parts) {
        AnswerItem it;
        if (p.startsWith(u"text:")) { it.kind = AnswerItem::Text; it.text = p.mid(5); }
        else if (p.trimmed().compare(u"cancel", Qt::CaseInsensitive) == 0) it.kind = AnswerItem::Cancel;
        else {
            bool ok = false;
            int n = p.trimmed().toInt(&ok);
            if (!ok || n < 1 || n > 7) return std::nullopt;
            it.button = n;
        }
        items.push_back(it);
    }
    return items;
}

BatchDialogs::BatchDialogs(std::vector<AnswerItem> answers, std::FILE* out)
    : answers_(std::move(answers)), out_(out) {}

std::optional<AnswerItem> BatchDialogs::next() {
    if (pos_ >= answers_.size()) return std::nullopt;
    return answers_[pos_++];
}

void BatchDialogs::emit(const QString& line) {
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
        if (a->kind == AnswerItem::Button && std::find(allowed.begin(), allowed.end(), a->button) != allowed.end())
            answer = a->button;
        else if (a->kind == AnswerItem::Cancel && std::find(allowed.begin(), allowed.end(), int(kCancel)) != allowed.end())
            answer = kCancel;
    }
    emit(QStringLiteral("{\"kind\":\"message\",\"title\":%1,\"text\":%2,\"icon\":\"%3\",\"buttons\":\"%4\",\"answer\":%5}")
             .arg(jsonQuote(req.title), jsonQuote(req.text), QLatin1String(iconName(req.icon)),
                  QLatin1String(buttonsName(req.buttons)))
             .arg(answer));
    return answer;
}

TextAnswer BatchDialogs::input(const InputRequest& req) {
    TextAnswer r{true, req.defaultText};
    if (auto a = next()) {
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

DefaultPointer::DefaultPointer() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    set_ = true;
}

DefaultPointer::~DefaultPointer() {
    if (set_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
}

}  // namespace brenko
