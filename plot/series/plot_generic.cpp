// The generic graphics mode: generic graphics files (.gdf) and the results
// of sequential refinements (.seq) read into one state and drawn as curves,
// histograms, polar plots or pie charts in a window of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/seq_file.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/engine/plot_graphics.h"

namespace cardomex {

namespace {

namespace SU = TELK_String_Utilities;

// Starting value for the searches of minimum and maximum in the drawing functions: a minimum
// starts at Big and a maximum at -Big, so the first finite value met replaces both.
constexpr float Big = std::numeric_limits<float>::max();

// The plots dialog: the plot type, the titles and the grids of quantities.
constexpr int Plots_Dialog = 175, Polyline = 1638, Histogram = 1639, Polar = 1640, Title_Field = 1635, X_Legend = 1636,
              Y_Legend = 1637, X_Grid = 1633, Y_Grid = 1634, Grid_Note = 1641;

// The sequential results kept between a read and a reload: the file as the
// shared reader keeps it (its lines and blocks, for the values), its blocks,
// phases and quantity names, and the ticks of the plots dialog.
struct Sequential_State {
  // Kept beside the tables copied from it below, because Seq_Quantity takes this object, a
  // quantity number and a block number to find a value.
  Final_Outputs::Seq_File File;
  // Seq_NBlocks and Seq_NNames are the sizes of Seq_Blocks and Seq_Names, set together with them
  // in Read_Sequential_File.
  int Seq_NBlocks = 0, Seq_NPhase = 0, Seq_NNames = 0;
  std::vector<std::array<int, 2>> Seq_Blocks;  // first and last line of each block
  std::vector<std::string> Seq_Names;          // texts of 50 characters
  // One entry per quantity name, 1 when ticked and 0 when not. Quantity numbers count from 1, so
  // quantity 3 has its ticks at index 2; the five vectors must keep the length of Seq_Names.
  std::vector<int> Seq_Sel_X, Seq_Sel_Y, Seq_Sel_Errbar, Seq_Sel_Marker, Seq_Sel_Legend;
  // Set once a file has been read in full. While it is true, a call of Read_Sequential_File with
  // reread false shows the dialog with the kept values and ticks and does not parse the file
  // again.
  bool Loaded = false;
};
// Holds the one sequential state of the program as a function static: created at the first call,
// shared by the read, the dialog and the release, and alive between two openings of the graphics
// window.
Sequential_State& Seq() {
  static Sequential_State s;
  return s;
}
// Forgets the text of the files. Assigning a new Sequential_State also sets Loaded back to false,
// so the next .seq read has to parse its file even when it is asked for as a reload.
void release_tables() {
  Seq() = Sequential_State{};
  Generic().Gen_Lines.clear();
}

// First five letters of the first word set, in lower case, as the readers compare.
std::string first_non_blank(const std::string& line, std::size_t n) {
  // The length is the caller's n, counted after leading blanks are removed. The cut does not stop
  // at a blank: with n = 7 the line "marker 1" gives "marker ", which is why the caller trims the
  // end again.
  const std::string t = text::lower(text::strip(line));
  return t.substr(0, std::min(n, t.size()));
}

// Text after a keyword in lines [a, b]: empty when absent.
std::string key_text(const std::vector<std::string>& lines, int a, int b, const std::string& key) {
  // The search moves its line argument, so it works on a copy of a. Lines are numbered from 1, and
  // '!' is handed over as the comment character.
  std::string s;
  int line = a;
  SU::Read_Key_Str(lines, line, b, key, s, '!');
  return text::strip(s);
}
// The numbers after a keyword; their count.  `at` gets the keyword's line,
// also when a word ends its numbers ("N_POINTS 3 points").
int key_values(const std::vector<std::string>& lines, int a, int b, const std::string& key, float& first,
               int* at = nullptr) {
  // At most 40 numbers fit these arrays. Callers compare the returned count with 1, so a keyword
  // followed by two numbers is refused just like one without a number.
  std::array<float, 40> v{};
  std::array<int, 40> iv{};
  int n = 0, line = a;
  SU::Read_Key_Value(lines, line, b, key, v, iv, n, '!');
  first = v[0];
  if (at) {
    // A second search, for the keyword as text, finds its line independently of how the numbers
    // after it were read. The data lines of a block are counted from this line, so it has to be
    // the keyword's own.
    std::string rest;
    *at = a;
    SU::Read_Key_Str(lines, *at, b, key, rest, '!');
  }
  return n;
}

// A count read as a real, held in an int32 (a count past its range is the largest).
int count_of(float v) {
  // A NaN fails this comparison as well and ends as the smallest int, which callers then refuse as
  // a count below 1. The cast below is thus reached with values between -2.0e9 and 2.0e9 alone,
  // where it is defined; it drops the fraction, so 3.7 gives 3.
  if (!(v > -2.0e9f)) return v > 0 ? 0 : std::numeric_limits<int>::min();
  return v < 2.0e9f ? static_cast<int>(v) : std::numeric_limits<int>::max();
}

// Sizes the three value tables for curves stored one after the other: point i of curve k, both
// from 0, is at i + rows * k. With 5 rows, point 2 of curve 1 is at index 7. The cells start at
// zero, so a value absent from the file reads as 0; a negative curve count gives empty tables.
void allocate_values(Generic_Graphics_State& G, int rows, int curves) {
  G.Rows = rows;
  const auto n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(std::max(curves, 0));
  G.Gen_X.assign(n, 0.0f), G.Gen_Y.assign(n, 0.0f), G.Gen_Err.assign(n, 0.0f);
}

}  // namespace

// The one state that ties the mode together: a reader fills the titles, counts, flags and value
// tables, and the Draw functions take their data from here, so a redraw after an expose or for a
// hardcopy needs no file. Code that writes here must keep Rows, the counts and the table sizes in
// step.
Generic_Graphics_State& Generic() {
  static Generic_Graphics_State g;
  return g;
}

// Puts the state back to "nothing to draw". The value tables and Gen_Window are left as they are:
// a plot count of 0 is enough to stop Draw_Generic_Plot, and the window must outlive the Close
// command, which calls this and then draws the empty window in it.
void Init_Generic_Graphics() {
  auto& G = Generic();
  G.Gen_Plot_Type = "polyl";
  G.Gen_Legend.fill(false), G.Gen_Errbar.fill(false), G.Gen_Marker.fill(false), G.Gen_Scatter.fill(false);
  G.Gen_Curve_Name.fill(std::string());
  G.Gen_N_Plots = 0;
  G.Gen_N_Points.fill(0);
  G.Gen_Title.clear(), G.Gen_Legend_X.clear(), G.Gen_Legend_Y.clear(), G.Gen_File_Name.clear();
}

// ---- Generic graphics data file

bool Read_Generic_Data_File(const std::string& file, std::string& message) {
  // Results go straight into the shared state, not into a copy, so a read that fails halfway
  // leaves the new titles and counts with whatever values were stored by then. The drawing code
  // copes with this through held_curves and held_points.
  auto& G = Generic();
  int n = 0;
  SU::Number_Lines(file, n);
  G.Gen_NLines = n;
  if (n < 1) return message = "No lines could be read", false;
  G.Gen_Lines.assign(static_cast<std::size_t>(n), std::string());
  SU::Reading_Lines(file, n, G.Gen_Lines);
  // Lines are texts of 132 characters; what stands beyond that column is not seen by the searches
  // below.
  for (auto& l : G.Gen_Lines)
    if (l.size() > 132) l.resize(132);
  const auto& L = G.Gen_Lines;
  G.Gen_Title = key_text(L, 1, n, "TITLE");
  float v = 0;
  // Exactly one number has to follow the keyword. v is reused for the later counts, each time
  // after a check that one number was read.
  if (key_values(L, 1, n, "N_PLOTS", v) != 1) return message = "Error reading the number of Plots!", false;
  G.Gen_N_Plots = count_of(v);
  if (G.Gen_N_Plots < 1) return message = "Number of plots to draw is zero!", false;
  G.Gen_Legend_X = key_text(L, 1, n, "LEGEND_X");
  G.Gen_Legend_Y = key_text(L, 1, n, "LEGEND_Y");
  const std::string kind = text::lower(text::strip(key_text(L, 1, n, "PLOT_TYPE").substr(0, 7)));
  // The first five letters decide, in either case: "Polyline" becomes "polyl", "HISTOGRAM" becomes
  // "histo" and "piechart" becomes "piech", the codes tested in Draw_Generic_Plot. Without a
  // PLOT_TYPE line the type of the state stays, which is "polyl" after Init_Generic_Graphics.
  if (!kind.empty()) G.Gen_Plot_Type = kind.substr(0, 5);
  // Blocks: "{/" opens the next, "/}" closes the current; past 40 they are ignored.
  std::array<std::array<int, 2>, Max_Gen_Curves> blocks{};
  // The flags are switched on by keywords further down and nowhere switched off there, so those of
  // the previous plot have to go first.
  G.Gen_Legend.fill(false), G.Gen_Errbar.fill(false), G.Gen_Marker.fill(false), G.Gen_Scatter.fill(false);
  // Counts the opening marks beyond the table's size too, so that a closing mark belonging to an
  // ignored block is not taken as the end of the last stored one.
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    // Line numbers start at 1 and the vector at 0, hence i - 1. The blocks keep the line numbers,
    // since the keyword searches take those.
    const std::string t = text::strip(L[static_cast<std::size_t>(i - 1)]);
    if (t.compare(0, 2, "{/") == 0) {
      if (++count <= Max_Gen_Curves) blocks[static_cast<std::size_t>(count - 1)][0] = i;
    } else if (t.compare(0, 2, "/}") == 0 && count >= 1 && count <= Max_Gen_Curves) {
      blocks[static_cast<std::size_t>(count - 1)][1] = i;
    }
  }
  // Opening marks fill the table from the front, so the first pair of zeros ends the list. A block
  // without its closing mark has 0 as last line, fails b[0] < b[1] and is not counted; the total
  // then disagrees with N_PLOTS and the read stops.
  int valid = 0;
  for (const auto& b : blocks) {
    if (b[0] == 0 && b[1] == 0) break;
    if (b[0] < b[1]) ++valid;
  }
  if (valid != G.Gen_N_Plots) return message = "Plot information incompatible with the number of curves!", false;
  // A pass over the blocks ahead of the values: the tables have one row count for all curves, so
  // the longest curve must be known before they are allocated. With curves of 10 and 25 points
  // both get 25 rows, and the first leaves 15 unused. A block without a usable N_POINTS is passed
  // over here and reported in the main loop.
  int largest = 0;
  for (int k = 0; k < G.Gen_N_Plots; ++k) {
    const auto& b = blocks[static_cast<std::size_t>(k)];
    if (key_values(L, b[0], b[1], "N_POINTS", v) == 1 && count_of(v) >= largest) largest = count_of(v);
  }
  // A curve has no more points than the file has lines: a larger count
  // fails at its data lines, with tables of the file's size.
  largest = std::min(largest, n);
  if (largest <= 0) return message = "Error reading the maximum points for curves!", false;
  allocate_values(G, largest, G.Gen_N_Plots);
  const bool pie = G.Gen_Plot_Type == "piech";
  for (int k = 0; k < G.Gen_N_Plots; ++k) {
    const auto& b = blocks[static_cast<std::size_t>(k)];
    // The name: the rest of the opening line after the word that holds "{/".
    G.Gen_Curve_Name[static_cast<std::size_t>(k)] = key_text(L, b[0], b[1] - 1, "{/").substr(0, 40);
    int at = 0;
    if (key_values(L, b[0] + 1, b[1] - 1, "N_POINTS", v, &at) != 1)
      return message = "Error in the number of points for this data set", false;
    // Limited to the rows allocated, so that the index below stays inside the tables. A negative
    // count is stored as 0 points, and its loop does not run.
    const int np = std::min(count_of(v), largest);
    G.Gen_N_Points[static_cast<std::size_t>(k)] = std::max(np, 0);
    for (int i = 1; i <= np; ++i) {
      const int l = at + i;
      // A block that ends before its points: the points stop there.
      if (l >= b[1]) {
        return message = "Error reading data!\rline " + std::to_string(l) + " of " + file, false;
      }
      const std::string& line = L[static_cast<std::size_t>(l - 1)];
      // Same layout as in allocate_values, with i counted from 1 here. With largest = 25, point 3
      // of the second curve (k = 1) goes to 2 + 25 = 27.
      const auto idx = static_cast<std::size_t>(i - 1 + largest * k);
      if (pie) {
        // The next real, the next real and the next word off the line's front.
        std::string rest = line, label;
        // INextReal and INextString take their item off the front of rest, so the order of the
        // three calls is the order of the columns: x, value, label.
        double x = 0, y = 0;
        const std::string bad = "Error reading data!\rline " + std::to_string(l) + " of " + file;
        wkit::clear_error();
        if (!wkit::INextReal(rest, x)) return message = bad, false;
        G.Gen_X[idx] = static_cast<float>(x);  // kept when the value fails
        if (!wkit::INextReal(rest, y)) return message = bad, false;
        G.Gen_Y[idx] = static_cast<float>(y);
        wkit::INextString(rest, label);
        // In a pie the names belong to the slices, not to the curves: the label of point i
        // replaces name i, including the name taken from the opening line. Draw_Pie_Chart later
        // shows them in its legend. Slices past Max_Gen_Curves keep their value but get no name.
        if (i <= Max_Gen_Curves) G.Gen_Curve_Name[static_cast<std::size_t>(i - 1)] = label.substr(0, 40);
      } else {
        std::array<float, 40> num{};
        std::array<int, 40> inum{};
        int got = 0;
        SU::GETNUM(line, num, inum, got);
        // One number is enough for a point. A second is its y and a third its error; those left
        // out keep the zero of the allocation, so a line "5.0" gives the point (5, 0) with error
        // 0.
        if (got < 1) return message = "Error reading data!\rline " + std::to_string(l) + " of " + file, false;
        G.Gen_X[idx] = num[0];
        if (got > 1) G.Gen_Y[idx] = num[1];
        if (got > 2) G.Gen_Err[idx] = num[2];
      }
    }
    // The keywords may stand on any line between the marks of the block, before or after the data.
    // Seven characters are compared, so "scatter" fits whole, while a longer word such as
    // "legend_x" is cut to "legend_" and does not count as "legend".
    for (int l = b[0] + 1; l <= b[1] - 1; ++l) {
      std::string t = first_non_blank(L[static_cast<std::size_t>(l - 1)], 7);
      t = text::rtrim(t);
      const auto u = static_cast<std::size_t>(k);
      if (t == "marker") G.Gen_Marker[u] = true;
      else if (t == "scatter") G.Gen_Marker[u] = G.Gen_Scatter[u] = true;
      else if (t == "errbar") G.Gen_Errbar[u] = true;
      else if (t == "legend") G.Gen_Legend[u] = true;
    }
  }
  message.clear();
  return true;
}

