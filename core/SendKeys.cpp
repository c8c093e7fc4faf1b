/*
 * Turns text in the send-keys notation into keystrokes and sends them through the window system.
 * ParseKeyText walks the text once, holding modifiers pending for the next key and a stack of
 * modifiers for open parentheses. SendKeyText reports a notation error and sends nothing, and
 * SendKeys hands valid strokes to the window system.
 */
#include "core/SendKeys.h"

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/Clock.h"
#include "platform/Keys.h"
#include "platform/Text.h"
#include "values/Arguments.h"

namespace brenko {

namespace {

struct NamedKey {
    const char* name;
    int vk;
};

// The parser looks names up in upper case, and several spellings share one code.
constexpr NamedKey kNamedKeys[] = {
    {"BACKSPACE", 8}, {"BS", 8},          {"BKSP", 8},        {"BREAK", 3},     {"CAPSLOCK", 20},
    {"DELETE", 46},   {"DEL", 46},        {"DOWN", 40},       {"END", 35},      {"ENTER", 13},
    {"ESC", 27},      {"ESCAPE", 27},     {"HELP", 47},       {"HOME", 36},     {"INSERT", 45},
    {"INS", 45},      {"LEFT", 37},       {"NUMLOCK", 144},   {"PGDN", 34},     {"PGUP", 33},
    {"PRTSC", 44},    {"RIGHT", 39},      {"SCROLLLOCK", 145},{"TAB", 9},       {"UP", 38},
    {"ADD", 107},     {"SUBTRACT", 109},  {"MULTIPLY", 106},  {"DIVIDE", 111},
};

// The code of a named key ({F1} to {F24} included), or 0.
int namedKey(const QString& upperName) {
    for (const NamedKey& k : kNamedKeys)
        if (upperName == QLatin1String(k.name)) return k.vk;
    // The letter F followed by 1 to 24 with no leading zero: {F1} gives 112 and {F24} gives 135,
    // while F0, F05 and F25 give 0.
    if (upperName.size() >= 2 && upperName[0] == u'F') {
        bool ok = false;
        const int n = upperName.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24 && upperName[1] != u'0') return 111 + n;
    }
    return 0;
}

// Shift, Control and Alt prefixes; 0 for any other character, which the parser then treats as a
// key.
int modifierOf(QChar c) {
    switch (c.unicode()) {
    case '+': return kModShift;
    case '^': return kModControl;
    case '%': return kModAlt;
    default: return 0;
    }
}

// A typed character carries the character itself next to its key code; a named key carries an
// empty character.
KeyStroke charStroke(QChar c, int mods) { return KeyStroke{VirtualKeyFromChar(c), c, uint8_t(mods)}; }
KeyStroke namedStroke(int vk, int mods) { return KeyStroke{vk, QChar(), uint8_t(mods)}; }

}  // namespace

