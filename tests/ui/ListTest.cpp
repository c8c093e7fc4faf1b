// Lists and combo boxes end to end: filled by the list command, read and
// assigned through the element names, clicked by the scripted user.
#include <QDir>

#include "tests/ui/PlayTest.h"

namespace brenko::test {
namespace {

// Every script in this file starts with this prefix: it sets title T and opens view window W at
// 0,0 with size 100 x 80, and the lists below are made in it.
const QString kWindow = QStringLiteral(".title T\nview Fenster|G'W'X'0'Y'0'W'100'H'80'E\n");

class ListTest : public ViewTest {
protected:
    // Turns a dumped JSON array into strings. Numbers become decimal text, so a "selected" array
    // holding 3 compares equal to "3".
    static QStringList strings(const QJsonValue& v) {
        QStringList out;
        for (const QJsonValue& x : v.toArray()) out << (x.isString() ? x.toString() : QString::number(x.toInt()));
        return out;
    }
};

// Each case runs a fresh script with one or two list commands on list l, then reads LISTE$. For
// example, "a¶b" followed by "c¶d" with B'1' puts c before entry 1 and then d before entry 1,
// giving "d/c/a/b/".
TEST_F(ListTest, Insertion) {
    struct Case {
        const char* first;    // an earlier list command's TEXT|OPTIONS
        const char* second;
        const char* entries;  // LISTE$ with "/" for each CR LF
    } cases[] = {
        {"a¶b¶c|I'l'", "", "a/b/c/"},
        {"c¶a¶B|I'l'S", "", "a/B/c/"},                 // upper-case order
        {"10¶9¶1|I'l'T", "", "1/9/10/"},               // numeric order
        {"10¶9|I'l'S", "", "10/9/"},
        {"x¶y¶X|I'l'P", "", "x/y/"},                   // already there, in any case
        {"a¶b|I'l'", "c¶d|I'l'B'1'", "d/c/a/b/"},      // before entry 1: reversed
        {"a¶b|I'l'", "c|I'l'B'9'", "a/b/c/"},          // beyond the count: appended
        {"a¶b|I'l'", "m¶c|I'l'S", "a/b/c/m/"},         // sorted into a sorted list
        {"b¶a|I'l'", "c¶a|I'l'S", "a/b/a/c/"},         // an unsorted list: the scan of the rule
        {"a¶b|I'l'", "c|I'l'L", "c/"},
        {"a¶|I'l'", "", "a//"},                        // a trailing line break: an empty entry
        {"|I'l'", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        QString listing = kWindow + QStringLiteral("list %1\n").arg(QString::fromUtf8(c.first));
        // An empty second command means the case needs only one list command.
        if (*c.second) listing += QStringLiteral("list %1\n").arg(QString::fromUtf8(c.second));
        ScriptResult r = run(listing + QStringLiteral("set A=[Anzeige.Element.Liste$ l]\nexit C\n"));
        // Every entry in LISTE$ ends in CR LF, so after the replacement each entry ends in "/",
        // and an empty list reads "".
        EXPECT_EQ(r.var("A").replace(QStringLiteral("\r\n"), QStringLiteral("/")), QString::fromUtf8(c.entries));
    }
}

// This test checks reading and assigning list values through the element names. Lists given no ID
// ("|") get the IDs 1 and 2, as the inline notes show.
TEST_F(ListTest, NamesValuesAndAssignments) {
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "list eins¶zwei¶drei|\n"               // "1"
                                       "list |\n"                             // "2"
                                       "list rot¶grün|CI'f'\n"
                                       "list alpha¶beta¶gamma|I'l'MA'2;3'\n"
                                       "set Anzeige.Element.Extra2 l=42\n"
                                       "list aaa|I'l'S\n"                     // "beta" moves to 3, its extra with it
                                       "set A=[Anzeige.Element.Anzahl 1]/[Anzeige.Element.Text2 1]/[Anzeige.Element 2]/[Anzeige.Element.Typ f]\n"
                                       "set B=[Anzeige.Element l]/[Anzeige.Element.Extra3 l]/[Anzeige.Element.Markiert3 l]/[Anzeige.Element.1 l]/[Anzeige.Element.Text l]\n"
                                       "set Anzeige.Element.Text f=grün\n"
                                       "set Anzeige.Element.Text l=GA\n"
                                       "set Anzeige.Element l=Gamma!\n"
                                       "set Anzeige.Element.Text1 l=erstes\n"
                                       "set Anzeige.Element.Markiert1 l=1\n"
                                       "set C=[Anzeige.Element f]/[Anzeige.Element l]/[Anzeige.Element.Liste l]/[Anzeige.Element.Markiert1 l]\n"
                                       "exit C\n"));
    // List 1 counts three entries and its second text is "zwei". The empty list 2 reads 0. The C
    // option made f a combo box.
    EXPECT_EQ(r.var("A"), u"3/zwei/0/ComboBox");
    // Sorting "aaa" into l shifts every entry up by one. The current entry gamma now reads 4, and
    // beta's extra 42 follows it to index 3. A marked entry reads -1, and an unmarked one reads 0.
    EXPECT_EQ(r.var("B"), u"4/42/-1/0/gamma");
    // Assigning "grün" as f's text selects entry 2. Assigning the element's value replaces the
    // current entry's text, so gamma becomes "Gamma!" at index 4. Assigning 1 to Markiert1 reads
    // back as -1.
    EXPECT_EQ(r.var("C"), u"2/4/erstes\r\nalpha\r\nbeta\r\nGamma!\r\n/-1");
}

// The answer "5" is given to the error box, as the note on the run call says.
TEST_F(ListTest, SelectionOptionsAndBadNumbers) {
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "list a¶b¶c¶d|I'm'MK\n"
                                       "set A=[Anzeige.Element.Markiert1 m][Anzeige.Element.Markiert4 m]\n"
                                       "list |I'm'MN\n"
                                       "set B=[Anzeige.Element.Markiert1 m]/[Anzeige.Element m]\n"
                                       "list |I'm'E'2'A'0;9;3'\n"   // one error report; the rest still runs; A before E
                                       "set C=[Anzeige.Element.Liste m]/[Anzeige.Element m]\n"
                                       "list |I'm'1\n"
                                       "list |I'fehlt'1\n"
                                       "set D=[Anzeige.Element.Anzahl m]\n"
                                       "exit C\n"),
                         QStringLiteral("5"));   // the error box: Ignore
    // The MK options mark every entry, so both entry 1 and entry 4 read -1.
    EXPECT_EQ(r.var("A"), u"-1-1");
    // The MN options unmark the entries again, and the list's value reads 0.
    EXPECT_EQ(r.var("B"), u"0/0");
    // A'0;9;3' selects entry 3 (c) before E'2' removes b, so c ends up as current entry 2. The
    // numbers 0 and 9 cause the one error report.
    EXPECT_EQ(r.var("C"), u"a\r\nc\r\nd\r\n/2");
    EXPECT_EQ(r.var("D"), u"");
    const auto errors = lines(r, QStringLiteral("message"));
    // The script shows exactly one message, an error, even though it has two bad numbers and a
    // list ID that does not exist.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].value(u"icon").toString(), u"error");
}

