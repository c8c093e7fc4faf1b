// Commands 3 (message box) and 10 (input) end to end in unattended mode.
#include <QCursor>
#include <QGuiApplication>

#include "tests/support/Harness.h"

namespace brenko::test {
namespace {

using MessageCommandsTest = ScriptTest;

TEST_F(MessageCommandsTest, EveryButtonSetAndAnswer) {
    struct Case {
        const char* options;
        const char* buttons;   // as the unattended log names them
        int answer;
        int lastAnswer;        // 0: the program ended at the box
    };
    // Answers follow the button sets: 1 is OK, 2 is Cancel, 3 to 5 answer the abortretryignore
    // set, and 6 and 7 answer the yes/no sets. Cancel ends the program unless "-" is in force, and
    // a digit or N after "-" drops it again.
    const Case cases[] = {
        {"0", "ok", 1, 1},
        {"1", "okcancel", 1, 1},
        {"1", "okcancel", 2, 0},
        {"", "okcancel", 2, 0},                  // no options: OK and Cancel
        {"2", "abortretryignore", 3, 3},
        {"2", "abortretryignore", 4, 4},
        {"2", "abortretryignore", 5, 5},
        {"3", "yesnocancel", 6, 6},
        {"3", "yesnocancel", 7, 7},
        {"3", "yesnocancel", 2, 0},
        {"4", "yesno", 6, 6},
        {"4", "yesno", 7, 7},
        {"5", "retrycancel", 4, 4},
        {"5", "retrycancel", 2, 0},
        {"N", "ok", 1, 1},
        {"-", "okcancel", 2, 2},                 // "-": Cancel does not end the program
        {"3-", "yesnocancel", 2, 2},
        {"-3", "yesnocancel", 2, 0},             // a later digit cancels "-"
        {"-N1", "okcancel", 2, 0},               // so does N
        {"7", "okcancel", 2, 0},                 // not a button set
    };
    for (const Case& c : cases) {
        const QString opts = QString::fromUtf8(c.options);
        // Without options the line has no "|" at all, which gives OK and Cancel.
        const QString line = opts.isEmpty() ? QStringLiteral("msg Frage?") : QStringLiteral("msg Frage?|") + opts;
        auto r = run(QStringLiteral(".title T\n") + line + QStringLiteral("\nset Weiter=ja\n"),
                     QString::number(c.answer));
        const QString where = opts + u' ' + QString::number(c.answer);
        // ASSERT_EQ stops the test at the first row that logs other than one box, and where names
        // that row.
        ASSERT_EQ(r.dialogs.size(), 1) << where.toStdString();
        EXPECT_TRUE(r.dialogs[0].contains(QStringLiteral("\"buttons\":\"%1\"").arg(QLatin1String(c.buttons))))
            << where.toStdString() << ' ' << r.dialogs[0].toStdString();
        // Weiter stays unset when the box ended the program, because the set line after it never
        // runs. Otherwise run.lastAnswer keeps the clicked button.
        if (c.lastAnswer == 0) {
            EXPECT_EQ(r.status, 0) << where.toStdString();
            EXPECT_EQ(r.var("Weiter"), QString()) << where.toStdString();
        } else {
            EXPECT_EQ(r.status, 7) << where.toStdString();
            EXPECT_EQ(r.rt->run.lastAnswer, c.lastAnswer) << where.toStdString();
        }
    }
}

TEST_F(MessageCommandsTest, IconsTitlesAndTexts) {
    struct Case {
        const char* line;
        const char* json;
    };
    // Each row pairs a line with its exact log entry. The last row shows that with no options the
    // box is OK/Cancel with no icon and an empty title.
    const Case cases[] = {
        {"msg a|F0", R"({"kind":"message","title":"Frage","text":"a","icon":"question","buttons":"ok","answer":1})"},
        {"msg a|A0", R"({"kind":"message","title":"Achtung!","text":"a","icon":"warning","buttons":"ok","answer":1})"},
        {"msg a|I0", R"({"kind":"message","title":"Info","text":"a","icon":"information","buttons":"ok","answer":1})"},
        {"msg a|S0", R"({"kind":"message","title":"Stopp!","text":"a","icon":"error","buttons":"ok","answer":1})"},
        // T after an icon overrides its title; nothing after T is read.
        {"msg a|0FT'Eigen [X]'S", R"({"kind":"message","title":"Eigen 5","text":"a","icon":"question","buttons":"ok","answer":1})"},
        {"msg a|0TRest F", R"({"kind":"message","title":"Rest F","text":"a","icon":"none","buttons":"ok","answer":1})"},
        // Split at the last "|"; the message is substituted and "¶" becomes CR LF, nothing is trimmed.
        {"msg  [X]|b¶c |0", R"({"kind":"message","title":"","text":" 5|b\r\nc ","icon":"none","buttons":"ok","answer":1})"},
        {"msg [X]", R"({"kind":"message","title":"","text":"5","icon":"none","buttons":"okcancel","answer":1})"},
    };
    for (const Case& c : cases) {
        // Each whole log entry is compared, so field order and escaping are part of the
        // expectation.
        auto r = run(QStringLiteral(".title T\nset X=5\n") + QString::fromUtf8(c.line) + u'\n');
        ASSERT_EQ(r.dialogs.size(), 1) << c.line;
        EXPECT_EQ(r.dialogs[0], QString::fromUtf8(c.json)) << c.line;
    }
}

TEST_F(MessageCommandsTest, AnswerNoFeedsAJumpOnNo) {
    // Set 4 offers yes and no. Answer 7 is the no, and "jump Nein||N" with an empty condition
    // jumps on it.
    auto r = run(QStringLiteral(".title T\nmsg Weiter?|4F\njump Nein||N\nmsg ja\nexit C\nlabel Nein\nmsg nein\n"),
                 QStringLiteral("7"));
    EXPECT_EQ(r.messages(), (QStringList{"Weiter?", "nein"}));
}

TEST_F(MessageCommandsTest, InputAnswersAndCancelPaths) {
    struct Case {
        const char* options;
        const char* answer;
        const char* result;   // nullptr: the program ended at the dialog
    };
    // "text:..." types into the field, while "cancel" and "2" both cancel. Without N a cancel ends
    // the program and X keeps "alt"; with N a cancel sets X to empty and the run continues.
    const Case cases[] = {
        {"", "text:Hans", "Hans"},
        {"", "", "Vorgabe"},              // no answer: the default text, confirmed
        {"", "text:", "Vorgabe"},         // a confirmed empty field keeps the default
        {"", "text:~~", "~~"},            // a typed "~~" is text, not a cancel
        {"", "cancel", nullptr},
        {"", "2", nullptr},
        {"N", "cancel", ""},
        {"N", "text:~~", "~~"},
        {"PN", "text:geheim", "geheim"},
    };
    for (const Case& c : cases) {
        auto r = run(QStringLiteral(".title T\nset X=alt\ninput X=Name?|Vorgabe|%1\nset Weiter=ja\n")
                         .arg(QString::fromUtf8(c.options)),
                     QString::fromUtf8(c.answer));
        const std::string where = std::string(c.options) + " " + c.answer;
        ASSERT_EQ(r.dialogs.size(), 1) << where;
        EXPECT_TRUE(r.dialogs[0].startsWith(
            QStringLiteral(R"({"kind":"input","title":"Eingabe","text":"Name?","default":"Vorgabe",)")))
            << where << ' ' << r.dialogs[0].toStdString();
        if (!c.result) {
            EXPECT_EQ(r.status, 0) << where;
            EXPECT_EQ(r.var("X"), QStringLiteral("alt")) << where;
            EXPECT_EQ(r.var("Weiter"), QString()) << where;
        } else {
            EXPECT_EQ(r.status, 7) << where;
            EXPECT_EQ(r.var("X"), QString::fromUtf8(c.result)) << where;
        }
    }
}

TEST_F(MessageCommandsTest, InputArgumentParts) {
    struct Case {
        const char* line;
        const char* json;   // the start of the unattended line
    };
    // A trailing U'...' part becomes the title with [T] substituted, and everything between it and
    // the question stays the default, quotes and "|" included. An empty U'' is not a title and
    // stays in the default, and "¶" in the question becomes CR LF.
    const Case cases[] = {
        {"input X=Wert?|a'b|c|U'Titel [T]'",
         R"({"kind":"input","title":"Titel 1","text":"Wert?","default":"a'b|c","answer":"a'b|c"})"},
        {"input X=Wert?|U''", R"({"kind":"input","title":"Eingabe","text":"Wert?","default":"U''","answer")"},
        {"input X=Nur Frage", R"({"kind":"input","title":"Eingabe","text":"Nur Frage","default":"","answer")"},
        {"input X=Zwei¶Zeilen|v|", R"({"kind":"input","title":"Eingabe","text":"Zwei\r\nZeilen","default":"v",)"},
    };
    for (const Case& c : cases) {
        auto r = run(QStringLiteral(".title T\nset T=1\n") + QString::fromUtf8(c.line) + u'\n');
        ASSERT_EQ(r.dialogs.size(), 1) << c.line;
        EXPECT_TRUE(r.dialogs[0].startsWith(QString::fromUtf8(c.json))) << c.line << '\n' << r.dialogs[0].toStdString();
    }
}

// Records the pointer shape while each box is open.
class PointerDialogs : public BatchDialogs {
public:
    PointerDialogs() : BatchDialogs({}, nullptr) {}
    // Each box first records the override cursor shape current when it opens, then answers as
    // BatchDialogs does.
    int message(const MessageRequest& req) override {
        shapes.push_back(current());
        return BatchDialogs::message(req);
    }
    TextAnswer input(const InputRequest& req) override {
        shapes.push_back(current());
        return BatchDialogs::input(req);
    }
    // Returns the shape of the application override cursor, or -1 when no override is set.
    static int current() {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? int(c->shape()) : -1;
    }
    std::vector<int> shapes;
};

TEST_F(MessageCommandsTest, BoxesShowTheArrowAndRestoreThePointer) {
    const QString file = build(QStringLiteral(".title T\nmsg a|N\ninput X=b|c\nwait E\n"));
    auto rt = makeRuntime();
    auto dialogs = std::make_unique<PointerDialogs>();
    PointerDialogs* d = dialogs.get();
    // The runtime now owns the dialogs, and d stays usable for reading shapes while rt lives.
    rt->services.dialogs = std::move(dialogs);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    StartRuntime(*rt, StartInfo{file, QString()});
    // The wait cursor set before the run is back afterwards, while both boxes saw the arrow.
    EXPECT_EQ(PointerDialogs::current(), int(Qt::WaitCursor));
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(d->shapes, (std::vector<int>{int(Qt::ArrowCursor), int(Qt::ArrowCursor)}));
}

}  // namespace
}  // namespace brenko::test
