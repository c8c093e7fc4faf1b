// Command 52, the list command: creates, fills, selects in and deletes list
// boxes and combo boxes.
#include <QFontMetrics>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "core/ErrorReport.h"
#include "core/Runtime.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "ui/ListElement.h"
#include "ui/UiState.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// Set through SetError once per command when an A or E number is below 1; numbers above the entry
// count are skipped without an error.
constexpr int kBadIndex = 381;   // an entry number out of range


// The option letters of command 52 on top of what Placement reads (name, size, position). Each
// xGiven flag tells an option that was present from its default, so that B or E with a value of 0
// still counts as given.
struct Request : Placement {
    bool combo = false;
    bool disabled = false, hidden = false, multi = false;
    QString tip;
    bool tipGiven = false;
    bool clear = false, sortText = false, sortNumber = false, unique = false;
    double before = 0;
    bool beforeGiven = false, files = false, dirs = false, deselect = false, selectAll = false;
    QString select;
    bool selectGiven = false;
    double removeAt = 0;
    bool removeGiven = false;
    double scrollWidth = 0;
    bool scrollGiven = false, remove = false;
};

ListLike* make(ViewWindow& w, Family f, int index) {
    if (f == Family::Combo) return new ComboElement(w, index);
    return new ListElement(w, index);
}

// Returns the loaded member of that family and index, or makes and registers one. unitsPerMm
// converts millimetres to window units: with mmToPx(1) = 4 and pxPerUnitX() = 2 it is 2, so a new
// list sits at (0, -200) with size 80 x 60 units, and a combo with size 80 x 12. The X factor
// serves both axes.
ListLike* load(ViewWindow& w, Family f, int index) {
    FamilyMembers& m = w.elements[f];
    if (auto it = m.loaded.find(index); it != m.loaded.end()) return static_cast<ListLike*>(it->second);
    ListLike* e = make(w, f, index);
    const double unitsPerMm = w.rt.services.screen.mmToPx(1) / w.pxPerUnitX();
    // The template's place: off the window until it is used.
    AddMember(w, *e, QRectF(0, -100 * unitsPerMm, 40 * unitsPerMm, (f == Family::Combo ? 6 : 30) * unitsPerMm));
    return e;
}

// The names of files (R) and directories (V) matching the ";" patterns; a
// pattern without a directory takes the one before it.
QStringList listing(Runtime& rt, const QString& patterns, bool files, bool dirs) {
    QStringList out;
    // A pattern with its own directory replaces dir for itself and for every later pattern, even
    // when its listing cannot start.
    QString dir = rt.paths().currentDir() + u'\\';
    for (const QString& raw : patterns.split(u';')) {
        const QString p = TrimBlanks(raw);
        if (p.isEmpty()) continue;
        // Cut at the last backslash, else at a drive colon: "C:*.TXT" gives dir "C:" and name
        // "*.TXT"; with neither, the name is the whole pattern.
        qsizetype cut = p.lastIndexOf(u'\\');
        if (cut < 0) cut = p.lastIndexOf(u':');
        const QString name = p.mid(cut + 1);
        if (cut >= 0) dir = p.left(cut + 1);
        DirListing list;
        const int mask = 4 | (dirs ? 16 : 0);
        // The parent entry of a directory that is not a drive's root.
        const bool root = dir.size() <= 3 && dir.endsWith(u'\\');
        // ".." is only offered when listing directories alone, and it comes before the directory's
        // own entries.
        if (dirs && !files && !root && matchFileName(name, QStringLiteral(".."))) out << QStringLiteral("..");
        if (!list.start(rt.paths(), dir + name, mask)) continue;
        DirEntry e;
        while (list.next(e)) {
            // The listing's own "." and ".." never pass, so ".." appears only through the rule
            // above.
            if (e.name == u"." || e.name == u"..") continue;
            const bool isDir = e.attributes & 16;
            // With V alone, entries without attribute 16 are dropped; with R, or R and V, every
            // entry found is kept.
            if (dirs && !files && !isDir) continue;
            out << e.name;
        }
    }
    return out;
}

