// Fonts a script installs for the run: the window system's own list of
// application fonts. The Qt implementation is in platform/gui/; the base
// class is a runtime without a window system, which keeps no fonts.
#pragma once
#include <QString>

namespace brenko {

class FontRegistry {
public:
    virtual ~FontRegistry() = default;
    // Makes the font file (native path) usable by our windows; false when
    // it is no font or there is nobody to show it.
    virtual bool add(const QString& nativeFile) { return false; }
    // Takes it back; false when it was not registered.
    virtual bool remove(const QString& nativeFile) { return false; }
};

}  // namespace brenko
