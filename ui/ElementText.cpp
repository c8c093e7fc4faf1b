/*
 * Backs the script's text field with a QPlainTextEdit. Text goes in and out with CR LF line breaks
 * while Qt holds single LF, and selection positions are converted between the two counts. Typing
 * and pasting pass the tag's flags (Z digits only, M multi-line) and maxLength before they reach
 * the editor. Every edit, typed or assigned, reaches changed(), which in a single-line field
 * rewrites line breaks as "¶" and then fires the Changed event. Wrapping follows wraps_ but stays
 * off while any paragraph is too long.
 */
#include "ui/ElementText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "core/Runtime.h"
#include "platform/WindowSystem.h"
#include "ui/EventRouter.h"
#include "ui/ViewWindow.h"

namespace brenko {

namespace {

// What Z lets through; filtered() also passes backspace, and passes line breaks only in a
// multi-line field.
const QString kDigits = QStringLiteral("0123456789.,-:");

}  // namespace

TextElement::TextElement(ViewWindow& w, int index) : QPlainTextEdit(w.client), Element(w, Family::Text, index) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // A word longer than the line breaks anywhere: laying out a long
    // unbroken text stays linear.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    document()->setDocumentMargin(1);
    viewport()->installEventFilter(&w);
    viewport()->setMouseTracking(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { changed(); });
}

QString TextElement::text() {
    QString t = toPlainText();
    // Qt keeps one LF per break, so "a\nb" goes out as "a\r\nb".
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

void TextElement::setText(const QString& in) {
    QString t = in;
    // A single-line field holds no line break: CR LF becomes "¶".
    t.replace(QStringLiteral("\r\n"), multiLine() ? QStringLiteral("\n") : QStringLiteral("\u00b6"));
    // A lone CR also becomes a break; in a single-line field changed() then turns it into "¶".
    t.replace(u'\r', u'\n');
    // Unchanged text skips setPlainText, so no relayout and no Changed event.
    if (t == toPlainText()) return;
    // Unwrapped while the new text goes in: it may be one huge paragraph.
    if (wraps_) setLineWrapMode(QPlainTextEdit::NoWrap);
    setPlainText(t);
    updateWrap();
}

void TextElement::setAlignment(Qt::Alignment a) {
    QTextOption o = document()->defaultTextOption();
    o.setAlignment(a);
    document()->setDefaultTextOption(o);
}

void TextElement::setMultiLineLayout(bool on) {
    wraps_ = on;
    updateWrap();
}

// Wrapping one paragraph of hundreds of kilobytes takes Qt minutes: such a
// paragraph is shown unwrapped.
void TextElement::updateWrap() {
    bool wrap = wraps_;
    for (QTextBlock b = document()->begin(); wrap && b.isValid(); b = b.next())
        if (b.length() > 65536) wrap = false;
    const LineWrapMode mode = wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    if (lineWrapMode() != mode) setLineWrapMode(mode);
}

void TextElement::setScrollBar(bool on) {
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Selection positions count characters of the text as scripts see it, line
// breaks as two.
namespace {
// Each LF before pos adds one: in "ab\ncd" Qt position 3 (the "c") is script position 4.
int scriptPos(const QString& plain, int pos) { return pos + int(plain.left(pos).count(u'\n')); }
// The inverse: in "ab\ncd" script 4 gives 3. Script 3, between CR and LF, gives 2, before the
// break. Anything past the end gives the text's length.
int qtPos(const QString& plain, int pos) {
    int script = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const int step = plain[i] == u'\n' ? 2 : 1;
        if (script + step > pos) return i;
        script += step;
    }
    return int(plain.size());
}
}  // namespace

int TextElement::selectionStart() { return scriptPos(toPlainText(), textCursor().selectionStart()); }

int TextElement::selectionLength() {
    const QString plain = toPlainText();
    const QTextCursor c = textCursor();
    return scriptPos(plain, c.selectionEnd()) - scriptPos(plain, c.selectionStart());
}

QString TextElement::selectedText() {
    const QTextCursor c = textCursor();
    // Cut with Qt positions first, then widened to CR LF.
    return toPlainText().mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()).replace(u'\n', QStringLiteral("\r\n"));
}

