// Field kinds of dialog tables beyond text and buttons: grids, tabs, tree
// views, trackbars, spinners, progress bars, list boxes, swatches; reals in
// Fortran edit descriptors; dialogs inside windows; their scripted runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
// Builds a dialog table with one field of nearly every kind and drives it through program calls,
// scripted steps and real key events, then checks values, messages, errors and rendered pictures.
// Most cases use dialog 181, whose tabs hold the page dialogs 105 and 106. The loaded dialogs, the
// selected dialog, the message queue, the last error and the running script are shared kit state,
// so cases clear, drain or reselect before they check anything. A recurring rule is that the
// program's own changes stay silent, while changes made as the person arrive as messages.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

using wkit::DialogError;
using wkit::FieldKind;
using wkit::GridColumnKind;
using wkit::MessageKind;
using K = wkit::ScriptStep::Kind;

// These numbers also appear as plain text in script lines such as "cell 1193 181 2 1 0.75" and in
// expected errors such as "field 1004". Changing one here means changing those strings too.
constexpr int kGrid = 1193, kTabs = 1300, kTree = 1319, kTrack = 1401, kSpin = 1390, kProgress = 1221,
              kList = 1226, kSwatch = 1500, kReal = 1004, kPicture = 1600;

// Sets the four members shared by the kinds and leaves the rest at their defaults. Kind-specific
// parts such as columns, pages, options and ranges are filled in by the caller afterwards.
wkit::DialogField fld(int id, FieldKind kind, const std::string& caption = {}, const std::string& value = {}) {
  wkit::DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.value = value;
  return f;
}

// The order of the fields matters: the validation cases spoil them by index, with 0 the grid, 1
// the tabs, 2 the tree view, 3 the trackbar, 4 the spinner and 6 the list box. A new table is
// built on each call, so a caller may alter its own freely.
wkit::DialogTable main_table() {
  auto grid = fld(kGrid, FieldKind::Grid);
  // Grid calls count columns from 1, so Text is column 1, Real 2, Integer 3, CheckBox 4 and Option
  // 5. The cases rely on these positions when they expect a wrong-kind error.
  grid.columns = {{GridColumnKind::Text, "Atom", 6, {}},
                  {GridColumnKind::Real, "x", 10, {}},
                  {GridColumnKind::Integer, "Mult", 4, {}},
                  {GridColumnKind::CheckBox, "Refine", 0, {}},
                  {GridColumnKind::Option, "Type", 0, {"isotropic", "anisotropic"}}};
  // Three rows are in use out of five at most. Cell access is bounded by the rows in use, so row 4
  // is refused until the grid is grown.
  grid.rows = 3;
  grid.max_rows = 5;
  auto tabs = fld(kTabs, FieldKind::Tabs);
  // Pages are named by the resource numbers of other dialogs. The first one, 105, is the current
  // page after loading.
  tabs.pages = {105, 106};
  auto track = fld(kTrack, FieldKind::Trackbar, "Angle", "10");
  // The default value "10" has to lie within this range; validation refuses a table whose default
  // is outside it.
  track.has_range = true, track.min = 0, track.max = 360, track.tick = 30, track.page_step = 30;
  auto spin = fld(kSpin, FieldKind::Spinner, "Cycles", "5");
  spin.has_range = true, spin.min = 1, spin.max = 99;
  auto progress = fld(kProgress, FieldKind::Progress, "Done");
  // A list's value is the number of its chosen entry, counted from 1: "2" stands for "P -1".
  auto list = fld(kList, FieldKind::ListBox, "", "2");
  list.options = {"P 1", "P -1", "P 2/m"};
  list.height = 3;
  wkit::DialogTable t;
  t.resource = 181;
  t.title = "Every kind";
  t.fields = {grid, tabs, fld(kTree, FieldKind::TreeView), track, spin, progress, list,
              fld(kSwatch, FieldKind::ColourSwatch, "", "255"), fld(kReal, FieldKind::Real, "Scale"),
              fld(kPicture, FieldKind::Picture, "no picture"), fld(2, FieldKind::PushButton, "Cancel"),
              fld(1, FieldKind::PushButton, "OK")};
  return t;
}

// Makes a small dialog to sit behind a tab. The button takes the number after the field's, so
// page(106, "Phase", 2101) has its button at 2102, and the text field starts out holding the
// title.
wkit::DialogTable page(int resource, const std::string& title, int field) {
  wkit::DialogTable t;
  t.resource = resource;
  t.title = title;
  t.fields = {fld(field, FieldKind::String, "Name", title), fld(field + 1, FieldKind::PushButton, "Apply")};
  return t;
}

// Empties the queue and returns what matters. Expose and Resize are taken off but not returned,
// since they come from windows being drawn or sized and would upset the counts of field messages.
std::vector<wkit::Message> drain() {
  std::vector<wkit::Message> out;
  for (auto m = wkit::peek_message(); m.kind != MessageKind::None; m = wkit::peek_message())
    if (m.kind != MessageKind::Expose && m.kind != MessageKind::Resize) out.push_back(m);
  return out;
}

// Gives each case a newly loaded dialog 181 with an empty queue and no error pending. The
// registered tables are set up once and outlive the single cases.
class Kinds : public ::testing::Test {
 protected:
  // The tabs of 181 refer to 105 and 106, so all three tables are handed over in the same call.
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    ASSERT_TRUE(wkit::register_dialogs({page(105, "Pattern", 2001), page(106, "Phase", 2101), main_table()}))
        << wkit::error_text();
  }
  void SetUp() override {
    // Leftovers of an earlier case would otherwise be counted as this one's. Reading the dialog
    // error also resets it, which is why the result is dropped here.
    wkit::clear_messages();
    wkit::take_dialog_error();
    ASSERT_TRUE(wkit::WDialogLoad(181)) << wkit::error_text();
  }
  // Ends the script before its dialog goes away, and clears the queue last so that messages caused
  // by the unloading do not reach the next case. Some cases have already unloaded 181 themselves,
  // so the result is not checked.
  void TearDown() override {
    wkit::end_script();
    wkit::WDialogUnload(181);
    wkit::clear_messages();
  }
};

