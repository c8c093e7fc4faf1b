// The window layers as a module of the program: its stand-ins match what
// the module installs, a script that shows nothing never maps it, one that
// does works through it, and a module that cannot be loaded is a clear end.
#include <QFile>
#include <QThread>

#include "startup/WindowModule.h"
#include "startup/gui/Subsystems.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

QString listing(const std::vector<std::pair<QString, bool>>& rows) {
    QString out;
    for (const auto& [key, setter] : rows)
        out += QStringLiteral("    {u\"%1\", %2},\n").arg(key, setter ? QStringLiteral("true") : QStringLiteral("false"));
    return out;
}

// Each row the program stands in for is one the module installs, in the
// same order: a name or command missing here would miss the module.
TEST(WindowModuleTest, TheStandInsAreTheRowsTheModuleInstalls) {
    const RecordedWindowRows recorded = RecordWindowRows();
    const WindowRowLists lists = WindowRows();
    std::vector<std::pair<int, int>> commands;
    for (size_t i = 0; i < lists.commandCount; ++i) commands.emplace_back(lists.commands[i].id, lists.commands[i].prep);
    auto names = [](const WindowNameRow* rows, size_t n) {
        std::vector<std::pair<QString, bool>> out;
        for (size_t i = 0; i < n; ++i) out.emplace_back(QString::fromUtf16(rows[i].key), rows[i].setter);
        return out;
    };
    QString commandRows;
    for (const auto& [id, prep] : recorded.commands) commandRows += QStringLiteral("    {%1, %2},\n").arg(id).arg(prep);
    EXPECT_EQ(commands, recorded.commands) << "startup/WindowRows.cpp, kCommands:\n" << commandRows.toStdString();
    EXPECT_EQ(names(lists.names, lists.nameCount), recorded.names)
        << "startup/WindowRows.cpp, kNames:\n" << listing(recorded.names).toStdString();
    EXPECT_EQ(names(lists.pluginNames, lists.pluginNameCount), recorded.pluginNames)
        << "startup/WindowRows.cpp, kPluginNames:\n" << listing(recorded.pluginNames).toStdString();
}

class WindowModuleRunTest : public ScriptTest {};

// Without the module a script that shows nothing still runs; one that needs
// a window ends with a message naming the file and why, and its own status.
TEST_F(WindowModuleRunTest, AModuleThatCannotBeLoadedEndsTheProgramClearly) {
    writeFile(QStringLiteral("kein-modul.so"), "keine Bibliothek");
    struct Case {
        const char* what;
        QString module;
        const char* lines;
        int status;
        QString err;   // what standard error holds
    };
    const QString missing = path(QStringLiteral("fehlt/libbrenko_gui.so"));
    const QString broken = path(QStringLiteral("kein-modul.so"));
    const Case cases[] = {
        {"missing, no window needed", missing, "msg eins\nexit C\n", 2, QString()},
        {"missing, a window", missing, "msg eins\nview Haupt|G'H'X'0'Y'0'W'50'H'30'1\nmsg zwei\n", kExitNoWindowModule,
         QStringLiteral("brenko: the window layers cannot be loaded (%1): not found").arg(missing)},
        {"no library", broken, "msg eins\nwait P'0,05'\nmsg zwei\n", kExitNoWindowModule,
         QStringLiteral("brenko: the window layers cannot be loaded (%1): ").arg(broken)},
        {"switched off", QString(), "msg eins\nset A=[FARBEN]\nmsg zwei\n", kExitNoWindowModule,
         QStringLiteral("switched off")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env;
        env.insert(QStringLiteral("BRENKO_GUI_MODULE"), c.module);
        const ProcessResult r =
            runProcess({QStringLiteral("--batch"), build(QStringLiteral(".title T\n") + QString::fromUtf8(c.lines))}, env);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(u"\"text\":\"eins\"")) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(u"zwei"));
        if (c.err.isEmpty()) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        }
    }
}

}  // namespace
}  // namespace brenko::test
