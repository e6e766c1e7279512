// Menus from tables: a program registers its tables once; `WMenu` builds the
// menu bar of the root window from one of them.
#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>
#include <set>

#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// Checks one level of a table and recurses into its popups. `ids` and `keys` are passed by
// reference through the whole recursion, so a number or key may occur once in the table, not once
// per popup. It stops at the first problem and leaves its description in `why`.
bool check_items(const std::vector<MenuItem>& items, std::set<int>& ids, std::set<std::string>& keys, std::string& why) {
  for (const MenuItem& it : items) {
    if (it.separator) continue;
    if (it.text.empty()) {
      why = "an item without text";
      return false;
    }
    if (!it.children.empty()) {
      // A popup may go without a number: 0 means none and is not recorded. A numbered popup shares
      // the number space of the commands, because `build` files both in menu_items.
      if (it.id != 0 && !ids.insert(it.id).second) {
        why = "item " + std::to_string(it.id) + " appears twice";
        return false;
      }
      if (!check_items(it.children, ids, keys, why)) return false;
      continue;
    }
    if (it.id <= 0) {
      why = "\"" + it.text + "\" has no item number";
      return false;
    }
    if (!ids.insert(it.id).second) {
      why = "item " + std::to_string(it.id) + " appears twice";
      return false;
    }
    if (!it.shortcut.empty()) {
      const QKeySequence k = QKeySequence::fromString(QString::fromStdString(it.shortcut), QKeySequence::PortableText);
      if (k.isEmpty() || k[0].key() == Qt::Key_unknown) {
        why = "item " + std::to_string(it.id) + ": no key \"" + it.shortcut + "\"";
        return false;
      }
      // The parsed key is compared in its normal spelling, not the table's text: "ctrl+s" and
      // "Ctrl+S" both become "Ctrl+S", so the second one is refused.
      if (!keys.insert(k.toString(QKeySequence::PortableText).toStdString()).second) {
        why = "item " + std::to_string(it.id) + ": the key " + it.shortcut + " is taken";
        return false;
      }
    }
  }
  return true;
}

// The check mark is the program's to set, not the click's. The command
// carries the window whose menu it is.
void connect_command(QAction* a, int id, int window) {
  a->setProperty("wkit_window", window);
  QObject::connect(a, &QAction::triggered, [a, id, window] {
    // The action is checkable, so Qt has already flipped its mark when triggered arrives; flipping
    // it again restores the old state. setChecked does not emit triggered, so this does not call
    // itself.
    a->setChecked(!a->isChecked());
    Message m;
    m.kind = MessageKind::Command;
    m.window = window;
    m.value1 = id;
    push(m);
  });
}

// Adds the items to `menu` when there is one, otherwise to `bar`. Only the top level of a table
// passes a bar; the recursion into popups passes null for it. `window` goes down unchanged to
// every command.
void build(QMenu* menu, QMenuBar* bar, const std::vector<MenuItem>& items, int window) {
  for (const MenuItem& it : items) {
    if (it.separator) {
      if (menu) menu->addSeparator();
      else bar->addSeparator();
      continue;
    }
    const QString text = QString::fromStdString(it.text);
    if (!it.children.empty()) {
      QMenu* sub = menu ? menu->addMenu(text) : bar->addMenu(text);
      build(sub, nullptr, it.children, window);
      // A popup with a number is addressed by it (enabled as a whole, its text).
      if (it.id != 0) state().menu_items[it.id] = sub->menuAction();
      continue;
    }
    auto* a = new QAction(text, menu ? static_cast<QObject*>(menu) : bar);
    a->setCheckable(true);
    a->setChecked(it.checked);
    a->setEnabled(it.enabled);
    if (!it.prompt.empty()) a->setStatusTip(QString::fromStdString(it.prompt));
    if (!it.shortcut.empty()) {
      a->setShortcut(QKeySequence::fromString(QString::fromStdString(it.shortcut), QKeySequence::PortableText));
      // The key works whichever window of the application is active, not only the one that holds
      // the menu.
      a->setShortcutContext(Qt::ApplicationShortcut);
    }
    const int id = it.id;
    connect_command(a, id, window);
    if (menu) menu->addAction(a);
    else bar->addAction(a);
    state().menu_items[id] = a;
  }
}

// Finds the action for a number: the menu entry first, then the first toolbar button with that
// command that still exists. Buttons are held by QPointer, so deleted ones read as null and are
// passed over. When nothing is found the error is set, with `what` naming the caller.
QAction* item(int id, const char* what) {
  auto it = state().menu_items.find(id);
  if (it != state().menu_items.end()) return it->second;
  for (auto [t, end] = state().tool_items.equal_range(id); t != end; ++t)
    if (t->second) return t->second;
  set_error(std::string(what) + ": no menu item " + std::to_string(id));
  return nullptr;
}

}  // namespace

