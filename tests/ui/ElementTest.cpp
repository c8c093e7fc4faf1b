// Elements end to end: scripts place them with the element command, the
// scripted user clicks, types and drops, and the dump, the messages and the
// variables show what a user would see. Offscreen, 1024x768 at 96 dpi.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <string>
#include <utility>

#include "tests/ui/PlayTest.h"
#include "ui/Element.h"
#include "ui/UiState.h"

namespace brenko::test {
namespace {

// A window of 100 x 80 mm inner size at the screen's corner.
const QString kWindow = QStringLiteral(".title T\nview Fenster|G'W'X'0'Y'0'W'100'H'80'E\n");

// The fixture adds names(), which lists window W's elements from a dump.
class ElementTest : public ViewTest {
protected:
    // Each entry reads "name:type" in dump order, for example "0:CommandButton".
    static QStringList names(const ScriptResult& r) {
        QStringList out;
        // dumped() gives window W's object from the dump. A missing "elements" key yields an empty
        // list.
        for (const QJsonValue& e : dumped(r, QStringLiteral("W")).value(u"elements").toArray())
            out << e.toObject().value(u"name").toString() + u':' + e.toObject().value(u"type").toString();
        return out;
    }
};

TEST_F(ElementTest, GeometryFromMillimetres) {
    // 1 mm = 3.7795 px; the inner area is 100 x 80 mm (378 x 302 px). The
    // list command places its lists the same way.
    struct Case {
        // X'10' gives 10 × 3.7795 = 37.8, so 38 px. X'-30' counts from the right of the 378 px
        // area: 70 mm gives 265. W'-10' after X'10' leaves 80 mm, 302 px. H'-20' after Y'10'
        // leaves 50 mm, 189 px. Centring gives (378−76)/2 = 151. 1e12 is limited to 32767. 1e400
        // does not parse, so the height stays 30.
        const char* options;
        int x, y, width, height;
        // Cases that do not name a command use this button. The list cases replace it.
        const char* command = "element OK|I'b'";
    } cases[] = {
        {"X'10'Y'5'W'20'H'8'", 38, 19, 76, 30},
        {"X'-30'Y'-10'W'20'H'8'", 265, 265, 76, 30},    // from the inner area's right and bottom edges
        {"X'10'Y'10'W'-10'H'-20'", 38, 38, 302, 189},   // leaving 10 and 20 mm to the far edges
        {"W'20'H'10'Z", 151, 132, 76, 38},              // centred on both axes
        {"X'5'W'20'H'10'Z", 19, 132, 76, 38},           // centred only where no position was given
        {"X'0'Y'0'W'2,5'H'1'", 0, 0, 8, 8},             // sizes below 3 become 2
        {"X'0'Y'0'W'3'H'3'", 0, 0, 11, 11},
        {"X'0'Y'0'W'1e12'H'1e400'", 0, 0, 32767, 30},     // limited; a failed size keeps the template's
        {"X'-30'Y'-10'W'20'H'8'", 265, 265, 76, 30, "list a|I'b'"},
        {"X'10'Y'10'W'-10'H'-20'", 38, 38, 302, 189, "list a|I'b'"},
        {"Y'0'W'-10'H'-20'", 0, 0, 344, 227, "list a|I'b'"},   // a list without X: 91 mm wide (60 mm from Y)
        {"W'20'H'10'Z", 151, 132, 76, 38, "list a|I'b'"},
        {"X'0'Y'0'W'2,5'H'1'", 0, 0, 8, 8, "list a|I'b'"},
    };
    // Each case is a fresh play run. EXPECT_NEAR allows one pixel of rounding.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + c.options);
        ScriptResult r = play(kWindow + QStringLiteral("%1%2\nwait E\n").arg(QLatin1String(c.command), QLatin1String(c.options)),
                              QStringLiteral("dump\n"));
        // element() finds "b" in the dump. An empty object means the command made nothing.
        const QJsonObject e = element(r, QStringLiteral("b"));
        ASSERT_FALSE(e.isEmpty());
        EXPECT_NEAR(e.value(u"x").toInt(), c.x, 1);
        EXPECT_NEAR(e.value(u"y").toInt(), c.y, 1);
        EXPECT_NEAR(e.value(u"width").toInt(), c.width, 1);
        EXPECT_NEAR(e.value(u"height").toInt(), c.height, 1);
    }
}

TEST_F(ElementTest, NamesTypesAndValues) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element Eins|X'0'Y'0'\n"               // the first button: "0"
                                        "element Hallo|LX'0'Y'10'\n"            // the first label: "0" too
                                        "element abc|TX'0'Y'20'\n"              // and the first text field
                                        "element Zwei|X'30'Y'0'\n"              // loaded: "1"
                                        "element Box|KVI'k'X'60'Y'0'\n"
                                        "element Wahl|PVI'o'X'60'Y'10'\n"
                                        "element 2*20|1I's'X'90'Y'0'3'-5'4'50'\n"
                                        "set A=[Anzeige.Element 0]/[Anzeige.Element.TYP 0]/[Anzeige.Element 1]\n"
                                        "set B=[Anzeige.Element k]/[Anzeige.Element o]/[Anzeige.Element s]/[Anzeige.Element.TYP s]\n"
                                        "set C=[Anzeige.Element.Länge 1]/[Anzeige.Element k Typ]/[Anzeige.Element.Sichtbar k]\n"
                                        "set N=[Anzeige.ButtonNr]/[Anzeige.LabelNr]/[Anzeige.TextFeldNr]/[Anzeige.ComboNr]\n"
                                        "set Anzeige.Element k=0\n"
                                        "set Anzeige.Element.Text o=Andere\n"
                                        "wait E\n"),
                          QStringLiteral("dump\n"));
    EXPECT_EQ(names(r), QStringList({"0:CommandButton", "0:Label", "0:TextBox", "1:CommandButton", "k:CommandButton",
                                     "o:OptionButton", "s:VScrollBar"}));
    // Reading takes the first family with a match: buttons before text fields.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"0/CommandButton/0");
    // The check box and the option button were made with V and read -1. The scroll bar's text
    // "2*20" is taken as the value 40.
    EXPECT_EQ(r.var(QStringLiteral("B")), u"-1/-1/40/VScrollBar");
    // Element 1 is the button made with text "Zwei", whose length is 4.
    EXPECT_EQ(r.var(QStringLiteral("C")), u"4/CommandButton/Wahr");
    // The counts are expected as the highest number in each family: 2 for buttons, 0 for labels
    // and text fields, and -1 for combo boxes, which have none.
    EXPECT_EQ(r.var(QStringLiteral("N")), u"2/0/0/-1");
    // Assigning 0 clears the check box made with V.
    EXPECT_FALSE(element(r, QStringLiteral("k")).value(u"checked").toBool());
    EXPECT_EQ(element(r, QStringLiteral("o")).value(u"text").toString(), u"Andere");
}

