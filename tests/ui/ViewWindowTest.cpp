// View windows end to end: scripts through the real loader and executor,
// the scripted user acting on them, and what the dump, the messages and the
// exit status show. The screen is 1024x768 at 96 dpi, offscreen.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryFile>

#include <sys/stat.h>

#include "core/UserWait.h"
#include "tests/ui/PlayTest.h"
#include "ui/EventRouter.h"
#include "ui/Player.h"
#include "ui/UiState.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "core/Substitution.h"

namespace brenko::test {
namespace {


TEST_F(ViewTest, GeometryInMillimetres) {
    // 1 mm = 3.7795 px; the screen is 270.93 x 203.2 mm.
    struct Case {
        const char* options;
        int x, y, width, height;
    } cases[] = {
        {"X'10'Y'20'W'100'H'50'", 38, 76, 378, 189},
        {"X'-50'Y'-30'W'40'H'20'", 835, 655, 151, 76},     // from the right and bottom edges
        {"X'20'Y'10'W'-10'H'-20'", 76, 38, 911, 654},      // leaving 10 and 20 mm to the edges
        {"W'100'H'50'Z", 323, 290, 378, 189},              // centred with the new size
        {"ZW'100'H'50'", 361, 271, 378, 189},              // centred with the old size (80 x 60 mm)
        {"X'0'Y'0'W'100'E", 0, 0, 378, 226},               // inner sizes; offscreen has no frame
        {"X'0'Y'0'W'1e12'H'-1e12'", 0, 0, 32767, 1},       // limited to what a window can take
        {"X'5'Y'5'W'0'H'0,5'", 19, 19, 1, 2},
    };
    // X'10' is 37.8 px and reads as 38; W'100' is 378 px and H'50' is 189 px. X'-50' puts the left
    // edge 189 px before the right screen edge: 1024 − 189 = 835. Y'-30' gives 768 − 113 = 655.
    // W'-10' after X'20' reaches to 10 mm before the edge: 1024 − 76 − 38 ≈ 911. Z with the new
    // size gives (1024 − 378) / 2 = 323 and (768 − 189) / 2 ≈ 290. With the old 80 x 60 mm (302 x
    // 227 px) it gives 361 and 271.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The script stops at wait E, where the scripted user's dump lists window W with its
        // geometry.
        ScriptResult r = play(QStringLiteral(".title T\nview Fenster|G'W'%1\nwait E\n").arg(QLatin1String(c.options)),
                              QStringLiteral("dump\n"));
        const QJsonObject w = dumped(r, QStringLiteral("W"));
        ASSERT_FALSE(w.isEmpty());
        // A tolerance of 1 px absorbs where rounding lands. For example, row 3's height is 768 −
        // 37.8 − 75.6 = 654.6.
        EXPECT_NEAR(w.value(u"x").toInt(), c.x, 1);
        EXPECT_NEAR(w.value(u"y").toInt(), c.y, 1);
        EXPECT_NEAR(w.value(u"width").toInt(), c.width, 1);
        // The last two rows show the limits. 1e12 mm stops at 32767 px, and a negative remainder
        // or a zero becomes 1 px. 0,5 mm is 1.89 px and rounds to 2.
        EXPECT_NEAR(w.value(u"height").toInt(), c.height, 1);
        EXPECT_TRUE(w.value(u"visible").toBool());
        EXPECT_EQ(w.value(u"caption").toString(), QStringLiteral("Fenster"));
    }
}

TEST_F(ViewTest, NamesReadTheWindow) {
    ScriptResult r = run(QStringLiteral(
        ".title T\n"
        "view Erstes|G'Main'X'10'Y'20'W'100'H'50'\n"
        "msg [Anzeige.ID]/[Anzeige.Titel]/[Anzeige.X]/[Anzeige.Y]/[Anzeige.AußenBreite]/[Anzeige.AußenHöhe]/"
        "[Anzeige.Sichtbar]/[Anzeige.Status]\n"
        "view Zweites|G'Neben'1\n"
        "msg [Anzeige.ID] [Anzeige(main).Titel] [Anzeige.ID] [Anzeige.Sichtbar]\n"
        "set Anzeige(Main).Titel=Neu\n"
        "msg [Anzeige.ID] [Anzeige.Titel]\n"
        "set Anzeige(Fehlt).Titel=Ohne\n"
        "msg [Anzeige.ID] [Anzeige.Titel]\n"
        "set Anzeige.ID=Neben\n"
        "msg [Anzeige.ID]\n"
        "set Anzeige.X=30\n"
        "set Anzeige.AußenBreite=50\n"
        "msg [Anzeige.X] [Anzeige.AußenBreite]\n"));
    EXPECT_EQ(r.status, 7);
    // Values read back from whole pixels: 10 mm → 38 px → 10,05; 20 mm → 76 px → 20,11; 100 mm →
    // 378 px → 100,01; 50 mm → 189 px → 50,01. Sichtbar reads -1 for shown, and Zweites, made with
    // 1, reads 0 when hidden.
    EXPECT_EQ(r.messages(), (QStringList{
                                "Main/Erstes/10,05/20,11/100,01/50,01/-1/0",
                                // reading through "Anzeige(main)." restores the current window
                                "Neben Erstes Neben 0",
                                // assigning keeps the addressed window current
                                "Main Neu",
                                // a missing name leaves the current window addressed
                                "Main Ohne",
                                "Neben",
                                "29,9 50,01",
                            }));
}

TEST_F(ViewTest, LookupFindsTheFirstOfAName) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view Eins|G'Main'1\n"
                                        "view |G'MAIN'1\n"
                                        "view Zwei|G'main'1\n"
                                        "view |G'Other'1\n"
                                        "msg [Anzeige(mAiN).Titel] [Anzeige.ID]\n"
                                        "wait E\n"));
    ASSERT_EQ(r.status, -1);
    // Names match in any case, so G'MAIN' and G'main' address the window made as Main.
    // Anzeige(mAiN) therefore reads the last title given, Zwei. The ID afterwards is Other's, the
    // window made last.
    EXPECT_EQ(r.messages(), QStringList{"Zwei Other"});
    UiState& ui = Ui(*r.rt);
    // the unnamed default window, Main and Other
    EXPECT_EQ(ui.windows().size(), 3u);
    // Both spellings return the same pointer from find, so lookup ignores case.
    EXPECT_EQ(ui.find(QStringLiteral("main")), ui.find(QStringLiteral("MAIN")));
}

TEST_F(ViewTest, ManyWindowsAndBadInput) {
    // Each round makes W[I]. Setting Anzeige.ID to the missing X keeps W[I] current, and w[I] then
    // addresses that same window. So 300 rounds give 300 windows plus the default one.
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "loop |Z'I'S'0'E'299'\n"
                                        "view |G'W[I]'1\n"
                                        "set Anzeige.Titel=[I]\n"
                                        "set Anzeige.ID=X\n"
                                        "view |G'w[I]'1\n"
                                        "endloop\n"
                                        "view |G'W17'5'250'B'$-1'W'[NICHTS]'\n"
                                        "msg [Anzeige(W17).Titel] [Anzeige(W299).Titel]\n"
                                        "wait E\n"));
    ASSERT_EQ(r.status, -1);
    EXPECT_EQ(r.messages(), QStringList{"17 299"});
    EXPECT_EQ(Ui(*r.rt).windows().size(), 301u);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W17"));
    ASSERT_NE(w, nullptr);
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 0.0);   // above 100 % counts as 100 %
    // B'$-1' is expected as black, and the empty W value from [NICHTS] still lets the other
    // options apply.
    EXPECT_EQ(w->client->background, QColor(Qt::black));
}

