// Command 41 and F_Status end to end: the status lines the unattended run
// writes, the window the scripted user sees in a dump, the bar as drawn and
// the cancel button with its veto. Offscreen, 1024x768 at 96 dpi (15 twips
// a pixel).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>

#include "tests/ui/PlayTest.h"
#include "ui/StatusWindow.h"
#include "ui/UiState.h"

namespace brenko::test {
namespace {

class StatusFormTest : public ViewTest {
protected:
    static QJsonObject control(const QJsonObject& window, const QString& name) {
        for (const QJsonValue& e : window.value(u"elements").toArray())
            if (e.toObject().value(u"name").toString() == name) return e.toObject();
        return {};
    }
};

// What one command shows: the status line, the stored value and the full value.
TEST_F(StatusFormTest, TextsAndProgress) {
    struct Case {
        const char* line;
        const char* text;
        const char* status;
        int value, max;
        const char* caption;
    };
    const Case cases[] = {
        {"status Kopiere...|P'50'", "Kopiere...", "50 %", 50, 100, "Status"},
        {"status |F'Datei'P'50'", "-", "Datei", 50, 100, "Status"},      // F before P: its text stays
        {"status |P'50'F'Datei'", "-", "Datei", 50, 100, "Status"},
        {"status |P'150'", "-", "150 %", 100, 100, "Status"},            // a full bar, the number as given
        {"status |P'-5'", "-", "-5 %", 0, 100, "Status"},
        {"status |P'2,6'", "-", "3 %", 3, 100, "Status"},                // rounded
        {"status |P'50'M'200'", "-", "50 %", 50, 200, "Status"},         // M counts wherever it stands
        {"status |M'0'P'120'", "-", "120 %", 100, 100, "Status"},        // 0 or less: 100
        {"status Zwei¶Zeilen|C'Bitte warten'", "Zwei\r\nZeilen", "", 0, 100, "Bitte warten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptResult r = run(QStringLiteral(".title T\n") + QString::fromUtf8(c.line) + u'\n');
        const auto status = lines(r, QStringLiteral("status"));
        ASSERT_EQ(status.size(), 1);
        EXPECT_EQ(status[0].value(u"text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(status[0].value(u"status").toString(), QString::fromUtf8(c.status));
        EXPECT_EQ(status[0].value(u"value").toInt(), c.value);
        EXPECT_EQ(status[0].value(u"max").toInt(), c.max);
        EXPECT_EQ(status[0].value(u"caption").toString(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(status[0].value(u"visible").toBool());
    }
}

// Texts persist between commands; U closes the window and the next one starts afresh.
TEST_F(StatusFormTest, PersistsUntilClosed) {
    ScriptResult r = run(QStringLiteral(".title T\nstatus Eins|P'40'C'Titel'\nstatus |F'weiter'\nstatus |U\n"
                                        "status |\n"));
    const QStringList expected{
        QStringLiteral(R"({"kind":"status","caption":"Titel","text":"Eins","status":"40 %","value":40,"max":100,"visible":true})"),
        QStringLiteral(R"({"kind":"status","caption":"Titel","text":"Eins","status":"weiter","value":40,"max":100,"visible":true})"),
        QStringLiteral(R"({"kind":"status","caption":"Status","text":"-","status":" ","value":0,"max":100,"visible":false})"),
        QStringLiteral(R"({"kind":"status","caption":"Status","text":"-","status":"","value":0,"max":100,"visible":true})"),
    };
    EXPECT_EQ(r.dialogs, expected);
}

// The scripted user sees F_Status with its controls; W sets the width (at
// least 2800 twips) and centres a window not yet shown; N disables the
// cancel button.
TEST_F(StatusFormTest, Dump) {
    struct Case {
        const char* options;
        int x, width;
        bool cancel;
    };
    const Case cases[] = {
        {"", 327, 369, true},               // 5535 twips, centred
        {"W'10'N", 418, 187, false},        // 10 mm is less than 2800 twips
        {"W'150'", 228, 567, true},         // 150 mm = 8504 twips
        {"X'10'Y'20'W'150'", 228, 567, true},   // W after X centres again
        {"W'150'X'10'Y'20'", 38, 567, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ScriptResult r = play(QStringLiteral(".title T\nstatus Bitte warten|P'30'%1\nwait E\n").arg(QLatin1String(c.options)),
                              QStringLiteral("dump\n"));
        const QJsonObject w = dumped(r, QStringLiteral("F_Status"));
        ASSERT_FALSE(w.isEmpty());
        EXPECT_EQ(w.value(u"caption").toString(), QStringLiteral("Status"));
        EXPECT_TRUE(w.value(u"visible").toBool());
        EXPECT_EQ(w.value(u"x").toInt(), c.x);
        EXPECT_EQ(w.value(u"width").toInt(), c.width);
        EXPECT_EQ(w.value(u"height").toInt(), 133);   // 1995 twips
        const QJsonObject cancel = control(w, QStringLiteral("Abbrechen"));
        EXPECT_EQ(cancel.value(u"text").toString(), QStringLiteral("&Abbrechen"));
        EXPECT_EQ(cancel.value(u"enabled").toBool(), c.cancel);
        // Every control takes the inner width less 120 twips (8 pixels).
        for (const char* name : {"Meldung", "Status", "Fortschritt", "Abbrechen"}) {
            const QJsonObject e = control(w, QString::fromUtf8(name));
            EXPECT_EQ(e.value(u"width").toInt(), c.width - 8) << name;
            EXPECT_EQ(e.value(u"x").toInt(), 4) << name;
        }
        EXPECT_EQ(control(w, QStringLiteral("Meldung")).value(u"text").toString(), QStringLiteral("Bitte warten"));
        EXPECT_EQ(control(w, QStringLiteral("Fortschritt")).value(u"text").toString(), QStringLiteral("30"));
    }
}

// The bar: the title colour up to the value, split every 5 units by lines
// in the background colour; with V a gradient towards the window colour.
TEST_F(StatusFormTest, BarDrawing) {
    const QColor title(0, 0, 0x80), face(0xC0, 0xC0, 0xC0);
    for (const bool gradient : {false, true}) {
        SCOPED_TRACE(gradient);
        ScriptResult r = run(QStringLiteral(".title T\nstatus |M'20'P'10'%1\nwait E\n").arg(gradient ? "V" : ""));
        F_Status* f = FindStatusForm(*r.rt);
        ASSERT_NE(f, nullptr);
        const QImage& bar = f->Fortschritt->image();
        const int w = bar.width(), y = bar.height() / 2;
        ASSERT_GT(w, 100);
        const double unit = double(w) / 20;
        EXPECT_EQ(bar.pixelColor(int(unit * 12.5), y), face) << "past the value";
        if (!gradient) {
            EXPECT_EQ(bar.pixelColor(1, y), title);
            EXPECT_EQ(bar.pixelColor(int(unit * 2.5), y), title);
            EXPECT_EQ(bar.pixelColor(int(std::lround(unit * 5)), y), face) << "the line at 5 units";
            EXPECT_EQ(bar.pixelColor(int(unit * 9.5), y), title);
        } else {
            EXPECT_EQ(bar.pixelColor(1, y), title);
            const QColor late = bar.pixelColor(int(unit * 9.8), y);
            EXPECT_GT(late.red(), 0xE0);   // near the window colour at the value's end
            EXPECT_GT(late.blue(), 0xE0);
        }
    }
}

// T keeps the window above the others for that command; I gives it an
// owner when it is shown (S shows it again, so the owner can change).
TEST_F(StatusFormTest, TopmostAndOwner) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view Haupt|G'H'X'0'Y'0'W'50'H'30'E\n"
                                        "view Neben|G'N'X'60'Y'0'W'50'H'30'E\n"
                                        "status Eins|TI'H'\n"
                                        "wait E\n"));
    F_Status* f = FindStatusForm(*r.rt);
    ASSERT_NE(f, nullptr);
    UiState& ui = Ui(*r.rt);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->windowHandle()->transientParent(), ui.find(QStringLiteral("H"))->windowHandle());
    EXPECT_EQ(ui.currentOrNull(), ui.find(QStringLiteral("N")));   // found, not selected

    // Without T it is an ordinary tool window again; S shows it again, with the new owner.
    r.rt->commands.handler(CommandId::Status)(*r.rt, QStringLiteral("Zwei|SI'N'"));
    EXPECT_FALSE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowHandle()->transientParent(), ui.find(QStringLiteral("N"))->windowHandle());
    EXPECT_EQ(f->Meldung->text(), QStringLiteral("Zwei"));
}

// Offscreen nothing is stacked: showing the status window (and a view window
// without a taskbar button, another tool window) asks nothing the platform
// would complain of on standard error.
TEST_F(StatusFormTest, ShownOffscreenWithoutComplaint) {
    const QString script = build(QStringLiteral(".title T\n"
                                                "view Haupt|G'H'X'0'Y'0'W'50'H'30'6\n"
                                                "status Eins|P'10'\n"
                                                "status Zwei|TSI'H'\n"
                                                "wait E\n"));
    writeFile(QStringLiteral("spiel.txt"), "wait 10\ndump\n");
    ProcessResult p = runProcess({QStringLiteral("--batch"), QStringLiteral("--play"), path(QStringLiteral("spiel.txt")), script});
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(p.out.contains(u"\"name\":\"F_Status\"")) << p.out.toStdString();
    EXPECT_FALSE(p.err.contains(u"raise")) << p.err.toStdString();
}

// "&Abbrechen": "Status_Abbruch" may veto by setting "Status_KeinAbbruch";
// otherwise the program ends as a user's abort, with "Programm_Abbruch".
TEST_F(StatusFormTest, CancelButton) {
    const QString listing = QStringLiteral(
        ".title T\n"
        "view Haupt|G'H'X'0'Y'0'W'50'H'30'E\n"
        "status Läuft|\n"
        "wait E\n"
        "label Status_Abbruch\n"
        "set N=[N]+1|C\n"
        "msg Abbruch [N] [Status_KeinAbbruch]\n"
        "if [N]=1\n"
        "set Status_KeinAbbruch=1\n"
        "endif\n"
        "return\n"
        "label Programm_Abbruch\n"
        "msg Ende [Status_KeinAbbruch]\n"
        "return\n");
    ScriptResult r = play(listing, QStringLiteral("click F_Status.Abbrechen\ndump\nclick F_Status.Abbrechen\n"));
    EXPECT_EQ(r.messages(), (QStringList{"Abbruch 1 0", "Abbruch 2 0", "Ende 0"}));
    EXPECT_EQ(r.status, 1);
    // After the veto the button took clicks again and the variable was 0 again.
    const QJsonObject w = dumped(r, QStringLiteral("F_Status"));
    EXPECT_TRUE(control(w, QStringLiteral("Abbrechen")).value(u"enabled").toBool());
    EXPECT_EQ(lines(r, QStringLiteral("play-error")).size(), 0);
}

// Escape presses the cancel button; a disabled button (N) takes neither.
TEST_F(StatusFormTest, EscapeAndDisabledButton) {
    const QString listing = QStringLiteral(
        ".title T\n"
        "view Haupt|G'H'X'0'Y'0'W'50'H'30'E\n"
        "status Läuft|N\n"
        "wait E\n"
        "label Status_Abbruch\n"
        "msg Abbruch\n"
        "return\n");
    ScriptResult r = play(listing, QStringLiteral("click F_Status.Abbrechen\nclick F_Status.Fehlt\n"));
    EXPECT_TRUE(r.messages().isEmpty());
    EXPECT_EQ(lines(r, QStringLiteral("play-error")).size(), 1);

    ScriptResult esc = run(QStringLiteral(".title T\nstatus Läuft|\nwait E\nlabel Status_Abbruch\nmsg Abbruch\n"
                                          "set Status_KeinAbbruch=1\nreturn\n"));
    ASSERT_EQ(esc.status, -1);   // waiting
    F_Status* f = FindStatusForm(*esc.rt);
    ASSERT_NE(f, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(f, &press);
    esc.dialogs = static_cast<BatchDialogs&>(esc.rt->dialogs()).log();
    EXPECT_EQ(esc.messages(), QStringList{"Abbruch"});
}

}  // namespace
}  // namespace brenko::test