TEST_F(ElementTest, AssignmentReachesEveryFamilyReadingTheFirst) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element Knopf|I'x'X'0'Y'0'\n"
                                        "element Text|LI'x'X'0'Y'10'\n"
                                        "set Anzeige.Element.Text x=neu\n"
                                        "set A=[Anzeige.Element.Text x]\n"
                                        "wait E\n"),
                          QStringLiteral("dump\n"));
    // Reading returns the first family's text. The dump below shows both elements named x were
    // changed.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"neu");
    const QJsonArray all = dumped(r, QStringLiteral("W")).value(u"elements").toArray();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].toObject().value(u"text").toString(), u"neu");
    EXPECT_EQ(all[1].toObject().value(u"text").toString(), u"neu");
}

// One name on several families: each use of a name finds its elements in
// its own order. Made is the creation order ("List" and "Combo" share the
// name through the index, as the list command never makes both).
TEST_F(ElementTest, EachUseOfANameHasItsOwnFamilyOrder) {
    // kLines maps each family to a line that creates an element named x. The combo box is made as
    // "c" and renamed below.
    static const std::pair<const char*, const char*> kLines[] = {
        {"Button", "element x|I'x'\n"},   {"Option", "element x|PI'x'\n"}, {"Text", "element x|TI'x'\n"},
        {"Label", "element x|LI'x'\n"},   {"Image", "element |BI'x'\n"},   {"VScroll", "element 0|1I'x'\n"},
        {"HScroll", "element 0|2I'x'\n"}, {"List", "list a|I'x'\n"},       {"Combo", "list a|CI'c'\n"},
    };
    // kFamily is indexed by int(e->family), so its order must follow the Family numbering.
    static const char* const kFamily[] = {"Button", "Option", "Text",    "Label", "Image",
                                          "VScroll", "HScroll", "List", "Combo"};
    // made is the creation order. The other fields give, for each use, the expected families,
    // joined by spaces.
    struct Case {
        QStringList made;
        const char* read;
        const char* readProperty;
        const char* assign;
        const char* assignProperty;
        const char* firstMade;   // the element command, picture sources, the scripted user, the font chooser
        const char* list;
    };
    const Case cases[] = {
        {{"Combo", "List", "HScroll", "VScroll", "Image", "Label", "Text", "Option", "Button"},
         "Button", "Button", "Button Option Text Label Combo HScroll VScroll",
         "Button Option Text Label Image Combo HScroll VScroll", "Combo", "Combo"},
        {{"List", "Image", "Combo"}, "Combo", "Image", "Combo", "Image Combo", "List", "Combo"},
        {{"List", "HScroll", "VScroll"}, "VScroll", "VScroll", "List HScroll VScroll", "List HScroll VScroll", "List",
         "List"},
        {{"Image", "Label"}, "Label", "Label", "Label", "Label Image", "Image", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made.join(u' ').toStdString());
        // The listing is built in the case's creation order.
        QString listing = kWindow;
        for (const QString& family : c.made)
            for (const auto& [name, line] : kLines)
                if (family == QLatin1String(name)) listing += QString::fromUtf8(line);
        ScriptResult r = run(listing + QStringLiteral("wait E\n"));
        // The runtime's UI state is inspected only after the run ended with status -1.
        ASSERT_EQ(r.status, -1);
        UiState& ui = Ui(*r.rt);
        ViewWindow& w = *ui.find(QStringLiteral("W"));
        // The combo box is renamed to x here. Cases without a combo box get null from find and
        // rename nothing.
        if (Element* combo = w.elements.find(Family::Combo, QStringLiteral("C"))) w.elements.setName(*combo, QStringLiteral("x"));
        // resolveEach gives, in its own order, every element named x that a use accepts. The
        // families are mapped to names and joined with spaces.
        auto families = [&](ElementUse use, bool property) {
            QStringList out;
            for (Element* e : ui.resolveEach(w, QStringLiteral("x"), use, property)) out << kFamily[int(e->family)];
            return out.join(u' ').toStdString();
        };
        // For example, in the case {List, Image, Combo}, a plain read finds only the combo box. A
        // read with a property finds only the picture. The command uses find the list, which was
        // made first.
        EXPECT_EQ(families(ElementUse::Read, false), c.read);
        EXPECT_EQ(families(ElementUse::Read, true), c.readProperty);
        EXPECT_EQ(families(ElementUse::Assign, false), c.assign);
        EXPECT_EQ(families(ElementUse::Assign, true), c.assignProperty);
        for (ElementUse use : {ElementUse::Command, ElementUse::PictureSource, ElementUse::ScriptedUser,
                               ElementUse::FontChooser})
            EXPECT_EQ(families(use, false), c.firstMade) << int(use);
        EXPECT_EQ(families(ElementUse::ListCommand, false), c.list);
    }
}

