// Dialogs built from tables, their fields, and the script steps that fill
// and press them.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "lib/maths/strings/fortran_io.h"
#include "kits/wkit/dialog_state.h"

namespace wkit {

using namespace detail;

namespace detail {

Dialogs& dialogs() {
  static Dialogs d;
  return d;
}

bool dialog_fail(DialogError e, const std::string& text) {
  dialogs().error = e;
  set_error(text);
  return false;
}

Loaded* current_dialog() {
  auto it = dialogs().loaded.find(dialogs().selected);
  if (it == dialogs().loaded.end() || !it->second.dialog) {
    dialog_fail(DialogError::NoDialog, "no dialog is selected");
    return nullptr;
  }
  return &it->second;
}

Loaded& top_dialog(int dialog) {
  Loaded* d = &dialogs().loaded[dialog];
  for (int hops = 0; d->owner != 0 && hops < 16; ++hops) {
    auto it = dialogs().loaded.find(d->owner);
    if (it == dialogs().loaded.end()) break;
    d = &it->second;
  }
  return *d;
}

QWidget* dialog_widget(int id, std::initializer_list<FieldKind> kinds, const DialogField** spec) {
  Loaded* d = current_dialog();
  if (!d) return nullptr;
  auto it = d->fields.find(id);
  if (it == d->fields.end())
    return dialog_fail(DialogError::NoField, "dialog " + std::to_string(d->table.resource) + " has no field " + std::to_string(id)),
           nullptr;
  bool ok = kinds.size() == 0;
  for (FieldKind k : kinds) ok = ok || k == it->second.kind;
  if (!ok)
    return dialog_fail(DialogError::WrongKind, "dialog " + std::to_string(d->table.resource) + ": field " +
                                                   std::to_string(id) + " is not of that kind"),
           nullptr;
  if (spec) *spec = &it->second;
  return d->widgets[id];
}

int tab_page(QTabWidget* tabs, int index) {
  QWidget* w = index >= 0 ? tabs->widget(index) : nullptr;
  return w ? w->property("telk_page").toInt() : 0;
}

int tab_index(QTabWidget* tabs, int page) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tab_page(tabs, i) == page) return i;
  return -1;
}

int focus_field(int dialog) {
  QDialog* top = top_dialog(dialog).dialog;
  QWidget* f = top ? top->focusWidget() : nullptr;
  for (QWidget* w = f; w; w = w->parentWidget()) {
    for (auto& [id, fw] : dialogs().loaded[dialog].widgets)
      if (fw == w) return id;
  }
  return 0;
}

void field_changed(int dialog, int id) {
  if (top_dialog(dialog).in_modal) return;
  Message m;
  m.kind = MessageKind::FieldChanged;
  m.value1 = id;
  m.value2 = dialog;
  const int focus = focus_field(dialog);
  m.value3 = focus != 0 ? focus : id;
  push(m);
}

// The help page of a dialog, or of the dialog whose tab holds it, shown;
// false when none names one.
bool show_dialog_help(int dialog) {
  Dialogs& ds = dialogs();
  for (int d = dialog, hops = 0; d != 0 && hops < 16; ++hops) {
    auto it = ds.loaded.find(d);
    if (it == ds.loaded.end()) return false;
    const std::string& page = it->second.table.help;
    if (!page.empty()) {
      const std::string folder = help_folder();
      const bool bare = page.front() != '/' && !folder.empty();
      WHelpFile(bare ? folder + (folder.back() == '/' ? "" : "/") + page : page);
      return true;
    }
    d = it->second.owner;
  }
  return false;
}

void button_pressed(int dialog, int id) {
  if (id == 9 && show_dialog_help(dialog)) return;
  Loaded& top = top_dialog(dialog);
  if (top.in_modal) {
    top.dialog->done(id);
    return;
  }
  Message m;
  m.kind = MessageKind::PushButton;
  m.value1 = id;
  m.value2 = dialog;
  push(m);
}

bool real_text(double value, const std::string& format, std::string& text) {
  std::string f = format;
  while (!f.empty() && f.back() == ' ') f.pop_back();
  f.erase(0, f.find_first_not_of(' '));
  if (f.empty()) f = "(g12.5)";
  if (f.front() != '(') f = "(" + f + ")";
  // Grids write thousands of cells in one format: keep the last one parsed.
  static std::string last_text;
  static fortran_io::Format last;
  if (f != last_text || !last.ok()) {
    last = fortran_io::Format::parse(f);
    last_text = f;
  }
  const fortran_io::Format& parsed = last;
  if (!parsed.ok()) return false;
  const auto records = parsed.write({value});
  text = records.empty() ? std::string() : records.front();
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return true;
}

namespace {
FieldMaker& gl_maker() {
  static FieldMaker m;
  return m;
}
}  // namespace

void register_gl_field_maker(FieldMaker maker) { gl_maker() = std::move(maker); }

QWidget* make_gl_field(int dialog, const DialogField& f) {
  if (gl_maker()) return gl_maker()(dialog, f);
  auto* panel = new QFrame;
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel->setFixedSize(f.width > 0 ? f.width : 200, f.height > 0 ? f.height : 150);
  return panel;
}

}  // namespace detail

namespace {

bool fail(DialogError e, const std::string& text) { return dialog_fail(e, text); }
Loaded* current() { return current_dialog(); }

// The field of the selected dialog, of one of the given kinds.
template <class W>
W* field(int id, std::initializer_list<FieldKind> kinds, const DialogField** spec = nullptr) {
  QWidget* w = dialog_widget(id, kinds, spec);
  if (!w) return nullptr;
  W* t = qobject_cast<W*>(w);
  if (!t) fail(DialogError::WrongKind, "field " + std::to_string(id) + " is not of that kind");
  return t;
}

// The widget of a field of the selected dialog when it is a W; sets no error.
template <class W>
W* peek(int id) {
  auto it = dialogs().loaded.find(dialogs().selected);
  if (it == dialogs().loaded.end() || !it->second.dialog) return nullptr;
  auto w = it->second.widgets.find(id);
  return w == it->second.widgets.end() ? nullptr : qobject_cast<W*>(w->second);
}

bool parse_number(const std::string& text, double& v) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return false;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  while (end && *end == ' ') ++end;
  return end && *end == '\0' && std::isfinite(v);
}

bool is_exit(int id) { return id == 1 || id == 2 || id == 9; }

// Page Up and Page Down step a spinner by its large step when it has one.
class Spinner : public QSpinBox {
 public:
  void stepBy(int steps) override {
    const int page = property("telk_page_step").toInt();
    if (page > 0 && std::abs(steps) == 10) setValue(value() + (steps > 0 ? page : -page));
    else QSpinBox::stepBy(steps);
  }
};

