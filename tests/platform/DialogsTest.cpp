// The unattended dialog service: what each dialog answers from the --answer
// list, when it is cancelled, what it gives when the list is used up, and the
// JSON line it writes.
#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "tests/support/Printers.h"

namespace brenko {

void PrintTo(const FontChoice& f, std::ostream* os) {
    *os << f.family.toStdString() << ' ' << f.size << (f.bold ? " bold" : "") << (f.italic ? " italic" : "")
        << (f.underline ? " underline" : "") << (f.strikeout ? " strikeout" : "") << " colour " << f.colour;
}

void PrintTo(const PrinterSetup& p, std::ostream* os) {
    *os << p.printer.toStdString() << " copies " << p.copies << " orientation " << p.orientation << " duplex "
        << p.duplex << " paper " << p.paperSize << " dpi " << p.dpi;
}

namespace {

BatchDialogs answering(const char* list) {
    auto items = parseAnswerList(QString::fromUtf8(list));
    EXPECT_TRUE(items.has_value()) << list;
    return BatchDialogs(items.value_or(std::vector<AnswerItem>{}), nullptr);
}

TEST(DialogsTest, FileFiltersFromPairs) {
    struct Case {
        const char* pairs;
        QList<FileFilter> filters;
    };
    const Case cases[] = {
        {"Text|*.txt|Alle|*.*", {{"Text", {"*.txt"}}, {"Alle", {"*.*"}}}},
        {"Text|*.txt|", {{"Text", {"*.txt"}}}},   // the classic closing bar
        {" Bilder | *.bmp; *.gif |", {{"Bilder", {"*.bmp", "*.gif"}}}},
        {"*.ini", {{"*.ini", {"*.ini"}}}},        // a lone pattern describes itself
        {"|*.log", {{"*.log", {"*.log"}}}},
        {"", {}},
        {"||", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseFileFilters(QString::fromUtf8(c.pairs)), c.filters) << c.pairs;
}

TEST(DialogsTest, FileDialog) {
    FileRequest req;
    req.directory = QStringLiteral("/daten");
    req.fileName = QStringLiteral("brief");
    req.defaultExtension = QStringLiteral("txt");
    req.filters = parseFileFilters(QStringLiteral("Text|*.txt|Alle|*.*"));
    req.filterIndex = 1;
    struct Case {
        const char* answers;
        bool multiple;
        bool confirmed;
        QStringList files;
    };
    const Case cases[] = {
        {"text:/tmp/a.log", false, true, {"/tmp/a.log"}},
        {"text:neu", false, true, {"/daten/neu.txt"}},             // in the start directory, with the extension
        {"text:a.txt;../b.txt", true, true, {"/daten/a.txt", "/b.txt"}},
        {"text:a;b.txt", false, true, {"/daten/a;b.txt"}},         // one name where one is chosen
        {"text:", false, true, {}},
        {"cancel", false, false, {}},
        {"2", false, false, {}},
        {"1", false, true, {"/daten/brief.txt"}},
        {"", true, true, {"/daten/brief.txt"}},                    // list used up: the preset name
    };
    for (const Case& c : cases) {
        req.multiple = c.multiple;
        BatchDialogs d = answering(c.answers);
        FileAnswer a = d.chooseFile(req);
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.files, c.files) << c.answers;
        EXPECT_EQ(a.filterIndex, 1) << c.answers;
    }

    req.multiple = false;
    req.save = true;
    BatchDialogs d = answering("text:x\\,y.txt");
    d.chooseFile(req);
    EXPECT_EQ(d.log().value(0),
              QString::fromUtf8(R"({"kind":"file","title":"Datei wählen","directory":"/daten","name":"brief",)"
                                R"("filters":[{"description":"Text","patterns":["*.txt"]},{"description":"Alle","patterns":["*.*"]}],)"
                                R"("filter":1,"extension":"txt","multiple":false,"save":true,"mustExist":false,)"
                                R"("answer":{"files":["/daten/x,y.txt"],"filter":1}})"));
    d.chooseFile(req);   // list used up
    d.chooseFile(FileRequest{});
    EXPECT_TRUE(d.log().value(1).endsWith(QStringLiteral(R"("answer":{"files":["/daten/brief.txt"],"filter":1}})")));
    EXPECT_TRUE(d.log().value(2).endsWith(QStringLiteral(R"("answer":{"files":[],"filter":0}})")));
}

TEST(DialogsTest, DirectoryDialog) {
    DirectoryRequest req;
    req.prompt = QStringLiteral("Wohin?");
    req.directory = QStringLiteral("/daten/alt/");
    req.suffix = QStringLiteral("Neu");
    struct Case {
        const char* answers;
        bool confirmed;
        const char* path;
    };
    const Case cases[] = {
        {"text:/srv/ablage/", true, "/srv/ablage"},
        {"text:unter", true, "/daten/alt/unter"},   // typed into the path field: no suffix
        {"text:", true, "/daten/alt"},
        {"cancel", false, ""},
        {"2", false, ""},
        {"", true, "/daten/alt/Neu"},              // list used up: start directory and suffix
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        DirectoryAnswer a = d.chooseDirectory(req);
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.path, QString::fromUtf8(c.path)) << c.answers;
    }