// Spoils one thing at a time in an otherwise valid table and looks for the matching reason. The
// unspoiled table comes first, since the other cases mean nothing if it fails.
TEST(KindTables, Validation) {
  struct Case {
    // An empty text marks a table that must be accepted; any other text is a fragment that must
    // occur in the reason given.
    const char* why;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*spoil)(wkit::DialogTable&);
  };
  const Case cases[] = {
      {"", [](wkit::DialogTable&) {}},
      {"grid without columns", [](wkit::DialogTable& t) { t.fields[0].columns.clear(); }},
      {"beyond the most rows", [](wkit::DialogTable& t) { t.fields[0].rows = 6; }},
      {"entries only and always on option columns", [](wkit::DialogTable& t) { t.fields[0].columns[4].options.clear(); }},
      {"entries only and always on option columns", [](wkit::DialogTable& t) { t.fields[0].columns[0].options = {"a"}; }},
      {"columns or rows on a field that is not a grid", [](wkit::DialogTable& t) { t.fields[2].rows = 2; }},
      {"tabs without pages", [](wkit::DialogTable& t) { t.fields[1].pages.clear(); }},
      {"repeated page", [](wkit::DialogTable& t) { t.fields[1].pages = {105, 105}; }},
      {"bad or repeated page 181", [](wkit::DialogTable& t) { t.fields[1].pages = {181}; }},
      {"pages on a field", [](wkit::DialogTable& t) { t.fields[2].pages = {105}; }},
      {"default outside the range", [](wkit::DialogTable& t) { t.fields[3].value = "400"; }},
      {"not an integer", [](wkit::DialogTable& t) { t.fields[4].value = "2.5"; }},
      {"default entry out of the list", [](wkit::DialogTable& t) { t.fields[6].value = "4"; }},
      {"a range on a field that is not a number", [](wkit::DialogTable& t) { t.fields[2].has_range = true; }},
      // A text box's range is the most characters it holds.
      {"", [](wkit::DialogTable& t) {
         t.fields.push_back({.id = 9901, .kind = wkit::FieldKind::TextBox, .has_range = true, .max = 256});
       }},
      {"a text box holds 1 to", [](wkit::DialogTable& t) {
         // With has_range set, a most of 0 would leave a text box that can hold nothing, so it is
         // refused, while 256 in the case before is accepted.
         t.fields.push_back({.id = 9901, .kind = wkit::FieldKind::TextBox, .has_range = true, .max = 0});
       }},
  };
  for (const Case& c : cases) {
    // A new table each time keeps one case's damage out of the next.
    auto t = main_table();
    c.spoil(t);
    std::string why;
    const bool ok = wkit::validate_dialog(t, why);
    // Checks both directions: a table that should pass but fails, and one that should fail but
    // passes.
    EXPECT_EQ(ok, std::string(c.why).empty()) << c.why << ": " << why;
    if (!ok) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// Stands outside the fixture, so it registers, loads and unloads the dialog itself. The same
// number and format go to a real field and to a grid cell, and both must show the same text.
TEST(FortranReals, FieldsAndCellsWriteEditDescriptors) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  ASSERT_TRUE(wkit::register_dialogs({page(105, "Pattern", 2001), page(106, "Phase", 2101), main_table()}));
  ASSERT_TRUE(wkit::WDialogLoad(181));
  struct Case {
    double v;
    const char* format;
    const char* shown;
  };
  // Padding is dropped, so 3.14159265 in f10.5 shows 7 characters, not 10. A number too wide for
  // its field becomes asterisks: 12345.0 needs 7 characters and f4.1 has 4. In g12.5 the value
  // 0.000123456 is below 0.1 and so takes the exponent form. The parentheses are optional, as
  // "f6.2" shows.
  const Case cases[] = {
      {3.14159265, "(f10.5)", "3.14159"}, {-0.5, "(f4.1)", "-0.5"},       {12345.0, "(f4.1)", "****"},
      {0.000123456, "(g12.5)", "0.12346E-03"}, {42.0, "f6.2", "42.00"}, {2.5, "(e10.3)", "0.250E+01"},
  };
  for (const Case& c : cases) {
    std::string s;
    ASSERT_TRUE(wkit::WDialogPutReal(kReal, c.v, c.format)) << c.format;
    ASSERT_TRUE(wkit::WDialogGetString(kReal, s));
    EXPECT_EQ(s, c.shown) << c.format;
    ASSERT_TRUE(wkit::WGridPutCellReal(kGrid, 2, 1, c.v, c.format)) << c.format;
    ASSERT_TRUE(wkit::WGridGetCellString(kGrid, 2, 1, s));
    EXPECT_EQ(s, c.shown) << c.format;
  }
  // A printf format is refused rather than guessed at, and the error text quotes it so that the
  // caller can find the place.
  EXPECT_FALSE(wkit::WDialogPutReal(kReal, 1.0, "%.3f"));
  EXPECT_NE(wkit::error_text().find("%.3f"), std::string::npos) << wkit::error_text();
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::WrongKind);
  wkit::WDialogUnload(181);
}

