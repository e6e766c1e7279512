// Grids: a dialog field over a model of the grid's cells.  Every cell holds
// text (a check-box cell "0" or "1", an option cell its entry number), so a
// fill costs no widget per cell.
#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "kits/wkit/dialog_state.h"

namespace wkit {

using namespace detail;

namespace {

// One type serves all column kinds. set tells a cell that was given an empty text from one never
// filled; negative colours mean the default look. state must be a signed type to hold -1 beside
// the FieldState values.
struct Cell {
  std::string text;
  bool set = false;
  signed char state = -1;  // -1: the column's
  long fg = -1, bg = -1;
};

struct Column {
  GridColumn spec;
  // The length stays max_rows whatever number of rows is shown, so any row up to that limit can be
  // indexed without a check for growth.
  std::vector<Cell> cells;  // max_rows of them
  FieldState state = FieldState::Enabled;
};

// Owns the cell values and serves them to the view. Changes come in two ways: setData, for edits
// on screen, obeys the cell's state and reports a message; put with touch, for the program, does
// neither and only has the view redrawn. Indexes in here count from 0, while the W functions and
// messages count from 1.
class GridModel : public QAbstractTableModel {
 public:
  int dialog = 0, id = 0, max_rows = 1, rows_in_use = 0;
  std::vector<Column> columns;
  std::vector<GridColumn> table_columns;  // as declared, templates for WGridColumns
  std::vector<QString> row_labels;
  QTableView* view = nullptr;

  int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : rows_in_use; }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(columns.size()); }

