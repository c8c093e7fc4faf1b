// Menus and popup menus end to end: scripts build menu bars with the menu
// command, the scripted user chooses items, the dump shows what a user
// sees, and popup menus are answered by the unattended dialogs.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include "tests/ui/PlayTest.h"
#include "ui/Menus.h"
#include "ui/QtDialogs.h"
#include "ui/UiState.h"

namespace brenko::test {
namespace {

// A window of 100 x 80 mm at the screen's corner.
const QString kWindow = QStringLiteral(".title T\nview Fenster|G'W'X'0'Y'0'W'100'H'80'\n");

class MenuTest : public ViewTest {
protected:
    static QJsonArray menus(const ScriptResult& r, const QString& window = QStringLiteral("W")) {
        return dumped(r, window).value(u"menus").toArray();
    }
    // "caption:id" of every item of a menu (or of an item's submenu), with
    // "[x]" for a check mark, "(grey)" and "---" for separators.
    static QStringList itemsOf(const QJsonArray& items) {
        QStringList out;
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            QString s = o.value(u"separator").toBool() ? QStringLiteral("---")
                                                       : o.value(u"caption").toString() + u':' + o.value(u"id").toString();
            if (o.value(u"checked").toBool()) s += QStringLiteral("[x]");
            if (!o.value(u"enabled").toBool()) s += QStringLiteral("(grey)");
            if (!o.value(u"items").toArray().isEmpty()) s += u'{' + itemsOf(o.value(u"items").toArray()).join(u',') + u'}';
            out << s;
        }
        return out;
    }
    static QStringList layout(const ScriptResult& r, const QString& window = QStringLiteral("W")) {
        QStringList out;
        for (const QJsonValue& m : menus(r, window))
            out << m.toObject().value(u"caption").toString() + u'=' + itemsOf(m.toObject().value(u"items").toArray()).join(u',');
        return out;
    }
    // Runs the listing while the script waits; the runtime stays for a look.
    ScriptResult waiting(const QString& listing, const QString& answers = QString()) {
        ScriptResult r = run(listing, answers);
        EXPECT_EQ(r.status, -1);
        return r;
    }
};

TEST_F(MenuTest, BuildingMenusAndItems) {
    struct Case {
        const char* lines;
        QStringList layout;
    } cases[] = {
        // one menu, two items; the same ID again changes the first
        {"menu &Datei|&Neu|1|\nmenu &Datei|Öffnen|2|\nmenu &datei|Neu!|1|", {"&Datei=Neu!:1,Öffnen:2"}},
        // without ID both are "1": the second changes the first
        {"menu Datei|Eins\nmenu Datei|Zwei", {"Datei=Zwei:1"}},
        // "-" and empty items are separators; changing one with "-" keeps its caption
        {"menu Datei|A|a|\nmenu Datei|-|s|\nmenu Datei||t|\nmenu Datei|B|b|\nmenu Datei|-|a|",
         {"Datei=A:a,---,---,B:b"}},
        // a separator given a caption becomes a text item
        {"menu Datei|-|s|\nmenu Datei|Text|s|", {"Datei=Text:s"}},
        // checks and grey items; a change without C and D undoes both
        {"menu M|A|a|C'1'\nmenu M|B|b|D'-1'\nmenu M|C|c|C'0'D'0'\nmenu M|D|d|C'\"x=x'", {"M=A:a[x],B:b(grey),C:c,D:d[x]"}},
        {"menu M|A|a|C'1'D'1'\nmenu M|A2|a|", {"M=A2:a"}},
        // numbers of at most two characters from 1 name menus; others are titles
        {"menu Datei|A|a|\nmenu Hilfe|B|b|\nmenu 1|C|c|\nmenu 2|D|d|\nmenu 0|E|e|\nmenu 999|F|f|",
         {"Datei=A:a,C:c", "Hilfe=B:b,D:d", "0=E:e", "999=F:f"}},
        // a number beyond the menus is a title: the next menu, found again by it
        {"menu Datei|A|a|\nmenu 7|B|b|\nmenu 2|C|c|\nmenu 7|D|d|", {"Datei=A:a", "7=B:b,C:c,D:d"}},
        // without MENU the first item of that ID anywhere, else a new menu
        {"menu Datei|A|a|\nmenu Hilfe|B|b|\nmenu |B2|b|\nmenu |X|x|", {"Datei=A:a", "Hilfe=B2:b", "=X:x"}},
        // IDs are compared in any case, titles too
        {"menu Datei|A|Ab|\nmenu DATEI|A2|aB|", {"Datei=A2:Ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ScriptResult r = play(kWindow + QString::fromUtf8(c.lines) + QStringLiteral("\nwait E\n"), QStringLiteral("dump\n"));
        EXPECT_EQ(layout(r), c.layout);
    }
}

TEST_F(MenuTest, SubmenusKeepEqualIdsApart) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "menu Datei|Zuletzt|z|S\n"
                                        "menu Bearbeiten|Mehr|m|S\n"
                                        "menu z|Eins\n"        // ID "1" in the first submenu
                                        "menu m|Uno\n"         // ID "1" in the second: an item of its own
                                        "menu z|Zwei|2|\n"
                                        "menu m|Eins neu|1|\n"  // changes the second submenu's item only
                                        "menu Datei|Ende|e|\n"
                                        "wait E\n"
                                        "label Anzeige_Menü\nmsg [Anzeige.Element]|\nreturn\n"),
                          QStringLiteral("dump\nmenu W Datei/Zuletzt/Eins\nmenu W bearbeiten/mehr/eins NEU\n"));
    EXPECT_EQ(layout(r), QStringList({"Datei=Zuletzt:z{Eins:1,Zwei:2},Ende:e", "Bearbeiten=Mehr:m{Eins neu:1}"}));
    EXPECT_EQ(r.messages(), QStringList({"1", "1"}));
}