void TextElement::setSelectionStart(int start) {
    QTextCursor c = textCursor();
    // A negative start is taken as 0; the selection collapses to a caret there.
    c.setPosition(qtPos(toPlainText(), std::max(0, start)));
    setTextCursor(c);
}

void TextElement::setSelectionLength(int length) {
    const QString plain = toPlainText();
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // The anchor stays at the old start, so the length counts forward from it in script
    // characters.
    c.setPosition(qtPos(plain, scriptPos(plain, start) + std::max(0, length)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextElement::replaceSelection(const QString& in) {
    QString t = in;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Not filtered and not limited by maxLength; the edit still reaches changed().
    textCursor().insertText(t);
}

QString TextElement::filtered(const QString& in, bool beep) {
    QString out;
    bool refused = false;
    for (QChar c : in) {
        // Line breaks in a single-line field vanish without a beep.
        if ((c == u'\r' || c == u'\n') && !multiLine()) continue;
        if (digitsOnly() && !kDigits.contains(c) && c != u'\b' && c != u'\r' && c != u'\n') {
            refused = true;
            continue;
        }
        out += c;
    }
    // At most one beep per call, however many characters Z refused.
    if (refused && beep) view.rt.windowSystem().beep();
    return out;
}

void TextElement::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter in a single-line field types nothing.
    if (enter && !multiLine()) {
        // Ignored, the key goes on to the parent widget.
        e->ignore();
        return;
    }
    // Control or Alt combinations and keys without a printable character skip the filter and the
    // length check.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable) {
        const QString pass = filtered(typed, true);
        if (pass.isEmpty()) return;
        // The selection is replaced, so it does not count. Example: maxLength 5, "abcd" with
        // nothing selected: 4 - 0 + 1 = 5 allows one more, the next is refused.
        if (maxLength > 0 && toPlainText().size() - (textCursor().selectionEnd() - textCursor().selectionStart()) + pass.size() > maxLength)
            return;
        // Only a filtered-down text is inserted by hand; an untouched key keeps Qt's own handling.
        if (pass != typed) {
            insertPlainText(pass);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TextElement::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QString t = source->text();
    t.replace(QStringLiteral("\r\n"), multiLine() ? QStringLiteral("\n") : QStringLiteral("\u00b6"));
    // Pasted line breaks stay and become "¶" in a single-line field; Z
    // lets only its characters through.
    QString out;
    for (QChar c : t)
        if (!digitsOnly() || kDigits.contains(c)) out += c;
    if (maxLength > 0) {
        // Pasting is cut to fit rather than refused: maxLength 5 with "abc" and no selection
        // leaves room for 2.
        const qsizetype room = maxLength - (toPlainText().size() - (textCursor().selectionEnd() - textCursor().selectionStart()));
        out = out.left(std::max<qsizetype>(0, room));
    }
    insertPlainText(out);
}

void TextElement::changed() {
    // Stops the setPlainText below from re-entering and firing twice.
    if (writingBack_) return;
    Runtime& rt = view.rt;
    // A single-line field holds no line break: each becomes "¶", written
    // back where the caret was.
    if (!multiLine() && toPlainText().contains(u'\n')) {
        const int pos = textCursor().position();
        const QString before = toPlainText();
        QString after = before;
        after.replace(u'\n', QChar(0xB6));
        writingBack_ = true;
        setPlainText(after);
        QTextCursor c = textCursor();
        // The replacement is one-for-one, so the old caret position stays valid.
        c.setPosition(std::min<int>(pos, int(after.size())));
        setTextCursor(c);
        writingBack_ = false;
    }
    // tag still carries the "ÿ" flags; EventRouter cuts the name at that character.
    EventRouter::fire(rt, &view, tag, ElementEvent::Changed);
}

}  // namespace brenko