// A key typed into a text field: the edit goes on (no field with the focus).
void field_typed(int dialog, int id) {
  if (top_dialog(dialog).in_modal) return;
  Message m;
  m.kind = MessageKind::FieldChanged;
  m.value1 = id;
  m.value2 = dialog;
  push(m);
}

// A dialog inside another widget (a tab page, a window's panel) leaves Esc
// and Enter to the window around it.
// F1 is the help request, button 9 of the dialog.
class Panel : public QDialog {
 public:
  Panel(int resource, QWidget* parent, Qt::WindowFlags flags = {}) : QDialog(parent, flags), resource_(resource) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
      e->accept();
      button_pressed(resource_, 9);
    } else if (isWindow()) {
      QDialog::keyPressEvent(e);
    } else {
      QWidget::keyPressEvent(e);
    }
  }

 private:
  int resource_;
};

int number_or(const std::string& text, int otherwise) {
  double v = 0;
  return parse_number(text, v) ? int(v) : otherwise;
}

void fill_swatch(QWidget* w, long rgb) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, rgb < 0 ? QColor(Qt::white) : rgb_colour(rgb));
  w->setPalette(p);
  w->setProperty("telk_rgb", qlonglong(rgb));
}

bool load_into(int resource, QWidget* parent, int owner, std::string& why);

QWidget* make_tabs(Loaded& d, const DialogField& f) {
  const int dlg = d.table.resource, id = f.id;
  auto* tabs = new QTabWidget;
  for (int page : f.pages) {
    std::string why;
    QWidget* w = nullptr;
    if (!load_into(page, nullptr, dlg, why)) {
      w = new QWidget;
      tabs->addTab(w, QString::fromStdString("(" + why + ")"));
    } else {
      Loaded& p = dialogs().loaded[page];
      w = p.dialog;
      tabs->addTab(w, QString::fromStdString(p.table.title));
    }
    w->setProperty("telk_page", page);
  }
  tabs->setProperty("telk_tab_page", tab_page(tabs, 0));
  QObject::connect(tabs, &QTabWidget::currentChanged, [dlg, id, tabs](int index) {
    const int left = tabs->property("telk_tab_page").toInt(), entered = tab_page(tabs, index);
    tabs->setProperty("telk_tab_page", entered);
    if (top_dialog(dlg).in_modal || entered == 0) return;
    Message m;
    m.kind = MessageKind::TabChanged;
    m.value1 = id;
    m.value2 = dlg;
    m.value3 = left;
    m.value4 = entered;
    push(m);
  });
  return tabs;
}

// A multi-line field; a finished edit (the focus leaving it) is a field change.
class TextBox : public QPlainTextEdit {
 public:
  int dialog = 0, id = 0;
  int limit = TextBoxLimit;  // characters it holds at most
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    if (document()->isModified()) {
      document()->setModified(false);
      field_changed(dialog, id);
    }
  }
};

int text_limit(const QWidget* w) {
  const auto* t = dynamic_cast<const TextBox*>(w);
  return t ? t->limit : TextBoxLimit;
}
QString limited_text(const QString& t, int limit = TextBoxLimit) { return t.size() > limit ? t.left(limit) : t; }

QWidget* make_text_box(int dlg, const DialogField& f) {
  const int limit = f.has_range && f.max >= 1 && f.max < TextBoxLimit ? static_cast<int>(f.max) : TextBoxLimit;
  auto* t = new TextBox(limited_text(QString::fromStdString(f.value), limit));
  t->dialog = dlg, t->id = f.id, t->limit = limit;
  t->setLineWrapMode(QPlainTextEdit::NoWrap);
  QObject::connect(t, &QPlainTextEdit::textChanged, [t] {
    if (t->document()->characterCount() - 1 > t->limit) {
      QSignalBlocker quiet(t);
      const bool modified = t->document()->isModified();
      t->setPlainText(limited_text(t->toPlainText(), t->limit));
      t->moveCursor(QTextCursor::End);
      t->document()->setModified(modified);
    }
  });
  t->setMinimumHeight((f.height > 0 ? f.height : 8) * t->fontMetrics().height());
  return t;
}

