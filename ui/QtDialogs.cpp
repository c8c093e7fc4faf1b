#include "ui/QtDialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ui/F_Eingabe.h"

namespace brenko {

namespace {

class QtDialogs : public DialogService {
public:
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
        for (int a : answersOf(req.buttons)) {
            static const char* const kNames[] = {"", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Ja", "&Nein"};
            auto role = (a == kCancel || a == kNo) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
            map.emplace_back(box.addButton(QString::fromUtf8(kNames[a]), role), a);
        }
        int def = req.defaultButton;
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
        if (req.kind == u"input") {
            F_Eingabe form;
            return form.ask(req.title, req.prompt, req.defaultText, req.password);
        }
        QInputDialog dlg;
        dlg.setWindowTitle(req.title);
        dlg.setLabelText(req.prompt);
        dlg.setTextValue(req.defaultText);
        dlg.setOkButtonText(QStringLiteral("OK"));
        dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
        if (req.password) dlg.setTextEchoMode(QLineEdit::Password);
        bool ok = dlg.exec() == QDialog::Accepted;
        return TextAnswer{ok, ok ? dlg.textValue() : QString()};
    }
};

}  // namespace

std::unique_ptr<DialogService> makeQtDialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace brenko
