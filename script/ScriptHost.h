// What code in a script language (JScript, VBScript) may ask of the running
// script: the members of the automation object "Brenko" and the two dialogs.
// Each engine talks to the runtime only through this interface, so the
// engines know nothing of the run context and can be tested alone.
#pragma once
#include <QString>
#include <optional>

namespace brenko::script {

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Aufruf: raises the label as an immediate event; returns when its
    // handler has returned.
    virtual void call(const QString& label) = 0;
    // GeheZu: posts the label as a delayed event when it exists.
    virtual bool goTo(const QString& label) = 0;
    // Var: reads a variable (a missing one is the empty text) and assigns
    // one (special names take effect).
    virtual QString var(const QString& name) = 0;
    virtual void setVar(const QString& name, const QString& value) = 0;
    // RaiseError: the standard error report; the answer is not passed back.
    virtual void raiseError(const QString& text, const QString& description, bool onlyIfError,
                            bool handleError) = 0;

    // MsgBox and InputBox through the runtime's dialog service. buttons is
    // the script language's style number (buttons + icon + default button);
    // the result is its answer number (1 OK … 7 No). A cancelled input box
    // gives nullopt.
    virtual int messageBox(const QString& prompt, int buttons, const QString& title) = 0;
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;

    // True once the code must stop: its time-out has passed, the program
    // ends or SIGTERM came. Engines ask it often enough that an endless
    // loop ends within a few milliseconds.
    virtual bool interrupted() = 0;
    // A number as the runtime writes it into a variable (the locale's
    // decimal separator, at most 15 significant digits).
    virtual QString numberText(double value) { return QString::number(value, 'g', 15); }

    // The text of the interruption as the error's description
    // ("Zeitüberschreitung nach N ms" for a time-out).
    virtual QString interruptionText() = 0;
};

// Where and why code failed: line and column count from 1 (0: unknown).
struct ScriptFailure {
    int line = 0;
    int column = 0;
    QString description;
};

struct ScriptOutcome {
    std::optional<ScriptFailure> failure;
    QString value;   // a one-statement run's value as text; empty otherwise
};

}  // namespace brenko::script
