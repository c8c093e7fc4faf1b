// Command 50, the menu item command, and command 54, the popup menu, with
// the menu events and the name POPUPMENÜ.
#include "ui/Menus.h"

#include <QMenu>
#include <QStyle>
#include <algorithm>

#include "core/Runtime.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "ui/Element.h"
#include "ui/EventRouter.h"
#include "ui/Pictures.h"
#include "ui/UiState.h"
#include "ui/ViewWindow.h"
#include "values/Arguments.h"
#include "values/Evaluator.h"

namespace brenko {

namespace {

// "Menü" + "_" + ID + "_Klick", then "Menü_" + ID, then "Menü", each through
// the window's event names.
constexpr EventRow kMenuEvent{u"Menü", EventKind::Immediate};

QString jsonBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The size of a menu's check mark, which a menu picture takes.
QSize checkMarkSize(const QWidget& w) {
    const int width = w.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &w);
    const int height = w.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &w);
    return QSize(std::max(width, 8), std::max(height, 8));
}

}  // namespace

QIcon clImageCache::picture(Runtime& rt, const QString& source, QSize size) {
    const QString key = upper(TrimBlanks(source));
    if (auto it = pictures_.constFind(key); it != pictures_.constEnd()) return it.value();
    const QImage image = LoadPictureSource(rt, source, QColor());
    // A source that cannot be loaded is not cached: it may be there later.
    if (image.isNull()) return QIcon();
    const QIcon icon(QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    pictures_.insert(key, icon);
    return icon;
}

MenuItemRequest SplitMenuArgument(const QString& arg) {
    MenuItemRequest r;
    const qsizetype first = arg.indexOf(u'|');
    if (first < 0) {
        r.menu = arg;
        return r;
    }
    r.menu = arg.left(first);
    const qsizetype second = arg.indexOf(u'|', first + 1);
    if (second < 0) {
        r.item = arg.mid(first + 1);
        return r;
    }
    r.item = arg.mid(first + 1, second - first - 1);
    const qsizetype last = LastTopLevelBar(arg);
    if (last < second) {
        // The later bars all stand in quoted values: no options.
        r.id = arg.mid(second + 1);
        return r;
    }
    if (last > second) r.id = arg.mid(second + 1, last - second - 1);
    r.options = arg.mid(last + 1);
    return r;
}

MT_Menu::MT_Menu(ViewWindow& window) : QMenuBar(&window), window_(window) {
    // The bar belongs in the window, also where the desktop offers a global menu.
    setNativeMenuBar(false);
}

QString MT_Menu::placeKey(int j, const QString& submenu, const QString& key) const {
    return QString::number(j) + u'\x1f' + submenu + u'\x1f' + key;
}

// The menu the item goes to: a number of at most two characters from 1, the
// first menu of that title, or a submenu of that ID (0, with submenu set);
// otherwise a new menu's number. A number beyond the menus there are is
// taken as a title, so the bar has no gaps and the same number finds the
// same menu again.
int MT_Menu::menuNumber(const QString& menu, QMenu*& submenu) const {
    const int count = menuCount();
    if (menu.size() <= 2) {
        const double v = ReadNumber(menu);
        if (v >= 1 && v < count + 1) return int(v);
    }
    const QString key = upper(menu);
    if (auto it = titleIndex_.constFind(key); it != titleIndex_.constEnd()) return it.value();
    if (auto it = submenus_.constFind(key); it != submenus_.constEnd()) {
        submenu = it.value();
        return 0;
    }
    return count + 1;
}

void MT_Menu::setItem(const MenuItemRequest& r) {
    const QString id = r.id.isEmpty() ? QStringLiteral("1") : r.id;
    const QString key = upper(id);
    QString caption = r.item == u"-" ? QString() : r.item;
    QMenu* submenu = nullptr;
    int j = menuNumber(r.menu, submenu);
    const QString submenuKey = submenu ? upper(r.menu) : QString();
    // Without MENU the first item of that ID anywhere; else the one in that
    // very menu or submenu.
    int k = r.menu.isEmpty() ? byId_.value(key) : byPlace_.value(placeKey(j, submenuKey, key));
    if (k > 0) {
        MenuItemRecord& rec = items_[size_t(k - 1)];
        if (caption.isEmpty()) caption = rec.caption;
        rec.caption = caption;
        rec.checked = false;
        // A changed item is a plain text item again: unchecked, enabled.
        QAction* a = rec.action;
        if (!rec.popup) a->setSeparator(false);
        a->setText(caption);
        a->setChecked(false);
        a->setCheckable(false);
        a->setEnabled(true);
    } else {
        QMenu* target = submenu;
        if (!target) {
            if (j > menuCount()) {
                target = new QMenu(r.menu, this);
                addMenu(target);
                menus_.push_back(target);
                titles_.push_back(r.menu);
                j = menuCount();
                titleIndex_.insert(upper(r.menu), j);
                // A new title may need a taller bar (it wraps when narrow).
                window_.layoutClient();
            } else {
                target = menus_[size_t(j - 1)];
            }
        }
        k = int(items_.size()) + 1;
        MenuItemRecord rec;
        rec.id = id;
        rec.key = key;
        rec.menu = j;
        rec.submenu = submenuKey;
        rec.caption = caption;
        if (r.submenu) {
            rec.popup = new QMenu(caption, target);
            rec.action = target->addMenu(rec.popup);
            if (!submenus_.contains(key)) submenus_.insert(key, rec.popup);
        } else {
            rec.action = target->addAction(caption);
            connect(rec.action, &QAction::triggered, this, [this, k] { clicked(k); });
        }
        rec.action->setData(k);
        items_.push_back(rec);
        if (!byId_.contains(key)) byId_.insert(key, k);
        byPlace_.insert(placeKey(j, submenuKey, key), k);
    }
    MenuItemRecord& rec = items_[size_t(k - 1)];
    QAction* a = rec.action;
    if (caption.isEmpty() && !rec.popup) {
        a->setSeparator(true);
    } else {
        if (r.checked) {
            a->setCheckable(true);
            a->setChecked(true);
            rec.checked = true;
        }
        if (r.disabled) a->setEnabled(false);
    }
    if (r.pictureGiven) {
        const bool none = TrimBlanks(r.picture) == u"-";
        a->setIcon(none ? QIcon() : clImageCache_.picture(window_.rt, r.picture, checkMarkSize(*this)));
    }
}

void MT_Menu::clicked(int k) {
    if (k < 1 || k > int(items_.size())) return;
    MenuItemRecord& rec = items_[size_t(k - 1)];
    // Choosing an item does not toggle its check mark; the script does.
    rec.action->setChecked(rec.checked);
    const QString id = rec.id;
    Runtime& rt = window_.rt;
    QPointer<ViewWindow> w(&window_);
    Ui(rt).lastEventElement = id;
    if (EventRouter::fire(rt, w, kMenuEvent, u'_' + id + QStringLiteral("_Klick")) != EventResult::None || !w) return;
    if (EventRouter::fire(rt, w, kMenuEvent, u'_' + id) != EventResult::None || !w) return;
    EventRouter::fire(rt, w, kMenuEvent);
}

QString MT_Menu::itemsJson(const QMenu* menu) const {
    QString out = QStringLiteral("[");
    bool first = true;
    for (QAction* a : menu->actions()) {
        bool ok = false;
        const int k = a->data().toInt(&ok);
        if (!ok || k < 1 || k > int(items_.size())) continue;
        const MenuItemRecord& rec = items_[size_t(k - 1)];
        if (!first) out += u',';
        first = false;
        out += QStringLiteral("{\"caption\":") + jsonQuote(rec.caption) + QStringLiteral(",\"id\":") + jsonQuote(rec.id) +
               QStringLiteral(",\"checked\":") + jsonBool(rec.checked) + QStringLiteral(",\"enabled\":") +
               jsonBool(a->isEnabled()) + QStringLiteral(",\"separator\":") + jsonBool(a->isSeparator()) +
               QStringLiteral(",\"items\":") + (rec.popup ? itemsJson(rec.popup) : QStringLiteral("[]")) + u'}';
    }
    return out + u']';
}

QString MT_Menu::json() const {
    QStringList menus;
    for (int j = 1; j <= menuCount(); ++j)
        menus << QStringLiteral("{\"caption\":") + jsonQuote(title(j)) + QStringLiteral(",\"items\":") + itemsJson(menu(j)) +
                     u'}';
    return u'[' + menus.join(u',') + u']';
}

namespace {

// The first action whose caption (without "&", any case) is the path, or
// whose submenu holds the rest of the path after its caption and "/";
// captions may hold "/" themselves. grey: the item or a menu on the way is
// disabled.
QAction* findPath(const QList<QAction*>& actions, QStringView path, bool& grey) {
    for (QAction* a : actions) {
        const QString caption = CaptionWithoutMarks(a->text());
        if (path.compare(caption, Qt::CaseInsensitive) == 0) {
            grey = !a->isEnabled();
            return a;
        }
        if (!a->menu() || path.size() <= caption.size() || path[caption.size()] != u'/' ||
            path.left(caption.size()).compare(caption, Qt::CaseInsensitive) != 0)
            continue;
        bool deeper = false;
        if (QAction* hit = findPath(a->menu()->actions(), path.mid(caption.size() + 1), deeper)) {
            grey = deeper || !a->isEnabled();
            return hit;
        }
    }
    return nullptr;
}

}  // namespace

QAction* MT_Menu::itemAt(const QString& path, QString& why) const {
    bool grey = false;
    QAction* a = findPath(actions(), path, grey);
    const QString on = QStringLiteral(" on ") + window_.name;
    if (!a) why = QStringLiteral("no menu item ") + path + on;
    else if (a->isSeparator()) why = QStringLiteral("menu item ") + path + QStringLiteral(" is a separator") + on;
    else if (grey) why = QStringLiteral("menu item ") + path + QStringLiteral(" is grey") + on;
    else if (a->menu()) why = QStringLiteral("menu item ") + path + QStringLiteral(" opens a menu") + on;
    else return a;
    return nullptr;
}

int PlaceMenuBar(MT_Menu& bar, int width) {
    // The bar lays its titles out for its present width, in rows when narrow.
    bar.setGeometry(0, 0, width, std::max(1, bar.height()));
    const int height = std::max(bar.heightForWidth(width), 0);
    bar.setGeometry(0, 0, width, height);
    return height;
}

QString MenusJson(const ViewWindow& w) { return w.menuBar ? w.menuBar->json() : QStringLiteral("[]"); }

bool ChooseMenuItem(ViewWindow& w, const QString& path, QString& why) {
    QAction* a = w.menuBar ? w.menuBar->itemAt(path, why) : nullptr;
    if (!w.menuBar) why = QStringLiteral("no menu item ") + path + QStringLiteral(" on ") + w.name;
    if (!a) return false;
    // As the menu does when the item is clicked.
    a->trigger();
    return true;
}

namespace {

// 50: MENU|ITEM|ID|OPTIONS
int cmdMenu(Runtime& rt, const QString& arg) {
    UiState& ui = Ui(rt);
    MenuItemRequest r = SplitMenuArgument(arg);
    ViewWindow* w = ui.currentOrNull();
    for (const auto& [letter, value] : Options(r.options)) {
        switch (letter.unicode()) {
        case '7': w = ui.lookup(value, false); break;
        case 'C': r.checked = r.checked || EvalCondition(rt, value, 0) != 0; break;
        case 'D': r.disabled = r.disabled || EvalCondition(rt, value, 0) != 0; break;
        case 'S': r.submenu = true; break;
        case 'I':
            r.picture = value;
            r.pictureGiven = true;
            break;
        default: break;
        }
        // A condition may have run script lines that closed the window.
        if (rt.run.ended) return 0;
    }
    if (w && w->isClosing) w = nullptr;
    ViewWindow& win = w ? *w : ui.current();
    if (!win.menuBar) {
        win.menuBar = new MT_Menu(win);
        win.menuBar->show();
    }
    win.menuBar->setItem(r);
    return 0;
}

// One line of the popup menu's text: ">" checked, then "@" grey, then ">"
// checked again; an empty line (or "-") a separator.
PopupEntry popupEntry(QStringView line) {
    PopupEntry e;
    if (line.isEmpty()) {
        e.text = QStringLiteral("-");
        e.separator = true;
        return e;
    }
    if (line.startsWith(u'>')) e.checked = true, line = line.mid(1);
    if (line.startsWith(u'@')) e.enabled = false, line = line.mid(1);
    if (line.startsWith(u'>')) e.checked = true, line = line.mid(1);
    e.text = line.toString();
    e.separator = e.text == u"-";
    return e;
}

// 54: TEXT|OPTIONS
int cmdPopup(Runtime& rt, const QString& arg) {
    QString text = arg;
    const QString options = SplitLineO(text, true);
    PopupRequest req;
    for (const auto& [letter, value] : Options(options)) {
        if (letter == u'I') {
            req.name = value;
            break;
        }
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Every entry is made afresh: nothing of a longer popup before stays.
    for (QStringView line : QStringView(text).split(u'\n')) req.items << popupEntry(line);

    UiState& ui = Ui(rt);
    ui.popupChoice = 0;
    if (ViewWindow* w = ui.currentOrNull(); w && w->isVisible() && !w->isClosing && !w->isActiveWindow()) {
        // The menu opens over the current view window, brought to the front.
        rt.windowSystem().activate(w->window()->windowHandle());
    }
    const int chosen = rt.dialogs().popup(req);
    Ui(rt).popupChoice = std::clamp(chosen, 0, int(req.items.size()));
    if (rt.run.ended) return 0;
    const QString prefix = req.name.isEmpty() ? QStringLiteral("PopupMenü_") : QStringLiteral("PopupMenü_") + req.name + u'_';
    RaiseEvent(rt, prefix + QString::number(Ui(rt).popupChoice), EventKind::Immediate);
    return 0;
}

}  // namespace

void registerMenus(Runtime& rt) {
    static constexpr CommandRow kRows[] = {
        {CommandId::Menu, cmdMenu, ArgPrep::Substitute},    // menu item
        {CommandId::Popup, cmdPopup, ArgPrep::Substitute},   // popup menu at the mouse pointer
    };
    rt.commands.add(kRows);
    rt.names.addReader(QStringLiteral("POPUPMENÜ"), [](Runtime& r, const PlaceholderCall&, QString& v) {
        v = QString::number(Ui(r).popupChoice);
    });
}

}  // namespace brenko