TEST_F(MenuTest, ClickRunsTheWindowNamesInTurn) {
    struct Case {
        const char* label;
        int runs;
    } cases[] = {
        {"Anzeige(W)_Menü_neu_Klick", 1},
        {"Anzeige_Menü_neu_Klick", 1},
        {"Anzeige(W)_Menü_neu", 1},
        {"Anzeige_Menü_neu", 1},
        {"Anzeige(W)_Menü", 1},
        {"Anzeige_Menü", 1},
        {"Anzeige_Menü_Klick", 0},       // no such name
        {"Anzeige_Element_neu_Klick", 0},   // menus are no elements
        {"Menü_neu_Klick", 0},             // only through the window names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptResult r = play(kWindow + QStringLiteral("menu &Datei|&Neu|neu|C'1'\nwait E\n"
                                                       "label %1\nmsg [Anzeige.Element]|\nreturn\n")
                                            .arg(QString::fromUtf8(c.label)),
                              QStringLiteral("menu W Datei/Neu\ndump\n"));
        EXPECT_EQ(r.messages(), c.runs ? QStringList({"neu"}) : QStringList());
        // Choosing a checked item leaves its check mark as the script set it.
        EXPECT_EQ(layout(r), QStringList({"&Datei=&Neu:neu[x]"}));
    }
}

TEST_F(MenuTest, ItemsThatCannotBeChosen) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "menu Datei|Grau|g|D'1'\n"
                                        "menu Datei|-|s|\n"
                                        "menu Datei|Mehr|m|S\n"
                                        "menu m|Innen|i|\n"
                                        "menu Aus|Zu|sub|SD'1'\n"
                                        "menu sub|Tief|t|\n"
                                        "menu Datei|Ein/Aus|ea|\n"
                                        "wait E\n"
                                        "label Anzeige_Menü\nmsg [Anzeige.Element]|\nreturn\n"),
                          QStringLiteral("menu W Datei/Grau\nmenu W Datei/\nmenu W Datei/Fehlt\nmenu W Datei/Mehr\n"
                                         "menu W Aus/Zu/Tief\nmenu W Datei\nmenu X Datei/Mehr/Innen\n"
                                         "menu W Datei/Ein/Aus\n"));
    const auto errors = lines(r, QStringLiteral("play-error"));
    QStringList texts;
    for (const QJsonObject& e : errors) texts << e.value(u"text").toString();
    EXPECT_EQ(texts, QStringList({"menu item Datei/Grau is grey on W", "menu item Datei/ is a separator on W",
                                  "no menu item Datei/Fehlt on W", "menu item Datei/Mehr opens a menu on W",
                                  "menu item Aus/Zu/Tief is grey on W", "menu item Datei opens a menu on W",
                                  "no view window named X"}));
    // A caption may hold "/" itself.
    EXPECT_EQ(r.messages(), QStringList({"ea"}));
}