// An entry with what goes with it, for rebuilding a list in a new order.
struct Entry {
    QString text;
    qint32 extra = 0;
    bool selected = false;
};

// Sorted insertion: before the first entry that is greater. On a list
// already in order that is a stable merge, which keeps 100,000 entries
// cheap; otherwise the entries are scanned one by one.
void insertSorted(ListLike& list, const QStringList& add, bool numeric, const QSet<QString>* present, bool unique) {
    // Each existing entry is copied with its extra value and selection, because the list is
    // cleared and rebuilt below.
    std::vector<Entry> all;
    const int n = list.count();
    all.reserve(size_t(n + add.size()));
    const int current = list.current();
    for (int i = 0; i < n; ++i) all.push_back(Entry{list.entry(i), list.extra(i), list.isSelected(i)});
    std::vector<double> numbers;
    std::vector<QString> uppers;
    for (const Entry& e : all) {
        if (numeric) numbers.push_back(ReadNumber(e.text));
        else uppers.push_back(upper(e.text));
    }
    // The keys are ReadNumber values or upper-case texts. ordered means they never descend; a
    // NaN-free sequence like 1, 1, 3 counts as ordered.
    bool ordered = true;
    for (size_t i = 1; i < all.size() && ordered; ++i)
        ordered = numeric ? !(numbers[i - 1] > numbers[i]) : !(uppers[i - 1] > uppers[i]);
    // seen starts from the upper-case texts already present, so with P a new text is dropped when
    // it matches an existing entry or an earlier added one.
    QSet<QString> seen = present ? *present : QSet<QString>();
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (const QString& t : add) {
        const QString u = upper(t);
        if (unique) {
            if (seen.contains(u)) continue;
            seen.insert(u);
        }
        const double v = numeric ? ReadNumber(t) : 0;
        all.push_back(Entry{t, 0, false});
        if (numeric) numbers.push_back(v);
        else uppers.push_back(u);
        const size_t idx = all.size() - 1;
        // On an ordered list the new indexes go to the end and the stable sort places them.
        // Existing entries precede added ones in order, so an added entry lands after any equal
        // one: existing "a", "c" plus "b", "a" become "a", "a"(new), "b", "c".
        if (ordered) {
            order.push_back(idx);   // placed by the stable sort below
            continue;
        }
        // The scan of the rule itself.
        size_t pos = 0;
        while (pos < order.size() && !(numeric ? numbers[order[pos]] > v : uppers[order[pos]] > u)) ++pos;
        // On an unordered list each added entry goes before the first greater one in the current
        // order: existing "b", "a" plus "a2" gives "a2", "b", "a", since "B" > "A2" stops the scan
        // at position 0.
        order.insert(order.begin() + qsizetype(pos), idx);
    }
    if (ordered) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return numeric ? numbers[a] < numbers[b] : uppers[a] < uppers[b];
        });
    }
    // Rebuild in the new order; the current entry stays with its entry.
    int newCurrent = -1;
    // insert sets extra 0, so extra is only written when nonzero. Selection is restored for list
    // boxes only, because a combo box's setSelected would move its current entry.
    list.clearEntries();
    for (size_t i = 0; i < order.size(); ++i) {
        const Entry& e = all[order[i]];
        list.insert(int(i), e.text);
        if (e.extra) list.setExtra(int(i), e.extra);
        if (e.selected && list.family == Family::List) list.setSelected(int(i), true);
        // current is an index into the old entries, so only an existing entry can match; none
        // current stays -1.
        if (int(order[i]) == current) newCurrent = int(i);
    }
    list.setCurrent(newCurrent);
}

