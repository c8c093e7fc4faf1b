/*
 * Writes a clShellLink as desktop entry text and reads one back. SaveToFile quotes the program and
 * its arguments with ExecLine, passes every value through EscapeValue and replaces the file as a
 * whole. LoadFromFile resets the object, takes keys only from the [Desktop Entry] section and
 * undoes the value escapes with unescapeValue. It then splits Exec into words with SplitExecLine
 * and undoubles "%". The two layers are undone in the reverse order of saving.
 */
#include "system/ShellLink.h"

#include <QFile>
#include <QFileInfo>

#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/MimeApps.h"

namespace brenko {

namespace {

// Characters that make the desktop entry rules quote a word.
bool needsQuotes(const QString& word) {
    // An empty word counts as needing quotes, so an empty argument is written as "" and does not
    // vanish from the Exec line.
    if (word.isEmpty()) return true;
    for (QChar c : word)
        if (QStringView(u" \t\n\"'\\><~|&;$*?#()`").contains(c)) return true;
    return false;
}

QString unescapeValue(QStringView v) {
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is kept as it stands.
        if (v[i] != u'\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const QChar e = v[++i];
        // "\s" becomes a blank, and any other escaped character stands for itself, so "\\" gives
        // one backslash.
        out += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e == u'r' ? QChar(u'\r') : e == u's' ? QChar(u' ') : e;
    }
    return out;
}

}  // namespace

QString clShellLink::EscapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // The backslash is handled before the other characters, so the backslashes this function
        // adds itself are never doubled again.
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else if (c == u'\t') out += QStringLiteral("\\t");
        else out += c;
    }
    return out;
}

QString clShellLink::ExecLine(const QString& program, const QStringList& arguments) {
    QStringList words;
    for (const QString& w : QStringList{program} + arguments) {
        QString word = w;
        // "%" is doubled before quoting, so the doubled form ends up inside the quotes: the word
        // 'a b%' becomes "a b%%" with its quotes.
        word.replace(u'%', QStringLiteral("%%"));
        if (needsQuotes(word)) {
            QString quoted = QStringLiteral("\"");
            for (QChar c : word) {
                // Inside double quotes only these four characters are escaped; a quote mark or
                // other special character simply sits inside the quoted word.
                if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
                quoted += c;
            }
            word = quoted + u'"';
        }
        words << word;
    }
    return words.join(u' ');
}

bool clShellLink::SaveToFile(const QString& nativePath) {
    QString name = QFileInfo(nativePath).fileName();
    // ".desktop" is eight characters long, so "Editor.DESKTOP" gives Name=Editor; the case of the
    // extension does not matter.
    if (name.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive)) name.chop(8);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + EscapeValue(name) + u'\n';
    // ExecLine's output is escaped once more as a value, so a backslash that ExecLine put in front
    // of '$' is stored as two backslashes and turns back into one through unescapeValue on
    // loading.
    text += QStringLiteral("Exec=") + EscapeValue(ExecLine(PathName, Arguments)) + u'\n';
    if (!Description.isEmpty()) text += QStringLiteral("Comment=") + EscapeValue(Description) + u'\n';
    if (!WorkingDirectory.isEmpty()) text += QStringLiteral("Path=") + EscapeValue(WorkingDirectory) + u'\n';
    if (!IconLocation.isEmpty()) text += QStringLiteral("Icon=") + EscapeValue(IconLocation) + u'\n';
    ReplacementFile file;
    int err = 0;
    // FileName changes only after the replacement has been committed, so a failed save leaves it
    // pointing at the previous file.
    if (!file.open(nativePath, err) || !file.write(text.toUtf8()) || !file.commit(err)) return false;
    FileName = nativePath;
    return true;
}

bool clShellLink::LoadFromFile(const QString& nativePath) {
    const InputData in = ReadInputFile(QFile::encodeName(nativePath), InputOptions{InputBound::kSmall});
    if (!in.ok()) return false;
    bool inEntry = false, application = false;
    QString exec;
    *this = clShellLink();
    for (const QString& raw : QString::fromUtf8(in.bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Only keys inside [Desktop Entry] count; any later section header switches reading
            // off until that header appears again.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inEntry || eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(QStringView(line).mid(eq + 1).trimmed());
        // A key given twice keeps its last value, since each line overwrites the field.
        if (key == u"Type") application = value == u"Application";
        else if (key == u"Exec") exec = value;
        else if (key == u"Comment") Description = value;
        else if (key == u"Path") WorkingDirectory = value;
        else if (key == u"Icon") IconLocation = value;
    }
    if (!application || exec.isEmpty()) return false;
    QStringList words = SplitExecLine(exec);
    // "%%" is undoubled only after the split, matching ExecLine, which doubled it before quoting.
    for (QString& w : words) w.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // This guards an Exec value that splits into no words at all.
    if (words.isEmpty()) return false;
    PathName = words.takeFirst();
    Arguments = words;
    FileName = nativePath;
    return true;
}

}  // namespace brenko
