/*
 * Implements the shared list behaviour of ListLike and its two widgets: a list box that keeps Qt's
 * multi-selection and narrows the selection to one entry on click unless its tag carries "ÿM", and
 * a non-editable combo box. Both raise a Click event with their tag through EventRouter: the list
 * after its click rule, the combo when the user picks an entry.
 */
#include "ui/ListElement.h"

#include <QItemSelectionModel>

#include "core/Runtime.h"
#include "platform/Text.h"
#include "ui/EventRouter.h"
#include "ui/ViewWindow.h"

namespace brenko {

// Assigning a value rewrites the current entry's text; without a current entry nothing changes.
void ListLike::assignValue(const QString& v) {
    if (current() >= 0) setEntry(current(), v);
}

// The combo box needs an exact, case-sensitive match. The list box takes a case-insensitive
// prefix, so an empty text picks the first entry. When nothing matches, the current entry stays as
// it was.
void ListLike::setText(const QString& v) {
    if (family == Family::Combo) {
        for (int i = 0; i < count(); ++i)
            if (entry(i) == v) return setCurrent(i);
        return;
    }
    const QString want = upper(v);
    for (int i = 0; i < count(); ++i)
        if (upper(entry(i)).startsWith(want)) return setCurrent(i);
}

QString ListLike::allEntries() const {
    QString out;
    for (int i = 0; i < count(); ++i) out += entry(i) + QStringLiteral("\r\n");
    return out;
}

ListElement::ListElement(ViewWindow& w, int index) : QListWidget(w.client), ListLike(w, Family::List, index) {
    // Always able to keep several entries; the click rule makes it single.
    setSelectionMode(QAbstractItemView::MultiSelection);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setUniformItemSizes(true);
    // The window filters the viewport's mouse events, and tracking delivers moves with no button
    // pressed.
    viewport()->installEventFilter(&w);
    viewport()->setMouseTracking(true);
    connect(this, &QListWidget::clicked, this, [this] { clickedEntry(); });
}

void ListElement::insert(int i, const QString& text) {
    auto* it = new QListWidgetItem(text);
    it->setData(Qt::UserRole, qint32(0));
    insertItem(i, it);
}

void ListElement::setCurrent(int i) {
    // NoUpdate moves the current entry without touching the selection; -1 gives an invalid index,
    // so no entry is current.
    selectionModel()->setCurrentIndex(i >= 0 ? model()->index(i, 0) : QModelIndex(), QItemSelectionModel::NoUpdate);
}

void ListElement::clickedEntry() {
    ViewWindow& w = Element::view;
    // The window-wide guard stops re-entry while the selection is rewritten. Signals are blocked
    // during the rewrite, and the click event fires after the guard is released.
    if (w.listClickGuard) return;
    w.listClickGuard = true;
    if (!multi()) {
        const int at = currentRow();
        QSignalBlocker quiet(this);
        clearSelection();
        if (at >= 0) {
            item(at)->setSelected(true);
            setCurrent(at);
        }
    }
    w.listClickGuard = false;
    EventRouter::fire(w.rt, &w, tag, ElementEvent::Click, eventFamily());
}

ComboElement::ComboElement(ViewWindow& w, int index) : QComboBox(w.client), ListLike(w, Family::Combo, index) {
    setEditable(false);
    // Picking an entry is the combo box's click.
    connect(this, &QComboBox::activated, this, [this] {
        ViewWindow& w = Element::view;
        EventRouter::fire(w.rt, &w, tag, ElementEvent::Click, eventFamily());
    });
}

}  // namespace brenko