TEST_F(ViewTest, TenThousandWindowsOfOneName) {
    // Renamed through the toolkit's own name property, every window is
    // called Gleich; the one loaded first is found.
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "loop |Z'I'S'1'E'10000'\n"
                                        "view |G'W[I]'1\n"
                                        "set Anzeige.Titel=[I]\n"
                                        "set Anzeige.Tag=Gleich\n"
                                        "endloop\n"
                                        "view |G'gleich'1 W'100'\n"
                                        "set Anzeige(GLEICH).X=1e300\n"
                                        "msg [Anzeige(Gleich).Titel] [Anzeige.Tag] [Anzeige.AußenBreite] [Anzeige.X]\n"
                                        "wait E\n"));
    ASSERT_EQ(r.status, -1);
    // A's X of 1e300 mm is capped at 32767 px, which reads back as 32767 / 3.7795 ≈ 8669,6 mm.
    // W'100' gives the first Gleich window 378 px, which reads 100,01.
    EXPECT_EQ(r.messages(), QStringList{"1 Gleich 100,01 8669,6"});   // the left edge limited to 32767 px
    // The last view command found an existing window through its name, so no 10002nd window was
    // made.
    EXPECT_EQ(Ui(*r.rt).windows().size(), 10001u);
}

// A window system whose frames have a title bar and borders.
class FramedWindows : public WindowSystem {
public:
    // The margins are left, top, right and bottom. A frame adds 4 + 4 = 8 px to the width and 23 +
    // 4 = 27 px to the height.
    QMargins frameMargins() const override { return QMargins(4, 23, 4, 4); }
};

TEST_F(ViewTest, OuterAndInnerSizesWithAFrame) {
    // prepare installs the framed window system in the runtime that each run in the loop gets.
    prepare = [](Runtime& rt) { rt.services.windowSystem = std::make_unique<FramedWindows>(); };
    struct Case {
        const char* options;
        QSize outer, inner;
    } cases[] = {
        {"W'100'H'50'", {378, 189}, {370, 162}},    // outer sizes
        {"W'100'H'50'E", {386, 216}, {378, 189}},   // inner sizes
        {"W'100'E", {386, 280}, {378, 253}},        // the height (60 mm inside) gets the frame once more too
        {"F W'100'H'50'E", {378, 189}, {378, 189}}, // no title bar, no frame
    };
    // Row 1: an outer 378 x 189 leaves 370 x 162 inside. Row 2 adds the frame outside instead. Row
    // 3: the default 60 mm is 226 px, plus 27 gives the inner 253, plus 27 again gives the outer
    // 280. Row 4 with F has equal sizes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ScriptResult r = run(QStringLiteral(".title T\nview |G'F'1 X'0'Y'0'%1\nwait E\n").arg(QLatin1String(c.options)));
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("F"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->outerRect().size(), c.outer);
        EXPECT_EQ(w->client->size(), c.inner);
    }
}

// Notes the windows asked to flash.
class FlashRecorder : public WindowSystem {
public:
    // Each call is stored with its window and count, so the test can see which native window was
    // asked to flash and how often.
    void flash(QWindow* window, int count) override { flashed.push_back({window, count}); }
    // A desktop that stacks its windows: out of the task bar is a tool window.
    bool canRaise() const override { return true; }
    // One entry per flash call, in call order.
    std::vector<std::pair<QWindow*, int>> flashed;
};

TEST_F(ViewTest, FlashingTaskbarAndAnimation) {
    // reset hands ownership to the runtime. The raw pointer stays readable for as long as r.rt
    // keeps that runtime.
    auto* recorder = new FlashRecorder;
    prepare = [recorder](Runtime& rt) { rt.services.windowSystem.reset(recorder); };
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view |G'A'X'0'Y'0'\n"
                                        "view |G'B'X'60'Y'0'\n"
                                        "set Anzeige(A).Blinken=3\n"
                                        "set Anzeige(B).InTaskleiste=0\n"
                                        "set Anzeige(A).Animieren 300=65536\n"
                                        "msg [Anzeige(A).Sichtbar] [Anzeige(B).Sichtbar]\n"
                                        "set Anzeige(A).Animieren=1\n"
                                        "msg [Anzeige(A).Sichtbar]\n"
                                        "set Anzeige(B).Animieren 60=589824\n"    // fading out
                                        "msg [Anzeige(B).Sichtbar]\n"
                                        "set Anzeige(B).Animieren 60=262148\n"    // sliding in from the top
                                        "msg [Anzeige(B).Sichtbar]\n"
                                        "wait E\n"));
    ASSERT_EQ(r.status, -1);
    UiState& ui = Ui(*r.rt);
    // There is exactly one flash: Blinken=3 on A. It goes to A's native window with count 3.
    ASSERT_EQ(recorder->flashed.size(), 1u);
    EXPECT_EQ(recorder->flashed[0].first, ui.find(QStringLiteral("A"))->windowHandle());
    EXPECT_EQ(recorder->flashed[0].second, 3);
    // InTaskleiste=0 turns B into a tool window; the window flags are compared without their hint
    // bits.
    EXPECT_EQ(ui.find(QStringLiteral("B"))->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    // the hide bit of the animation flags hides, any other value shows; the
    // window is whole and opaque again afterwards
    EXPECT_EQ(r.messages(), (QStringList{"0 -1", "-1", "0", "-1"}));
    // After the fade and slide, B is left fully opaque and without a mask, though the animations
    // changed both.
    EXPECT_EQ(ui.find(QStringLiteral("B"))->windowOpacity(), 1.0);
    EXPECT_TRUE(ui.find(QStringLiteral("B"))->mask().isEmpty());
}

TEST_F(ViewTest, WindowStatesAndMouseMoves) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view |G'Gross'M\n"
                                        "view |G'Klein'J\n"
                                        "view |G'Normal'X'0'Y'0'\n"
                                        "msg [Anzeige(Gross).Status] [Anzeige(Klein).Status] [Anzeige(Normal).Status]\n"
                                        "wait E\n"
                                        "label Anzeige_Mausbewegung\n"
                                        "msg bewegt [Anzeige.MausKnopf]\n"
                                        "return\n"));
    ASSERT_EQ(r.status, -1);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("Normal"));
    ASSERT_NE(w, nullptr);
    // The label existed when the window was made, so it follows the mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->client->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->client, &move);
    // The log holds two entries: the status message and one run of the move handler.
    EXPECT_EQ(static_cast<BatchDialogs&>(r.rt->dialogs()).log().size(), 2);
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
    // M reads as status 2, J as 1, and a plain window as 0. MausKnopf is 0 for a move with no
    // button held.
    EXPECT_EQ(r.messages(), (QStringList{"2 1 0", "bewegt 0"}));
}

