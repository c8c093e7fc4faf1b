// The sound output, in a module of our own (libbrenko_mediaplay.so) that
// links Qt Multimedia: loaded when a script first plays a sound, so that a
// script without media starts and stays as small as without it. The module
// lies beside the runtime, or in ../lib/brenko from it when installed;
// BRENKO_MEDIA_MODULE names another file (tests, an empty value: none).
#pragma once
#include <QString>

namespace brenko {

// The table the module hands out; a version change is refused.
struct MediaModuleApi {
    int version;
    // A stream of PCM frames (format 1 integer, 3 float) into the default
    // output at volume 0..1000, looping when asked; null where there is no
    // output device (the caller then plays into nothing on its clock).
    void* (*start)(const char* pcm, long long bytes, int format, int channels, int rate, int bits, int volume,
                   int loop);
    void (*pause)(void* stream);
    void (*resume)(void* stream);
    void (*setVolume)(void* stream, int volume);
    void (*stop)(void* stream);   // ends the stream and frees it
};
inline constexpr int kMediaModuleVersion = 1;

// The module's table, loaded on the first call; null when it cannot be
// loaded (why in error, German, naming the Debian package to install).
const MediaModuleApi* MediaModule(QString* error = nullptr);
// Whether the module has been loaded (start-up must not load it).
bool MediaModuleLoaded();

}  // namespace brenko