QWidget* make_widget(Loaded& d, const DialogField& f) {
  const int dlg = d.table.resource, id = f.id;
  const QString cap = QString::fromStdString(f.caption);
  QWidget* w = nullptr;
  switch (f.kind) {
    case FieldKind::Label: {
      auto* l = new QLabel(cap);
      if (f.centred) l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      w = l;
      break;
    }
    case FieldKind::String:
    case FieldKind::Integer:
    case FieldKind::Real: {
      auto* e = new QLineEdit(QString::fromStdString(f.value));
      QObject::connect(e, &QLineEdit::textEdited, [dlg, id] { field_typed(dlg, id); });
      // Enter, or the focus moving on after a change: the edit is finished.
      QObject::connect(e, &QLineEdit::editingFinished, [dlg, id, e] {
        if (e->window()->isVisible() && e->isModified()) {
          e->setModified(false);
          field_changed(dlg, id);
        }
      });
      w = e;
      break;
    }
    case FieldKind::CheckBox: {
      auto* c = new QCheckBox(cap);
      c->setChecked(f.value == "1");
      QObject::connect(c, &QCheckBox::clicked, [dlg, id] { field_changed(dlg, id); });
      w = c;
      break;
    }
    case FieldKind::RadioButton: {
      auto* r = new QRadioButton(cap);
      auto& g = d.radio[f.radio_group];
      if (!g) g = new QButtonGroup(d.dialog);
      g->addButton(r, id);
      r->setChecked(f.value == "1");
      QObject::connect(r, &QRadioButton::clicked, [dlg, id] { field_changed(dlg, id); });
      w = r;
      break;
    }
    case FieldKind::OptionList: {
      auto* c = new QComboBox;
      for (const auto& o : f.options) c->addItem(QString::fromStdString(o));
      c->setCurrentIndex(f.value.empty() ? 0 : std::atoi(f.value.c_str()) - 1);
      QObject::connect(c, &QComboBox::activated, [dlg, id] { field_changed(dlg, id); });
      w = c;
      break;
    }
    case FieldKind::PushButton: {
      auto* b = new QPushButton(cap);
      if (f.height > 0) {
        const QFontMetrics fm = b->fontMetrics();
        b->setText({});
        b->setToolTip(cap);
        b->setAccessibleName(cap);
        b->setFixedSize((f.width * fm.averageCharWidth() + 2) / 4, (f.height * fm.height() + 4) / 8);
      }
      b->setAutoDefault(false);
      if (id == 1 || f.default_button) b->setDefault(true);
      if (!f.image.empty()) {
        QPixmap px(QString::fromStdString(f.image));
        if (!px.isNull()) b->setIcon(px), b->setIconSize(px.size());
      }
      QObject::connect(b, &QPushButton::clicked, [dlg, id] { button_pressed(dlg, id); });
      w = b;
      break;
    }
    case FieldKind::Trackbar: {
      auto* t = new QSlider(Qt::Horizontal);
      t->setRange(f.has_range ? int(f.min) : 0, f.has_range ? int(f.max) : 100);
      if (f.tick > 0) t->setTickInterval(f.tick), t->setTickPosition(QSlider::TicksBelow);
      if (f.step > 0) t->setSingleStep(f.step);
      if (f.page_step > 0) t->setPageStep(f.page_step);
      t->setValue(number_or(f.value, t->minimum()));
      QObject::connect(t, &QSlider::valueChanged, [dlg, id] { field_changed(dlg, id); });
      w = t;
      break;
    }
    case FieldKind::Progress: {
      auto* p = new QProgressBar;
      p->setRange(f.has_range ? int(f.min) : 0, f.has_range ? int(f.max) : 100);
      p->setValue(number_or(f.value, p->minimum()));
      w = p;
      break;
    }
    case FieldKind::Spinner: {
      auto* s = new Spinner;
      s->setRange(f.has_range ? int(f.min) : -999999999, f.has_range ? int(f.max) : 999999999);
      if (f.step > 0) s->setSingleStep(f.step);
      if (f.page_step > 0) s->setProperty("telk_page_step", f.page_step);
      s->setValue(number_or(f.value, std::clamp(0, s->minimum(), s->maximum())));
      QObject::connect(s, &QSpinBox::valueChanged, [dlg, id] { field_changed(dlg, id); });
      w = s;
      break;
    }
    case FieldKind::ListBox: {
      auto* l = new QListWidget;
      for (const auto& o : f.options) l->addItem(QString::fromStdString(o));
      l->setCurrentRow(number_or(f.value, 1) - 1);
      if (f.height > 0) l->setFixedHeight(l->sizeHintForRow(0) * f.height + 2 * l->frameWidth());
      QObject::connect(l, &QListWidget::currentRowChanged, [dlg, id] { field_changed(dlg, id); });
      w = l;
      break;
    }
    case FieldKind::Picture: {
      auto* l = new QLabel;
      l->setAlignment(Qt::AlignCenter);
      QPixmap px;
      if (!f.image.empty() && px.load(QString::fromStdString(f.image))) l->setPixmap(px);
      else l->setText(cap);
      if (f.width > 0 && f.height > 0) l->setFixedSize(f.width, f.height);
      w = l;
      break;
    }
    case FieldKind::ColourSwatch: {
      auto* l = new QLabel;
      l->setAutoFillBackground(true);
      l->setFrameStyle(QFrame::Box | QFrame::Plain);
      l->setFixedSize(f.width > 0 ? f.width : 40, f.height > 0 ? f.height : 20);
      fill_swatch(l, f.value.empty() ? -1 : std::atol(f.value.c_str()));
      w = l;
      break;
    }
    case FieldKind::TreeView: {
      auto* t = new QTreeWidget;
      t->setHeaderHidden(true);
      t->setColumnCount(1);
      if (f.height > 0) t->setMinimumHeight(f.height * t->fontMetrics().height());
      QObject::connect(t, &QTreeWidget::currentItemChanged, [dlg, id] { field_changed(dlg, id); });
      w = t;
      break;
    }
    case FieldKind::Grid: w = make_grid(dlg, f); break;
    case FieldKind::Tabs: w = make_tabs(d, f); break;
    case FieldKind::OpenGL: w = make_gl_field(dlg, f); break;
    case FieldKind::TextBox: w = make_text_box(dlg, f); break;
    case FieldKind::TextView: {
      auto* e = new QPlainTextEdit(QString::fromStdString(f.value));
      e->setReadOnly(true);
      e->setLineWrapMode(QPlainTextEdit::NoWrap);
      QFont mono("Liberation Mono");  // bundled with the kit
      mono.setStyleHint(QFont::Monospace);
      e->setFont(mono);
      e->setMinimumHeight(e->fontMetrics().lineSpacing() * (f.height > 0 ? f.height : 10) + 8);
      w = e;
      break;
    }
  }
  if (!f.font.empty()) {
    const QStringList parts = QString::fromStdString(f.font).split(',');
    QFont font(parts.value(0).trimmed());
    if (parts.size() > 1 && parts[1].trimmed().toInt() > 0) font.setPointSize(parts[1].trimmed().toInt());
    font.setBold(parts.size() > 2 && parts[2].trimmed().compare("bold", Qt::CaseInsensitive) == 0);
    font.setStyleHint(QFont::TypeWriter);  // a fixed-width stand-in where the family is missing
    w->setFont(font);
  }
  const bool small_button = f.kind == FieldKind::PushButton && f.height > 0;
  if (f.width > 0 && f.kind != FieldKind::Picture && f.kind != FieldKind::ColourSwatch && f.kind != FieldKind::OpenGL &&
      !small_button)
    w->setMinimumWidth(w->fontMetrics().horizontalAdvance(QChar('0')) * (f.width + 1));
  return w;
}

bool captioned(FieldKind k) {
  return k == FieldKind::String || k == FieldKind::Integer || k == FieldKind::Real || k == FieldKind::OptionList ||
         k == FieldKind::Trackbar || k == FieldKind::Progress || k == FieldKind::Spinner || k == FieldKind::ColourSwatch;
}

// Kinds whose caption is a line above them.
bool headed(FieldKind k) {
  return k == FieldKind::Grid || k == FieldKind::ListBox || k == FieldKind::TreeView || k == FieldKind::OpenGL ||
         k == FieldKind::TextBox || k == FieldKind::TextView;
}