TEST_F(ViewTest, PointerNamesFollowTheUsersHand) {
    // The pointer where the scripted user's hand put it, relative to the
    // client area: pixels, and mm not rounded; nothing beyond the area.
    struct Case {
        const char* action;
        const char* label;
        const char* read;   // MausXP/MausYP/MausX/MausY
    } cases[] = {
        {"mouse W 40 20", "Anzeige_Klick", "40/20/10,5833334053588/5,2916667026794"},
        {"mouse W 0 301", "Anzeige_Klick", "0/301/0/79,6395838753249"},
        {"mouse W 40 20 right", "Anzeige_Maustaste_unten", "40/20/10,5833334053588/5,2916667026794"},
        {"mouse W 500 20", "Anzeige_Maustaste_unten", "///"},
        {"click W.b", "Anzeige_Element_b_Klick", "226/169/59,7958337402772/44,7145836376409"},
        {"rclick W.b", "Anzeige_Element_Maustaste_unten", "226/169/59,7958337402772/44,7145836376409"},
    };
    // 40 px is 40 × 25.4 / 96 = 10.5833 mm, with no rounding. 301 px is 79.64 mm. 500 px lies to
    // the right of the 378 px client area, so all four names read empty there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // E makes 100 x 80 mm the client size, 378 x 302 px. So y 301 is still inside the area.
        ScriptResult r = play(QStringLiteral(".title T\nview |G'W'X'0'Y'0'W'100'H'80'E\nelement OK|I'b'X'50'Y'40'W'20'H'10'\n"
                                             "wait E\nlabel %1\nmsg [Anzeige.MausXP]/[Anzeige.MausYP]/[Anzeige.MausX]/[Anzeige.MausY]|\n"
                                             "return\n")
                                  .arg(QLatin1String(c.label)),
                              QLatin1String(c.action));
        EXPECT_EQ(r.messages(), QStringList{QString::fromUtf8(c.read)});
    }
}

TEST_F(ViewTest, ColoursAndTextExtentsInTheWindow) {
    ScriptResult r = run(QStringLiteral(".title T\nview |G'F'1B'$255'\nwait E\n"));
    ASSERT_EQ(r.status, -1);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("F"));
    ASSERT_NE(w, nullptr);
    // 3 px is 0.79 mm and 7 px is 1.85 mm, so the point 0,8;1,85 lands on this pixel.
    w->client->ensureCanvas().setPixelColor(3, 7, QColor(1, 2, 3));   // at 0,8 x 1,85 mm
    QString farbe = QStringLiteral("[Anzeige.Farbe 0,8;1,85]/[Anzeige.Farbe 10,10]/[Anzeige.Farbe 1e300;1]");
    DoSubst(*r.rt, farbe);
    // A colour reads as R | G << 8 | B << 16, here 1 + 2 × 256 + 3 × 65536. At 10,10 mm it reads
    // the $255 background, and at 1e300 mm it reads empty.
    EXPECT_EQ(farbe, QString::number(1 | 2 << 8 | 3 << 16) + QStringLiteral("/255/"));

    // Substitutes the placeholder and reads the result as a number, so widths and heights can be
    // compared arithmetically.
    auto number = [&](const QString& placeholder) {
        QString t = placeholder;
        DoSubst(*r.rt, t);
        return ReadNumber(t);
    };
    const double one = number(QStringLiteral("[Anzeige.TextBreite W]"));
    EXPECT_GT(one, 0);
    // Four W's are about four times one W. The 0.5 allows for rounding of the single width.
    EXPECT_NEAR(number(QStringLiteral("[Anzeige.TextBreite WWWW]")), 4 * one, 0.5);
    const double line = number(QStringLiteral("[Anzeige.TextHöhe Zeile]"));
    EXPECT_GT(line, 1);
    // The ¶ starts a second line, so the height roughly doubles.
    EXPECT_NEAR(number(QStringLiteral("[Anzeige.TextHöhe Zeile¶Zeile]")), 2 * line, 0.5);
}

TEST_F(ViewTest, EachCommandSetsShowingTopmostAndDragging) {
    // Each row is a second window command on a window first shown with
    // "view |G'F'T2".
    struct Case {
        const char* second;
        bool visible, topmost, moveDirect;
    } cases[] = {
        {"", true, false, false},     // without T and 2 both are off again
        {"T", true, true, false},
        {"2", true, false, true},
        {"1", false, false, false},   // a shown window is hidden
        {"C1", false, false, false},
        {"U", false, false, false},   // closed: the default window is current and was never shown
    };
    // Each run shows F with T2 first, then applies the row's second command. Leaving out T and 2
    // clears both settings; 1 or C1 hides F; U closes F.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        ScriptResult r = run(QStringLiteral(".title T\nview |G'F'T2\nview |G'F'%1\n"
                                            "set AktivesFenster=F\nmsg [Anzeige.Sichtbar]\nwait E\n")
                                 .arg(QLatin1String(c.second)));
        ASSERT_EQ(r.status, -1);
        EXPECT_EQ(r.messages(), QStringList{c.visible ? "-1" : "0"});
        // A closed F is found only in the U row; every other row must still have the window.
        if (ViewWindow* w = Ui(*r.rt).find(QStringLiteral("F"))) {
            EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), c.topmost);
            EXPECT_EQ(w->moveDirect, c.moveDirect);
        } else {
            EXPECT_STREQ(c.second, "U");
        }
    }
}

TEST_F(ViewTest, ElementEventNamesAndTheClickFallback) {
    struct Case {
        const char* labels;       // label names, separated by blanks
        const EventRow* row;
        const char* family;
        const char* ran;          // the label that ran, or ""
    } cases[] = {
        {"Anzeige_Element_OK_Klick", &ElementEvent::Click, "Element", "Anzeige_Element_OK_Klick"},
        {"Anzeige(Main)_Element_Klick Anzeige_Element_OK_Klick", &ElementEvent::Click, "Element",
         "Anzeige_Element_OK_Klick"},
        {"Anzeige_Element_Klick Anzeige(Main)_Element_OK_Klick", &ElementEvent::Click, "Element",
         "Anzeige(Main)_Element_OK_Klick"},
        {"Anzeige_Element Anzeige_Element_Klick", &ElementEvent::Click, "Element", "Anzeige_Element_Klick"},
        {"Anzeige_Element", &ElementEvent::Click, "Element", "Anzeige_Element"},        // the fallback
        {"Anzeige(Main)_Element_OK", &ElementEvent::Click, "Element", "Anzeige(Main)_Element_OK"},
        {"Anzeige_Element", &ElementEvent::DoubleClick, "Element", ""},                 // no fallback
        {"Anzeige_Element_Klick", &ElementEvent::Click, "Liste", ""},
        {"Anzeige_Liste_OK_DoppelKlick", &ElementEvent::DoubleClick, "Liste", "Anzeige_Liste_OK_DoppelKlick"},
    };
    // Precedence from the rows: a label naming the element beats one naming only the window (rows
    // 2, 3). Klick beats the bare Anzeige_Element (row 4). The bare family label and
    // Anzeige(Main)_Element_OK serve a click but not a double click (rows 5–7). Element labels
    // never answer a Liste event (row 8).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        QString listing = QStringLiteral(".title T\nview |G'Main'1\nwait E\n");
        // Each label prints its own name and Anzeige.Element, so the log shows which label ran and
        // what it read.
        for (const QString& label : QString::fromUtf8(c.labels).split(u' '))
            listing += QStringLiteral("label %1\nmsg %1 [Anzeige.Element]\nreturn\n").arg(label);
        ScriptResult r = run(listing);
        ASSERT_EQ(r.status, -1);
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("Main"));
        ASSERT_NE(w, nullptr);
        const EventResult result =
            EventRouter::fire(*r.rt, w, QStringLiteral("OK\u00ff2"), *c.row, QString::fromUtf8(c.family));
        const QStringList log = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        EXPECT_EQ(Ui(*r.rt).lastEventElement, QStringLiteral("OK"));
        if (*c.ran) {
            EXPECT_EQ(result, EventResult::Ran);
            ASSERT_EQ(log.size(), 1);
            // the handler reads the element as the last event element
            EXPECT_TRUE(log[0].contains(QString::fromUtf8(c.ran) + QStringLiteral(" OK\""))) << log[0].toStdString();
        } else {
            EXPECT_EQ(result, EventResult::None);
            EXPECT_TRUE(log.isEmpty());
        }
    }
}

