// 10,000 rows x 8 columns (seven "(f10.5)" real columns and a check-box
// column) filled by the WGridPutCell calls, then scrolled page by page with
// a repaint; the same with a bare QTableWidget filled item by item.
// Offscreen: QT_QPA_PLATFORM=offscreen is set here.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

#include <cstdlib>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

// Seven real columns and one check-box column make the eight columns that value() counts with.
constexpr int kRows = 10000, kReals = 7;

void start() {
  static const bool ok = [] {
    // The variable has to be set before WInitialise, since Qt reads it when the application object
    // is created. The static result makes the set-up run once, however often the benchmarks call
    // start().
    platform::set_env("QT_QPA_PLATFORM", "offscreen");
    if (!wkit::WInitialise()) return false;
    wkit::DialogField grid;
    grid.id = 1001;
    grid.kind = wkit::FieldKind::Grid;
    for (int c = 0; c < kReals; ++c) grid.columns.push_back({wkit::GridColumnKind::Real, "c" + std::to_string(c + 1), 10, {}});
    grid.columns.push_back({wkit::GridColumnKind::CheckBox, "on", 0, {}});
    grid.rows = kRows;
    grid.max_rows = kRows;
    grid.height = 25;
    wkit::DialogTable t;
    t.resource = 900;
    t.title = "Grid";
    t.fields = {grid};
    return wkit::register_dialogs({t});
  }();
  if (!ok) std::abort();
}

// Takes 1-based rows and columns. With eight columns the factor 8 gives each cell its own number:
// row 1, column 1 yields 9 * 0.001234567 = 0.01111, and row 10000, column 8 yields 98.77524, which
// still fits a field ten wide.
double value(int r, int c) { return (r * 8 + c) * 0.001234567; }

void fill_kit() {
  for (int r = 1; r <= kRows; ++r) {
    // Column comes before row in these calls, and both count from 1. The QTableWidget loops count
    // from 0 and pass r + 1 and c + 1 to value(), so both grids show the same numbers.
    for (int c = 1; c <= kReals; ++c) wkit::WGridPutCellReal(1001, c, r, value(r, c), "(f10.5)");
    wkit::WGridPutCellCheckBox(1001, kReals + 1, r, r % 2);
  }
}

QTableView* kit_view() {
  // Finds the grid through Qt's own widget list, so the dialog must already be shown; a hidden one
  // is passed over and the result is then null.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
      if (auto* v = d->findChild<QTableView*>()) return v;
  return nullptr;
}

void pages(QAbstractScrollArea* view) {
  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(0);
  for (int at = 0; at < bar->maximum(); at += bar->pageStep()) {
    bar->setValue(at);
    // repaint() draws at once, whereas update() would let Qt merge several requests into one. The
    // painting of each stop is therefore inside the measured time.
    view->viewport()->repaint();
  }
}

void BM_KitGridFill(benchmark::State& state) {
  start();
  for (auto _ : state) {
    wkit::WDialogLoad(900);
    wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
    fill_kit();
    // Unloading is kept out of the time, but it must happen in each iteration so that the next
    // load starts afresh.
    state.PauseTiming();
    wkit::WDialogUnload(900);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KitGridFill)->Unit(benchmark::kMillisecond);

void BM_QTableWidgetFill(benchmark::State& state) {
  // Needed here too, although the kit's dialog is not used: a widget cannot be made before the
  // application object exists.
  start();
  for (auto _ : state) {
    QTableWidget table(kRows, kReals + 1);
    table.show();
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kReals; ++c)
        table.setItem(r, c, new QTableWidgetItem(QString::number(value(r + 1, c + 1), 'f', 5)));
      auto* check = new QTableWidgetItem;
      // Odd rows are checked, as with r % 2 in fill_kit.
      check->setCheckState((r + 1) % 2 ? Qt::Checked : Qt::Unchecked);
      // setItem hands the item to the table, which deletes it.
      table.setItem(r, kReals, check);
    }
  }
}
BENCHMARK(BM_QTableWidgetFill)->Unit(benchmark::kMillisecond);

// Time per page.
void BM_KitGridPages(benchmark::State& state) {
  // Loading, showing and filling come before the loop, so only the scrolling and painting are
  // timed.
  start();
  wkit::WDialogLoad(900);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  fill_kit();
  QTableView* view = kit_view();
  if (!view) std::abort();
  const int n = view->verticalScrollBar()->maximum() / view->verticalScrollBar()->pageStep() + 1;
  for (auto _ : state) pages(view);
  // Counting n pages for each pass makes the reported item rate a rate of pages.
  state.SetItemsProcessed(state.iterations() * n);
  wkit::WDialogUnload(900);
}
BENCHMARK(BM_KitGridPages)->Unit(benchmark::kMillisecond);

void BM_QTableWidgetPages(benchmark::State& state) {
  start();
  QTableWidget table(kRows, kReals + 1);
  table.resize(900, 700);
  table.show();
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c <= kReals; ++c) table.setItem(r, c, new QTableWidgetItem(QString::number(value(r + 1, c + 1), 'f', 5)));
  const int n = table.verticalScrollBar()->maximum() / table.verticalScrollBar()->pageStep() + 1;
  for (auto _ : state) pages(&table);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QTableWidgetPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