// Writes and reads back one cell of each column kind in row 2, then goes through the ways a cell
// call can fail.
TEST_F(Kinds, GridCellsOfEveryColumnKind) {
  EXPECT_EQ(wkit::WInfoGrid(kGrid, wkit::GridInfo::Columns), 5);
  EXPECT_EQ(wkit::WInfoGrid(kGrid, wkit::GridInfo::Rows), 3);
  EXPECT_EQ(wkit::WInfoGrid(kGrid, wkit::GridInfo::MaxRows), 5);
  // The arguments run column first, then row, both from 1: here column 1, row 2.
  ASSERT_TRUE(wkit::WGridPutCellString(kGrid, 1, 2, "O1"));
  ASSERT_TRUE(wkit::WGridPutCellReal(kGrid, 2, 2, 0.25, "(f10.5)"));
  ASSERT_TRUE(wkit::WGridPutCellInteger(kGrid, 3, 2, 4));
  ASSERT_TRUE(wkit::WGridPutCellCheckBox(kGrid, 4, 2, 1));
  // Options are chosen by number from 1, so 2 reads back below as entry 2 with the text
  // "anisotropic".
  ASSERT_TRUE(wkit::WGridPutCellOption(kGrid, 5, 2, 2));
  std::string s;
  double x = 0;
  int n = 0, on = 0, entry = 0;
  ASSERT_TRUE(wkit::WGridGetCellString(kGrid, 1, 2, s));
  EXPECT_EQ(s, "O1");
  ASSERT_TRUE(wkit::WGridGetCellReal(kGrid, 2, 2, x));
  EXPECT_EQ(x, 0.25);
  ASSERT_TRUE(wkit::WGridGetCellInteger(kGrid, 3, 2, n));
  EXPECT_EQ(n, 4);
  ASSERT_TRUE(wkit::WGridGetCellCheckBox(kGrid, 4, 2, on));
  EXPECT_EQ(on, 1);
  ASSERT_TRUE(wkit::WGridGetCellMenu(kGrid, 5, 2, entry, s));
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(s, "anisotropic");
  // Confirms that none of the calls above left an error behind, so the first failing case below
  // starts from None.
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::None);

  // Empty and non-numeric cells read as 0 and set the error once; bad
  // cells, columns of another kind and unknown grids name what was wrong.
  struct Bad {
    // Returns what the kit call returned; every one of these must be false.
    bool (*call)();
    DialogError error;
    const char* says;
  };
  // Static, so the lambdas can use them without a capture and still convert to function pointers.
  static double r;
  static int i;
  // Where a case first puts a text, && stops it if that put fails, and the expected error then
  // shows the failure came from the wrong call. The first case sets r to 7 beforehand so that a
  // read which leaves its argument alone can be told from one that gives 0. Row 4 fails with "3
  // rows" although the grid may grow to 5.
  const Bad bad[] = {
      {[] { r = 7; return wkit::WGridGetCellReal(kGrid, 2, 3, r); }, DialogError::EmptyCell, "row 3 is empty"},
      {[] { return wkit::WGridPutCellString(kGrid, 2, 3, "1.2.3") && wkit::WGridGetCellReal(kGrid, 2, 3, r); },
       DialogError::NotANumber, "\"1.2.3\" is not a number"},
      {[] { return wkit::WGridPutCellString(kGrid, 3, 3, "2.5") && wkit::WGridGetCellInteger(kGrid, 3, 3, i); },
       DialogError::NotANumber, "2.5"},
      {[] { return wkit::WGridPutCellReal(kGrid, 2, 4, 1.0); }, DialogError::NoCell, "3 rows"},
      {[] { return wkit::WGridPutCellReal(kGrid, 6, 1, 1.0); }, DialogError::NoCell, "5 columns"},
      {[] { return wkit::WGridPutCellReal(kGrid, 4, 1, 1.0); }, DialogError::WrongKind, "column 4"},
      {[] { return wkit::WGridGetCellCheckBox(kGrid, 1, 1, i); }, DialogError::WrongKind, "check boxes"},
      {[] { return wkit::WGridPutCellOption(kGrid, 5, 1, 3); }, DialogError::OutOfRange, "no entry 3"},
      {[] { return wkit::WGridRows(kGrid, 6); }, DialogError::NoCell, "dialog 181: grid 1193: 6 rows, at most 5"},
      {[] { return wkit::WGridRows(4242, 1); }, DialogError::NoField, "no field 4242"},
      {[] { return wkit::WGridRows(kReal, 1); }, DialogError::WrongKind, "field 1004"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(b.call()) << b.says;
    EXPECT_EQ(wkit::take_dialog_error(), b.error) << b.says;
    // The first take resets the error, so a second gives None. The error text is not reset by it
    // and can still be read on the next line.
    EXPECT_EQ(wkit::take_dialog_error(), DialogError::None) << b.says;
    EXPECT_NE(wkit::error_text().find(b.says), std::string::npos) << wkit::error_text();
  }
  EXPECT_EQ(r, 0) << "a cell that does not read gives 0";
  EXPECT_EQ(i, 0);
  // An unknown grid gives -1, which cannot be mistaken for a grid with no rows.
  EXPECT_EQ(wkit::WInfoGrid(4242, wkit::GridInfo::Rows), -1);
}

// Follows whole columns of values through growing, deleting rows, clearing a cell and rearranging
// columns, checking that values stay with their rows.
TEST_F(Kinds, GridRowsColumnsLabelsAndWholeColumns) {
  // The grid has to grow from 3 to 5 rows before columns of five values are put into it.
  ASSERT_TRUE(wkit::WGridRows(kGrid, 5));
  const std::vector<double> xs{0.1, 0.2, 0.3, 0.4, 0.5};
  ASSERT_TRUE(wkit::WGridPutReal(kGrid, 2, xs, 5, "(f6.3)"));
  ASSERT_TRUE(wkit::WGridPutString(kGrid, 1, {"A", "B", "C", "D", "E"}, 5));
  // Checks rows 1, 3 and 5. After rows 2 and 3 are deleted, the old rows 1, 4 and 5 remain and
  // read 1, 0, 1.
  for (int r = 1; r <= 5; ++r) ASSERT_TRUE(wkit::WGridPutCellCheckBox(kGrid, 4, r, r % 2));
  ASSERT_TRUE(wkit::WGridLabelRow(kGrid, 1, "Atom #1"));
  ASSERT_TRUE(wkit::WGridLabelColumn(kGrid, 2, "x/a"));
  // The arguments are the first row and how many. Old rows 4 and 5 move up to 2 and 3, leaving 5 -
  // 2 = 3 rows in use.
  ASSERT_TRUE(wkit::WGridDeleteRows(kGrid, 2, 2));  // B and C go
  EXPECT_EQ(wkit::WInfoGrid(kGrid, wkit::GridInfo::Rows), 3);
  std::vector<std::string> names;
  std::vector<double> got;
  std::vector<int> checks;
  ASSERT_TRUE(wkit::WGridGetString(kGrid, 1, names, 3));
  ASSERT_TRUE(wkit::WGridGetReal(kGrid, 2, got, 3));
  ASSERT_TRUE(wkit::WGridGetCheckBox(kGrid, 4, checks, 3));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "D", "E"}));
  // Exact comparison works here because f6.3 keeps all the digits: 0.4 becomes 0.400, which reads
  // as the same double.
  EXPECT_EQ(got, (std::vector<double>{0.1, 0.4, 0.5}));
  EXPECT_EQ(checks, (std::vector<int>{1, 0, 1}));
  EXPECT_FALSE(wkit::WGridGetReal(kGrid, 2, got, 4)) << "beyond the rows in use";
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoCell);
  // Two rows from row 3 would reach row 4, and only 3 are in use.
  EXPECT_FALSE(wkit::WGridDeleteRows(kGrid, 3, 2));
  // Drops the expected error so that the next check sees only its own.
  wkit::take_dialog_error();

  // Only the cell in row 1 is emptied; row 2 of the same column still holds its value.
  ASSERT_TRUE(wkit::WGridClearCell(kGrid, 2, 1));
  EXPECT_FALSE(wkit::WInfoGridCell(kGrid, 2, 1));
  EXPECT_TRUE(wkit::WInfoGridCell(kGrid, 2, 2));

  // Columns anew from the declared ones: two kept, three copies of column 2.
  ASSERT_TRUE(wkit::WGridColumns(kGrid, 5, {1, 2, 2, 2, 2}));
  EXPECT_EQ(wkit::WInfoGrid(kGrid, wkit::GridInfo::Columns), 5);
  ASSERT_TRUE(wkit::WGridPutCellReal(kGrid, 5, 1, 1.5, "(f4.1)")) << "column 5 is a real column now";
  std::string s;
  ASSERT_TRUE(wkit::WGridGetCellString(kGrid, 1, 2, s));
  EXPECT_EQ(s, "D") << "cells of a kept column keep their values";
  // The list names declared columns, and the table declares five, so 9 matches none.
  EXPECT_FALSE(wkit::WGridColumns(kGrid, 2, {9}));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoCell);

  // Column 4 is a copy of the declared real column at this point and takes no entries.
  ASSERT_TRUE(wkit::WGridPutMenu(kGrid, 4, {"a"}) == false) << "column 4 is real now";
  wkit::take_dialog_error();
  // Numbers refer to the declared columns and not to the current layout, so the check box and
  // option columns come back although the grid just held none.
  ASSERT_TRUE(wkit::WGridColumns(kGrid, 5, {1, 2, 3, 4, 5}));
  // Replaces the entries and then sets rows 1 and 2 to entries 3 and 1, so row 1 reads "none".
  ASSERT_TRUE(wkit::WGridPutMenu(kGrid, 5, {"iso", "aniso", "none"}, {3, 1}));
  int entry = 0;
  ASSERT_TRUE(wkit::WGridGetCellMenu(kGrid, 5, 1, entry, s));
  EXPECT_EQ(entry, 3);
  EXPECT_EQ(s, "none");
}

