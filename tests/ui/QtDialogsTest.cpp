// The Qt dialog service's file, directory, font, colour and printer dialogs:
// what they start with and what they hand back when the user confirms or
// cancels. Each dialog is acted on once it is open and modal.
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QToolButton>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/Printers.h"
#include "ui/GroupDialog.h"
#include "ui/PathDialog.h"
#include "ui/QtDialogs.h"

namespace brenko {
namespace {

// Queues the act on the event loop instead of running it now, so it can be set up before the
// dialog call that blocks; it fires once that call's modal dialog runs its own event loop. If the
// active modal widget is missing or of another type, the failure is recorded and that widget is
// closed.
template <class Dialog>
void whenOpen(const std::function<void(Dialog&)>& act) {
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        // qobject_cast returns null both for a missing modal widget and for one of another class,
        // so one check covers both cases.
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

// Each test gets a fresh temporary folder holding two empty files, a.txt and b.log, and its own
// dialog service from makeQtDialogs.
class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder and everything written into it are removed when the fixture is destroyed.
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : {"a.txt", "b.log"}) {
            QFile f(dir_.filePath(QString::fromUtf8(name)));
            // Opening for writing creates the empty file, and the QFile closes it when it leaves
            // the loop body.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir_;
    std::unique_ptr<DialogService> dialogs_ = makeQtDialogs();
};

// A file request is checked twice: once for what the dialog shows and once for what chooseFile
// returns after accept, reject or a save.
TEST_F(QtDialogsTest, FileDialog) {
    FileRequest req;
    req.directory = dir_.path();
    req.fileName = QStringLiteral("C:\\Irgendwo\\a.txt");   // the name without its folder is preselected
    // Description and pattern alternate between pipes, and a trailing pipe ends the list:
    // "Text|*.txt|Alle|*.*|" becomes the two Qt name filters "Text (*.txt)" and "Alle (*)", with
    // "*.*" turned into "*".
    req.filter = QStringLiteral("Text|*.txt|Alle|*.*|");
    req.mustExist = true;
    QStringList shown;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // The act captures the test's locals by reference, which is sound because it runs inside
    // chooseFile while they are still alive.
    whenOpen<QFileDialog>([&](QFileDialog& d) {
        shown << d.windowTitle() << d.labelText(QFileDialog::Accept) << d.nameFilters();
        mode = d.fileMode();
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
        // Accepting without typing anything takes the preselected "a.txt" inside req.directory, so
        // the answer is path("a.txt").
        accept(d);
    });
    FileAnswer a = dialogs_->chooseFile(req);
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Datei wählen"), QString::fromUtf8("Ö&ffnen"),
                                  QStringLiteral("Text (*.txt)"), QStringLiteral("Alle (*)")}));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(a.confirmed);
    EXPECT_FALSE(a.typed.has_value());
    EXPECT_EQ(a.files, QStringList{path("a.txt")});

    // Several files; a save dialog takes a new name.
    req.multiple = true;
    // Once multiple is set, the mode becomes ExistingFiles; rejecting the dialog gives an answer
    // that is not confirmed.
    whenOpen<QFileDialog>([&](QFileDialog& d) {
        mode = d.fileMode();
        d.reject();
    });
    EXPECT_FALSE(dialogs_->chooseFile(req).confirmed);
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    req.multiple = false;
    // In save mode the accept label becomes "&Speichern" and the mode AnyFile, so the new name
    // neu.txt is accepted even though it does not exist yet.
    req.save = true;
    req.fileName = QStringLiteral("neu.txt");
    whenOpen<QFileDialog>([&](QFileDialog& d) {
        shown = QStringList{d.labelText(QFileDialog::Accept)};
        mode = d.fileMode();
        accept(d);
    });
    a = dialogs_->chooseFile(req);
    EXPECT_EQ(shown, QStringList{QStringLiteral("&Speichern")});
    EXPECT_EQ(mode, QFileDialog::AnyFile);
    EXPECT_EQ(a.files, QStringList{path("neu.txt")});
}

