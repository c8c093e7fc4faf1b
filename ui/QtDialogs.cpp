/*
 * Implements the runtime's DialogService with Qt dialogs: message boxes, text input, file and
 * folder choosers, font, colour and printer set-up dialogs, and popup menus. Values are converted
 * between the script's encodings (colour 0x00BBGGRR, duplex 1 to 3, orientation 1 or 2, 1-based
 * popup index) and Qt's. Each method builds its dialog on the stack, runs it modally with exec and
 * maps the result back. A cancelled chooser returns the request's values, or an empty answer.
 * makeQtDialogs installs Qt's German translation before the first service is built.
 */
#include "ui/QtDialogs.h"

#include <QColorDialog>
#include <QCursor>
#include <QMenu>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/F_Eingabe.h"
#include "ui/GroupDialog.h"
#include "ui/PathDialog.h"

namespace brenko {

namespace {

// Scripts write colours as 0x00BBGGRR, red in the low byte.
QColor toQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of toQColor, with alpha dropped. Example: red 0x12, green 0x34, blue 0x56 gives
// 0x563412.
int fromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// A Windows pattern list as Qt's filter text. "*.*" means every file there,
// while Qt would want a dot in the name.
QString qtFilter(const FileFilter& f) {
    // Example: description "Bilder" with patterns "*.bmp" and "*.*" gives "Bilder (*.bmp *)".
    QStringList patterns;
    for (const QString& p : f.patterns) patterns << (p == u"*.*" ? QStringLiteral("*") : p);
    return f.description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// Qt's own texts in its file, font, colour and print dialogs speak the
// runtime's language, German, whatever the user's locale.
void installGermanQtTexts() {
    static bool tried = false;
    // Without an application object yet, tried stays false, so a later call can still install the
    // texts.
    if (tried || !QCoreApplication::instance()) return;
    tried = true;
    // The translator is owned by the application and deleted right away when the German file
    // cannot be loaded.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// 2 is long side and 3 is short side; every other value means no duplex.
QPrinter::DuplexMode qtDuplex(int duplex) {
    switch (duplex) {
    case 2: return QPrinter::DuplexLongSide;
    case 3: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
    }
}

// Inverse of qtDuplex; any other Qt mode, such as automatic duplex, maps to 1.
int duplexOf(QPrinter::DuplexMode mode) {
    switch (mode) {
    case QPrinter::DuplexLongSide: return 2;
    case QPrinter::DuplexShortSide: return 3;
    default: return 1;
    }
}

class QtDialogs : public DialogService {
public:
    explicit QtDialogs(const ScreenMetrics& screen) : screen_(screen) {}

    int message(const MessageRequest& req) override {
        QMessageBox box;
        box.setWindowTitle(req.title);
        box.setText(req.text);
        switch (req.icon) {
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        if (req.systemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        std::vector<std::pair<QPushButton*, int>> map;
        // Buttons are created in the order answersOf gives. kNames is indexed by the answer code,
        // and Cancel and No take the reject role.
        for (int a : answersOf(req.buttons)) {
            static const char* const kNames[] = {"", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Ja", "&Nein"};
            auto role = (a == kCancel || a == kNo) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
            map.emplace_back(box.addButton(QString::fromUtf8(kNames[a]), role), a);
        }
        int def = req.defaultButton;
        // defaultButton is a position in that button order, not an answer code; out-of-range
        // values leave Qt's own default.
        if (def >= 0 && def < int(map.size())) box.setDefaultButton(map[size_t(def)].first);
        box.exec();
        for (auto& [b, a] : map)
            if (box.clickedButton() == b) return a;
        // Closed through the title bar: Cancel where there is one, else the only button.
        for (auto& [b, a] : map)
            if (a == kCancel) return kCancel;
        return map.front().second;
    }

    TextAnswer input(const InputRequest& req) override {
        // The "input" kind uses the F_Eingabe form; any other kind uses Qt's input dialog with
        // German button texts.
        if (req.kind == u"input") {
            F_Eingabe form;
            return form.ask(req.title, req.prompt, req.defaultText, req.password, screen_);
        }
        QInputDialog dlg;
        dlg.setWindowTitle(req.title);
        dlg.setLabelText(req.prompt);
        dlg.setTextValue(req.defaultText);
        dlg.setOkButtonText(QStringLiteral("OK"));
        dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
        if (req.password) dlg.setTextEchoMode(QLineEdit::Password);
        bool ok = dlg.exec() == QDialog::Accepted;
        // A cancelled dialog gives an empty text, whatever the default was.
        return TextAnswer{ok, ok ? dlg.textValue() : QString()};
    }

    FileAnswer chooseFile(const FileRequest& req) override {
        QFileDialog dlg;
        // The non-native dialog is needed for the German labels set below to apply.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setWindowTitle(req.title);
        dlg.setAcceptMode(req.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Several files only when opening; mustExist applies only to opening, since saving may
        // name a new file.
        if (req.multiple && !req.save) dlg.setFileMode(QFileDialog::ExistingFiles);
        else dlg.setFileMode(req.mustExist && !req.save ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setDirectory(req.directory.isEmpty() ? QDir::currentPath() : req.directory);
        // The list shows the descriptions as the script wrote them.
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        QStringList filters;
        for (const FileFilter& f : parseFileFilters(req.filter)) filters << qtFilter(f);
        if (!filters.isEmpty()) dlg.setNameFilters(filters);
        // The preset's name without its folder; one no file can have is
        // left out, as the dialog would refuse it.
        const QString preset = req.fileName.mid(std::max(req.fileName.lastIndexOf(u'\\'), req.fileName.lastIndexOf(u'/')) + 1);
        static const QRegularExpression invalid(QStringLiteral("[*?\"<>|]"));
        if (!preset.isEmpty() && !preset.contains(invalid)) dlg.selectFile(preset);
        dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
        dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Datei&name:"));
        dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Datei&typ:"));
        dlg.setLabelText(QFileDialog::Accept, req.save ? QStringLiteral("&Speichern") : QStringLiteral("Ö&ffnen"));
        dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
        if (dlg.exec() != QDialog::Accepted) return FileAnswer{};
        FileAnswer a;
        a.confirmed = true;
        a.files = dlg.selectedFiles();
        return a;
    }

    DirectoryAnswer chooseDirectory(const DirectoryRequest& req) override {
        // Delegates to PathDlg, which is given this service as well.
        PathDlg dlg(req, *this);
        return dlg.ask(screen_);
    }

    // The folder browser: a tree of folders with the prompt above it and the
    // chosen folder's path below.
    DirectoryAnswer chooseFolder(const FolderRequest& req) override {
        QDialog box;
        box.setObjectName(QStringLiteral("Ordnerwahl"));
        box.setWindowTitle(QStringLiteral("Ordner suchen"));
        auto* layout = new QVBoxLayout(&box);
        auto* prompt = new QLabel(req.title, &box);
        prompt->setObjectName(QStringLiteral("prompt"));
        prompt->setTextFormat(Qt::PlainText);
        prompt->setWordWrap(true);
        prompt->setVisible(!req.title.isEmpty());
        layout->addWidget(prompt);
        auto* chooser = new QFileDialog(&box);
        // The file dialog is embedded as a plain widget inside the box rather than shown as its
        // own window.
        chooser->setWindowFlags(Qt::Widget);
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        chooser->setOption(QFileDialog::ShowDirsOnly);
        chooser->setFileMode(QFileDialog::Directory);
        chooser->setDirectory(req.directory.isEmpty() ? QDir::currentPath() : req.directory);
        chooser->setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
        chooser->setLabelText(QFileDialog::FileName, QStringLiteral("Ordner:"));
        chooser->setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
        chooser->setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
        layout->addWidget(chooser);
        auto* status = new QLabel(&box);
        status->setObjectName(QStringLiteral("status"));
        status->setTextFormat(Qt::PlainText);
        layout->addWidget(status);
        // The status line follows both the folder entered and the item under the cursor.
        QObject::connect(chooser, &QFileDialog::directoryEntered, status, &QLabel::setText);
        QObject::connect(chooser, &QFileDialog::currentChanged, status, &QLabel::setText);
        status->setText(chooser->directory().absolutePath());
        // The chooser's OK and Cancel end the outer box with the same result code.
        QObject::connect(chooser, &QDialog::finished, &box, &QDialog::done);
        for (;;) {
            chooser->show();   // finishing hid it
            if (box.exec() != QDialog::Accepted) return DirectoryAnswer{};
            const QString dir = chooser->selectedFiles().value(0);
            // With patterns only a folder holding a matching file is taken.
            if (req.patterns.isEmpty() || !QDir(dir).entryList(req.patterns, QDir::Files).isEmpty())
                return DirectoryAnswer{true, QDir::cleanPath(dir)};
            // A folder without a matching file is entered, and the chooser is shown again.
            chooser->setDirectory(dir);
        }
    }

    TextAnswer chooseGroup(const GroupRequest& req) override {
        F_SelGroup dlg(req);
        return dlg.ask(screen_);
    }

    FontAnswer chooseFont(const FontRequest& req) override {
        // Starts from Qt's default font and overrides only the family and size that are set; the
        // style flags are always taken.
        QFont start;
        if (!req.font.family.isEmpty()) start.setFamily(req.font.family);
        if (req.font.size > 0) start.setPointSizeF(req.font.size);
        start.setBold(req.font.bold);
        start.setItalic(req.font.italic);
        start.setUnderline(req.font.underline);
        start.setStrikeOut(req.font.strikeout);
        QFontDialog dlg(start);
        dlg.setWindowTitle(QStringLiteral("Schriftart"));
        if (dlg.exec() != QDialog::Accepted) return FontAnswer{false, req.font};
        const QFont f = dlg.selectedFont();
        // Qt's font dialog offers no colour: it stays as requested.
        FontChoice chosen = req.font;
        chosen.family = f.family();
        chosen.size = f.pointSizeF();
        chosen.bold = f.bold();
        chosen.italic = f.italic();
        chosen.underline = f.underline();
        chosen.strikeout = f.strikeOut();
        return FontAnswer{true, chosen};
    }

    ColourAnswer chooseColour(const ColourRequest& req) override {
        // The custom colour slots are static in QColorDialog, so these colours stay for later
        // dialogs; extra colours beyond Qt's count are ignored.
        const int slots = std::min(int(req.customColours.size()), QColorDialog::customCount());
        for (int i = 0; i < slots; ++i) QColorDialog::setCustomColor(i, toQColor(req.customColours[i]));
        QColorDialog dlg(toQColor(req.colour));
        dlg.setWindowTitle(QStringLiteral("Farbe"));
        if (dlg.exec() != QDialog::Accepted) return ColourAnswer{false, req.colour};
        return ColourAnswer{true, fromQColor(dlg.selectedColor())};
    }

    PrinterAnswer setUpPrinter(const PrinterRequest& req) override {
        const PrinterSetup& s = req.setup;
        QPrinter printer;
        if (!s.printer.isEmpty()) printer.setPrinterName(s.printer);
        // At least one copy; orientation 2 means landscape, anything else portrait.
        printer.setCopyCount(std::max(1, s.copies));
        printer.setPageOrientation(s.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer.setDuplex(qtDuplex(s.duplex));
        if (s.paperSize > 0) {
            // paperSize is read as a Windows paper id; an id Qt does not know leaves the printer's
            // default size.
            const QPageSize size(QPageSize::id(s.paperSize));
            if (size.isValid()) printer.setPageSize(size);
        }
        QPrintDialog dlg(&printer);
        dlg.setWindowTitle(QStringLiteral("Drucker einrichten"));
        // The set-up form: printer, copies and paper, no page range; a file
        // stands in where no printer is set up.
        dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        if (dlg.exec() != QDialog::Accepted) return PrinterAnswer{false, s};
        PrinterSetup chosen = s;   // Qt's print dialog offers no print quality
        chosen.printer = printer.printerName();
        chosen.copies = printer.copyCount();
        chosen.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
        chosen.duplex = duplexOf(printer.duplex());
        // Only a size with a Windows id replaces paperSize; otherwise the requested one stays.
        if (const int id = printer.pageLayout().pageSize().windowsId(); id > 0) chosen.paperSize = id;
        return PrinterAnswer{true, chosen};
    }

    int popup(const PopupRequest& req) override {
        QMenu menu;
        std::vector<QAction*> actions;
        actions.reserve(size_t(req.items.size()));
        for (const PopupEntry& e : req.items) {
            // Separators are entries too, so they count in the returned index.
            QAction* a = e.separator ? menu.addSeparator() : menu.addAction(e.text);
            a->setCheckable(e.checked);
            a->setChecked(e.checked);
            a->setEnabled(e.enabled);
            actions.push_back(a);
        }
        // The choice as the menu reports it, however the item was triggered.
        QAction* chosen = nullptr;
        QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* a) { chosen = a; });
        if (QAction* a = menu.exec(QCursor::pos())) chosen = a;
        const auto it = std::find(actions.begin(), actions.end(), chosen);
        // Returns the 1-based position among the entries, or 0 when nothing was chosen. Example:
        // entries A, separator, B with B chosen gives 3.
        return it == actions.end() ? 0 : int(it - actions.begin()) + 1;
    }

private:
    ScreenMetrics screen_;
};

}  // namespace

std::unique_ptr<DialogService> makeQtDialogs(const ScreenMetrics& screen) {
    // Runs before the service exists, so its dialogs use the German texts once they can be loaded.
    installGermanQtTexts();
    return std::make_unique<QtDialogs>(screen);
}

}  // namespace brenko