// Plays the person's edits through a script, then tries edits that must be refused, and last
// pastes through a real key event.
TEST_F(Kinds, GridEditsArriveWithTheirCellAndReadOnlyCellsRefuse) {
  // Modeless, so the call returns and the messages can be fetched here one at a time.
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  // Locks one cell of column 2, while the next line locks the whole of column 3. The scripted
  // edits that should succeed avoid both.
  ASSERT_TRUE(wkit::WGridStateCell(kGrid, 2, 3, wkit::FieldState::ReadOnly));
  ASSERT_TRUE(wkit::WGridState(kGrid, 3, wkit::FieldState::ReadOnly));
  wkit::Script steps;
  std::string why;
  // A cell step names the grid, the dialog, the column, the row and the new value. An option is
  // given by its text, a check box as 1.
  ASSERT_TRUE(wkit::parse_script("cell 1193 181 2 1 0.75\ncell 1193 181 4 2 1\ncell 1193 181 5 3 anisotropic\n",
                                 steps, why))
      << why;
  wkit::set_script(steps);
  // Each edit was made one row lower than the last, so message k comes from row k + 1 and from
  // columns 2, 4 and 5 in turn.
  for (int k = 0; k < 3; ++k) {
    auto m = wkit::wait_message();
    while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wkit::wait_message();
    ASSERT_EQ(m.kind, MessageKind::FieldChanged);
    EXPECT_EQ(m.value1, kGrid);
    EXPECT_EQ(m.value2, 181);
    int c = 0, r = 0;
    ASSERT_TRUE(wkit::grid_message_cell(m, c, r));
    const int columns[] = {2, 4, 5};
    EXPECT_EQ(c, columns[k]);
    EXPECT_EQ(r, k + 1);
  }
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  double x = 0;
  int on = 0, entry = 0;
  ASSERT_TRUE(wkit::WGridGetCellReal(kGrid, 2, 1, x));
  ASSERT_TRUE(wkit::WGridGetCellCheckBox(kGrid, 4, 2, on));
  ASSERT_TRUE(wkit::WGridGetCellMenu(kGrid, 5, 3, entry));
  EXPECT_EQ(x, 0.75);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(entry, 2);

  // In order: a locked cell, a locked column, a word a check box does not take, an entry the
  // option column lacks, and row 4 of a grid with 3 rows.
  for (const char* line : {"cell 1193 181 2 3 9", "cell 1193 181 3 1 9", "cell 1193 181 4 1 yes",
                           "cell 1193 181 5 1 cubic", "cell 1193 181 1 4 X"}) {
    ASSERT_TRUE(wkit::parse_script(line, steps, why)) << why;
    wkit::set_script(steps);
    // Waiting is what makes the script take its step. The message itself does not matter here,
    // only whether the step failed.
    wkit::wait_message();
    EXPECT_TRUE(wkit::script_failed()) << line;
    // Clears the failure before the next line is tried.
    wkit::end_script();
  }
  // A pasted column fills the rows down from the current cell.
  QTableView* view = nullptr;
  // Asks for a visible window as well as the title, so a hidden dialog with the same title is not
  // picked.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "Every kind") view = w->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  // The newline at the end does not count as a third, empty value: two cells change and two
  // messages come.
  QApplication::clipboard()->setText("0.125\n0.5\n");
  // The Qt model counts from 0 and takes the row first, so index(0, 1) is column 2, row 1 in the
  // kit's terms.
  view->setCurrentIndex(view->model()->index(0, 1));
  // Leaves only the paste's own messages to be counted below.
  wkit::clear_messages();
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  // sendEvent returns after the event has been handled, so the cells can be read straight away.
  QCoreApplication::sendEvent(view, &paste);
  ASSERT_TRUE(wkit::WGridGetCellReal(kGrid, 2, 2, x));
  EXPECT_EQ(x, 0.5);
  ASSERT_TRUE(wkit::WGridGetCellReal(kGrid, 2, 1, x));
  EXPECT_EQ(x, 0.125);
  EXPECT_EQ(drain().size(), 2u) << "one message a cell";

  // A cell is reported only when the changed position and the focus position agree. Here both are
  // in column 2, but the rows are 1 and 2.
  wkit::Message changed;
  changed.kind = MessageKind::FieldChanged;
  changed.column = 2, changed.row = 1, changed.focus_column = 2, changed.focus_row = 2;
  int c = 0, r = 0;
  EXPECT_FALSE(wkit::grid_message_cell(changed, c, r)) << "the two positions differ";
}

