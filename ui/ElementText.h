// Text1: the text field. One multi-line capable edit whose key filter keeps
// the script's flags: Z (digits only), M (Enter accepted) and N (select all
// on focus), carried in the name after "ÿ".
#pragma once
#include <QPlainTextEdit>

#include "ui/Element.h"

namespace brenko {

class TextElement : public QPlainTextEdit, public Element {
public:
    TextElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    QString value() override { return text(); }
    void assignValue(const QString& v) override { setText(v); }
    // Line breaks are CR LF, as scripts write them.
    QString text() override;
    void setText(const QString& t) override;

    bool digitsOnly() const { return tag.contains(QStringLiteral("\u00ffZ")); }
    bool multiLine() const { return tag.contains(QStringLiteral("\u00ffM")); }
    void setAlignment(Qt::Alignment a);
    void setScrollBar(bool on);
    // Only a multi-line field wraps its lines.
    void setMultiLineLayout(bool on);
    int maxLength = 0;   // 0: no limit

    int selectionStart();
    int selectionLength();
    QString selectedText();
    void setSelectionStart(int start);
    void setSelectionLength(int length);
    void replaceSelection(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // What typing or pasting may insert: the flags' filter; a beep for
    // what Z refuses.
    QString filtered(const QString& in, bool beep);
    void changed();
    void updateWrap();
    bool writingBack_ = false;
    bool wraps_ = false;
};

}  // namespace brenko
