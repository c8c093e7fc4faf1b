/*
 * Implements the callback table handed to plugins. The constructor fills its C function pointers;
 * each one gets the HostServices back from the table's context and runs under a catch-all, so no
 * exception reaches plugin frames. The service entry goes through serve. serve looks the name up
 * in a fixed table of rows, checks the caller's parameter array against the row's types and
 * directions, then runs the row through a ServiceCall. Out texts are copied into byte arrays held
 * by keep, so the plugin's pointers stay valid after the service returns. A depth counter stops
 * handlers that re-enter the plugin from recursing without bound.
 */
#include "plugins/HostServices.h"

#include <QPointer>
#include <exception>

#include "core/ErrorReport.h"
#include "core/Events.h"
#include "core/FileLookup.h"
#include "core/Labels.h"
#include "core/Runtime.h"
#include "core/Substitution.h"
#include "core/Variables.h"
#include "platform/StackRoom.h"
#include "platform/Text.h"
#include "ui/HostedControls.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// A service may run script handlers that call the plugin again: nested
// calls beyond this depth are refused.
constexpr int kMaxServiceDepth = 64;

// Bit flags: InOut is In|Out, so a test of dir & In matches both In and InOut. Only those
// parameters are read and validated before a service runs.
enum Dir : uint8_t { In = 1, Out = 2, InOut = 3 };

// The type tag the caller's value must carry exactly, and whether the service reads it, writes it,
// or both.
struct Param {
    int32_t type;
    Dir dir;
};

}  // namespace

// One call being served: typed access to its parameters.
struct ServiceCall {
    // Indexes into p are not bounds-checked here: serve only builds a ServiceCall after checking
    // that the count equals the row's parameter list.
    HostServices& s;
    BrenkoValue* p;

    // Returns an empty string when readText refuses. serve has already validated every In and
    // InOut text, so only a read of an Out slot could get that.
    QString text(int i) const {
        QString t;
        HostServices::readText(p[i], t);
        return t;
    }
    int32_t integer(int i) const { return p[i].integer; }
    bool truth(int i) const { return p[i].integer != 0; }
    // The pointer handed back to the plugin points into a byte array kept in the current arena. A
    // later push may move that QByteArray, but the move keeps its heap buffer, so the pointer
    // stays valid until the arena is dropped.
    void setText(int i, const QString& t) {
        const QByteArray& b = s.keep(t.toUtf8());
        p[i].text = b.constData();
        p[i].length = size_t(b.size());
    }
    // The setters write only the value field; the type tag stays as the caller set it.
    void setTruth(int i, bool b) { p[i].integer = b ? 1 : 0; }
    void setInteger(int i, int32_t n) { p[i].integer = n; }
    void setNumber(int i, double d) { p[i].number = d; }
};

