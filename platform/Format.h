// The format service: numbers, dates and texts through picture strings, on a
// locale profile of our own (no C-library locale functions).
#pragma once
#include <QString>

namespace brenko {

// Formats a value (a text that may be a number or a date) with a picture.
QString FormatValue(const QString& value, const QString& picture);

}  // namespace brenko