// ---- Sequential-refinement results

namespace {

// Fills both grids from the kept ticks. The callers pass at least 4 rows, so a short list is
// followed by blank rows; these are made read-only in each column (2 in the x grid, 5 in the y
// grid), because a tick there would belong to no quantity.
void put_grids(const Sequential_State& Q, int rows, bool line_kind) {
  const auto& names = Q.Seq_Names;
  const int n = Q.Seq_NNames;
  for (int grid : {X_Grid, Y_Grid}) {
    wkit::WGridRows(grid, rows);
    wkit::WGridPutString(grid, 2, names, n);
    for (int r = n + 1; r <= rows; ++r)
      for (int c = 1; c <= (grid == X_Grid ? 2 : 5); ++c) wkit::WGridStateCell(grid, c, r, wkit::FieldState::ReadOnly);
  }
  auto put = [&](int grid, int col, const std::vector<int>& v) {
    for (int r = 1; r <= n; ++r) wkit::WGridPutCellCheckBox(grid, col, r, v[static_cast<std::size_t>(r - 1)]);
  };
  put(X_Grid, 1, Q.Seq_Sel_X);
  put(Y_Grid, 1, Q.Seq_Sel_Y);
  put(Y_Grid, 5, Q.Seq_Sel_Legend);
  // Error bars and markers apply to polylines. For the other types these two columns are not
  // filled, and the kept ticks stay in the state for a later polyline.
  if (!line_kind) return;
  put(Y_Grid, 4, Q.Seq_Sel_Marker);
  put(Y_Grid, 3, Q.Seq_Sel_Errbar);
}
// Returns the ticks of the n named rows with index 0 for row 1; the blank rows below them are not
// read. The entries start at 0, that is, not ticked.
std::vector<int> get_column(int grid, int col, int n) {
  std::vector<int> v(static_cast<std::size_t>(n), 0);
  for (int r = 1; r <= n; ++r) wkit::WGridGetCellCheckBox(grid, col, r, v[static_cast<std::size_t>(r - 1)]);
  return v;
}
// Columns 3 and 4 of the y grid are the error bar and marker ticks. The legend ticks in column 5
// are not touched, as a legend is possible for each of the three types offered.
void line_columns(bool editable) {
  wkit::WGridState(Y_Grid, 3, editable ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly);
  wkit::WGridState(Y_Grid, 4, editable ? wkit::FieldState::Enabled : wkit::FieldState::ReadOnly);
}

// The dialog's loop; false on Cancel.
bool run_dialog(Plot_State& S, Sequential_State& Q) {
  // The bound for the row tests below: messages from the blank rows after the last quantity are
  // ignored, as they have no entry in the tick vectors.
  const int n = Q.Seq_NNames;
  auto& G = Generic();
  while (true) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) return false;
    if (m.kind == wkit::MessageKind::PushButton && m.value2 == Plots_Dialog) {
      if (m.value1 == Cancel_Button) return false;
      if (m.value1 == Ok_Button) return true;
    }
    if (m.kind != wkit::MessageKind::FieldChanged || m.value2 != Plots_Dialog) continue;
    int column = 0, row = 0;
    if (m.value1 == X_Grid && wkit::grid_message_cell(m, column, row) && column == 1 && row >= 1 && row <= n) {
      // The column cleared (the kept x ticks with it) and the cell's state
      // put back in the grid only; OK reads the column again.
      int on = 0;
      // Read before the column is cleared, because the clearing wipes the clicked cell too.
      // Putting the value back gives the column the behaviour of radio buttons, with the
      // difference that a second click leaves no quantity ticked.
      wkit::WGridGetCellCheckBox(X_Grid, 1, row, on);
      Q.Seq_Sel_X.assign(static_cast<std::size_t>(n), 0);
      for (int r = 1; r <= n; ++r) wkit::WGridPutCellCheckBox(X_Grid, 1, r, 0);
      wkit::WGridPutCellCheckBox(X_Grid, 1, row, on);
    } else if (m.value1 == Y_Grid && wkit::grid_message_cell(m, column, row) && column == 1 && row >= 1 && row <= n) {
      // The y ticks are kept at once (a later Cancel leaves them for the
      // next showing of the dialog).
      auto y = get_column(Y_Grid, 1, n);
      // The tick just set is the one that goes over the limit, so undoing this row alone brings
      // the count back to Max_Gen_Curves. Both the local copy and the grid cell are changed, to
      // keep the state and the display equal.
      if (std::count(y.begin(), y.end(), 1) > Max_Gen_Curves) {
        Info_Box(S, "Information", "Maximum number of curves attained!");
        y[static_cast<std::size_t>(row - 1)] = 0;
        wkit::WGridPutCellCheckBox(Y_Grid, 1, row, 0);
      }
      Q.Seq_Sel_Y = y;
    } else if (m.value1 == Polyline) {
      // The editable columns follow the plot type at once, while the dialog is still open.
      line_columns(true);
    } else if (m.value1 == Histogram || m.value1 == Polar) {
      line_columns(false);
    }
    (void)G;
  }
}

}  // namespace

