// Field kinds beyond text and buttons: tabs, tree views, trackbars,
// spinners, progress bars, pictures, colour swatches; field colours and the
// dialog's size.
#include <QAbstractButton>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QPixmap>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "kits/wkit/dialog_state.h"

namespace wkit {

using namespace detail;

namespace {

std::string field_name(int id) { return "field " + std::to_string(id); }

bool no_item(int field, int id) {
  return dialog_fail(DialogError::NoField, field_name(field) + " has no tree item " + std::to_string(id));
}

// Index of a page among the tab control's pages; -1 (error set) when none.
int page_index(int field, int page, QTabWidget*& tabs) {
  tabs = qobject_cast<QTabWidget*>(dialog_widget(field, {FieldKind::Tabs}));
  if (!tabs) return -1;
  const int i = tab_index(tabs, page);
  if (i < 0) dialog_fail(DialogError::NoField, field_name(field) + " has no page " + std::to_string(page));
  return i;
}

QTreeWidgetItem* tree_item(int field, int id, QTreeWidget*& tree) {
  tree = qobject_cast<QTreeWidget*>(dialog_widget(field, {FieldKind::TreeView}));
  if (!tree) return nullptr;
  auto& items = current_dialog()->tree_items[field];
  auto it = items.find(id);
  if (it == items.end()) {
    no_item(field, id);
    return nullptr;
  }
  return it->second;
}

}  // namespace

// ---- Tabs

bool WDialogSetTab(int field, int page) {
  QTabWidget* tabs = nullptr;
  const int i = page_index(field, page, tabs);
  if (i < 0) return false;
  QSignalBlocker quiet(tabs);
  tabs->setCurrentIndex(i);
  tabs->setProperty("telk_tab_page", page);
  return true;
}

bool WDialogGetTab(int field, int& page) {
  auto* tabs = qobject_cast<QTabWidget*>(dialog_widget(field, {FieldKind::Tabs}));
  if (!tabs) return false;
  page = tab_page(tabs, tabs->currentIndex());
  return true;
}

// Disabled greys the tab; read-only leaves the tab usable with its page greyed.
bool WDialogTabState(int field, int page, FieldState state) {
  QTabWidget* tabs = nullptr;
  const int i = page_index(field, page, tabs);
  if (i < 0) return false;
  tabs->setTabEnabled(i, state != FieldState::Disabled);
  if (QWidget* w = tabs->widget(i)) w->setEnabled(state == FieldState::Enabled);
  return true;
}

// ---- Tree views

bool WDialogInsertTreeViewItem(int field, int reference, TreePlace place, int id, const std::string& text) {
  auto* tree = qobject_cast<QTreeWidget*>(dialog_widget(field, {FieldKind::TreeView}));
  if (!tree) return false;
  auto& items = current_dialog()->tree_items[field];
  if (id <= 0 || items.count(id))
    return dialog_fail(DialogError::OutOfRange, field_name(field) + ": tree item " + std::to_string(id) + " is taken or not a number");
  QTreeWidgetItem* item = nullptr;
  const QStringList label{QString::fromStdString(text)};
  if (place == TreePlace::Root) {
    item = new QTreeWidgetItem(tree, label);
  } else {
    auto ref = items.find(reference);
    if (ref == items.end()) return no_item(field, reference);
    if (place == TreePlace::Under) {
      item = new QTreeWidgetItem(ref->second, label);
    } else if (QTreeWidgetItem* parent = ref->second->parent()) {
      item = new QTreeWidgetItem(label);
      parent->insertChild(parent->indexOfChild(ref->second) + 1, item);
    } else {
      item = new QTreeWidgetItem(label);
      tree->insertTopLevelItem(tree->indexOfTopLevelItem(ref->second) + 1, item);
    }
  }
  item->setData(0, Qt::UserRole, id);
  items[id] = item;
  return true;
}

bool WDialogGetTreeView(int field, int& id, std::string& text) {
  auto* tree = qobject_cast<QTreeWidget*>(dialog_widget(field, {FieldKind::TreeView}));
  if (!tree) return false;
  QTreeWidgetItem* it = tree->currentItem();
  id = it ? it->data(0, Qt::UserRole).toInt() : 0;
  text = it ? it->text(0).toStdString() : std::string();
  return true;
}

bool WDialogSetTreeViewString(int field, int id, const std::string& text) {
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* it = tree_item(field, id, tree);
  if (!it) return false;
  it->setText(0, QString::fromStdString(text));
  return true;
}

bool WDialogGetTreeViewState(int field, int id, int& expanded) {
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* it = tree_item(field, id, tree);
  if (!it) return false;
  expanded = it->isExpanded() ? 1 : 0;
  return true;
}

bool WDialogSetTreeViewState(int field, int id, int expanded) {
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* it = tree_item(field, id, tree);
  if (!it) return false;
  it->setExpanded(expanded != 0);
  return true;
}

// As a click on the item: the tree sends its field-changed message.
bool dialog_select_tree_item(int field, int id) {
  QTreeWidget* tree = nullptr;
  QTreeWidgetItem* it = tree_item(field, id, tree);
  if (!it) return false;
  tree->setCurrentItem(it);
  return true;
}

// ---- Colours, images, sizes, steps and positions

bool WDialogColour(int field, long foreground, long background) {
  QWidget* w = dialog_widget(field, {});
  if (!w) return false;
  QPalette p = w->palette();
  const QPalette normal = w->style()->standardPalette();
  for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    p.setColor(role, foreground < 0 ? normal.color(role) : rgb_colour(foreground));
  for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
    p.setColor(role, background < 0 ? normal.color(role) : rgb_colour(background));
  w->setPalette(p);
  w->setAutoFillBackground(background >= 0 || w->property("telk_rgb").isValid());
  w->setProperty("telk_fg", qlonglong(foreground));
  w->setProperty("telk_bg", qlonglong(background));
  return true;
}

long dialog_field_colour(int field, bool background) {
  QWidget* w = dialog_widget(field, {});
  if (!w) return -1;
  if (w->property("telk_rgb").isValid() && background && !w->property("telk_bg").isValid())
    return long(w->property("telk_rgb").toLongLong());
  const QVariant v = w->property(background ? "telk_bg" : "telk_fg");
  return v.isValid() ? long(v.toLongLong()) : -1;
}

std::string dialog_field_font(int field) {
  QWidget* w = dialog_widget(field, {});
  if (!w) return {};
  const QFont& f = w->font();
  return f.family().toStdString() + "," + std::to_string(f.pointSize()) + (f.bold() ? ",bold" : "");
}

bool WDialogPutImage(int field, const std::string& file) {
  QWidget* w = dialog_widget(field, {FieldKind::Picture, FieldKind::PushButton});
  if (!w) return false;
  QPixmap px;
  if (!px.load(QString::fromStdString(file)))
    return dialog_fail(DialogError::WrongKind, field_name(field) + ": cannot read the image " + file);
  if (auto* l = qobject_cast<QLabel*>(w)) l->setPixmap(px);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setIcon(px), b->setIconSize(px.size());
  w->setProperty("telk_image", QString::fromStdString(file));
  return true;
}

std::string dialog_image_file(int field) {
  QWidget* w = dialog_widget(field, {FieldKind::Picture, FieldKind::PushButton});
  return w ? w->property("telk_image").toString().toStdString() : std::string();
}

bool dialog_label_centred(int field) {
  auto* l = qobject_cast<QLabel*>(dialog_widget(field, {FieldKind::Label}));
  return l && (l->alignment() & Qt::AlignHCenter);
}

bool WDialogSize(int width, int height) {
  Loaded* d = current_dialog();
  if (!d) return false;
  if (width < 1 || height < 1 || width > 16384 || height > 16384)
    return dialog_fail(DialogError::OutOfRange, "WDialogSize: dialog " + std::to_string(d->table.resource) +
                                                    ": bad size " + std::to_string(width) + " x " + std::to_string(height));
  d->dialog->resize(width, height);
  d->dialog->setProperty("telk_sized", true);
  return true;
}

bool WDialogSpinnerStep(int field, int small_step, int large_step) {
  QWidget* w = dialog_widget(field, {FieldKind::Spinner, FieldKind::Trackbar});
  if (!w) return false;
  if (small_step < 1 || large_step < 1)
    return dialog_fail(DialogError::OutOfRange, field_name(field) + ": steps must be positive");
  if (auto* s = qobject_cast<QSpinBox*>(w)) {
    s->setSingleStep(small_step);
    s->setProperty("telk_page_step", large_step);
  } else if (auto* t = qobject_cast<QSlider*>(w)) {
    t->setSingleStep(small_step);
    t->setPageStep(large_step);
  }
  return true;
}

namespace {

// Steps the number of a real field by the keys and the wheel, keeping the
// decimals it is shown with.
class Real_Stepper : public QObject {
 public:
  Real_Stepper(QLineEdit* e, int dialog, int id, double small, double large)
      : QObject(e), edit_(e), dialog_(dialog), id_(id), small_(small), large_(large) {}
  void set(double small, double large) { small_ = small, large_ = large; }
  double small() const { return small_; }