TEST_F(Kinds, TabsArePagesOfTheirOwn) {
  int page = 0;
  ASSERT_TRUE(wkit::WDialogGetTab(kTabs, page));
  EXPECT_EQ(page, 105);
  // A page is a dialog of its own, selected by its number.
  ASSERT_TRUE(wkit::WDialogSelect(106));
  std::string s;
  ASSERT_TRUE(wkit::WDialogGetString(2101, s));
  EXPECT_EQ(s, "Phase");
  // Field calls act on the selected dialog, so 181 has to be selected again before its tabs are
  // used.
  ASSERT_TRUE(wkit::WDialogSelect(181));
  ASSERT_TRUE(wkit::WDialogSetTab(kTabs, 106));
  ASSERT_TRUE(wkit::WDialogGetTab(kTabs, page));
  EXPECT_EQ(page, 106);
  EXPECT_TRUE(drain().empty()) << "the program's own change sends nothing";
  // 107 is not among this field's pages.
  EXPECT_FALSE(wkit::WDialogSetTab(kTabs, 107));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoField);

  // The person's change: a tab-changed message with the page left and entered.
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  // The tab step gives the page's number as its value. The button step addresses page 106
  // directly, though the step before it has just switched to 105.
  wkit::set_script({wkit::script_step(K::Field, kTabs, 181, "105"), wkit::script_step(K::Button, 2102, 106)});
  auto got = [] {
    auto m = wkit::wait_message();
    while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wkit::wait_message();
    return m;
  };
  auto m = got();
  ASSERT_EQ(m.kind, MessageKind::TabChanged);
  EXPECT_EQ(m.value1, kTabs);
  EXPECT_EQ(m.value2, 181);
  // The page left comes in value3 and the page entered in value4: 106, set by the program above,
  // then 105.
  EXPECT_EQ(m.value3, 106);
  EXPECT_EQ(m.value4, 105);
  m = got();
  EXPECT_EQ(m.kind, MessageKind::PushButton);
  EXPECT_EQ(m.value1, 2102);
  // A button on a page reports the page's own number, not 181.
  EXPECT_EQ(m.value2, 106);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();

  ASSERT_TRUE(wkit::WDialogSelect(181));
  ASSERT_TRUE(wkit::WDialogTabState(kTabs, 106, wkit::FieldState::Disabled));
  wkit::set_script({wkit::script_step(K::Field, kTabs, 181, "106")});
  wkit::wait_message();
  EXPECT_TRUE(wkit::script_failed()) << "a disabled tab cannot be chosen";
  wkit::end_script();

  // In a modal run a page's fields are scripted by the page's number and the
  // page's button ends the whole dialog.
  ASSERT_TRUE(wkit::WDialogTabState(kTabs, 106, wkit::FieldState::Enabled));
  // Fills a field on page 105 and presses the button on page 106, with no tab step between them.
  wkit::set_script({wkit::script_step(K::Field, 2001, 105, "brucite"), wkit::script_step(K::Button, 2102, 106)});
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::dialog_exit_button(), 2102);
  // The page's values can still be read after the modal run has ended.
  ASSERT_TRUE(wkit::WDialogSelect(105));
  ASSERT_TRUE(wkit::WDialogGetString(2001, s));
  EXPECT_EQ(s, "brucite");
  // A page unloaded on its own leaves the other pages where they were.
  ASSERT_TRUE(wkit::WDialogUnload(105));
  ASSERT_TRUE(wkit::WDialogSelect(181));
  ASSERT_TRUE(wkit::WDialogSetTab(kTabs, 106));
  ASSERT_TRUE(wkit::WDialogGetTab(kTabs, page));
  EXPECT_EQ(page, 106);
  // Once unloaded, 105 is no longer one of the tab field's pages, though the table still lists it.
  EXPECT_FALSE(wkit::WDialogSetTab(kTabs, 105));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoField);
  // Unloading the dialog unloads its pages.
  wkit::WDialogUnload(181);
  EXPECT_FALSE(wkit::WDialogSelect(105));
  wkit::take_dialog_error();
}

TEST_F(Kinds, TreeViewItemsPlacesAndStates) {
  using wkit::TreePlace;
  // The arguments after the field are the item to place against, the place, the new item's number
  // and its text. The first root item is placed against 0.
  ASSERT_TRUE(wkit::WDialogInsertTreeViewItem(kTree, 0, TreePlace::Root, 1, "Phases"));
  ASSERT_TRUE(wkit::WDialogInsertTreeViewItem(kTree, 1, TreePlace::Under, 11, "Brucite"));
  ASSERT_TRUE(wkit::WDialogInsertTreeViewItem(kTree, 11, TreePlace::After, 12, "Periclase"));
  // The tree is now 1 "Phases" with 11 and 12 below it, followed by 2 "Patterns" at the same
  // level.
  ASSERT_TRUE(wkit::WDialogInsertTreeViewItem(kTree, 1, TreePlace::After, 2, "Patterns"));
  EXPECT_FALSE(wkit::WDialogInsertTreeViewItem(kTree, 99, TreePlace::Under, 13, "x"));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::NoField);
  // Item numbers must be unique in the tree. A repeated one gives OutOfRange, while an unknown
  // neighbour gives NoField.
  EXPECT_FALSE(wkit::WDialogInsertTreeViewItem(kTree, 1, TreePlace::Under, 11, "again"));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);
  int id = -1, open = -1;
  std::string s;
  ASSERT_TRUE(wkit::WDialogGetTreeView(kTree, id, s));
  // With no item chosen yet, the number reads as 0.
  EXPECT_EQ(id, 0);
  ASSERT_TRUE(wkit::WDialogSetTreeViewState(kTree, 1, 1));
  ASSERT_TRUE(wkit::WDialogGetTreeViewState(kTree, 1, open));
  EXPECT_EQ(open, 1);
  ASSERT_TRUE(wkit::WDialogSetTreeViewString(kTree, 12, "MgO"));
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  // The script picks an item by its number, so changing the text of item 12 to "MgO" does not
  // affect the step.
  wkit::set_script({wkit::script_step(K::Field, kTree, 181, "12")});
  auto m = wkit::wait_message();
  while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wkit::wait_message();
  EXPECT_EQ(m.kind, MessageKind::FieldChanged);
  EXPECT_EQ(m.value1, kTree);
  ASSERT_TRUE(wkit::WDialogGetTreeView(kTree, id, s));
  EXPECT_EQ(id, 12);
  EXPECT_EQ(s, "MgO");
}