TEST_F(MenuTest, EachWindowHasItsOwnMenus) {
    ScriptResult r = play(QStringLiteral(".title T\n"
                                         "view Eins|G'A'X'0'Y'0'W'100'H'80'\n"
                                         "menu Datei|Neu|1|\n"
                                         "view Zwei|G'B'X'110'Y'0'W'100'H'80'\n"
                                         "menu Datei|Andere|1|\n"        // B's first item leaves A's alone
                                         "menu Datei|Öffnen|2|7'A'\n"   // option 7 picks the window
                                         "wait E\n"
                                         "label Anzeige(A)_Menü_1_Klick\nmsg A|\nreturn\n"
                                         "label Anzeige(B)_Menü_1_Klick\nmsg B|\nreturn\n"),
                          QStringLiteral("dump\nmenu A Datei/Neu\nmenu B Datei/Andere\n"));
    EXPECT_EQ(layout(r, QStringLiteral("A")), QStringList({"Datei=Neu:1,Öffnen:2"}));
    EXPECT_EQ(layout(r, QStringLiteral("B")), QStringList({"Datei=Andere:1"}));
    EXPECT_EQ(r.messages(), QStringList({"A", "B"}));
}

TEST_F(MenuTest, MenuBarShrinksTheClientArea) {
    ScriptResult r = play(kWindow + QStringLiteral(
                                        "element OK|I'ok'X'0'Y'0'W'20'H'8'\n"
                                        "set H1=[Anzeige.Höhe]\n"
                                        "menu Datei|Neu\n"
                                        "set H2=[Anzeige.Höhe]\n"
                                        "set A=[Anzeige.AußenHöhe]\n"
                                        "view |G'W'W'100'H'60'E\n"   // inner sizes: below the bar
                                        "set H3=[Anzeige.Höhe]\n"
                                        "wait E\n"
                                        "label Anzeige_Element_ok_Klick\nmsg ok|\nreturn\n"),
                          QStringLiteral("dump\nclick W.ok\nmouse W 5 5\n"));
    const double before = r.var(QStringLiteral("H1")).replace(u',', u'.').toDouble();
    const double after = r.var(QStringLiteral("H2")).replace(u',', u'.').toDouble();
    EXPECT_NEAR(before, 80, 0.5);
    // The window keeps its size; the bar takes its height from the client area.
    EXPECT_NEAR(r.var(QStringLiteral("A")).replace(u',', u'.').toDouble(), 80, 0.5);
    EXPECT_LT(after, before - 2);
    const double inner = r.var(QStringLiteral("H3")).replace(u',', u'.').toDouble();
    EXPECT_NEAR(inner, 60, 0.5);
    const QJsonObject w = dumped(r, QStringLiteral("W"));
    EXPECT_NEAR(w.value(u"height").toInt(), inner * 96 / 25.4, 1);
    // Elements sit in the client area, below the bar, and take clicks there.
    const QJsonObject ok = w.value(u"elements").toArray().at(0).toObject();
    EXPECT_EQ(ok.value(u"y").toInt(), 0);
    EXPECT_EQ(r.messages(), QStringList({"ok", "ok"}));
}

TEST_F(MenuTest, MenusLeaveTheNoHookSwitchAlone) {
    // Once a menu item exists, view windows made later are still subclassed.
    ScriptResult r = waiting(kWindow + QStringLiteral("menu Datei|Neu\nview Zwei|G'Z'\nwait E\n"));
    UiState& ui = Ui(*r.rt);
    ASSERT_NE(ui.find(QStringLiteral("Z")), nullptr);
    EXPECT_TRUE(ui.subclassing.isSubclassed(ui.find(QStringLiteral("Z"))));
    EXPECT_TRUE(r.rt->noHook.isEmpty());
}

