/*
 * Fills, watches and stores two pages of the Patterns dialog, one for the kind of background and
 * one for the excluded regions. A page is loaded, filled from the pattern's record and then run by
 * run_page, which hands field changes, OK and other buttons to the functions here and ends by
 * selecting the Patterns dialog again. The Kinds table links radio buttons, captions and Nba
 * values; an entry is a position in it, counted from 1. The store functions check what they read
 * before they write to the model, and they set E.Changed when a value they compare differs.
 */
#include "editor/sections/background_pages.h"

#include <algorithm>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/sections/patterns_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Origin = 1180, Fourier_Window = 1112, Background_File = 1178, Browse = 1105;
// The page offers 25 regions; a file that holds more (up to the model's 30) keeps them.
constexpr int Region_Count = 1181, Region_Grid = 1182, Max_Regions = 25;

struct Kind {
  int button;
  const char* text;
  int nba;  // the value shown (the number of points for the two kinds with points)
};
// The position matters: entry e is Kinds[e - 1], and the code tests 5 to 8 by number. The first
// six rows are found by their exact nba. The last two stand for ranges of Nba, so they must stay
// last and their 10 and -10 are not looked up.
constexpr Kind Kinds[] = {{1171, " 6-Coefficients polynomial function", 0},
                          {1176, "12-Coefficients polynomial function", -3},
                          {1177, "Debye-like (12-coeff.)+ polynomial functions (6-coeff)", -1},
                          {1181, "12-Coefficients Fourier-cosine series", -4},
                          {1174, "Fourier Filtering", -2},
                          {1172, "Background File transformed by 4-coefficients expression", 1},
                          {1173, "Linear Interpolation between a set background points with refinable heights", 10},
                          {1175, "Interpolation by cubic splines", -10}};

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }

// 0 when no kind is chosen (a held Nba that no button shows).
int chosen_entry() {
  int id = 0;
  // The group is addressed by its first button and answers with a button number, which the loop
  // turns into an entry: 1177 gives 3.
  wkit::WDialogGetRadioButton(Kinds[0].button, id);
  for (int e = 1; e <= 8; ++e)
    if (Kinds[e - 1].button == id) return e;
  return 0;
}

// Sets all three fields whichever entry is given, so those of the kind just left go off in the
// same pass. Entry 0 switches them all off.
void dependent_fields(int entry) {
  state(Fourier_Window, entry == 5);
  state(Background_File, entry == 6);
  state(Browse, entry == 6);
}

// The model holds the size and the sign of Nba apart, while the kind depends on both: 10 with a
// sign of -1 gives -10, the splines with ten points.
int signed_nba(const Run_Model::Pattern_Record& p) { return p.Nba_Sign < 0 ? -p.Nba : p.Nba; }

// A kind with points that has fewer positions than points: the new ones
// spread over the range, after those held.
void enough_points(Run_Model::Pattern_Record& p) {
  const auto n = static_cast<std::size_t>(p.Nba);
  // Nba counts points only from 2 up or, with a negative sign, from 6 up; values such as 1 or -3
  // merely name a kind. Passing this test also makes n at least 2, so the division by n - 1 below
  // has no zero divisor.
  const bool points = (p.Nba_Sign > 0 && p.Nba >= 2) || (p.Nba_Sign < 0 && p.Nba >= 6);
  if (!points || p.Bkpos_Points.size() >= n) return;
  const std::size_t held = p.Bkpos_Points.size();
  // Positions already held are not moved. With a range of 10 to 110, five points and two held, the
  // indices 2, 3 and 4 get 60, 85 and 110.
  p.Bkpos_Points.resize(n);
  for (std::size_t i = held; i < n; ++i)
    p.Bkpos_Points[i] = p.Thmin + (p.Thmax - p.Thmin) * static_cast<float>(i) / static_cast<float>(n - 1);
}

void label_regions(int count) {
  wkit::WGridRows(Region_Grid, count);
  for (int i = 1; i <= count; ++i) wkit::WGridLabelRow(Region_Grid, i, "Region " + std::to_string(i));
}

}  // namespace