void addEntries(ListLike& list, const QStringList& add, const Request& r) {
    QSet<QString> present;
    // present is filled only for P; without it every text is added.
    if (r.unique)
        for (int i = 0; i < list.count(); ++i) present.insert(upper(list.entry(i)));
    // With S or T the sorted insertion takes over and B is ignored.
    if (r.sortNumber || r.sortText) {
        insertSorted(list, add, r.sortNumber, &present, r.unique);
        return;
    }
    for (const QString& t : add) {
        if (r.unique) {
            const QString u = upper(t);
            if (present.contains(u)) continue;
            present.insert(u);
        }
        const int n = list.count();
        // The B number is truncated. Each entry is inserted at the same place, so several end up
        // reversed: "x", "y" with B 2 into "a", "b" give "a", "y", "x", "b". A number outside
        // 1..count appends.
        const int b = int(r.before);
        // Several entries before n end up in reverse order.
        if (r.beforeGiven && b >= 1 && b <= n) list.insert(b - 1, t);
        else list.insert(n, t);
    }
}

// The pixel width of the longest entry in that font; 0 for an empty list.
int widestEntry(ListLike& list, const QFont& font) {
    const QFontMetrics fm(font);
    int widest = 0;
    for (int i = 0; i < list.count(); ++i) widest = std::max(widest, fm.horizontalAdvance(list.entry(i)));
    return widest;
}