void lay_out(Loaded& d) {
  auto* outer = new QVBoxLayout(d.dialog);
  // The fields of a dialog of its own scroll when the screen is too small for
  // them; the exit buttons stay below in view.  Pages scroll with their dialog.
  QVBoxLayout* fields = outer;
  if (d.owner == 0) {
    auto* body = new QWidget;
    fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(outer->spacing());
    outer->addWidget(scrolling_body(body));
  }
  std::map<int, QGridLayout*> grids;
  std::map<int, QHBoxLayout*> last_row;
  auto grid_of = [&](int group) {
    auto& g = grids[group];
    if (g) return g;
    QWidget* box = nullptr;
    for (const auto& gr : d.table.groups)
      if (gr.id == group) box = new QGroupBox(QString::fromStdString(gr.caption));
    if (box) d.group_boxes[group] = box;
    else box = new QWidget;
    g = new QGridLayout(box);
    if (group == 0) g->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(box);
    return g;
  };
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  std::vector<std::pair<int, QWidget*>> exits;
  std::vector<QWidget*> order;
  for (const DialogField& f : d.table.fields) {
    d.fields[f.id] = f;
    QWidget* w = make_widget(d, f);
    d.widgets[f.id] = w;
    order.push_back(w);
    if (f.kind == FieldKind::PushButton && is_exit(f.id) && d.owner == 0) {
      exits.push_back({f.id, w});
      continue;
    }
    QGridLayout* g = grid_of(f.group);
    QHBoxLayout*& row = last_row[f.group];
    // Under the field before it: the two share a column of the row.
    const int above = f.under && row && order.size() >= 2 ? row->indexOf(order[order.size() - 2]) : -1;
    if (above >= 0) {
      QWidget* top = order[order.size() - 2];
      delete row->takeAt(above);
      auto* column = new QVBoxLayout;
      column->addWidget(top, 0, Qt::AlignHCenter);
      column->addWidget(w, 0, Qt::AlignHCenter);
      row->insertLayout(above, column);
      continue;
    }
    if (f.same_row && row) {
      if (captioned(f.kind) && !f.caption.empty()) row->addWidget(new QLabel(QString::fromStdString(f.caption)));
      row->addWidget(w);
      continue;
    }
    if (headed(f.kind) && !f.caption.empty())
      g->addWidget(new QLabel(QString::fromStdString(f.caption)), g->rowCount(), 0, 1, 2);
    const int r = g->rowCount();
    row = new QHBoxLayout;
    row->addWidget(w);
    if (captioned(f.kind)) {
      g->addWidget(new QLabel(QString::fromStdString(f.caption)), r, 0);
      g->addLayout(row, r, 1);
    } else {
      g->addLayout(row, r, 0, 1, 2);
    }
  }
  std::sort(exits.begin(), exits.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [id, w] : exits) buttons->addWidget(w);
  fields->addStretch(1);
  outer->addLayout(buttons);
  // Tab goes through the fields in the table's order.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace


bool validate_dialog(const DialogTable& t, std::string& why) {
  const std::string where = "dialog " + std::to_string(t.resource) + ": ";
  if (t.resource <= 0) return why = "dialog without a resource number", false;
  std::set<int> groups, ids;
  for (const auto& g : t.groups)
    if (g.id <= 0 || !groups.insert(g.id).second) return why = where + "bad or repeated group " + std::to_string(g.id), false;
  std::map<int, int> radio;
  for (const DialogField& f : t.fields) {
    const std::string fld = where + "field " + std::to_string(f.id) + ": ";
    if (f.id <= 0 || !ids.insert(f.id).second) return why = where + "bad or repeated field id " + std::to_string(f.id), false;
    if (f.group != 0 && !groups.count(f.group)) return why = fld + "unknown group", false;
    if ((f.kind == FieldKind::RadioButton) != (f.radio_group != 0))
      return why = fld + "radio group only and always on radio buttons", false;
    if (f.kind == FieldKind::RadioButton) ++radio[f.radio_group];
    const bool ranged = f.kind == FieldKind::Integer || f.kind == FieldKind::Real || f.kind == FieldKind::Trackbar ||
                        f.kind == FieldKind::Progress || f.kind == FieldKind::Spinner;
    const bool whole = f.kind == FieldKind::Integer || f.kind == FieldKind::Trackbar || f.kind == FieldKind::Progress ||
                       f.kind == FieldKind::Spinner;
    // A text box's range is the number of characters it holds.
    if (f.has_range && !ranged && f.kind != FieldKind::TextBox)
      return why = fld + "a range on a field that is not a number", false;
    if (f.has_range && f.kind == FieldKind::TextBox && !(f.max >= 1 && f.max <= TextBoxLimit))
      return why = fld + "a text box holds 1 to " + std::to_string(TextBoxLimit) + " characters", false;
    if (f.has_range && !(f.min <= f.max)) return why = fld + "empty range", false;
    if (ranged && !f.value.empty()) {
      double v = 0;
      if (!parse_number(f.value, v)) return why = fld + "default is not a number", false;
      if (whole && v != std::floor(v)) return why = fld + "default is not an integer", false;
      if (f.has_range && (v < f.min || v > f.max)) return why = fld + "default outside the range", false;
    }
    if (f.kind == FieldKind::OptionList || f.kind == FieldKind::ListBox) {
      if (f.options.empty() && f.kind == FieldKind::OptionList) return why = fld + "option list without entries", false;
      const int n = f.value.empty() ? 1 : std::atoi(f.value.c_str());
      if (!f.options.empty() && (n < 1 || n > int(f.options.size())))
        return why = fld + "default entry out of the list", false;
    } else if (!f.options.empty()) {
      return why = fld + "entries on a field that is not an option list", false;
    }
    if ((f.step < 0 || f.page_step < 0 || f.tick < 0)) return why = fld + "a negative step", false;
    if (f.kind == FieldKind::Tabs) {
      if (f.pages.empty()) return why = fld + "tabs without pages", false;
      std::set<int> seen;
      for (int p : f.pages)
        if (p <= 0 || p == t.resource || !seen.insert(p).second)
          return why = fld + "bad or repeated page " + std::to_string(p), false;
    } else if (!f.pages.empty()) {
      return why = fld + "pages on a field that is not a tab control", false;
    }
    if (f.kind == FieldKind::Grid) {
      if (f.columns.empty()) return why = fld + "grid without columns", false;
      if (f.rows < 0 || f.max_rows < 0 || (f.max_rows > 0 && f.rows > f.max_rows))
        return why = fld + "rows in use beyond the most rows", false;
      for (std::size_t c = 0; c < f.columns.size(); ++c)
        if ((f.columns[c].kind == GridColumnKind::Option) == f.columns[c].options.empty())
          return why = fld + "column " + std::to_string(c + 1) + ": entries only and always on option columns", false;
    } else if (!f.columns.empty() || f.rows != 0 || f.max_rows != 0) {
      return why = fld + "columns or rows on a field that is not a grid", false;
    }
  }
  for (auto& [g, n] : radio)
    if (n < 2) return why = where + "radio group " + std::to_string(g) + " has a single button", false;
  return true;
}

bool register_dialogs(const std::vector<DialogTable>& tables) {
  for (const DialogTable& t : tables) {
    std::string why;
    if (!validate_dialog(t, why)) {
      set_error(why);
      return false;
    }
    dialogs().tables[t.resource] = t;
  }
  return true;
}

std::vector<int> registered_dialogs() {
  std::vector<int> out;
  for (auto& [id, t] : dialogs().tables) out.push_back(id);
  return out;
}

namespace {

bool set_field_from_script(Loaded& l, const ScriptStep& st, QWidget* w, std::string& why) {
  const DialogField& f = l.fields[st.id];
  w->setFocus(Qt::OtherFocusReason);
  const QString text = QString::fromStdString(st.text);
  const std::string fid = "field " + std::to_string(st.id);
  int n = 0;
  const bool numeric = [&] {
    double v = 0;
    if (!parse_number(st.text, v) || v != std::floor(v)) return false;
    n = int(v);
    return true;
  }();
  auto need_number = [&] { return numeric ? true : (why = fid + ": \"" + st.text + "\" is not a whole number", false); };
  switch (f.kind) {
    case FieldKind::Tabs: {
      if (!need_number()) return false;
      auto* t = qobject_cast<QTabWidget*>(w);
      const int i = tab_index(t, n);
      if (i < 0 || !t->isTabEnabled(i)) return why = fid + " has no usable page " + st.text, false;
      t->setCurrentIndex(i);
      return true;  // the tab control sends its own message
    }
    case FieldKind::TreeView: {
      if (!need_number()) return false;
      if (!dialog_select_tree_item(st.id, n)) return why = fid + " has no item " + st.text, false;
      return true;
    }
    case FieldKind::Trackbar:
    case FieldKind::Spinner:
    case FieldKind::Progress: {
      if (!need_number()) return false;
      if (!WDialogPutTrackbar(st.id, n)) return why = fid + ": " + error_text(), false;
      break;
    }
    case FieldKind::ListBox: {
      auto* lb = qobject_cast<QListWidget*>(w);
      if (!need_number()) return false;
      if (n < 1 || n > lb->count()) return why = fid + " has no entry " + st.text, false;
      lb->setCurrentRow(n - 1);
      return true;
    }
    case FieldKind::ColourSwatch: {
      if (!need_number()) return false;
      fill_swatch(w, n);
      field_changed(l.table.resource, st.id);
      return true;
    }
    case FieldKind::OptionList: {
      auto* o = qobject_cast<QComboBox*>(w);
      if (!need_number()) return false;
      if (n < 1 || n > o->count()) return why = fid + " has no entry " + st.text, false;
      o->setCurrentIndex(n - 1);
      break;
    }
    default:
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->isReadOnly()) return why = fid + " is read-only", false;
        e->setText(text);
      } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        if (t->isReadOnly()) return why = fid + " is read-only", false;
        // A script line holds one line: "\n" in it breaks the text's lines.
        t->setPlainText(limited_text(QString(text).replace(QStringLiteral("\\n"), QStringLiteral("\n")), text_limit(t)));
      } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setChecked(st.text == "1");
      } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        r->setChecked(true);
      } else {
        return why = fid + " takes no value", false;
      }
  }
  field_changed(l.table.resource, st.id);
  return true;
}

