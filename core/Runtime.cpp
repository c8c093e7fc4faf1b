/*
 * Builds the runtime and answers the evaluator's EvalHost requests: the constructor ties the
 * variable store to the name tables' generation counter, then registers the kernel commands and
 * names.
 */
#include "core/Runtime.h"

#include "core/ServiceForm.h"
#include "core/Substitution.h"

namespace brenko {

Runtime::Runtime() {
    bindTables(vars, names.generationCounter());
    registerKernelCommands(commands);
    registerKernelNames(names);
}

Runtime::~Runtime() = default;

bool Runtime::isPlainVariable(const QString& content, QString& full) const {
    return IsPlainVariable(*this, content, full);
}

double Runtime::pixelsToMillimetres(double pixels) const {
    // The cast is needed because screenMetrics() is not const: it may make the application first.
    return const_cast<Services&>(services).screenMetrics().pxToMm(pixels);
}

// The standard report, acting; the evaluation goes on without a pending error.
void Runtime::divisionByZero(QStringView levelText) {
    SetError(*this, 11);
    ReportError(*this, levelText.toString() + QStringLiteral("\r\nDivision durch 0"),
                QStringLiteral("Fehler beim Rechnen"));
    error.clear();
}

double Runtime::evaluateShielded(double (*run)(void* context), void* context) {
    // An error the run sets is dropped, and the caller's pending error comes back unchanged.
    const ErrorRecord callers = error;
    const double v = run(context);
    error = callers;
    return v;
}

}  // namespace brenko