TEST_F(ViewTest, RubberBandSelection) {
    const QString listing = QStringLiteral(
        ".title T\n"
        "view |G'Main'X'0'Y'0'\n"
        "wait E\n"
        "label Anzeige_Auswahl_Start\n"
        "msg start [Anzeige.Auswahl_X] [Anzeige.Auswahl_Y] [Anzeige.Auswahl_Breite]\n"
        "set Anzeige.Auswahl_Stopp=[Stopp]\n"
        "return\n"
        "label Anzeige_Auswahl_Ende\n"
        "msg ende [Anzeige.Auswahl_Breite] [Anzeige.Auswahl_Höhe]\n"
        "return\n"
        "label Anzeige_Maustaste_unten\n"
        "msg unten\n"
        "return\n"
        "label Anzeige_Maustaste_oben\n"
        "msg oben\n"
        "return\n");
    const ScreenMetrics screen;
    auto mm = [&](double px) { return NumberToText(screen.pxToMm(px)); };
    for (const bool veto : {false, true}) {
        SCOPED_TRACE(veto);
        ScriptResult r = run(listing);
        ASSERT_EQ(r.status, -1);
        // STOPP is set after the run, so Auswahl_Start reads it at the press. Empty lets the
        // selection go on; 1 stops it.
        r.rt->vars.set(QStringLiteral("STOPP"), veto ? QStringLiteral("1") : QString());
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("Main"));
        ASSERT_NE(w, nullptr);
        w->enableSelection = true;
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, at, w->client->mapToGlobal(at), button, held, Qt::NoModifier);
            QCoreApplication::sendEvent(w->client, &e);
        };
        send(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
        // selectionStart.x is 0 or more only when the start handler let the selection begin. A
        // negative x means there is none.
        EXPECT_EQ(w->selectionStart.x() >= 0, !veto);
        send(QEvent::MouseMove, {4, 50}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {4, 50}, Qt::LeftButton, Qt::NoButton);
        // After the release the start is negative again in both runs.
        EXPECT_LT(w->selectionStart.x(), 0);
        r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        // In both runs the press raises Auswahl_Start and not Maustaste_unten. The handler sees
        // the press at 10,20 px in mm and a width of 0.
        const QString start = QStringLiteral("start ") + mm(10) + u' ' + mm(20) + QStringLiteral(" 0");
        if (veto) {
            // no selection: the release is an ordinary one
            EXPECT_EQ(r.messages(), (QStringList{start, "oben"}));
        } else {
            // the extent is negative to the left
            EXPECT_EQ(r.messages(),
                      (QStringList{start, QStringLiteral("ende ") + NumberToText(screen.pxToMm(4) - screen.pxToMm(10)) +
                                              u' ' + NumberToText(screen.pxToMm(50) - screen.pxToMm(20))}));
        }
    }
}

TEST_F(ViewTest, WindowIcons) {
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("rot.ico")), "ICO"));
    ASSERT_TRUE(red.save(path(QStringLiteral("rot.png")), "PNG"));
    writeFile(QStringLiteral("kaputt.ico"), "kein Bild");
    // The script names the temporary folder as Z: plus its path, with backslashes and a trailing
    // backslash.
    const QString dir = QStringLiteral("Z:") + QString(dir_.path()).replace(u'/', u'\\') + u'\\';
    struct Case {
        QString option;
        bool custom;
    } cases[] = {
        {QStringLiteral("I'") + dir + QStringLiteral("rot.ico'"), true},
        {QStringLiteral("I'") + dir + QStringLiteral("ROT.ICO'"), true},     // names in any case
        {QStringLiteral("I'") + dir + QStringLiteral("rot.png'"), false},    // only ".ICO" files
        {QStringLiteral("I'") + dir + QStringLiteral("kaputt.ico'"), false},
        {QStringLiteral("I'") + dir + QStringLiteral("fehlt.ico'"), false},
        {QStringLiteral("I'-'"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        ScriptResult r = run(QStringLiteral(".title T\nview |G'F'1%1\nwait E\n").arg(c.option));
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("F"));
        ASSERT_NE(w, nullptr);
        // Only the two .ico rows give a custom icon. A PNG, a broken file, a missing file and I'-'
        // all leave none.
        EXPECT_EQ(!w->windowIcon().isNull(), c.custom);
        if (c.custom) { EXPECT_EQ(w->windowIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red)); }
        // A later command without I gives the runtime's icon back.
        r.rt->commands.handler(CommandId::View)(*r.rt, QStringLiteral("|G'F'1"));
        EXPECT_TRUE(w->windowIcon().isNull());
    }
}

// Stands in for an element: notes the keys that reach it.
class KeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    QStringList seen;

protected:
    // Records the key code in hex, then ignores the event so it propagates to the parent, the
    // client area.
    void keyPressEvent(QKeyEvent* e) override {
        seen << QString::number(e->key(), 16);
        e->ignore();   // as an element that has no use for the key
    }
};

TEST_F(ViewTest, TheWindowSeesItsElementsKeysFirst) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view |G'Main'X'0'Y'0'\n"
                                        "wait E\n"
                                        "label Anzeige_Taste_Unten_112\n"
                                        "msg F1\n"
                                        "return\n"
                                        "label Anzeige_Taste_Unten\n"
                                        "msg unten [Anzeige.TastenCode]\n"
                                        "return\n"
                                        "label Anzeige_Taste\n"
                                        "msg Taste [Anzeige.TastenCode]\n"
                                        "return\n"));
    ASSERT_EQ(r.status, -1);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("Main"));
    ASSERT_NE(w, nullptr);
    // The recorder is parented to the client area, which owns it and receives the keys it ignores.
    auto* element = new KeyRecorder(w->client);
    for (int key : {int(Qt::Key_A), int(Qt::Key_F1), int(Qt::Key_F2)}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(element, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(element, &up);
    }
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
    // Each key once, though the element passed them on; F1 went to the
    // script only.
    EXPECT_EQ(r.messages(), (QStringList{"unten 65", "Taste 65", "F1", "Taste 112", "unten 113", "Taste 113"}));
    EXPECT_EQ(element->seen, (QStringList{QString::number(Qt::Key_A, 16), QString::number(Qt::Key_F2, 16)}));
}

TEST_F(ViewTest, SizeAndMoveEventsAreDelayedAndCollapse) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view |G'Main'X'0'Y'0'\n"
                                        "wait E\n"
                                        "label Anzeige(Main)_Größe\n"
                                        "msg Größe [Anzeige.AußenBreite]\n"
                                        "return\n"
                                        "label Anzeige_Bewegt\n"
                                        "msg Bewegt [Anzeige.X]\n"
                                        "return\n"));
    ASSERT_EQ(r.status, -1);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("Main"));
    ASSERT_NE(w, nullptr);
    // Events pending from showing are drained first, so before counts only what the resizes cause.
    SettleEvents(*r.rt);
    const qsizetype before = static_cast<BatchDialogs&>(r.rt->dialogs()).log().size();
    // Three sizes in a row: nothing runs at once, and then one event for the last.
    w->resize(100, 100);
    w->resize(150, 100);
    w->resize(189, 100);
    // The three resizes run no handler at once.
    EXPECT_EQ(static_cast<BatchDialogs&>(r.rt->dialogs()).log().size(), before);
    SettleEvents(*r.rt);
    w->move(38, 0);
    SettleEvents(*r.rt);
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log().mid(before);
    // One size event for the last width only: 189 px reads 50,01 mm. The move to 38 px reads
    // 10,05. Main's own Größe label and the general Bewegt label serve them.
    EXPECT_EQ(r.messages(), (QStringList{"Größe 50,01", "Bewegt 10,05"}));
}

