// The current printer as the dialogs see it: selection by name (31
// characters, upper case compared) and the printer set-up dialog.
#include <gtest/gtest.h>

#include "core/PrinterChoice.h"
#include "core/Runtime.h"

namespace brenko {
namespace {

const QStringList kInstalled{QStringLiteral("PDF"), QStringLiteral("Laser im Büro"),
                             QStringLiteral("Ein Drucker mit einem sehr langen Namen A"),
                             QStringLiteral("Ein Drucker mit einem sehr langen Namen B")};

TEST(PrinterChoiceTest, MatchByName) {
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"PDF", 0},
        {"laser im büro", 1},                                  // upper case compared, umlauts too
        {"Ein Drucker mit einem sehr lang", 2},                // 31 characters: the first that matches
        {"Ein Drucker mit einem sehr langen Namen B", 2},      // differs only after 31 characters
        {"Ein Drucker mit einem sehr lan", -1},                // 30 characters
        {"Laser", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchPrinterName(kInstalled, QString::fromUtf8(c.name)), c.index) << c.name;
}

TEST(PrinterChoiceTest, SetUpDialog) {
    Runtime rt;
    rt.services.dialogs = std::make_unique<BatchDialogs>(
        *parseAnswerList(QStringLiteral("text:laser im büro;copies=2;landscape,text:Fehlt;copies=3,cancel")), nullptr);
    rt.printer.installed = [](Runtime&) { return kInstalled; };
    rt.printer.name = QStringLiteral("PDF");
    int changes = 0;
    rt.printer.changing = [&changes](Runtime&) { ++changes; };

    EXPECT_TRUE(PrinterSetupDialog(rt));
    EXPECT_EQ(rt.printer.name, QString::fromUtf8("Laser im Büro"));
    EXPECT_EQ(rt.printer.setup.copies, 2);
    EXPECT_EQ(rt.printer.setup.orientation, 2);
    EXPECT_EQ(changes, 1);
    // An unknown printer changes nothing but the settings.
    EXPECT_TRUE(PrinterSetupDialog(rt));
    EXPECT_EQ(rt.printer.name, QString::fromUtf8("Laser im Büro"));
    EXPECT_EQ(rt.printer.setup.copies, 3);
    EXPECT_EQ(changes, 1);
    // Cancelled: nothing changes.
    EXPECT_FALSE(PrinterSetupDialog(rt));
    EXPECT_EQ(rt.printer.setup.copies, 3);
    const QStringList& log = static_cast<BatchDialogs&>(rt.dialogs()).log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[1].startsWith(QString::fromUtf8(R"({"kind":"printer","printer":"Laser im Büro","copies":2,)"))) << log[1].toStdString();
}

}  // namespace
}  // namespace brenko