// Each kind is put and read by the program first, then changed as the person would. Later steps
// build on values set by earlier ones, so the order matters.
TEST_F(Kinds, TrackbarsSpinnersProgressListsAndSwatches) {
  int v = 0;
  ASSERT_TRUE(wkit::WDialogGetTrackbar(kTrack, v));
  EXPECT_EQ(v, 10);
  ASSERT_TRUE(wkit::WDialogPutTrackbar(kTrack, 90));
  ASSERT_TRUE(wkit::WDialogGetTrackbar(kTrack, v));
  EXPECT_EQ(v, 90);
  // One past the top of the range, 360, is refused and not cut down to fit.
  EXPECT_FALSE(wkit::WDialogPutTrackbar(kTrack, 361));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);
  ASSERT_TRUE(wkit::WDialogGetInteger(kSpin, v));
  EXPECT_EQ(v, 5);
  // Narrows the declared range of 1 to 99, so that 11 no longer fits.
  ASSERT_TRUE(wkit::WDialogRangeInteger(kSpin, 1, 10));
  EXPECT_FALSE(wkit::WDialogPutInteger(kSpin, 11));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);
  // A small step of 2 and a large step of 5: Up takes 5 to 7, then Page Down takes 7 to 2, both
  // inside 1 to 10.
  ASSERT_TRUE(wkit::WDialogSpinnerStep(kSpin, 2, 5));
  {
    QSpinBox* spin = nullptr;
    // The dialog is loaded but not shown yet, so the search goes by title alone.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == "Every kind") spin = w->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 7) << "the small step";
    QTest::keyClick(spin, Qt::Key_PageDown);
    EXPECT_EQ(spin->value(), 2) << "the large step";
    // Key presses count as the person's changes. They are taken off here so that the later check
    // for silence sees only the program's puts.
    drain();
  }
  // A real field stepped as a spinner, within its range, with the decimals it shows.
  ASSERT_TRUE(wkit::WDialogRangeReal(kReal, 0, 3));
  // The format also fixes the decimals that stepping keeps: 1.25 becomes 1.75, with two places.
  ASSERT_TRUE(wkit::WDialogPutReal(kReal, 1.25, "(f10.2)"));
  // 0 means that no step has been set for the field.
  EXPECT_EQ(wkit::dialog_field_step(kReal), 0.0);
  ASSERT_TRUE(wkit::WDialogSpinnerStep(kReal, 0.5, 2.0));
  EXPECT_EQ(wkit::dialog_field_step(kReal), 0.5);
  // A small step of 0 is refused and the earlier steps stay in force, as the Up key below still
  // adds 0.5.
  EXPECT_FALSE(wkit::WDialogSpinnerStep(kReal, 0.0, 1.0));
  EXPECT_EQ(wkit::take_dialog_error(), DialogError::OutOfRange);
  {
    QLineEdit* real = nullptr;
    // The real field has no widget type of its own to search for, so it is found among the line
    // edits by the text just put into it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == "Every kind")
        for (auto* e : w->findChildren<QLineEdit*>())
          if (e->text() == "1.25") real = e;
    ASSERT_NE(real, nullptr);
    double x = 0;
    QTest::keyClick(real, Qt::Key_Up);
    ASSERT_TRUE(wkit::WDialogGetReal(kReal, x));
    EXPECT_DOUBLE_EQ(x, 1.75);
    EXPECT_EQ(real->text(), "1.75");
    // A large step of 2.0 would give 3.75, which is held at 3. Down then gives 3 - 0.5 = 2.5.
    QTest::keyClick(real, Qt::Key_PageUp);
    ASSERT_TRUE(wkit::WDialogGetReal(kReal, x));
    EXPECT_DOUBLE_EQ(x, 3.0) << "held at the top of the range";
    QTest::keyClick(real, Qt::Key_Down);
    ASSERT_TRUE(wkit::WDialogGetReal(kReal, x));
    EXPECT_DOUBLE_EQ(x, 2.5);
    drain();
  }
  // A progress bar is set and read with the trackbar calls.
  ASSERT_TRUE(wkit::WDialogPutTrackbar(kProgress, 40));
  ASSERT_TRUE(wkit::WDialogGetTrackbar(kProgress, v));
  EXPECT_EQ(v, 40);
  int entry = 0;
  std::string s;
  ASSERT_TRUE(wkit::WDialogGetMenu(kList, entry, s));
  EXPECT_EQ(entry, 2);
  EXPECT_EQ(s, "P -1");
  // Replaces the list's entries and chooses the second of the new ones.
  ASSERT_TRUE(wkit::WDialogPutMenu(kList, {"C 2/c", "P 21/c"}, 2));
  ASSERT_TRUE(wkit::WDialogGetMenu(kList, entry, s));
  EXPECT_EQ(s, "P 21/c");
  EXPECT_EQ(wkit::dialog_field_colour(kSwatch, true), 255);
  // The first colour reads back with false and the second with true; a colour given as -1 reads
  // back as -1.
  ASSERT_TRUE(wkit::WDialogColour(kSwatch, -1, 65535));
  EXPECT_EQ(wkit::dialog_field_colour(kSwatch, true), 65535);
  EXPECT_EQ(wkit::dialog_field_colour(kSwatch, false), -1);
  ASSERT_TRUE(wkit::WDialogColour(kSpin, 255, -1));
  EXPECT_EQ(wkit::dialog_field_colour(kSpin, false), 255);
  EXPECT_EQ(wkit::dialog_field_colour(kSpin, true), -1);
  EXPECT_TRUE(drain().empty()) << "the program's puts send nothing";

  // The person's moves: each a field-changed message whose two fields are equal.
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  // The trackbar and spinner steps give the new value, the list step the entry's number. The
  // spinner's 7 has to fit the range narrowed above to 1 to 10.
  wkit::set_script({wkit::script_step(K::Field, kTrack, 181, "120"), wkit::script_step(K::Field, kSpin, 181, "7"),
                    wkit::script_step(K::Field, kList, 181, "1")});
  for (int id : {kTrack, kSpin, kList}) {
    auto m = wkit::wait_message();
    while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wkit::wait_message();
    EXPECT_EQ(m.kind, MessageKind::FieldChanged);
    EXPECT_EQ(m.value1, id);
    // A field-changed message carries the field in both value1 and value3 when the change happened
    // within one field.
    EXPECT_EQ(m.value3, id);
  }
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_TRUE(wkit::WDialogGetTrackbar(kTrack, v));
  EXPECT_EQ(v, 120);
  ASSERT_TRUE(wkit::WDialogGetInteger(kSpin, v));
  EXPECT_EQ(v, 7);
  ASSERT_TRUE(wkit::WDialogGetMenu(kList, entry, s));
  EXPECT_EQ(s, "C 2/c");

  EXPECT_FALSE(wkit::WDialogPutImage(kPicture, "/nonexistent/picture.png"));
  EXPECT_NE(wkit::error_text().find("/nonexistent/picture.png"), std::string::npos);
  // A width of 0 is refused.
  EXPECT_FALSE(wkit::WDialogSize(0, 10));
  ASSERT_TRUE(wkit::WDialogSize(640, 480));
}

TEST_F(Kinds, EscAndReturnKeysEndAModalRun) {
  // Escape ends the run as the Cancel button, number 2, and Return as the OK button, number 1.
  for (auto [key, exit] : {std::pair{"Escape", 2}, std::pair{"Return", 1}}) {
    wkit::Script steps;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(std::string("key 181 ") + key, steps, why)) << why;
    wkit::set_script(steps);
    ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_EQ(wkit::dialog_exit_button(), exit) << key;
  }
  wkit::Script steps;
  std::string why;
  // The parser itself turns down a key it does not accept, before any dialog is involved.
  EXPECT_FALSE(wkit::parse_script("key 181 Space", steps, why));
}

