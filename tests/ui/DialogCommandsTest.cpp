// The dialog commands end to end, unattended: the file chooser (24), the
// group chooser (42), the font chooser (49) with its targets, and the names
// "FARBWAHL" and "VERZEICHNISWAHL". What the scripts see is checked beside
// the dialog lines the answers were given to.
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include "tests/ui/PlayTest.h"
#include "ui/DialogCommands.h"
#include "core/Substitution.h"

namespace brenko::test {
namespace {

class DialogCommandsTest : public ViewTest {
protected:
    // A dialog line's field, by name.
    static QJsonValue field(const ScriptResult& r, const QString& kind, const char* name, int i = 0) {
        // A missing line or field gives an undefined value, so a check against it fails instead of
        // crashing.
        return lines(r, kind).value(i).value(QString::fromUtf8(name));
    }
    // As play, with the dialogs' answers.
    ScriptResult playAnswering(const QString& listing, const QString& actions, const QString& answers) {
        // The player's actions are installed before the run starts; the answers go to the batch
        // dialogs.
        prepare = [actions](Runtime& rt) { rt.user = Player::fromText(actions); };
        ScriptResult r = run(listing, answers);
        // A negative status means the script stopped at a wait. WaitForUser is given a condition
        // that never holds, and the status is then taken from the run's end reason.
        if (r.status < 0) {
            WaitForUser(*r.rt, [] { return false; });
            r.status = r.rt->run.endReason;
        }
        // The log is read after the wait, so it includes dialogs opened during playback.
        r.dialogs = static_cast<BatchDialogs&>(r.rt->dialogs()).log();
        return r;
    }
};

TEST(FileFilterTest, BuiltFromTheTypeList) {
    const char* const cases[][2] = {
        {"Texte=*.txt\\Ini=*.ini", "Texte|*.txt|Ini|*.ini|"},
        {" Bilder = *.bmp;*.gif \\*.log", "Bilder|*.bmp;*.gif|*.log|*.log|"},   // a lone pattern describes itself
        {"Texte=*.txt\\\\ ", "Texte|*.txt|"},                                   // empty entries are left out
        {"", "Alle Dateien|*.*"},
        {"\\", "Alle Dateien|*.*"},
    };
    // Entries are split at backslashes and trimmed. "Name=patterns" becomes "Name|patterns|", and
    // a lone "*.log" becomes "*.log|*.log|". An empty or all-empty list falls back to "Alle
    // Dateien|*.*", which has no closing bar.
    for (const auto& c : cases) EXPECT_EQ(BuildFileFilter(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

// The options become the dialog's line; the answer becomes the variable as
// it stands, however long.
TEST_F(DialogCommandsTest, FileChooser) {
    // A name this long shows that the answer is not cut to any buffer size.
    const QString longName = QStringLiteral("C:\\") + QString(100000, u'x');
    // The five answers match the five dialogs in order. Backslashes are doubled in the answer
    // list, so longName is escaped the same way before it is added.
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "set N=brief\n"
                                        "choosefile A=T'Laden'V'[N].txt'E'Texte=*.txt\\Ini=*.ini'MUS\n"
                                        "choosefile B=E''\n"
                                        "choosefile C=V'C:\\alt.txt'C\n"
                                        "choosefile D=U\n"
                                        "choosefile E=C\n"),
                         QStringLiteral("text:C:\\\\Daten\\\\a.txt,text:") + QString(longName).replace(u'\\', QStringLiteral("\\\\")) +
                             QStringLiteral(",1,text:C:\\\\Daten;a.txt;b.txt,cancel"));
    EXPECT_EQ(r.status, 7);
    const auto files = lines(r, QStringLiteral("file"));
    ASSERT_EQ(files.size(), 5);
    // V goes through substitution first, so "[N].txt" becomes "brief.txt". The three flag letters
    // turn on multiple, mustExist and save. Compact JSON lists the keys in sorted order.
    EXPECT_EQ(QJsonDocument(files[0]).toJson(QJsonDocument::Compact),
              QByteArray(R"({"answer":"C:\\Daten\\a.txt","default":"brief.txt","filter":"Texte|*.txt|Ini|*.ini|",)"
                         R"("kind":"file","multiple":true,"mustExist":true,"save":true,"title":"Laden"})"));
    // An empty E and no T give the default title, the all-files filter and a single choice.
    EXPECT_EQ(files[1].value(u"title").toString(), QString::fromUtf8("Datei wählen"));
    EXPECT_EQ(files[1].value(u"filter").toString(), QStringLiteral("Alle Dateien|*.*"));
    EXPECT_FALSE(files[1].value(u"multiple").toBool());
    EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("C:\\Daten\\a.txt"));
    EXPECT_EQ(r.var(QStringLiteral("B")), longName);                 // no limit on the length
    EXPECT_EQ(r.var(QStringLiteral("C")), QStringLiteral("C:\\alt.txt"));   // no answer given: the preset
    EXPECT_EQ(r.var(QStringLiteral("D")), QStringLiteral("C:\\Daten;a.txt;b.txt"));
    EXPECT_EQ(r.var(QStringLiteral("E")), QString());                // cancelled with C: empty, and on
}

// Without the C option, cancelling ends the program at once. The next line never runs, and no
// "Programm_Abbruch" label is called.
TEST_F(DialogCommandsTest, FileChooserCancelledEndsTheProgram) {
    ScriptResult r = run(QStringLiteral(".title T\nchoosefile A=T'x'\nset Weiter=1\n"
                                        "label Programm_Abbruch\nmsg Abbruch\nreturn\n"),
                         QStringLiteral("cancel"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QString());
    EXPECT_TRUE(r.messages().isEmpty());   // a plain end: no "Programm_Abbruch"
}

// A file dialog that fails (which is no cancel) is a run-time error; the
// program goes on as the report's answer says.
TEST_F(DialogCommandsTest, FileChooserFailureIsARunTimeError) {
    class FailingDialogs : public BatchDialogs {
    public:
        using BatchDialogs::BatchDialogs;
        // An error number and no cancel, so the command takes its error path rather than its
        // cancel path.
        FileAnswer chooseFile(const FileRequest&) override {
            FileAnswer a;
            a.error = 5;
            return a;
        }
    };
    prepare = [](Runtime& rt) {
        // The single answer 5 is what the error report gets. The script goes on and sets Weiter,
        // and the error number 5 from the dialog is recorded as the last error.
        rt.services.dialogs = std::make_unique<FailingDialogs>(*parseAnswerList(QStringLiteral("5")), nullptr);
    };
    ScriptResult r = run(QStringLiteral(".title T\nchoosefile A=T'Laden'\nset Weiter=1\n"));
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QStringLiteral("1"));
    EXPECT_EQ(r.rt->errorSettings.last.number, 5);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(r.messages().front().contains(QStringLiteral("Laden"))) << r.messages().front().toStdString();
}

TEST_F(DialogCommandsTest, GroupChooser) {
    // The groups of the desktop's applications folder, where shortcuts go.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Pointing the data folder into the test directory makes the group list come only from the
    // folders created below. The guard restores the variable even when an ASSERT returns early.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", savedDataHome); });
    const QString programs = path(QStringLiteral("data/applications/"));
    for (const char* d : {"Zubehör", "spiele", "Autostart", ".versteckt"}) ASSERT_TRUE(QDir().mkpath(programs + QString::fromUtf8(d)));
    QFile file(programs + QStringLiteral("Datei.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ScriptResult r = run(QStringLiteral(".title T\ngroup A=Meine App|Spiele\ngroup B=Meine App|Spiele\n"
                                        "group C=Nur Name\n"),
                         QStringLiteral("text:Werkzeuge,cancel"));
    const auto groups = lines(r, QStringLiteral("group"));
    ASSERT_EQ(groups.size(), 3);
    // Only folders are listed: the hidden ".versteckt" and the file Datei.desktop are left out.
    // The order Autostart, spiele, Zubehör ignores case, because a case-sensitive order would put
    // "spiele" last. The text after "|" becomes the default.
    EXPECT_EQ(QJsonDocument(groups[0]).toJson(QJsonDocument::Compact),
              QString::fromUtf8(R"({"answer":"Werkzeuge","default":"Spiele","items":["Autostart","spiele","Zubehör"],)"
                                R"("kind":"group","text":"Meine App"})")
                  .toUtf8());
    EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("Werkzeuge"));
    EXPECT_EQ(r.var(QStringLiteral("B")), QString());   // cancelled
    EXPECT_EQ(groups[2].value(u"text").toString(), QStringLiteral("Nur Name"));
    EXPECT_EQ(r.var(QStringLiteral("C")), QString());   // used up: the proposed group, none here
}

// The font chooser's start and what it changes, by target.
TEST_F(DialogCommandsTest, FontChooserTargets) {
    // Both windows have an element B, and W2's B is set to Courier 9. The last line makes W1
    // current again, so a target must name W2 to reach it.
    const QString start = QStringLiteral(".title T\n"
                                         "view Eins|G'W1'X'0'Y'0'W'80'H'40'E\n"
                                         "element OK|I'B'X'5'Y'5'\n"
                                         "view Zwei|G'W2'X'100'Y'0'W'80'H'40'E\n"
                                         "element OK|I'B'X'5'Y'5'\n"
                                         "set Anzeige(W2).Element.Schriftart B=Courier\n"
                                         "set Anzeige(W2).Element.Schriftgröße B=9\n"
                                         "view |G'W1'\n");
    struct Case {
        const char* line;
        const char* fontDefault;
        const char* after;   // what the script reads afterwards
        const char* expected;
    };
    // The dialog's default comes from the target's current font. Without a target it comes from
    // the command's family and the Schriftgröße variable, or size 10 if that is unset: 7+7 is
    // evaluated to 14. A target that names W2 also makes W2 current. "b" finds element B
    // regardless of case, and a target that names no existing element acts as no target.
    const Case cases[] = {
        {"fontdlg S=x|Verdana|", "Verdana;10", "[S]/[Schriftgröße]", "Times/12"},
        {"set Schriftgröße=7+7\nfontdlg S=x|Verdana|", "Verdana;14", "[S]", "Times"},
        {"fontdlg S=x|Verdana|R'ANZEIGE(W2).ELEMENT B'", "Courier;9",
         "[Anzeige.ID]/[Anzeige.Element.Schriftart B]/[Anzeige.Element.Schriftgröße B]/[Anzeige.Element.SchriftFett B]",
         "W2/Times/12/Wahr"},
        {"fontdlg S=x|Verdana|R'b'", "", "[Anzeige.ID]/[Anzeige.Element.Schriftart B]", "W1/Times"},
        {"fontdlg S=x|Verdana|R'Anzeige(W2)'", "", "[Anzeige.ID]/[Anzeige.Schriftart]/[Anzeige.Schriftgröße]",
         "W2/Times/12"},
        {"fontdlg S=x|Verdana|R'.Element fehlt'", "Verdana;10", "[S]", "Times"},   // no such element: no target
        {"fontdlg S=x|Verdana|R'Drucker'", "Arial;10", "[S]", "Times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The answer gives family, size and style letters separated by ";". Here B comes back as
        // SchriftFett "Wahr".
        ScriptResult r = playAnswering(start + QString::fromUtf8(c.line) + QStringLiteral("\nset Nachher=") +
                                           QString::fromUtf8(c.after) + QStringLiteral("\nwait E\n"),
                                       QString(), QStringLiteral("text:Times;12;B"));
        const auto fonts = lines(r, QStringLiteral("font"));
        ASSERT_EQ(fonts.size(), 1);
        // An empty fontDefault leaves the dialog's default unchecked.
        if (*c.fontDefault) { EXPECT_EQ(fonts[0].value(u"default").toString(), QString::fromUtf8(c.fontDefault)); }
        EXPECT_EQ(r.var(QStringLiteral("Nachher")), QString::fromUtf8(c.expected));
    }
}

TEST_F(DialogCommandsTest, FontChooserPrinterAndCancel) {
    ScriptResult r = run(QStringLiteral(".title T\nfontdlg S=x|Verdana|R'DRUCKER'\nset Weiter=1\n"
                                        "fontdlg S=x|Verdana|\nset Nie=1\n"),
                         QStringLiteral("text:Times;12;I;S,cancel"));
    EXPECT_EQ(r.rt->printer.font, (FontChoice{QStringLiteral("Times"), 12, false, true, false, true, 0}));
    EXPECT_EQ(r.var(QStringLiteral("Weiter")), QStringLiteral("1"));
    // Cancelled: nothing stored, and the script stops.
    EXPECT_EQ(r.var(QStringLiteral("S")), QStringLiteral("Times"));
    EXPECT_EQ(r.var(QStringLiteral("Nie")), QString());
}

TEST_F(DialogCommandsTest, ColourAndFolderChoice) {
    ScriptResult r = run(QStringLiteral(".title T\n"
                                        "set A=[FARBWAHL $255]\n"
                                        "set B=[FARBWAHL 9]\n"
                                        "set C=[VERZEICHNISWAHL Wohin damit?;C:\\Daten]\n"
                                        "set D=[VERZEICHNISWAHL Wohin?]\n"),
                         QStringLiteral("text:65280,cancel,text:C:\\\\Neu,cancel"));
    // Each answer or cancel goes to the names in the order they are substituted. A cancel leaves
    // the value empty.
    EXPECT_EQ(r.var(QStringLiteral("A")), QStringLiteral("65280"));
    EXPECT_EQ(r.var(QStringLiteral("B")), QString());
    // A trailing backslash is added to the chosen folder: "C:\Neu" becomes "C:\Neu\".
    EXPECT_EQ(r.var(QStringLiteral("C")), QStringLiteral("C:\\Neu\\"));
    EXPECT_EQ(r.var(QStringLiteral("D")), QString());
    EXPECT_EQ(field(r, QStringLiteral("colour"), "default", 0).toInt(), 255);
    EXPECT_EQ(field(r, QStringLiteral("colour"), "default", 1).toInt(), 0xFF0000);   // palette 9: light blue
    // The text before ";" is the title, and the text after it is the preset folder.
    EXPECT_EQ(field(r, QStringLiteral("folder"), "title").toString(), QStringLiteral("Wohin damit?"));
    EXPECT_EQ(field(r, QStringLiteral("folder"), "default").toString(), QStringLiteral("C:\\Daten"));

    // A quiet substitution opens no dialog.
    const qsizetype before = static_cast<BatchDialogs&>(r.rt->dialogs()).log().size();
    QString text = QStringLiteral("<[FARBWAHL 1]|[VERZEICHNISWAHL x;C:\\]>");
    // The third argument makes the substitution quiet: both names turn into empty text and no
    // dialog is logged.
    DoSubst(*r.rt, text, true);
    EXPECT_EQ(text, QStringLiteral("<|>"));
    EXPECT_EQ(static_cast<BatchDialogs&>(r.rt->dialogs()).log().size(), before);
}

}  // namespace
}  // namespace brenko::test