// The ranges with points are tested first, then the six kinds with one exact value: 25 gives 7, -8
// gives 8, -4 gives 4 and -5 gives 0.
int Background_Kind_Entry(int nba) {
  // -5 is the Chebyshev polynomial, which has no button here; the splines
  // have at least six points, as the reader takes them.
  if (nba >= 2) return 7;
  if (nba <= -6) return 8;
  for (int e = 1; e <= 6; ++e)
    if (Kinds[e - 1].nba == nba) return e;
  return 0;
}

// The number of points is kept if the held value already belongs to the chosen kind, otherwise it
// starts at ten. Entry 7 with 25 held stores 25, but entry 8 with 25 held stores -10.
int Background_Kind_Stored(int entry, int held) {
  if (entry == 7) return held >= 2 ? held : 10;
  if (entry == 8) return held <= -6 ? held : -10;
  return entry >= 1 && entry <= 6 ? Kinds[entry - 1].nba : held;
}

void Background_Fill(const Editor_State& E, int p) {
  const auto& pat = E.Model.Pattern(p);
  wkit::WDialogRangeReal(Fourier_Window, 0, 100000);
  wkit::WDialogSpinnerStep(Fourier_Window, 0.5, 0.5);
  // The dependent fields all go off first and only those of the held kind come on again below, so
  // the result does not depend on their earlier state.
  state(Fourier_Window, false);
  state(Background_File, false);
  state(Browse, false);
  Put_Real_Field(Origin, pat.Bkpos, "(f10.3)");
  const int nba = signed_nba(pat);
  // An Nba that no button shows, such as -5, selects none here.
  if (const int e = Background_Kind_Entry(nba); e >= 1) wkit::WDialogPutRadioButton(Kinds[e - 1].button);
  if (nba == -2) {
    state(Fourier_Window, true);
    Put_Real_Field(Fourier_Window, pat.Window_Fourier, "(f10.2)");
  }
  if (nba == 1) {
    state(Background_File, true);
    state(Browse, true);
  }
  // Takes an error that the filling may have left, so that a later check does not meet it.
  wkit::take_dialog_error();
}

// Any field that is not one of the kind buttons is ignored, because no other field switches the
// dependent ones.
void Background_Field_Changed(int field) {
  for (const auto& k : Kinds)
    if (k.button == field) dependent_fields(chosen_entry());
}

bool Background_Store(Editor_State& E, int p) {
  auto& pat = E.Model.Pattern(p);
  // The origin may lie within ten times the upper limit of the pattern, but the bound is at least
  // a million: Thmax 160 gives 1000000, Thmax 200000 gives 2000000.
  const double span = std::max(1e6, static_cast<double>(std::abs(pat.Thmax)) * 10);
  // Starts from the held window, since the field is read only for entry 5. For the other kinds it
  // is disabled, and its content can't hold up OK.
  double origin = 0, window = pat.Window_Fourier;
  const int entry = chosen_entry();
  if (!Get_Real_Field(Origin, "The origin of the polynomial", -span, span, origin) ||
      (entry == 5 && !Get_Real_Field(Fourier_Window, "The number of points for the Fourier filter", 0, 100000, window)))
    return false;
  const auto before = std::tuple(pat.Bkpos, pat.Nba, pat.Nba_Sign, pat.Window_Fourier);
  pat.Bkpos = static_cast<float>(origin);
  // The held value has to be read before Nba and Nba_Sign are overwritten, as it decides the point
  // count for entries 7 and 8. A result of -10 is then split into 10 and -1; zero gets the sign 1.
  const int nba = Background_Kind_Stored(entry, signed_nba(pat));
  pat.Nba = std::abs(nba);
  pat.Nba_Sign = nba < 0 ? -1 : 1;
  if (entry == 5) pat.Window_Fourier = static_cast<float>(window);
  // Has to follow the new Nba, which says how many positions are needed.
  enough_points(pat);
  if (std::tuple(pat.Bkpos, pat.Nba, pat.Nba_Sign, pat.Window_Fourier) != before) E.Changed = true;
  return true;
}