TEST_F(ViewTest, ColoursFromText) {
    struct Case {
        const char* text;
        QRgb rgb;
    } cases[] = {
        {"$255", qRgb(255, 0, 0)},  {"$65280", qRgb(0, 255, 0)}, {"12", qRgb(255, 0, 0)},
        {"9", qRgb(0, 0, 255)},     {"W5", qRgb(255, 255, 255)}, {"w0", qRgb(192, 192, 192)},
        {"16", qRgb(0, 0, 0)},      {"$16777216", qRgb(0, 0, 0)}, {"-1", qRgb(0, 0, 0)},
    };
    // With $, the low byte is red ($255) and the next byte green ($65280 = 255 << 8). Plain 12 and
    // 9, and W5 and w0, pick fixed colours. 16, $16777216 (1 << 24) and -1 are all expected as
    // black.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptResult r = run(QStringLiteral(".title T\nview |G'F'1B'%1'\nwait E\n").arg(QLatin1String(c.text)));
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("F"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->client->background.rgb(), c.rgb);
    }
}

TEST_F(ViewTest, TheDefaultWindowAndScriptClose) {
    // The first view command has no G, so it titles and shows the unnamed default window, whose ID
    // reads empty.
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view Ohne Namen|X'0'Y'0'\n"
                                        "msg <[Anzeige.ID]> [Anzeige.Titel] [Anzeige.Sichtbar]\n"
                                        "view |G'A'\n"
                                        "view |G'A'U\n"
                                        "msg <[Anzeige.ID]> [Anzeige.Titel]\n"
                                        "wait E\n"
                                        "label Anzeige_Schließen\n"
                                        "msg Schließen\n"
                                        "return\n"));
    ASSERT_EQ(r.status, -1);
    // the script's close raises no close event and picks the default window
    EXPECT_EQ(r.messages(), (QStringList{"<> Ohne Namen -1", "<> Ohne Namen"}));
    // After U, window A no longer exists for find.
    EXPECT_EQ(Ui(*r.rt).find(QStringLiteral("A")), nullptr);
}

TEST_F(ViewTest, CloseBoxWithAndWithoutVeto) {
    const QString listing = QStringLiteral(
        ".title T\n"
        "view Eins|G'A'X'0'Y'0'\n"
        "view Zwei|G'B'X'50'Y'0'\n"
        "wait E\n"
        "label Anzeige(A)_Schließen\n"
        "msg A [FensterNichtSchließen]\n"
        "set FensterNichtSchließen=1\n"
        "return\n"
        "label Anzeige_Schließen\n"
        "msg [Anzeige.ID]\n"
        "return\n"
        "label Programm_Abbruch\n"
        "msg Abbruch [FensterNichtSchließen]\n"
        "return\n");
    // A keeps itself open; B closes and the program goes on, as A is still there.
    ScriptResult r = play(listing, QStringLiteral("close A\nclose B\ndump\n"));
    const auto dumps = lines(r, QStringLiteral("windows"));
    ASSERT_EQ(dumps.size(), 1u);
    // A stays visible because its handler set FensterNichtSchließen=1. B has no veto and is gone
    // from the dump.
    EXPECT_TRUE(dumped(r, QStringLiteral("A")).value(u"visible").toBool());
    EXPECT_TRUE(dumped(r, QStringLiteral("B")).isEmpty());
    // Then the actions are used up: A vetoes once more, and is closed anyway,
    // which ends the program as a user's close does.
    EXPECT_EQ(r.messages(), (QStringList{"A 0", "B", "A 0", "A 0", "Abbruch 0"}));
    // Every A handler reads FensterNichtSchließen as 0 although the one before set it to 1, and
    // Programm_Abbruch also reads 0. So the flag is 0 on entry to each of these handlers.
    EXPECT_EQ(r.status, 1);
}

TEST_F(ViewTest, WindowEventsTryTheWindowsOwnNameFirst) {
    // Main has labels of its own; Neben only the general ones.
    const QString listing = QStringLiteral(
        ".title T\n"
        "view |G'Main'X'0'Y'0'W'50'H'30'\n"
        "view |G'Neben'X'100'Y'0'W'50'H'30'\n"
        "wait E\n"
        "label Anzeige(Main)_Klick\n"
        "msg Main Klick [Anzeige.MausKnopf]\n"
        "return\n"
        "label Anzeige_Klick\n"
        "msg Klick [Anzeige.ID]\n"
        "return\n"
        "label Anzeige_Maustaste_unten\n"
        "msg unten [Anzeige.ID] [Anzeige.MausKnopf]\n"
        "return\n"
        "label Anzeige_DoppelKlick\n"
        "msg doppelt [Anzeige.ID]\n"
        "return\n"
        "label Anzeige(Main)_Taste_Unten_65\n"
        "msg A unten [Anzeige.Taste] [Anzeige.TastenCode] [Anzeige.Umschalt]\n"
        "return\n"
        "label Anzeige_Taste_Unten\n"
        "msg unten [Anzeige.TastenCode]\n"
        "return\n"
        "label Anzeige_Taste\n"
        "msg Taste [Anzeige.TastenCode] [Anzeige.Taste]\n"
        "return\n"
        "label Anzeige_Größe\n"
        "msg Größe [Anzeige.ID] [Anzeige.AußenBreite]\n"
        "return\n"
        "label Anzeige(Neben)_Bewegt\n"
        "msg Bewegt [Anzeige.X]\n"
        "return\n");
    // Main's own Klick label serves its clicks, while Neben falls back to Anzeige_Klick. A size of
    // 100 px is 26,46 mm and a move to x 200 px is 52,92 mm. The closes print nothing, because no
    // Schließen label exists.
    ScriptResult r = play(listing, QStringLiteral("mouse Main 5 5\n"
                                                  "mouse Neben 5 5 right\n"
                                                  "mouse Neben 5 5\n"
                                                  "mouse main 1 1 double\n"
                                                  "keys Main a\n"
                                                  "keys Main +b\n"
                                                  "size Neben 100 50\n"
                                                  "move Neben 200 10\n"
                                                  "close Main\n"
                                                  "close Neben\n"));
    EXPECT_EQ(r.messages(), (QStringList{
                                "unten Main 1", "Main Klick 1",
                                // a right click is no click
                                "unten Neben 2",
                                "unten Neben 1", "Klick Neben",
                                // a double click: down, up, click, double click
                                "unten Main 1", "Main Klick 1", "doppelt Main",
                                // the key's code, then the typed character
                                "A unten A 65 0", "Taste 65 a",
                                "unten 66", "Taste 66 B",
                                // size and move are delayed events, run before the next action
                                "Größe Neben 26,46",
                                "Bewegt 52,92",
                            }));
    // Both windows are closed by the user's actions, and the run ends with status 1.
    EXPECT_EQ(r.status, 1);
}

TEST_F(ViewTest, AModalWindowWaitsForTheUser) {
    // Q makes Dialog modal. msg weiter runs only after Dialog is closed, and it then reads an
    // empty ID.
    ScriptResult r = play(QStringLiteral(".title T\n"
                                         "view |G'Haupt'X'0'Y'0'\n"
                                         "view Frage|G'Dialog'Q\n"
                                         "msg weiter [Anzeige.ID]\n"
                                         "wait E\n"
                                         "label Anzeige_Schließen\n"
                                         "msg zu [Anzeige.ID]\n"
                                         "return\n"),
                          QStringLiteral("dump\nclose Dialog\ndump\n"));
    // After a close the unnamed default window is current again.
    EXPECT_EQ(r.messages(), (QStringList{"zu Dialog", "weiter ", "zu Haupt"}));
    const auto dumps = lines(r, QStringLiteral("windows"));
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0].value(u"windows").toArray().size(), 3);   // the default window, Haupt and Dialog
    EXPECT_EQ(dumps[1].value(u"windows").toArray().size(), 2);
    // Once the actions are used up, Haupt is closed with its handler run ("zu Haupt"), and the run
    // ends with 1.
    EXPECT_EQ(r.status, 1);
}