bool run_dialog_step(const ScriptStep& st, std::string& why);

// The program's selected dialog stays selected.
bool dialog_step(const ScriptStep& st, std::string& why) {
  const int keep = dialogs().selected;
  const bool ok = run_dialog_step(st, why);
  if (dialogs().loaded.count(keep)) dialogs().selected = keep;
  return ok;
}

bool run_dialog_step(const ScriptStep& st, std::string& why) {
  if (!WDialogSelect(st.dialog)) return why = "dialog " + std::to_string(st.dialog) + " is not loaded", false;
  Loaded& l = dialogs().loaded[st.dialog];
  if (st.kind == ScriptStep::Kind::Key) {
    QDialog* top = top_dialog(st.dialog).dialog;
    Qt::Key key = st.text == "Escape" ? Qt::Key_Escape : st.text == "Return" ? Qt::Key_Return
                  : st.text == "F1"     ? Qt::Key_F1
                                        : Qt::Key_unknown;
    if (key == Qt::Key_unknown) return why = "no key \"" + st.text + "\" (Escape, Return or F1)", false;
    QWidget* to = top->focusWidget() ? top->focusWidget() : top;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
    return true;
  }
  auto* w = l.widgets.count(st.id) ? l.widgets[st.id] : nullptr;
  if (!w || !w->isEnabled())
    return why = "dialog " + std::to_string(st.dialog) + " has no usable field " + std::to_string(st.id), false;
  if (st.kind == ScriptStep::Kind::Cell) {
    if (l.fields[st.id].kind != FieldKind::Grid) return why = "field " + std::to_string(st.id) + " is no grid", false;
    return grid_script_cell(w, st.column, st.row, st.text, why);
  }
  if (st.kind == ScriptStep::Kind::Button) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b) return why = "field " + std::to_string(st.id) + " is no button", false;
    b->click();
    return true;
  }
  return set_field_from_script(l, st, w, why);
}

bool load_into(int resource, QWidget* parent, int owner, std::string& why) {
  Dialogs& ds = dialogs();
  auto t = ds.tables.find(resource);
  if (t == ds.tables.end()) return why = "no dialog " + std::to_string(resource), false;
  if (owner != 0) {
    for (int o = owner, hops = 0; o != 0 && hops < 16; o = ds.loaded[o].owner, ++hops)
      if (o == resource) return why = "dialog " + std::to_string(resource) + " is a page of itself", false;
  }
  WDialogUnload(resource);
  Loaded& d = ds.loaded[resource];
  d.table = t->second;
  d.owner = owner;
  if (owner != 0 || parent) {
    d.dialog = new Panel(resource, parent);
    d.dialog->setWindowFlags(Qt::Widget);
  } else {
    d.dialog = new Panel(resource, state().root, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Esc and the close box: button 2.
    QObject::connect(d.dialog, &QDialog::rejected, [resource] {
      Loaded& l = dialogs().loaded[resource];
      if (l.in_modal) l.dialog->setResult(2);
      else button_pressed(resource, 2);
    });
  }
  d.dialog->setWindowTitle(QString::fromStdString(d.table.title));
  lay_out(d);
  if (!state().dialog_step) state().dialog_step = dialog_step;
  return true;
}

}  // namespace

bool WDialogLoad(int resource) {
  std::string why;
  if (!state().started) return fail(DialogError::NoDialog, "WDialogLoad: the kit is not started");
  if (!load_into(resource, nullptr, 0, why)) return fail(DialogError::NoDialog, "WDialogLoad: " + why);
  dialogs().selected = resource;
  return true;
}

bool WDialogLoadOwned(int resource, int owner_window) {
  Window* w = find_window(owner_window);
  if (!state().started || !w || !w->top)
    return fail(DialogError::NoDialog, "WDialogLoadOwned: no window " + std::to_string(owner_window) +
                                           " for dialog " + std::to_string(resource));
  if (!WDialogLoad(resource)) return false;
  Loaded& d = dialogs().loaded[resource];
  d.dialog->setParent(w->top, d.dialog->windowFlags());
  d.owner_window = owner_window;
  return true;
}