namespace {

// Reverse lookup by pointer; 0, the value of an unnumbered popup, when the action is not in
// menu_items.
int id_of(const QAction* a) {
  for (const auto& [id, x] : state().menu_items)
    if (x == a) return id;
  return 0;
}

// Reads the live actions back into table form, popups recursively. Prompts and shortcuts are not
// read back.
std::vector<MenuItem> shown_items(const QList<QAction*>& actions) {
  std::vector<MenuItem> out;
  for (QAction* a : actions) {
    if (a->isSeparator()) {
      out.push_back(menu_separator());
      continue;
    }
    MenuItem m;
    m.id = id_of(a);
    m.text = a->text().toStdString();
    m.enabled = a->isEnabled();
    m.checked = a->isChecked();
    if (a->menu()) m.children = shown_items(a->menu()->actions());
    out.push_back(m);
  }
  return out;
}

}  // namespace

// Shows the menu as it is now, with later changes of state, text and inserted items, not as its
// table was registered. Empty without a root window.
std::vector<MenuItem> shown_menu() {
  State& s = state();
  if (!s.root) return {};
  return shown_items(s.root->menuBar()->actions());
}

MenuItem menu_separator() {
  MenuItem m;
  m.separator = true;
  return m;
}

// The sets are new for each table, so two tables may use the same numbers; `window_menu` checks
// for clashes between menus in use. The table's number is put before the reason, as in "menu 5:
// item 12 appears twice".
bool validate_menu(const MenuTable& table, std::string& why) {
  if (table.resource <= 0) {
    why = "menu without a resource number";
    return false;
  }
  if (table.items.empty()) {
    why = "menu " + std::to_string(table.resource) + " is empty";
    return false;
  }
  std::set<int> ids;
  std::set<std::string> keys;
  if (!check_items(table.items, ids, keys, why)) {
    why = "menu " + std::to_string(table.resource) + ": " + why;
    return false;
  }
  return true;
}

// Stops at the first bad table; those before it stay registered. A number registered again
// replaces its table, but a menu already built from the old one does not change.
bool register_menus(const std::vector<MenuTable>& tables) {
  for (const MenuTable& t : tables) {
    std::string why;
    if (!validate_menu(t, why)) {
      set_error(why);
      return false;
    }
    state().menu_tables[t.resource] = t;
  }
  return true;
}

// Builds with window 0, the root, so that is the window its commands carry.
bool WMenu(int resource) {
  State& s = state();
  auto t = s.menu_tables.find(resource);
  if (!s.root || t == s.menu_tables.end()) {
    set_error("WMenu: no root window or no menu " + std::to_string(resource));
    return false;
  }
  s.menu_items.clear();
  QMenuBar* bar = s.root->menuBar();
  bar->clear();
  build(nullptr, bar, t->second.items, 0);
  return true;
}

bool window_menu(int window, int resource) {
  State& s = state();
  auto t = s.menu_tables.find(resource);
  auto w = s.windows.find(window);
  if (t == s.menu_tables.end() || w == s.windows.end() || !w->second.top || window == 0) {
    set_error("window_menu: no child window " + std::to_string(window) + " or no menu " + std::to_string(resource));
    return false;
  }
  std::set<int> ids;
  std::set<std::string> keys;
  std::string why;
  // Run here only to collect the numbers of the table, popups included; the table passed the same
  // check when it was registered, so the result is not looked at.
  check_items(t->second.items, ids, keys, why);
  // menu_items is one map for all windows: a number used twice would make the earlier item
  // unreachable. The test comes before the bar is made, so a refusal leaves the window as it was.
  for (int id : ids)
    if (s.menu_items.count(id)) {
      set_error("window_menu: item " + std::to_string(id) + " is in another menu");
      return false;
    }
  auto* bar = new QMenuBar(w->second.top);
  if (QLayout* layout = w->second.top->layout()) layout->setMenuBar(bar);
  build(nullptr, bar, t->second.items, window);
  // The items leave with the window.
  QObject::connect(bar, &QObject::destroyed, [ids] {
    for (int id : ids) state().menu_items.erase(id);
  });
  return true;
}

// Sets the menu entry and all live toolbar buttons of the command together, so they agree. `item`
// may itself have returned a button, hence the comparison with `a`. Setting a mark from here
// queues no Command message, since triggered is not emitted.
bool WMenuSetState(int id, MenuState st, int value) {
  QAction* a = item(id, "WMenuSetState");
  if (!a) return false;
  std::vector<QAction*> all{a};
  for (auto [t, end] = state().tool_items.equal_range(id); t != end; ++t)
    if (t->second && t->second != a) all.push_back(t->second);
  for (QAction* x : all) {
    // A numbered popup takes a check mark when one is set on it.
    if (st == MenuState::Checked && value != 0 && !x->isCheckable()) x->setCheckable(true);
    if (st == MenuState::Checked) x->setChecked(value != 0);
    else x->setEnabled(value != 0);
  }
  return true;
}

// 0 or 1, or -1 with the error set when the number is unknown.
int WMenuGetState(int id, MenuState st) {
  QAction* a = item(id, "WMenuGetState");
  if (!a) return -1;
  return st == MenuState::Checked ? int(a->isChecked()) : int(a->isEnabled());
}

