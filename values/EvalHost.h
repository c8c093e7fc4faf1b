// What the evaluator, compiled expressions and text functions ask of the
// runtime they run in. values/ sits below core/ and never sees the runtime
// itself: core/ implements this interface (the run context is one), and a
// test may implement it with a few lines.
//
// The evaluator never shows anything or records an error on its own: a
// division by zero goes to divisionByZero, which reports it as the host
// reports errors (a dialog, the error handler) and may run script code.
#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>

namespace brenko {

class VariableStore;

class EvalHost {
public:
    // The script variables that placeholders read.
    virtual const VariableStore& variables() const = 0;
    // Grows whenever the system-name tables change: what a compiled template
    // resolved from them holds while it stays the same.
    virtual uint64_t namesGeneration() const = 0;
    // True when the placeholder content (the text between "[" and "]") is
    // read from the script variable FULL and from nothing else, as long as
    // plainVariablesNow() holds; full receives that variable's name.
    virtual bool isPlainVariable(const QString& content, QString& full) const = 0;
    // False while something besides the variables may answer a plain name
    // (plugins, the script's object properties).
    virtual bool plainVariablesNow() const = 0;

    // A length in pixels of the screen as millimetres (the "pixel" suffix).
    virtual double pixelsToMillimetres(double pixels) const = 0;
    // A division by zero in levelText, the text of one level: reported at
    // once; the level then gives 0.
    virtual void divisionByZero(QStringView levelText) = 0;
    // Runs one whole evaluation, run(context), and returns its value; what
    // the evaluator's reports change for the caller (a pending error) is as
    // before afterwards.
    virtual double evaluateShielded(double (*run)(void* context), void* context) = 0;

protected:
    ~EvalHost() = default;
};

}  // namespace brenko