  const Cell& cell(const QModelIndex& i) const { return columns[i.column()].cells[i.row()]; }
  FieldState state_of(int c, int r) const {
    const Cell& x = columns[c].cells[r];
    return x.state >= 0 ? FieldState(x.state) : columns[c].state;
  }

  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid()) return {};
    const Column& col = columns[i.column()];
    const Cell& x = cell(i);
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        // No text stands beside the box; its value goes out through CheckStateRole.
        if (col.spec.kind == GridColumnKind::CheckBox) return {};
        if (col.spec.kind == GridColumnKind::Option) {
          // An option cell keeps its entry number as text. Editors ask for the number, the display
          // for the entry's words; a cell not set, or a number beyond the list, shows blank.
          const int n = x.set ? std::atoi(x.text.c_str()) : 0;
          if (role == Qt::EditRole) return n;
          return n >= 1 && n <= int(col.spec.options.size()) ? QString::fromStdString(col.spec.options[n - 1]) : QString();
        }
        return QString::fromStdString(x.text);
      case Qt::CheckStateRole:
        if (col.spec.kind != GridColumnKind::CheckBox) return {};
        return x.text == "1" ? Qt::Checked : Qt::Unchecked;
      case Qt::ForegroundRole:
        // A cell's own colour wins over the grey that marks read-only cells.
        if (x.fg >= 0) return rgb_colour(x.fg);
        if (state_of(i.column(), i.row()) == FieldState::ReadOnly) return QColor(Qt::darkGray);
        return {};
      case Qt::BackgroundRole:
        if (x.bg >= 0) return rgb_colour(x.bg);
        return {};
      case Qt::TextAlignmentRole:
        if (col.spec.kind == GridColumnKind::Real || col.spec.kind == GridColumnKind::Integer)
          return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
      default: return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& i) const override {
    if (!i.isValid()) return Qt::NoItemFlags;
    // The one place that turns a state into permissions. Views, setData and grid_script_cell all
    // ask here, so a new state needs handling at this point.
    const FieldState st = state_of(i.column(), i.row());
    if (st == FieldState::Disabled) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (st == FieldState::ReadOnly) return f;
    if (columns[i.column()].spec.kind == GridColumnKind::CheckBox) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
  }

  // Edits by the person at the screen (and the script): each changed cell
  // is a field-changed message.
  bool setData(const QModelIndex& i, const QVariant& v, int role) override {
    // Refused edits return before anything is stored or reported, so pasting over a read-only cell
    // passes it by without a message.
    if (!i.isValid() || !(flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    Column& col = columns[i.column()];
    std::string text;
    if (col.spec.kind == GridColumnKind::CheckBox) {
      // A check box accepts its check role alone; text sent to it under EditRole is turned away
      // instead of being stored.
      if (role != Qt::CheckStateRole) return false;
      text = v.toInt() == Qt::Checked ? "1" : "0";
    } else if (role == Qt::EditRole) {
      text = col.spec.kind == GridColumnKind::Option ? std::to_string(v.toInt()) : v.toString().toStdString();
    } else {
      return false;
    }
    put(i.column(), i.row(), text);
    changed(i.column() + 1, i.row() + 1);
    return true;
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
      return section < int(columns.size()) ? QString::fromStdString(columns[section].spec.heading) : QVariant();
    // A null label means none was given, and the row shows its number counted from 1.
    if (section < int(row_labels.size()) && !row_labels[section].isNull()) return row_labels[section];
    return section + 1;
  }

  void put(int c, int r, const std::string& text) {
    Cell& x = columns[c].cells[r];
    x.text = text;
    x.set = true;
  }
  // The program's puts come in thousands: the view hears of them once, when
  // the loop next runs.
  void touch(int, int) {
    // The first call starts a zero timer and later ones return until it has fired: 5000 puts in a
    // loop cause one repaint of the grid. The range is read when the timer fires, so rows added or
    // removed meanwhile are allowed for. With this as context, the timer is dropped if the model
    // is destroyed.
    if (touched_) return;
    touched_ = true;
    QTimer::singleShot(0, this, [this] {
      touched_ = false;
      if (rows_in_use > 0 && !columns.empty()) emit dataChanged(index(0, 0), index(rows_in_use - 1, int(columns.size()) - 1));
    });
  }
  bool touched_ = false;

  void changed(int column, int row) {
    // While in_modal is set no message is pushed, though the cell already holds its new text.
    if (top_dialog(dialog).in_modal) return;
    Message m;
    m.kind = MessageKind::FieldChanged;
    m.value1 = m.value3 = id;
    m.value2 = dialog;
    m.column = column;
    m.row = row;
    // The focus cell can differ from the changed one, as when a block is pasted. grid_message_cell
    // compares the two. Without a current cell the changed one stands for both.
    const QModelIndex cur = view ? view->currentIndex() : QModelIndex();
    m.focus_column = cur.isValid() ? cur.column() + 1 : column;
    m.focus_row = cur.isValid() ? cur.row() + 1 : row;
    push(m);
  }

  // Shows or hides rows without touching the cells, so texts in hidden rows return when the grid
  // grows again. Qt wants the first and last row affected: from 3 to 5 rows, and back from 5 to 3,
  // that is 3 and 4. The callers keep n within max_rows.
  void set_rows(int n) {
    if (n == rows_in_use) return;
    if (n > rows_in_use) {
      beginInsertRows({}, rows_in_use, n - 1);
      rows_in_use = n;
      endInsertRows();
    } else {
      beginRemoveRows({}, n, rows_in_use - 1);
      rows_in_use = n;
      endRemoveRows();
    }
  }

  using QAbstractTableModel::beginRemoveRows;
  using QAbstractTableModel::beginResetModel;
  using QAbstractTableModel::endRemoveRows;
  using QAbstractTableModel::endResetModel;

  void fit_widths() {
    if (!view) return;
    const int digit = view->fontMetrics().horizontalAdvance(QChar('0'));
    // A declared width counts digits, with two more for the margins: width 8 at 7 pixels a digit
    // gives 70 pixels. Columns with width 0 keep the width the view gave them.
    for (int c = 0; c < int(columns.size()); ++c)
      if (columns[c].spec.width > 0) view->setColumnWidth(c, digit * (columns[c].spec.width + 2));
    // Wide enough for every column, up to a width that fits on the screen.
    const int whole = view->horizontalHeader()->length() + view->verticalHeader()->sizeHint().width() +
                      2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    view->setMinimumWidth(std::min(whole, 900));
  }
};

// Option cells are edited in a list of their entries.
class OptionDelegate : public QStyledItemDelegate {
 public:
  explicit OptionDelegate(GridModel* m, QObject* parent) : QStyledItemDelegate(parent), model_(m) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    const Column& col = model_->columns[i.column()];
    if (col.spec.kind != GridColumnKind::Option) return QStyledItemDelegate::createEditor(parent, o, i);
    auto* box = new QComboBox(parent);
    // List positions count from 0 and entry numbers from 1, so the two functions below subtract
    // and add 1.
    for (const auto& e : col.spec.options) box->addItem(QString::fromStdString(e));
    return box;
  }
  void setEditorData(QWidget* e, const QModelIndex& i) const override {
    // A cell not set reads as 0 and is held at position 0, so its editor opens on the first entry.
    if (auto* box = qobject_cast<QComboBox*>(e)) box->setCurrentIndex(std::max(0, i.data(Qt::EditRole).toInt() - 1));
    else QStyledItemDelegate::setEditorData(e, i);
  }
  void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override {
    if (auto* box = qobject_cast<QComboBox*>(e)) m->setData(i, box->currentIndex() + 1, Qt::EditRole);
    else QStyledItemDelegate::setModelData(e, m, i);
  }

 private:
  GridModel* model_;
};

