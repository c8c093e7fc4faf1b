#include <QElapsedTimer>
#include <QThread>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/Labels.h"
#include "core/Variables.h"
#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

// Test command 9 "KIND NAME": raises an event (i immediate, q queued, o optional,
// p posted after 20 ms), or "e N" leaves error N pending and reports it.
// What each raise gave is appended to the variable R: r ran, q queued, - none.
int raiseCommand(Runtime& rt, const QString& arg) {
    const QString kind = arg.section(u' ', 0, 0), name = arg.section(u' ', 1);
    auto note = [&rt](EventResult e) {
        const char16_t c = e == EventResult::Ran ? u'r' : e == EventResult::Queued ? u'q' : u'-';
        SetVarRaw(rt, QStringLiteral("R"), GetVar(rt, QStringLiteral("R")) + QChar(c));
    };
    if (kind == u"i") note(RaiseEvent(rt, name, EventKind::Immediate));
    else if (kind == u"q") note(RaiseEvent(rt, name, EventKind::Queued));
    else if (kind == u"o") note(RaiseEvent(rt, name, EventKind::Optional));
    else if (kind == u"p") PostEvent(rt, name, 20);
    else if (kind == u"e") {
        SetError(rt, name.toInt());
        ReportError(rt, QStringLiteral("Testfehler"), QStringLiteral("Fehler"));
    }
    return 0;
}

class EventsTest : public ScriptTest {
protected:
    ScriptResult runWithRaise(const QString& listing, const QString& answers = QString()) {
        const QString file = build(listing);
        ScriptResult r;
        r.rt = makeRuntime(answers);
        const CommandRow row{CommandId::Unassigned, raiseCommand, ArgPrep::Substitute};
        r.rt->commands.add(std::span(&row, 1));
        r.status = StartRuntime(*r.rt, StartInfo{file, QString()});
        r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        return r;
    }
};

// An overflow of either stack stops the handler it happens in; the run goes
// on, so the limit leaves no trace in the exit status.
TEST_F(EventsTest, AStackOverflowInAHandlerEndsOnlyThatHandler) {
    struct Case {
        const char* name;
        const char* handler;
        const char* message;
        const char* after;
    } cases[] = {
        {"call stack", "label Tief\ncall Tief\n", "Stapel-Überlauf!", "weiter 0"},
        // 601 events wait; the 602nd overflows, and the waiting ones run after the handler.
        {"pending events", "label L\n9 q Ziel\njump L\nlabel Ziel\nset N=[N]+1|C\nreturn\n", "IR-Stapel-Überlauf!",
         "weiter 601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runWithRaise(QStringLiteral(".title T\nset N=0\n9 q Start\nmsg weiter [N]\nexit C\nlabel Start\n") +
                              QString::fromUtf8(c.handler));
        EXPECT_EQ(r.messages(), (QStringList{QString::fromUtf8(c.message), QString::fromUtf8(c.after)}));
        EXPECT_EQ(r.status, kEndScript);
    }
}

TEST_F(EventsTest, KindsWhileAHandlerRuns) {
    auto r = runWithRaise(QStringLiteral(
        ".title T\nset L=\n9 q Aussen\nmsg [L]\nexit C\n"
        "label Aussen\nset L=[L]A(\n9 q Eins\n9 q Zwei\n9 o Weg\n9 i Sofort\nset L=[L])\nreturn\n"
        "label Eins\nset L=[L]1\nreturn\nlabel Zwei\nset L=[L]2\nreturn\nlabel Weg\nset L=[L]W\nreturn\n"
        "label Sofort\nset L=[L]S\n9 i Sofort\nreturn\n"));
    // Queued events run after the handler, most recent first; the optional one is lost;
    // the immediate one runs nested but not inside itself.
    EXPECT_EQ(r.messages(), QStringList{"A(S)21"});
}

TEST_F(EventsTest, RaiseSaysWhetherTheEventRanWasQueuedOrNeither) {
    auto r = runWithRaise(QStringLiteral(
        ".title T\n9 i Fehlt\n9 q Leer\n9 o Leer\n9 i Innen\nmsg [R]\nexit C\n"
        "label Innen\n9 i Leer\n9 q Leer\n9 o Leer\n9 q Fehlt\n9 i Innen\nreturn\n"
        "label Leer\nreturn\n"));
    // Outside a handler every kind runs. Inside one an immediate event runs,
    // a queued one waits; an optional one, a missing label and an immediate
    // event raised inside its own handler give nothing. The outer raise of
    // Innen is noted last, once its handler has returned.
    EXPECT_EQ(r.messages(), QStringList{"-rrrq---r"});
}