TEST_F(ElementTest, ANameIsReadAsEachUseReadsIt) {
    // Scripts (and the scripted user): blanks around it go, "??" is the last
    // event's element, flags after "ÿ" go, case does not count. The font
    // chooser knows no "??"; the list command takes the name as given.
    ScriptResult r = run(kWindow + QStringLiteral("element x|TI'Feld'M\nlist a|I'Liste'\nwait E\n"));
    ASSERT_EQ(r.status, -1);
    UiState& ui = Ui(*r.rt);
    ViewWindow& w = *ui.find(QStringLiteral("W"));
    struct Case {
        const char* name;
        ElementUse use;
        bool found;
    };
    const Case cases[] = {
        {" feld ", ElementUse::Read, true},          {"FELD\u00ffM", ElementUse::ScriptedUser, true},
        {"??", ElementUse::ScriptedUser, true},      {" ?? ", ElementUse::Assign, true},
        {"??", ElementUse::FontChooser, false},      {" feld", ElementUse::FontChooser, true},
        {"liste", ElementUse::ListCommand, true},    {" liste", ElementUse::ListCommand, false},
        {"??", ElementUse::ListCommand, false},      {"", ElementUse::Read, false},
        {"fel", ElementUse::PictureSource, false},
    };
    ui.lastEventElement = QStringLiteral("Feld");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // resolve returns null when the use finds nothing. "fel" shows that a prefix does not
        // match, and "" finds nothing.
        Element* e = ui.resolve(w, QString::fromUtf8(c.name), c.use);
        EXPECT_EQ(e != nullptr, c.found) << int(c.use);
    }
}

