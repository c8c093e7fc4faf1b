// Menus of view windows (command 50) and popup menus (command 54).
//
// Every view window has its own menu bar, MT_Menu, made with the window's
// first menu item, and its own registry of menus and items: a second window
// never touches the first one's menus. Each item is one QAction carrying its
// number k, as member M_Item(k) of the window's item family; its record
// keeps the ID, the menu it belongs to and, inside a submenu, that
// submenu's ID, so equal IDs in two submenus stay two items.
#pragma once
#include <QHash>
#include <QIcon>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <vector>

namespace brenko {

struct Runtime;
class ViewWindow;

// A window's menu pictures at check-mark size, each source loaded once per
// window under its name in upper case; gone with the window.
class clImageCache {
public:
    // A null icon for a source that cannot be loaded.
    QIcon picture(Runtime& rt, const QString& source, QSize size);

private:
    QHash<QString, QIcon> pictures_;
};

// One menu item as the script made it.
struct MenuItemRecord {
    QString id;              // as written
    QString key;             // the ID in upper case
    int menu = 0;            // the top-level menu's number, from 1; 0 inside a submenu
    QString submenu;         // inside a submenu: that submenu's ID in upper case
    QString caption;         // as written; empty for a separator
    bool checked = false;
    QAction* action = nullptr;   // owned by its menu
    QMenu* popup = nullptr;      // option S: the submenu it opens
};

// What command 50 asks of one item, its argument taken apart.
struct MenuItemRequest {
    QString menu, item, id, options;
    bool checked = false, disabled = false, submenu = false;
    bool pictureGiven = false;
    QString picture;
};

// MENU|ITEM|ID|OPTIONS: MENU before the first "|", ITEM up to the second,
// OPTIONS after the last "|" outside quoted values, ID what lies between
// (empty without one). Nothing is trimmed.
MenuItemRequest SplitMenuArgument(const QString& arg);

class MT_Menu : public QMenuBar {
public:
    explicit MT_Menu(ViewWindow& window);

    // Adds or changes the item the request names (the menu command after its
    // options were read).
    void setItem(const MenuItemRequest& r);
    // The records, member k at k - 1.
    const std::vector<MenuItemRecord>& items() const { return items_; }
    const MenuItemRecord& M_Item(int k) const { return items_[size_t(k - 1)]; }
    // The top-level menus in order, with their titles as written.
    int menuCount() const { return int(menus_.size()); }
    const QString& title(int j) const { return titles_[size_t(j - 1)]; }
    QMenu* menu(int j) const { return menus_[size_t(j - 1)]; }

    // The window's menus as the dump shows them.
    QString json() const;
    // The item a user reaches by the captions without "&" joined by "/"
    // ("Datei/Öffnen"); null when there is none. why tells what is wrong
    // with a path that leads to no item a user can choose.
    QAction* itemAt(const QString& path, QString& why) const;

private:
    // A click of member k: its ID becomes the last event element and the
    // window's menu event names are tried.
    void clicked(int k);
    int menuNumber(const QString& menu, QMenu*& submenu) const;
    QString itemsJson(const QMenu* menu) const;
    QString placeKey(int j, const QString& submenu, const QString& key) const;

    ViewWindow& window_;
    std::vector<QString> titles_;
    std::vector<QMenu*> menus_;
    QHash<QString, int> titleIndex_;          // upper-case title -> its first menu number
    QHash<QString, QMenu*> submenus_;         // upper-case ID -> the first submenu of that ID
    std::vector<MenuItemRecord> items_;
    QHash<QString, int> byId_;                // upper-case ID -> first member of that ID
    QHash<QString, int> byPlace_;             // menu, submenu and ID -> its member
    clImageCache clImageCache_;
};

// Places the menu bar at the top of its window for that width and returns
// the height it takes from the client area.
int PlaceMenuBar(MT_Menu& bar, int width);

// The window's menus as the dump's "menus" value ("[]" without a menu bar).
QString MenusJson(const ViewWindow& w);

// The scripted user chooses the item at path; false and why when the path
// leads to no item that can be chosen (missing, grey, a separator or a
// submenu), and then nothing runs.
bool ChooseMenuItem(ViewWindow& w, const QString& path, QString& why);


}  // namespace brenko