// A pasted block of text fills the cells from the current one: lines go
// down the rows, tabs across the columns.
class GridView : public QTableView {
 public:
  // The cast relies on make_grid, which gives each GridView a GridModel.
  GridModel* model_of() const { return static_cast<GridModel*>(model()); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Without a current cell the key goes to the base class; paste itself takes a valid current
    // cell for granted.
    if (e->matches(QKeySequence::Paste) && currentIndex().isValid()) {
      paste(QApplication::clipboard()->text());
      return;
    }
    QTableView::keyPressEvent(e);
  }

 public:
  void paste(const QString& text) {
    GridModel* m = model_of();
    const QModelIndex at = currentIndex();
    QStringList lines = text.split('\n');
    // Text copied from a spreadsheet often ends in a line break; the empty last piece would
    // otherwise blank the cell in the next row.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    // Whatever runs past the last row or column is dropped; no rows are added. Pasting
    // "1\t2\n3\t4" at column 2, row 5 fills columns 2 and 3 of rows 5 and 6. Each cell goes
    // through setData, so each accepted one sends its own message.
    for (int l = 0; l < lines.size() && at.row() + l < m->rowCount(); ++l) {
      const QStringList parts = lines[l].split('\t');
      for (int p = 0; p < parts.size() && at.column() + p < m->columnCount(); ++p) {
        const QModelIndex i = m->index(at.row() + l, at.column() + p);
        const Column& col = m->columns[i.column()];
        // Trimming also removes the carriage return left by Windows line ends.
        const QString v = parts[p].trimmed();
        if (col.spec.kind == GridColumnKind::CheckBox) m->setData(i, v == "1" ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        else if (col.spec.kind == GridColumnKind::Option) m->setData(i, v.toInt(), Qt::EditRole);
        else m->setData(i, v, Qt::EditRole);
      }
    }
  }
};

// Errors name the dialog and the grid.
std::string grid_name(int grid) {
  return "dialog " + std::to_string(dialogs().selected) + ": grid " + std::to_string(grid);
}

GridModel* grid_model(int grid) {
  auto* view = dynamic_cast<GridView*>(dialog_widget(grid, {FieldKind::Grid}));
  return view ? view->model_of() : nullptr;
}

// Gives back what dialog_fail returns, so callers can report the error and leave in one statement.
// The text quotes the present size of the grid.
bool no_cell(int grid, int column, int row, const GridModel* m) {
  return dialog_fail(DialogError::NoCell, grid_name(grid) + " has no cell at column " +
                                              std::to_string(column) + ", row " + std::to_string(row) + " (" +
                                              std::to_string(m->columns.size()) + " columns, " +
                                              std::to_string(m->rows_in_use) + " rows)");
}

// The model when column and row (from 1; row 0 means any) are in the grid.
GridModel* grid_cell(int grid, int column, int row) {
  GridModel* m = grid_model(grid);
  if (!m) return nullptr;
  // Row 0 passes, for callers that work on a whole column. Those that go on to a single cell must
  // refuse row < 1 themselves, or they would index cells[-1].
  if (column < 1 || column > int(m->columns.size()) || row < 0 || row > m->rows_in_use) {
    no_cell(grid, column, row, m);
    return nullptr;
  }
  if (row == 0 && column == 0) return m;
  return m;
}

bool wrong_column(int grid, int column, const char* what) {
  return dialog_fail(DialogError::WrongKind, grid_name(grid) + ": column " + std::to_string(column) + " is not " + what);
}

bool text_column(const Column& c) {
  return c.spec.kind == GridColumnKind::Real || c.spec.kind == GridColumnKind::Integer || c.spec.kind == GridColumnKind::Text;
}

// Common end of the real, integer and string puts. The text goes in as it stands, without a check
// that it is a number; get_number makes that check on reading. The cell's state is not asked, so
// the program can fill read-only cells.
bool put_text(int grid, int column, int row, const std::string& text) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  if (!text_column(m->columns[column - 1])) return wrong_column(grid, column, "of numbers or text");
  m->put(column - 1, row - 1, text);
  m->touch(column - 1, row - 1);
  return true;
}

