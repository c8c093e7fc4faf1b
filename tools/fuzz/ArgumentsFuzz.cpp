// libFuzzer target: any command line a script hands to the run command. The
// split never fails on good input of any size up to the bound, and what it
// gives survives the way back: the words quoted again by the Windows rules
// split into the same words, and a desktop entry's Exec line made of them
// (a shortcut) reads back as the same words.
#include "platform/MimeApps.h"
#include "platform/ProgramStart.h"
#include "system/ProgramRun.h"
#include "system/ShellLink.h"
#include "tools/fuzz/FuzzSupport.h"

using namespace brenko;

namespace {

// A word in the form that splits back into itself.
QString quoteWindows(const QString& word) {
    QString out = QStringLiteral("\"");
    qsizetype slashes = 0;
    for (QChar c : word) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        if (c == u'"') {
            out += QString(slashes * 2 + 1, u'\\');
            out += u'"';
        } else {
            out += QString(slashes, u'\\');
            out += c;
        }
        slashes = 0;
    }
    out += QString(slashes * 2, u'\\');
    return out + u'"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextOf(data, size);
    const SplitArguments s = SplitWindowsArguments(text);
    if (text.size() > kMaxCommandLine) {
        if (s.error != SplitError::TooLong || !s.words.isEmpty()) __builtin_trap();
        return 0;
    }
    if (!s.ok()) {
        if (s.error != SplitError::OpenQuote || !s.words.isEmpty()) __builtin_trap();
        return 0;
    }
    QStringList quoted;
    for (const QString& w : s.words) quoted << quoteWindows(w);
    const QString again = quoted.join(u' ');
    if (again.size() <= kMaxCommandLine) {
        const SplitArguments back = SplitWindowsArguments(again);
        if (!back.ok() || back.words != s.words) __builtin_trap();
    }
    if (!s.words.isEmpty()) {
        QStringList exec = SplitExecLine(clShellLink::ExecLine(s.words.front(), s.words.mid(1)));
        for (QString& w : exec) w.replace(QStringLiteral("%%"), QStringLiteral("%"));
        // Blanks and tabs alone are no word in an Exec line unless quoted,
        // which ExecLine does; an empty word is quoted too.
        if (exec != s.words) __builtin_trap();
    }
    (void)ParseRunOptions(text);
    (void)ShutdownAction(text);
    return 0;
}