TEST_F(ListTest, FilesAndDirectories) {
    // The runtime's C: drive is the prefix's drive_c, so C:\Daten is this directory.
    QDir c(prefix() + QStringLiteral("/drive_c"));
    ASSERT_TRUE(c.mkpath(QStringLiteral("Daten/unter")));
    // The files are created empty. The dot file checks that such files are left out of the
    // listing.
    for (const char* f : {"b.txt", "A.TXT", ".versteckt.txt", "c.ini"}) {
        QFile file(c.filePath(QStringLiteral("Daten/") + QString::fromLatin1(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ScriptResult r = run(kWindow + QStringLiteral(
                                       "list C:\\Daten\\*.txt;*.ini|I'r'R\n"
                                       "list C:\\Daten\\*|I'v'V\n"
                                       "set A=[Anzeige.Element.Liste r]\n"
                                       "set B=[Anzeige.Element.Liste v]\n"
                                       "exit C\n"));
    // R lists the files that match either pattern. The result is A.TXT, b.txt and c.ini, without
    // the dot file.
    EXPECT_EQ(r.var("A"), u"A.TXT\r\nb.txt\r\nc.ini\r\n");
    // V lists only directories, with ".." and no ".".
    EXPECT_EQ(r.var("B"), u"..\r\nunter\r\n");
}

// %1 is either empty or M. The click handler reports the clicked list's ID and then the values of
// l and k. Anzeige_Element_Klick would print "falsch", so lists must not reach it.
TEST_F(ListTest, ClicksThroughTheListNames) {
    const QString listing = kWindow + QStringLiteral(
                                          "list a¶b¶c|I'l'%1X'0'Y'0'W'40'H'30'\n"
                                          "list x¶y|CI'k'X'50'Y'0'W'40'\n"
                                          "list |I'l'%1A'1'\n"   // selecting in the command raises nothing
                                          "wait E\n"
                                          "label Anzeige_Liste_Klick\nmsg [Anzeige.Element]=[Anzeige.Element l][Anzeige.Element k]|\nreturn\n"
                                          "label Anzeige_Element_Klick\nmsg falsch|\nreturn\n");
    ScriptResult single = play(listing.arg(QString()), QStringLiteral("select W.l 2\nselect W.l 3\nselect W.k 2\ndump\n"));
    // For example, choosing entry 2 of l while k still reads 0 gives "l=20". Choosing entry 2 of k
    // while l reads 3 gives "k=32".
    EXPECT_EQ(single.messages(), QStringList({"l=20", "l=30", "k=32"}));
    // Without M, only the last chosen entry stays selected.
    EXPECT_EQ(strings(element(single, QStringLiteral("l")).value(u"selected")), QStringList({"3"}));
    EXPECT_EQ(strings(element(single, QStringLiteral("l")).value(u"items")), QStringList({"a", "b", "c"}));
    EXPECT_EQ(strings(element(single, QStringLiteral("k")).value(u"selected")), QStringList({"2"}));

    // With M each click toggles its entry.
    ScriptResult multi = play(listing.arg(QStringLiteral("M")), QStringLiteral("select W.l 2\nselect W.l 3\nselect W.l 1\ndump\n"));
    // A'1' selected entry 1 in the script. The clicks then turn 2 on, turn 3 on and turn 1 off,
    // and the last click makes entry 1 current.
    EXPECT_EQ(strings(element(multi, QStringLiteral("l")).value(u"selected")), QStringList({"2", "3"}));
    EXPECT_EQ(element(multi, QStringLiteral("l")).value(u"current").toInt(), 1);
}

}  // namespace
}  // namespace brenko::test
