// Liste and Combo: the list box (always able to hold several selected
// entries; without the "ÿM" flag a click leaves one) and the drop-down list.
// Each entry carries its extra value in Qt::UserRole, so it moves with it.
#pragma once
#include <QComboBox>
#include <QListWidget>

#include "ui/Element.h"

namespace brenko {

// What lists and combo boxes share, as the list command and the names see it.
class ListLike : public Element {
public:
    using Element::Element;
    virtual int count() const = 0;
    virtual QString entry(int i) const = 0;       // 0-based
    virtual void setEntry(int i, const QString& text) = 0;
    virtual qint32 extra(int i) const = 0;
    virtual void setExtra(int i, qint32 v) = 0;
    virtual void insert(int i, const QString& text) = 0;   // i == count(): append
    virtual void remove(int i) = 0;
    virtual void clearEntries() = 0;
    virtual int current() const = 0;               // -1 none
    virtual void setCurrent(int i) = 0;            // -1 none
    virtual bool isSelected(int i) const = 0;
    virtual void setSelected(int i, bool on) = 0;
    virtual void deselectAll() = 0;
    virtual void selectAll() = 0;
    bool multi() const { return tag.contains(QStringLiteral("\u00ffM")); }

    QString value() override { return QString::number(current() + 1); }
    void assignValue(const QString& v) override;
    QString text() override { return current() >= 0 ? entry(current()) : QString(); }
    // The list's TEXT: a combo box picks the entry with that text; a list
    // box makes the first entry beginning with it current.
    void setText(const QString& v) override;
    // Every entry followed by CR LF.
    QString allEntries() const;
    // Whether the entries are known to be in ascending upper-case order,
    // so that sorted insertion can search by halves.
    bool sortedUpper = true;
};

class ListElement : public QListWidget, public ListLike {
public:
    ListElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    int count() const override { return QListWidget::count(); }
    QString entry(int i) const override { return item(i)->text(); }
    void setEntry(int i, const QString& text) override { item(i)->setText(text); }
    qint32 extra(int i) const override { return item(i)->data(Qt::UserRole).toInt(); }
    void setExtra(int i, qint32 v) override { item(i)->setData(Qt::UserRole, v); }
    void insert(int i, const QString& text) override;
    void remove(int i) override { delete takeItem(i); }
    void clearEntries() override { clear(); }
    int current() const override { return currentRow(); }
    void setCurrent(int i) override;
    bool isSelected(int i) const override { return item(i)->isSelected(); }
    void setSelected(int i, bool on) override { item(i)->setSelected(on); }
    void deselectAll() override { clearSelection(); }
    void selectAll() override { QListWidget::selectAll(); }

private:
    // The click rule: without "ÿM" only the clicked entry stays selected.
    void clickedEntry();
};

class ComboElement : public QComboBox, public ListLike {
public:
    ComboElement(ViewWindow& window, int index);
    QWidget* widget() override { return this; }
    int count() const override { return QComboBox::count(); }
    QString entry(int i) const override { return itemText(i); }
    void setEntry(int i, const QString& text) override { setItemText(i, text); }
    qint32 extra(int i) const override { return itemData(i, Qt::UserRole).toInt(); }
    void setExtra(int i, qint32 v) override { setItemData(i, v, Qt::UserRole); }
    // Filling picks nothing: a combo box without a current entry keeps none.
    void insert(int i, const QString& text) override {
        const bool none = currentIndex() < 0;
        insertItem(i, text, QVariant(qint32(0)));
        if (none) setCurrentIndex(-1);
    }
    void remove(int i) override { removeItem(i); }
    void clearEntries() override { clear(); }
    int current() const override { return currentIndex(); }
    void setCurrent(int i) override { setCurrentIndex(i); }
    // A combo box's selection is its current entry.
    bool isSelected(int i) const override { return i == currentIndex(); }
    void setSelected(int i, bool on) override {
        if (on) setCurrentIndex(i);
        else if (i == currentIndex()) setCurrentIndex(-1);
    }
    void deselectAll() override {}
    void selectAll() override {}
};

}  // namespace brenko