// Works in three steps: parse the file if needed, let the user choose quantities in the dialog,
// then copy the chosen ones into the generic tables with one point per block. A false return with
// an empty or "Cancelled" message means the user or the dialog ended it, and read_named then shows
// no error.
bool Read_Sequential_File(Plot_State& S, const std::string& file, bool reread, std::string& message) {
  auto& G = Generic();
  auto& Q = Seq();
  message.clear();
  int lines = 0;
  SU::Number_Lines(file, lines);
  if (lines < 1) return message = "No lines could be read", false;
  if (reread || !Q.Loaded) {
    // Filled apart from the kept state and moved over it at the end, so a file that cannot be read
    // leaves the earlier results and ticks usable.
    Sequential_State fresh;
    Final_Outputs::Seq_Reading read = Final_Outputs::Read_Seq(file);
    if (!read.File_Error.empty()) return message = read.File_Error, false;
    fresh.File = std::move(read.File);
    fresh.Seq_Blocks = fresh.File.Seq_Blocks;
    fresh.Seq_NBlocks = static_cast<int>(fresh.Seq_Blocks.size());
    fresh.Seq_NPhase = fresh.File.Seq_NPhase;
    // The names of the quantities are texts of 50 characters.
    fresh.Seq_Names = fresh.File.Seq_Names;
    for (auto& name : fresh.Seq_Names)
      if (name.size() > 50) name.resize(50);
    fresh.Seq_NNames = static_cast<int>(fresh.Seq_Names.size());
    const auto n = fresh.Seq_Names.size();
    // A newly read file may have other quantities, so its ticks start blank with its own length
    // instead of being carried over from the previous file.
    fresh.Seq_Sel_X.assign(n, 0), fresh.Seq_Sel_Y.assign(n, 0), fresh.Seq_Sel_Errbar.assign(n, 0);
    fresh.Seq_Sel_Marker.assign(n, 0), fresh.Seq_Sel_Legend.assign(n, 0);
    fresh.Seq_Sel_X[0] = 1;  // Temperature on the x axis
    fresh.Loaded = true;
    Q = std::move(fresh);
    G.Gen_Lines = Q.File.Lines;
    G.Gen_NLines = static_cast<int>(G.Gen_Lines.size());
    // A title already in the state, typed in the dialog or left from an earlier file, takes
    // precedence over the one in the results file.
    if (text::strip(G.Gen_Title).empty()) G.Gen_Title = Q.File.Title;
  }
  const int n = Q.Seq_NNames;
  Register_Graphics_Tables();
  if (!wkit::WDialogLoad(Plots_Dialog)) return message = "Cancelled", false;
  wkit::WDialogPutString(Title_Field, G.Gen_Title);
  if (!text::strip(G.Gen_Legend_X).empty()) wkit::WDialogPutString(X_Legend, G.Gen_Legend_X);
  if (!text::strip(G.Gen_Legend_Y).empty()) wkit::WDialogPutString(Y_Legend, G.Gen_Legend_Y);
  wkit::WDialogPutRadioButton(G.Gen_Plot_Type == "histo" ? Histogram : G.Gen_Plot_Type == "polar" ? Polar : Polyline);
  // The grid is shown with at least 4 rows: 2 quantities give 2 blank read-only rows, and 10
  // quantities give 10 rows.
  put_grids(Q, std::max(n, 4), G.Gen_Plot_Type == "polyl");
  line_columns(G.Gen_Plot_Type == "polyl");
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // Field changes are wanted while the dialog is up; after it they are as
  // they were (off, unless a panel of the main window uses them).
  const bool field_messages = wkit::message_enabled(wkit::MessageKind::FieldChanged);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  const bool ok = run_dialog(S, Q);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, field_messages);
  // The field messages have been put back by now, and message is still empty, so the caller gets a
  // silent false. The generic tables have not been resized at this point and the previous plot can
  // still be drawn.
  if (!ok) {
    wkit::WDialogUnload(Plots_Dialog);
    return false;  // Cancel: nothing changes
  }
  int radio = 0;
  // Asks the whole radio group through its first button; radio receives the identifier of the
  // button that is set, and a value other than Histogram or Polar is taken as a polyline.
  wkit::WDialogGetRadioButton(Polyline, radio);
  G.Gen_Plot_Type = radio == Histogram ? "histo" : radio == Polar ? "polar" : "polyl";
  wkit::WDialogGetString(Title_Field, G.Gen_Title);
  wkit::WDialogGetString(X_Legend, G.Gen_Legend_X);
  wkit::WDialogGetString(Y_Legend, G.Gen_Legend_Y);
  // Title and legends are texts of 132 characters.
  for (std::string* t : {&G.Gen_Title, &G.Gen_Legend_X, &G.Gen_Legend_Y})
    if (t->size() > 132) t->resize(132);
  // The grids have to be read before the dialog is unloaded. The x column in particular is taken
  // from here, since the loop clears the kept x ticks at each click.
  Q.Seq_Sel_X = get_column(X_Grid, 1, n);
  Q.Seq_Sel_Legend = get_column(Y_Grid, 5, n);
  // For the other types these columns were read-only, so their content is not taken and the kept
  // ticks remain.
  if (G.Gen_Plot_Type == "polyl") Q.Seq_Sel_Marker = get_column(Y_Grid, 4, n), Q.Seq_Sel_Errbar = get_column(Y_Grid, 3, n);
  Q.Seq_Sel_Y = get_column(Y_Grid, 1, n);
  wkit::WDialogUnload(Plots_Dialog);
  // No x quantity ticked: the block number is the x value.
  int xq = 0;
  for (int i = 0; i < n && xq == 0; ++i)
    if (Q.Seq_Sel_X[static_cast<std::size_t>(i)] == 1) xq = i + 1;
  const int blocks = Q.Seq_NBlocks;
  int curves = 0;
  for (int i = 0; i < n; ++i) curves += Q.Seq_Sel_Y[static_cast<std::size_t>(i)] == 1;
  // The arrays of names and flags have Max_Gen_Curves places. The dialog's check normally holds
  // the number down already; this bound protects the loops below in any case.
  curves = std::min(curves, Max_Gen_Curves);
  G.Gen_N_Plots = curves;
  // Each block of the file gives one point in each curve, so the counts are all equal and the
  // number of rows is the number of blocks.
  G.Gen_N_Points.fill(blocks);
  allocate_values(G, blocks, curves);
  for (int b = 1; b <= blocks; ++b) {
    float x = static_cast<float>(b), s = 0;
    if (xq > 0) Final_Outputs::Seq_Quantity(Q.File, xq, b, x, s);
    // The tables have an x for each curve, so the common x value is written once per curve. With
    // 10 blocks, block 3 of the third curve (k = 2) goes to 2 + 20 = 22.
    for (int k = 0; k < curves; ++k) G.Gen_X[static_cast<std::size_t>(b - 1 + blocks * k)] = x;
  }
  G.Gen_Legend.fill(false), G.Gen_Marker.fill(false), G.Gen_Errbar.fill(false), G.Gen_Scatter.fill(false);
  int k = 0;
  // i runs over the quantities and k over the curves, and k advances at ticked quantities alone.
  // With ticks on quantities 2 and 5, these become curves 0 and 1, in the order of the grid.
  for (int i = 1; i <= n && k < curves; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    if (Q.Seq_Sel_Y[u] != 1) continue;
    G.Gen_Legend[static_cast<std::size_t>(k)] = Q.Seq_Sel_Legend[u] == 1;
    G.Gen_Marker[static_cast<std::size_t>(k)] = Q.Seq_Sel_Marker[u] == 1;
    G.Gen_Errbar[static_cast<std::size_t>(k)] = Q.Seq_Sel_Errbar[u] == 1;
    G.Gen_Curve_Name[static_cast<std::size_t>(k)] = Q.Seq_Names[u].substr(0, 40);
    for (int b = 1; b <= blocks; ++b) {
      float v = 0, s = 0;
      Final_Outputs::Seq_Quantity(Q.File, i, b, v, s);
      const auto idx = static_cast<std::size_t>(b - 1 + blocks * k);
      G.Gen_Y[idx] = v, G.Gen_Err[idx] = s;
    }
    ++k;
  }
  return true;
}

