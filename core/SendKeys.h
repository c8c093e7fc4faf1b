// Keystrokes in the send-keys notation, and command 20 that sends them.
//
//   abc        characters stand for themselves (upper case with Shift)
//   + ^ %      Shift, Control, Alt held for the next key, or for a group
//              in parentheses: +(ab) types "AB"
//   ~          Enter; a line break in the text is Enter as well
//   {NAME}     a named key: {ENTER} {TAB} {F1} {LEFT} ...; {NAME n} or
//              {x n} repeats it n times; {+} {^} {%} {~} {(} {)} {{} {}}
//              type the special characters themselves
#pragma once
#include <QString>
#include <vector>

#include "platform/WindowSystem.h"

namespace brenko {

struct Runtime;

struct KeyParse {
    std::vector<KeyStroke> strokes;
    QString error;   // German, for the error report; empty when the text is valid
};

// Counts above this are refused rather than flooding the window.
inline constexpr int kMaxKeyRepeat = 10000;

KeyParse ParseKeyText(const QString& text);

// Sends keystrokes as how says: KEYS to the active window, the scripted
// user's hand straight to one widget (without keys of their own for the
// modifiers). Keys queued for our own windows are handled right after the
// current line.
SendOutcome SendKeys(Runtime& rt, const std::vector<KeyStroke>& keys, const KeyDelivery& how);

// Parses and sends; a notation error is reported (error 5) and nothing is
// sent. False when nothing could be sent.
bool SendKeyText(Runtime& rt, const QString& text, bool wait);

// 20: KEYS[|W]
int cmdSendKeys(Runtime& rt, const QString& arg);

}  // namespace brenko
