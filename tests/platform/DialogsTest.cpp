// The unattended dialog service: what each dialog answers from the --answer
// list, when it is cancelled, what it gives when the list is used up, and the
// JSON line it writes.
#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "tests/support/Printers.h"

namespace brenko {

// Google Test calls a PrintTo overload when it prints a failed EXPECT_EQ, so a mismatched font
// shows as family, size, the style words that are set and the colour, not as raw bytes.
void PrintTo(const FontChoice& f, std::ostream* os) {
    *os << f.family.toStdString() << ' ' << f.size << (f.bold ? " bold" : "") << (f.italic ? " italic" : "")
        << (f.underline ? " underline" : "") << (f.strikeout ? " strikeout" : "") << " colour " << f.colour;
}

// Printer setups get the same treatment: each field is printed with its name, so a failing case
// shows which setting differs.
void PrintTo(const PrinterSetup& p, std::ostream* os) {
    *os << p.printer.toStdString() << " copies " << p.copies << " orientation " << p.orientation << " duplex "
        << p.duplex << " paper " << p.paperSize << " dpi " << p.dpi;
}

namespace {

// Builds the dialog service the way an --answer list would. A list that parseAnswerList rejects
// fails the current test through EXPECT_TRUE, but the helper still returns a service with an empty
// list, so the test carries on and reports its later failures too.
BatchDialogs answering(const char* list) {
    auto items = parseAnswerList(QString::fromUtf8(list));
    EXPECT_TRUE(items.has_value()) << list;
    return BatchDialogs(items.value_or(std::vector<AnswerItem>{}), nullptr);
}

// The filter text holds description and pattern pairs split by bars. Spaces around fields and
// patterns are trimmed, and ';' splits one field into several patterns. A trailing bar adds no
// filter, and an empty description takes the pattern as its name. Empty or bar-only text gives no
// filters at all.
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

// The answer's text is the file name as it stands; used up: the preset.
TEST(DialogsTest, FileDialog) {
    // The preset file name is what comes back when the answer is not a text, or when the list is
    // used up.
    FileRequest req;
    req.directory = QStringLiteral("/daten");
    req.fileName = QStringLiteral("brief.txt");
    req.filter = QStringLiteral("Texte|*.txt|Ini|*.ini|");
    struct Case {
        const char* answers;
        bool confirmed;
        const char* typed;
    };
    // In these C++ literals "\\\\" puts two backslashes into the list, and the list parser turns
    // them into one, as the expected names show. Both "cancel" and "2" refuse the dialog and give
    // no name.
    const Case cases[] = {
        {"text:C:\\\\Daten\\\\a.txt", true, "C:\\Daten\\a.txt"},
        {"text:C:\\\\Daten;a.txt;b.txt", true, "C:\\Daten;a.txt;b.txt"},   // as it stands, also with ";"
        {"text:", true, ""},
        {"cancel", false, nullptr},
        {"2", false, nullptr},
        {"1", true, "brief.txt"},   // not a text: the preset
        {"", true, "brief.txt"},
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        const FileAnswer a = d.chooseFile(req);
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        // typed is optional, so its presence is checked apart from its text. This tells a refused
        // dialog (no name) from a confirmed "text:" answer (an empty name).
        EXPECT_EQ(a.typed.has_value(), c.typed != nullptr) << c.answers;
        if (c.typed) { EXPECT_EQ(a.typed.value_or(QString()), QString::fromUtf8(c.typed)) << c.answers; }
        // No case here asks for several files, so the file list stays empty and only typed carries
        // the name.
        EXPECT_TRUE(a.files.isEmpty());
    }

    // In the list, "\\," is an escaped comma, so "x,y.txt" is one answer and "cancel" is the next.
    // The save flag set on the request shows in the logged line.
    req.save = true;
    BatchDialogs d = answering("text:x\\,y.txt,cancel");
    d.chooseFile(req);
    // A default-built request logs its fallbacks: the title "Datei wählen", an empty default and
    // the "Alle Dateien|*.*" filter. A cancelled dialog logs the answer as null.
    d.chooseFile(FileRequest{});
    EXPECT_EQ(d.log().value(0),
              QString::fromUtf8(R"({"kind":"file","title":"Datei wählen","default":"brief.txt",)"
                                R"("filter":"Texte|*.txt|Ini|*.ini|","save":true,"multiple":false,"mustExist":false,)"
                                R"("answer":"x,y.txt"})"));
    EXPECT_EQ(d.log().value(1),
              QString::fromUtf8(R"({"kind":"file","title":"Datei wählen","default":"","filter":"Alle Dateien|*.*",)"
                                R"("save":false,"multiple":false,"mustExist":false,"answer":null})"));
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
    // An absolute text replaces the path and loses its trailing slash. A relative text is joined
    // to the start directory. An empty text gives the start directory without its slash. Only the
    // used-up list appends the suffix. Both refusals give an empty path.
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

    // The logged "default" is req.start, set only now, not req.directory. The field is empty
    // because this request never sets one.
    BatchDialogs d = answering("cancel");
    req.start = QStringLiteral("C:\\Alt\\");
    d.chooseDirectory(req);
    EXPECT_EQ(d.log().value(0),
              QString::fromUtf8(R"({"kind":"directory","title":"Bitte Verzeichnis wählen","text":"Wohin?",)"
                                R"("default":"C:\\Alt\\","field":"","answer":null})"));
}

// The folder browser and the group chooser take the text as it stands;
// used up, the start folder and the proposed group.
TEST(DialogsTest, FolderAndGroup) {
    // The brace lists fill the request fields in declaration order. The log below shows the
    // folder's first two as title and default and its list as patterns, and the group's as text,
    // default and items.
    FolderRequest folder{QStringLiteral("Ablage?"), QStringLiteral("C:\\Daten"), QStringLiteral("/d"),
                         QStringList{QStringLiteral("*.dat")}};
    GroupRequest group{QStringLiteral("Meine App"), QStringLiteral("Werkzeuge"),
                       QStringList{QStringLiteral("Spiele"), QStringLiteral("Zubehör")}};
    struct Case {
        const char* answers;
        bool confirmed;
        const char* folder;
        const char* group;
    };
    // Each case feeds both dialogs from one list, the folder dialog first. So "cancel,2" refuses
    // the folder with the first entry and the group with the second, and both then give empty
    // results.
    const Case cases[] = {
        {"text:D:\\\\Ablage,text:Spiele", true, "D:\\Ablage", "Spiele"},
        {"cancel,2", false, "", ""},
        {"", true, "C:\\Daten", "Werkzeuge"},
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        const DirectoryAnswer f = d.chooseFolder(folder);
        const TextAnswer g = d.chooseGroup(group);
        EXPECT_EQ(f.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(g.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(f.path, QString::fromUtf8(c.folder)) << c.answers;
        EXPECT_EQ(g.text, QString::fromUtf8(c.group)) << c.answers;
    }
    // The cancelled group chooser still logs its item list, with the answer as null.
    BatchDialogs d = answering("text:D:\\\\Ablage,cancel");
    d.chooseFolder(folder);
    d.chooseGroup(group);
    EXPECT_EQ(d.log().value(0), QString::fromUtf8(R"({"kind":"folder","title":"Ablage?","default":"C:\\Daten",)"
                                                  R"("patterns":["*.dat"],"answer":"D:\\Ablage"})"));
    EXPECT_EQ(d.log().value(1), QString::fromUtf8(R"({"kind":"group","text":"Meine App","default":"Werkzeuge",)"
                                                  R"("items":["Spiele","Zubehör"],"answer":null})"));
}

// With a check, each answer is typed into the path field: a refused path
// writes its boxes (which take no answer) and the next answer is typed.
TEST(DialogsTest, DirectoryDialogWithACheck) {
    DirectoryRequest req;
    req.prompt = QStringLiteral("Wohin?");
    req.directory = QStringLiteral("/daten/");
    req.field = QStringLiteral("C:\\Daten\\");
    QStringList checked;
    // The check records each text it is given and refuses any text that contains '?'. It wraps the
    // path in angle brackets, so an expected "<...>" shows the value went through the check, and
    // it adds one warning box for each refusal.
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
    // lines counts log entries. An accepted answer gives one dialog line. A refusal adds its
    // warning box and a second dialog line, three in all. With the list used up, the field is
    // checked as well and comes back bracketed.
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
    // The dialog line logs the raw typed text, not the bracketed path the check returns. The next
    // line is the warning box, with Icon::Warning written as "warning", buttons "ok" and the
    // answer 1, although the list had only the one entry.
    EXPECT_EQ(d.log()[0], QString::fromUtf8(R"({"kind":"directory","title":"Bitte Verzeichnis wählen","text":"Wohin?",)"
                                            R"("default":"/daten/","field":"C:\\Daten\\",)"
                                            R"("answer":"C:\\?"})"));
    EXPECT_EQ(d.log()[1], QString::fromUtf8(R"({"kind":"message","title":"Pfad","text":"ungültig: C:\\?",)"
                                            R"("icon":"warning","buttons":"ok","answer":1})"));

    // Nobody left to type, and the field itself refused: the dialog is cancelled.
    req.field = QStringLiteral("C:\\?");
    BatchDialogs stuck = answering("");
    EXPECT_FALSE(stuck.chooseDirectory(req).confirmed);
}

// Besides the given text, value and visibility, the line carries the caption "Status", a status of
// " " and a max of 100, which this view never sets. The quote marks in the text are escaped as \".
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
    // The fields in order are family, size, bold, italic, underline, strikeout and colour, so this
    // start font is Arial 10, bold, colour 255.
    const FontChoice start{QStringLiteral("Arial"), 10, true, false, false, false, 255};
    struct Case {
        const char* answers;
        bool confirmed;
        FontChoice font;
    };
    // An answer reads family;size;style letters. An empty family keeps the start family, and
    // "9\\,75" reaches the parser as "9,75", which gives 9.75. Style letters work in either case.
    // An unknown word such as "fett", or a size of 0, gives back the whole start font while still
    // confirming. The colour stays 255 in every case.
    const Case cases[] = {
        {"text:Courier New;12;I", true, {"Courier New", 12, false, true, false, false, 255}},
        {"text:;9\\,75;b;U;s", true, {"Arial", 9.75, true, false, true, true, 255}},
        {"text:Times", true, {"Times", 10, false, false, false, false, 255}},   // styles left out are off
        {"text:Arial;fett", true, start},                                       // not a font answer: default
        {"text:Arial;0", true, start},
        {"cancel", false, start},
        {"", true, start},
    };
    for (const Case& c : cases) {
        BatchDialogs d = answering(c.answers);
        FontAnswer a = d.chooseFont(FontRequest{start});
        EXPECT_EQ(a.confirmed, c.confirmed) << c.answers;
        EXPECT_EQ(a.font, c.font) << c.answers;
    }

    BatchDialogs d = answering("text:Courier;9.5;B;I;U;S,cancel");
    d.chooseFont(FontRequest{start});
    d.chooseFont(FontRequest{start});
    // The default is logged in answer form, "Arial;10;B", and a decimal point ("9.5") is accepted
    // as well as a comma.
    EXPECT_EQ(d.log().value(0), QStringLiteral(R"({"kind":"font","default":"Arial;10;B","answer":"Courier;9.5;B;I;U;S"})"));
    EXPECT_EQ(d.log().value(1), QStringLiteral(R"({"kind":"font","default":"Arial;10;B","answer":null})"));
}

TEST(DialogsTest, ColourDialog) {
    struct Case {
        const char* answers;
        bool confirmed;
        int colour;
    };
    // A "#RRGGBB" text is stored with its byte pairs reversed: #123456 gives 0x563412 and #0000FF
    // gives 0xFF0000. Surrounding spaces are trimmed. A decimal above 0xFFFFFF, five hex digits or
    // a negative number confirms but keeps the default 0x8040.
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

    BatchDialogs d = answering("text:255,cancel");
    d.chooseColour(ColourRequest{0x8040, {}});
    d.chooseColour(ColourRequest{0x8040, {}});
    // Colours are logged in decimal: 32832 is 0x8040.
    EXPECT_EQ(d.log().value(0), QStringLiteral(R"({"kind":"colour","default":32832,"answer":255})"));
    EXPECT_EQ(d.log().value(1), QStringLiteral(R"({"kind":"colour","default":32832,"answer":null})"));
}

TEST(DialogsTest, PrinterDialog) {
    // The fields in order are printer, copies, orientation, duplex, paper and dpi.
    const PrinterSetup start{QStringLiteral("PDF"), 1, 1, 1, 9, 300};
    struct Case {
        const char* answers;
        bool confirmed;
        PrinterSetup setup;
    };
    // After the printer name come words, either name=value or landscape/portrait, which set
    // orientation 2 or 1. The key COPIES shows that names match in either case. An empty name
    // keeps "PDF". Any word out of range, unknown or not a number gives back the whole start
    // setup, still confirmed.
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
    // The answer is logged as a full setup object, with the answer's changes applied over the
    // request's values.
    EXPECT_EQ(d.log().value(0),
              QStringLiteral(R"({"kind":"printer","printer":"PDF","copies":1,"orientation":1,"duplex":1,"paper":9,)"
                             R"("dpi":300,"answer":{"printer":"Laser","copies":1,"orientation":2,"duplex":1,)"
                             R"("paper":9,"dpi":300}})"));
}

// The directory dialog shows the tree's folders in their drive's form.
TEST(DialogsTest, WindowsFormOfNativePaths) {
    const QList<DriveRoot> drives{{u'C', QStringLiteral("/p/drive_c")}, {u'Z', QStringLiteral("/")},
                                  {u'D', QStringLiteral("/mnt/d")}};
    // The deepest matching root wins, whatever the list order: "/mnt/d/x" becomes D although Z's
    // root "/" is listed first and also matches. A root matches only whole path components.
    // Slashes turn into backslashes, and a relative path is returned unchanged.
    const char* const cases[][2] = {
        {"/p/drive_c", "C:\\"},
        {"/p/drive_c/Daten/neu", "C:\\Daten\\neu"},
        {"/mnt/d/x", "D:\\x"},
        {"/p/drive_cx", "Z:\\p\\drive_cx"},   // a longer name is no folder of the drive
        {"/", "Z:\\"},
        {"relativ", "relativ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsFormIn(drives, QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

// A "%1" in a text is the user's, not a place for the answer.
TEST(DialogsTest, MessageLineKeepsPercentSigns) {
    BatchDialogs d = answering("");
    MessageRequest box;
    box.title = QStringLiteral("%1");
    box.text = QStringLiteral("50%2 fertig");
    box.buttons = Buttons::OkCancel;
    // With the list empty, an OkCancel box returns kOk, which is logged as answer 1. The "%1" and
    // "%2" come through in the title and text untouched.
    EXPECT_EQ(d.message(box), kOk);
    EXPECT_EQ(d.log().value(0), QStringLiteral(R"({"kind":"message","title":"%1","text":"50%2 fertig",)"
                                               R"("icon":"none","buttons":"okcancel","answer":1})"));
}

// One list serves every dialog in the order they open.
TEST(DialogsTest, AnswersAreTakenInOrderAcrossKinds) {
    // The numeric entry 6 answers the YesNo box with kYes. A text answer to a default font request
    // sets only the family. A text to the directory dialog gives the path itself.
    BatchDialogs d = answering("6,text:Verdana,text:/x,cancel");
    MessageRequest box;
    box.buttons = Buttons::YesNo;
    EXPECT_EQ(d.message(box), kYes);
    EXPECT_EQ(d.chooseFont(FontRequest{}).font.family, QStringLiteral("Verdana"));
    EXPECT_EQ(d.chooseDirectory(DirectoryRequest{}).path, QStringLiteral("/x"));
    EXPECT_FALSE(d.chooseColour(ColourRequest{}).confirmed);
    // The list is used up here, so the YesNo box falls back to its default button. Five dialogs
    // were opened, and each wrote one log line.
    EXPECT_EQ(d.message(box), kYes);   // used up: the default button
    EXPECT_EQ(d.log().size(), 5);
}

}  // namespace
}  // namespace brenko