    req.patterns = QStringList{QStringLiteral("*.dat")};
    BatchDialogs d = answering("cancel");
    d.chooseDirectory(req);
    EXPECT_EQ(d.log().value(0),
              QString::fromUtf8(R"({"kind":"directory","title":"Bitte Verzeichnis wählen","text":"Wohin?",)"
                                R"("directory":"/daten/alt/","suffix":"Neu","patterns":["*.dat"],"answer":null})"));
}

// With a check, each answer is typed into the path field: a refused path
// writes its boxes (which take no answer) and the next answer is typed.
TEST(DialogsTest, DirectoryDialogWithACheck) {
    DirectoryRequest req;
    req.prompt = QStringLiteral("Wohin?");
    req.directory = QStringLiteral("/daten/");
    req.field = QStringLiteral("C:\\Daten\\");
    QStringList checked;
    req.check = [&checked](const QString& typed) {
        checked << typed;
        PathVerdict v;
        v.valid = !typed.contains(u'?');
        v.path = u'<' + typed + u'>';
        if (!v.valid) v.notices << MessageRequest{QStringLiteral("ungültig: ") + typed, QStringLiteral("Pfad"), Icon::Warning};
        return v;
    };
    struct Case {
        const char* answers;
        bool confirmed;
        const char* path;
        int lines;
    };
    const Case cases[] = {
        {"text:C:\\\\Neu", true, "<C:\\Neu>", 1},
        {"text:C:\\\\?,text:D:\\\\", true, "<D:\\>", 3},   // refused, its box, the next answer
        {"text:C:\\\\?,cancel", false, "", 3},
        {"", true, "<C:\\Daten\\>", 1},                 // list used up: the field as it stands
        {"text:C:\\\\?", true, "<C:\\Daten\\>", 3},      // ... also after a refused answer
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        const DirectoryAnswer a = d.chooseDirectory(req);
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.path, QString::fromUtf8(c.path)) << c.answers;
        EXPECT_EQ(d.log().size(), c.lines) << c.answers;
    }
    BatchDialogs d = answering("text:C:\\\\?");
    d.chooseDirectory(req);
    ASSERT_EQ(d.log().size(), 3);
    EXPECT_EQ(d.log()[0], QString::fromUtf8(R"({"kind":"directory","title":"Bitte Verzeichnis wählen","text":"Wohin?",)"
                                            R"("directory":"/daten/","suffix":"","patterns":[],"field":"C:\\Daten\\",)"
                                            R"("answer":"C:\\?"})"));
    EXPECT_EQ(d.log()[1], QString::fromUtf8(R"({"kind":"message","title":"Pfad","text":"ungültig: C:\\?",)"
                                            R"("icon":"warning","buttons":"ok","answer":1})"));

    // Nobody left to type, and the field itself refused: the dialog is cancelled.
    req.field = QStringLiteral("C:\\?");
    BatchDialogs stuck = answering("");
    EXPECT_FALSE(stuck.chooseDirectory(req).confirmed);
}

TEST(DialogsTest, StatusLine) {
    BatchDialogs d = answering("");
    StatusView v;
    v.text = QStringLiteral("Kopiere \"x\"");
    v.value = 50;
    v.visible = true;
    d.status(v);
    EXPECT_EQ(d.log().value(0), QString::fromUtf8(R"({"kind":"status","caption":"Status","text":"Kopiere \"x\"",)"
                                                  R"("status":" ","value":50,"max":100,"visible":true})"));
}

TEST(DialogsTest, FontDialog) {
    const FontChoice start{QStringLiteral("Arial"), 10, true, false, false, false, 255};
    struct Case {
        const char* answers;
        bool confirmed;
        FontChoice font;
    };
    const Case cases[] = {
        {"text:Courier New;12;italic", true, {"Courier New", 12, false, true, false, false, 255}},
        {"text:;9\\,75;BOLD;underline;strikeout;colour=#00FF80", true, {"Arial", 9.75, true, false, true, true, 0x80FF00}},
        {"text:Times", true, {"Times", 10, false, false, false, false, 255}},   // styles left out are off
        {"text:Arial;colour=65280", true, {"Arial", 10, false, false, false, false, 65280}},
        {"text:Arial;fett", true, start},                                       // not a font answer: default
        {"text:Arial;0", true, start},
        {"text:Arial;colour=rot", true, start},
        {"cancel", false, start},
        {"", true, start},
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        FontAnswer a = d.chooseFont(FontRequest{start});
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.font, c.font) << c.answers;
    }

    BatchDialogs d = answering("text:Courier;9.5;bold");
    d.chooseFont(FontRequest{start});
    EXPECT_EQ(d.log().value(0),
              QStringLiteral(R"({"kind":"font","family":"Arial","size":10,"bold":true,"italic":false,)"
                             R"("underline":false,"strikeout":false,"colour":255,"answer":{"family":"Courier",)"
                             R"("size":9.5,"bold":true,"italic":false,"underline":false,"strikeout":false,"colour":255}})"));
}

