/*
 * Implements the script commands for the file, program-group and font choosers and the placeholder
 * readers for the colour and folder choosers. Each builds a request from its argument, shows the
 * dialog through rt.dialogs() while a DefaultPointer is held, and writes the answer into script
 * variables. Commands check rt.run.ended after reading options and again after the dialog, and
 * return without writing once the program has ended. Native paths coming back from dialogs are
 * turned into their Windows form before scripts see them.
 */
#include "ui/DialogCommands.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <algorithm>

#include "core/FileLookup.h"
#include "core/ProgramEnd.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "platform/DirScan.h"
#include "platform/MimeApps.h"
#include "platform/Text.h"
#include "ui/StatusWindow.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/NumberText.h"
#include "core/Variables.h"

namespace brenko {

namespace {

// Read as the starting size when the font chooser has no target, and written with the chosen size
// after every confirmed choice.
const QString kFontSizeVar = QStringLiteral("Schriftgröße");

// A Windows path's folder as a native directory that exists, or empty.
QString nativeFolderOf(Runtime& rt, const QString& path) {
    // The later of the last backslash and the last slash, so mixed separators work: "C:\a/b.txt"
    // splits after index 4, giving the folder "C:\a/".
    const qsizetype sep = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    // A bare file name has no folder, so the dialog keeps its default directory.
    if (sep < 0) return QString();
    const QString native = rt.paths().toNative(path.left(sep + 1));
    // A folder that maps to no native path or does not exist gives empty, and the caller keeps its
    // own directory.
    return !native.isEmpty() && QFileInfo(native).isDir() ? native : QString();
}

// A path as scripts see it: a native one in its Windows form.
QString windowsForm(Runtime& rt, const QString& path) {
    // Only a path starting with "/" is converted; anything else comes back unchanged.
    return path.startsWith(u'/') ? rt.paths().toWindows(path) : path;
}

// 24: VAR=OPTIONS
int cmdChooseFile(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    const QString& options = nv.value;
    FileRequest req;
    req.directory = rt.paths().toNative(rt.paths().currentDir());
    bool found = false;
    // The title replaces the request's default only when option T is present and non-empty.
    if (const QString title = GetSingleOption(rt, options, u'T', false, &found); found && !title.isEmpty())
        req.title = title;
    req.fileName = GetSingleOption(rt, options, u'V');
    req.filter = BuildFileFilter(GetSingleOption(rt, options, u'E'));
    req.mustExist = SingleOptionPresent(rt, options, u'M');
    req.multiple = SingleOptionPresent(rt, options, u'U');
    req.save = SingleOptionPresent(rt, options, u'S');
    const bool emptyOnCancel = SingleOptionPresent(rt, options, u'C');
    // Reading the options evaluates them with the runtime, which can end the program; nothing is
    // shown then.
    if (rt.run.ended) return 0;
    // A preset with a folder starts the dialog there.
    if (const QString folder = nativeFolderOf(rt, req.fileName); !folder.isEmpty()) req.directory = folder;

    FileAnswer a;
    {
        // The pointer guard lives only for the dialog call, so it is released before any variable
        // is written.
        DefaultPointer pointer(rt.windowSystem());
        a = rt.dialogs().chooseFile(req);
    }
    if (rt.run.ended) return 0;
    // A dialog error is checked before the answer's confirmed flag, so a failed dialog never
    // reaches the cancel handling.
    if (a.error != 0) {
        // A dialog that failed is an error to report, not a cancel.
        SetError(rt, a.error);
        ReportError(rt, req.title, QStringLiteral("Fehler"));
        return 0;
    }
    // Without option C, a cancel ends the whole program with the user-abort reason instead of
    // writing the variable.
    if (!a.confirmed) {
        if (emptyOnCancel) {
            SetVar(rt, nv.name, QString());
            return 0;
        }
        rt.run.endReason = kEndUserAbort;
        EndProgram(rt, 0);
        return 0;
    }
    QString result;
    // Text typed into the dialog is taken as it stands, without path conversion.
    if (a.typed) {
        result = *a.typed;
    } else if (a.files.size() == 1) {
        result = windowsForm(rt, a.files.front());
    } else if (!a.files.isEmpty()) {
        // Several files: their folder, then the names, separated by ";".
        const QString first = a.files.front();
        // Taking at least one character keeps the root: "/b.txt" gives "/" rather than an empty
        // folder. For "/home/u/a.txt" and "/home/u/b.txt" the result is the Windows form of
        // "/home/u", then ";a.txt;b.txt".
        QString folder = windowsForm(rt, first.left(std::max<qsizetype>(first.lastIndexOf(u'/'), 1)));
        QStringList parts{folder};
        for (const QString& f : a.files) parts << f.mid(f.lastIndexOf(u'/') + 1);
        result = parts.join(u';');
    }
    // Any NUL character in the result becomes ";", the same separator used between several files.
    result.replace(QChar(0), u';');
    SetVar(rt, nv.name, result);
    return 0;
}

// 42: VAR=NAME|GROUP
int cmdChooseGroup(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    // Only the first bar splits: the text before it is the prompt and the rest is the group, so a
    // group may itself contain bars.
    const qsizetype bar = nv.value.indexOf(u'|');
    GroupRequest req;
    req.text = bar < 0 ? nv.value : nv.value.left(bar);
    req.group = bar < 0 ? QString() : nv.value.mid(bar + 1);
    req.items = ProgramGroups(rt);
    TextAnswer a;
    {
        DefaultPointer pointer(rt.windowSystem());
        a = rt.dialogs().chooseGroup(req);
    }
    if (rt.run.ended) return 0;
    // Unlike the file chooser, a cancel here only empties the variable.
    SetVar(rt, nv.name, a.confirmed ? a.text : QString());
    return 0;
}

// What the font chooser takes its font from and gives it to.
struct FontTarget {
    // Guarded pointers become null if the window or element is deleted while the dialog is open;
    // the apply step checks them.
    enum Kind { None, Printer, Window, Element } kind = None;
    QPointer<ViewWindow> window;
    QPointer<QWidget> element;
};

// "DRUCKER", "ANZEIGE", "ANZEIGE(name)", an element name, optionally after
// ".ELEMENT " and after one of the window forms. "ANZEIGE(name)" makes that
// window current, as its lookup does, whatever follows.
FontTarget fontTarget(Runtime& rt, const QString& text) {
    FontTarget t;
    const QString written = TrimBlanks(text);
    QString rest = upper(written);
    if (rest.isEmpty()) return t;
    if (rest == u"DRUCKER") {
        t.kind = FontTarget::Printer;
        return t;
    }
    UiState& ui = Ui(rt);
    bool windowForm = false;
    if (rest.startsWith(u"ANZEIGE(")) {
        const qsizetype close = rest.indexOf(u')');
        if (close > 0) {
            // The name keeps its written case. The lookup runs before current() is read below, so
            // the named window becomes the current one.
            ui.lookup(TrimBlanks(written.mid(8, close - 8)), false);
            rest = rest.mid(close + 1);
            windowForm = true;
        }
    } else if (rest == u"ANZEIGE" || rest.startsWith(u"ANZEIGE.")) {
        // Leaves either nothing or a text starting with ".", which the steps below handle.
        rest = rest.mid(7);
        windowForm = true;
    }
    ViewWindow& w = ui.current();
    if (windowForm && TrimBlanks(rest).isEmpty()) {
        t.kind = FontTarget::Window;
        t.window = &w;
        return t;
    }
    // Strips ".ELEMENT " (9 characters) in any form; a lone leading "." is stripped only after a
    // window form.
    if (rest.startsWith(u".ELEMENT ")) rest = rest.mid(9);
    else if (windowForm && rest.startsWith(u'.')) rest = rest.mid(1);
    // When nothing resolves, the kind stays None and the chooser starts from the font-size
    // variable.
    if (Element* e = ui.resolve(w, rest, ElementUse::FontChooser)) {
        t.kind = FontTarget::Element;
        t.window = &w;
        t.element = e->widget();
    }
    return t;
}

FontChoice choiceOf(const QFont& f) {
    // Fonts sized in pixels report a point size of -1; these start at 10 points.
    return FontChoice{f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : 10, f.bold(), f.italic(), f.underline(),
                      f.strikeOut(), 0};
}

// Starts from the target's current font, so attributes the chooser does not cover are kept.
QFont fontOf(QFont f, const FontChoice& c) {
    f.setFamily(c.family);
    // A size that is not positive leaves the base font's size unchanged.
    if (c.size > 0) f.setPointSizeF(c.size);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    f.setUnderline(c.underline);
    f.setStrikeOut(c.strikeout);
    return f;
}

// 49: VAR=FIRST|FONT|OPTIONS
int cmdChooseFont(Runtime& rt, const QString& arg) {
    const NameValue nv = SplitVarName(arg);
    QString rest = nv.value;
    const QString options = SplitLineO(rest, true);
    const qsizetype bar = rest.indexOf(u'|');
    // The family is the text after the first bar; with no bar it is empty.
    const QString family = bar < 0 ? QString() : rest.mid(bar + 1);
    const QString targetText = GetSingleOption(rt, options, u'R');
    if (rt.run.ended) return 0;
    const FontTarget target = fontTarget(rt, targetText);

    FontRequest req;
    switch (target.kind) {
    case FontTarget::None: {
        req.font.family = family;
        const QString size = GetVar(rt, kFontSizeVar);
        req.font.size = size.isEmpty() ? 10 : Rechne(rt, size);
        // The negated test also catches NaN: "0", "2000" or a failed evaluation all give 10, while
        // "12" stays 12.
        if (!(req.font.size > 0 && req.font.size < 1639)) req.font.size = 10;
        break;
    }
    case FontTarget::Printer: req.font = rt.printer.font; break;
    case FontTarget::Window: req.font = choiceOf(target.window->font()); break;
    case FontTarget::Element: req.font = choiceOf(target.element->font()); break;
    }
    if (rt.run.ended) return 0;
    FontAnswer a;
    {
        DefaultPointer pointer(rt.windowSystem());
        a = rt.dialogs().chooseFont(req);
    }
    if (rt.run.ended) return 0;
    if (!a.confirmed) {
        // A cancelled font chooser stops the script.
        rt.run.stop = true;
        return 0;
    }
    SetVar(rt, nv.name, a.font.family);
    SetVar(rt, kFontSizeVar, NumberToText(a.font.size));
    switch (target.kind) {
    case FontTarget::None: break;
    case FontTarget::Printer: {
        // The chooser's answer replaces the whole printer font, so the printer's colour is saved
        // and put back.
        const int colour = rt.printer.font.colour;
        rt.printer.font = a.font;
        rt.printer.font.colour = colour;
        break;
    }
    case FontTarget::Window:
        if (target.window) target.window->setFont(fontOf(target.window->font(), a.font));
        break;
    case FontTarget::Element:
        if (target.element) target.element->setFont(fontOf(target.element->font(), a.font));
        break;
    }
    return 0;
}

// "FARBWAHL colour": the colour chooser, starting at the colour text.
void readColourChoice(Runtime& rt, const PlaceholderCall& c, QString& v) {
    v.clear();
    // Without UI the value stays empty and no dialog appears.
    if (c.noUI) return;
    const QColor start = ColourFromText(rt, c.argOrig);
    ColourRequest req;
    // Red goes in the low byte, then green, then blue: pure red packs to 255 and pure blue to
    // 16711680. The answer is written back as the same decimal form.
    req.colour = start.red() | (start.green() << 8) | (start.blue() << 16);
    ColourAnswer a;
    {
        DefaultPointer pointer(rt.windowSystem());
        a = rt.dialogs().chooseColour(req);
    }
    if (a.confirmed) v = QString::number(a.colour);
}

// "VERZEICHNISWAHL prompt;folder": the folder browser.
void readFolderChoice(Runtime& rt, const PlaceholderCall& c, QString& v) {
    v.clear();
    if (c.noUI) return;
    // Split at the first ";": the title comes before it and the start folder after it. The start
    // folder is converted only when given.
    const qsizetype semi = c.argOrig.indexOf(u';');
    FolderRequest req;
    req.title = semi < 0 ? c.argOrig : c.argOrig.left(semi);
    req.start = semi < 0 ? QString() : c.argOrig.mid(semi + 1);
    if (!req.start.isEmpty()) req.directory = rt.paths().toNative(req.start);
    DirectoryAnswer a;
    {
        DefaultPointer pointer(rt.windowSystem());
        a = rt.dialogs().chooseFolder(req);
    }
    // A cancel or an empty path leaves the value empty; otherwise it gets a trailing backslash.
    if (!a.confirmed || a.path.isEmpty()) return;
    v = windowsForm(rt, a.path);
    AddBackslash(v);
}

}  // namespace

QString BuildFileFilter(const QString& list) {
    QString filter;
    // Entries are separated by backslashes, each "description=pattern". An entry without "="
    // serves as both. "Text=*.txt\Bilder=*.png" gives "Text|*.txt|Bilder|*.png|".
    for (const QString& entry : list.split(u'\\')) {
        const qsizetype eq = entry.indexOf(u'=');
        const QString description = TrimBlanks(eq < 0 ? entry : entry.left(eq));
        const QString pattern = TrimBlanks(eq < 0 ? entry : entry.mid(eq + 1));
        // All-blank entries are skipped; if none remain, the filter for all files is used.
        if (description.isEmpty() && pattern.isEmpty()) continue;
        filter += description + u'|' + pattern + u'|';
    }
    return filter.isEmpty() ? QStringLiteral("Alle Dateien|*.*") : filter;
}

// The groups are the subfolders of the desktop's applications folder, where
// the shortcut command puts its entries.
QStringList ProgramGroups(Runtime& rt) {
    const QString native = UserApplicationsFolder();
    std::vector<DirItem> items;
    // A missing folder or a failed read gives an empty list rather than an error.
    if (native.isEmpty() || ReadDirectory(QFile::encodeName(native), items) != 0) return {};
    QStringList groups;
    for (const DirItem& item : items)
        if (item.kind == EntryKind::Directory && !item.name.startsWith(u'.')) groups << item.name;
    // A case-insensitive order; the stable sort keeps names that differ only in case in directory
    // order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return groups;
}

void registerDialogCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::ChooseFile, cmdChooseFile, ArgPrep::Substitute},    // file chooser; option values substituted once more
        {CommandId::ChooseGroup, cmdChooseGroup, ArgPrep::Substitute},   // program group chooser
        {CommandId::ChooseFont, cmdChooseFont, ArgPrep::Substitute},    // font chooser
    };
    rt.commands.add(kRows);
    rt.names.addReader(QStringLiteral("FARBWAHL"), readColourChoice);
    rt.names.addReader(QStringLiteral("VERZEICHNISWAHL"), readFolderChoice);
    // A printer-name source already installed is kept; only a missing one is set to Qt's list of
    // available printers.
    if (!rt.printer.installed)
        rt.printer.installed = [](Runtime&) { return QPrinterInfo::availablePrinterNames(); };
    registerStatusWindow(rt);
}

}  // namespace brenko