// ---- The plot kinds

namespace {

// Types count from 1 and are clamped, so 0 uses the first code and 9 the last, 227. Type 1 means
// "no marker" to Draw_Curves, which tests it separately.
wkit::Marker marker_of_type(int type) {
  static const int codes[8] = {0, 221, 222, 223, 224, 225, 226, 227};
  wkit::Marker m = wkit::Marker::Dot;
  wkit::marker_of(codes[std::clamp(type, 1, 8) - 1], m);
  return m;
}
wkit::LineType line_of(int style) {
  wkit::LineType t = wkit::LineType::Solid;
  wkit::line_type_of(style, t);
  return t;
}
// There are 12 profile styles, used in turn: curve 12 looks like curve 0. k must not be negative.
const Profile_Style& style_of(const Plot_State& S, int k) {
  return S.Prefs.Profile_Styles[static_cast<std::size_t>(k % 12)];
}

// Draws the texts around the plot. Text 0 is the title, 1 the x legend and 2 the y legend;
// position 1 hides a text. Polar plots and pies pass axes as false and get the title alone, as the
// border and the two scales suit rectangular axes.
void titles(const Plot_State& S, bool axes) {
  const auto& P = S.Prefs;
  const auto& G = Generic();
  if (P.G2D_Text[0].Position != 1) {
    set_text_style(P.G2D_Text[0]);
    wkit::pg_title(text::rtrim(G.Gen_Title), align_of(P.G2D_Text[0].Position), 0.5f);
  }
  if (!axes) return;
  if (P.G2D_Text[1].Position != 1) {
    set_text_style(P.G2D_Text[1]);
    wkit::pg_x_title(text::rtrim(G.Gen_Legend_X), align_of(P.G2D_Text[1].Position), 0.7f);
  }
  if (P.G2D_Text[2].Position != 1) {
    set_text_style(P.G2D_Text[2]);
    wkit::pg_y_title(text::rtrim(G.Gen_Legend_Y), y_title_code(P.G2D_Text[2].Position));
  }
  wkit::IGrColourN(0);
  // The wider line is for the border; the width goes back to 1 before the scales are drawn.
  wkit::line_width(2);
  wkit::IPgBorder();
  wkit::line_width(1);
  set_text_style(P.G2D_Scale[0]);
  wkit::pg_scale_x("NT");
  set_text_style(P.G2D_Scale[1]);
  wkit::pg_scale_y("NT");
}

// Looks through the counts of all places, used or not, which works because the unused ones are 0
// or equal to the rest. The result is at least 1, as a plot needs room for one value.
int largest_points() {
  const auto& G = Generic();
  return std::max(1, *std::max_element(G.Gen_N_Points.begin(), G.Gen_N_Points.end()));
}

// The curves and points the value tables hold: after a failed read the
// counts may promise more (the rest is not drawn).
int held_curves() {
  const auto& G = Generic();
  if (G.Rows < 1) return 0;
  // The shortest of the three tables decides. With 50 rows and 100 cells two curves are held, even
  // if Gen_N_Plots says 3.
  const std::size_t cells = std::min({G.Gen_X.size(), G.Gen_Y.size(), G.Gen_Err.size()});
  return std::clamp(std::min(G.Gen_N_Plots, static_cast<int>(cells / static_cast<std::size_t>(G.Rows))), 0,
                    Max_Gen_Curves);
}
int held_points(int k) {
  const auto& G = Generic();
  // A curve that is not held has 0 points, so callers may loop up to this number without a test of
  // their own.
  return k < held_curves() ? std::clamp(G.Gen_N_Points[static_cast<std::size_t>(k)], 0, G.Rows) : 0;
}

void legend(const Plot_State& S, bool pie) {
  const auto& G = Generic();
  // Without a single legend flag nothing is drawn, for a pie as for the other kinds. One flag is
  // enough to show the names of all the curves held, not just of the flagged one.
  if (std::none_of(G.Gen_Legend.begin(), G.Gen_Legend.end(), [](bool b) { return b; }) && !pie) return;
  if (pie && std::none_of(G.Gen_Legend.begin(), G.Gen_Legend.end(), [](bool b) { return b; })) return;
  if (!pie) wkit::pg_legend_area(0.85f, 0.5f, 0.95f, 0.85f);
  const auto& L = S.Prefs.G2D_Legend;
  // The size of the preferences is in thousandths: 20 gives 0.02 for the first dimension and 0.04
  // for the second.
  const float n = static_cast<float>(L.Size) / 1000.0f;
  wkit::WGrTextFont(100 + std::clamp(L.Font, 1, 4), 0, n, 2 * n);
  wkit::text_style(kit_style(L.Style));
  // A pie has one curve whose points are the slices, so its names are counted by points, and no
  // further than there are places for names.
  const int count = pie ? std::min(held_points(0), Max_Gen_Curves) : held_curves();
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) names.push_back(text::rtrim(G.Gen_Curve_Name[static_cast<std::size_t>(k)]));
  wkit::pg_legend(names);
  wkit::text_style(0);
}

