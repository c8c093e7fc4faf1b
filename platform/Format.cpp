#include "platform/Format.h"

namespace brenko {

// Interim: pictures arrive with the format service.
QString FormatValue(const QString& value, const QString& picture) { return value; }

}  // namespace brenko