TEST_F(EventsTest, HandlerReturnsToTheInterruptedLine) {
    auto r = runWithRaise(QStringLiteral(".title T\nset L=\n9 q H\nset L=[L]b\nmsg [L]\nexit C\n"
                                         "label H\nset L=[L]a\ncall Sub\nreturn\nlabel Sub\nset L=[L]s\nreturn\n"));
    EXPECT_EQ(r.messages(), QStringList{"asb"});
    EXPECT_EQ(r.rt->calls.depth(), 0);
}

TEST_F(EventsTest, AStoppedHandlerLeavesNoCallsBehind) {
    // The handler stops inside a subroutine (a missing label); the stale entry
    // must not turn the main flow's stray return into a jump.
    auto r = runWithRaise(QStringLiteral(".title T\n9 q H\nmsg weiter\nreturn\nmsg nie\n"
                                         "label H\ncall Sub\nreturn\nlabel Sub\njump Fehlt\n"));
    EXPECT_EQ(r.messages(), (QStringList{"Sprungmarke\r\nFehlt\r\nMarke nicht gefunden!", "weiter",
                                         "'Zurück' ohne Aufruf!"}));
}

TEST_F(EventsTest, PostedEventsRunFromTheMessageLoopAndTheLaterWins) {
    auto r = runWithRaise(QStringLiteral(".title T\nset L=\n9 p Erst\n9 p 2Zweit\nset N=0\nlabel Warte\nset N=[N]+1|C\n"
                                         "jump Warte|\"[L]=\nmsg [L]\nexit C\n"
                                         "label Erst\nset L=[L]e\nreturn\nlabel 2Zweit\nset L=[L]z\nreturn\n"));
    EXPECT_EQ(r.messages(), QStringList{"z"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(EventsTest, ErrorLabelRunsBeforeTheBoxAndAnswersAct) {
    const QString script = QStringLiteral(
        ".title T\nset L=\n9 e 53\nset L=[L]-weiter\nmsg [L]\nexit C\n"
        "label Laufzeitfehler\nset L=[L]L\n9 e 70\nreturn\n"
        "label Programm_Abbruch\nset L=[L]-abbruch\nmsg [L]\nreturn\n");
    // Ignore: the run goes on; the failing error label is not entered again.
    auto ignored = runWithRaise(script, QStringLiteral("5,5"));
    ASSERT_EQ(ignored.messages().size(), 3);
    EXPECT_EQ(ignored.messages()[0], QStringLiteral("Testfehler\r\nZugriff verweigert"));
    EXPECT_EQ(ignored.messages()[1], QStringLiteral("Testfehler\r\nDatei nicht gefunden"));
    EXPECT_EQ(ignored.messages()[2], QStringLiteral("L-weiter"));
    // Abort (inner box ignored, outer aborted) ends the program through "Programm_Abbruch".
    auto aborted = runWithRaise(script, QStringLiteral("5,3"));
    EXPECT_EQ(aborted.messages().last(), QStringLiteral("L-abbruch"));
    EXPECT_EQ(aborted.status, 1);
}

TEST_F(EventsTest, ErrorSettings) {
    auto quiet = runWithRaise(QStringLiteral(".title T\nerrors N\n9 e 61\nmsg weiter\n"));
    EXPECT_EQ(quiet.messages(), QStringList{"weiter"});
    EXPECT_EQ(quiet.rt->errorSettings.last.answer, 5);
    EXPECT_EQ(quiet.rt->errorSettings.last.number, 61);
    auto silent = runWithRaise(QStringLiteral(".title T\nerrors S\n9 e 61\nmsg weiter\n"));
    EXPECT_EQ(silent.messages(), QStringList{"weiter"});
    EXPECT_EQ(silent.rt->errorSettings.last.answer, -1);
    auto label = runWithRaise(QStringLiteral(".title T\nerrors NL'Mein'\n9 e 5\nmsg [L]\nexit C\nlabel Mein\nset L=eigen\nreturn\n"));
    EXPECT_EQ(label.messages(), QStringList{"eigen"});
    // Retry runs the failing line again.
    auto retry = runWithRaise(QStringLiteral(".title T\nset N=0\nset N=[N]+1|C\n9 e 57\nmsg [N]\n"), QStringLiteral("4,5"));
    EXPECT_EQ(retry.messages().last(), QStringLiteral("1"));
    EXPECT_EQ(retry.messages().size(), 3);
}

TEST_F(EventsTest, ProgramEndRaisesAbortEventOnlyInTheUserAbortForm) {
    auto ended = run(QStringLiteral(".title T\nset A=1\nexit C\nlabel Programm_Abbruch\nmsg abbruch\nreturn\n"));
    EXPECT_TRUE(ended.messages().isEmpty());
    EXPECT_EQ(ended.status, 2);
}

}  // namespace
}  // namespace brenko::test
