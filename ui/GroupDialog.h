// F_SelGroup: the group chooser of command 42. The application's name, a
// sorted list of the program groups that stays open under a free text
// field, "&Weiter" and "&Abbrechen".
#pragma once
#include <QDialog>

#include "platform/Dialogs.h"
#include "platform/Screen.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace brenko {

class F_SelGroup : public QDialog {
public:
    explicit F_SelGroup(const GroupRequest& req, QWidget* parent = nullptr);

    // Modal, centred. Confirmed only through "&Weiter"; the answer is the
    // text field's text.
    TextAnswer ask(const ScreenMetrics& screen = ScreenMetrics{});

    QLabel* Label1;        // "&Bitte eine Gruppe für"
    QLabel* Label2;        // the application's name, bold
    QLabel* Label3;        // "auswählen oder den neuen Gruppennamen übernehmen bzw. ändern:"
    QLineEdit* Text1;      // the combo box's text
    QListWidget* List1;    // the combo box's list, always open
    QPushButton* B_Weiter;
    QPushButton* B_Abbruch;

private:
    void selectMatching(const QString& text);
};

}  // namespace brenko