// Common opening of the four plot kinds. The drawing area is cleared and the plot state reset
// before the new plot is declared; styles, titles and data must come after this call. Polar plots
// and pies pass plot_area as false and set an area of their own.
void start(int kind_code, int sets, int values, float x1, float y1, float x2, float y2, bool plot_area) {
  wkit::IGrAreaClear();
  wkit::pg_reset();
  wkit::PlotKind kind = wkit::PlotKind::Curves;
  wkit::plot_kind_of(kind_code, kind);
  wkit::pg_new_plot(kind, std::max(sets, 1), std::max(values, 1));
  if (plot_area) wkit::IPgArea(0.15f, 0.15f, 0.85f, 0.85f);
  // Limits that coincide would leave an axis without length. They are moved apart by half a unit
  // on each side, so a single point at x = 3 gets an axis from 2.5 to 3.5.
  if (!(x2 > x1)) x1 -= 0.5f, x2 += 0.5f;
  if (!(y2 > y1)) y1 -= 0.5f, y2 += 0.5f;
  if (plot_area) wkit::IPgUnits(x1, y1, x2, y2);
}

}  // namespace

// Finds the limits from the points held, opens the plot, then gives each curve its style before
// its data, since both go by the set number k + 1. Error bars come after the curve, and the legend
// last, when the styles are known.
void Draw_Curves(const Plot_State& S) {
  const auto& G = Generic();
  float x1 = Big, x2 = -Big, y1 = Big, y2 = -Big;
  const int curves = held_curves();
  for (int k = 0; k < curves; ++k)
    for (int i = 0; i < held_points(k); ++i) {
      x1 = std::min(x1, G.x(i, k)), x2 = std::max(x2, G.x(i, k));
      y1 = std::min(y1, G.y(i, k)), y2 = std::max(y2, G.y(i, k));
    }
  if (std::any_of(G.Gen_Errbar.begin(), G.Gen_Errbar.begin() + curves, [](bool b) { return b; })) {
    // The largest error of the whole table widens the y axis at both ends, so the longest bar fits
    // wherever it stands: y from 2 to 8 with a largest error of 0.5 gives 1.5 to 8.5.
    const float e = G.Gen_Err.empty() ? 0.0f : *std::max_element(G.Gen_Err.begin(), G.Gen_Err.end());
    y1 -= e, y2 += e;
  }
  start(6, curves, largest_points(), x1, y1, x2, y2, true);
  titles(S, true);
  for (int k = 0; k < curves; ++k) {
    const auto& ps = style_of(S, k);
    const auto u = static_cast<std::size_t>(k);
    wkit::SetStyle st;
    st.line = line_of(ps.LineStyle);
    st.colour = static_cast<unsigned>(ps.LineColour);
    st.width = std::max(1, ps.LineWidth);
    if (G.Gen_Marker[u] || G.Gen_Scatter[u]) {
      st.markers = ps.MarkerType != 1;
      st.marker = marker_of_type(ps.MarkerType);
      st.marker_colour = static_cast<unsigned>(ps.MarkerColour);
    }
    st.lines = !G.Gen_Scatter[u];
    // A scatter plot has no line, so its markers are switched on even when the style's marker type
    // is 1; otherwise the curve would not be visible.
    if (G.Gen_Scatter[u]) st.markers = true;
    wkit::pg_set_style(k + 1, st);
    wkit::line_width(st.width);
    const int np = held_points(k);
    std::vector<float> x(static_cast<std::size_t>(np)), y(x.size()), e(x.size());
    for (int i = 0; i < np; ++i) x[static_cast<std::size_t>(i)] = G.x(i, k), y[static_cast<std::size_t>(i)] = G.y(i, k), e[static_cast<std::size_t>(i)] = G.err(i, k);
    wkit::pg_draw_set(k + 1, x, y);
    if (G.Gen_Errbar[u]) {
      wkit::IGrColourN(st.colour);
      wkit::pg_error_bars(x, y, e);
    }
  }
  legend(S, false);
}