void Excluded_Fill(const Editor_State& E, int p) {
  const auto& pat = E.Model.Pattern(p);
  wkit::WDialogColour(Region_Count, -1, 65535);
  // The limit grows with the pattern: 3 regions held give a maximum of 25, 28 held give 28.
  // std::clamp needs its lower bound not to exceed the upper one, so Max_Regions must not be
  // raised above IEXCL.
  wkit::WDialogRangeInteger(Region_Count, 0, std::clamp(pat.Nex, Max_Regions, Run_Model::IEXCL));
  wkit::WDialogTitle("Exclude Regions: Pattern " + fortran_io::write_I(p, 2));
  const int n = std::clamp(pat.Nex, 0, Run_Model::IEXCL);
  wkit::WDialogPutInteger(Region_Count, n);
  if (n == 0) {
    state(Region_Grid, false);
    return;
  }
  label_regions(n);
  // Copies the first n limits as doubles for the grid. Both vectors must hold at least n values,
  // as the iterators are not checked.
  const std::vector<double> low(pat.Excl_Low.begin(), pat.Excl_Low.begin() + n),
      high(pat.Excl_High.begin(), pat.Excl_High.begin() + n);
  wkit::WGridPutReal(Region_Grid, 1, low, n, "(f12.2)");
  wkit::WGridPutReal(Region_Grid, 2, high, n, "(f12.2)");
}

// A count of 0 only disables the grid and leaves its rows as they are; any other count enables it
// and sets rows and labels to match.
void Excluded_Count_Changed() {
  int n = 0;
  wkit::WDialogGetInteger(Region_Count, n);
  state(Region_Grid, n != 0);
  if (n != 0) label_regions(n);
}

bool Excluded_Store(Editor_State& E, int p) {
  auto& pat = E.Model.Pattern(p);
  int n = 0;
  wkit::WDialogGetInteger(Region_Count, n);
  if (n == 0) {
    if (pat.Nex != 0) E.Changed = true;
    // Only the count goes to 0. The limits stay in their vectors, and Nex alone says how many of
    // them apply.
    pat.Nex = 0;
    return true;
  }
  std::vector<double> low, high;
  // Discards an earlier error, so that the check after the two reads speaks only of the grid
  // cells.
  wkit::take_dialog_error();
  wkit::WGridGetReal(Region_Grid, 1, low, n);
  wkit::WGridGetReal(Region_Grid, 2, high, n);
  if (wkit::take_dialog_error() != wkit::DialogError::None) {
    Error_Box("Cells are undefined. Please check it!");
    wkit::WDialogSelect(Excluded_Regions_Page);
    return false;
  }
  // A region's limits in order: a lower limit above its upper one leaves nothing out.
  for (int i = 0; i < n; ++i)
    if (low[static_cast<std::size_t>(i)] > high[static_cast<std::size_t>(i)]) {
      Error_Box("Region " + std::to_string(i + 1) + ": the lower limit must not be above the upper limit");
      wkit::WDialogSelect(Excluded_Regions_Page);
      return false;
    }
  const auto before = std::tuple(pat.Nex, pat.Excl_Low, pat.Excl_High);
  pat.Nex = n;
  // The vectors grow but never shrink: with 5 limits held and n = 3 they keep 5, and the last two
  // stay untouched behind Nex.
  pat.Excl_Low.resize(static_cast<std::size_t>(std::max<int>(n, static_cast<int>(pat.Excl_Low.size()))));
  pat.Excl_High.resize(pat.Excl_Low.size());
  for (int i = 0; i < n; ++i) {
    pat.Excl_Low[static_cast<std::size_t>(i)] = static_cast<float>(low[static_cast<std::size_t>(i)]);
    pat.Excl_High[static_cast<std::size_t>(i)] = static_cast<float>(high[static_cast<std::size_t>(i)]);
  }
  // Compared after the conversion to float, so a cell that gives the stored number again does not
  // count as a change.
  if (std::tuple(pat.Nex, pat.Excl_Low, pat.Excl_High) != before) E.Changed = true;
  return true;
}

