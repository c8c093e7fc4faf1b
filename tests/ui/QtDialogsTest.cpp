// The Qt dialog service's file, directory, font, colour and printer dialogs:
// what they start with and what they hand back when the user confirms or
// cancels. Each dialog is acted on once it is open and modal.
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/Printers.h"
#include "ui/QtDialogs.h"

namespace brenko {
namespace {

template <class Dialog>
void whenOpen(const std::function<void(Dialog&)>& act) {
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dlg = qobject_cast<Dialog*>(modal);
        if (!dlg) {
            ADD_FAILURE() << "not the dialog expected: " << (modal ? modal->metaObject()->className() : "none");
            if (modal) modal->close();   // the test fails instead of waiting forever
            return;
        }
        act(*dlg);
    });
}

// Through QDialog, where it is public, reaching the dialog's own accept.
void accept(QDialog& d) { d.accept(); }

class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : {"a.txt", "b.log"}) {
            QFile f(dir_.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir_;
    std::unique_ptr<DialogService> dialogs_ = makeQtDialogs();
};

TEST_F(QtDialogsTest, FileDialog) {
    FileRequest req;
    req.directory = dir_.path();
    req.fileName = QStringLiteral("a.txt");
    req.filters = parseFileFilters(QStringLiteral("Text|*.txt|Alle|*.*"));
    req.filterIndex = 1;
    req.mustExist = true;
    QStringList shown;
    whenOpen<QFileDialog>([&](QFileDialog& d) {
        shown << d.windowTitle() << d.labelText(QFileDialog::Accept) << d.selectedNameFilter() << d.nameFilters();
        accept(d);
    });
    FileAnswer a = dialogs_->chooseFile(req);
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Datei wählen"), QString::fromUtf8("Ö&ffnen"),
                                  QStringLiteral("Alle"), QStringLiteral("Text (*.txt)"), QStringLiteral("Alle (*)")}));
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.files, QStringList{path("a.txt")});
    EXPECT_EQ(a.filterIndex, 1);

    // A save dialog adds the default extension to a typed name.
    req.save = true;
    req.fileName = QStringLiteral("neu");
    req.defaultExtension = QStringLiteral("txt");
    whenOpen<QFileDialog>([&](QFileDialog& d) {
        d.selectNameFilter(QStringLiteral("Text (*.txt)"));
        accept(d);
    });
    a = dialogs_->chooseFile(req);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.files, QStringList{path("neu.txt")});
    EXPECT_EQ(a.filterIndex, 0);

    whenOpen<QFileDialog>([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs_->chooseFile(req).confirmed);
}

TEST_F(QtDialogsTest, DirectoryDialog) {
    DirectoryRequest req;
    req.prompt = QStringLiteral("Wohin damit?");
    req.directory = dir_.path();
    req.suffix = QStringLiteral("Neu");
    QStringList shown;
    whenOpen<QDialog>([&](QDialog& box) {
        auto* prompt = box.findChild<QLabel*>(QStringLiteral("prompt"));
        auto* chooser = box.findChild<QFileDialog*>();
        ASSERT_TRUE(prompt && chooser);
        shown << box.windowTitle() << prompt->text() << chooser->labelText(QFileDialog::Accept);
        accept(*chooser);
    });
    DirectoryAnswer a = dialogs_->chooseDirectory(req);
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Bitte Verzeichnis wählen"), QStringLiteral("Wohin damit?"),
                                  QStringLiteral("&OK")}));
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.path, path("Neu"));

    whenOpen<QDialog>([](QDialog& box) { box.findChild<QFileDialog*>()->reject(); });
    EXPECT_FALSE(dialogs_->chooseDirectory(req).confirmed);

    // With patterns a directory without a matching file is not taken: the
    // dialog opens again.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("leer")));
    req.directory = path("leer");
    req.patterns = QStringList{QStringLiteral("*.LOG"), QStringLiteral("*.dat")};
    int opened = 0;
    whenOpen<QDialog>([&](QDialog& box) {
        ++opened;
        accept(*box.findChild<QFileDialog*>());
        whenOpen<QDialog>([&](QDialog& again) {
            ++opened;
            auto* chooser = again.findChild<QFileDialog*>();
            chooser->setDirectory(dir_.path());
            accept(*chooser);
        });
    });
    a = dialogs_->chooseDirectory(req);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.path, path("Neu"));
}

TEST_F(QtDialogsTest, FontDialog) {
    const FontChoice start{QApplication::font().family(), 14, false, true, true, false, 0x336699};
    whenOpen<QFontDialog>([](QFontDialog& d) {
        QFont f = d.currentFont();
        f.setPointSize(11);
        f.setUnderline(false);
        f.setStrikeOut(true);
        d.setCurrentFont(f);
        accept(d);
    });
    FontAnswer a = dialogs_->chooseFont(FontRequest{start});
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.font.family, start.family);
    EXPECT_EQ(a.font.size, 11);
    EXPECT_TRUE(a.font.italic);
    EXPECT_FALSE(a.font.underline);
    EXPECT_TRUE(a.font.strikeout);
    EXPECT_EQ(a.font.colour, 0x336699);   // not Qt's to choose

    whenOpen<QFontDialog>([](QFontDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs_->chooseFont(FontRequest{start}).confirmed);
}

TEST_F(QtDialogsTest, ColourDialog) {
    QColor shown;
    QStringList buttons;
    whenOpen<QColorDialog>([&](QColorDialog& d) {
        shown = d.currentColor();
        for (const QPushButton* b : d.findChildren<QPushButton*>()) buttons << b->text();
        d.setCurrentColor(QColor(0x10, 0x20, 0x30));
        accept(d);
    });
    ColourAnswer a = dialogs_->chooseColour(ColourRequest{0x0000FF, {0xFF0000}});
    EXPECT_EQ(shown, QColor(Qt::red));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(u'|').toStdString();
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::blue));
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.colour, 0x302010);

    whenOpen<QColorDialog>([](QColorDialog& d) { d.reject(); });
    ColourAnswer cancelled = dialogs_->chooseColour(ColourRequest{0x0000FF, {}});
    EXPECT_FALSE(cancelled.confirmed);
}

TEST_F(QtDialogsTest, PrinterDialog) {
    const PrinterSetup start{QString(), 2, 2, 1, 9, 300};
    whenOpen<QPrintDialog>([](QPrintDialog& d) { d.accept(); });
    PrinterAnswer a = dialogs_->setUpPrinter(PrinterRequest{start});
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.setup.copies, 2);
    EXPECT_EQ(a.setup.orientation, 2);
    EXPECT_EQ(a.setup.duplex, 1);
    EXPECT_EQ(a.setup.paperSize, 9);
    EXPECT_EQ(a.setup.dpi, 300);

    whenOpen<QPrintDialog>([](QPrintDialog& d) { d.reject(); });
    EXPECT_FALSE(dialogs_->setUpPrinter(PrinterRequest{start}).confirmed);
}

}  // namespace
}  // namespace brenko