TEST_F(ElementTest, ClickCascadeAndFallback) {
    struct Case {
        const char* label;
        const char* actions;
        int runs;
    } cases[] = {
        {"Anzeige(W)_Element_b_Klick", "click W.b", 1},
        {"Anzeige_Element_b_Klick", "click W.b", 1},
        {"Anzeige_Element_Klick", "click W.b", 1},
        {"Anzeige_Element", "click W.b", 1},     // the fallback without the event's name
        {"Anzeige_Element", "dblclick W.l", 1},  // the double click's first click only: no fallback for it
        {"Anzeige_Element_l_DoppelKlick", "dblclick W.l", 1},
        {"Anzeige_Element_b_Klick", "rclick W.b", 0},
        {"Anzeige_Element_b_Maustaste_unten", "rclick W.b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The handler shows the event's element once per run. So the message count tells how often
        // the label under test was reached.
        ScriptResult r = play(kWindow + QStringLiteral("element B|I'b'X'0'Y'0'\nelement L|LI'l'X'0'Y'20'\nwait E\n"
                                                       "label %1\nmsg [Anzeige.Element]|\nreturn\n")
                                            .arg(QLatin1String(c.label)),
                              QLatin1String(c.actions));
        // A right click reaches the Maustaste_unten label but not the Klick label of the same
        // element.
        EXPECT_EQ(r.messages().size(), c.runs);
    }
}

TEST_F(ElementTest, ClicksIntoEveryKind) {
    // A click of each kind into each kind of element, and the events it
    // raises in order; a click into a text field once ended the runtime.
    const QString handlers = QStringLiteral(
        "label Anzeige_Element_Klick\nlabel Anzeige_Liste_Klick\nmsg Klick|\nreturn\n"
        "label Anzeige_Element_DoppelKlick\nlabel Anzeige_Liste_DoppelKlick\nmsg Doppel|\nreturn\n"
        "label Anzeige_Element_Maustaste_unten\nlabel Anzeige_Liste_Maustaste_unten\nmsg unten [Anzeige.MausKnopf]|\nreturn\n"
        "label Anzeige_Element_Maustaste_oben\nlabel Anzeige_Liste_Maustaste_oben\nmsg oben [Anzeige.MausKnopf]|\nreturn\n");
    // A press is followed by a release and then a click. The right button only goes down and up.
    const char* const kPress = "unten 1,oben 1,Klick";
    const char* const kRight = "unten 2,oben 2";
    // A double click on these elements is expected as one full press, then Doppel and a second
    // release.
    const char* const kDouble = "unten 1,oben 1,Klick,Doppel,oben 1";
    struct Case {
        const char* create;   // the element named e
        const char* click;
        const char* dblclick;
        const char* rclick;
    } cases[] = {
        {"element OK|I'e'X'10'Y'10'W'30'H'10'", kPress, "unten 1,oben 1,Klick,unten 1,oben 1,Klick", kRight},
        {"element Box|KI'e'X'10'Y'10'W'30'H'10'", kPress, "unten 1,oben 1,Klick,unten 1,oben 1,Klick", kRight},
        {"element Wahl|PI'e'X'10'Y'10'W'30'H'10'", kPress, "unten 1,oben 1,Klick,unten 1,oben 1,Klick", kRight},
        {"element Text|LI'e'X'10'Y'10'W'30'H'10'", kPress, kDouble, kRight},
        {"element eins|TI'e'X'10'Y'10'W'30'H'10'", kPress, kDouble, kRight},
        {"element eins|TI'e'", kPress, kDouble, kRight},   // where a text field stands without X and Y
        {"element eins¶zwei|TMSI'e'X'10'Y'10'W'30'H'20'", kPress, kDouble, kRight},
        {"element fehlt.png|BI'e'X'10'Y'10'W'30'H'10'", kPress, kDouble, kRight},
        // a click beside the thumb pages: the value changes
        {"element 0|1I'e'X'10'Y'10'W'5'H'40'", "Klick", "Klick", ""},
        {"element 0|2I'e'X'10'Y'10'W'40'H'5'", "Klick", "Klick", ""},
        {"list a¶b¶c|I'e'X'10'Y'10'W'30'H'20'", kPress, kDouble, kRight},
        // a combo box's click is the choice of an entry; a click only opens it
        {"list a¶b¶c|CI'e'X'10'Y'10'W'30'", "", "Doppel", ""},
    };
    for (const Case& c : cases) {
        // Each element is tried with all three actions. Every run is a separate play.
        for (const auto& [action, events] : {std::pair{"click", c.click}, {"dblclick", c.dblclick}, {"rclick", c.rclick}}) {
            SCOPED_TRACE(std::string(c.create) + " / " + action);
            ScriptResult r = play(kWindow + QString::fromUtf8(c.create) + QStringLiteral("\nwait E\n") + handlers,
                                  QString::fromLatin1(action) + QStringLiteral(" W.e\n"));
            EXPECT_EQ(r.messages().join(u','), QString::fromUtf8(events));
            // Status 1 is expected after each of these runs, including the text field clicks.
            EXPECT_EQ(r.status, 1);
        }
    }
}

TEST_F(ElementTest, CheckBoxesAndOptionButtonsToggle) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element Box|KI'k'X'0'Y'0'W'30'\n"
                                        "element Eins|PVI'a'X'0'Y'10'W'30'\n"
                                        "element Zwei|PI'b'X'0'Y'20'W'30'\n"
                                        "wait E\n"
                                        "label Anzeige_Element_Klick\n"
                                        "msg [Anzeige.Element]=[Anzeige.Element k]/[Anzeige.Element a]/[Anzeige.Element b]|\n"
                                        "return\n"),
                          QStringLiteral("click W.k\nclick W.b\nclick W.k\n"));
    // -1 reads as checked and 0 as cleared. Choosing b clears a, its option partner, while the
    // check box k toggles on its own.
    EXPECT_EQ(r.messages(), QStringList({"k=-1/-1/0", "b=-1/0/-1", "k=0/0/-1"}));
}

TEST_F(ElementTest, AssigningAButtonPressesIt) {
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "element Box|KI'k'\n"
                                       "set Anzeige.Element k=1\n"
                                       "set A=[Anzeige.Element k]\n"
                                       "exit C\n"
                                       "label Anzeige_Element_k_Klick\n"
                                       "msg Klick|\n"
                                       "return\n"));
    // Assigning 1 presses the check box, so it reads -1.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"-1");
    // The Klick message shows the handler ran during the assignment, although the main path ends
    // at exit C before the label.
    EXPECT_EQ(r.messages(), QStringList({"Klick"}));
}

// The field starts with the text "alt". keys inserts in front of it, and type replaces it.
TEST_F(ElementTest, TypingThroughTheFilters) {
    struct Case {
        const char* options;
        const char* actions;
        const char* text;
    } cases[] = {
        {"R", "type W.t 12a,-3:x", "12,-3:"},                 // digits only: letters beep and go
        {"", "keys W.t ab{ENTER}c", "abcalt"},                 // no Enter in a single line; keys insert
        {"M", "keys W.t ab{ENTER}c", "ab\r\ncalt"},
        {"E'5'", "keys W.t 12345", "12alt"},                    // the maximum length
        {"", "keys W.t 1{ADD}2{MULTIPLY}3{SUBTRACT}4", "1+2*3-4alt"},   // keypad keys type their signs
        {"C", "type W.t neu", "alt"},                           // read-only
        {"", "type W.t neu", "neu"},                            // typing replaces what was there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ScriptResult r = play(kWindow + QStringLiteral("element alt|TI't'X'0'Y'0'W'40'%1\nwait E\n").arg(QLatin1String(c.options)),
                              QString::fromUtf8(c.actions) + QStringLiteral("\ndump\n"));
        // With E'5', only two of the five keys fit in front of "alt", giving "12alt".
        EXPECT_EQ(element(r, QStringLiteral("t")).value(u"text").toString(), QString::fromUtf8(c.text));
    }
}