// The run generated from the table: every field, page and cell filled, then
// OK, Cancel or Esc; each value reads back, whatever ended the dialog.
TEST_F(Kinds, TableRunsFillEveryFieldAndReadBack) {
  for (const char* end : {"OK", "Cancel", "Esc"}) {
    // A std::string makes the comparisons below go by text and not by pointer.
    const std::string e = end;
    // The second argument is the button that ends the run: 2 for Cancel, otherwise 1. The Esc run
    // starts as an OK run and is changed below.
    wkit::TableRun run = wkit::table_run(181, e == "Cancel" ? 2 : 1);
    ASSERT_GE(run.values.size(), 11u);
    if (e == "Esc") {
      // Only the closing step is swapped, so every fill before it still runs.
      run.script.back() = wkit::script_step(K::Key, 0, 181, "Escape");
    }
    wkit::set_script(run.script);
    ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
    EXPECT_FALSE(wkit::script_failed()) << end << ": " << wkit::script_failure();
    // Escape counts as button 2, the same as Cancel.
    EXPECT_EQ(wkit::dialog_exit_button(), e == "OK" ? 1 : 2) << end;
    std::string why;
    EXPECT_TRUE(wkit::check_table_run(run, why)) << end << ": " << why;
    wkit::end_script();
    // Loads the dialog again for the next round.
    ASSERT_TRUE(wkit::WDialogLoad(181));
  }
  // A dialog that is not registered gives an empty script.
  EXPECT_TRUE(wkit::table_run(4242).script.empty());
}

TEST_F(Kinds, EveryKindPhotographed) {
  test_support::TempDir dir("wkit-kinds");
  const std::string path = (dir.path / "kinds.png").string();
  ASSERT_TRUE(wkit::WGridPutCellString(kGrid, 1, 1, "Mg1"));
  ASSERT_TRUE(wkit::WGridPutCellReal(kGrid, 2, 1, 0.3333, "(f8.4)"));
  ASSERT_TRUE(wkit::WGridPutCellCheckBox(kGrid, 4, 1, 1));
  ASSERT_TRUE(wkit::WGridPutCellOption(kGrid, 5, 1, 1));
  // Only the background is set, to 255. The low byte is red, which is what the pixel count below
  // looks for.
  ASSERT_TRUE(wkit::WGridColourCell(kGrid, 1, 1, -1, 255));
  wkit::Script steps;
  std::string why;
  // The snapshot has to come before the button, because the button ends the modal run.
  ASSERT_TRUE(wkit::parse_script("snapshot modal " + path + "\nbutton 1 181\n", steps, why));
  wkit::set_script(steps);
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  const QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(img.width(), 250);
  EXPECT_GT(img.height(), 300);
  // The red background of the first cell is drawn.
  int red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      // Adds 1 for each clearly red pixel. The limits leave room for small colour differences but
      // exclude text and blended edges.
      red += qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40;
    }
  EXPECT_GT(red, 100);
  if (const char* keep = std::getenv("TELK_KEEP_PICTURES")) QImage(img).save(QString(keep) + "/kinds.png");
}

// Shows a dialog as the client area of the root window, then another inside a child window. It
// sets up and closes everything itself, as it has no fixture.
TEST(DialogsInWindows, ClientAreaAndChildWindow) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  ASSERT_TRUE(wkit::register_dialogs({page(105, "Pattern", 2001), page(106, "Phase", 2101), main_table()}));
  // Width and height of 0 leave the size to the panel, which the picture's height then confirms.
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::SystemMenu, 0, 0, 0, "Main panel", 181)) << wkit::error_text();
  test_support::TempDir dir("wkit-panel");
  const std::string shot = (dir.path / "panel.png").string();
  ASSERT_TRUE(wkit::save_window_picture(0, shot));
  EXPECT_GT(QImage(QString::fromStdString(shot)).height(), 300) << "the window is sized to its panel";
  if (const char* keep = std::getenv("TELK_KEEP_PICTURES")) QImage(QString::fromStdString(shot)).save(QString(keep) + "/panel.png");
  ASSERT_TRUE(wkit::WDialogSelect(181));
  ASSERT_TRUE(wkit::WGridPutCellString(kGrid, 1, 1, "Si1"));
  wkit::clear_messages();
  wkit::set_script({wkit::script_step(K::Button, 1, 181)});
  auto m = wkit::wait_message();
  while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wkit::wait_message();
  EXPECT_EQ(m.kind, MessageKind::PushButton) << "the panel's buttons are messages";
  EXPECT_EQ(m.value2, 181);
  wkit::end_script();
  // Takes the panel out before dialogs are tried in the child window.
  wkit::WDialogUnload(181);
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 400, 300, "Detector");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wkit::WDialogLoad(105, child, false));
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal)) << "shown inside, returns at once";
  // The last argument asks for the dialog to be the client area, which a child window does not
  // have. The same kind of call with false succeeded above.
  EXPECT_FALSE(wkit::WDialogLoad(106, child, true)) << "only the root window has a client area";
  // 4242 is not an open window.
  EXPECT_FALSE(wkit::WDialogLoad(106, 4242, false));
  wkit::WDialogUnload(105);
  wkit::WindowClose();
}

}  // namespace

namespace {

// A picture against its committed reference: channels within 8 on 99.5% of
// the pixels.  A failure leaves the actual picture and a difference image in
// picture-failures/ of the working directory.  TELK_UPDATE_PICTURES=1 writes
// the references instead.
void matches_reference(const std::string& actual_path, const std::string& name) {
  const std::string ref = std::string(TELK_SOURCE_DIR) + "/kits/wkit/tests/data/pictures/" + name;
  const QImage actual = QImage(QString::fromStdString(actual_path)).convertToFormat(QImage::Format_RGB32);
  // An ASSERT here returns from this helper only. The failure is recorded, but the calling test
  // carries on with its next picture.
  ASSERT_FALSE(actual.isNull()) << actual_path;
  // Any value other than "1" still compares. In update mode nothing is compared, so the run says
  // nothing about whether the pictures match.
  if (const char* update = std::getenv("TELK_UPDATE_PICTURES"); update && std::string(update) == "1") {
    fs::create_directories(fs::path(ref).parent_path());
    ASSERT_TRUE(actual.save(QString::fromStdString(ref)));
    return;
  }
  const QImage expected = QImage(QString::fromStdString(ref)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expected.isNull()) << "no reference " << ref;
  // The loop below reads both pictures at the same coordinates, so the sizes have to agree first.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  QImage diff(actual.size(), QImage::Format_RGB32);
  long bad = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
      // The largest difference of the three channels decides: (10, 0, 0) against (18, 0, 0) gives
      // 8 and passes, while 19 gives 9 and is counted.
      const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
      bad += d > 8;
      diff.setPixel(x, y, d > 8 ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    }
  // The division is done in double, as whole numbers would give 0 for any share below 1. A picture
  // of 200 x 100 has 20000 pixels, of which 100 may differ.
  const double share = double(bad) / (double(actual.width()) * actual.height());
  if (share > 0.005) {
    fs::create_directories("picture-failures");
    actual.save(QString::fromStdString("picture-failures/" + name));
    diff.save(QString::fromStdString("picture-failures/diff-" + name));
  }
  EXPECT_LE(share, 0.005) << name << ": " << share * 100 << "% of the pixels differ";
}

// Renders a dialog, a toolbar and a status bar to a temporary directory and compares each with its
// reference. A change to main_table changes the first picture and so calls for a new reference.
TEST(KitPictures, DialogToolbarAndStatusBarMatchTheirReferences) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  ASSERT_TRUE(wkit::register_dialogs({page(105, "Pattern", 2001), page(106, "Phase", 2101), main_table()}));
  test_support::TempDir dir("wkit-references");
  const std::string dialog = (dir.path / "dialog.png").string();
  ASSERT_TRUE(wkit::save_dialog_picture(181, dialog)) << wkit::error_text();
  matches_reference(dialog, "dialog-181.png");

