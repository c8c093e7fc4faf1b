// The input dialog: a prompt of up to three lines, one input field, OK and
// Cancel. Fixed size, centred on the screen, kept out of the task bar.
#pragma once
#include <QDialog>

#include "platform/Dialogs.h"
#include "platform/Screen.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenko {

class F_Eingabe : public QDialog {
public:
    explicit F_Eingabe(QWidget* parent = nullptr);

    // Shows the form modally. Confirmed only through B_OK; B_Abbruch,
    // Escape and closing the window leave it unconfirmed.
    // Centred on the screen the runtime measures with.
    TextAnswer ask(const QString& caption, const QString& prompt, const QString& text, bool masked,
                   const ScreenMetrics& screen = ScreenMetrics{});

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* B_OK;
    QPushButton* B_Abbruch;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace brenko