int dialog_owner_window(int resource) {
  const auto it = dialogs().loaded.find(resource);
  return it == dialogs().loaded.end() || !it->second.dialog ? -1 : it->second.owner_window;
}

bool WDialogLoad(int resource, int window, bool client_area) {
  Window* w = find_window(window);
  if (!state().started || !w || !w->top)
    return fail(DialogError::NoDialog, "WDialogLoad: no window " + std::to_string(window) + " for dialog " +
                                           std::to_string(resource));
  if (client_area && window != 0)
    return fail(DialogError::NoDialog, "WDialogLoad: only the root window has a client area (dialog " +
                                           std::to_string(resource) + ")");
  std::string why;
  QWidget* holder = w->top;
  // A child window with a side panel carries its dialogs there.
  if (auto* panel = qobject_cast<QWidget*>(w->top->property("telk_panel").value<QObject*>()); panel && !client_area)
    holder = panel;
  if (!load_into(resource, holder, 0, why)) return fail(DialogError::NoDialog, "WDialogLoad: " + why);
  Loaded& d = dialogs().loaded[resource];
  d.window = window;
  d.client = client_area;
  if (client_area) {
    auto* root = qobject_cast<QMainWindow*>(w->top.data());
    // The old panel stays alive, hidden, so that drawing to the window still works.
    if (QWidget* old = root->takeCentralWidget()) {
      old->setParent(d.dialog);
      old->hide();
      old->setProperty("telk_old_panel", true);
    }
    root->setCentralWidget(d.dialog);
  } else if (holder->layout()) {
    holder->layout()->addWidget(d.dialog);
  }
  d.dialog->hide();
  dialogs().selected = resource;
  return true;
}

bool WindowOpen(WindowOption options, int x, int y, int menu_id, const std::string& title, int dialog) {
  if (!dialogs().tables.count(dialog))
    return fail(DialogError::NoDialog, "WindowOpen: no dialog " + std::to_string(dialog));
  if (!WindowOpen(options, x, y, 100, 100, menu_id, title)) return false;
  if (!WDialogLoad(dialog, 0, true)) {
    WindowClose();
    return false;
  }
  Loaded& d = dialogs().loaded[dialog];
  d.dialog->show();
  QWidget* root = state().root;
  const QSize want = root->sizeHint().expandedTo(QSize(1, 1));
  if (root->minimumSize() == root->maximumSize()) root->setFixedSize(want);
  else root->resize(want);
  const QVariant at = root->property("telk_wanted");
  fit_on_screen(root, nullptr, at.isValid() ? std::optional<QPoint>(at.toPoint()) : std::nullopt);
  root->setProperty("telk_size", root->size());
  QCoreApplication::processEvents();
  return true;
}


QWidget* detail::dialog_field_widget(int dialog, int field) {
  auto it = dialogs().loaded.find(dialog);
  if (it == dialogs().loaded.end() || !it->second.dialog) return nullptr;
  auto w = it->second.widgets.find(field);
  return w == it->second.widgets.end() ? nullptr : w->second;
}

bool WDialogSelect(int resource) {
  auto it = dialogs().loaded.find(resource);
  if (it == dialogs().loaded.end() || !it->second.dialog)
    return fail(DialogError::NoDialog, "WDialogSelect: dialog " + std::to_string(resource) + " is not loaded");
  dialogs().selected = resource;
  return true;
}

namespace {

// Under a script a modal dialog takes its field values and its button from
// the steps at the head of the script; anything else fails the run.
int scripted_modal(Loaded& d) {
  State& s = state();
  const int id = d.table.resource;
  while (!s.script_failed && s.script_pos < s.script.size()) {
    if (!take_modal_snapshots(d.dialog)) return 2;
    if (s.script_pos >= s.script.size()) break;
    const ScriptStep st = s.script[s.script_pos];
    using K = ScriptStep::Kind;
    // A probe reads the modal dialog as it stands.
    if (st.kind == K::Probe && s.script_probe) {
      ++s.script_pos;
      const int selected = dialogs().selected;
      s.script_probe(st.text);
      dialogs().selected = selected;
      continue;
    }
    const bool step_kind = st.kind == K::Field || st.kind == K::Button || st.kind == K::Cell || st.kind == K::Key;
    const bool mine = step_kind && (st.dialog == id || st.dialog == 0 ||
                                    (dialogs().loaded.count(st.dialog) && &top_dialog(st.dialog) == &d));
    if (!mine) break;
    ++s.script_pos;
    ScriptStep run = st;
    if (run.dialog == 0) run.dialog = id;
    std::string why;
    if (!s.dialog_step(run, why)) {
      fail_script("dialog " + std::to_string(id) + ": " + why);
      return 2;
    }
    if ((st.kind == K::Button || st.kind == K::Key) && d.dialog && d.dialog->result() != 0) return d.dialog->result();
  }
  fail_script("modal dialog " + std::to_string(id) + " with no scripted button");
  return 2;
}

}  // namespace

DialogMode dialog_mode() {
  const Loaded* d = current();
  return d ? d->mode : DialogMode::Modal;
}

namespace {

// The window a dialog of its own is placed over: its owner, else the root.
const QWidget* shown_over(int owner_window) {
  const Window* w = owner_window >= 0 ? find_window(owner_window) : nullptr;
  return w && w->top ? w->top.data() : state().root.data();
}

}  // namespace

bool WDialogShow(int x, int y, DialogMode mode) {
  Loaded* d = current();
  if (!d) return false;
  d->mode = mode;
  if (d->owner != 0 || d->window >= 0) {  // a page, or a panel inside a window
    d->dialog->show();
    return true;
  }
  natural_size(d->dialog);
  const std::optional<QPoint> at = x >= 0 && y >= 0 ? std::optional<QPoint>(QPoint(x, y)) : std::nullopt;
  const int owner_window = d->owner_window;
  const QWidget* over = shown_over(owner_window);
  if (mode != DialogMode::Modal) {
    d->dialog->setWindowModality(mode == DialogMode::SemiModeless ? Qt::ApplicationModal : Qt::NonModal);
    show_on_screen(d->dialog, over, at);
    return true;
  }
  d->in_modal = true;
  d->dialog->setResult(0);
  int result = 0;
  if (state().script_on) {
    show_on_screen(d->dialog, over, at);
    result = scripted_modal(*d);
    d->dialog->hide();
  } else {
    fit_on_screen(d->dialog, over, at);
    // Fitted again once shown and framed by the window manager.
    QPointer<QDialog> dialog = d->dialog;
    QTimer::singleShot(300, dialog, [dialog, at, owner_window] {
      if (dialog) fit_on_screen(dialog, shown_over(owner_window), at);
    });
    result = exec_modal(*d->dialog);
  }
  d->in_modal = false;
  state().last_exit = result == QDialog::Rejected ? 2 : result;
  return true;
}