  // The icon is drawn here so that the toolbar picture does not depend on an image file from
  // elsewhere.
  QImage icon(24, 24, QImage::Format_RGB32);
  icon.fill(QColor(40, 90, 200));
  const std::string icon_path = (dir.path / "icon.png").string();
  ASSERT_TRUE(icon.save(QString::fromStdString(icon_path)));
  wkit::ToolbarTable t{30190, 24, {{40001, "Open", icon_path}, {0, {}, {}, false, false, true, true}, {40002, "Run", ""}}};
  ASSERT_TRUE(wkit::register_toolbars({t}));
  const std::string toolbar = (dir.path / "toolbar.png").string();
  ASSERT_TRUE(wkit::save_toolbar_picture(30190, toolbar));
  matches_reference(toolbar, "toolbar-30190.png");

  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::SystemMenu, 0, 0, 500, 300, 0, "Status"));
  // Lays out three parts; the text calls below number them from 1.
  ASSERT_TRUE(wkit::status_bar_parts(0, {120, 80, -1}, {0, 1, 0}));
  ASSERT_TRUE(wkit::status_bar_text(0, 1, "Cycle 3"));
  ASSERT_TRUE(wkit::status_bar_text(0, 2, "flat"));
  ASSERT_TRUE(wkit::status_bar_text(0, 3, "Rwp 12.1"));
  const std::string status = (dir.path / "status.png").string();
  ASSERT_TRUE(wkit::save_status_bar_picture(0, status));
  matches_reference(status, "status-bar.png");
  wkit::WindowClose();
}

}  // namespace

// Checks that a text of several lines reads back unchanged and that the widget cannot be edited.
TEST_F(Kinds, TextViewHoldsSeveralLinesAndIsReadOnly) {
  auto box = fld(1036, FieldKind::TextView, "Other Information");
  box.height = 5;
  wkit::DialogTable t;
  t.resource = 182;
  t.title = "Text box";
  t.fields = {box, fld(1, FieldKind::PushButton, "OK")};
  // The tables used by the fixture are registered again along with the new one, so 181 and its
  // pages stay available.
  ASSERT_TRUE(wkit::register_dialogs({page(105, "Pattern", 2001), page(106, "Phase", 2101), main_table(), t}));
  ASSERT_TRUE(wkit::WDialogLoad(182));
  // The runs of spaces line up columns, so they must survive the round trip, and the widget needs
  // a fixed-pitch font to show them aligned.
  const std::string text = "SymmOp   1:  x,y,z                          Symbol: 1\nSymmOp   2:  -x,y,-z";
  EXPECT_TRUE(wkit::WDialogPutString(1036, text));
  std::string got;
  EXPECT_TRUE(wkit::WDialogGetString(1036, got));
  EXPECT_EQ(got, text);
  // The cast gives null for any other widget class, so the check below also proves which kind was
  // built.
  auto* e = qobject_cast<QPlainTextEdit*>(wkit::detail::dialog_field_widget(182, 1036));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isReadOnly());
  EXPECT_TRUE(QFontInfo(e->font()).fixedPitch());
  wkit::WDialogUnload(182);
  // Makes the fixture's dialog the selected one again after 182 has gone.
  wkit::WDialogSelect(181);
}

namespace {

// A group's text is its frame's title; a hidden group leaves the dialog the
// height of what it still shows.
TEST_F(Kinds, AGroupTakesItsTextAndHidesWithItsFields) {
  wkit::DialogTable t;
  t.resource = 190;
  t.title = "Groups";
  t.groups = {{3001, "Upper"}, {3002, "Lower"}};
  // Group 3001 holds one field and 3002 holds two, so hiding 3002 takes away enough to change the
  // dialog's height.
  t.fields = {wkit::dialog_field(3101, FieldKind::Real, "a", 3001), wkit::dialog_field(3102, FieldKind::Real, "b", 3002),
              wkit::dialog_field(3103, FieldKind::Real, "c", 3002), fld(1, FieldKind::PushButton, "OK")};
  ASSERT_TRUE(wkit::register_dialogs({t})) << wkit::error_text();
  ASSERT_TRUE(wkit::WDialogLoad(190));
  // Any field leads to the dialog's top-level window, whose height is compared below.
  QWidget* dialog = wkit::detail::dialog_field_widget(190, 3101)->window();
  // A group's number is accepted where a field's would be; the text goes to its frame.
  ASSERT_TRUE(wkit::WDialogPutString(3001, "Energy"));
  std::vector<std::string> titles;
  for (auto* g : dialog->findChildren<QGroupBox*>()) titles.push_back(g->title().toStdString());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Energy"), titles.end());
  // The new title must replace the old one, not appear beside it.
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Upper"), titles.end());
  // Qt reports a widget as visible only while its window is shown, so the dialog has to be on
  // screen before visibility and height are checked.
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  const int both = dialog->height();
  ASSERT_TRUE(wkit::dialog_group_shown(3002, false));
  EXPECT_FALSE(wkit::detail::dialog_field_widget(190, 3102)->isVisible());
  EXPECT_LT(dialog->height(), both) << dialog->sizeHint().height() << " " << dialog->minimumHeight() << " "
                                     << dialog->minimumSizeHint().height();
  ASSERT_TRUE(wkit::dialog_group_shown(3002, true));
  EXPECT_TRUE(wkit::detail::dialog_field_widget(190, 3102)->isVisible());
  // No group or field has the number 3009, so both calls refuse it.
  EXPECT_FALSE(wkit::dialog_group_shown(3009, false));
  EXPECT_FALSE(wkit::WDialogPutString(3009, "none"));
  wkit::WDialogUnload(190);
}

}  // namespace