// A cell read as a number: empty or not a number sets the error and gives 0.
bool get_number(int grid, int column, int row, double& v, bool whole) {
  // Set first, so that each failing return leaves 0 in the caller's variable.
  v = 0;
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  const Column& col = m->columns[column - 1];
  if (!text_column(col)) return wrong_column(grid, column, "of numbers");
  const Cell& x = col.cells[row - 1];
  std::string t = x.text;
  // For a text of blanks alone find_first_not_of gives npos, and the whole text is erased; it then
  // counts as empty.
  t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  const std::string where = grid_name(grid) + " column " +
                            std::to_string(column) + ", row " + std::to_string(row);
  if (!x.set || t.empty()) return dialog_fail(DialogError::EmptyCell, where + " is empty");
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  // strtod must use up the whole text: "12" and "1e3" pass, "12 mm" does not. It would also take
  // "inf" and "nan", which isfinite refuses. With whole set, "7.0" passes and "7.5" fails.
  if (!end || *end != '\0' || !std::isfinite(d) || (whole && d != std::floor(d)))
    return dialog_fail(DialogError::NotANumber, where + ": \"" + t + "\" is not a number");
  v = d;
  return true;
}

}  // namespace

namespace detail {

QWidget* make_grid(int dialog, const DialogField& f) {
  auto* view = new GridView;
  auto* m = new GridModel;
  // The model is the view's child and is deleted with it. The view has no parent yet; that is left
  // to the code receiving it.
  m->setParent(view);
  m->dialog = dialog;
  m->id = f.id;
  // At least the rows shown at the start and at least 1, so that the cell vectors cover them.
  m->max_rows = std::max({f.max_rows, f.rows, 1});
  m->rows_in_use = f.rows;
  // A separate copy: later changes to headings or option lists go to columns and leave these
  // templates as declared.
  m->table_columns = f.columns;
  for (const GridColumn& c : f.columns) m->columns.push_back({c, std::vector<Cell>(m->max_rows), FieldState::Enabled});
  m->row_labels.resize(m->max_rows);
  m->view = view;
  view->setModel(m);
  view->setItemDelegate(new OptionDelegate(m, view));
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Must follow setModel, as the header has no columns to size before that.
  m->fit_widths();
  // Without a given height the grid shows its starting rows, held between 3 and 10: 2 rows get
  // space for 3, 50 rows for 10.
  const int shown = f.height > 0 ? f.height : std::clamp(f.rows, 3, 10);
  view->setMinimumHeight(view->horizontalHeader()->sizeHint().height() +
                         shown * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth());
  return view;
}

// Acts for a script as a person would: the same permissions apply, and the change runs through
// setData and sends its message. On the failures checked here, why holds the reason.
bool grid_script_cell(QWidget* grid, int column, int row, const std::string& text, std::string& why) {
  auto* view = dynamic_cast<GridView*>(grid);
  GridModel* m = view ? view->model_of() : nullptr;
  if (!m) return why = "not a grid", false;
  const std::string where = grid_name(m->id) + " cell " + std::to_string(column) + "," + std::to_string(row);
  if (column < 1 || column > m->columnCount() || row < 1 || row > m->rowCount())
    return why = grid_name(m->id) + " has no cell " + std::to_string(column) + "," + std::to_string(row), false;
  const QModelIndex i = m->index(row - 1, column - 1);
  if (!(m->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return why = where + " is not editable", false;
  view->setFocus(Qt::OtherFocusReason);
  // The cell becomes current before it is changed, so changed() reports it as the focus cell too
  // and grid_message_cell accepts the message.
  view->setCurrentIndex(i);
  const Column& col = m->columns[column - 1];
  if (col.spec.kind == GridColumnKind::CheckBox) {
    if (text != "0" && text != "1") return why = where + " takes 0 or 1", false;
    return m->setData(i, text == "1" ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  if (col.spec.kind == GridColumnKind::Option) {
    // Scripts name an option by its words; with two equal entries the first is taken.
    const auto it = std::find(col.spec.options.begin(), col.spec.options.end(), text);
    if (it == col.spec.options.end()) return why = where + " has no entry \"" + text + "\"", false;
    return m->setData(i, int(it - col.spec.options.begin()) + 1, Qt::EditRole);
  }
  return m->setData(i, QString::fromStdString(text), Qt::EditRole);
}

}  // namespace detail

bool grid_message_cell(const Message& m, int& column, int& row) {
  if (m.kind != MessageKind::FieldChanged || m.column < 1 || m.row < 1) return false;
  // Accepts a change only in the cell that has the focus. Of a pasted block that is the first
  // cell; the messages of the others give false, with column and row left alone.
  if (m.column != m.focus_column || m.row != m.focus_row) return false;
  column = m.column;
  row = m.row;
  return true;
}

// Zero rows are allowed. The limit is max_rows, fixed when the grid was made.
bool WGridRows(int grid, int rows) {
  GridModel* m = grid_model(grid);
  if (!m) return false;
  if (rows < 0 || rows > m->max_rows)
    return dialog_fail(DialogError::NoCell, grid_name(grid) + ": " + std::to_string(rows) + " rows, at most " +
                                                std::to_string(m->max_rows));
  m->set_rows(rows);
  return true;
}

bool WGridColumns(int grid, int columns, const std::vector<int>& template_columns) {
  GridModel* m = grid_model(grid);
  if (!m) return false;
  const int declared = int(m->table_columns.size());
  if (columns < 1) return dialog_fail(DialogError::NoCell, grid_name(grid) + ": no columns");
  // The templates are checked before the reset begins, so a bad number leaves the grid as it was.
  for (int t : template_columns)
    if (t < 1 || t > declared)
      return dialog_fail(DialogError::NoCell, grid_name(grid) + ": no declared column " + std::to_string(t) + " to copy");
  m->beginResetModel();
  std::vector<Column> now;
  for (int c = 0; c < columns; ++c) {
    // A list shorter than the columns repeats its last template: {1, 3} for four columns gives 1,
    // 3, 3, 3. Without a list the declared columns come in order and the last repeats: three
    // declared, five wanted gives 1, 2, 3, 3, 3.
    const int from = c < int(template_columns.size()) ? template_columns[c]
                     : !template_columns.empty()      ? template_columns.back()
                                                      : std::min(c + 1, declared);
    Column col{m->table_columns[from - 1], std::vector<Cell>(m->max_rows), FieldState::Enabled};
    // A column of the same kind in the same place keeps its cells and state. Its heading, width
    // and options come anew from the template, so labels and menus set since then must be set
    // again.
    if (c < int(m->columns.size()) && m->columns[c].spec.kind == col.spec.kind) {
      col.cells = std::move(m->columns[c].cells);
      col.state = m->columns[c].state;
    }
    now.push_back(std::move(col));
  }
  m->columns = std::move(now);
  m->endResetModel();
  m->fit_widths();
  return true;
}

bool WGridLabelRow(int grid, int row, const std::string& label) {
  GridModel* m = grid_model(grid);
  if (!m) return false;
  // Rows beyond those in use may be labelled too; the label shows once WGridRows brings the row
  // in.
  if (row < 1 || row > m->max_rows) return no_cell(grid, 1, row, m);
  m->row_labels[row - 1] = QString::fromStdString(label);
  emit m->headerDataChanged(Qt::Vertical, row - 1, row - 1);
  return true;
}

bool WGridLabelColumn(int grid, int column, const std::string& label) {
  GridModel* m = grid_cell(grid, column, 0);
  if (!m) return false;
  m->columns[column - 1].spec.heading = label;
  emit m->headerDataChanged(Qt::Horizontal, column - 1, column - 1);
  return true;
}

bool WGridState(int grid, int column, FieldState state) {
  GridModel* m = grid_cell(grid, column, 0);
  if (!m) return false;
  // Cells with a state of their own keep it; the others follow the column.
  m->columns[column - 1].state = state;
  emit m->dataChanged(m->index(0, column - 1), m->index(std::max(0, m->rows_in_use - 1), column - 1));
  return true;
}

bool WGridStateCell(int grid, int column, int row, FieldState state) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  // From now on the cell no longer follows WGridState for its column.
  m->columns[column - 1].cells[row - 1].state = static_cast<signed char>(state);
  m->touch(column - 1, row - 1);
  return true;
}

bool WGridColourCell(int grid, int column, int row, long foreground, long background) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  Cell& x = m->columns[column - 1].cells[row - 1];
  // A negative value returns that colour to the default.
  x.fg = foreground;
  x.bg = background;
  m->touch(column - 1, row - 1);
  return true;
}

bool WGridDeleteRows(int grid, int first_row, int count) {
  GridModel* m = grid_model(grid);
  if (!m) return false;
  // Deleting rows 4 and 5 of 5 gives 4 + 2 - 1 = 5, which passes; three rows from 4 give 6 and
  // fail, and 6 is the row named in the error.
  if (first_row < 1 || count < 0 || first_row + count - 1 > m->rows_in_use)
    return no_cell(grid, 1, first_row + std::max(count, 1) - 1, m);
  if (count == 0) return true;
  // Qt must hear of the removal before the data changes, with rows from 0: deleting 2 rows from
  // row 2 announces 1 to 2.
  m->beginRemoveRows({}, first_row - 1, first_row + count - 2);
  for (Column& c : m->columns) {
    c.cells.erase(c.cells.begin() + first_row - 1, c.cells.begin() + first_row - 1 + count);
    // The rows below move up, with their states and colours, and fresh cells fill the end. This
    // restores the length max_rows that all indexing counts on.
    c.cells.resize(m->max_rows);
  }
  m->row_labels.erase(m->row_labels.begin() + first_row - 1, m->row_labels.begin() + first_row - 1 + count);
  m->row_labels.resize(m->max_rows);
  m->rows_in_use -= count;
  m->endRemoveRows();
  return true;
}

bool WGridClearCell(int grid, int column, int row) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  Cell& x = m->columns[column - 1].cells[row - 1];
  // State and colours stay; only the value goes. A check box then reads as off and an option cell
  // as entry 0.
  x.text.clear();
  x.set = false;
  m->touch(column - 1, row - 1);
  return true;
}

bool WGridPutCellReal(int grid, int column, int row, double value, const std::string& format) {
  std::string text;
  // The format is tried before the cell is looked up, so a bad descriptor is reported first and
  // nothing is stored.
  if (!real_text(value, format, text))
    return dialog_fail(DialogError::WrongKind, grid_name(grid) + ": \"" + format + "\" is no edit descriptor");
  return put_text(grid, column, row, text);
}

bool WGridGetCellReal(int grid, int column, int row, double& value) {
  return get_number(grid, column, row, value, false);
}

bool WGridPutCellInteger(int grid, int column, int row, int value) {
  return put_text(grid, column, row, std::to_string(value));
}

bool WGridGetCellInteger(int grid, int column, int row, int& value) {
  double v = 0;
  const bool ok = get_number(grid, column, row, v, true);
  value = int(v);
  return ok;
}

bool WGridPutCellString(int grid, int column, int row, const std::string& text) {
  return put_text(grid, column, row, text);
}

bool WGridGetCellString(int grid, int column, int row, std::string& text) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  const Column& col = m->columns[column - 1];
  // Asks the model for the text shown, so an option cell gives its entry's words, not the number.
  // Check boxes show no text and give the stored "0" or "1". An empty cell gives an empty string
  // and no error, unlike the number getters.
  const QVariant shown = m->data(m->index(row - 1, column - 1), Qt::DisplayRole);
  text = col.spec.kind == GridColumnKind::CheckBox ? col.cells[row - 1].text : shown.toString().toStdString();
  return true;
}