bool WDialogHide() {
  Loaded* d = current();
  if (!d) return false;
  d->dialog->hide();
  return true;
}

bool WDialogUnload(int resource) {
  auto it = dialogs().loaded.find(resource);
  if (it == dialogs().loaded.end()) return false;
  // Fields going away send nothing (a tab control losing its pages).  A
  // dialog that went with its window (WindowClose) took its fields along.
  if (it->second.dialog)
    for (auto& [id, w] : it->second.widgets)
      if (w) w->blockSignals(true);
  std::vector<int> pages;
  for (auto& [id, l] : dialogs().loaded)
    if (l.owner == resource) pages.push_back(id);
  for (int p : pages) WDialogUnload(p);
  it = dialogs().loaded.find(resource);
  if (it->second.client && it->second.dialog && state().root) {
    for (QWidget* old : it->second.dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (old->property("telk_old_panel").toBool()) {
        state().root->takeCentralWidget();
        state().root->setCentralWidget(old);
        old->show();
        break;
      }
  }
  if (it->second.dialog) {
    it->second.dialog->disconnect();
    delete it->second.dialog;
    gl_resume();  // an OpenGL field's widget leaves its own context current
  }
  dialogs().loaded.erase(it);
  if (dialogs().selected == resource) dialogs().selected = 0;
  return true;
}

bool WDialogUnload() { return WDialogUnload(dialogs().selected); }

bool WDialogTitle(const std::string& title) {
  Loaded* d = current();
  if (!d) return false;
  d->dialog->setWindowTitle(QString::fromStdString(title));
  // A tab page's title is its tab's text.
  for (QWidget* w = d->dialog->parentWidget(); w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      if (const int i = tabs->indexOf(d->dialog); i >= 0) tabs->setTabText(i, QString::fromStdString(title));
      break;
    }
  return true;
}

int dialog_exit_button() { return state().last_exit; }

bool dialog_group_shown(int group, bool shown) {
  Loaded* d = current();
  if (!d) return false;
  const auto g = d->group_boxes.find(group);
  if (g == d->group_boxes.end())
    return fail(DialogError::NoField, "dialog_group_shown: dialog " + std::to_string(d->table.resource) +
                                          " has no group " + std::to_string(group));
  g->second->setVisible(shown);
  if (d->dialog->isVisible()) {
    // The sizes asked for up to the dialog are asked again.
    for (QWidget* w = g->second->parentWidget(); w; w = w == d->dialog ? nullptr : w->parentWidget()) {
      w->updateGeometry();
      if (w->layout()) w->layout()->invalidate();
    }
    if (d->dialog->layout()) d->dialog->layout()->activate();
    natural_size(d->dialog);
  }
  return true;
}

bool save_dialog_picture(int resource, const std::string& path) {
  const int keep = dialogs().selected;
  const bool was_loaded = dialogs().loaded.count(resource) != 0;
  if (was_loaded) return fail(DialogError::NoDialog, "save_dialog_picture: dialog " + std::to_string(resource) + " is in use");
  if (!WDialogLoad(resource)) return false;
  Loaded& d = dialogs().loaded[resource];
  d.dialog->adjustSize();
  const bool ok = save_widget_picture(d.dialog, path);
  WDialogUnload(resource);
  dialogs().selected = keep;
  return ok;
}

// A group box of the selected dialog that is no field of it.
static QWidget* group_box(int id) {
  Loaded* d = current();
  if (!d || d->fields.count(id) || !d->group_boxes.count(id)) return nullptr;
  return d->group_boxes[id];
}

bool WDialogFieldState(int id, FieldState st) {
  // A group box with the fields in it.
  if (QWidget* g = group_box(id)) return g->setEnabled(st != FieldState::Disabled), true;
  QWidget* w = field<QWidget>(id, {});
  if (!w) return false;
  const bool read_only = st == FieldState::ReadOnly;
  w->setEnabled(st != FieldState::Disabled);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(read_only);
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setReadOnly(read_only);
  if (auto* b = qobject_cast<QAbstractSpinBox*>(w)) b->setReadOnly(read_only);
  if (auto* v = qobject_cast<QAbstractItemView*>(w))
    v->setEditTriggers(read_only ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
  w->setProperty("telk_read_only", read_only);
  return true;
}

FieldState dialog_field_state(int id) {
  if (QWidget* g = group_box(id)) return g->isEnabled() ? FieldState::Enabled : FieldState::Disabled;
  QWidget* w = field<QWidget>(id, {});
  if (!w || !w->isEnabled()) return FieldState::Disabled;
  return w->property("telk_read_only").toBool() ? FieldState::ReadOnly : FieldState::Enabled;
}

bool WDialogPutString(int id, const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (Loaded* d = current(); d && d->fields.count(id)) {
    QWidget* w = d->widgets[id];
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(t), true;
    if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return x->setPlainText(limited_text(t, text_limit(x))), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(t), true;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->setText(t), true;
  }
  // A group's text is its frame's title.
  if (Loaded* d = current(); d && !d->fields.count(id) && d->group_boxes.count(id))
    if (auto* g = qobject_cast<QGroupBox*>(d->group_boxes[id])) return g->setTitle(t), true;
  return field<QLineEdit>(id, {FieldKind::String}) != nullptr;  // sets the error
}

bool WDialogGetString(int id, std::string& text) {
  if (auto* g = qobject_cast<QGroupBox*>(group_box(id))) return text = g->title().toStdString(), true;
  if (Loaded* d = current(); d && d->fields.count(id)) {
    QWidget* w = d->widgets[id];
    if (auto* e = qobject_cast<QLineEdit*>(w)) return text = e->text().toStdString(), true;
    if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return text = x->toPlainText().toStdString(), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return text = l->text().toStdString(), true;
    if (auto* c = qobject_cast<QComboBox*>(w)) return text = c->currentText().toStdString(), true;
    if (auto* l = qobject_cast<QListWidget*>(w))
      return text = l->currentItem() ? l->currentItem()->text().toStdString() : std::string(), true;
  }
  return field<QLineEdit>(id, {FieldKind::String}) != nullptr;
}

namespace {

bool get_number(int id, FieldKind kind, double& v) {
  const DialogField* f = nullptr;
  auto* e = field<QLineEdit>(id, {kind}, &f);
  if (!e) return false;
  const std::string text = e->text().toStdString();
  if (!parse_number(text, v) || (kind == FieldKind::Integer && v != std::floor(v)))
    return fail(DialogError::NotANumber, "field " + std::to_string(id) + ": \"" + text + "\" is not a number");
  if (f->has_range && (v < f->min || v > f->max)) {
    v = std::clamp(v, f->min, f->max);
    return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": value outside the range");
  }
  return true;
}

bool set_range(int id, FieldKind kind, double min, double max) {
  if (!field<QLineEdit>(id, {kind})) return false;
  if (!(min <= max)) return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": empty range");
  DialogField& f = current()->fields[id];
  f.has_range = true, f.min = min, f.max = max;
  return true;
}

}  // namespace

