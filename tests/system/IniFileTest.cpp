// The INI document: lookups by the profile rules and changes that keep every
// other byte of the file.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "system/IniFile.h"

namespace brenko {
namespace {

QByteArray ansi(const char* utf8) { return toAnsi(QString::fromUtf8(utf8)); }
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A file with everything the format allows: comments, blank lines, text
// before the first section, duplicates, quotes, odd spacing, a "[" line
// without "]", a key without "=", mixed line ends, no final line end.
const QByteArray kSample = ansi(
    "; Kopfkommentar\r\n"
    "vorher=unsichtbar\r\n"
    "\r\n"
    "[Einstellungen]\r\n"
    "Farbe = Blau \r\n"
    "farbe=Rot\r\n"
    "  Größe\t=\t\"  10 mm \"\r\n"
    "Zitat='einfach'\r\n"
    "Halb=\"offen\r\n"
    "Leer=\r\n"
    "NurName\r\n"
    ";Auskommentiert=1\r\n"
    "[kaputt\r\n"
    "\r\n"
    "; gehört zu Ablage\n"
    "[ Ablage ]\n"
    "Pfad=C:\\Daten\n"
    "[EINSTELLUNGEN]\r\n"
    "Farbe=Grün\r\n"
    "Extra=1\r\n"
    "[Straße]\r\n"
    "Weiß=ja");

TEST(IniFile, ParsesAndWritesBackEveryByte) {
    for (const QByteArray& bytes : {kSample, QByteArray(), QByteArray("\r\n\r\n"), QByteArray("\xEF\xBB\xBF[A]\nx=1\n"),
                                    QByteArray("no newline at all"), QByteArray("[A]\r\nx=1\r\r\n\x80\x81\xFF\n"),
                                    QByteArray("[A]\rx=1\r\r[B]\n\ry=2\r")}) {
        EXPECT_EQ(IniFile::parse(bytes).toBytes(), bytes) << bytes.toStdString();
    }
}

TEST(IniFile, FindsValuesByTheProfileRules) {
    const IniFile f = IniFile::parse(kSample);
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> want;
    } cases[] = {
        {"Einstellungen", "Farbe", u("Blau")},        // trimmed; the first of two keys wins
        {"einstellungen", "FARBE", u("Blau")},        // case-insensitive
        {"EINSTELLUNGEN", "größe", u("  10 mm ")},    // Windows-1252 case rules; one quote pair stripped
        {"Einstellungen", "GRÖSSE", std::nullopt},    // "ß" never becomes "SS"
        {"Einstellungen", "Zitat", u("einfach")},     // single quotes too
        {"Einstellungen", "Halb", u("\"offen")},      // unmatched quote stays
        {"Einstellungen", "Leer", u("")},
        {"Einstellungen", "NurName", std::nullopt},   // a line without "=" is no key
        {"Einstellungen", ";Auskommentiert", std::nullopt},
        {"Einstellungen", "Extra", std::nullopt},     // only the first section of a name counts
        {"Einstellungen", "vorher", std::nullopt},
        {"Ablage", "Pfad", u("C:\\Daten")},           // "[ Ablage ]" trimmed, LF line ends
        {" ablage ", " pfad ", u("C:\\Daten")},
        {"STRASSE", "Weiß", std::nullopt},
        {"straße", "WEIß", u("ja")},                  // last line without line end
        {"Fehlt", "Farbe", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.value(u(c.section), u(c.key)), c.want) << c.section << " / " << c.key;
}

TEST(IniFile, ListsFirstOccurrencesWithoutComments) {
    const IniFile f = IniFile::parse(kSample);
    EXPECT_EQ(f.sections(), (QStringList{u("Einstellungen"), u("Ablage"), u("Straße")}));
    EXPECT_EQ(f.keys(u("EINSTELLUNGEN")),
              (QStringList{u("Farbe"), u("Größe"), u("Zitat"), u("Halb"), u("Leer")}));
    EXPECT_TRUE(f.keys(u("Fehlt")).isEmpty());
    EXPECT_TRUE(IniFile::parse("[Leer]\r\n; nur Kommentar\r\n").keys(u("leer")).isEmpty());
}

TEST(IniFile, ChangingAValueKeepsTheRestOfTheLineAndFile) {
    IniFile f = IniFile::parse(kSample);
    ASSERT_TRUE(f.setValue(u("einstellungen"), u("FARBE"), u("Gelb")));
    ASSERT_TRUE(f.setValue(u("Einstellungen"), u("nurname"), u("jetzt mit Wert")));
    QByteArray want = kSample;
    want.replace("Farbe = Blau \r\n", "Farbe = Gelb\r\n");
    want.replace("NurName\r\n", "NurName=jetzt mit Wert\r\n");
    EXPECT_EQ(f.toBytes(), want);
    EXPECT_EQ(f.value(u("Einstellungen"), u("Farbe")), u("Gelb"));
}

TEST(IniFile, NewKeysGoAfterTheLastKeyAndNewSectionsAtTheEnd) {
    IniFile f = IniFile::parse("; Kopf\r\n[A]\r\nx=1\r\n\r\n; zu B\r\n[B]\r\n[C]\r\ny=2");
    ASSERT_TRUE(f.setValue(u("a"), u("Neu"), u("n")));
    ASSERT_TRUE(f.setValue(u("B"), u("b1"), u("v")));
    ASSERT_TRUE(f.setValue(u("C"), u("z"), u("3")));          // the last line gets its line end first
    ASSERT_TRUE(f.setValue(u("Größe"), u("Maß"), u("groß")));
    // A new section follows the last line directly, without a blank line.
    EXPECT_EQ(f.toBytes(), ansi("; Kopf\r\n[A]\r\nx=1\r\nNeu=n\r\n\r\n; zu B\r\n[B]\r\nb1=v\r\n[C]\r\ny=2\r\nz=3\r\n"
                                "[Größe]\r\nMaß=groß\r\n"));

    IniFile empty;
    ASSERT_TRUE(empty.setValue(u("Einstellungen"), u("k"), u("v")));
    EXPECT_EQ(empty.toBytes(), QByteArray("[Einstellungen]\r\nk=v\r\n"));

    // A file written with LF keeps LF for the lines we add.
    IniFile lf = IniFile::parse("[A]\nx=1\n");
    ASSERT_TRUE(lf.setValue(u("A"), u("y"), u("2")));
    EXPECT_EQ(lf.toBytes(), QByteArray("[A]\nx=1\ny=2\n"));
}

// One file in three line-end forms reads and changes alike: a lone CR ends
// a line as CR LF and LF do, a line without "=" is neither read nor listed,
// and what is added takes the file's own line end.
TEST(IniFile, LineEndsAndLinesWithoutEqualsSign) {
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        QByteArray bytes = "[section1]|" "name1=val1|" "name2=\"val2\"|" "name3|" "name4=a|" "[section2]|";
        bytes.replace("|", eol);
        IniFile f = IniFile::parse(bytes);
        const std::string e = QByteArray(eol).toPercentEncoding().toStdString();
        EXPECT_EQ(f.sections(), (QStringList{u("section1"), u("section2")})) << e;
        EXPECT_EQ(f.keys(u("SECTION1")), (QStringList{u("name1"), u("name2"), u("name4")})) << e;
        EXPECT_EQ(f.value(u("section1"), u("name2")), u("val2")) << e;
        EXPECT_EQ(f.value(u("section1"), u("name3")), std::nullopt) << e;
        EXPECT_EQ(f.value(u("section1"), u("name4")), u("a")) << e;

        ASSERT_TRUE(f.setValue(u("section2"), u("k"), u("v")));
        ASSERT_TRUE(f.setValue(u("section3"), u("k"), u("w")));
        ASSERT_TRUE(f.setValue(u("section1"), u("name3"), u("jetzt")));
        QByteArray want = "[section1]|" "name1=val1|" "name2=\"val2\"|" "name3=jetzt|" "name4=a|" "[section2]|" "k=v|"
                          "[section3]|" "k=w|";
        want.replace("|", eol);
        EXPECT_EQ(f.toBytes(), want) << e;
        EXPECT_EQ(f.value(u("section2"), u("k")), u("v")) << e;
        EXPECT_EQ(f.keys(u("section1")), (QStringList{u("name1"), u("name2"), u("name3"), u("name4")})) << e;
    }
}

TEST(IniFile, ValuesCannotAddLinesAndBadNamesAreRefused) {
    IniFile f = IniFile::parse("[A]\r\nx=1\r\n");
    ASSERT_TRUE(f.setValue(u("A"), u("x"), u("eins\r\n[B]\r\nzwei\nDrei\r")));
    EXPECT_EQ(f.sections(), QStringList{u("A")});
    EXPECT_EQ(f.value(u("A"), u("x")), u("eins¶[B]¶zwei¶Drei¶"));

    const QByteArray before = f.toBytes();
    for (auto [section, key] : {std::pair{"A]", "k"}, {"A\r\nB", "k"}, {"A", ""}, {"A", "  "}, {"A", "a=b"},
                                {"A", ";k"}, {"A", "[k"}, {"A", "k\n"}}) {
        EXPECT_FALSE(f.setValue(u(section), u(key), u("v"))) << section << " / " << key;
    }
    EXPECT_EQ(f.toBytes(), before);
}

TEST(IniFile, RemovesKeysAndSections) {
    IniFile f = IniFile::parse(kSample);
    EXPECT_TRUE(f.removeKey(u("EINSTELLUNGEN"), u("farbe")));
    // Both lines of the key go, so no duplicate surfaces in its place.
    EXPECT_EQ(f.value(u("Einstellungen"), u("Farbe")), std::nullopt);
    EXPECT_EQ(f.value(u("Einstellungen"), u("Zitat")), u("einfach"));
    EXPECT_FALSE(f.removeKey(u("Einstellungen"), u("Farbe")));
    EXPECT_FALSE(f.removeKey(u("Fehlt"), u("x")));

    EXPECT_TRUE(f.removeSection(u("einstellungen")));
    EXPECT_EQ(f.sections(), (QStringList{u("Ablage"), u("Straße")}));
    EXPECT_EQ(f.value(u("Einstellungen"), u("Extra")), std::nullopt);   // the duplicate section went too
    EXPECT_EQ(f.toBytes(), ansi("; Kopfkommentar\r\nvorher=unsichtbar\r\n\r\n[ Ablage ]\nPfad=C:\\Daten\n"
                                "[Straße]\r\nWeiß=ja"));
    EXPECT_FALSE(f.removeSection(u("Einstellungen")));
}

}  // namespace
}  // namespace brenko
