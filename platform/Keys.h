// Keys as scripts see them: the classic virtual-key codes (65 for "A", 13
// for Enter, 112 for F1, ...), the modifier bits 1 Shift, 2 Control, 4 Alt,
// and the record of which keys went down in our own windows.
//
// The record (one per runtime, in its services) is fed by the window
// system's application-wide event filter, which sees every key event reaching
// one of our windows. Keys pressed in other programs' windows are not seen.
#pragma once
#include <QChar>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>

namespace brenko {

enum KeyModifier : int { kModShift = 1, kModControl = 2, kModAlt = 4 };

inline constexpr int kVkBack = 8, kVkShift = 16, kVkControl = 17, kVkAlt = 18, kVkReturn = 13;

// The virtual-key code of a Qt key (Qt::Key); keypad tells whether the key
// came from the numeric keypad. 0 when the key has no code.
int VirtualKeyFromQt(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code, or 0.
int QtKeyFromVirtualKey(int vk);
// The key a character is typed with on a common layout (letters give their
// upper-case code, "!" gives the code of "1"); 0 when none.
int VirtualKeyFromChar(QChar c);
// The modifier bits of Qt::KeyboardModifiers.
int ModifierBits(int qtModifiers);

class KeyState {
public:
    void keyDown(int vk, int modifiers);
    void keyUp(int vk);
    // Forgets every key held down (our windows lost the keyboard and will
    // not see the releases).
    void releaseAll();
    // Forgets everything, presses included.
    void reset();

    // True when vk went down since the last test of vk with the modifier
    // bits required (negative: any). The test forgets vk's presses, as the
    // classic asynchronous key test does.
    bool testPressed(int vk, int required);
    // Any key 8..254 down now, with the modifier keys down now matching.
    bool anyDown(int required) const;
    bool isDown(int vk) const { return vk >= 0 && vk < 256 && down_.test(size_t(vk)); }
    // The lowest code 8..254 down now, or 0.
    int lowestDown() const;
    // The modifier keys down now.
    int modifiersDown() const;

private:
    static bool matches(int modifiers, int required) { return required < 0 || modifiers == required; }
    // For each key the modifier combinations (bit m for modifiers m) it went
    // down with since its last test: a test then matches any of them, so a
    // check that comes late still sees the state at the press.
    std::array<uint8_t, 256> pressed_{};
    std::bitset<256> down_;
};

}  // namespace brenko