// Changes one action only: when the command is in a menu, its toolbar buttons keep their text.
bool WMenuSetString(int id, const std::string& text) {
  QAction* a = item(id, "WMenuSetString");
  if (!a) return false;
  a->setText(QString::fromStdString(text));
  return true;
}

// Looks in menus only, not at toolbar buttons, and returns an empty string for an unknown number
// without setting an error.
std::string menu_string(int id) {
  auto it = state().menu_items.find(id);
  return it == state().menu_items.end() ? std::string() : it->second->text().toStdString();
}

// Changes the live menu, not the registered table, so a menu built again from the table lacks the
// item.
bool WMenuItemInsert(int after, int id, const std::string& text) {
  QAction* a = item(after, "WMenuItemInsert");
  if (!a) return false;
  if (id <= 0 || state().menu_items.count(id)) {
    set_error("WMenuItemInsert: item " + std::to_string(id) + " is taken or not a number");
    return false;
  }
  QWidget* owner = a->associatedObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QWidget*>(a->associatedObjects().first());
  if (!owner) {
    set_error("WMenuItemInsert: item " + std::to_string(after) + " is in no menu");
    return false;
  }
  auto* n = new QAction(QString::fromStdString(text), owner);
  n->setCheckable(true);
  connect_command(n, id, a->property("wkit_window").toInt());  // the window of its menu
  const auto acts = owner->actions();
  // Qt inserts before an action, so the one following `a` is needed: in A, B, C, inserting after A
  // (index 0) goes before B, while after C (index 2) nothing follows and the item is appended.
  const int at = acts.indexOf(a);
  if (at + 1 < acts.size()) owner->insertAction(acts[at + 1], n);
  else owner->addAction(n);
  state().menu_items[id] = n;
  return true;
}

// In ascending order of number, the order of the map.
std::vector<int> registered_menus() {
  std::vector<int> out;
  for (auto& [id, t] : state().menu_tables) out.push_back(id);
  return out;
}

namespace {

// A popup of a table, built for a picture only (no commands, no item ids
// taken); each nested popup follows as another menu.
QMenu* picture_menu(QWidget* owner, const std::vector<MenuItem>& items, std::vector<QMenu*>& all) {
  auto* m = new QMenu(owner);
  // Entered before its nested popups are built, so a parent stands to the left of its children in
  // the picture. All popups belong to `owner`, however deep, and are deleted with it.
  all.push_back(m);
  for (const MenuItem& it : items) {
    if (it.separator) {
      m->addSeparator();
      continue;
    }
    const QString text = QString::fromStdString(it.text);
    if (!it.children.empty()) {
      m->addMenu(picture_menu(owner, it.children, all))->setText(text);
      continue;
    }
    QAction* a = m->addAction(text);
    if (!it.shortcut.empty())
      a->setShortcut(QKeySequence::fromString(QString::fromStdString(it.shortcut), QKeySequence::PortableText));
    a->setCheckable(true);
    a->setChecked(it.checked);
    a->setEnabled(it.enabled);
  }
  return m;
}

}  // namespace

bool save_menu_picture(int resource, const std::string& path) {
  State& s = state();
  auto t = s.menu_tables.find(resource);
  if (!s.started || t == s.menu_tables.end()) {
    set_error("save_menu_picture: no menu " + std::to_string(resource));
    return false;
  }
  QMenuBar bar;
  std::vector<QMenu*> menus;
  for (const MenuItem& it : t->second.items) {
    const QString text = QString::fromStdString(it.text);
    if (it.separator) bar.addSeparator();
    else if (it.children.empty()) bar.addAction(text);
    else bar.addMenu(picture_menu(&bar, it.children, menus))->setText(text);
  }
  bar.adjustSize();
  const QImage top = bar.grab().toImage();
  std::vector<QImage> popups;
  int width = top.width(), height = 0;
  for (QMenu* m : menus) {
    m->adjustSize();
    popups.push_back(m->grab().toImage());
  }
  int x = 0;
  // The popups stand in a row under the bar, 4 pixels after each. With a bar of 200 by 20 and
  // popups of 100 by 80 and 150 by 120, x ends at 258 and height at 120: the image is 258 by 144
  // and the second popup is drawn at (104, 24).
  for (const QImage& p : popups) {
    x += p.width() + 4;
    height = std::max(height, p.height());
  }
  width = std::max(width, x);
  QImage all(width, top.height() + 4 + height, QImage::Format_RGB32);
  all.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read for writing.
    QPainter painter(&all);
    painter.drawImage(0, 0, top);
    x = 0;
    for (const QImage& p : popups) {
      painter.drawImage(x, top.height() + 4, p);
      x += p.width() + 4;
    }
  }
  return write_png(path, to_picture(all));
}

// The root window without a menu (its toolbars take the menu's place).
bool remove_menu() {
  State& s = state();
  if (!s.root) {
    set_error("remove_menu: no root window");
    return false;
  }
  // The registered tables stay, so `WMenu` can build a menu again later.
  s.menu_items.clear();
  s.root->menuBar()->clear();
  return true;
}

}  // namespace wkit
