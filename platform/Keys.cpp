#include "platform/Keys.h"

#include <Qt>

namespace brenko {

namespace {

struct KeyPair {
    int qt;
    int vk;
};

// Named keys. Where two Qt keys share a code (Return and Enter), the first
// one is what the code sends.
constexpr KeyPair kNamed[] = {
    {Qt::Key_Cancel, 3},     {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},     {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},       {Qt::Key_AltGr, 18},    {Qt::Key_Pause, 19},     {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},    {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},       {Qt::Key_Home, 36},     {Qt::Key_Left, 37},      {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},     {Qt::Key_Down, 40},     {Qt::Key_Select, 41},    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},    {Qt::Key_Delete, 46},   {Qt::Key_Help, 47},      {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},   {Qt::Key_Super_R, 92},  {Qt::Key_Menu, 93},      {Qt::Key_Sleep, 95},
    {Qt::Key_NumLock, 144},  {Qt::Key_ScrollLock, 145},
};

// Characters that are not letters or digits, by the key that types them on
// the US layout (shifted forms too) and the German one (umlauts, sharp s).
struct CharKey {
    char16_t ch;
    int vk;
};
constexpr CharKey kChars[] = {
    {u' ', 32},   {u'!', 49},   {u'@', 50},   {u'#', 51},   {u'$', 52},   {u'%', 53},   {u'^', 54},
    {u'&', 55},   {u'*', 56},   {u'(', 57},   {u')', 48},   {u';', 186},  {u':', 186},  {u'=', 187},
    {u'+', 187},  {u',', 188},  {u'<', 188},  {u'-', 189},  {u'_', 189},  {u'.', 190},  {u'>', 190},
    {u'/', 191},  {u'?', 191},  {u'`', 192},  {u'~', 192},  {u'[', 219},  {u'{', 219},  {u'\\', 220},
    {u'|', 220},  {u']', 221},  {u'}', 221},  {u'\'', 222}, {u'"', 222},  {u'\xFC', 186}, {u'\xDC', 186},
    {u'\xF6', 192}, {u'\xD6', 192}, {u'\xE4', 222}, {u'\xC4', 222}, {u'\xDF', 219}, {u'\xB4', 221},
    {u'\xA7', 51},  {u'\xB0', 220},
};

}  // namespace


int VirtualKeyFromQt(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 48 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    for (const KeyPair& p : kNamed)
        if (p.qt == qtKey) return p.vk;
    // Qt keys of printable characters are their upper-case code points.
    if (qtKey > 0 && qtKey < 0x10000) return VirtualKeyFromChar(QChar(char16_t(qtKey)));
    return 0;
}

int QtKeyFromVirtualKey(int vk) {
    if (vk >= 65 && vk <= 90) return Qt::Key_A + (vk - 65);
    if (vk >= 48 && vk <= 57) return Qt::Key_0 + (vk - 48);
    if (vk >= 96 && vk <= 105) return Qt::Key_0 + (vk - 96);
    if (vk >= 112 && vk <= 135) return Qt::Key_F1 + (vk - 112);
    switch (vk) {
    case 106: return Qt::Key_Asterisk;
    case 107: return Qt::Key_Plus;
    case 109: return Qt::Key_Minus;
    case 110: return Qt::Key_Period;
    case 111: return Qt::Key_Slash;
    default: break;
    }
    for (const KeyPair& p : kNamed)
        if (p.vk == vk) return p.qt;
    for (const CharKey& c : kChars)
        if (c.vk == vk) return QChar(c.ch).toUpper().unicode();
    return 0;
}

int VirtualKeyFromChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') return 65 + (u - 'a');
    if (u >= 'A' && u <= 'Z') return 65 + (u - 'A');
    if (u >= '0' && u <= '9') return 48 + (u - '0');
    if (u == '\r' || u == '\n') return 13;
    if (u == '\t') return 9;
    if (u == '\b') return 8;
    if (u == 0x1B) return 27;
    for (const CharKey& k : kChars)
        if (k.ch == u) return k.vk;
    return 0;
}

int ModifierBits(int qtModifiers) {
    int bits = 0;
    if (qtModifiers & Qt::ShiftModifier) bits |= kModShift;
    if (qtModifiers & Qt::ControlModifier) bits |= kModControl;
    if (qtModifiers & Qt::AltModifier) bits |= kModAlt;
    return bits;
}

void KeyState::keyDown(int vk, int modifiers) {
    if (vk <= 0 || vk > 255) return;
    // The modifier key itself counts as held while it goes down.
    if (vk == kVkShift) modifiers |= kModShift;
    if (vk == kVkControl) modifiers |= kModControl;
    if (vk == kVkAlt) modifiers |= kModAlt;
    pressed_[size_t(vk)] |= uint8_t(1u << (modifiers & 7));
    down_.set(size_t(vk));
}

void KeyState::keyUp(int vk) {
    if (vk > 0 && vk < 256) down_.reset(size_t(vk));
}

void KeyState::releaseAll() { down_.reset(); }

void KeyState::reset() {
    down_.reset();
    pressed_.fill(0);
}

bool KeyState::testPressed(int vk, int required) {
    if (vk < 0 || vk > 255 || required > 7) return false;
    const uint8_t seen = pressed_[size_t(vk)];
    pressed_[size_t(vk)] = 0;
    if (required < 0) return seen != 0;
    return (seen >> (required & 7)) & 1u;
}

int KeyState::modifiersDown() const {
    int m = 0;
    if (down_.test(kVkShift)) m |= kModShift;
    if (down_.test(kVkControl)) m |= kModControl;
    if (down_.test(kVkAlt)) m |= kModAlt;
    return m;
}

int KeyState::lowestDown() const {
    for (int vk = 8; vk <= 254; ++vk)
        if (down_.test(size_t(vk))) return vk;
    return 0;
}

bool KeyState::anyDown(int required) const { return lowestDown() != 0 && matches(modifiersDown(), required); }

}  // namespace brenko