void Draw_Histogram(const Plot_State& S) {
  const auto& G = Generic();
  // The lower y limit starts at 0 and can only go down, so bars of positive values stand on zero
  // and their heights can be compared.
  float x1 = Big, x2 = -Big, y1 = 0, y2 = -Big;
  for (float v : G.Gen_X) x1 = std::min(x1, v), x2 = std::max(x2, v);
  for (float v : G.Gen_Y) y1 = std::min(y1, v), y2 = std::max(y2, v);
  const int curves = held_curves();
  start(1, curves, largest_points(), x1, y1, x2, y2, true);
  titles(S, true);
  for (int k = 0; k < curves; ++k) {
    wkit::SetStyle st;
    st.fill = wkit::FillCode::Solid;
    st.colour = static_cast<unsigned>(style_of(S, k).LineColour);
    wkit::pg_set_style(k + 1, st);
    // Takes all rows of the table, as the limits above do. The places after the end of a shorter
    // curve hold the zeros of the allocation.
    std::vector<float> x(static_cast<std::size_t>(G.Rows)), y(x.size());
    for (int i = 0; i < G.Rows; ++i) x[static_cast<std::size_t>(i)] = G.x(i, k), y[static_cast<std::size_t>(i)] = G.y(i, k);
    wkit::pg_histogram(k + 1, x, y);
  }
  legend(S, false);
}

// Here the x of a point is its radius and the y its angle. Points are drawn as markers without
// lines, in the marker colour of the style.
void Draw_Polar_Plot(const Plot_State& S) {
  const auto& G = Generic();
  float rmin = Big, rmax = -Big, amin = Big;
  for (float v : G.Gen_X) rmin = std::min(rmin, v), rmax = std::max(rmax, v);
  for (float v : G.Gen_Y) amin = std::min(amin, v);
  const int curves = held_curves();
  start(7, curves, largest_points(), 0, 0, 1, 1, false);
  wkit::IPgArea(0.1f, 0.1f, 0.8f, 0.8f);
  // The outer circle passes through the largest radius; when no radius is above 0 a radius of 1 is
  // used, as the units need a positive extent.
  wkit::IPgUnitsPolar(rmax > 0 ? rmax : 1.0f);
  titles(S, false);
  set_text_style(S.Prefs.G2D_Scale[0]);  // its font, style and size
  wkit::IGrColourN(static_cast<unsigned>(S.Prefs.G2D_Text[1].Colour));
  wkit::pg_polar_axes(rmin, amin);
  for (int k = 0; k < curves; ++k) {
    const auto& ps = style_of(S, k);
    wkit::SetStyle st;
    st.lines = false, st.markers = true;
    st.marker = marker_of_type(ps.MarkerType);
    st.marker_colour = st.colour = static_cast<unsigned>(ps.MarkerColour);
    wkit::pg_set_style(k + 1, st);
    const int np = held_points(k);
    std::vector<float> r(static_cast<std::size_t>(np)), a(r.size());
    for (int i = 0; i < np; ++i) r[static_cast<std::size_t>(i)] = G.x(i, k), a[static_cast<std::size_t>(i)] = G.y(i, k);
    wkit::pg_polar_plot(k + 1, r, a);
  }
  legend(S, false);
}

// Draws the first curve alone: each of its points is a slice with the y value as its size, and the
// x values are not used. Styles go by slice, so the colours repeat after 12 slices.
void Draw_Pie_Chart(const Plot_State& S) {
  const auto& G = Generic();
  const int slices = held_points(0);
  start(3, slices, 0, 0, 0, 1, 1, false);
  wkit::IPgArea(0.2f, 0.2f, 0.8f, 0.8f);
  titles(S, false);
  for (int i = 0; i < slices; ++i) {
    wkit::SetStyle st;
    st.fill = wkit::FillCode::Solid;
    st.colour = static_cast<unsigned>(style_of(S, i).LineColour);
    wkit::pg_set_style(i + 1, st);
  }
  std::vector<float> v(static_cast<std::size_t>(slices));
  for (int i = 0; i < slices; ++i) v[static_cast<std::size_t>(i)] = G.y(i, 0);
  wkit::pg_pie(v, 90, std::string(10, ' '));
  legend(S, true);
}

void Draw_Generic_Plot(const Plot_State& S) {
  const auto& G = Generic();
  if (G.Gen_Window < 0 || G.Gen_N_Plots < 1) return;
  wkit::WindowSelect(G.Gen_Window);
  // A window without width or height cannot be drawn in. During a hardcopy the output does not go
  // to the window, so its size does not matter then.
  if (!wkit::hardcopy_active() && (wkit::window_width(G.Gen_Window) < 1 || wkit::window_height(G.Gen_Window) < 1)) return;
  // Held drawing must be released at the end of the function, so the early returns have to stay
  // above this line. A plot type without a branch below passes through and draws nothing.
  wkit::drawing_hold(true);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
  const std::string& t = G.Gen_Plot_Type;
  if (t == "polyl" || t == "scatt") Draw_Curves(S);
  else if (t == "histo") Draw_Histogram(S);
  else if (t == "polar") Draw_Polar_Plot(S);
  else if (t == "piech") Draw_Pie_Chart(S);
  wkit::text_style(0);
  wkit::drawing_hold(false);
}

