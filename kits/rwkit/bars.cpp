// Status bar panes and toolbars of the main window.
#include <QAction>
#include <QDate>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include "kits/rwkit/core_state.h"

namespace rwkit {

using namespace detail;

namespace {

// A lock pane goes empty while its key is off. A text pane holding nothing but blanks counts as
// empty too, while any other text is returned untrimmed, so blanks placed for alignment survive.
QString pane_text(const StatusPane& p) {
  switch (p.kind) {
    case StatusNum: return kit().num_lock ? "NUM" : "";
    case StatusCaps: return kit().caps_lock ? "CAPS" : "";
    case StatusTime: return QTime::currentTime().toString("HH:mm");
    case StatusDate: return QDate::currentDate().toString("MM/dd/yyyy");
    default: return QString::fromStdString(p.text).trimmed().isEmpty() ? QString() : QString::fromStdString(p.text);
  }
}

// The clock panes tick at each minute.
void arm_clock(Win& w) {
  // The timer is made once per window, as a child of its top widget, and reused by later calls.
  // Being single-shot, it stops after one tick unless this function runs again.
  if (!w.clock) {
    w.clock = new QTimer(w.top);
    w.clock->setSingleShot(true);
    w.clock->setTimerType(Qt::PreciseTimer);  // the minute turns on time, not up to 5 % late
    // The callback keeps the handle, not the reference, because the window can be gone when the
    // minute ends. Then the lookup gives null and the clock is not armed again.
    const int h = w.handle;
    QObject::connect(w.clock, &QTimer::timeout, [h] {
      if (Win* v = find(h)) refresh_status(*v), arm_clock(*v);
    });
  }
  const QTime now = QTime::currentTime();
  // The wait is worked out afresh each time, so delays don't add up. At second 42 and 300 ms it is
  // 18 * 1000 - 300 = 17700 ms. In a minute's last second the floor of 1000 ms applies, and the
  // tick comes slightly after the turn.
  w.clock->start(std::max(1000, (60 - now.second()) * 1000 - now.msec()));
}

}  // namespace

namespace detail {

void refresh_status(Win& w) {
  // Pane i shows layout entry i. Stopping at the shorter list and skipping null labels keeps a
  // half-filled window harmless.
  for (std::size_t i = 0; i < w.panes.size() && i < w.layout.size(); ++i)
    if (w.panes[i]) w.panes[i]->setText(pane_text(w.layout[i]));
}

}  // namespace detail

void install_status(Win& w) {
  // The cast holds only if the top widget is a QMainWindow. statusBar() creates the bar on first
  // use, and set_status_bar refuses a window whose status pointer is still null.
  w.status = static_cast<QMainWindow*>(w.top.data())->statusBar();
  w.status->setSizeGripEnabled(false);
}

void define_status_pane(StatusPane& pane, const std::string& text, double width, int kind) {
  pane.text = first_chars(text, 128);
  pane.width = width;
  pane.kind = kind;
}

// Panes count from 1, and a negative length takes the whole text. Only the caller's layout
// changes: the bar shows the new text once the layout is passed to set_status_bar.
bool set_status_item(std::vector<StatusPane>& layout, int field, const std::string& text, int length) {
  if (field < 1 || field > int(layout.size()))
    return fail("set_status_item: the layout has no pane " + std::to_string(field));
  std::string t = length >= 0 ? text.substr(0, std::size_t(length)) : text;
  layout[std::size_t(field - 1)].text = first_chars(t, 128);
  return true;
}

bool set_status_bar(int window, const std::vector<StatusPane>& layout, int count) {
  Win* w = find(window);
  if (!w || !w->status) return fail("set_status_bar: no main window " + std::to_string(window));
  // At most six panes are shown, and no more than the layout has: a count of 9 with 4 entries
  // gives 4, a negative count gives an empty bar.
  count = std::clamp(count, 0, std::min(6, int(layout.size())));
  w->layout.assign(layout.begin(), layout.begin() + count);
  // removeWidget only takes the label out of the bar and hides it, so it must be deleted as well.
  for (auto& p : w->panes)
    if (p) w->status->removeWidget(p), delete p;
  w->panes.clear();
  bool clock = false;
  for (const StatusPane& p : w->layout) {
    auto* label = new QLabel(w->status);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(1);
    label->setTextFormat(Qt::PlainText);
    // Widths become integer stretch factors in thousandths, so 0.25 gives 250. The minimum of 1
    // keeps a pane of width 0 in the sharing, and the label's minimum width of 1 stops long text
    // from upsetting the proportions.
    w->status->addWidget(label, std::max(1, int(p.width * 1000 + 0.5)));
    w->panes.emplace_back(label);
    clock = clock || p.kind == StatusTime || p.kind == StatusDate;
  }
  refresh_status(*w);
  if (clock) arm_clock(*w);
  w->status->update();
  return true;
}

std::vector<std::string> status_texts(int window) {
  std::vector<std::string> out;
  if (Win* w = find(window))
    for (auto& p : w->panes) out.push_back(p ? p->text().toStdString() : std::string());
  return out;
}

// ---- Toolbars

namespace {

const char* standard_image(int index) {
  static const char* names[] = {"edit-cut", "edit-copy", "edit-paste", "edit-undo", "edit-redo",
                                "edit-delete", "document-new", "document-open", "document-save",
                                "document-print-preview", "document-properties", "help-browser",
                                "edit-find", "edit-find-replace", "document-print"};
  return index >= 1 && index <= 15 ? names[index - 1] : nullptr;
}

// A named image that has no file: its first letters on a grey button face.
QIcon lettered(const std::string& name) {
  QPixmap pm(16, 16);
  pm.fill(QColor(212, 208, 200));
  QPainter p(&pm);
  QFont f = p.font();
  f.setPixelSize(8);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, QString::fromStdString(name.substr(0, 2)));
  return QIcon(pm);
}

QIcon icon_of(const ToolbarItem& it) {
  if (!it.bitmap.empty() && QFile::exists(QString::fromStdString(it.bitmap)))
    return QIcon(QString::fromStdString(it.bitmap));
  // A standard index takes precedence over the named image. If the theme file is absent, the
  // letters come from the theme name, "ed" for edit-cut, and it.image is not tried.
  if (const char* s = standard_image(it.standard)) {
    const QString f = QString("/usr/share/icons/Tango/16x16/actions/%1.png").arg(s);
    if (QFile::exists(f)) return QIcon(f);
    return lettered(s);
  }
  for (const char* ext : {".png", ".bmp"}) {
    const QString f = QString::fromStdString(kit().image_folder + "/" + it.image + ext);
    if (QFile::exists(f)) return QIcon(f);
  }
  return lettered(it.image);
}

// Hidden wins over enabled: an item with both bits set is invisible and disabled.
void apply_tool_state(QAction* a, int state) {
  a->setVisible(!(state & ToolHidden));
  a->setEnabled((state & ToolEnabled) && !(state & ToolHidden));
}

}  // namespace