TEST_F(ElementTest, SingleLineFieldsTurnLineBreaksIntoPilcrows) {
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "element |TI't'\n"
                                       "set Anzeige.Element t=eins¶zwei\n"
                                       "set A=[Anzeige.Element.Länge t]\n"
                                       "element |TI'm'M\n"
                                       "set Anzeige.Element m=eins¶zwei\n"
                                       "set B=[Anzeige.Element.Länge m]\n"
                                       "exit C\n"));
    // "¶" is one character; a line break two.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"9");
    // In a multi-line field "¶" becomes a two-character line break, so "eins¶zwei" grows from 9 to
    // 10.
    EXPECT_EQ(r.var(QStringLiteral("B")), u"10");
}

// The expected order runs like this. N selects the three letters of "abc" before Aktiviert. Typing
// x replaces them. ENTER presses the D button and ESC the C button. Clicking ok then moves the
// focus away, so Deaktiviert comes before ok's Klick.
TEST_F(ElementTest, FocusChangeAndDefaultAndCancelButtons) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element OK|DI'ok'X'0'Y'0'\n"
                                        "element Weg|CI'weg'X'30'Y'0'\n"
                                        "element abc|TI't'X'0'Y'20'N\n"
                                        "wait E\n"
                                        "label Anzeige_Element_t_Aktiviert\nmsg fokus [Anzeige.Element.MarkierungLänge t]|\nreturn\n"
                                        "label Anzeige_Element_t_Verändert\nmsg text [Anzeige.Element t]|\nreturn\n"
                                        "label Anzeige_Element_t_Deaktiviert\nmsg weg|\nreturn\n"
                                        "label Anzeige_Element_ok_Klick\nmsg ok|\nreturn\n"
                                        "label Anzeige_Element_weg_Klick\nmsg abbrechen|\nreturn\n"),
                          QStringLiteral("keys W.t x{ENTER}{ESC}\nclick W.ok\n"));
    // N: the whole text is selected before "Aktiviert"; typing replaces it.
    EXPECT_EQ(r.messages(), QStringList({"fokus 3", "text x", "ok", "abbrechen", "weg", "ok"}));
}

// The handler label has no event name, so it catches the scroll bar's event. Exactly one message
// with the final value is expected.
TEST_F(ElementTest, ScrollChangesMergeIntoOneDelayedClick) {
    // Right and Down increase, Left and Up decrease, on both kinds of bar.
    struct Case {
        const char* kind;
        const char* keys;
        const char* value;
    } cases[] = {
        {"1", "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}", "5"},
        {"2", "{RIGHT}{RIGHT}{RIGHT}{LEFT}", "2"},
        {"2", "{DOWN}{DOWN}{UP}", "1"},
        {"1", "{RIGHT}{RIGHT}{LEFT}", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.keys);
        ScriptResult r = play(kWindow + QStringLiteral(
                                            "element 0|%1I's'X'50'Y'0'W'30'H'30'\n"
                                            "wait E\n"
                                            "label Anzeige_Element_s\nmsg [Anzeige.Element s]|\nreturn\n")
                                            .arg(QLatin1String(c.kind)),
                              QStringLiteral("keys W.s %1\nwait 100\n").arg(QLatin1String(c.keys)));
        EXPECT_EQ(r.messages(), QStringList({QString::fromLatin1(c.value)}));
    }
}