TEST_F(ViewTest, UsedUpActionsCloseAModalWindowFirst) {
    ScriptResult r = play(QStringLiteral(".title T\n"
                                         "view |G'Haupt'X'0'Y'0'\n"
                                         "view Frage|G'Dialog'Q\n"
                                         "msg weiter\n"
                                         "wait E\n"
                                         "label Anzeige_Schließen\n"
                                         "msg zu [Anzeige.ID]\n"
                                         "return\n"),
                          QString());
    // With no actions at all, the modal Dialog is closed first, which lets the script go on to
    // weiter. Haupt is closed after that.
    EXPECT_EQ(r.messages(), (QStringList{"zu Dialog", "weiter", "zu Haupt"}));
    EXPECT_EQ(r.status, 1);
}

TEST_F(ViewTest, AttachedWindowsGoWithTheirOwner) {
    const QString listing = QStringLiteral(
        ".title T\n"
        "view |G'Main'X'0'Y'0'W'80'H'60'\n"
        "view |G'Frei'X'100'Y'0'\n"
        "view |G'Kind'X'10'Y'10'W'20'H'10'4'Main'7\n"
        "view |G'Besitz'X'50'Y'50'4'main'\n"
        "view |G'Fremd'4'Fehlt'\n"
        "msg [Anzeige(Kind).Sichtbar] [Anzeige(Besitz).Sichtbar] [Anzeige(Fremd).Sichtbar]\n"
        "wait E\n"
        "label Anzeige(Kind)_Schließen\n"
        "msg zu Kind\n"
        "return\n"
        "label Anzeige(Besitz)_Schließen\n"
        "msg zu Besitz\n"
        "return\n"
        "label Anzeige_Schließen\n"
        "msg zu [Anzeige.ID]\n"
        "return\n");
    ScriptResult r = play(listing, QStringLiteral("close Main\nwait 50\ndump\n"));
    ASSERT_FALSE(r.messages().isEmpty());
    // 4'Main' attaches Kind and 4'main' attaches Besitz, with the name matched in any case.
    // 4'Fehlt' names no window, and all three are shown.
    EXPECT_EQ(r.messages().front(), QStringLiteral("-1 -1 -1"));
    // Main's close box closes the windows attached to it, each asked as by its owner.
    EXPECT_EQ(r.messages().mid(1, 3), (QStringList{"zu Main", "zu Kind", "zu Besitz"}));
    const auto dumps = lines(r, QStringLiteral("windows"));
    ASSERT_EQ(dumps.size(), 1u);
    QStringList names;
    for (const QJsonValue& w : dumps[0].value(u"windows").toArray()) names << w.toObject().value(u"name").toString();
    // Fremd's owner name matched nothing, so Main's close leaves it; Frei was never attached.
    EXPECT_EQ(names, (QStringList{"", "Frei", "Fremd"}));
    EXPECT_EQ(r.status, 1);
}

TEST_F(ViewTest, AnEmbeddedWindowBecomesFreeAgain) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view |G'Main'X'10'Y'10'W'80'H'60'\n"
                                        "view |G'Kind'X'5'Y'5'W'20'H'10'4'Main'7\n"
                                        "view |G'Kind'1\n"
                                        "view |G'Kind'\n"
                                        "wait E\n"));
    ASSERT_EQ(r.status, -1);
    UiState& ui = Ui(*r.rt);
    ViewWindow* child = ui.find(QStringLiteral("Kind"));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isWindow());
    // The window stands alone again: it is a top-level window with no owner recorded in isChild.
    EXPECT_TRUE(child->isChild.isEmpty());
    // Closing the former owner leaves it alone.
    ui.close(ui.find(QStringLiteral("Main")), CloseMode::Script);
    // Deferred deletions are flushed so Main is really destroyed before Kind is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui.find(QStringLiteral("Kind")), child);
    EXPECT_TRUE(child->isVisible());
}

TEST_F(ViewTest, ActivationMakesTheWindowCurrent) {
    ScriptResult r = play(QStringLiteral(".title T\n"
                                         "view |G'Eins'X'0'Y'0'\n"
                                         "view |G'Zwei'X'100'Y'0'\n"
                                         "wait E\n"
                                         "label Anzeige_Aktiviert\n"
                                         "msg an [Anzeige.ID] [AktivesFenster]\n"
                                         "return\n"
                                         "label Anzeige(Eins)_Deaktiviert\n"
                                         "msg aus Eins\n"
                                         "return\n"),
                          QStringLiteral("mouse Eins 1 1\nmouse Zwei 1 1\nmouse Zwei 2 2\n"));
    // Showing a window activates it; then each click activates its window.
    EXPECT_EQ(r.messages().mid(0, 5),
              (QStringList{"aus Eins", "an Zwei Zwei", "an Eins Eins", "aus Eins", "an Zwei Zwei"}));
}

TEST_F(ViewTest, RoundedWindowsAndSizeLimits) {
    ScriptResult r = play(QStringLiteral(".title T\n"
                                         "view |G'Rund'3'10'X'10'Y'10'W'50'H'30'\n"
                                         "set Anzeige.MindestBreite=40\n"
                                         "set Anzeige.MaximalHöhe=35\n"
                                         "wait E\n"),
                          QStringLiteral("size Rund 50 50\ndump\nsize Rund 500 500\ndump\n"));
    const auto dumps = lines(r, QStringLiteral("windows"));
    ASSERT_EQ(dumps.size(), 2u);
    // Finds Rund's size in the i-th dump, or an empty size if it is missing.
    auto size = [&](int i) {
        for (const QJsonValue& w : dumps[i].value(u"windows").toArray())
            if (w.toObject().value(u"name").toString() == u"Rund")
                return QSize(w.toObject().value(u"width").toInt(), w.toObject().value(u"height").toInt());
        return QSize();
    };
    // 40 mm is 151 px, 35 mm 132 px; a rounded window has no frame.
    EXPECT_EQ(size(0), QSize(151, 50));
    // The maximum height of 35 mm (132 px) caps the height, while the width is free above the
    // minimum.
    EXPECT_EQ(size(1), QSize(500, 132));
}

TEST_F(ViewTest, WithoutSubclassingNoMovesAndNoLimits) {
    // /M on the script's command line: no subclassing of view windows.
    const QString script = build(QStringLiteral(".title T\n"
                                                "view |G'W'X'0'Y'0'W'50'H'30'\n"
                                                "set Anzeige.MindestBreite=40\n"
                                                "wait E\n"
                                                "label Anzeige_Bewegt\n"
                                                "msg bewegt\n"
                                                "return\n"));
    // The user's actions are set on the runtime before the command line runs the script.
    prepare = [](Runtime& rt) { rt.user = Player::fromText(QStringLiteral("move W 100 100\nsize W 50 50\ndump\n")); };
    ScriptResult r = runCommandLine(QStringLiteral("/M ") + script);
    ASSERT_EQ(r.status, -1);
    // The predicate is never true, so this waits until the actions are used up.
    WaitForUser(*r.rt, [] { return false; });
    r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
    // The move raised no Bewegt event.
    EXPECT_TRUE(r.messages().isEmpty());
    const QJsonObject w = dumped(r, QStringLiteral("W"));
    EXPECT_EQ(w.value(u"x").toInt(), 100);
    // The window moved to 100 px and kept the 50 px width, below the 151 px minimum that was set.
    EXPECT_EQ(w.value(u"width").toInt(), 50);
}

