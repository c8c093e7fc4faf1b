#include "media/Media.h"

#include "core/Runtime.h"
#include "media/Midi.h"
#include "media/Multimedia.h"
#include "media/Printer.h"

namespace brenko {

MediaState::~MediaState() = default;

MediaState& Media(Runtime& rt) {
    if (!rt.media) rt.media.emplace();
    return *rt.media;
}

void InstallMedia(Runtime& rt) {
    rt.printer.installed = [](Runtime& r) { return InstalledPrinters(r); };
    // Another printer: what the old one has is printed first, as a change of
    // orientation does, instead of being thrown away.
    rt.printer.changing = [](Runtime& r) { EndPrinterDocument(r); };
    // The start printer is looked up when the printer is first used: asking
    // CUPS at every start would cost each run that never prints.
    // Program end prints an open document.
    rt.addCleanup(kCleanFinal, [&rt] {
        if (rt.media && Media(rt).printer) EndPrinterDocument(rt);
    });
    registerPrinterNames(rt);
    registerSoundCommands(rt);
}

}  // namespace brenko