// 52: TEXT|OPTIONS
int cmdList(Runtime& rt, const QString& arg) {
    UiState& ui = Ui(rt);
    ElementBusyGuard busy(rt);
    QString text = arg;
    // options receives the part after the text; text keeps the entry text or the file patterns.
    const QString options = SplitLineO(text, true);

    Request r;
    // Handles the letters that Placement::read leaves over; it always returns true, so an unknown
    // letter is ignored. The values of B, E and O are evaluated as numbers right here.
    auto other = [&](QChar letter, const QString& value) {
        switch (letter.unicode()) {
        case 'C': r.combo = true; break;
        case 'D': r.disabled = true; break;
        case 'U': r.hidden = true; break;
        case '?': r.tip = value, r.tipGiven = true; break;
        case 'M': r.multi = true; break;
        case 'L': r.clear = true; break;
        case 'S': r.sortText = true; break;
        case 'T': r.sortNumber = true; break;
        case 'P': r.unique = true; break;
        case 'B': r.before = ElementNumber(rt, value), r.beforeGiven = true; break;
        case 'R': r.files = true; break;
        case 'V': r.dirs = true; break;
        case 'N': r.deselect = true; break;
        case 'A': r.select = value, r.selectGiven = true; break;
        case 'K': r.selectAll = true; break;
        case 'E': r.removeAt = ElementNumber(rt, value), r.removeGiven = true; break;
        case 'O': r.scrollWidth = ElementNumber(rt, value), r.scrollGiven = true; break;
        case '1': r.remove = true; break;
        default: break;
        }
        return true;
    };
    if (!r.read(rt, options, other)) return 0;
    // A list's negative size without a position reaches one unit further.
    ViewWindow& win = r.settle(rt, -1);

    // Without a name, or when the name resolves to nothing, a new element is made below.
    ListLike* list = static_cast<ListLike*>(r.nameGiven ? ui.resolve(win, r.name, ElementUse::ListCommand) : nullptr);
    if (list && r.remove) {
        RemoveMember(win, *list, true);   // the counters stay as they are
        return 0;
    }
    if (!list) {
        // Removing a name that does not exist does nothing.
        if (r.remove) return 0;
        const Family f = r.combo ? Family::Combo : Family::List;
        FamilyMembers& m = win.elements[f];
        // The new element takes the next index, and the counter never goes down.
        const int index = m.counter + 1;
        list = load(win, f, index);
        list->inUse = true;
        m.counter = std::max(m.counter, index);
    }
    FamilyMembers& members = win.elements[list->family];
    // Only the name up to its first "ÿ" is kept, so an "ÿM" flag from an earlier call is dropped
    // and comes back only when M is given this time.
    QString tag = r.nameGiven ? r.name.section(QChar(0xFF), 0, 0) : QString::number(members.counter + 1);
    if (r.multi) tag += QStringLiteral("\u00ffM");
    QWidget* widget = list->widget();
    // The tip is cleared on every call, so an earlier tip is gone unless ? is given again.
    widget->setToolTip(QString());
    win.elements.setName(*list, tag);
    if (r.tipGiven) widget->setToolTip(r.tip);
    // A given width below zero becomes 0. A height is only taken when it is positive, and never
    // for a combo box.
    if (r.w != 0) list->units.setWidth(std::max(0.0, r.w));
    if (r.h > 0 && list->family != Family::Combo) list->units.setHeight(r.h);
    r.moveUnits(win, list->units);
    QRect px = win.toPx(list->units);
    // A combo box keeps the height of its one line.
    if (list->family == Family::Combo) px.setHeight(std::max(px.height(), widget->sizeHint().height()));
    widget->setGeometry(px);
    widget->setEnabled(!r.disabled);
    if (r.clear) list->clearEntries();

    QStringList add;
    // Text is split at CR LF, so "a\r\n" gives "a" and an empty entry. An empty text adds nothing.
    if (r.files || r.dirs) add = listing(rt, text, r.files, r.dirs);
    else if (!text.isEmpty()) add = text.split(QStringLiteral("\r\n"));
    if (!add.isEmpty()) {
        // Repainting is suspended during a bulk add, and the earlier state is restored afterwards.
        const bool updates = widget->updatesEnabled();
        widget->setUpdatesEnabled(false);
        addEntries(*list, add, r);
        widget->setUpdatesEnabled(updates);
    }

    bool badIndex = false;
    if (r.deselect) {
        if (list->multi()) list->deselectAll();
        list->setCurrent(-1);
    }
    if (r.selectGiven) {
        // A takes ";"-separated 1-based numbers, and each one moves the current entry, so the last
        // valid one wins; list entries are selected on top of any earlier selection. "2;5" on
        // three entries makes entry 2 current and skips 5.
        for (const QString& part : r.select.split(u';')) {
            if (TrimBlanks(part).isEmpty()) continue;
            const double g = ElementNumber(rt, part);
            if (g < 1) {
                badIndex = true;
                continue;
            }
            if (g > list->count()) continue;
            list->setCurrent(int(g) - 1);
            if (list->family == Family::List) list->setSelected(int(g) - 1, true);
        }
    } else if (r.selectAll && list->family == Family::List && list->multi()) {
        list->selectAll();
    }
    // Removal runs after selection, so A numbers refer to positions before the E entry is taken
    // out.
    if (r.removeGiven) {
        if (r.removeAt < 1) badIndex = true;
        else if (r.removeAt <= list->count()) list->remove(int(r.removeAt) - 1);
    }
    widget->setVisible(!r.hidden);
    if (r.scrollGiven && r.scrollWidth != 0 && list->family == Family::List) {
        const ScreenMetrics& s = rt.services.screen;
        // A positive O is in millimetres. A negative O uses the widest entry plus 6 px. Example:
        // an extent of 300 px with a viewport 200 px wide forces the bar on, with range 0 to 100.
        const int extent = r.scrollWidth > 0 ? int(std::lround(s.mmToPx(r.scrollWidth)))
                                             : widestEntry(*list, win.font()) + 6;
        auto* lw = static_cast<ListElement*>(list);
        lw->setHorizontalScrollBarPolicy(extent > lw->viewport()->width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        lw->horizontalScrollBar()->setRange(0, std::max(0, extent - lw->viewport()->width()));
    }
    if (badIndex) {
        // Reported once, after the rest of the command has run.
        SetError(rt, kBadIndex);
        // Only the first 200 characters of the options go into the report.
        ReportError(rt, QStringLiteral("Liste: ") + options.left(200), QStringLiteral("Fehler"));
    }
    return 0;
}

}  // namespace

void registerListCommands(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::List, cmdList, ArgPrep::Substitute},
    };
    rt.commands.add(kRows);
}

}  // namespace brenko
