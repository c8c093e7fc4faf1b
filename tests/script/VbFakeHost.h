// A ScriptHost that records what the code asks of it, for the tests of the
// script engines.
#pragma once
#include <QHash>
#include <QStringList>

#include "script/ScriptHost.h"

namespace brenko::test {

// Each callback appends a line to log; variables are stored under upper-case names, so lookups
// ignore case.
class FakeScriptHost : public script::ScriptHost {
public:
    void call(const QString& label) override {
        log << QStringLiteral("Aufruf ") + label;
        // The call is logged before onCall runs, and onCall is skipped when it is empty.
        if (onCall) onCall(label);
    }
    bool goTo(const QString& label) override {
        log << QStringLiteral("GeheZu ") + label;
        // goTo runs nothing; it returns true only for names listed in labels.
        return labels.contains(label);
    }
    QString var(const QString& name) override { return vars.value(name.toUpper()); }
    void setVar(const QString& name, const QString& value) override { vars.insert(name.toUpper(), value); }
    void raiseError(const QString& text, const QString& description, bool onlyIfError, bool handleError) override {
        log << QStringLiteral("RaiseError %1|%2|%3|%4").arg(text, description).arg(onlyIfError).arg(handleError);
    }
    int messageBox(const QString& prompt, int buttons, const QString& title) override {
        log << QStringLiteral("MsgBox %1|%2|%3").arg(prompt).arg(buttons).arg(title);
        return messageAnswer;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        log << QStringLiteral("InputBox %1|%2|%3").arg(prompt, title, defaultText);
        return inputAnswer;
    }
    // Every poll is counted. With pollLimit 3, the fourth poll reports an interruption.
    bool interrupted() override { return ++polls > pollLimit; }
    QString interruptionText() override { return QStringLiteral("Zeitüberschreitung nach 50 ms"); }

    QStringList log;
    QHash<QString, QString> vars;
    QStringList labels;
    int messageAnswer = 1;
    // inputBox returns this value as it is; left empty, it stands for no input.
    std::optional<QString> inputAnswer;
    long long polls = 0;
    long long pollLimit = 1LL << 62;
    std::function<void(const QString&)> onCall;
};

}  // namespace brenko::test
