// Commands 27 and 28 end to end, on the test's drive C:.
#include <QDir>
#include <QFile>

#include "platform/Text.h"
#include "system/IniFile.h"
#include "tests/support/Harness.h"
#include "tests/system/SpecialFiles.h"

namespace brenko::test {
namespace {

class IniCommandsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Clears cached INI contents, so files read or written by an earlier test cannot affect
        // this one.
        IniStorage::clearCache();
    }
    // A file in C:\WINDOWS\ of this test.
    QString windowsFile(const QString& name) const { return prefix() + QStringLiteral("/drive_c/WINDOWS/") + name; }
    // A missing file reads as "<missing>", which never equals real expected contents, so the
    // comparison fails plainly.
    QByteArray readWindowsFile(const QString& name) const {
        QFile f(windowsFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeWindowsFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(prefix() + QStringLiteral("/drive_c/WINDOWS"));
        QFile f(windowsFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(IniCommandsTest, DefaultsForFileAndSectionAndTheListings) {
    // An empty file name means Brenko.INI in C:\WINDOWS and an empty section means Einstellungen.
    // "meine" gains .INI. The E flag with an empty value deletes key x but leaves the section
    // [Leer] in the file, and a missing file reads as empty.
    auto r = run(QStringLiteral(".title T\n"
                                "iniwrite ||Farbe|Blau|\n"
                                "iniwrite |Fenster|Breite|100|\n"
                                "iniwrite |Leer|x|1|\n"
                                "iniwrite |Leer|x||E\n"
                                "iniwrite meine|Abschnitt|Größe|weiß|\n"
                                "iniread A=||Farbe|nix\n"
                                "iniread B=Brenko.INI|||\n"
                                "iniread C=brenko.ini|FENSTER||\n"
                                "iniread D=meine||Größe|x\n"
                                "iniread E=meine.ini|abschnitt|GRÖSSE|fehlt\n"
                                "iniread F=MEINE.INI|ABSCHNITT|größe|\n"
                                "iniread G=||Fehlt|Vorgabe\n"
                                "iniread H=|Leer||\n"
                                "iniread I=C:\\WINDOWS\\Brenko|Fenster|Breite|\n"
                                "iniread J=gibtsnicht.ini|||\n"
                                "iniread K=||Fehlt|one two  \n"
                                "iniread L=||Fehlt|  vorn\t \n"
                                "iniread M=||Fehlt|   \n"));
    EXPECT_EQ(r.status, 7);
    const std::pair<const char*, const char*> want[] = {
        {"A", "Blau"},  {"B", "Einstellungen,Fenster,Leer"}, {"C", "Breite"}, {"D", "x"}, {"E", "fehlt"},
        {"F", "weiß"},  {"G", "Vorgabe"}, {"H", ""}, {"I", "100"}, {"J", ""},
        {"K", "one two"},   // the default loses its trailing blanks
        {"L", "  vorn\t"}, {"M", ""},
    };
    for (auto [name, value] : want) EXPECT_EQ(r.var(QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
    EXPECT_EQ(readWindowsFile(QStringLiteral("Brenko.INI")),
              QByteArray("[Einstellungen]\r\nFarbe=Blau\r\n[Fenster]\r\nBreite=100\r\n[Leer]\r\n"));
    // New files use CRLF line ends and store Größe and weiß as single-byte characters.
    EXPECT_EQ(readWindowsFile(QStringLiteral("meine.INI")), QByteArray("[Abschnitt]\r\nGr\xF6\xDF" "e=wei\xDF\r\n"));
    EXPECT_TRUE(r.messages().isEmpty());
}

TEST_F(IniCommandsTest, DeletesKeysAndSectionsAndKeepsEveryOtherByte) {
    const QByteArray before =
        "; Einstellungen von Hand\n"
        "[Einstellungen]\n"
        "  Farbe = \"Rot\"   ; kein Kommentar, Teil des Werts\n"
        "Zahl=1\n"
        "\n"
        "[Weg]\r\n"
        "a=1\r\n"
        "b=2\r\n"
        "[Bleibt]\r\n"
        "c=3";
    writeWindowsFile(QStringLiteral("Brenko.INI"), before);
    auto r = run(QStringLiteral(".title T\n"
                                "iniread A=||Farbe|\n"
                                "iniwrite ||Zahl|2|\n"
                                "iniwrite |Weg|a||E\n"
                                "iniread B=Brenko.INI|Weg||\n"
                                "iniwrite |weg|b||AE\n"
                                "iniwrite |Bleibt|fehlt||E\n"
                                "iniwrite |Bleibt|d|4|\n"
                                "iniread C=Brenko.INI|||\n"));
    // The blanks around the "=" are trimmed, but the quotes and the ";" stay part of the value.
    EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("\"Rot\"   ; kein Kommentar, Teil des Werts"));
    // Deleting key a leaves b as the only key in Weg.
    EXPECT_EQ(r.var(QStringLiteral("B")), QStringLiteral("b"));
    // The A and E flags together delete the section weg in any case; deleting the missing key
    // fehlt changes nothing.
    EXPECT_EQ(r.var(QStringLiteral("C")), QStringLiteral("Einstellungen,Bleibt"));
    // Only changed lines differ: Zahl becomes 2 in place, Weg and its CRLF lines go, and c=3 gains
    // a line end so that d=4 can follow it on its own line.
    EXPECT_EQ(readWindowsFile(QStringLiteral("Brenko.INI")),
              QByteArray("; Einstellungen von Hand\n"
                         "[Einstellungen]\n"
                         "  Farbe = \"Rot\"   ; kein Kommentar, Teil des Werts\n"
                         "Zahl=2\n"
                         "\n"
                         "[Bleibt]\r\n"
                         "c=3\n"
                         "d=4\n"));
}

// A file with CR line ends, and a line without "=": read, listed and
// written as the profile functions do.
TEST_F(IniCommandsTest, CrLineEndsAndLinesWithoutEqualsSign) {
    // Each line ends with a single CR; name3 has no "=" at all.
    writeWindowsFile(QStringLiteral("cr.ini"), "[section1]\rname1=val1\rname2=\"val2\"\rname3\rname4=a\r[section2]\r");
    auto r = run(QStringLiteral(".title T\n"
                                "iniread A=cr.ini|section1|name2|fehlt\n"
                                "iniread B=cr.ini|section1||\n"
                                "iniread C=cr.ini|section1|name3|fehlt\n"
                                "iniread D=cr.ini|||\n"
                                "iniwrite cr.ini|section2|neu|1|\n"
                                "iniwrite cr.ini|section3|k|2|\n"
                                "iniread E=cr.ini|section2|neu|fehlt\n"
                                "iniread F=cr.ini|section1|neu|fehlt\n"));
    // A value wholly in quotes is read without them, unlike Farbe in the previous test, where text
    // follows the closing quote. name3 is neither listed nor read as a key.
    const std::pair<const char*, const char*> want[] = {
        {"A", "val2"}, {"B", "name1,name2,name4"}, {"C", "fehlt"}, {"D", "section1,section2"}, {"E", "1"}, {"F", "fehlt"},
    };
    for (auto [name, value] : want) EXPECT_EQ(r.var(QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
    // New keys and sections are written with the file's CR line ends: neu=1 is added inside
    // section2 and section3 is appended.
    EXPECT_EQ(readWindowsFile(QStringLiteral("cr.ini")),
              QByteArray("[section1]\rname1=val1\rname2=\"val2\"\rname3\rname4=a\r[section2]\rneu=1\r[section3]\rk=2\r"));
    EXPECT_TRUE(r.messages().isEmpty()) << r.messages().join(u'\n').toStdString();
}

TEST_F(IniCommandsTest, SubstitutedValuesCannotChangeWhatTheWriteDoes) {
    // Bars inside a value, or inside a placeholder, never add parts: the
    // first line would otherwise delete the section, the second its key.
    auto r = run(QStringLiteral(".title T\n"
                                "set V=böse|A|\n"
                                "set W=x|E|\n"
                                "iniwrite |S|K1|[V]|\n"
                                "iniwrite |S|K2|[W]|\n"
                                "iniwrite |S|K3|vor [V] nach|\n"
                                "iniread A=|S|K1|\n"
                                "iniread B=|S|K2|\n"
                                "iniread C=|S||\n"
                                "iniread D=|S|K3|\n"));
    // The whole substituted text, bars included, is stored as the value.
    EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("böse|A"));
    EXPECT_EQ(r.var(QStringLiteral("B")), QStringLiteral("x|E"));
    // The bars did not delete the section or a key: all three keys remain.
    EXPECT_EQ(r.var(QStringLiteral("C")), QStringLiteral("K1,K2,K3"));
    EXPECT_EQ(r.var(QStringLiteral("D")), QStringLiteral("vor böse|A nach"));
}

TEST_F(IniCommandsTest, AFailedWriteIsReportedAndBadNamesAreRefused) {
    writeWindowsFile(QStringLiteral("Brenko.INI"), "[A]\r\nx=1\r\n");
    auto r = run(QStringLiteral(".title T\n"
                                "iniwrite C:\\Fehlt\\datei.ini|A|x|1|\n"
                                "iniwrite |A||1|\n"
                                "iniwrite |A]|k|1|\n"
                                "set DONE=1\n"),
                 QStringLiteral("5,5,5"));
    // DONE is set, so each failed write let the script go on.
    EXPECT_EQ(r.var(QStringLiteral("DONE")), QStringLiteral("1"));
    const QStringList m = r.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], QStringLiteral("Die INI-Datei kann nicht geschrieben werden: C:\\Fehlt\\datei.ini\r\nPfad nicht gefunden"));
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("Ungültiger Abschnitt oder Schlüssel"))) << m[1].toStdString();
    EXPECT_TRUE(m[2].startsWith(QStringLiteral("Ungültiger Abschnitt oder Schlüssel"))) << m[2].toStdString();
    // None of the refused writes changed the existing file.
    EXPECT_EQ(readWindowsFile(QStringLiteral("Brenko.INI")), QByteArray("[A]\r\nx=1\r\n"));
}

// A FIFO or device named as an INI file is refused at once, never waited
// on or read: a read gives the default and a write changes nothing, each
// with the report of a file that cannot be read or written. The script runs
// as a child process, so that a wait fails the test rather than hanging it.
TEST_F(IniCommandsTest, FifosAndDevicesAreRefusedAtOnce) {
    // SpecialFiles makes FIFO and device nodes with an .ini suffix in the test's folder;
    // expectUntouched at the end checks that none was used.
    SpecialFiles nodes(dir_.path(), QStringLiteral(".ini"));
    struct Case {
        const char* line;   // %1: the node's path
        const char* shown;  // what the script shows after it; nullptr: nothing
        const char* report;
    };
    const Case cases[] = {
        {"iniread V=%1|S|K|Vorgabe  \nmsg [V]!", "Vorgabe!", "gelesen"},
        {"iniread V=%1|S||\nmsg [V]!", "!", "gelesen"},
        {"iniread V=%1|||\nmsg [V]!", "!", "gelesen"},
        {"iniwrite %1|S|K|V|", nullptr, "geschrieben"},
        {"iniwrite %1|S|K||E", nullptr, "geschrieben"},
        {"iniwrite %1|S|||A", nullptr, "geschrieben"},
    };
    QString listing = QStringLiteral(".title T\n");
    QStringList want;
    for (const SpecialFiles::Node& n : nodes.nodes) {
        for (const Case& c : cases) {
            // Each case runs once per node, with the node's path in place of %1.
            listing += QString::fromUtf8(c.line).arg(n.path) + u'\n';
            // Each line is expected to give a report for the file that cannot be read or written,
            // followed by the text of the msg line when there is one; "Vorgabe  " shows as
            // "Vorgabe!" because the default loses its trailing blanks.
            want << QStringLiteral("Die INI-Datei kann nicht %1 werden: %2\r\nGerät nicht verfügbar")
                        .arg(QString::fromUtf8(c.report), n.path);
            if (c.shown) want << QString::fromUtf8(c.shown);
        }
    }
    const QString script = build(listing);
    QStringList answers;
    // One answer of 5 for each expected dialog, the report dialogs and the msg dialogs alike.
    for (qsizetype i = 0; i < want.size(); ++i) answers << QStringLiteral("5");
    // Running the script in a child process with a time limit turns a hang on a node into a failed
    // test.
    const ProcessResult p = runProcess({QStringLiteral("--batch"), QStringLiteral("--answer"), answers.join(u','), script},
                                       {}, 15000);
    EXPECT_EQ(p.status, 7) << p.err.toStdString();
    ScriptResult shown;
    // The child's output lines are put into a ScriptResult so that messages() can pick out the
    // dialog texts.
    shown.dialogs = p.lines();
    const QStringList m = shown.messages();
    ASSERT_EQ(m.size(), want.size()) << m.join(u'\n').toStdString();
    // Messages are compared in order, so each report must come right after its own line.
    for (qsizetype i = 0; i < m.size(); ++i) EXPECT_EQ(m[i], want[i]) << i;
    nodes.expectUntouched();
}

}  // namespace
}  // namespace brenko::test