// Text changes reach t's Verändert handler and value changes reach s's Klick handler. Each handler
// appends to or increments its own element.
TEST_F(ElementTest, AssignmentsThroughNamesRaiseChangeEvents) {
    // Each change handler assigns its own element again, which must not
    // start it once more.
    const QString handlers = QStringLiteral(
        "label Anzeige_Element_t_Verändert\nmsg text [Anzeige.Element t]|\nset Anzeige.Element t=[Anzeige.Element t]!\nreturn\n"
        "label Anzeige_Element_s_Klick\nmsg wert [Anzeige.Element s]|\nset Anzeige.Element s=[Anzeige.Element s]+1\nreturn\n");
    struct Case {
        const char* lines;
        const char* messages;
        const char* text;   // t in the end
    } cases[] = {
        {"set Anzeige.Element t=neu\n", "text neu", "neu!"},
        {"set Anzeige.Element.Text t=neu\n", "text neu", "neu!"},
        {"set Anzeige.Element.Eigenschaften t=Text=neu\n", "text neu", "neu!"},
        // five changes within 20 ms: one delayed click
        {"set Anzeige.Element s=1\nset Anzeige.Element s=2\nset Anzeige.Element s=3\nset Anzeige.Element s=4\n"
         "set Anzeige.Element s=5\n", "wert 5", "alt"},
        // the element command raises nothing
        {"element neu|TI't'\nelement 7|1I's'\n", "", "neu"},
        {"element alt|TI't'+'Text=neu'\n", "", "neu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Every case starts with a text field t holding "alt" and a scroll bar s. The case's lines
        // run before the wait.
        ScriptResult r = play(kWindow + QStringLiteral("element alt|TI't'X'0'Y'0'W'40'\nelement 0|1I's'X'90'Y'0'H'50'\n") +
                                  QString::fromUtf8(c.lines) + QStringLiteral("wait E\n") + handlers,
                              QStringLiteral("wait 200\ndump\n"));
        EXPECT_EQ(r.messages().join(u','), QString::fromUtf8(c.messages));
        // "neu!" shows that the handler's own assignment took effect without a second Verändert
        // message.
        EXPECT_EQ(element(r, QStringLiteral("t")).value(u"text").toString(), QString::fromUtf8(c.text));
    }
}

TEST_F(ElementTest, DroppedFilesThroughTheMask) {
    for (const char* f : {"a.txt", "b.TXT", "c.txt"}) writeFile(QString::fromLatin1(f), "x");
    // The dropped paths are joined with ";".
    const QString drop = QStringLiteral("drop W.l %1;%2;%3\n").arg(path(QStringLiteral("a.txt")), path(QStringLiteral("b.TXT")), path(QStringLiteral("c.txt")));
    const QString listing = kWindow + QStringLiteral(
                                          "set DropDateiMaske=%1\n"
                                          "element Ziel|LI'l'X'0'Y'0'W'50'H'20'\n"
                                          "wait E\n"
                                          "label Anzeige_Element_l_Drag\nmsg drag [DragDateiAnzahl]|\nreturn\n"
                                          "label Anzeige_Element_l_Drop\nmsg drop [DragDateiAnzahl]|\nreturn\n");
    // An empty mask accepts nothing.
    ScriptResult none = play(listing.arg(QString()), drop);
    EXPECT_TRUE(none.messages().isEmpty());

    ScriptResult three = play(listing.arg(QStringLiteral("*.doc;*.TXT")), drop);
    // "*.TXT" is expected to match "a.txt" and "c.txt" as well, so all three files pass.
    EXPECT_EQ(three.messages(), QStringList({"drag 3", "drop 3"}));
    // Dropped names are expected with backslash separators. The first name has no number suffix.
    EXPECT_TRUE(three.var(QStringLiteral("DropDateiname")).endsWith(u"\\a.txt"));
    EXPECT_TRUE(three.var(QStringLiteral("DropDateiname3")).endsWith(u"\\c.txt"));

    ScriptResult one = play(listing.arg(QStringLiteral("*.TXT")), QStringLiteral("drop W.l %1\n").arg(path(QStringLiteral("b.TXT"))));
    EXPECT_EQ(one.messages(), QStringList({"drag 1", "drop 1"}));
    // With a single file, the second name is expected empty.
    EXPECT_EQ(one.var(QStringLiteral("DropDateiname2")), u"");
}

TEST_F(ElementTest, MouseEnterAndLeave) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element A|I'a'X'0'Y'0'\n"
                                        "element B|I'b'X'40'Y'0'\n"
                                        "wait E\n"
                                        "label Anzeige_Element_MausEintritt\nmsg ein [Anzeige.Element]|\nreturn\n"
                                        "label Anzeige_Element_MausAustritt\nmsg aus [Anzeige.Element]|\nreturn\n"),
                          QStringLiteral("hover W.a\nhover W.a\nhover W.b\nmouse W 300 250\n"));
    // The second hover on a raises nothing new. Moving to b first leaves a. The mouse then goes to
    // a window point away from both buttons.
    EXPECT_EQ(r.messages(), QStringList({"ein a", "aus a", "ein b", "aus b"}));
}

TEST_F(ElementTest, DeletingKeepsFamiliesApart) {
    // Deleting a member below the highest keeps the counter: the next label
    // gets an index of its own instead of merging with "c".
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element A|LI'a'X'0'Y'0'\n"
                                        "element B|LI'b'X'0'Y'10'\n"
                                        "element C|LI'c'X'0'Y'20'\n"
                                        "element |LI'b'6\n"
                                        "element D|LI'd'X'0'Y'30'\n"
                                        "set Anzeige.Element c=neu\n"
                                        "set N=[Anzeige.LabelNr]\n"
                                        "element |LI'd'6\n"
                                        "element |LI'c'6\n"
                                        "element |I'fehlt'6\n"
                                        "set M=[Anzeige.LabelNr]\n"
                                        "wait E\n"),
                          QStringLiteral("dump\n"));
    // Option 6 deletes by name. "fehlt" names no button, so deleting it changes nothing.
    EXPECT_EQ(names(r), QStringList({"a:Label"}));
    // After b is deleted, d gets number 3 instead of 2. So the assignment to c reaches only c.
    EXPECT_EQ(r.var(QStringLiteral("N")), u"3");
    // With only a left, the label count is back to 0.
    EXPECT_EQ(r.var(QStringLiteral("M")), u"0");
}

