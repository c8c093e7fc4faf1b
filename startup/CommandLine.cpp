/*
 * Parses the script command line and the runtime's own launch options. ParseScriptCommandLine
 * strips slash options one at a time, using findOptionSlash to tell options from Linux paths, then
 * splits what is left at the first unquoted blank into script name and parameters.
 * ParseLaunchOptions consumes the leading "--" options and joins the remaining arguments with
 * JoinArguments into one text in the form ParseScriptCommandLine reads.
 */
#include "startup/CommandLine.h"

#include <algorithm>
#include <cmath>

#include "platform/Text.h"
#include "values/Val.h"

namespace brenko {

namespace {

// The first slash that can start an option, or -1.
qsizetype findOptionSlash(const QString& t, const std::function<bool(const QString&)>& pathExists) {
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'/') continue;
        // A slash inside a word, as in "a/b", never starts an option.
        if (i > 0 && t[i - 1] != u' ') continue;
        qsizetype end = t.indexOf(u' ', i);
        const QString word = t.mid(i, end < 0 ? -1 : end - i);
        // A second slash marks a path: "/usr/bin" is skipped, while "/GSTART" is taken as an
        // option.
        if (word.indexOf(u'/', 1) >= 0) continue;
        // A lone "/" skips the file-system check and is returned; the parser then stops at it,
        // since no known letter follows it.
        if (word.size() > 1 && pathExists && pathExists(word)) continue;
        return i;
    }
    return -1;
}

QString unquote(const QString& s) {
    // Only one pair of enclosing quotes is removed, and a lone quote character (size 1) stays as
    // it is.
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) return s.mid(1, s.size() - 2);
    return s;
}

}  // namespace

// Found anywhere in the text, even inside a word, and ParseScriptCommandLine never removes it.
bool HasNoHookMarker(const QString& text) { return text.contains(u"/++", Qt::CaseInsensitive); }

ScriptCommandLine ParseScriptCommandLine(const QString& text, const std::function<bool(const QString&)>& pathExists,
                                         OptionScope scope) {
    ScriptCommandLine r;
    QString t = text;
    // Each pass removes one option and searches the shortened text again, so in Anywhere scope
    // options may stand between other words.
    for (;;) {
        const qsizetype slash = findOptionSlash(t, pathExists);
        if (slash < 0 || slash + 1 >= t.size()) break;
        // In InFront scope, an option after any other text ends the search and stays in the
        // parameters.
        if (scope == OptionScope::InFront && !QStringView(t).left(slash).trimmed().isEmpty()) break;
        const QChar letter = upperAnsi(t[slash + 1]);
        // The value runs from after the letter up to the next blank or slash: "/GSTART rest" gives
        // the label "START".
        QString value = t.mid(slash + 2);
        qsizetype cut = value.indexOf(u' ');
        if (cut >= 0) value.truncate(cut);
        cut = value.indexOf(u'/');
        if (cut >= 0) value.truncate(cut);
        if (letter == u'G') r.startLabel = value;
        else if (letter == u'O') {
            // Clamped first: a huge value would not fit the integer.
            r.startPos = int64_t(std::nearbyint(std::clamp(Val(value), -1e18, 1e18)));
            // This marks an explicit /O, even "/O1", apart from the default position 1.
            r.startPosGiven = true;
        }
        else if (letter == u'M') r.noHook = true;
        else if (letter != u'V') break;
        // The slash, the letter and the value are removed; the blank after them stays and is
        // dropped when the text is trimmed.
        t.remove(slash, 2 + value.size());
    }
    if (t.trimmed().isEmpty()) {
        r.empty = true;
        return r;
    }
    t = t.trimmed();
    // Split at the first blank outside double quotes.
    bool quoted = false;
    qsizetype split = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Each quote toggles the state, so in "\"My Script.QV3\" a b" the split comes after the
        // closing quote.
        if (t[i] == u'"') quoted = !quoted;
        else if (t[i] == u' ' && !quoted) {
            split = i;
            break;
        }
    }
    r.scriptName = unquote(split < 0 ? t : t.left(split));
    r.parameters = split < 0 ? QString() : unquote(t.mid(split + 1));
    r.nameAsWritten = r.scriptName;
    const QString up = upper(r.scriptName);
    // The check is made in upper case, so "x.vkt" keeps its name, "x" becomes "x.QV3" and "x.txt"
    // becomes "x.txt.QV3".
    if (!r.scriptName.isEmpty() && !up.endsWith(u".VKT") && !up.endsWith(u".QV3") && !up.endsWith(u".EXE"))
        r.scriptName += QStringLiteral(".QV3");
    return r;
}

QString JoinArguments(const QStringList& args) {
    QStringList parts;
    for (const QString& a : args) {
        // An argument that already starts with a quote is passed through unchanged; an empty one
        // becomes a pair of quotes, so it keeps its place.
        if ((a.contains(u' ') || a.isEmpty()) && !a.startsWith(u'"')) parts << u'"' + a + u'"';
        else parts << a;
    }
    return parts.join(u' ');
}

LaunchOptions ParseLaunchOptions(const QStringList& args, bool ownOptions) {
    LaunchOptions o;
    qsizetype i = 0;
    // Without ownOptions, or from the first argument not starting with "--", every remaining
    // argument goes to the script command line.
    while (ownOptions && i < args.size() && args[i].startsWith(u"--")) {
        const QString& a = args[i];
        // An option with a value, "--NAME VALUE" or "--NAME=VALUE": false when
        // a is another option; a missing value is a usage error.
        auto valued = [&](const QString& name, const char* what, QString& value) {
            if (a == name) {
                // A missing value still returns true, so the matching branch sees the error and
                // returns.
                if (i + 1 >= args.size()) o.error = name + QStringLiteral(" needs ") + QLatin1String(what);
                else value = args[++i];
                return true;
            }
            if (!a.startsWith(name + u'=')) return false;
            value = a.mid(name.size() + 1);
            return true;
        };
        // "--" only ends the runtime's options and is itself dropped.
        if (a == u"--") {
            ++i;
            break;
        }
        if (a == u"--batch") o.batch = true;
        else if (a == u"--trace") o.trace = true;
        else if (a == u"--no-plans") o.noPlans = true;
        else if (a == u"--help") o.help = true;
        else if (a == u"--version") o.version = true;
        else if (QString file; valued(QStringLiteral("--play"), "a file", file)) {
            if (!o.error.isEmpty()) return o;
            o.play = file;
        } else if (QString file; valued(QStringLiteral("--record"), "a file", file)) {
            if (!o.error.isEmpty()) return o;
            o.record = file;
        } else if (QString list; valued(QStringLiteral("--answer"), "a list", list)) {
            if (!o.error.isEmpty()) return o;
            auto parsed = parseAnswerList(list);
            if (!parsed) {
                o.error = QStringLiteral("--answer: bad list: ") + list;
                return o;
            }
            // Repeated --answer options add up in the order given.
            o.answers.insert(o.answers.end(), parsed->begin(), parsed->end());
        } else {
            o.error = QStringLiteral("unknown option: ") + a;
            return o;
        }
        ++i;
    }
    o.scriptCommandLine = JoinArguments(args.mid(i));
    return o;
}

}  // namespace brenko