bool WGridPutCellCheckBox(int grid, int column, int row, int on) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  if (m->columns[column - 1].spec.kind != GridColumnKind::CheckBox) return wrong_column(grid, column, "of check boxes");
  m->put(column - 1, row - 1, on ? "1" : "0");
  m->touch(column - 1, row - 1);
  return true;
}

bool WGridGetCellCheckBox(int grid, int column, int row, int& on) {
  on = 0;
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  if (m->columns[column - 1].spec.kind != GridColumnKind::CheckBox) return wrong_column(grid, column, "of check boxes");
  // A box never set reads as 0 and still returns true; WInfoGridCell tells the two cases apart.
  on = m->columns[column - 1].cells[row - 1].text == "1" ? 1 : 0;
  return true;
}

bool WGridPutCellOption(int grid, int column, int row, int entry) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  const Column& col = m->columns[column - 1];
  if (col.spec.kind != GridColumnKind::Option) return wrong_column(grid, column, "of options");
  // Entry 0 is refused here; WGridClearCell is the way to leave a cell without a choice.
  if (entry < 1 || entry > int(col.spec.options.size()))
    return dialog_fail(DialogError::OutOfRange, grid_name(grid) + " column " + std::to_string(column) + ": no entry " +
                                                    std::to_string(entry));
  m->put(column - 1, row - 1, std::to_string(entry));
  m->touch(column - 1, row - 1);
  return true;
}