TEST_F(ElementTest, PicturesKeepTheirProportions) {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(path(QStringLiteral("bild.png"))));
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element %1|BI'p'X'0'Y'0'H'10'\n"
                                        "element %1|BI'q'X'0'Y'20'\n"
                                        "element fehlt.png|BI'z'X'0'Y'40'W'7'H'6'\n"
                                        "set A=[Anzeige.Element.BildBreitePixel p]/[Anzeige.Element.Typ p]/[Anzeige.Element.Typ z]\n"
                                        "wait E\n")
                                        .arg(path(QStringLiteral("bild.png"))),
                          QStringLiteral("dump\n"));
    // The 40 x 20 picture keeps its 2:1 ratio: 10 mm high gives 20 mm, about 76 px, wide.
    EXPECT_NEAR(element(r, QStringLiteral("p")).value(u"width").toInt(), 76, 1);   // 20 mm for 10 mm high
    EXPECT_EQ(element(r, QStringLiteral("q")).value(u"width").toInt(), 40);         // its natural size
    EXPECT_NEAR(element(r, QStringLiteral("z")).value(u"width").toInt(), 26, 1);    // nothing loaded: the given size
    // p's loaded picture is 40 px wide. The types read 1 for p and 0 for z, whose file is missing.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"40/1/0");
}

TEST_F(ElementTest, PropertiesListsAndMethods) {
    // The + list also holds an entry without a name and one without "=". Neither keeps Text from
    // being set.
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "element Hallo Welt|TI't'X'0'Y'0'W'5'H'5'+'SchriftFett=1;=leer;ohne;Text=Neuer Text'\n"
                                       "set Anzeige.Element.METHODE.selectAll t=\n"
                                       "set A=[Anzeige.Element.SchriftFett t]/[Anzeige.Element.MarkierungLänge t]/[Anzeige.Element.Markierung t]\n"
                                       "set Anzeige.Element.Eigenschaften t=X=20;Breite=30\n"
                                       "set Anzeige.Element.METHODE.gibtsnicht t=1\n"
                                       "set Anzeige.Element.Unbekannt t=1\n"
                                       "set B=[Anzeige.Element.X t]/[Anzeige.Element.Breite t]/[Anzeige.Element.ReadOnly t]\n"
                                       "element |LI'u'X'19'Y'4'W'5'H'5'\n"
                                       "element |LI'v'X'50'Y'50'\n"
                                       "set C=[Anzeige.Element.Kollision t]\n"
                                       "exit C\n"));
    // selectAll selects all ten characters of "Neuer Text".
    EXPECT_EQ(r.var(QStringLiteral("A")), u"Wahr/10/Neuer Text");
    // The unknown method and the unknown property change nothing. X and Breite read back as set
    // through Eigenschaften.
    EXPECT_EQ(r.var(QStringLiteral("B")), u"20/30/Falsch");
    // Only u is reported as colliding with t. v, placed at 50 mm, is not.
    EXPECT_EQ(r.var(QStringLiteral("C")), u"u");   // touching edges overlap
}

TEST_F(ElementTest, ColoursReachTheScreen) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element |LI'l'X'0'Y'0'W'20'H'20'+'Hintergrundfarbe=$255'\n"
                                        "element |I'b'X'40'Y'0'W'20'H'20'F'$65280'\n"
                                        "wait E\n"),
                          QStringLiteral("shot W %1\n").arg(path(QStringLiteral("farben.png"))));
    const QImage shot(path(QStringLiteral("farben.png")));
    ASSERT_FALSE(shot.isNull());
    // Pixel 38 is 10 mm into the label, whose background was set to $255.
    EXPECT_EQ(shot.pixelColor(38, 38), QColor(255, 0, 0));
    // 151 px is 40 mm, where button b starts. So 10 px further lies inside its face, coloured by
    // F'$65280'.
    EXPECT_EQ(shot.pixelColor(151 + 10, 10), QColor(0, 255, 0));
}

