// Where window signals become script events: every window handler calls
// EventRouter::fire with one of the rows below, and no widget runs script
// lines itself.
#pragma once
#include <QString>

#include "core/Events.h"

namespace brenko {

struct Runtime;
class ViewWindow;

struct EventRow {
    const char16_t* suffix;   // the event's part of the label name
    EventKind kind;
    bool delayed = false;     // handed to PostEvent with 20 ms
    bool fallback = false;    // elements: when no name ran, the names again without the suffix
    bool change = false;      // a change of the element's contents, which assignments raise too
};

namespace ElementEvent {
inline constexpr EventRow Click{u"_Klick", EventKind::Immediate, false, true};
inline constexpr EventRow ScrollClick{u"_Klick", EventKind::Queued, true, true, true};
inline constexpr EventRow DoubleClick{u"_DoppelKlick", EventKind::Queued};
inline constexpr EventRow FocusIn{u"_Aktiviert", EventKind::Queued};
inline constexpr EventRow FocusOut{u"_Deaktiviert", EventKind::Queued};
inline constexpr EventRow MouseDown{u"_Maustaste_unten", EventKind::Queued};
inline constexpr EventRow MouseUp{u"_Maustaste_oben", EventKind::Queued};
inline constexpr EventRow MouseEnter{u"_MausEintritt", EventKind::Immediate};
inline constexpr EventRow MouseLeave{u"_MausAustritt", EventKind::Immediate};
inline constexpr EventRow Changed{u"_Verändert", EventKind::Optional, false, false, true};
inline constexpr EventRow Drag{u"_Drag", EventKind::Queued};
inline constexpr EventRow Drop{u"_Drop", EventKind::Queued};
}  // namespace ElementEvent

namespace WindowEvent {
inline constexpr EventRow Click{u"Klick", EventKind::Immediate};
inline constexpr EventRow DoubleClick{u"DoppelKlick", EventKind::Queued};
inline constexpr EventRow Activated{u"Aktiviert", EventKind::Immediate};
inline constexpr EventRow Deactivated{u"Deaktiviert", EventKind::Immediate};
inline constexpr EventRow Resized{u"Größe", EventKind::Queued, true};
inline constexpr EventRow Moved{u"Bewegt", EventKind::Queued, true};
inline constexpr EventRow Close{u"Schließen", EventKind::Immediate};
inline constexpr EventRow MouseDown{u"Maustaste_unten", EventKind::Queued};
inline constexpr EventRow MouseUp{u"Maustaste_oben", EventKind::Queued};
inline constexpr EventRow MouseMove{u"Mausbewegung", EventKind::Optional};
inline constexpr EventRow KeyDown{u"Taste_Unten", EventKind::Queued};
inline constexpr EventRow KeyUp{u"Taste_Oben", EventKind::Queued};
inline constexpr EventRow KeyStroke{u"Taste", EventKind::Queued};
}  // namespace WindowEvent

inline constexpr int kDelayedEventMs = 20;

class EventRouter {
public:
    // Tries "Anzeige(W)_" + E (named windows only), then "Anzeige_" + E,
    // until one ran or was queued (or, for delayed rows, was posted). extra
    // is appended to the row's suffix ("_112" for a key code). The caller
    // re-checks its window pointers afterwards.
    static EventResult fire(Runtime& rt, ViewWindow* window, const EventRow& row, const QString& extra = QString());
    // An element's event: the window names for family + "_" + element +
    // suffix, then for family + suffix ("Element", or "Liste" for lists),
    // and with the row's fallback all four again without the suffix. The
    // element becomes the last event element first (its name before "ÿ").
    // A change row raises nothing while a handler raised for that element's
    // change runs (its own assignment would start it again).
    static EventResult fire(Runtime& rt, ViewWindow* window, const QString& element, const EventRow& row,
                            const QString& family = QStringLiteral("Element"));
};

}  // namespace brenko