namespace {

void browse() {
  std::string name;
  // The extension is added only when the last part of the path has no dot. For "run.2/back" the
  // search starts at the slash, finds none and gives "run.2/back.bac".
  if (wkit::WSelectFile("Name of Background Data File|*.bac|", wkit::SelectOption::MustExist, name,
                        "Zandrovi Input Files") &&
      name.find('.', name.rfind('/') == std::string::npos ? 0 : name.rfind('/')) == std::string::npos)
    name += ".bac";
  // The page is selected again before the write, so that the name goes to its field.
  wkit::WDialogSelect(Background_Page);
  wkit::WDialogPutString(Background_File, name);
}

// One page's loop until OK (stored) or Cancel, then back to the Patterns dialog.
template <class Changed, class Store, class Button>
void run_page(int page, Changed changed, Store store, Button button) {
  // The filter accepts only messages of this page. A store that returns false refuses OK, so the
  // user can correct the field.
  Run_Page_Loop(page, [page](int d) { return d == page; }, changed, store, button);
  wkit::WDialogSelect(Patterns_Dialog);
}

}  // namespace

void Page_Background(Editor_State& E, int p) {
  // The dialog must be loaded before it is filled, because the filling writes straight to its
  // fields. Patterns count from 1.
  if (p < 1 || !wkit::WDialogLoad(Background_Page)) return;
  Background_Fill(E, p);
  run_page(
      Background_Page, [](int f) { Background_Field_Changed(f); }, [&] { return Background_Store(E, p); },
      [](int b) {
        if (b == Browse) browse();
      });
}

void Page_Excluded_Regions(Editor_State& E, int p) {
  if (p < 1 || !wkit::WDialogLoad(Excluded_Regions_Page)) return;
  Excluded_Fill(E, p);
  run_page(
      Excluded_Regions_Page,
      [](int f) {
        if (f == Region_Count) Excluded_Count_Changed();
      },
      [&] { return Excluded_Store(E, p); }, [](int) {});
}

std::vector<wkit::DialogTable> Background_Page_Tables() {
  wkit::DialogTable b;
  b.resource = Background_Page;
  b.title = "Background Information";
  b.help = "dialog_patbackground.htm";
  b.groups = {{1015, "Background Mode"}, {1, ""}};
  // The buttons come from the same table that the lookups use, so captions and entries can't drift
  // apart. One shared radio_group makes them exclusive.
  for (const auto& k : Kinds) {
    DialogField r = dialog_field(k.button, FieldKind::RadioButton, k.text, 1015);
    r.radio_group = 1;
    b.fields.push_back(r);
  }
  DialogField origin = dialog_field(Origin, FieldKind::Real, "Origin of the polynomial:", 1);
  origin.value = "0.000";
  DialogField window = dialog_field(Fourier_Window, FieldKind::Real, "Number of points taken for Fourier Filter:", 1);
  window.value = "0.00";
  DialogField file = dialog_field(Background_File, FieldKind::String, "", 1);
  file.width = 40;
  b.fields.insert(b.fields.end(), {origin, window, file, dialog_field(Browse, FieldKind::PushButton, "Browse...", 1, true),
                                   dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")});

  wkit::DialogTable x;
  x.resource = Excluded_Regions_Page;
  x.title = "Pattern_Exclude Regions";
  x.help = "dialog_patexcludereg.htm";
  DialogField count = dialog_field(Region_Count, FieldKind::Spinner, "Number of excluded Regions:");
  count.value = "0";
  DialogField grid = dialog_field(Region_Grid, FieldKind::Grid, "");
  grid.columns = {{wkit::GridColumnKind::Real, "Lower limit", 12, {}},
                  {wkit::GridColumnKind::Real, "Upper limit", 12, {}}};
  grid.rows = 0;
  // Room for the model's full number of regions, not just the 25 offered, since Excluded_Fill may
  // show more. The grid starts with no rows and label_regions sets them.
  grid.max_rows = Run_Model::IEXCL;
  grid.height = 8;
  x.fields = {count, grid, dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")};
  return {b, x};
}

}  // namespace Ovrin
