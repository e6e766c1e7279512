// Menu bar from item records, state changes, pop-up menus.
#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "kits/rwkit/core_state.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"

namespace rwkit {

using namespace detail;

namespace {

// A checked item keeps the check the program gave it: Qt's own toggle on a
// click is undone before the command goes out.
void apply_state(QAction* a, int state) {
  a->setEnabled(!(state & MenuGrey));
  // Turned on with the first check and not off again, so an item that loses its check stays
  // checkable and can be unchecked below.
  if (state & MenuChecked) a->setCheckable(true);
  // The program's own record of the check, which survives Qt's toggle; the click handler and
  // menu_item_state() read it.
  a->setProperty("rwkit_checked", bool(state & MenuChecked));
  if (a->isCheckable()) a->setChecked(state & MenuChecked);
}

// The hint of the highlighted item in the main window's status bar.
void show_hints(QMenu* menu) {
  QObject::connect(menu, &QMenu::hovered, menu, [](QAction* a) {
    // The main window is looked up at each hover, so a menu that outlives it or has no status bar
    // simply shows no hint.
    if (Win* w = find(kit().main); w && w->status) w->status->showMessage(a->statusTip());
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
    if (Win* w = find(kit().main); w && w->status) w->status->clearMessage();
  });
}

// Calls itself for submenus and registers what it makes: commands by id in menu_items, submenus by
// text in popups. Later state changes find their action only through these two maps.
void add_items(QMenu* menu, const std::vector<MenuItem>& items) {
  menu->setToolTipsVisible(true);
  show_hints(menu);
  for (const MenuItem& it : items) {
    if (it.state & MenuSeparator) {
      menu->addSeparator();
      continue;
    }
    const QString text = QString::fromStdString(it.text);
    const QString hint = QString::fromStdString(it.hint);
    QAction* a = nullptr;
    if (!it.submenu.empty()) {
      QMenu* sub = menu->addMenu(text);
      add_items(sub, it.submenu);
      a = sub->menuAction();
      // The text is the key, so of two submenus with equal texts the one added last is found. A
      // submenu's contents are added before it, so it wins over an equal text inside it.
      kit().popups[it.text] = a;
    } else {
      a = menu->addAction(text);
      const int id = it.id;
      QObject::connect(a, &QAction::triggered, a, [a, id] {
        // Qt has already flipped a checkable item when triggered arrives. The check is put back
        // first, so the command routine sees the state the program set and decides on a change
        // itself.
        if (a->isCheckable()) a->setChecked(a->property("rwkit_checked").toBool());
        send_command(id);
      });
      // An item with id 0 still sends its command but cannot be looked up afterwards.
      if (id) kit().menu_items[id] = a;
    }
    a->setStatusTip(hint);
    a->setToolTip(hint.isEmpty() ? text : hint);
    apply_state(a, it.state);
  }
}

// A nonzero id decides the lookup; only id 0 falls back to the text. Null means the bar has no
// such entry.
QAction* action_of(const MenuItem& item) {
  if (item.id) {
    const auto it = kit().menu_items.find(item.id);
    return it == kit().menu_items.end() ? nullptr : it->second;
  }
  const auto it = kit().popups.find(item.text);
  return it == kit().popups.end() ? nullptr : it->second;
}

void redraw_bar() {
  if (Win* w = find(kit().main)) static_cast<QMainWindow*>(w->top.data())->menuBar()->update();
}

}  // namespace

void build_menu_bar(Win& w, const std::vector<MenuItem>& menu) {
  // The maps hold plain references to actions of the bar, so they are emptied before the new
  // entries go in.
  kit().menu_items.clear();
  kit().popups.clear();
  QMenuBar* bar = static_cast<QMainWindow*>(w.top.data())->menuBar();
  for (const MenuItem& it : menu) {
    if (it.submenu.empty()) {
      QAction* a = bar->addAction(QString::fromStdString(it.text));
      const int id = it.id;
      QObject::connect(a, &QAction::triggered, a, [id] { send_command(id); });
      if (id) kit().menu_items[id] = a;
      a->setStatusTip(QString::fromStdString(it.hint));
      apply_state(a, it.state);
      continue;
    }
    QMenu* m = bar->addMenu(QString::fromStdString(it.text));
    add_items(m, it.submenu);
    m->menuAction()->setStatusTip(QString::fromStdString(it.hint));
    kit().popups[it.text] = m->menuAction();
    apply_state(m->menuAction(), it.state);
  }
}

// Fills the record only. The bar shows it once build_menu_bar() has run with it.
void define_menu_item(MenuItem& item, const std::string& text, const std::string& hint, std::vector<MenuItem> submenu,
                      int id, int state) {
  item.text = first_chars(text, 128);
  item.hint = first_chars(hint, 128);
  item.submenu = std::move(submenu);
  item.id = id;
  item.state = state;
}

bool update_menu_item(MenuItem& item, int state) {
  // The record takes the new state even if the bar has no such item and the call fails.
  item.state = state;
  QAction* a = action_of(item);
  if (!a) return fail("update_menu_item: the menu bar has no item " + (item.id ? std::to_string(item.id) : item.text));
  apply_state(a, state);
  redraw_bar();
  return true;
}

// Touches only the live action: the check stays, and the MenuItem record is not changed. A later
// update_menu_item() sets the enabled state from its own flags again.
bool change_menu_item_enable(int id, bool enable) {
  const auto it = kit().menu_items.find(id);
  if (it == kit().menu_items.end() || !it->second)
    return fail("change_menu_item_enable: the menu bar has no item " + std::to_string(id));
  it->second->setEnabled(enable);
  redraw_bar();
  return true;
}

// Reads the live action, so changes by change_menu_item_enable() are included. An unknown id gives
// -1; an enabled, unchecked item gives 0.
int menu_item_state(int id) {
  const auto it = kit().menu_items.find(id);
  if (it == kit().menu_items.end() || !it->second) return -1;
  return (it->second->isEnabled() ? 0 : MenuGrey) | (it->second->property("rwkit_checked").toBool() ? MenuChecked : 0);
}

bool set_menu_item(PopupMenu& menu, int index, const std::string& text, int id, int state) {
  if (index < 1) return fail("set_menu_item: item " + std::to_string(index) + " of a menu counts from 1");
  // Places may be filled in any order: setting item 3 of an empty menu also creates 1 and 2, to be
  // filled later.
  if (int(menu.items.size()) < index) menu.items.resize(std::size_t(index));
  MenuItem& it = menu.items[std::size_t(index - 1)];
  it.text = first_chars(text, 128);
  // Without an id the item answers with its position, so item 3 returns 3 when chosen. This keeps
  // it apart from the 0 of a menu left without a choice.
  it.id = id ? id : index;
  it.state = state;
  return true;
}

namespace {
PopupMenu last_popup;
}  // namespace

const PopupMenu& last_pop_up_menu() { return last_popup; }

// Shows the menu at a screen position and waits for the choice. The result is the chosen id, or 0
// for no choice, an empty menu or an unknown window; only the last sets the error text.
int pop_up_menu(int window, const PopupMenu& menu, int x, int y, int /*flags*/) {
  if (window && !find(window)) return fail("pop_up_menu: no window " + std::to_string(window)), 0;
  // A copy, so last_pop_up_menu() still has the contents after the caller changes or destroys its
  // menu.
  last_popup = menu;
  QMenu m(window ? find(window)->top.data() : nullptr);
  for (const MenuItem& it : menu.items) {
    // Places never filled in have neither text nor id and are passed over.
    if (it.text.empty() && it.id == 0) continue;
    if (it.state & MenuSeparator) {
      m.addSeparator();
      continue;
    }
    QAction* a = m.addAction(QString::fromStdString(it.text));
    a->setData(it.id);
    a->setEnabled(!(it.state & MenuGrey));
  }
  if (m.isEmpty()) return 0;
  if (wkit::scripted()) {
    // popup() returns at once where exec() would wait for a user. The events are then processed so
    // that the menu is on screen for the snapshot before the script's answer is taken.
    m.popup(QPoint(x, y));
    QCoreApplication::processEvents();
    wkit::detail::take_modal_snapshots(&m);
    wkit::ScriptStep step;
    const bool answered = wkit::take_script_answer(wkit::ScriptStep::Kind::Menu, step);
    m.close();
    return answered ? step.id : 0;
  }
  QAction* chosen = m.exec(QPoint(x, y));
  // exec() returns null when the menu is dismissed.
  return chosen ? chosen->data().toInt() : 0;
}

// Removes items from the front, and a negative or too large count removes them all. With 5 items
// and count 2, the old items 3 to 5 become 1 to 3.
bool destroy_menu(PopupMenu& menu, int count) {
  if (count < 0 || count > int(menu.items.size())) count = int(menu.items.size());
  menu.items.erase(menu.items.begin(), menu.items.begin() + count);
  return true;
}

}  // namespace rwkit