KeyParse ParseKeyText(const QString& text) {
    KeyParse r;
    std::vector<int> groups;   // modifiers of the open parentheses
    int pending = 0;           // modifiers for the next key or group
    // The modifiers in force are the pending ones plus those of every open group, so +(ab) shifts
    // both a and b.
    auto held = [&] {
        int m = pending;
        for (int g : groups) m |= g;
        return m;
    };
    // Every error drops the strokes parsed so far, so a caller gets either all strokes or none.
    auto fail = [&](const QString& why) {
        r.strokes.clear();
        r.error = why;
        return r;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (const int mod = modifierOf(c)) {
            pending |= mod;
            continue;
        }
        switch (c.unicode()) {
        case '(':
            // The group keeps the modifiers typed just before it, and pending starts afresh inside
            // the group.
            groups.push_back(pending);
            pending = 0;
            continue;
        case ')':
            if (groups.empty()) return fail(QStringLiteral("Schließende Klammer „)“ ohne öffnende"));
            if (pending) return fail(QStringLiteral("Umschalttaste ohne folgende Taste"));
            groups.pop_back();
            continue;
        case '}':
            return fail(QStringLiteral("Schließende Klammer „}“ ohne öffnende"));
        case '~':
            r.strokes.push_back(namedStroke(kVkReturn, held()));
            break;
        case '\r':
            // A line break (CR LF, or either alone) is one Enter.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            r.strokes.push_back(namedStroke(kVkReturn, held()));
            break;
        case '\n':
            r.strokes.push_back(namedStroke(kVkReturn, held()));
            break;
        case '{': {
            // "{}}" names the brace itself; otherwise the name runs to the next "}".
            const qsizetype from = i + 1;
            // For "{}}" the search starts after the first "}", so close lands on the second one
            // and inner becomes "}".
            qsizetype close = (from < text.size() && text[from] == u'}') ? text.indexOf(u'}', from + 1)
                                                                          : text.indexOf(u'}', from);
            if (close < 0) return fail(QStringLiteral("Schließende Klammer „}“ fehlt"));
            QString inner = text.mid(from, close - from);
            i = close;
            int count = 1;
            // A number after the last blank is the repeat count: "{LEFT 3}" gives three LEFT
            // strokes. If the text after the blank is not a number, the whole text stays the name
            // and must be a known key.
            const qsizetype blank = inner.lastIndexOf(u' ');
            if (blank > 0) {
                bool ok = false;
                const int n = inner.mid(blank + 1).toInt(&ok);
                if (ok) {
                    if (n < 0 || n > kMaxKeyRepeat)
                        return fail(QStringLiteral("Ungültige Anzahl in {%1}").arg(inner));
                    count = n;
                    inner.truncate(blank);
                }
            }
            if (inner.isEmpty()) return fail(QStringLiteral("Leere Klammer {}"));
            KeyStroke k;
            // A single character in braces types itself, which is how {+}, {(} and {~} escape the
            // special characters.
            if (inner.size() == 1) {
                k = charStroke(inner[0], held());
            } else if (const int vk = namedKey(upper(inner))) {
                k = namedStroke(vk, held());
            } else {
                return fail(QStringLiteral("Unbekannte Taste {%1}").arg(inner));
            }
            // A count of 0 inserts nothing, but the pending modifiers are still used up below.
            r.strokes.insert(r.strokes.end(), size_t(count), k);
            break;
        }
        default:
            r.strokes.push_back(charStroke(c, held()));
            break;
        }
        // Modifiers apply to one key or one group only, and every case that makes a keystroke ends
        // here.
        pending = 0;
    }
    if (!groups.empty()) return fail(QStringLiteral("Schließende Klammer „)“ fehlt"));
    if (pending) return fail(QStringLiteral("Umschalttaste ohne folgende Taste"));
    return r;
}

bool SendKeyText(Runtime& rt, const QString& text, bool wait) {
    KeyParse p = ParseKeyText(text);
    if (!p.error.isEmpty()) {
        SetError(rt, 5, p.error);
        ReportError(rt, QStringLiteral("Ungültige Tastenfolge:\r\n") + text, QStringLiteral("Tasten senden"));
        return false;
    }
    return SendKeys(rt, p.strokes, KeyDelivery{nullptr, wait}) != SendOutcome::NotSent;
}

SendOutcome SendKeys(Runtime& rt, const std::vector<KeyStroke>& keys, const KeyDelivery& how) {
    const SendOutcome sent = rt.windowSystem().sendKeys(keys, how);
    // Without W the command returns at once, so the pump is asked to run for the keys sent to our
    // own windows.
    if (sent == SendOutcome::OwnWindow && !how.wait) EventPump::instance().want();
    return sent;
}

int cmdSendKeys(Runtime& rt, const QString& arg) {
    QString keys = arg;
    const QString options = SplitLineO(keys, true);
    // The result is ignored: an error has already been reported, and the command returns 0 in
    // every case.
    SendKeyText(rt, keys, OptionLetters(options).contains(u'W'));
    return 0;
}

}  // namespace brenko