namespace {

using Serve = void (*)(Runtime& rt, ServiceCall& c);

// One service: its name (matched case-insensitively), its exact parameter list, and the function
// that runs it.
struct ServiceRow {
    const char* name;
    std::vector<Param> params;
    Serve serve;
};

// An empty text gives the null QChar, so an option lookup with an empty letter argument gets no
// letter at all.
QChar firstLetter(const QString& s) { return s.isEmpty() ? QChar() : s.front(); }

// The service table, in the order names are compared.
const std::vector<ServiceRow>& serviceTable() {
    // Built once on first use and never changed afterwards. findService scans it in this order and
    // takes the first name that matches.
    static const std::vector<ServiceRow> rows = {
        // text; letter out; value out; position in/out (-1 at the end); found out
        {"GetNextOption",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, Out}, {BRENKO_TEXT, Out}, {BRENKO_INT32, InOut}, {BRENKO_BOOL, Out}},
         [](Runtime&, ServiceCall& c) {
             // A negative position skips GetNextOption: found is false and the position is written
             // back unchanged. Otherwise GetNextOption moves pos along the text.
             qsizetype pos = c.integer(3);
             QChar letter;
             QString value;
             const bool found = pos >= 0 && GetNextOption(c.text(0), pos, letter, value);
             // When nothing is found, the letter slot gets an empty text rather than a null
             // character.
             c.setText(1, found ? QString(letter) : QString());
             c.setText(2, value);
             c.setInteger(3, int32_t(pos));
             c.setTruth(4, found);
         }},
        // text; letter; found out; value out (substituted)
        {"GetSingleOption",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, In}, {BRENKO_BOOL, Out}, {BRENKO_TEXT, Out}},
         [](Runtime& rt, ServiceCall& c) {
             bool found = false;
             const QString v = GetSingleOption(rt, c.text(0), firstLetter(c.text(1)), false, &found);
             c.setTruth(2, found);
             c.setText(3, v);
         }},
        {"SingleOptionPresent",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, In}, {BRENKO_BOOL, Out}},
         [](Runtime& rt, ServiceCall& c) { c.setTruth(2, SingleOptionPresent(rt, c.text(0), firstLetter(c.text(1)))); }},
        // text in, out: after the first "="; out: before it
        {"SplitVarName",
         {{BRENKO_TEXT, InOut}, {BRENKO_TEXT, Out}},
         [](Runtime&, ServiceCall& c) {
             const NameValue nv = SplitVarName(c.text(0));
             c.setText(0, nv.value);
             c.setText(1, nv.name);
         }},
        // text in, out: before the separator; out: after it; separator; keep blanks
        {"SplitLine1",
         {{BRENKO_TEXT, InOut}, {BRENKO_TEXT, Out}, {BRENKO_TEXT, In}, {BRENKO_BOOL, In}},
         [](Runtime&, ServiceCall& c) {
             QString t = c.text(0);
             const QString sep = c.text(2);
             // An empty separator means a blank. Otherwise only the separator's first character is
             // used.
             const QString after = SplitLine1(t, sep.isEmpty() ? QChar(u' ') : sep.front(), c.truth(3));
             c.setText(0, t);
             c.setText(1, after);
         }},
        {"SplitLineO",
         {{BRENKO_TEXT, InOut}, {BRENKO_TEXT, Out}, {BRENKO_BOOL, In}},
         [](Runtime&, ServiceCall& c) {
             QString t = c.text(0);
             const QString options = SplitLineO(t, c.truth(2));
             c.setText(0, t);
             c.setText(1, options);
         }},
        // report text; title; only if pending; acting; answer out
        {"CallErrorIR",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, In}, {BRENKO_BOOL, In}, {BRENKO_BOOL, In}, {BRENKO_INT32, Out}},
         [](Runtime& rt, ServiceCall& c) { c.setInteger(4, ReportError(rt, c.text(0), c.text(1), c.truth(2), c.truth(3))); }},
        // label; kind; ran out
        {"Interrupt",
         {{BRENKO_TEXT, In}, {BRENKO_INT16, In}, {BRENKO_BOOL, Out}},
         [](Runtime& rt, ServiceCall& c) {
             const int k = c.integer(1);
             // Only 1 and -1 have their own kinds: 1 is Immediate, -1 is Queued, and any other
             // value, such as 0 or 2, is Optional.
             const EventKind kind = k == 1 ? EventKind::Immediate : k == -1 ? EventKind::Queued : EventKind::Optional;
             c.setTruth(2, RaiseEvent(rt, c.text(0), kind) == EventResult::Ran);
         }},
        {"SucheLabel",
         {{BRENKO_TEXT, In}, {BRENKO_INT16, Out}},
         [](Runtime& rt, ServiceCall& c) { c.setInteger(1, FindLabel(rt, c.text(0))); }},
        {"GetColor",
         {{BRENKO_TEXT, In}, {BRENKO_INT32, Out}},
         [](Runtime& rt, ServiceCall& c) {
             const QColor col = ColourFromText(rt, c.text(0));
             // Packs the colour with red in the low byte, then green, then blue. For example, red
             // 255, green 128, blue 0 gives 255 | 32768 = 33023.
             c.setInteger(1, int32_t(col.red() | col.green() << 8 | col.blue() << 16));
         }},
        {"Rechne",
         {{BRENKO_TEXT, In}, {BRENKO_DOUBLE, Out}},
         [](Runtime& rt, ServiceCall& c) { c.setNumber(1, Rechne(rt, c.text(0))); }},
        {"FindFile",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, Out}},
         [](Runtime& rt, ServiceCall& c) { c.setText(1, LocateFile(rt, c.text(0))); }},
        {"DoSubst",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, Out}},
         [](Runtime& rt, ServiceCall& c) {
             QString t = c.text(0);
             DoSubst(rt, t);
             c.setText(1, t);
         }},
        {"ActivateWindow",
         {{BRENKO_TEXT, In}},
         [](Runtime& rt, ServiceCall& c) { Ui(rt).lookup(TrimBlanks(c.text(0)), true); }},
        {"GetLastEvent",
         {{BRENKO_TEXT, Out}},
         [](Runtime& rt, ServiceCall& c) { c.setText(0, LastHostedEvent(rt)); }},
        {"SetVar",
         {{BRENKO_TEXT, In}, {BRENKO_TEXT, In}},
         [](Runtime& rt, ServiceCall& c) { SetVar(rt, upper(TrimBlanks(c.text(0))), c.text(1)); }},
    };
    return rows;
}