// PathDlg: the drive list, the tree and the path field, which follows the
// tree; OK hands the field to the check and stays open while it refuses.
TEST_F(QtDialogsTest, DirectoryDialog) {
    // This subfolder is the one the tree later moves to through showDirectory.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    DirectoryRequest req;
    req.prompt = QStringLiteral("Wohin damit?");
    req.directory = dir_.path();
    req.suffix = QStringLiteral("Neu");
    req.field = QStringLiteral("C:\\Neu\\");
    // With two drives the drive list shows a count of 2. Drive C stands for the temporary folder,
    // so the folder path("sub") appears in the field as "C:\sub\" followed by the suffix.
    req.drives = {{u'C', dir_.path()}, {u'Z', QStringLiteral("/")}};
    QStringList checked;
    // The check records every text it is handed and refuses any that contains '?', attaching a
    // warning notice that the dialog shows as a message box.
    req.check = [&checked](const QString& typed) {
        checked << typed;
        PathVerdict v;
        v.valid = !typed.contains(u'?');
        v.path = typed;
        if (!v.valid) v.notices << MessageRequest{QStringLiteral("ungültig"), QStringLiteral("Pfad"), Icon::Warning};
        return v;
    };
    QStringList shown;
    // The dialog is caught as a plain QDialog and then cast. If the ASSERT fails, it leaves only
    // this lambda, not the test.
    whenOpen<QDialog>([&](QDialog& box) {
        auto* dlg = dynamic_cast<PathDlg*>(&box);
        ASSERT_TRUE(dlg);
        shown << dlg->windowTitle() << dlg->Label1->text() << dlg->B_Netz->toolTip() << dlg->Text1->text()
              << QString::number(dlg->Drive1->count()) << dlg->Label2->text();
        // The tree moves: the field follows with the suffix.
        dlg->showDirectory(path("sub"));
        shown << dlg->Text1->text();
        // A refused path shows its box and the dialog stays.
        dlg->Text1->setText(QStringLiteral("C:\\?"));
        whenOpen<QMessageBox>([&](QMessageBox& m) {
            shown << m.text();
            m.accept();
            // dlg is captured by value because this step runs after the outer lambda has returned,
            // once the path dialog's own loop is running again.
            QTimer::singleShot(0, [&, dlg] {
                shown << QString::number(dlg->isVisible());
                dlg->Text1->setText(QStringLiteral("C:\\Gut\\"));
                dlg->B_OK->click();
            });
        });
        dlg->B_OK->click();
    });
    DirectoryAnswer a = dialogs_->chooseDirectory(req);
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Bitte Verzeichnis wählen"), QStringLiteral("Wohin damit?"),
                                  QStringLiteral("Direktauswahl mit Netzwerk"), QStringLiteral("C:\\Neu\\"),
                                  QStringLiteral("2"), QStringLiteral("Verzeichnis:"), QStringLiteral("C:\\sub\\Neu\\"),
                                  QStringLiteral("ungültig"), QStringLiteral("1")}));
    // The check runs once for each OK click, in order, with the field's text as it stood at that
    // moment.
    EXPECT_EQ(checked, (QStringList{QStringLiteral("C:\\?"), QStringLiteral("C:\\Gut\\")}));
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.path, QStringLiteral("C:\\Gut\\"));

    // The cancel button alone ends the dialog without confirming it.
    whenOpen<QDialog>([](QDialog& box) { dynamic_cast<PathDlg&>(box).B_Abbruch->click(); });
    EXPECT_FALSE(dialogs_->chooseDirectory(req).confirmed);
}

// The folder browser: the prompt above the tree; with patterns a folder
// without a matching file is not taken and the browser opens again.
TEST_F(QtDialogsTest, FolderBrowser) {
    // The folder "leer" holds no file that matches the patterns, so accepting it there is not
    // enough.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("leer")));
    FolderRequest req;
    req.title = QStringLiteral("Wo liegen die Daten?");
    req.directory = path("leer");
    // The folder accepted in the end contains only a.txt and b.log, so the expected confirmation
    // relies on b.log counting as a match for "*.LOG".
    req.patterns = QStringList{QStringLiteral("*.LOG"), QStringLiteral("*.dat")};
    int opened = 0;
    QString prompt;
    whenOpen<QDialog>([&](QDialog& box) {
        ++opened;
        // The prompt label is found by its object name "prompt" inside the browser dialog.
        prompt = box.findChild<QLabel*>(QStringLiteral("prompt"))->text();
        // This first accept is refused and the browser opens again, which the nested whenOpen
        // catches; the counter then shows two openings.
        accept(*box.findChild<QFileDialog*>());
        whenOpen<QDialog>([&](QDialog& again) {
            ++opened;
            auto* chooser = again.findChild<QFileDialog*>();
            chooser->setDirectory(dir_.path());
            accept(*chooser);
        });
    });
    DirectoryAnswer a = dialogs_->chooseFolder(req);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(prompt, req.title);
    EXPECT_TRUE(a.confirmed);
    // The answer is the folder path passed through QDir::cleanPath.
    EXPECT_EQ(a.path, QDir::cleanPath(dir_.path()));

    // Rejecting the embedded file dialog cancels the whole browser.
    whenOpen<QDialog>([](QDialog& box) { box.findChild<QFileDialog*>()->reject(); });
    EXPECT_FALSE(dialogs_->chooseFolder(req).confirmed);
}