void define_toolbar_item(ToolbarItem& item, const std::string& image, int standard, int id, int style, int state,
                         const std::string& hint) {
  item.image = image;
  item.standard = standard;
  item.id = id;
  item.style = style;
  item.state = state;
  item.hint = first_chars(hint, 128);
}

void set_image_folder(const std::string& folder) { kit().image_folder = folder.empty() ? "." : folder; }

bool install_toolbar(int window, const std::vector<ToolbarItem>& items) {
  Win* w = find(window);
  if (!w || !w->main) return fail("install_toolbar: no main window " + std::to_string(window));
  auto* mw = static_cast<QMainWindow*>(w->top.data());
  // The bar is created on the first call only; later calls refill it, so a window doesn't collect
  // several toolbars.
  if (!w->toolbar) {
    w->toolbar = new QToolBar(mw);
    w->toolbar->setMovable(false);
    w->toolbar->setIconSize(QSize(16, 16));
    mw->addToolBar(Qt::TopToolBarArea, w->toolbar);
  }
  w->toolbar->clear();
  w->tools = items;
  // tools and tool_actions must stay parallel. Separators get an entry in both, because the update
  // functions use one index for the two lists.
  w->tool_actions.clear();
  for (const ToolbarItem& it : items) {
    QAction* a = nullptr;
    if (it.style & ToolSeparator) {
      a = w->toolbar->addSeparator();
    } else {
      a = w->toolbar->addAction(icon_of(it), QString::fromStdString(it.hint));
      a->setToolTip(QString::fromStdString(it.hint));
      a->setStatusTip(QString::fromStdString(it.hint));
      // The id is copied out since the callback outlives the loop's item. With the action as
      // context, the connection ends when the action is destroyed.
      const int id = it.id;
      QObject::connect(a, &QAction::triggered, a, [id] { send_command(id); });
    }
    apply_tool_state(a, it.state);
    w->tool_actions.emplace_back(a);
  }
  return true;
}

// Works on the main window's toolbar and changes every non-separator item carrying the id, not
// just the first. An empty hint leaves the old one in place.
bool update_toolbar_item(int id, int state, const std::string& hint) {
  Win* w = find(kit().main);
  if (!w || !w->toolbar) return fail("update_toolbar_item: no toolbar");
  bool found = false;
  for (std::size_t i = 0; i < w->tools.size(); ++i) {
    if (w->tools[i].id != id || (w->tools[i].style & ToolSeparator) || !w->tool_actions[i]) continue;
    found = true;
    w->tools[i].state = state;
    apply_tool_state(w->tool_actions[i], state);
    if (!hint.empty()) {
      w->tools[i].hint = first_chars(hint, 128);
      w->tool_actions[i]->setToolTip(QString::fromStdString(w->tools[i].hint));
      w->tool_actions[i]->setStatusTip(QString::fromStdString(w->tools[i].hint));
    }
  }
  return found ? true : fail("update_toolbar_item: the toolbar has no item " + std::to_string(id));
}

// The slot is a position from 1 with separators counted, so for items A, separator, B, slot 3 is
// B.
bool update_toolbar_slot(int slot, int state) {
  Win* w = find(kit().main);
  if (!w || !w->toolbar || slot < 1 || slot > int(w->tools.size()))
    return fail("update_toolbar_slot: the toolbar has no place " + std::to_string(slot));
  w->tools[std::size_t(slot - 1)].state = state;
  apply_tool_state(w->tool_actions[std::size_t(slot - 1)], state);
  return true;
}

// Gives the stored state of the first match. -1 stands for no main window as well as for no such
// item.
int toolbar_item_state(int id) {
  Win* w = find(kit().main);
  if (!w) return -1;
  for (const ToolbarItem& it : w->tools)
    if (it.id == id && !(it.style & ToolSeparator)) return it.state;
  return -1;
}

std::string toolbar_item_hint(int id) {
  Win* w = find(kit().main);
  if (!w) return {};
  for (const ToolbarItem& it : w->tools)
    if (it.id == id && !(it.style & ToolSeparator)) return it.hint;
  return {};
}

int toolbar_item_count() {
  Win* w = find(kit().main);
  return w ? int(w->tools.size()) : 0;
}

}  // namespace rwkit