TEST_F(ViewTest, Transparency) {
    struct Case {
        const char* percent;
        double opacity;
    } cases[] = {{"0", 1.0}, {"50", 128 / 255.0}, {"100", 0.0}, {"250", 0.0}, {"-5", 1.0}, {"10", 230 / 255.0}};
    // Opacity is 255 × (100 − percent) / 100 in whole steps over 255. 50 % gives 127.5, expected
    // as 128/255; 10 % gives 229.5, expected as 230/255. Above 100 % gives 0 and below 0 % gives
    // 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ScriptResult r = run(QStringLiteral(".title T\nview |G'F'1\nview |G'F'1 5'%1'\nwait E\n").arg(QLatin1String(c.percent)));
        ViewWindow* w = Ui(*r.rt).find(QStringLiteral("F"));
        ASSERT_NE(w, nullptr);
        // The tolerance of 0.002 is below one step of 1/255 ≈ 0.0039, so each row pins one step.
        EXPECT_NEAR(w->windowOpacity(), c.opacity, 0.002);
    }
}

TEST_F(ViewTest, HandlersMayCloseTheirOwnWindow) {
    // The window goes while its own click, close and key handlers run.
    ScriptResult r = play(QStringLiteral(".title T\n"
                                         "view |G'A'X'0'Y'0'\n"
                                         "view |G'B'X'60'Y'0'\n"
                                         "view |G'C'X'120'Y'0'\n"
                                         "wait E\n"
                                         "label Anzeige(A)_Klick\n"
                                         "view |G'A'U\n"
                                         "msg A weg [Anzeige.ID]\n"
                                         "return\n"
                                         "label Anzeige(B)_Schließen\n"
                                         "view |G'B'U\n"
                                         "msg B weg\n"
                                         "return\n"
                                         "label Anzeige(C)_Taste_Unten\n"
                                         "view |G'C'U\n"
                                         "msg C weg\n"
                                         "return\n"),
                          QStringLiteral("mouse A 5 5\nclose B\nkeys C xyz\ndump\n"));
    // A's handler reads an empty ID after closing A, as the default window is current again.
    EXPECT_EQ(r.messages(), (QStringList{"A weg ", "B weg", "C weg"}));
    const auto dumps = lines(r, QStringLiteral("windows"));
    ASSERT_EQ(dumps.size(), 1u);
    // Only the default window is left.
    EXPECT_EQ(dumps[0].value(u"windows").toArray().size(), 1);   // the default window
    // The script closed them: nobody closed the last window, and the run ends
    // when the actions are used up.
    EXPECT_EQ(r.status, 1);
}

TEST_F(ViewTest, ShotsShowWhatWasDrawnThroughHidingAndResizing) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "view |G'Bild'X'0'Y'0'W'30'H'20'B'12'\n"
                                        "msg [Anzeige.SchriftArt] [Anzeige.SchriftGröße]\n"
                                        "wait E\n"));
    ASSERT_EQ(r.status, -1);
    // Without font options the window reads Arial at 8,25.
    EXPECT_EQ(r.messages(), QStringList{"Arial 8,25"});
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("Bild"));
    ASSERT_NE(w, nullptr);
    // A mark near the far corner survives hiding, shrinking and growing again.
    w->client->ensureCanvas().setPixelColor(100, 70, Qt::blue);
    w->hide();
    w->resize(20, 20);
    w->show();
    w->resize(120, 90);
    // The second shot goes to a folder that does not exist.
    r.rt->user = Player::fromText(QStringLiteral("shot Bild %1\nshot Bild /nirgends/da/bild.png\n")
                                      .arg(path(QStringLiteral("bild.png"))));
    WaitForUser(*r.rt, [] { return false; });
    QImage shot(path(QStringLiteral("bild.png")));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(120, 90));
    EXPECT_EQ(shot.pixelColor(100, 70), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(110, 5), QColor(Qt::red));   // the background, palette 12
    // The log is wrapped in a ScriptResult so lines can pick out the play errors.
    const auto errors = lines(ScriptResult{0, static_cast<BatchDialogs&>(r.rt->dialogs()).log(), nullptr},
                              QStringLiteral("play-error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].value(u"line").toInt(), 2);
}

TEST_F(ViewTest, BackgroundPicturesAndTiles) {
    // A 20 x 10 px picture, green, with a transparent right half.
    QImage pic(20, 10, QImage::Format_ARGB32);
    pic.fill(Qt::green);
    for (int x = 10; x < 20; ++x)
        for (int y = 0; y < 10; ++y) pic.setPixelColor(x, y, Qt::transparent);
    ASSERT_TRUE(pic.save(path(QStringLiteral("kachel.png"))));
    struct Case {
        const char* options;
        QColor at5x5, at15x5, at25x15;
    } cases[] = {
        {"P'%1'", Qt::green, Qt::red, Qt::red},        // once at the top left, transparent parts in B's colour
        {"P'%1'K", Qt::green, Qt::red, Qt::green},     // repeated over the client area
        {"P'%1.fehlt'K", Qt::red, Qt::red, Qt::red},   // nothing loaded, nothing tiled
    };
    // The tile is 20 x 10 px. Point 15,5 lies in its transparent half and shows B'12' red. With K,
    // point 25,15 maps to 5,5 in the next tile (25 − 20, 15 − 10) and is green; without K only the
    // copy at the top left exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const QString options = QString::fromLatin1(c.options).arg(path(QStringLiteral("kachel.png")));
        ScriptResult r = play(QStringLiteral(".title T\nview |G'W'X'0'Y'0'W'30'H'20'B'12'%1\nwait E\n").arg(options),
                              QStringLiteral("shot W %1\n").arg(path(QStringLiteral("shot.png"))));
        const QImage shot(path(QStringLiteral("shot.png")));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.pixelColor(5, 5), c.at5x5);
        EXPECT_EQ(shot.pixelColor(15, 5), c.at15x5);
        EXPECT_EQ(shot.pixelColor(25, 15), c.at25x15);
    }
}

TEST_F(ViewTest, UsedUpActionsEndEveryRun) {
    // No view window at all: the run ends as a user's abort.
    ScriptResult none = play(QStringLiteral(".title T\nwait E\n"), QString());
    // With no window to close, the run ends with status 1.
    EXPECT_EQ(none.status, 1);
    // A hidden window is no window a user could close.
    ScriptResult hidden = play(QStringLiteral(".title T\nview |G'H'1\nwait E\n"), QStringLiteral("dump\n"));
    EXPECT_EQ(hidden.status, 1);
    EXPECT_FALSE(dumped(hidden, QStringLiteral("H")).value(u"visible").toBool());
}

