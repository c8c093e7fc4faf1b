#include "media/Midi.h"

#include "core/Runtime.h"
#include "media/Media.h"

namespace brenko {

// No output device yet: the messages go nowhere.
clMIDI::~clMIDI() { Terminate(); }
void clMIDI::Init() {}
bool clMIDI::Ready() const { return open_; }
void clMIDI::SetType(int program) { send(205, program, 0); }
void clMIDI::PlayNote(int note, int loudness) {}
void clMIDI::SetPan(int percent) {}
QStringList clMIDI::GetTypeNames() { return {}; }
void clMIDI::Terminate() { open_ = false; }
void clMIDI::send(int status, int data1, int data2) {}

clMIDI& Midi(Runtime& rt) {
    MediaState& m = Media(rt);
    if (!m.midi) m.midi = std::make_unique<clMIDI>(rt);
    return *m.midi;
}

}  // namespace brenko
