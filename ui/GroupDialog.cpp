#include "ui/GroupDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brenko {

namespace {
constexpr int kDialogWidth = 340;
constexpr int kListHeight = 140;
}  // namespace

F_SelGroup::F_SelGroup(const GroupRequest& req, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_SelGroup"));
    // A fixed dialog frame without minimise and maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Gruppe wählen"));

    Label1 = new QLabel(QStringLiteral("&Bitte eine Gruppe für"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(req.text, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    Label2->setFont(bold);
    Label3 = new QLabel(QStringLiteral("auswählen oder den neuen Gruppennamen übernehmen bzw. ändern:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);

    Text1 = new QLineEdit(req.group, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label1->setBuddy(Text1);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->addItems(req.items);
    List1->setMinimumHeight(kListHeight);

    B_Weiter = new QPushButton(QStringLiteral("&Weiter"), this);
    B_Weiter->setObjectName(QStringLiteral("B_Weiter"));
    B_Weiter->setDefault(true);
    B_Abbruch = new QPushButton(QStringLiteral("&Abbrechen"), this);
    B_Abbruch->setObjectName(QStringLiteral("B_Abbruch"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_Weiter);
    buttons->addWidget(B_Abbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addWidget(Text1);
    layout->addWidget(List1, 1);
    layout->addLayout(buttons);

    selectMatching(req.group);
    // A picked group becomes the text; a typed one selects its entry.
    connect(List1, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        if (t.isEmpty() || t.compare(Text1->text(), Qt::CaseInsensitive) == 0) return;
        QSignalBlocker quiet(Text1);
        Text1->setText(t);
    });
    connect(Text1, &QLineEdit::textEdited, this, [this](const QString& t) { selectMatching(t); });
    connect(B_Weiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
}

void F_SelGroup::selectMatching(const QString& text) {
    QSignalBlocker quiet(List1);
    List1->setCurrentRow(-1);
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            List1->setCurrentRow(i);
            List1->scrollToItem(List1->item(i));
            return;
        }
    }
}

TextAnswer F_SelGroup::ask(const ScreenMetrics& screen) {
    resize(kDialogWidth, sizeHint().height());
    setFixedSize(size());
    move(QRect(0, 0, screen.widthPx, screen.heightPx).center() - rect().center());
    Text1->setFocus();
    Text1->selectAll();
    const bool confirmed = exec() == QDialog::Accepted;
    return TextAnswer{confirmed, confirmed ? Text1->text() : QString()};
}

}  // namespace brenko