// Shown while there is no plot: at the start, after Close, and on an expose or resize with a plot
// count of 0. It returns early when the window is not open or has no size.
void Draw_Generic_Empty_Window(const Plot_State& S) {
  const auto& G = Generic();
  if (G.Gen_Window < 0) return;
  wkit::WindowSelect(G.Gen_Window);
  if (wkit::window_width(G.Gen_Window) < 1 || wkit::window_height(G.Gen_Window) < 1) return;
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrAreaClear();
  wkit::IGrColour("Blue");
  wkit::WGrTextFont(101, 0, 0.05f, 0.07f);
  wkit::text_style(1);
  wkit::text_at(0.5f, 0.6f, text::strip(S.Config.Program_Name), wkit::TextAlign::Centre, wkit::VAlign::Centre);
  wkit::WGrTextFont(101, 0, 0.02f, 0.04f);
  wkit::text_style(3);
  wkit::text_at(0.5f, 0.5f, "Generic Graphics Mode", wkit::TextAlign::Centre, wkit::VAlign::Centre);
  wkit::WGrTextFont(101, 0, 0.015f, 0.03f);
  wkit::text_style(1);
  wkit::text_at(0.5f, 0.2f, text::strip(S.Config.Program_Version) + "  " + text::strip(S.Config.Program_Date), wkit::TextAlign::Centre,
                wkit::VAlign::Centre);
  wkit::text_style(0);
}

// ---- The window and its commands

std::string Generic_Export_Name(const std::string& name, const std::string& ext) {
  const std::string t = text::rtrim(name);
  const auto slash = t.find_last_of("/\\");
  const auto dot = t.find_last_of('.');
  // The extension is taken from the file name, not from a folder.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return t + "." + ext;
  // Keeps the dot and replaces what follows: "curve.emf" with "ps" becomes "curve.ps". A name like
  // "runs.v2/curve" has its last dot in the folder, so the line above adds ".ps" at the end
  // instead.
  return t.substr(0, dot + 1) + ext;
}

namespace {

// Gives the extension with its dot, in lower case and four characters at most, so "DATA.SEQ" gives
// ".seq". A dot in a folder name does not count, and a name without extension gives an empty text,
// which read_named refuses.
std::string extension_of(const std::string& name) {
  const std::string t = text::rtrim(name);
  const auto slash = t.find_last_of("/\\");
  const auto dot = t.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return text::lower(t.substr(dot, 4));
}

// Reads the file of the state's name; false on a failure (shown) or a cancel.
bool read_named(Plot_State& S, bool reread) {
  auto& G = Generic();
  const std::string ext = extension_of(G.Gen_File_Name);
  std::string message;
  bool ok = false;
  if (ext == ".gdf") ok = Read_Generic_Data_File(G.Gen_File_Name, message);
  else if (ext == ".seq") ok = Read_Sequential_File(S, G.Gen_File_Name, reread, message);
  else message = "Incompatible format for Graphics representation!";
  // Two outcomes are not errors to show: an empty message after Cancel, and "Cancelled" when the
  // plots dialog could not be loaded.
  if (!ok && !message.empty() && message != "Cancelled") Error_Message(S, message);
  if (ok) Draw_Generic_Plot(S);
  return ok;
}

}  // namespace

void Open_Generic_File(Plot_State& S, bool& error) {
  // Set before the file selector, so leaving the selector without a file is reported to the caller
  // as not opened.
  error = true;
  std::string path = platform::current_directory() + "/.gdf";
  if (!wkit::WSelectFile("Generic Data Files|*.gdf;*.seq|", wkit::SelectOption::MustExist, path, "Generic Data Files"))
    return;
  Generic().Gen_File_Name = path.substr(0, 255);
  // A file chosen here is always parsed; the kept sequential results may belong to another file.
  error = !read_named(S, true);
}

void Export_Generic_Graphics(Plot_State& S, const std::string& ext) {
  std::string path;
  if (!wkit::WSelectFile("Graphic Plot File|*.ps; *.emf|", wkit::SelectOption::Save | wkit::SelectOption::OverwritePrompt,
                         path, "Export Graphics Files") ||
      text::strip(path).empty())
    return;
  // The selector has asked about overwriting the name the user typed. When the extension changes
  // that name, as from "curve" to "curve.ps", the result may be another existing file, so the
  // question is asked again for it.
  const std::string named = Generic_Export_Name(path, ext);
  if (named != text::rtrim(path) && platform::file_exists(named) &&
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 2, "The file " + named + " exists.\nReplace it?",
                        "Replace file") != 1)
    return;
  wkit::WindowSelect(Generic().Gen_Window);
  wkit::hardcopy_select(ext == "ps" ? wkit::HardcopyDevice::PostScript : wkit::HardcopyDevice::Metafile);
  wkit::hardcopy_file(named);
  if (!wkit::hardcopy_open()) return;
  // The same drawing function serves paper and screen: with the hardcopy open the plot goes to the
  // file, and after the close it is drawn once more to restore the window.
  Draw_Generic_Plot(S);
  wkit::hardcopy_close('S');
  Draw_Generic_Plot(S);
}

void Print_Generic_Graphics(Plot_State& S) {
  std::string file;
  wkit::WindowSelect(Generic().Gen_Window);
  wkit::hardcopy_select(wkit::HardcopyDevice::Printer);
  // Leaving the options dialog ends the command before a hardcopy is opened, so nothing has to be
  // closed.
  if (!wkit::WHardcopyOptions(file)) return;
  wkit::hardcopy_file(file);
  if (!wkit::hardcopy_open()) return;
  Draw_Generic_Plot(S);
  wkit::hardcopy_close('S');
  Draw_Generic_Plot(S);
}

// Runs one command and reports through finish: 0 to go on, 1 when opening or reloading failed or
// was cancelled, -1 when the window has been closed and the caller's loop must end.
void Generic_Graphics_Command(Plot_State& S, int c, int& finish) {
  auto& G = Generic();
  bool error = false;
  finish = 0;
  switch (c) {
    case Cmd_Generic_Open:
      Open_Generic_File(S, error);
      finish = error ? 1 : 0;
      break;
    case Cmd_Generic_Reload:
      // Without a file name, Reload acts as Open. With one, a .gdf file is read again from disk,
      // while for a .seq file the kept results are reused and the dialog is shown again to choose
      // other quantities.
      if (text::strip(G.Gen_File_Name).empty()) Open_Generic_File(S, error);
      else error = !read_named(S, false);
      finish = error ? 1 : 0;
      break;
    case Cmd_Generic_Print: Print_Generic_Graphics(S); break;
    case Cmd_Generic_Export_Ps: Export_Generic_Graphics(S, "ps"); break;
    case Cmd_Generic_Export_Emf: Export_Generic_Graphics(S, "emf"); break;
    case Cmd_Generic_Close:
      // The tables go first and the counts are then reset, so the expose messages that follow find
      // no plot and draw the empty window.
      release_tables();
      Init_Generic_Graphics();
      Draw_Generic_Empty_Window(S);
      break;
    case Cmd_Generic_Exit:
      release_tables();
      wkit::WindowCloseChild(G.Gen_Window);
      // A negative handle marks the window as closed; both drawing functions for this window test
      // it before selecting it.
      G.Gen_Window = -1;
      finish = -1;
      break;
    case Cmd_Generic_Preferences:
      Preferences_Dialog(S, G.Gen_Window);
      wkit::WindowSelect(G.Gen_Window);
      break;
    default: break;
  }
}