 protected:
  bool eventFilter(QObject*, QEvent* ev) override {
    double by = 0;
    if (ev->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(ev)->key();
      by = k == Qt::Key_Up ? small_ : k == Qt::Key_Down ? -small_ : k == Qt::Key_PageUp ? large_
                                                                  : k == Qt::Key_PageDown ? -large_ : 0;
    } else if (ev->type() == QEvent::Wheel) {
      const int d = static_cast<QWheelEvent*>(ev)->angleDelta().y();
      by = d > 0 ? small_ : d < 0 ? -small_ : 0;
    }
    if (by == 0 || edit_->isReadOnly() || !edit_->isEnabled()) return false;
    step(by);
    return true;
  }

 private:
  void step(double by) {
    const QString text = edit_->text().trimmed();
    bool ok = false;
    double v = text.toDouble(&ok);
    if (!ok) v = 0;
    const int dot = text.indexOf('.');
    int decimals = dot < 0 ? 0 : int(text.size() - dot - 1);
    int need = 0;  // the decimals of the step itself
    for (double s = std::abs(small_); need < 6 && std::abs(s - std::round(s)) > 1e-9; s *= 10) ++need;
    decimals = std::max(decimals, need);
    v += by;
    Loaded* d = dialogs().loaded.count(dialog_) ? &dialogs().loaded[dialog_] : nullptr;
    if (d && d->fields.count(id_) && d->fields[id_].has_range)
      v = std::clamp(v, d->fields[id_].min, d->fields[id_].max);
    edit_->setText(QString::number(v, 'f', decimals));
    field_changed(dialog_, id_);
  }
  QLineEdit* edit_;
  int dialog_, id_;
  double small_, large_;
};

Real_Stepper* stepper_of(QLineEdit* e) {
  if (e)
    for (QObject* c : e->children())
      if (auto* s = dynamic_cast<Real_Stepper*>(c)) return s;
  return nullptr;
}

}  // namespace

bool WDialogSpinnerStep(int field, double small_step, double large_step) {
  auto* e = qobject_cast<QLineEdit*>(dialog_widget(field, {FieldKind::Real}));
  if (!e) return false;
  if (!(small_step > 0) || !(large_step > 0))
    return dialog_fail(DialogError::OutOfRange, field_name(field) + ": steps must be positive");
  if (auto* s = stepper_of(e)) {
    s->set(small_step, large_step);
    return true;
  }
  e->installEventFilter(new Real_Stepper(e, current_dialog()->table.resource, field, small_step, large_step));
  return true;
}

double dialog_field_step(int field) {
  auto* e = qobject_cast<QLineEdit*>(dialog_widget(field, {FieldKind::Real}));
  const auto* s = stepper_of(e);
  return s ? s->small() : 0;
}

bool WDialogPutTrackbar(int field, int position) {
  QWidget* w = dialog_widget(field, {FieldKind::Trackbar, FieldKind::Spinner, FieldKind::Progress});
  if (!w) return false;
  int lo = 0, hi = 0;
  if (auto* t = qobject_cast<QSlider*>(w)) lo = t->minimum(), hi = t->maximum();
  else if (auto* s = qobject_cast<QSpinBox*>(w)) lo = s->minimum(), hi = s->maximum();
  else if (auto* p = qobject_cast<QProgressBar*>(w)) lo = p->minimum(), hi = p->maximum();
  if (position < lo || position > hi)
    return dialog_fail(DialogError::OutOfRange, field_name(field) + ": " + std::to_string(position) + " outside " +
                                                    std::to_string(lo) + " to " + std::to_string(hi));
  QSignalBlocker quiet(w);
  if (auto* t = qobject_cast<QSlider*>(w)) t->setValue(position);
  else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(position);
  else if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(position);
  return true;
}

bool WDialogGetTrackbar(int field, int& position) {
  QWidget* w = dialog_widget(field, {FieldKind::Trackbar, FieldKind::Spinner, FieldKind::Progress});
  if (!w) return false;
  if (auto* t = qobject_cast<QSlider*>(w)) position = t->value();
  else if (auto* s = qobject_cast<QSpinBox*>(w)) position = s->value();
  else if (auto* p = qobject_cast<QProgressBar*>(w)) position = p->value();
  return true;
}

}  // namespace wkit
