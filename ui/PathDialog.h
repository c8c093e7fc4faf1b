// PathDlg: the directory dialog of command 23. A prompt, a picture button
// that opens the folder browser, the drive list of the mapped drives, a
// tree of the drive's directories and the path field; OK hands the field to
// the request's check and stays open while the check refuses it.
#pragma once
#include <QDialog>

#include "platform/Dialogs.h"
#include "platform/Screen.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

namespace brenko {

class PathDlg : public QDialog {
public:
    // service shows the folder browser and the boxes of a refused path.
    PathDlg(const DirectoryRequest& req, DialogService& service, QWidget* parent = nullptr);

    // Shows the dialog modally, centred on screen, until OK takes a path or
    // it is cancelled.
    DirectoryAnswer ask(const ScreenMetrics& screen = ScreenMetrics{});

    // The directory the tree shows (native), empty when none is selected.
    QString treeDirectory() const;
    // Moves the tree (and the drive list) to a native directory.
    void showDirectory(const QString& native);

    QLabel* Label1;          // the prompt
    QToolButton* B_Netz;     // "Direktauswahl mit Netzwerk": the folder browser
    QComboBox* Drive1;       // the mapped drives
    QTreeView* Dir1;         // the directories of the drive
    QLabel* Label2;          // "Verzeichnis:"
    QLineEdit* Text1;        // the path field
    QPushButton* B_OK;
    QPushButton* B_Abbruch;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void driveChosen(int index);
    void treeMoved();
    void browse();
    void confirm();
    int driveOf(const QString& native) const;

    DirectoryRequest req_;
    DialogService& service_;
    QFileSystemModel* model_;
    DirectoryAnswer answer_;
    bool following_ = false;   // the field follows the tree only once the dialog is up
};

}  // namespace brenko