// Opens the window and stays in a message loop of its own until the mode ends. A negative open_now
// shows the empty window, 1 starts with the file selector, and other values leave the first
// drawing to the expose message.
void Generic_Graphics_Main(Plot_State& S, int open_now) {
  Register_Graphics_Tables();
  auto& G = Generic();
  using wkit::WindowOption;
  G.Gen_Window = wkit::WindowOpenChild(WindowOption::SystemMenu | WindowOption::MinButton | WindowOption::MaxButton |
                                           WindowOption::Resizable,
                                       0, 0, 1000, 600, "Generic Graphics on Cardomex");
  if (G.Gen_Window < 0) return;
  wkit::window_menu(G.Gen_Window, 30004);
  wkit::WMenuToolbar(30108, G.Gen_Window);
  Init_Generic_Graphics();
  if (open_now < 0) Draw_Generic_Empty_Window(S);
  else if (open_now == 1) {
    bool error = false;
    Open_Generic_File(S, error);
  }
  while (true) {
    const wkit::Message m = wkit::wait_message();
    // Commands are also accepted from another window when their number lies in the range of the
    // generic commands, so their numbering must stay contiguous between Cmd_Generic_Export_Ps and
    // Cmd_Generic_Preferences.
    const bool mine = m.window == G.Gen_Window;
    if (m.kind == wkit::MessageKind::Command &&
        (mine || (m.value1 >= Cmd_Generic_Export_Ps && m.value1 <= Cmd_Generic_Preferences))) {
      int finish = 0;
      Generic_Graphics_Command(S, m.value1, finish);
      if (finish == -1) return;
    } else if (mine && (m.kind == wkit::MessageKind::Expose || m.kind == wkit::MessageKind::Resize)) {
      if (G.Gen_N_Plots < 1) Draw_Generic_Empty_Window(S);
      else Draw_Generic_Plot(S);
    } else if (m.kind == wkit::MessageKind::CloseRequest && (mine || m.window == 0)) {
      wkit::WindowCloseChild(G.Gen_Window);
      G.Gen_Window = -1;
      if (m.window == 0) wkit::post_message(m);  // the root window's close goes on
      return;
    } else if (m.window == 0 && (m.kind == wkit::MessageKind::Expose || m.kind == wkit::MessageKind::Resize)) {
      // While this loop runs it receives the messages of the main window too, so it has to keep
      // that window drawn.
      Plot_Refresh(S);
    }
  }
}

void Register_Generic_Tables() {
  using wkit::FieldKind;
  using wkit::MenuItem;
  auto item = [](int id, const std::string& t) {
    MenuItem m;
    m.id = id, m.text = t;
    return m;
  };
  MenuItem file;
  file.text = "&File";
  MenuItem exp;
  exp.text = "Export Graphics as...";
  exp.children = {item(Cmd_Generic_Export_Ps, "PostScript File (.ps)"),
                  item(Cmd_Generic_Export_Emf, "Enhanced Windows Metafile (.emf)")};
  exp.children[0].prompt = "Save plot as postscript format";
  file.children = {item(Cmd_Generic_Open, "Open ..."), item(Cmd_Generic_Close, "Close"),
                   item(Cmd_Generic_Print, "Print"), exp, item(Cmd_Generic_Exit, "Exit")};
  MenuItem options;
  options.text = "&Options";
  options.children = {item(Cmd_Generic_Preferences, "Preferences")};
  wkit::register_menus({{30004, {file, options}}});
  // Without the environment variable the path starts at "/Images/cardomex/".
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/cardomex/";
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, false, images); };
  wkit::register_toolbars(
      {{30108,
        16,
        {b(Cmd_Generic_Open, "Open a generic graphics file"), b(Cmd_Generic_Close, "Close a generic graphics file"),
         b(Cmd_Generic_Print, "Print the plot"), b(Cmd_Generic_Reload, "Reload Information for plots"),
         b(Cmd_Generic_Exit, "Exit from generic graphics mode")}}});
  // Both grids are built alike: 4 rows at first, the same minimum that put_grids is given, and up
  // to 400.
  auto grid = [](int id, const std::string& caption, std::vector<wkit::GridColumn> cols) {
    wkit::DialogField f;
    f.id = id, f.kind = FieldKind::Grid, f.caption = caption, f.columns = std::move(cols);
    f.rows = 4, f.max_rows = 400, f.height = 8;
    return f;
  };
  using wkit::GridColumnKind;
  std::vector<wkit::DialogField> fields{
      {.id = Polyline, .kind = FieldKind::RadioButton, .caption = "PolyLine", .group = 1, .radio_group = 1},
      {.id = Histogram, .kind = FieldKind::RadioButton, .caption = "Histogram", .group = 1, .radio_group = 1, .same_row = true},
      {.id = Polar, .kind = FieldKind::RadioButton, .caption = "Polar", .group = 1, .radio_group = 1, .same_row = true},
      {.id = Title_Field, .kind = FieldKind::String, .caption = "Title:", .group = 2, .width = 60},
      {.id = X_Legend, .kind = FieldKind::String, .caption = "X axis:", .group = 2, .width = 60},
      {.id = Y_Legend, .kind = FieldKind::String, .caption = "Y axis:", .group = 2, .width = 60},
      grid(X_Grid, "X Axis Plot", {{GridColumnKind::CheckBox, "X"}, {GridColumnKind::Text, "Quantity", 24}}),
      grid(Y_Grid, "Y Axis Plot",
           {{GridColumnKind::CheckBox, "Y"}, {GridColumnKind::Text, "Quantity", 24}, {GridColumnKind::CheckBox, "E"},
            {GridColumnKind::CheckBox, "M"}, {GridColumnKind::CheckBox, "L"}}),
      {.id = Grid_Note, .kind = FieldKind::Label, .caption = "E=Error bar;  M= Marker;   L=Legend"},
      {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
      {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}};
  // Field 7 is the y grid, counted from 0 in the list above, and this places it beside the x grid.
  // A field added before it shifts the number.
  fields[7].same_row = true;
  wkit::register_dialogs({{Plots_Dialog, "Generic Graphics Plots", {{1, "Plot type"}, {2, "Titles"}}, fields}});
}

}  // namespace cardomex