bool WGridGetCellMenu(int grid, int column, int row, int& entry, std::string& text) {
  entry = 0;
  text.clear();
  GridModel* m = grid_cell(grid, column, row);
  if (!m) return false;
  if (row < 1) return no_cell(grid, column, row, m);
  const Column& col = m->columns[column - 1];
  if (col.spec.kind != GridColumnKind::Option) return wrong_column(grid, column, "of options");
  const Cell& x = col.cells[row - 1];
  const int n = x.set ? std::atoi(x.text.c_str()) : 0;
  // No choice is no error: the result is true, with entry 0 and an empty text.
  if (n < 1 || n > int(col.spec.options.size())) return true;
  entry = n;
  text = col.spec.options[n - 1];
  return true;
}

bool WGridGetCellMenu(int grid, int column, int row, int& entry) {
  std::string text;
  return WGridGetCellMenu(grid, column, row, entry, text);
}

bool WGridPutMenu(int grid, int column, const std::vector<std::string>& entries, const std::vector<int>& row_entries) {
  GridModel* m = grid_cell(grid, column, 0);
  if (!m) return false;
  Column& col = m->columns[column - 1];
  if (col.spec.kind != GridColumnKind::Option) return wrong_column(grid, column, "of options");
  if (entries.empty()) return dialog_fail(DialogError::OutOfRange, grid_name(grid) + ": an option column without entries");
  if (int(row_entries.size()) > m->rows_in_use) return no_cell(grid, column, int(row_entries.size()), m);
  // Everything is checked before the list is replaced, so a failing call changes neither options
  // nor cells.
  for (int e : row_entries)
    if (e < 0 || e > int(entries.size()))
      return dialog_fail(DialogError::OutOfRange, grid_name(grid) + " column " + std::to_string(column) + ": no entry " +
                                                      std::to_string(e));
  col.spec.options = entries;
  for (std::size_t r = 0; r < row_entries.size(); ++r) {
    // 0 empties the cell but keeps its state and colours. Rows past the end of row_entries keep
    // their numbers, which now point into the new list.
    if (row_entries[r] == 0) col.cells[r] = Cell{{}, false, col.cells[r].state, col.cells[r].fg, col.cells[r].bg};
    else m->put(column - 1, int(r), std::to_string(row_entries[r]));
  }
  emit m->dataChanged(m->index(0, column - 1), m->index(std::max(0, m->rows_in_use - 1), column - 1));
  return true;
}