TEST_F(MenuTest, PicturesBesideItems) {
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("rot.png"))));
    const QString pic = path(QStringLiteral("rot.png"));
    ScriptResult r = waiting(kWindow + QStringLiteral("menu Datei|A|a|I'%1'\nmenu Datei|B|b|I'%1'\nmenu Datei|C|c|I'fehlt.png'\n"
                                                      "menu Datei|D|d|I'%1'\nmenu Datei|D|d|I'-'\nmenu Datei|A2|a|\nwait E\n")
                                 .arg(pic));
    ViewWindow* w = Ui(*r.rt).find(QStringLiteral("W"));
    ASSERT_TRUE(w && w->menuBar);
    const MT_Menu& bar = *w->menuBar;
    ASSERT_EQ(bar.items().size(), 4u);
    const QIcon a = bar.M_Item(1).action->icon();
    ASSERT_FALSE(a.isNull());
    // One picture per source and window, at check-mark size; a change of
    // the caption keeps it.
    EXPECT_EQ(a.cacheKey(), bar.M_Item(2).action->icon().cacheKey());
    EXPECT_LE(a.availableSizes().value(0).width(), 20);
    EXPECT_TRUE(bar.M_Item(3).action->icon().isNull());
    EXPECT_TRUE(bar.M_Item(4).action->icon().isNull());
}

TEST_F(MenuTest, PopupMenus) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "set E=:\n"
                                        "popup >Fett¶@Kursiv¶¶>@>Unterstrichen¶-¶&Ende\n"
                                        "set A=[POPUPMENÜ]\n"
                                        "popup Eins¶Zwei|I'Wahl'\n"
                                        "set B=[POPUPMENÜ]\n"
                                        "popup Eins¶@Zwei\n"        // a grey entry cannot be chosen
                                        "popup Eins¶&Ende\n"         // by caption, without "&"
                                        "popup Eins\n"               // the answers are used up
                                        "exit C\n"
                                        // the labels note what ran: message boxes would take answers
                                        "label PopupMenü_1\nset E=[E]eins;\nreturn\n"
                                        "label PopupMenü_Wahl_0\nset E=[E]Wahl nichts;\nreturn\n"
                                        "label PopupMenü_0\nset E=[E]nichts;\nreturn\n"
                                        "label PopupMenü_2\nset E=[E]zwei [POPUPMENÜ];\nreturn\n"),
                         QStringLiteral("text:1,cancel,text:2,text:ende"));
    const auto popups = lines(r, QStringLiteral("popup"));
    ASSERT_EQ(popups.size(), 5);
    const QJsonArray first = popups[0].value(u"items").toArray();
    QStringList shown;
    for (const QJsonValue& v : first) {
        const QJsonObject o = v.toObject();
        QString s = o.value(u"text").toString();
        if (o.value(u"checked").toBool()) s += QStringLiteral("+c");
        if (!o.value(u"enabled").toBool()) s += QStringLiteral("+g");
        if (o.value(u"separator").toBool()) s += QStringLiteral("+s");
        shown << s;
    }
    EXPECT_EQ(shown, QStringList({"Fett+c", "Kursiv+g", "-+s", "Unterstrichen+c+g", "-+s", "&Ende"}));
    EXPECT_EQ(popups[0].value(u"name").toString(), u"");
    EXPECT_EQ(popups[1].value(u"name").toString(), u"Wahl");
    EXPECT_EQ(popups[0].value(u"answer").toInt(), 1);
    EXPECT_EQ(popups[2].value(u"answer").toInt(), 0);
    EXPECT_EQ(popups[3].value(u"answer").toInt(), 2);
    EXPECT_EQ(r.var(QStringLiteral("A")), u"1");
    EXPECT_EQ(r.var(QStringLiteral("B")), u"0");
    EXPECT_EQ(r.var(QStringLiteral("E")), u":eins;Wahl nichts;nichts;zwei 2;nichts;");
}

TEST_F(MenuTest, APopupAfterALongerOneShowsOnlyItsOwnEntries) {
    QString many;
    for (int i = 1; i <= 25; ++i) many += QStringLiteral("Eintrag %1¶").arg(i);
    many.chop(1);
    ScriptResult r = run(QStringLiteral(".title T\npopup %1\npopup A¶B\nexit C\n").arg(many), QStringLiteral("text:25,text:25"));
    const auto popups = lines(r, QStringLiteral("popup"));
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[0].value(u"items").toArray().size(), 25);
    EXPECT_EQ(popups[0].value(u"answer").toInt(), 25);
    EXPECT_EQ(popups[1].value(u"items").toArray().size(), 2);
    EXPECT_EQ(popups[1].value(u"answer").toInt(), 0);
}