TEST(DialogsTest, ColourDialog) {
    struct Case {
        const char* answers;
        bool confirmed;
        int colour;
    };
    const Case cases[] = {
        {"text:255", true, 255},
        {"text:#0000FF", true, 0xFF0000},   // blue
        {"text: #123456 ", true, 0x563412},
        {"text:16777216", true, 0x8040},    // out of range: default
        {"text:#12345", true, 0x8040},
        {"text:-1", true, 0x8040},
        {"cancel", false, 0x8040},
        {"", true, 0x8040},
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        ColourAnswer a = d.chooseColour(ColourRequest{0x8040, {}});
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.colour, c.colour) << c.answers;
    }

    BatchDialogs d = answering("text:#FF0000");
    d.chooseColour(ColourRequest{0x8040, {0, 16777215}});
    EXPECT_EQ(d.log().value(0), QStringLiteral(R"({"kind":"colour","colour":32832,"custom":[0,16777215],"answer":255})"));
}

TEST(DialogsTest, PrinterDialog) {
    const PrinterSetup start{QStringLiteral("PDF"), 1, 1, 1, 9, 300};
    struct Case {
        const char* answers;
        bool confirmed;
        PrinterSetup setup;
    };
    const Case cases[] = {
        {"text:Laser 2;copies=3;landscape;duplex=2;paper=1;dpi=600", true, {"Laser 2", 3, 2, 2, 1, 600}},
        {"text:;COPIES=2", true, {"PDF", 2, 1, 1, 9, 300}},   // settings left out stay
        {"text:Laser;portrait", true, {"Laser", 1, 1, 1, 9, 300}},
        {"text:Laser;copies=0", true, start},                 // not a printer answer: default
        {"text:Laser;duplex=4", true, start},
        {"text:Laser;farbig", true, start},
        {"text:Laser;copies=x", true, start},
        {"cancel", false, start},
        {"", true, start},
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        PrinterAnswer a = d.setUpPrinter(PrinterRequest{start});
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.setup, c.setup) << c.answers;
    }

    BatchDialogs d = answering("text:Laser;landscape");
    d.setUpPrinter(PrinterRequest{start});
    EXPECT_EQ(d.log().value(0),
              QStringLiteral(R"({"kind":"printer","printer":"PDF","copies":1,"orientation":1,"duplex":1,"paper":9,)"
                             R"("dpi":300,"answer":{"printer":"Laser","copies":1,"orientation":2,"duplex":1,)"
                             R"("paper":9,"dpi":300}})"));
}

// A "%1" in a text is the user's, not a place for the answer.
TEST(DialogsTest, MessageLineKeepsPercentSigns) {
    BatchDialogs d = answering("");
    MessageRequest box;
    box.title = QStringLiteral("%1");
    box.text = QStringLiteral("50%2 fertig");
    box.buttons = Buttons::OkCancel;
    EXPECT_EQ(d.message(box), kOk);
    EXPECT_EQ(d.log().value(0), QStringLiteral(R"({"kind":"message","title":"%1","text":"50%2 fertig",)"
                                               R"("icon":"none","buttons":"okcancel","answer":1})"));
}

// One list serves every dialog in the order they open.
TEST(DialogsTest, AnswersAreTakenInOrderAcrossKinds) {
    BatchDialogs d = answering("6,text:Verdana,text:/x,cancel");
    MessageRequest box;
    box.buttons = Buttons::YesNo;
    EXPECT_EQ(d.message(box), kYes);
    EXPECT_EQ(d.chooseFont(FontRequest{}).font.family, QStringLiteral("Verdana"));
    EXPECT_EQ(d.chooseDirectory(DirectoryRequest{}).path, QStringLiteral("/x"));
    EXPECT_FALSE(d.chooseColour(ColourRequest{}).confirmed);
    EXPECT_EQ(d.message(box), kYes);   // used up: the default button
    EXPECT_EQ(d.log().size(), 5);
}

}  // namespace
}  // namespace brenko