namespace {

GridModel* whole_column(int grid, int column, int count) {
  GridModel* m = grid_cell(grid, column, 0);
  if (!m) return nullptr;
  if (count < 0 || count > m->rows_in_use) {
    no_cell(grid, column, count, m);
    return nullptr;
  }
  return m;
}

template <class T, class Get>
bool get_column(int grid, int column, std::vector<T>& values, int count, Get get) {
  // If the column or count is refused, values is left untouched; otherwise it is resized to
  // exactly count.
  if (!whole_column(grid, column, count)) return false;
  values.assign(count, T{});
  bool ok = true;
  // get stands before && ok so that it still runs after a failure. Texts "5", "x", "7" read as
  // integers give 5, 0, 7 and false; the error left behind is that of the last failing row.
  for (int r = 0; r < count; ++r) ok = get(r + 1, values[r]) && ok;
  return ok;
}

}  // namespace

bool WGridPutReal(int grid, int column, const std::vector<double>& values, int count, const std::string& format) {
  if (!whole_column(grid, column, count)) return false;
  if (count > int(values.size())) return dialog_fail(DialogError::OutOfRange, grid_name(grid) + ": fewer values than the count");
  // Stops at the first failure; the rows already written stay.
  for (int r = 0; r < count; ++r)
    if (!WGridPutCellReal(grid, column, r + 1, values[r], format)) return false;
  return true;
}

