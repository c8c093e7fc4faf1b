// Every message box and dialog of the runtime goes through one DialogService,
// so that unattended runs and tests answer them the same way users do. The
// real dialogs are ui/QtDialogs.h; this layer needs no widgets.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brenko {

// Button sets and answers carry the classic numbers because scripts see them.
enum class Buttons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class Icon { None = 0, Error = 16, Question = 32, Warning = 48, Information = 64 };
enum Answer { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct MessageRequest {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 0;     // 0 first, 1 second, 2 third
    bool systemModal = false;
};

// One answer of a dialog other than a message box: the text and whether the
// user confirmed (a confirmed empty text differs from a cancel).
struct TextAnswer {
    bool confirmed = false;
    QString text;
};

struct InputRequest {
    QString kind = QStringLiteral("input");  // input, file, directory, font, colour, ...
    QString title;
    QString prompt;
    QString defaultText;
    bool password = false;                   // every character shows as "*"
};

// What the status window shows, field by field as its unattended line
// names them.
struct StatusView {
    QString caption = QStringLiteral("Status");
    QString text = QStringLiteral("-");     // the message line
    QString status = QStringLiteral(" ");   // the status line
    int value = 0;                          // the progress bar
    int max = 100;                          // the value of a full bar
    bool visible = false;
    bool operator==(const StatusView&) const = default;
};

// Colours travel as scripts write them: 0x00BBGGRR, red in the low byte.

// One entry of a file dialog's type list.
struct FileFilter {
    QString description;
    QStringList patterns;   // "*.txt", "*.htm"
    bool operator==(const FileFilter&) const = default;
};

struct FileRequest {
    QString title = QStringLiteral("Datei wählen");
    QString directory;          // native; where the dialog starts; empty: the current directory
    QString fileName;           // the preset name as the script wrote it
    // The type list in its classic form, pairs of description and patterns:
    // "Texte|*.txt|Ini|*.ini|" (see parseFileFilters).
    QString filter = QStringLiteral("Alle Dateien|*.*");
    bool multiple = false;      // several files can be chosen (open only)
    bool save = false;          // a save dialog, which asks before overwriting
    bool mustExist = false;     // an open dialog takes existing files only
};

struct FileAnswer {
    bool confirmed = false;
    QStringList files;               // chosen on screen: absolute native paths
    std::optional<QString> typed;    // unattended: the answer's text, taken as it stands
    int error = 0;                   // not 0: the dialog failed (which is no cancel)
};

// What the directory dialog's OK makes of the path field: the path to
// return, or the boxes that say why not (the dialog then stays open).
struct PathVerdict {
    bool valid = false;
    QString path;
    QList<MessageRequest> notices;   // shown in order when invalid
};

// A drive of the drive list: its letter and the native directory behind it.
struct DriveRoot {
    QChar letter;
    QString root;
};

// The directory dialog (PathDlg): a drive list, a directory tree and a path
// field in which the directory is typed or shown.
struct DirectoryRequest {
    QString title = QStringLiteral("Bitte Verzeichnis wählen");
    QString prompt;
    QString start;              // the start directory as the command names it
    QString directory;          // the same, native: where the tree starts; empty: the current directory
    QString suffix;             // appended to the chosen directory (one that is to be created)
    QList<DriveRoot> drives;    // the drive list; the tree's directories are shown in their drive's form
    // When set, OK hands the path field's text to check, and the answer's
    // path is the verdict's. The field starts with field (Windows form).
    std::function<PathVerdict(const QString& typed)> check;
    QString field;
};

struct DirectoryAnswer {
    bool confirmed = false;
    QString path;               // native from a tree; as the check or the typed text gives it otherwise
};

// The folder browser: a tree of folders, nothing typed.
struct FolderRequest {
    QString title;              // the prompt above the tree
    QString start;              // the folder selected at the start, as the script names it
    QString directory;          // the same, native
    QStringList patterns;       // when given, only a folder holding a matching file is taken
};

// The group chooser (F_SelGroup): a program group for an application.
struct GroupRequest {
    QString text;               // the application's name
    QString group;              // the proposed group
    QStringList items;          // the groups there are, sorted
};

struct FontChoice {
    QString family;
    double size = 10;           // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int colour = 0;
    bool operator==(const FontChoice&) const = default;
};

struct FontRequest {
    FontChoice font;
};

struct FontAnswer {
    bool confirmed = false;
    FontChoice font;
};

struct ColourRequest {
    int colour = 0;             // preselected
    QList<int> customColours;   // the dialog's own slots, in order; may be empty
};

struct ColourAnswer {
    bool confirmed = false;
    int colour = 0;
};

// The device settings the printer set-up hands to the current printer; the
// numbers are the ones scripts read from the printer.
struct PrinterSetup {
    QString printer;            // device name; empty: the system's default
    int copies = 1;
    int orientation = 1;        // 1 portrait, 2 landscape
    int duplex = 1;             // 1 one-sided, 2 turned at the long edge, 3 at the short edge
    int paperSize = 0;          // Windows paper number (9 A4, 1 Letter); 0 the printer's own
    int dpi = 0;                // print quality; 0 the printer's own
    bool operator==(const PrinterSetup&) const = default;
};

struct PrinterRequest {
    PrinterSetup setup;
};

// The system's About box: the application's name as its title, a text of
// the application's own, and an icon.
struct AboutRequest {
    QString title;
    QString text;
    QString icon;               // the icon's picture file (Windows form); empty: none of its own
    bool runtimeIcon = false;   // the runtime's own icon instead
};

struct PrinterAnswer {
    bool confirmed = false;
    PrinterSetup setup;
};

// A popup menu at the mouse pointer: one entry a line, numbered from 1;
// separators count.
struct PopupEntry {
    QString text;               // the caption, "&" marks included; "-" for a separator
    bool checked = false;
    bool enabled = true;
    bool separator = false;
    bool operator==(const PopupEntry&) const = default;
};

struct PopupRequest {
    QString name;               // the script's name for it (may be empty)
    QList<PopupEntry> items;
};

// The entry a "text:" answer picks: a number from 1, or a caption without
// its "&" marks; 0 for none, a separator or a grey entry.
int popupEntryOf(const PopupRequest& req, const QString& answer);

// A caption of a menu or popup entry as the user reads it: "&Datei" is
// "Datei", "&&" stands for one "&".
QString CaptionWithoutMarks(const QString& caption);

// What each dialog gives when the user confirms it at once, unchanged.
FileAnswer defaultAnswer(const FileRequest& req);
DirectoryAnswer defaultAnswer(const DirectoryRequest& req);
DirectoryAnswer defaultAnswer(const FolderRequest& req);
TextAnswer defaultAnswer(const GroupRequest& req);
FontAnswer defaultAnswer(const FontRequest& req);
ColourAnswer defaultAnswer(const ColourRequest& req);
PrinterAnswer defaultAnswer(const PrinterRequest& req);

// "Text|*.txt|Alle|*.*": description and patterns in turn; several patterns
// of one entry are separated by ";". A description without a pattern is its
// own pattern.
QList<FileFilter> parseFileFilters(const QString& pairs);

// A font as the unattended font dialog writes and reads it: "NAME;SIZE" and
// ";B", ";I", ";U", ";S" for bold, italic, underlined and struck out.
QString fontText(const FontChoice& f);
// Styles left out are off; an empty name keeps start's. Nothing when the
// text is no font.
std::optional<FontChoice> parseFontText(const QString& text, const FontChoice& start);

// A native path in the form of the drive it lies on ("C:\Daten"), the
// longest root winning; unchanged when no drive holds it.
QString windowsFormIn(const QList<DriveRoot>& drives, const QString& native);

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual int message(const MessageRequest& req) = 0;
    virtual TextAnswer input(const InputRequest& req) = 0;
    // A notice that needs no answer (status window texts and the like).
    virtual void notify(const QString& kind, const QString& text) {}
    // What the status window shows has changed (unattended: one line).
    virtual void status(const StatusView& view) {}
    // One finished JSON line of the scripted user's reports (window dumps,
    // unknown actions): on the standard output in every mode.
    virtual void report(const QString& jsonLine);
    // A service without these dialogs behaves as a user who confirms them unchanged.
    virtual FileAnswer chooseFile(const FileRequest& req) { return defaultAnswer(req); }
    virtual DirectoryAnswer chooseDirectory(const DirectoryRequest& req) { return defaultAnswer(req); }
    virtual DirectoryAnswer chooseFolder(const FolderRequest& req) { return defaultAnswer(req); }
    virtual TextAnswer chooseGroup(const GroupRequest& req) { return defaultAnswer(req); }
    virtual FontAnswer chooseFont(const FontRequest& req) { return defaultAnswer(req); }
    virtual ColourAnswer chooseColour(const ColourRequest& req) { return defaultAnswer(req); }
    virtual PrinterAnswer setUpPrinter(const PrinterRequest& req) { return defaultAnswer(req); }
    // The chosen entry's number, 0 when the menu closed without a choice.
    virtual int popup(const PopupRequest& req) { return 0; }
    // Where the service has no About box of its own, a message box stands in.
    virtual void about(const AboutRequest& req);
};

