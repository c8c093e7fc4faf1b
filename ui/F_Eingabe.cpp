#include "ui/F_Eingabe.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenko {

namespace {
constexpr int kFormWidth = 360;
}

F_Eingabe::F_Eingabe(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Eingabe"));
    // A tool window stays out of the task bar; no minimise or maximise.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Eingabe"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);   // a prompt is never markup
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFixedHeight(3 * Label1->fontMetrics().lineSpacing() + 4);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Abbruch = new QPushButton(QStringLiteral("&Abbrechen"), this);
    B_Abbruch->setObjectName(QStringLiteral("B_Abbruch"));
    connect(B_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Abbruch, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Abbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
}

TextAnswer F_Eingabe::ask(const QString& caption, const QString& prompt, const QString& text, bool masked,
                         const ScreenMetrics& screen) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Eingabe") : caption);
    QString shown = prompt;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Label1->setText(shown);
    Text1->setText(text);
    if (masked) {
        Text1->setEchoMode(QLineEdit::Password);
        Text1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));   // "*"
    } else {
        Text1->setEchoMode(QLineEdit::Normal);
        Text1->setStyleSheet(QString());
    }
    resize(kFormWidth, sizeHint().height());
    setFixedSize(size());
    move(QRect(0, 0, screen.widthPx, screen.heightPx).center() - rect().center());
    const bool confirmed = exec() == QDialog::Accepted;
    return TextAnswer{confirmed, confirmed ? Text1->text() : QString()};
}

void F_Eingabe::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Text1->setFocus();
    Text1->selectAll();
}

}  // namespace brenko