TEST_F(ElementTest, ButtonFacesFollowEveryChange) {
    // A button repaints from the face it last painted while nothing about
    // it changed; each change here must reach the screen. x, made first,
    // keeps the focus, so that b's focus never changes its face.
    struct Case {
        const char* b;
        const char* change;
    } cases[] = {
        {"element Eins|I'b'X'0'Y'0'W'30'H'10'", "set Anzeige.Element.Text b=Zwei"},
        {"element Eins|I'b'X'0'Y'0'W'30'H'10'", "set Anzeige.Element.SchriftFett b=1"},
        {"element Eins|I'b'X'0'Y'0'W'30'H'10'", "set Anzeige.Element.Aktiv b=0"},
        {"element Eins|I'b'X'0'Y'0'W'30'H'10'", "set Anzeige.Element.Hintergrundfarbe b=$255"},
        {"element Eins|I'b'X'0'Y'0'W'30'H'10'", "set Anzeige.Element.Breite b=20"},
        {"element Eins|KI'b'X'0'Y'0'W'30'H'10'", "set Anzeige.Element b=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const QString before = path(QStringLiteral("vorher.png")), after = path(QStringLiteral("nachher.png"));
        QFile::remove(before);
        QFile::remove(after);
        ScriptResult r = play(kWindow + QStringLiteral("element X|I'x'X'0'Y'50'W'20'H'10'\n") + QString::fromUtf8(c.b) +
                                  QStringLiteral("\nelement Drei|I'c'X'50'Y'0'W'30'H'10'\nwait E\n"
                                                 "label Anzeige_Element_x_Klick\n") +
                                  QString::fromUtf8(c.change) + QStringLiteral("\nreturn\n"),
                              QStringLiteral("shot W %1\nclick W.x\nshot W %2\n").arg(before, after));
        const QImage one(before), two(after);
        ASSERT_FALSE(one.isNull());
        ASSERT_FALSE(two.isNull());
        // b covers 30 x 10 mm (113 x 37 px). untouched is button c at 50 mm (189 px), whose face
        // must stay pixel for pixel the same.
        const QRect b(0, 0, 113, 37), untouched(189, 0, 113, 37);
        // Clicking x runs the change between the two shots, and b's pixels must differ afterwards.
        EXPECT_NE(one.copy(b), two.copy(b));
        EXPECT_EQ(one.copy(untouched), two.copy(untouched));
    }
}

TEST_F(ElementTest, HugeTextsAndBadOptions) {
    // A text of 1 MiB, doubled up from one character.
    QString grow = QStringLiteral("set BIG=x\n");
    // Twenty doublings of one character give 2^20 = 1048576 characters.
    for (int i = 0; i < 20; ++i) grow += QStringLiteral("set BIG=[BIG][BIG]\n");
    ScriptResult r = run(kWindow + grow + QStringLiteral(
                                       "element [BIG]|TI't'E'-5'Q'x'\n"
                                       "element [BIG]|LI'l'J\n"
                                       "element [BIG]|TI'm'MS\n"
                                       "element 0|1I's'3'50'4'10'\n"
                                       "set A=[Anzeige.Element.Länge t]/[Anzeige.Element.Länge l]/[Anzeige.Element.Länge m]/[Anzeige.Element s]\n"
                                       "exit C\n"));
    // The negative E'-5' does not shorten t. All three texts keep their full length, and the
    // scroll bar reads 50.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"1048576/1048576/1048576/50");
}

TEST_F(ElementTest, FocusByNameEndsTheCommand) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element A|I'a'X'0'Y'0'\n"
                                        "element |TI'b'X'0'Y'20'\n"
                                        "element nicht|I'b'G\n"
                                        "set A=[Anzeige.AktivesElement]/[Anzeige.ButtonNr]\n"
                                        "wait E\n"),
                          QStringLiteral("wait 1\n"));
    // G gives the focus to b and ends the command, so no button "nicht" is made. The button count
    // stays 0, with only a.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"b/0");
}

TEST_F(ElementTest, NewElementsReachTheScreenInTheirOrder) {
    // What the window system shows, not a fresh rendering: elements made
    // on a shown window, each new one over those before it, inner widgets
    // of text fields included; a hidden one leaves the background.
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("rot.png"))));
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "element |I'r'X'0'Y'0'W'20'H'20'F'$255'\n"
                                       "element |I'g'X'10'Y'10'W'20'H'20'F'$65280'\n"
                                       "element %1|BI'p'X'40'Y'0'W'20'H'20'\n"
                                       "element |TI't'X'45'Y'5'W'20'H'10'\n"
                                       "element |I'o'X'50'Y'10'W'10'H'5'F'$16711680'\n"
                                       "element |I'u'X'70'Y'0'W'20'H'20'F'$16711680'U\n"
                                       "wait E\n")
                                       .arg(path(QStringLiteral("rot.png"))));
    ASSERT_LT(r.status, 0);
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W"));
    ASSERT_NE(w, nullptr);
    // Showing, then painting: a pass of the event loop each.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // grabWindow takes what the window system shows, not a fresh rendering.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
    // The client area's offset inside the window is added to each probe.
    const QPoint client = w->client->mapTo(w, QPoint());
    struct Case {
        int x, y;   // client pixels (3.78 a mm)
        QColor colour;
    } cases[] = {
        {19, 19, QColor(255, 0, 0)},      // the first button alone
        {57, 57, QColor(0, 255, 0)},      // the second over the first
        {94, 94, QColor(0, 255, 0)},
        {155, 8, QColor(255, 0, 0)},      // the picture
        {180, 28, QColor(255, 255, 255)},   // the text field over the picture
        {208, 47, QColor(0, 0, 255)},       // a button over the text field
        {300, 38, QColor(0xC0, 0xC0, 0xC0)},   // the hidden button: background
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(screen.pixelColor(client + QPoint(c.x, c.y)), c.colour);
    }
}

TEST_F(ElementTest, AWindowHoldsAtMost25000Elements) {
    // Beyond that, members cannot be loaded and the command changes
    // nothing; painting the pile of all that were made must not overflow.
    // The mouse away from the window: every element shown under it makes Qt
    // look for the element under the mouse.
    const QPoint mouse = QCursor::pos();
    // The mouse is moved away before the loop. It is restored at the end.
    QCursor::setPos(QPoint(1000, 700));
    // The loop asks for 30000 buttons, numbered b1 to b30000.
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "loop |Z'I'S'1'E'30000'\n"
                                       "element Knopf [I]|I'b[I]'X'5'Y'5'W'20'H'7'\n"
                                       "endloop\n"
                                       "set A=[Anzeige.ButtonNr]/[Anzeige.Element.Text b25001]/[Anzeige.Element.Text b25002]\n"
                                       "wait E\n"));
    ASSERT_LT(r.status, 0);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // b25001 exists with its text, and b25002 reads empty. The button count is expected to be
    // 25000.
    EXPECT_EQ(r.var(QStringLiteral("A")), u"25000/Knopf 25001/");
    QCursor::setPos(mouse);
}

}  // namespace
}  // namespace brenko::test