bool WDialogPutInteger(int id, int value) {
  if (auto* sp = peek<QSpinBox>(id)) {
    if (value < sp->minimum() || value > sp->maximum())
      return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": " + std::to_string(value) + " outside the range");
    QSignalBlocker quiet(sp);
    sp->setValue(value);
    return true;
  }
  auto* e = field<QLineEdit>(id, {FieldKind::Integer});
  if (!e) return false;
  e->setText(QString::number(value));
  return true;
}

// A field that does not read leaves `value` as it was.
bool WDialogGetInteger(int id, int& value) {
  if (auto* sp = peek<QSpinBox>(id))
    return value = sp->value(), true;
  double v = 0;
  const bool ok = get_number(id, FieldKind::Integer, v);
  if (ok || dialogs().error == DialogError::OutOfRange) value = int(v);
  return ok;
}

bool WDialogRangeInteger(int id, int min, int max) {
  QWidget* ranged = peek<QSpinBox>(id);
  if (!ranged) ranged = peek<QSlider>(id);
  if (!ranged) ranged = peek<QProgressBar>(id);
  if (ranged) {
    if (min > max) return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": empty range");
    QSignalBlocker quiet(ranged);
    if (auto* sp = qobject_cast<QSpinBox*>(ranged)) sp->setRange(min, max);
    else if (auto* t = qobject_cast<QSlider*>(ranged)) t->setRange(min, max);
    else if (auto* p = qobject_cast<QProgressBar*>(ranged)) p->setRange(min, max);
    return true;
  }
  return set_range(id, FieldKind::Integer, min, max);
}

bool WDialogPutReal(int id, double value, const std::string& format) {
  auto* e = field<QLineEdit>(id, {FieldKind::Real});
  if (!e) return false;
  std::string text;
  if (!real_text(value, format, text))
    return fail(DialogError::WrongKind, "field " + std::to_string(id) + ": \"" + format + "\" is no edit descriptor");
  e->setText(QString::fromStdString(text));
  return true;
}

bool WDialogGetReal(int id, double& value) {
  double v = 0;
  const bool ok = get_number(id, FieldKind::Real, v);
  if (ok || dialogs().error == DialogError::OutOfRange) value = v;
  return ok;
}

bool WDialogRangeReal(int id, double min, double max) { return set_range(id, FieldKind::Real, min, max); }

bool WDialogPutCheckBox(int id, int on) {
  auto* c = field<QCheckBox>(id, {FieldKind::CheckBox});
  if (!c) return false;
  c->setChecked(on != 0);
  return true;
}

bool WDialogGetCheckBox(int id, int& on) {
  auto* c = field<QCheckBox>(id, {FieldKind::CheckBox});
  if (!c) return false;
  on = c->isChecked() ? 1 : 0;
  return true;
}

bool WDialogPutRadioButton(int id) {
  auto* r = field<QRadioButton>(id, {FieldKind::RadioButton});
  if (!r) return false;
  r->setChecked(true);
  return true;
}

bool WDialogGetRadioButton(int id, int& selected) {
  const DialogField* f = nullptr;
  if (!field<QRadioButton>(id, {FieldKind::RadioButton}, &f)) return false;
  QButtonGroup* g = current()->radio[f->radio_group];
  selected = g->checkedId() > 0 ? g->checkedId() : 0;
  return true;
}

bool WDialogPutOption(int id, int entry) {
  if (auto* l = peek<QListWidget>(id)) {
    if (entry < 0 || entry > l->count())
      return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": no entry " + std::to_string(entry));
    QSignalBlocker quiet(l);
    l->setCurrentRow(entry - 1);
    return true;
  }
  auto* c = field<QComboBox>(id, {FieldKind::OptionList});
  if (!c) return false;
  if (entry < 1 || entry > c->count())
    return fail(DialogError::OutOfRange, "field " + std::to_string(id) + ": no entry " + std::to_string(entry));
  c->setCurrentIndex(entry - 1);
  return true;
}

bool WDialogPutMenu(int id, const std::vector<std::string>& entries, int entry) {
  if (auto* l = peek<QListWidget>(id)) {
    {
      QSignalBlocker quiet(l);
      l->clear();
      for (const auto& e : entries) l->addItem(QString::fromStdString(e));
    }
    return entries.empty() || WDialogPutOption(id, entry);
  }
  auto* c = field<QComboBox>(id, {FieldKind::OptionList});
  if (!c) return false;
  c->clear();
  for (const auto& e : entries) c->addItem(QString::fromStdString(e));
  if (entries.empty()) return true;
  return WDialogPutOption(id, entry);
}

// A list box with nothing chosen gives entry 0 and no text.
bool WDialogGetMenu(int id, int& entry, std::string& text) {
  if (auto* l = peek<QListWidget>(id)) {
    entry = l->currentRow() + 1;
    text = l->currentItem() ? l->currentItem()->text().toStdString() : std::string();
    return true;
  }
  auto* c = field<QComboBox>(id, {FieldKind::OptionList});
  if (!c) return false;
  entry = c->currentIndex() + 1;
  text = c->currentText().toStdString();
  return true;
}

bool WDialogClearField(int id) {
  if (Loaded* d = current(); d && d->fields.count(id)) {
    QWidget* w = d->widgets[id];
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->clear(), true;
    if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return x->clear(), true;
    if (auto* l = qobject_cast<QLabel*>(w)) return l->clear(), true;
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->setChecked(false), true;
    if (auto* o = qobject_cast<QComboBox*>(w)) return o->clear(), true;
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->clear(), true;
    if (auto* t = qobject_cast<QTreeWidget*>(w)) {
      t->clear();
      d->tree_items.erase(id);
      return true;
    }
  }
  return field<QLineEdit>(id, {FieldKind::String}) != nullptr;
}

DialogError take_dialog_error() {
  const DialogError e = dialogs().error;
  dialogs().error = DialogError::None;
  return e;
}

}  // namespace wkit