bool WGridGetReal(int grid, int column, std::vector<double>& values, int count) {
  return get_column(grid, column, values, count,
                    [&](int row, double& v) { return WGridGetCellReal(grid, column, row, v); });
}

bool WGridGetInteger(int grid, int column, std::vector<int>& values, int count) {
  return get_column(grid, column, values, count,
                    [&](int row, int& v) { return WGridGetCellInteger(grid, column, row, v); });
}

bool WGridGetCheckBox(int grid, int column, std::vector<int>& values, int count) {
  return get_column(grid, column, values, count,
                    [&](int row, int& v) { return WGridGetCellCheckBox(grid, column, row, v); });
}

bool WGridPutString(int grid, int column, const std::vector<std::string>& texts, int count) {
  if (!whole_column(grid, column, count)) return false;
  // Checked before the loop, which would otherwise read past the end of texts.
  if (count > int(texts.size())) return dialog_fail(DialogError::OutOfRange, grid_name(grid) + ": fewer texts than the count");
  for (int r = 0; r < count; ++r)
    if (!WGridPutCellString(grid, column, r + 1, texts[r])) return false;
  return true;
}

bool WGridGetString(int grid, int column, std::vector<std::string>& texts, int count) {
  return get_column(grid, column, texts, count,
                    [&](int row, std::string& v) { return WGridGetCellString(grid, column, row, v); });
}

int WInfoGrid(int grid, GridInfo item) {
  GridModel* m = grid_model(grid);
  if (!m) return -1;
  switch (item) {
    case GridInfo::Columns: return int(m->columns.size());
    case GridInfo::MaxRows: return m->max_rows;
    case GridInfo::Rows: return m->rows_in_use;
  }
  return -1;
}

std::string grid_column_label(int grid, int column) {
  GridModel* m = grid_cell(grid, column, 0);
  return m ? m->columns[column - 1].spec.heading : std::string();
}

std::string grid_row_label(int grid, int row) {
  GridModel* m = grid_model(grid);
  if (!m || row < 1 || row > m->max_rows) return std::string();
  const QString& label = m->row_labels[static_cast<std::size_t>(row - 1)];
  // The same fallback to the row number as headerData, so the result matches what the grid shows.
  return label.isNull() ? std::to_string(row) : label.toStdString();
}

FieldState grid_cell_state(int grid, int column, int row) {
  GridModel* m = grid_cell(grid, column, row);
  // A cell that does not exist counts as disabled. For one that does, the choice between cell and
  // column is the same as in state_of.
  if (!m || row < 1) return FieldState::Disabled;
  const Column& c = m->columns[column - 1];
  const signed char own = c.cells[row - 1].state;
  return own < 0 ? c.state : static_cast<FieldState>(own);
}

bool WInfoGridCell(int grid, int column, int row) {
  GridModel* m = grid_cell(grid, column, row);
  if (!m || row < 1) return false;
  // True also for a cell that was given an empty text, which get_number would report as empty.
  return m->columns[column - 1].cells[row - 1].set;
}

}  // namespace wkit