// A linear case-insensitive scan, so "getcolor" finds GetColor. Returns null for an unknown name,
// which serve refuses.
const ServiceRow* findService(const QString& name) {
    for (const ServiceRow& r : serviceTable())
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

// Relies on the constructor having stored this in the table's context.
HostServices& self(const BrenkoHost* h) { return *static_cast<HostServices*>(h->context); }

// The window a plugin names: empty for the current one.
ViewWindow* namedWindow(Runtime& rt, BrenkoText name) {
    QString n;
    BrenkoValue v{BRENKO_TEXT, 0, 0, name.data, name.length};
    if (!HostServices::readText(v, n)) return nullptr;
    n = TrimBlanks(n);
    return n.isEmpty() ? &Ui(rt).current() : Ui(rt).find(n);
}

// readText leaves s untouched when it refuses, so invalid UTF-8 comes back as an empty string.
QString plainText(BrenkoText t) {
    QString s;
    BrenkoValue v{BRENKO_TEXT, 0, 0, t.data, t.length};
    HostServices::readText(v, s);
    return s;
}

// Every host function runs under this: nothing a runtime step throws goes
// back into the plugin's frames.
template <class F>
auto shielded(F&& f, decltype(f()) fallback) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

HostServices::HostServices(Runtime& rt) : rt(rt) {
    host_.abi_version = BRENKO_PLUGIN_ABI;
    host_.size = sizeof(BrenkoHost);
    host_.context = this;
    // out is the BrenkoOut the host passed into the plugin call. Setting written is what makes the
    // caller replace its own value, so a plugin that never calls this leaves that value alone.
    host_.set_text = [](BrenkoOut* out, const char* data, size_t length) {
        if (!out) return;
        BrenkoValue v{BRENKO_TEXT, 0, 0, data, length};
        QString t;
        // A text that is not UTF-8 is taken with replacement characters.
        if (!readText(v, t)) t = QString::fromUtf8(data, qsizetype(length));
        out->text = std::move(t);
        out->written = true;
    };
    // Returns 1 when served and 0 when refused. An exception out of serve, such as the bad_alloc
    // it rethrows, also becomes 0 through shielded.
    host_.service = [](const BrenkoHost* h, const char* name, size_t length, BrenkoValue* params, int count) -> int {
        if (!h || !h->context) return 0;
        return shielded([&] { return int(self(h).serve(name, length, params, count)); }, 0);
    };
    // Null when the named window does not exist. Otherwise the window's hosted-control wrapper
    // adds the item, with noCreate treated as a flag.
    host_.add_control = [](const BrenkoHost* h, BrenkoText window, BrenkoText progId, BrenkoText itemId,
                           int noCreate) -> void* {
        return shielded(
            [&]() -> void* {
                Runtime& rt = self(h).rt;
                ViewWindow* w = namedWindow(rt, window);
                if (!w) return nullptr;
                return ObjExtW(rt, *w).AddToForm(w->client, plainText(progId), plainText(itemId), noCreate != 0);
            },
            nullptr);
    };
    host_.get_control = [](const BrenkoHost* h, BrenkoText window, BrenkoText itemId) -> void* {
        return shielded(
            [&]() -> void* {
                Runtime& rt = self(h).rt;
                ViewWindow* w = namedWindow(rt, window);
                clCtlExtWrapper* c = w ? FindObjExtW(*w) : nullptr;
                return c ? c->GetCtl(plainText(itemId)) : nullptr;
            },
            nullptr);
    };
    host_.remove_control = [](const BrenkoHost* h, BrenkoText window, BrenkoText itemId) -> int {
        return shielded(
            [&]() -> int {
                Runtime& rt = self(h).rt;
                ViewWindow* w = namedWindow(rt, window);
                clCtlExtWrapper* c = w ? FindObjExtW(*w) : nullptr;
                return c && c->RemoveControl(w->client, plainText(itemId)) ? 1 : 0;
            },
            0);
    };
    // Looks through every window's hosted-control wrapper for the one that knows this widget. The
    // first match gets the event and the search stops. The int result exists only to fit shielded
    // and is discarded.
    host_.control_event = [](const BrenkoHost* h, void* control, BrenkoText eventName) {
        shielded(
            [&]() -> int {
                Runtime& rt = self(h).rt;
                for (const auto& w : Ui(rt).windows()) {
                    clCtlExtWrapper* c = FindObjExtW(*w);
                    if (!c) continue;
                    const QString id = c->itemOf(static_cast<QWidget*>(control));
                    if (id.isEmpty()) continue;
                    c->ObjectEvent(id, plainText(eventName));
                    return 1;
                }
                return 0;
            },
            0);
    };
}

// Checks in order: the type tag, then length. Length zero is accepted even with null data and
// gives an empty text. Then null data, a length beyond half of qsizetype's range, and UTF-8
// validity are checked. A refusal leaves out unchanged.
bool HostServices::readText(const BrenkoValue& v, QString& out) {
    if (v.type != BRENKO_TEXT) return false;
    if (v.length == 0) {
        out.clear();
        return true;
    }
    if (!v.text || v.length > size_t(std::numeric_limits<qsizetype>::max() / 2)) return false;
    const QByteArrayView bytes(v.text, qsizetype(v.length));
    if (!bytes.isValidUtf8()) return false;
    out = QString::fromUtf8(bytes);
    return true;
}

// Uses the innermost Call's arena, or loose_ when no Call is open. Arenas live in a deque, so
// pushing a new one for a nested Call keeps references to the existing ones valid.
const QByteArray& HostServices::keep(QByteArray bytes) {
    std::vector<QByteArray>& arena = arenas_.empty() ? loose_ : arenas_.back();
    arena.push_back(std::move(bytes));
    return arena.back();
}

// The steps run in a fixed order: decode the name, find the row, check count and types, check In
// values, run under the depth limit, and report any failure.
bool HostServices::serve(const char* name, size_t nameLength, BrenkoValue* params, int count, bool quiet) {
    QString service;
    BrenkoValue nameValue{BRENKO_TEXT, 0, 0, name, nameLength};
    const bool nameOk = name && readText(nameValue, service);
    const ServiceRow* row = nameOk ? findService(service) : nullptr;
    // The count must match the row exactly. A null array is allowed only for zero parameters.
    bool ok = row && count == int(row->params.size()) && (count == 0 || params);
    if (ok) {
        for (int i = 0; i < count && ok; ++i) {
            const Param& p = row->params[size_t(i)];
            // The tag must match exactly. For example, a BRENKO_INT32 value where the row expects
            // BRENKO_INT16 is refused.
            if (params[i].type != p.type) ok = false;
            else if (p.type == BRENKO_TEXT && (p.dir & In)) {
                QString t;
                ok = readText(params[i], t);
            } else if (p.type == BRENKO_INT16 && (p.dir & In))
                ok = params[i].integer >= -32768 && params[i].integer <= 32767;
        }
    }
    if (ok) {
        // Outside any Call, texts from the previous loose call are dropped only now. So they live
        // until the next top-level service call.
        if (arenas_.empty()) loose_.clear();
        // Counts this call into depth_ against kMaxServiceDepth. When the limit refuses it, the
        // service does not run and the call counts as failed.
        NestingLevel level(depth_, kMaxServiceDepth);
        if (!level.ok()) {
            ok = false;
        } else {
            ServiceCall call{*this, params};
            try {
                row->serve(rt, call);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                ok = false;
            }
        }
    }
    // Error 5 is set only when no error is pending, so an error the runtime step already raised is
    // the one reported.
    if (!ok && !quiet) {
        // The plugin event that failed, as the standard report.
        if (!rt.error.pending()) SetError(rt, 5);
        ReportError(rt, QStringLiteral("PlugIn-Ereignis ") + (nameOk ? service : QStringLiteral("?")),
                    QStringLiteral("Fehler"), false, false);
    }
    return ok;
}

}  // namespace brenko
