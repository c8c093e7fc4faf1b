#include "core/Substitution.h"

#include <QProcessEnvironment>
#include <algorithm>
#include <functional>
#include <new>

#include "core/Runtime.h"
#include "core/SpecialNames.h"
#include "platform/Format.h"
#include "platform/StackRoom.h"
#include "platform/Text.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"
#include "values/Limits.h"
#include "values/NumberText.h"

namespace brenko {

namespace {

using Stage = NameTables::Stage;

// Characters moved by replacements in one run before it gives up: a value
// that holds several copies of its own placeholder grows the text quickly,
// and every replacement rebuilds it.
constexpr qint64 kMaxWork = qint64(1) << 30;

}  // namespace

namespace {

// A reader, plugin or format step that fails leaves the value as it stood.
// A text over the ceiling and exhausted memory are no failures of the
// placeholder but of the command: they go on to the executor.
template <class F>
void tolerant(F&& step) {
    try {
        step();
    } catch (const TextTooLong&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
}

bool callReader(const NameTables::Entry* e, Runtime& rt, const PlaceholderCall& c, QString& v) {
    if (!e) return false;
    if (e->reader) tolerant([&] { e->reader(rt, c, v); });
    return true;
}

struct Resolved {
    QString value;
    bool rawName = false;
    std::function<void()> restoreView;
    // Gives the view window back once, also when the run is left by a
    // text over the ceiling.
    void restore() {
        if (!restoreView) return;
        const std::function<void()> f = std::move(restoreView);
        restoreView = nullptr;
        f();
    }
    ~Resolved() {
        try {
            restore();
        } catch (...) {
        }
    }
};

void resolve(Runtime& rt, const QString& content, bool noUI, Resolved& out) {
    // Readers may run script code that substitutes again (object
    // properties, handlers under a dialog): where the stack has no room for
    // another round, the placeholder yields nothing, as a failing reader.
    if (!HasStackRoom()) return;
    const qsizetype sec = content.indexOf(QChar(kSection));
    const QString namePart = sec < 0 ? content : content.left(sec);
    PlaceholderCall c;
    c.noUI = noUI;
    c.full = upper(namePart);
    c.formatted = sec >= 0 && sec + 1 < content.size();
    const qsizetype blank = c.full.indexOf(u' ');
    if (blank >= 0) {
        c.name = c.full.left(blank);
        c.arg = c.full.mid(blank + 1);
        c.argOrig = namePart.mid(blank + 1);
    } else {
        c.name = c.full;
    }
    if (c.name.startsWith(u"QV.")) c.name.remove(0, 3);

    QString& v = out.value;
    if (const NameTables::Entry* e = rt.names.find(Stage::ReaderGroup, c.name)) {
        // These readers answer every name of their group; one they do not
        // know shows itself.
        v = c.name;
        callReader(e, rt, c, v);
    } else {
        QStringView name = c.name;
        QString window;
        const bool selects = FoldViewPrefix(name, window);
        if (name.size() != c.name.size()) c.name = name.toString();
        if (selects) {
            if (const ViewSelector& select = rt.names.viewSelector)
                tolerant([&] { out.restoreView = select(rt, window); });
        }
        if (c.name.startsWith(u'.')) callReader(rt.names.find(Stage::Window, c.name), rt, c, v);
        if (v.isEmpty() && !callReader(rt.names.find(Stage::Fixed, c.name), rt, c, v)) {
            if (const PluginValues& plugins = rt.names.pluginValues)
                tolerant([&] { v = plugins(rt, c.name, c.argOrig, noUI); });
            if (v.isEmpty()) {
                if (c.name.size() >= 2 && c.name.startsWith(u'%') && c.name.endsWith(u'%')) {
                    const QString variable = c.name.mid(1, c.name.size() - 2);
                    if (const EnvironmentValues& environment = rt.names.environment)
                        tolerant([&] { v = environment(rt, variable); });
                    else
                        v = EnvironmentVariable(variable);
                } else {
                    // A property whose routine ran has its value, even an
                    // empty one.
                    bool property = false;
                    if (const ObjectPropertyReader& read = rt.names.objectPropertyReader)
                        tolerant([&] { property = read(rt, c.name, c.argOrig, v); });
                    if (!property && v.isEmpty()) v = rt.vars.get(c.full);
                }
            }
        }
    }
    out.rawName = c.name.endsWith(u'$');

    if (sec >= 0 && sec + 1 < content.size()) {
        const QString picture = content.mid(sec + 1);
        tolerant([&] {
            if (picture.front() == QChar(kSection)) v = FormatValue(v, picture.mid(1));
            else v = FormatValue(NumberToText(ReadNumber(v)), picture);
        });
    }
}

// The quiet flag lasts while the run does; a nested run gives the outer
// one's flag back when it ends.
struct QuietScope {
    RunState& run;
    bool before;
    QuietScope(RunState& r, bool noUI) : run(r), before(r.reportingSuppressed) { run.reportingSuppressed = noUI; }
    ~QuietScope() { run.reportingSuppressed = before; }
};

}  // namespace

// Environment names are case-sensitive here but not where scripts come
// from: an exact (upper-case) name wins, else any spelling.
QString EnvironmentVariable(const QString& name) {
    if (name.isEmpty()) return QString();
    const QByteArray key = name.toLocal8Bit();
    if (qEnvironmentVariableIsSet(key.constData())) return qEnvironmentVariable(key.constData());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : env.keys())
        if (equalsNoCase(k, name)) return env.value(k);
    return QString();
}

// The same steps as resolve() up to the variable: no reader group, no window
// prefix or value, no fixed name, no environment name, no format.
bool IsPlainVariable(const Runtime& rt, const QString& content, QString& full) {
    if (content.contains(QChar(kSection))) return false;
    full = upper(content);
    const qsizetype blank = full.indexOf(u' ');
    QStringView name = blank >= 0 ? QStringView(full).left(blank) : QStringView(full);
    if (name.startsWith(u"QV.")) name = name.mid(3);
    if (rt.names.find(Stage::ReaderGroup, name)) return false;
    QStringView folded = name;
    QString window;
    if (FoldViewPrefix(folded, window) || folded.size() != name.size()) return false;
    if (name.startsWith(u'.')) return false;
    if (rt.names.find(Stage::Fixed, name)) return false;
    if (name.size() >= 2 && name.startsWith(u'%') && name.endsWith(u'%')) return false;
    return true;
}

bool PlainVariablesNow(const Runtime& rt) { return rt.plainVariablesNow(); }

QString ResolvePlaceholder(Runtime& rt, const QString& content, bool noUI, bool* rawName) {
    QuietScope quiet(rt.run, noUI);
    Resolved r;
    resolve(rt, content, noUI, r);
    r.restore();
    if (rawName) *rawName = r.rawName;
    return r.value;
}

void DoSubst(Runtime& rt, QString& text, bool noUI) {
    if (text.isEmpty()) return;
    ReplaceEscapes(text);
    if (!text.contains(u']')) return;

    QuietScope quiet(rt.run, noUI);
    // Scan state, in character counts as positions from 1: the next "]" is
    // searched after scanEnd; characters protStart..scanEnd were inserted
    // raw and are never scanned again.
    qsizetype scanEnd = 0;
    qsizetype protStart = 1;
    // Where the next search for "]" may start: the text between scanEnd and
    // the last placeholder's "[" held no "]" and is unchanged.
    qsizetype searchFrom = 0;
    int replacements = 0;
    qint64 work = 0;
    for (;;) {
        const qsizetype close = text.indexOf(u']', searchFrom);
        if (close < 0) break;
        qsizetype open = text.lastIndexOf(u'[', close);
        if (open >= 0 && protStart <= open + 1 && open + 1 <= scanEnd) {
            // A "[" of a raw value pairs with nothing: look before the value.
            open = protStart >= 2 ? text.lastIndexOf(u'[', protStart - 2) : -1;
            protStart = 1;
        }
        if (open < 0) break;
        if (++replacements > kMaxReplacements || work > kMaxWork) break;
        // Values are mostly longer than their placeholders: one allocation
        // up front instead of one per growing replacement.
        if (replacements == 1) text.reserve(text.size() + text.size() / 2 + 32);

        Resolved r;
        resolve(rt, text.mid(open + 1, close - open - 1), noUI, r);
        // The ceiling is checked before the text grows; the command fails
        // as a whole (its variable keeps its value), so the text reached so
        // far is of no use.
        RequireTextLength(int64_t(text.size()) - (close - open + 1) + r.value.size());
        const bool protect = rt.run.rawSubstitution || r.rawName || text[close - 1] == u'$';
        if (protect) {
            protStart = open + 1;
            scanEnd = open + r.value.size();
        } else if (open + 1 < scanEnd) {
            scanEnd = open + r.value.size();
        }
        text.replace(open, close - open + 1, r.value);
        searchFrom = std::max(scanEnd, open);
        work += text.size();
        r.restore();
    }
}

QString GetSingleOption(Runtime& rt, const QString& text, QChar letter, bool raw, bool* found) {
    const QChar wanted = upperAnsi(letter);
    qsizetype pos = 0;
    QChar l;
    QString value;
    while (GetNextOption(text, pos, l, value)) {
        if (l != wanted) continue;
        if (found) *found = true;
        if (!raw) DoSubst(rt, value);
        return value;
    }
    if (found) *found = false;
    return QString();
}

bool SingleOptionPresent(Runtime& rt, const QString& text, QChar letter) {
    bool found = false;
    GetSingleOption(rt, text, letter, false, &found);
    return found;
}

}  // namespace brenko
