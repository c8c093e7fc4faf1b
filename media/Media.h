// The drawing and printing subsystem's state of one runtime (Runtime::media):
// the printer, whose document outlives every window, and the MIDI output.
#pragma once
#include <memory>

#include "core/PrinterChoice.h"
#include "platform/Dialogs.h"

namespace brenko {

struct Runtime;
class PrinterSurface;
class clMIDI;
class MediaDevices;

struct MediaState {
    std::unique_ptr<PrinterSurface> printer;   // created on first use
    // The printer font as last exchanged with the dialogs' copy
    // (Runtime::printer.font), to tell which side changed it.
    FontChoice sharedFont;
    bool fontShared = false;
    std::unique_ptr<clMIDI> midi;              // created on first use
    std::unique_ptr<MediaDevices> devices;     // sound and video, created on first use
    ~MediaState();
};

MediaState& Media(Runtime& rt);

// The printer hooks of the dialogs, the printer names and the clean-up at
// program end.
void InstallMedia(Runtime& rt);

}  // namespace brenko
