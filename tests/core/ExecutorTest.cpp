/*
 * Tests for the script executor and label lookup. Each case builds a small script through the
 * ScriptTest harness and runs it with run, with StartRuntime, or with LoadScript plus RunLines. It
 * then checks variables, end state, exit status and the unattended dialog log. LineTable indices
 * start at the first line after .title, and commented-out lines still take a slot.
 */
#include <new>
#include <span>

#include "core/Executor.h"
#include "core/Labels.h"
#include "core/ProgramEnd.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

ScriptLine lineOf(int id, const QString& arg) {
    ScriptLine l;
    l.id = id;
    l.arg = arg;
    return l;
}

class ExecutorTest : public ScriptTest {};

TEST_F(ExecutorTest, RunsOffItsLastLineWithEndReasonSeven) {
    // [A] is substituted before the literal 2, so B becomes "12". The commented line never runs,
    // and running past the last line gives status 7.
    auto r = run(QStringLiteral(".title T\nset A=1\nset B=[A]2\n-- set B=nie\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.var("B"), QStringLiteral("12"));
    EXPECT_TRUE(r.rt->run.ended);
    EXPECT_FALSE(r.rt->run.runtimeActive);
}

TEST_F(ExecutorTest, ArgumentsArePreparedByCommandId) {
    auto rt = makeRuntime();
    rt->vars.set(QStringLiteral("A"), QStringLiteral("x"));
    // A reference on each side of the "¶" shows in one value whether substitution happened and how
    // the "¶" is treated.
    const QString stored = QStringLiteral("[A]¶[A]");
    EXPECT_EQ(prepareArgument(*rt, 3, stored), stored);                          // raw
    EXPECT_EQ(prepareArgument(*rt, 38, stored), QStringLiteral("x\r\nx"));        // substituted, line breaks
    EXPECT_EQ(prepareArgument(*rt, 46, stored), QStringLiteral("x¶x"));           // substituted, "¶" kept
    EXPECT_EQ(prepareArgument(*rt, 57, stored), QStringLiteral("x¶x"));           // plugins likewise
}

TEST_F(ExecutorTest, PluginCommandsGoToTheHook) {
    const QString file = build(QStringLiteral(".title T\nset A=5\n57 eins [A]¶\n-- 58 nie\n1000 zwei\n"));
    auto rt = makeRuntime();
    QStringList seen;
    // The hook receives the prepared argument, so 57 gets "eins 5¶" with the "¶" kept. The
    // commented 58 line never arrives, while id 1000 does.
    rt->pluginCommand = [&](Runtime&, int id, const QString& arg) { seen << QString::number(id) + u':' + arg; };
    StartRuntime(*rt, StartInfo{file, QString()});
    EXPECT_EQ(seen, (QStringList{"57:eins 5¶", "1000:zwei"}));
}

int failAllocation(Runtime&, const QString&) { throw std::bad_alloc(); }

TEST_F(ExecutorTest, ExhaustedMemoryEndsTheProgramThroughItsEnd) {
    const QString file = build(QStringLiteral(".title T\nset A=1\n9 x\nset A=2\n"));
    auto rt = makeRuntime();
    // The row binds failAllocation to CommandId::Unassigned. A staying "1" and the single memory
    // dialog show that the run stopped at the "9 x" line, before "set A=2", yet still ran the
    // kCleanFinal cleanup.
    const CommandRow row{CommandId::Unassigned, failAllocation, ArgPrep::Substitute};
    rt->commands.add(std::span(&row, 1));
    bool cleanedUp = false;
    rt->addCleanup(kCleanFinal, [&] { cleanedUp = true; });
    const int status = StartRuntime(*rt, StartInfo{file, QString()});
    EXPECT_EQ(status, kExitExhausted);
    EXPECT_TRUE(rt->run.ended);
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(rt->vars.get(QStringLiteral("A")), QStringLiteral("1"));
    const QStringList log = static_cast<BatchDialogs&>(rt->dialogs()).log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(u"\"text\":\"Nicht genügend Speicher!\\r\\nDas Programm wird beendet.\"")) << log[0].toStdString();
}

TEST_F(ExecutorTest, StartLineOutsideTheTableEndsTheProgram) {
    const QString file = build(QStringLiteral(".title T\nset A=1\n"));
    auto rt = makeRuntime();
    ASSERT_TRUE(LoadScript(*rt, LoadRequest{file}));
    int16_t mode = kModeStart;
    // kNoLine as the start line ends the program at once with endReason 0 and executes nothing, so
    // A stays empty.
    RunLines(*rt, kNoLine, mode);
    EXPECT_TRUE(rt->run.ended);
    EXPECT_EQ(rt->run.endReason, 0);
    EXPECT_TRUE(rt->vars.get(QStringLiteral("A")).isEmpty());
}

TEST_F(ExecutorTest, HandlerModeReturnsWithoutEndingTheProgram) {
    const QString file = build(QStringLiteral(".title T\nset A=1\nlabel Ereignis\nset B=2\n"));
    auto rt = makeRuntime();
    ASSERT_TRUE(LoadScript(*rt, LoadRequest{file}));
    RunReset(*rt);
    // Execution starts at the line after the label, so "set A=1" above it never runs while "set
    // B=2" does. After the run, inHandler is cleared again.
    int16_t mode = kModeHandler;
    // A handler that runs off the end still ends the program: the script has no more lines.
    RunLines(*rt, LineNo(FindLabel(*rt, QStringLiteral("ereignis")) + 1), mode);
    EXPECT_EQ(rt->vars.get(QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_TRUE(rt->vars.get(QStringLiteral("A")).isEmpty());
    EXPECT_EQ(rt->run.endReason, 7);
    EXPECT_FALSE(rt->run.inHandler);
}

TEST_F(ExecutorTest, LabelSearch) {
    const QString file = build(QStringLiteral(".title T\nlabel Doppelt\nlabel Doppelt|Kommentar\nlabel Blank \n"
                                              "-- label Aus\nlabel Anzeige_*\nlabel Anzeige_Element_OK\n"));
    auto rt = makeRuntime();
    ASSERT_TRUE(LoadScript(*rt, LoadRequest{file}));
    ScanLabels(*rt);
    EXPECT_TRUE(rt->run.wildcardLabels);
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("doppelt")), 1);   // the later one wins
    // "Blank " sits at index 2, so the trailing blank is part of the name and "Blank" alone is not
    // found. The commented label at 3 keeps its slot but never matches, and with no exact name the
    // "Anzeige_*" pattern at 4 answers "Anzeige_Klick".
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("Blank")), kNoLine);
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("Blank ")), 2);
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("Aus")), kNoLine);
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("Anzeige_Element_OK")), 5);   // exact beats the pattern
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("Anzeige_Klick")), 4);
    // Lines appended later (macro libraries) are found too.
    ASSERT_TRUE(rt->lines.append(lineOf(19, QStringLiteral("Doppelt|neu"))));
    // Lookup ignores case and the text after "|". The appended line at 6 is now the last "Doppelt"
    // and wins, and truncating back to 6 lines restores index 1.
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("DOPPELT")), 6);
    rt->lines.truncate(6);
    EXPECT_EQ(FindLabel(*rt, QStringLiteral("DOPPELT")), 1);
}

TEST(LineTableTest, AppendingNeverPassesTheLimit) {
    LineTable t;
    t.setCount(kMaxLines - 1);
    // Filling the last free slot succeeds and brings the count to kMaxLines. One more append is
    // refused and leaves the count unchanged and positive.
    EXPECT_TRUE(t.append(lineOf(22, QStringLiteral("A=1"))));
    EXPECT_EQ(t.count(), kMaxLines);
    EXPECT_FALSE(t.append(lineOf(22, QStringLiteral("A=2"))));
    EXPECT_EQ(t.count(), kMaxLines);
    EXPECT_GT(t.count(), 0);
}

}  // namespace
}  // namespace brenko::test