TEST_F(MenuTest, BadInputEndsWell) {
    QString bigPopup, caption(10000, u'x');
    for (int i = 0; i < 1000; ++i) bigPopup += QStringLiteral("E%1¶").arg(i);
    ScriptResult r = play(kWindow + QStringLiteral("menu 0|Null|n\nmenu 999|Viel|v\nmenu %1|%1|%1|S\nmenu %1|%1\n"
                                                   "menu ||\nmenu\nmenu |||||\nmenu Datei|A|a|C'abc'D'(('I'\n"
                                                   "popup %2|I'\nset P=[POPUPMENÜ]\nwait E\n")
                                        .arg(caption, bigPopup),
                          QStringLiteral("dump\n"));
    const QJsonArray m = menus(r);
    ASSERT_EQ(m.size(), 5);
    EXPECT_EQ(m[2].toObject().value(u"caption").toString().size(), 10000);
    EXPECT_EQ(lines(r, QStringLiteral("popup")).value(0).value(u"items").toArray().size(), 1001);
    EXPECT_EQ(r.var(QStringLiteral("P")), u"0");
}

TEST(MenuArgumentTest, SplitAtTheBars) {
    struct Case {
        const char* arg;
        const char* menu;
        const char* item;
        const char* id;
        const char* options;
    } cases[] = {
        {"Datei|Neu|n|C'1'", "Datei", "Neu", "n", "C'1'"},
        {"Datei|Neu|C'1'", "Datei", "Neu", "", "C'1'"},       // two bars: the options, no ID
        {"Datei|Neu|n|", "Datei", "Neu", "n", ""},
        {"Datei|Neu", "Datei", "Neu", "", ""},
        {"Datei", "Datei", "", "", ""},
        {" A | B | c d |S", " A ", " B ", " c d ", "S"},      // nothing trimmed
        {"A|B|x|y|I'a|b'", "A", "B", "x|y", "I'a|b'"},       // the options after the last bar outside quotes
        {"A|B|I'a|b'", "A", "B", "", "I'a|b'"},
        {"A|B|x'|y", "A", "B", "x'", "y"},                   // an unbalanced quote hides no bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const MenuItemRequest r = SplitMenuArgument(QString::fromUtf8(c.arg));
        EXPECT_EQ(r.menu, QString::fromUtf8(c.menu));
        EXPECT_EQ(r.item, QString::fromUtf8(c.item));
        EXPECT_EQ(r.id, QString::fromUtf8(c.id));
        EXPECT_EQ(r.options, QString::fromUtf8(c.options));
    }
}

TEST(PopupAnswerTest, EntriesByNumberOrCaption) {
    PopupRequest req;
    for (const char* t : {"&Neu", "Grau", "-", "A&&B", "neu"}) req.items << PopupEntry{QString::fromUtf8(t)};
    req.items[1].enabled = false;
    req.items[2].separator = true;
    struct Case {
        const char* answer;
        int entry;
    } cases[] = {{"1", 1}, {"2", 0}, {"3", 0}, {"6", 0}, {"0", 0}, {"Neu", 1}, {"neu", 5},
                 {"NEU", 1}, {"A&B", 4}, {"Grau", 0}, {"fehlt", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(popupEntryOf(req, QString::fromUtf8(c.answer)), c.entry);
    }
}

TEST(QtPopupTest, TheChosenEntryComesBack) {
    auto dialogs = makeQtDialogs();
    PopupRequest req;
    for (const char* t : {"Eins", "Zwei", "Drei"}) req.items << PopupEntry{QString::fromUtf8(t)};
    req.items[2].checked = true;
    QString seen;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) seen += a->text() + (a->isChecked() ? QStringLiteral("+;") : QStringLiteral(";"));
        menu->actions().at(1)->trigger();
        menu->close();
    });
    EXPECT_EQ(dialogs->popup(req), 2);
    EXPECT_EQ(seen, u"Eins;Zwei;Drei+;");
    QTimer::singleShot(0, [] {
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    });
    EXPECT_EQ(dialogs->popup(req), 0);
}

}  // namespace
}  // namespace brenko::test