TEST_F(ViewTest, PlayErrorsAndGoingOn) {
    ScriptResult r = play(QStringLiteral(".title T\nview |G'Main'\nview |G'Versteckt'1\nwait E\n"),
                          QStringLiteral("# a comment\n"
                                         "\n"
                                         "hüpfen Main\n"
                                         "click Fehlt.OK\n"
                                         "click Main.OK\n"
                                         "click\n"
                                         "mouse Main 10\n"
                                         "mouse Main 10 10 middle\n"
                                         "mouse Versteckt 1 1\n"
                                         "size Main 0 10\n"
                                         "wait lange\n"
                                         "keys Main {UNBEKANNT}\n"
                                         "menu Main Datei/Öffnen\n"
                                         "dump\n"
                                         "move main 10 20\n") +
                              QStringLiteral("type Main.T ") + QString(70000, u'x') + QStringLiteral("\ndump\n"));
    struct Expected {
        int line;
        const char* text;
    } expected[] = {
        {3, "unknown action hüpfen"},
        {4, "no view window named Fehlt"},
        {5, "no element named OK on Main"},
        {6, "click: missing window"},
        {7, "mouse: expected X Y"},
        {8, "mouse: expected left, right or double"},
        {9, "view window Versteckt is not visible"},
        {10, "size: expected WIDTH HEIGHT"},
        {11, "wait: expected MS"},
        {12, "keys: "},
        {13, "no menu item Datei/Öffnen on Main"},
        {16, "line too long"},
    };
    const auto errors = lines(r, QStringLiteral("play-error"));
    ASSERT_EQ(size_t(errors.size()), std::size(expected));
    for (size_t i = 0; i < size_t(errors.size()); ++i) {
        EXPECT_EQ(errors[qsizetype(i)].value(u"line").toInt(), expected[i].line);
        EXPECT_TRUE(errors[qsizetype(i)].value(u"text").toString().startsWith(QString::fromUtf8(expected[i].text)))
            << errors[qsizetype(i)].value(u"text").toString().toStdString();
    }
    // the actions after the errors were taken
    EXPECT_EQ(lines(r, QStringLiteral("windows")).size(), 2u);
    // move main found Main in any case, so the window sits at x 10.
    EXPECT_EQ(dumped(r, QStringLiteral("Main")).value(u"x").toInt(), 10);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace brenko::test

namespace brenko::test {
namespace {

TEST_F(ScriptTest, PlayOptionAndEnvironment) {
    const QString script = build(QStringLiteral(".title T\n"
                                                "view Haupt|G'Main'X'10'Y'10'W'50'H'30'\n"
                                                "wait E\n"
                                                "label Anzeige_Schließen\n"
                                                "msg zu [Anzeige.ID]\n"
                                                "return\n"));
    writeFile(QStringLiteral("actions.txt"), "dump\nsize Main 200 100\ndump\n");
    ProcessResult p = runProcess({QStringLiteral("--batch"), QStringLiteral("--play"), path(QStringLiteral("actions.txt")), script});
    EXPECT_EQ(p.status, 1) << p.err.toStdString();
    const QStringList out = p.lines();
    ASSERT_EQ(out.size(), 3) << p.out.toStdString();
    // Main in the dump: 10 mm → 38 px, 50 mm → 189 px, and 30 mm → 113.4 → 113 px.
    EXPECT_TRUE(out[0].contains(u"\"name\":\"Main\",\"caption\":\"Haupt\",\"visible\":true,\"x\":38,\"y\":38,\"width\":189,\"height\":113"))
        << out[0].toStdString();
    EXPECT_TRUE(out[1].contains(u"\"width\":200,\"height\":100")) << out[1].toStdString();
    // Once the actions are used up, Main's close handler runs and prints zu Main as the third
    // line.
    EXPECT_TRUE(out[2].contains(u"zu Main")) << out[2].toStdString();

    // The same through the environment; a file that cannot be read is a usage error.
    QProcessEnvironment env;
    env.insert(QStringLiteral("BRENKO_PLAY"), path(QStringLiteral("actions.txt")));
    // BRENKO_PLAY names the play file like --play, and the run ends with the same status 1.
    EXPECT_EQ(runProcess({QStringLiteral("--batch"), script}, env).status, 1);
    // A play file that cannot be read exits with 64.
    EXPECT_EQ(runProcess({QStringLiteral("--play"), path(QStringLiteral("fehlt.txt")), script}).status, 64);

    // A FIFO as play file is refused at once, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    // The 10 s limit keeps a wait on the FIFO from hanging the test.
    ProcessResult fifo = runProcess({QStringLiteral("--play"), path(QStringLiteral("fifo")), script}, {}, 10000);
    EXPECT_EQ(fifo.status, 64);
    EXPECT_TRUE(fifo.err.contains(u"not a regular file")) << fifo.err.toStdString();

    // Relative names of actions are the play file's folder's, also after the
    // script made the runtime's folder current (command 23 does).
    const QString moving = build(QStringLiteral(".title T\n"
                                                "view Haupt|G'Main'X'10'Y'10'W'50'H'30'\n"
                                                "choosedir D=Wahl|C:\\|C\n"
                                                "wait E\n"), QStringLiteral("moving.vkt"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("spiel")));
    writeFile(QStringLiteral("spiel/shot.txt"), "shot Main bild.png\n");
    // The play file is named relative to the current folder. The shot's relative bild.png then
    // lands next to it in spiel.
    ProcessResult shot = runProcess({QStringLiteral("--batch"), QStringLiteral("--play"), QStringLiteral("spiel/shot.txt"), moving});
    EXPECT_EQ(shot.status, 1) << shot.err.toStdString();
    EXPECT_FALSE(QImage(path(QStringLiteral("spiel/bild.png"))).isNull());
    // The script's choosedir changed the current folder, but the shot is not written into the
    // binary's folder.
    EXPECT_FALSE(QFile::exists(QFileInfo(QStringLiteral(BRENKO_BIN)).absolutePath() + QStringLiteral("/bild.png")));

    // Opening a combo box's list headless leaves the output to the script:
    // none of the offscreen platform's notes about raising and grabbing.
    const QString combo = build(QStringLiteral(".title T\n"
                                               "view Haupt|G'Main'X'10'Y'10'W'80'H'50'E\n"
                                               "list a¶b¶c|CI'k'X'5'Y'5'W'40'H'30'\n"
                                               "wait E\n"), QStringLiteral("combo.vkt"));
    writeFile(QStringLiteral("combo.txt"), "click Main.k\nselect Main.k 2\ndump\n");
    ProcessResult opened = runProcess({QStringLiteral("--batch"), QStringLiteral("--play"), path(QStringLiteral("combo.txt")), combo});
    EXPECT_EQ(opened.status, 1) << opened.err.toStdString();   // the play ends while the script waits
    // The selection by 2 leaves the combo box reading b in the dump.
    EXPECT_TRUE(opened.out.contains(u"\"name\":\"k\",\"type\":\"ComboBox\",\"text\":\"b\"")) << opened.out.toStdString();
    EXPECT_FALSE(opened.err.contains(u"does not support")) << opened.err.toStdString();
}

}  // namespace
}  // namespace brenko::test

namespace brenko::test {
namespace {

TEST_F(ScriptTest, TerminationClosesAsTheSystemShuttingDown) {
    const QString script = build(QStringLiteral(".title T\n"
                                                "view |G'Main'\n"
                                                "msg bereit\n"
                                                "wait E\n"
                                                "label Programm_Abbruch\n"
                                                "msg Abbruch\n"
                                                "return\n"));
    QProcess p;
    p.setProcessEnvironment(processEnvironment());
    p.start(QStringLiteral(BRENKO_BIN), {QStringLiteral("--batch"), script});
    QByteArray out;
    // The script waits for events once it has said so.
    while (!out.contains("bereit") && p.waitForReadyRead(10000)) out += p.readAllStandardOutput();
    ASSERT_TRUE(out.contains("bereit"));
    // On Unix, QProcess::terminate sends SIGTERM.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    out += p.readAllStandardOutput();
    // The termination ends with exit code 3, after the Programm_Abbruch handler has run.
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(out.contains("Abbruch"));
}

}  // namespace
}  // namespace brenko::test
