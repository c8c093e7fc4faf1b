/*
 * Builds and runs the directory dialog: the constructor lays out the prompt, folder-browser
 * button, drive list, directory tree and path field, then points the tree at the start directory.
 * Drive choices, tree moves and the browser's answer all move the tree, and treeMoved rewrites the
 * field from the tree's directory. The following_ flag stays false until showEvent, so the initial
 * field survives setup. OK passes the field through the request's optional check and closes only
 * on a valid verdict. ask sizes and centres the dialog, runs it modally and returns the stored
 * answer.
 */
#include "ui/PathDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace brenko {

namespace {
constexpr int kDialogWidth = 380;
constexpr int kTreeHeight = 200;

// Appends only when the backslash is missing, so calling it on a string that already ends in one,
// or calling it twice, changes nothing.
QString withBackslash(QString s) {
    if (!s.endsWith(u'\\')) s += u'\\';
    return s;
}
}  // namespace

PathDlg::PathDlg(const DirectoryRequest& req, DialogService& service, QWidget* parent)
    : QDialog(parent), req_(req), service_(service) {
    setObjectName(QStringLiteral("PathDlg"));
    // A fixed frame without system menu: only the buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(req.title);

    Label1 = new QLabel(req.prompt, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // Leaves room for three wrapped prompt lines plus a small margin, so a long prompt does not
    // resize the dialog.
    Label1->setFixedHeight(3 * Label1->fontMetrics().lineSpacing() + 4);

    B_Netz = new QToolButton(this);
    B_Netz->setObjectName(QStringLiteral("B_Netz"));
    B_Netz->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    B_Netz->setToolTip(QStringLiteral("Direktauswahl mit Netzwerk"));

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    for (const DriveRoot& d : req.drives)
        Drive1->addItem(QString(d.letter.toLower()) + QStringLiteral(": [") + d.root + u']');

    model_ = new QFileSystemModel(this);
    // Shows only directories and leaves out "." and "..", so the tree lists real subdirectories.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(model_);
    Dir1->setHeaderHidden(true);
    // Hides every column after the name (size, type, date), leaving a single-column directory
    // tree.
    for (int c = 1; c < model_->columnCount(); ++c) Dir1->hideColumn(c);
    Dir1->setMinimumHeight(kTreeHeight);

    Label2 = new QLabel(QStringLiteral("Verzeichnis:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label2->setBuddy(Text1);

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Abbruch = new QPushButton(QStringLiteral("&Abbrechen"), this);
    B_Abbruch->setObjectName(QStringLiteral("B_Abbruch"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label1, 1);
    top->addWidget(B_Netz, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Abbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Drive1);
    layout->addWidget(Dir1, 1);
    layout->addWidget(Label2);
    layout->addWidget(Text1);
    layout->addLayout(buttons);

    // Where it starts: the start directory, else the current one; what
    // cannot be shown is left as it is.
    const QString start = req.directory.isEmpty() ? QDir::currentPath() : req.directory;
    showDirectory(QDir::cleanPath(start));
    // A field given in the request is shown unchanged; otherwise the start directory in
    // drive-letter form gets a backslash and the suffix, e.g. "C:\Daten" with suffix "Neu" gives
    // "C:\Daten\Neu".
    Text1->setText(req.field.isEmpty() ? withBackslash(windowsFormIn(req.drives, start)) + req.suffix : req.field);

    connect(Drive1, &QComboBox::activated, this, [this](int i) { driveChosen(i); });
    // Connected after the initial showDirectory, so the starting selection does not trigger
    // treeMoved.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { treeMoved(); });
    connect(B_Netz, &QToolButton::clicked, this, [this] { browse(); });
    connect(B_OK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(B_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
}

// Picks the drive whose root is the longest match. With roots "/mnt" and "/mnt/data",
// "/mnt/data/x" matches both and gives the second; a path matching no root gives -1.
int PathDlg::driveOf(const QString& native) const {
    int best = -1;
    for (int i = 0; i < int(req_.drives.size()); ++i) {
        const QString& root = req_.drives[i].root;
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        if (native != root && !native.startsWith(prefix)) continue;
        if (best < 0 || root.size() > req_.drives[best].root.size()) best = i;
    }
    return best;
}

void PathDlg::showDirectory(const QString& native) {
    const int drive = driveOf(native);
    // With no matching drive the tree roots at "/" and the drive list keeps its current entry.
    const QString root = drive >= 0 ? req_.drives[drive].root : QStringLiteral("/");
    if (drive >= 0) Drive1->setCurrentIndex(drive);
    model_->setRootPath(root);
    Dir1->setRootIndex(model_->index(root));
    const QModelIndex at = model_->index(native);
    // A directory the model cannot index leaves the tree at the root with its previous selection.
    if (!at.isValid()) return;
    Dir1->setCurrentIndex(at);
    Dir1->scrollTo(at);
}

QString PathDlg::treeDirectory() const {
    const QModelIndex at = Dir1->currentIndex();
    // With nothing selected this returns the model's root path, so after a drive change it gives
    // that drive's root.
    return at.isValid() ? model_->filePath(at) : model_->rootPath();
}

void PathDlg::driveChosen(int index) {
    if (index < 0 || index >= int(req_.drives.size())) return;
    // The tree moves to the drive's root.
    const QString root = req_.drives[index].root;
    model_->setRootPath(root);
    Dir1->setRootIndex(model_->index(root));
    // Clearing the selection makes treeDirectory report the drive root for the field update that
    // follows.
    Dir1->setCurrentIndex(QModelIndex());
    treeMoved();
}

// The field follows the tree: its directory, "\", the suffix, "\".
void PathDlg::treeMoved() {
    if (!following_) return;
    QString field = withBackslash(windowsFormIn(req_.drives, treeDirectory())) + req_.suffix;
    // The second withBackslash ends the field with "\" after a non-empty suffix; with an empty
    // suffix it adds nothing.
    Text1->setText(withBackslash(field));
}

void PathDlg::browse() {
    FolderRequest f;
    f.title = req_.prompt;
    f.directory = treeDirectory();
    f.start = windowsFormIn(req_.drives, f.directory);
    const DirectoryAnswer a = service_.chooseFolder(f);
    if (!a.confirmed || a.path.isEmpty()) return;
    // treeMoved is called explicitly because the field must follow even when the current index
    // does not change.
    showDirectory(QDir::cleanPath(a.path));
    treeMoved();
}

void PathDlg::confirm() {
    const QString typed = Text1->text();
    if (!req_.check) {
        // Without a check the typed text is accepted exactly as entered.
        answer_ = DirectoryAnswer{true, typed};
        accept();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PathVerdict v = req_.check(typed);
    QApplication::restoreOverrideCursor();
    if (v.valid) {
        // A valid verdict returns the check's path, which may differ from the typed text.
        answer_ = DirectoryAnswer{true, v.path};
        accept();
        return;
    }
    // On refusal each notice is shown and the dialog stays open with the field selected for
    // retyping.
    for (const MessageRequest& m : v.notices) service_.message(m);
    Text1->setFocus();
    Text1->selectAll();
}

void PathDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set only after the base showEvent, so tree moves during construction never overwrite the
    // initial field.
    following_ = true;
    Text1->setFocus();
    Text1->selectAll();
}

DirectoryAnswer PathDlg::ask(const ScreenMetrics& screen) {
    resize(kDialogWidth, sizeHint().height());
    // Centres on a screen rectangle anchored at the origin, using the width and height from the
    // screen metrics.
    move(QRect(0, 0, screen.widthPx, screen.heightPx).center() - rect().center());
    // Cleared before exec so a previous run's answer is never returned; on cancel an empty answer
    // is returned.
    answer_ = DirectoryAnswer{};
    if (exec() != QDialog::Accepted) return DirectoryAnswer{};
    return answer_;
}

}  // namespace brenko