// The answers of a button set, in the order of its buttons.
std::vector<int> answersOf(Buttons b);
int defaultAnswer(const MessageRequest& req);
const char* buttonsName(Buttons b);
const char* iconName(Icon i);
QString jsonQuote(const QString& s);

// Parsed --answer list: button numbers, "text:..." or "cancel".
struct AnswerItem {
    enum Kind { Button, Text, Cancel } kind = Button;
    int button = 0;
    QString text;
};
// Returns nothing when the list is malformed.
std::optional<std::vector<AnswerItem>> parseAnswerList(const QString& list);

// Unattended mode: every dialog is one JSON line on the output and is
// answered at once from the answer list, then by its default. An answer that
// does not fit the dialog (a malformed text, a button it lacks) counts as its
// default; "cancel" and button 2 cancel every dialog that can be cancelled.
// The text forms of each kind are in the README.
class BatchDialogs : public DialogService {
public:
    explicit BatchDialogs(std::vector<AnswerItem> answers, std::FILE* out = stdout);
    int message(const MessageRequest& req) override;
    TextAnswer input(const InputRequest& req) override;
    void notify(const QString& kind, const QString& text) override;
    void status(const StatusView& view) override;
    void report(const QString& jsonLine) override { emit(jsonLine); }
    FileAnswer chooseFile(const FileRequest& req) override;
    DirectoryAnswer chooseDirectory(const DirectoryRequest& req) override;
    DirectoryAnswer chooseFolder(const FolderRequest& req) override;
    TextAnswer chooseGroup(const GroupRequest& req) override;
    FontAnswer chooseFont(const FontRequest& req) override;
    ColourAnswer chooseColour(const ColourRequest& req) override;
    PrinterAnswer setUpPrinter(const PrinterRequest& req) override;
    int popup(const PopupRequest& req) override;
    void about(const AboutRequest& req) override;
    // Lines written so far (tests read them without parsing stdout).
    const QStringList& log() const { return log_; }

private:
    std::optional<AnswerItem> next();
    void emit(const QString& line);
    void emitMessage(const MessageRequest& req, int answer);
    DirectoryAnswer checkedDirectory(const DirectoryRequest& req);
    std::vector<AnswerItem> answers_;
    size_t pos_ = 0;
    std::FILE* out_;
    QStringList log_;
};

}  // namespace brenko
