// The sound and video output, in a module of our own
// (libbrenko_mediaplay.so) that links Qt Multimedia: loaded when a script
// first plays a sound or a video, so that a script without media starts and
// stays as small as without it. The module lies beside the runtime, or in
// ../lib/brenko from it when installed; BRENKO_MEDIA_MODULE names another
// file (tests, an empty value: none).
#pragma once
#include <QString>

class QImage;

namespace brenko {

// A decoded picture for whoever shows the video (called on the GUI thread).
using MediaFrameSink = void (*)(void* context, const QImage& frame);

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
    // Whether everything given to the stream has left the output (a stream
    // played once; a looping one never drains).
    int (*drained)(void* stream);

    // A file the platform's media framework decodes (compressed sound,
    // video): opened and loaded before this returns (at most timeoutMs,
    // letting events through), null when it cannot be played. length in
    // milliseconds (0 unknown), width and height of the picture (0: none).
    void* (*openPlayer)(const char* path, int timeoutMs, long long* length, int* width, int* height);
    void (*playerPlay)(void* player);
    void (*playerPause)(void* player);
    void (*playerSeek)(void* player, long long ms);
    long long (*playerPosition)(void* player);
    // 1 while playing, 2 paused, 0 stopped (also after the end of media).
    int (*playerState)(void* player);
    void (*playerSetVolume)(void* player, int volume);   // 0..1000
    // Where the pictures go (null: nowhere); the last one is sent at once.
    void (*playerSetFrameSink)(void* player, MediaFrameSink sink, void* context);
    void (*playerClose)(void* player);

    // Monotonic nanoseconds (CLOCK_MONOTONIC) at which the output first
    // took samples of the stream started last; 0 until then. For measuring
    // how long a sound takes to start.
    long long (*firstWriteNs)();
};
inline constexpr int kMediaModuleVersion = 2;

// The module's table, loaded on the first call; null when it cannot be
// loaded (why in error, German, naming the Debian package to install).
const MediaModuleApi* MediaModule(QString* error = nullptr);
// Whether the module has been loaded (start-up must not load it).
bool MediaModuleLoaded();

}  // namespace brenko