// F_SelGroup: the proposed group is the text and selects its entry; a
// picked entry becomes the text.
TEST_F(QtDialogsTest, GroupChooser) {
    // The request is made of the application's name, a proposed group written in lower case and
    // the list of groups.
    const GroupRequest req{QStringLiteral("Meine App"), QStringLiteral("spiele"),
                           QStringList{QStringLiteral("Autostart"), QStringLiteral("Spiele"), QStringLiteral("Zubehör")}};
    QStringList shown;
    whenOpen<QDialog>([&](QDialog& box) {
        auto* dlg = dynamic_cast<F_SelGroup*>(&box);
        ASSERT_TRUE(dlg);
        // The expected values show that Label2 carries the application name in bold, and that the
        // proposal "spiele" stays as the text while it selects row 1, "Spiele", whose letters
        // differ only in case.
        shown << dlg->windowTitle() << dlg->Label1->text() << dlg->Label2->text()
              << QString::number(dlg->Label2->font().bold()) << dlg->Text1->text()
              << QString::number(dlg->List1->currentRow()) << dlg->B_Weiter->text();
        // Picking row 2 puts "Zubehör" into the text before Weiter confirms it.
        dlg->List1->setCurrentRow(2);
        dlg->B_Weiter->click();
    });
    TextAnswer a = dialogs_->chooseGroup(req);
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Gruppe wählen"), QString::fromUtf8("&Bitte eine Gruppe für"),
                                  QStringLiteral("Meine App"), QStringLiteral("1"), QStringLiteral("spiele"),
                                  QStringLiteral("1"), QStringLiteral("&Weiter")}));
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.text, QString::fromUtf8("Zubehör"));

    // Closing the window counts as cancelling, and the answer's text is then empty.
    whenOpen<QDialog>([](QDialog& box) { box.close(); });
    a = dialogs_->chooseGroup(req);
    EXPECT_FALSE(a.confirmed);
    EXPECT_EQ(a.text, QString());
}

TEST_F(QtDialogsTest, FontDialog) {
    // The colour travels through unchanged, while the dialog only edits size, underline and
    // strike-out; the family and the italic flag come back as they went in.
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
    // Colours are numbers with red in the low byte and blue in the high byte. The first value,
    // 0x0000FF, is the starting colour (red), and the list fills the custom colours (0xFF0000
    // becomes blue in slot 0). Picking QColor(0x10, 0x20, 0x30) therefore comes back as 0x302010.
    ColourAnswer a = dialogs_->chooseColour(ColourRequest{0x0000FF, {0xFF0000}});
    EXPECT_EQ(shown, QColor(Qt::red));
    // On failure, the button texts found are printed joined by '|'.
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(u'|').toStdString();
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::blue));
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.colour, 0x302010);

    whenOpen<QColorDialog>([](QColorDialog& d) { d.reject(); });
    // An empty custom list is also accepted; rejecting gives an answer that is not confirmed.
    ColourAnswer cancelled = dialogs_->chooseColour(ColourRequest{0x0000FF, {}});
    EXPECT_FALSE(cancelled.confirmed);
}

TEST_F(QtDialogsTest, PrinterDialog) {
    // The printer name is empty. The other five values are expected back unchanged in copies,
    // orientation, duplex, paperSize and dpi, in that order.
    const PrinterSetup start{QString(), 2, 2, 1, 9, 300};
    // Accepting without any change must hand every starting value back.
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
