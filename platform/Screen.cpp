/*
 * Parses a WIDTHxHEIGHT@DPI text into ScreenMetrics and reads it from BRENKO_SCREEN, refusing
 * anything malformed or out of range.
 */
#include "platform/Screen.h"

#include <QStringList>

namespace brenko {

std::optional<ScreenMetrics> ParseScreenSpec(const QString& specIn) {
    const QString spec = specIn.trimmed();
    const QStringList at = spec.split(u'@');
    if (at.size() > 2) return std::nullopt;
    // The separator matches in either case, so "1280X1024" splits like "1280x1024".
    const QStringList size = at[0].split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (size.size() != 2) return std::nullopt;
    bool okW = false, okH = false, okD = true;
    ScreenMetrics m;
    m.widthPx = size[0].toInt(&okW);
    m.heightPx = size[1].toInt(&okH);
    // okD starts true because the @DPI part is optional. The range test below is negated so that a
    // NaN dpi, which fails both comparisons, is refused too.
    if (at.size() == 2) m.dpi = at[1].toDouble(&okD);
    // Sizes a window could take at all, and the dpi range of real screens.
    if (!okW || !okH || !okD || m.widthPx < 1 || m.heightPx < 1 || m.widthPx > 32767 || m.heightPx > 32767 ||
        !(m.dpi >= 24 && m.dpi <= 1200))
        return std::nullopt;
    return m;
}

std::optional<ScreenMetrics> ScreenFromEnvironment(bool* invalid) {
    if (invalid) *invalid = false;
    // An empty variable counts as unset, not as invalid.
    if (qEnvironmentVariableIsEmpty("BRENKO_SCREEN")) return std::nullopt;
    auto m = ParseScreenSpec(qEnvironmentVariable("BRENKO_SCREEN"));
    if (!m && invalid) *invalid = true;
    return m;
}

}  // namespace brenko
