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
    const VariableStore& variables() const { return *variables_; }
    // Grows whenever the system-name tables change: what a compiled template
    // resolved from them holds while it stays the same.
    uint64_t namesGeneration() const { return *namesGeneration_; }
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
    // The two above are read on every run of a compiled line, so they come
    // from the host's tables directly, not through a virtual call. The host
    // binds them in its constructor; they must live as long as it does.
    void bindTables(const VariableStore& variables, const uint64_t& namesGeneration) {
        variables_ = &variables;
        namesGeneration_ = &namesGeneration;
    }
    ~EvalHost() = default;

private:
    const VariableStore* variables_ = nullptr;
    const uint64_t* namesGeneration_ = nullptr;
};

}  // namespace brenko
