#include "values/NumberText.h"

#include "platform/Format.h"

namespace brenko {

// One implementation for the whole runtime: the format service's general form.
QString NumberToText(double v) { return GeneralNumberText(v, 15); }

QString SingleToText(float v) { return GeneralNumberText(double(v), 7); }

bool TextToNumber(QStringView text, double& out) { return ReadLocaleNumber(text, out); }

}  // namespace brenko
