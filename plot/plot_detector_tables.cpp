// Dialogs and toolbar of the detector window: the detector panel (165),
// the reading progress (166), the UB matrix (181) and the toolbar (30107).
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot/plot_detector.h"

namespace cardomex {

// Describes to wkit the dialogs and the toolbar used by the detector window; it opens nothing and
// reads no data. Small lambdas turn short argument lists into DialogField values, and the fields
// that need options, ranges or a start value are completed as named locals. Those locals are then
// listed in screen order among the simpler fields, and the finished lists go to register_dialogs
// and register_toolbars in one call each. Register_Tables calls this function, which, unlike
// Register_Ops_Tables, has no guard against a second run.
void Register_Detector_Tables() {
  using wkit::DialogField;
  using wkit::FieldKind;
  auto f = [](int id, FieldKind k, const std::string& caption, int group, bool same_row = false) {
    return wkit::dialog_field(id, k, caption, group, same_row);
  };
  auto button = [&](int id, const std::string& caption, int group, bool same_row = false) {
    return f(id, FieldKind::PushButton, caption, group, same_row);
  };
  // Starts from the common field and overrides the width afterwards, because f has no width
  // parameter. Display Frames passes 5 in place of the default 6.
  auto integer = [&](int id, const std::string& caption, int group, bool same_row = false, int width = 6) {
    DialogField d = f(id, FieldKind::Integer, caption, group, same_row);
    d.width = width;
    return d;
  };
  auto text = [&](int id, const std::string& caption, int group, int width = 18) {
    DialogField d = f(id, FieldKind::String, caption, group);
    d.width = width;
    return d;
  };
  DialogField instruments = f(1577, FieldKind::OptionList, "Instrument:", 1);
  instruments.options = {"*** Select Instrument ***", "Halvik", "Zorna", "Kelvo", "Pemrid", "Quastel", "Lunvaro",
                         "2D_MATRIX"};
  instruments.value = "1";
  DialogField cycle = f(1627, FieldKind::OptionList, "Cycle:", 2, true);
  cycle.options = {"1", "2", "3", "4", "5", "6", "7", "---"};
  // The value of an option list is a position counted from 1, not the text: 8 selects the eighth
  // entry, "---", so no cycle is preselected. An entry inserted before it would mean raising this
  // number.
  cycle.value = "8";
  DialogField year = f(1626, FieldKind::OptionList, "Year:", 2);
  year.options = {"----"};
  year.value = "1";
  DialogField space = f(1648, FieldKind::OptionList, "Coordinates:", 5);
  space.options = {"Detector Space", "Reciprocal Space"};
  space.value = "1";
  DialogField initial = integer(1580, "Numor initial:", 3);
  // 2147483647 is the largest signed 32-bit integer, so the range excludes negative numors and
  // little else.
  initial.has_range = true, initial.min = 0, initial.max = 2147483647;
  DialogField final_numor = integer(1581, "Numor final:", 3, true);
  final_numor.has_range = true, final_numor.min = 0, final_numor.max = 2147483647;
  DialogField from = f(1582, FieldKind::Spinner, "Read Numors from:", 3);
  DialogField to = f(1583, FieldKind::Spinner, "to:", 3, true);
  from.has_range = to.has_range = true;
  // Both spinners get the same upper limit; their lower limit is not set here and keeps the
  // DialogField default.
  from.max = to.max = 2147483647;
  DialogField lamp = f(1592, FieldKind::Label, "  \u25cf  ", 3, true);
  // The three view buttons share radio group 1, which makes them exclusive, and sit in frame 5
  // beside the coordinate list.
  auto radio = [&](int id, const std::string& caption, bool same_row) {
    DialogField d = f(id, FieldKind::RadioButton, caption, 5, same_row);
    d.radio_group = 1;
    return d;
  };
  DialogField lview = radio(1651, "L-View", true);
  // For a radio button the value 1 means selected, not a position as in the option lists, so the
  // panel starts on L-View.
  lview.value = "1";
  // The braces copy the named fields, so a change made to one of them below this point would not
  // reach the panel. The order here is the order on screen, and same_row keeps a field on the row
  // of the one before it.
  std::vector<DialogField> panel{
      instruments,
      f(1656, FieldKind::CheckBox, "Load instrument settings", 1),
      text(1657, "Instrument file:", 1, 14),
      button(1658, "...", 1, true),
      integer(1620, "Numor:", 2),
      year,
      cycle,
      button(1628, "Search", 2, true),
      text(1579, "Data directory:", 3, 14),
      button(1578, "...", 3, true),
      initial,
      final_numor,
      from,
      to,
      lamp,
      button(1584, "Read", 3, true),
      button(2023, "|<", 4),
      button(2017, "<-", 4, true),
      integer(1585, "Display Numor", 4, true),
      button(2019, "->", 4, true),
      button(2021, ">|", 4, true),
      button(2022, "<<", 4),
      button(2016, "<", 4, true),
      integer(1586, "Display Frames", 4, true, 5),
      button(2018, ">", 4, true),
      button(2020, ">>", 4, true),
      button(2024, "^", 4, true),
      text(1587, "Header:", 4),
      text(1588, "Title:", 4),
      text(1641, "Reflection:", 4),
      text(1589, "Angles:", 4, 28),
      integer(1596, "N. Frames:", 4),
      text(1591, "Wavelength:", 4, 10),
      text(1590, "Scan Type:", 4, 10),
      space,
      radio(1649, "H-View", false),
      radio(1650, "K-View", true),
      lview,
      button(1652, "Accept View", 5),
      button(1653, "Projection", 5, true),
      button(1654, "Read UB-matrix", 5, true),
      button(1597, "Preferences", 6),
  };
  DialogField progress = f(1595, FieldKind::Progress, "", 0);
  // The range 0 to 100 makes the bar's value a percentage, matching the three labels under it.
  progress.has_range = true, progress.min = 0, progress.max = 100;
  std::vector<DialogField> reading{progress, f(1, FieldKind::Label, "0%", 0), f(2, FieldKind::Label, "50%", 0, true),
                                   f(3, FieldKind::Label, "100%", 0, true)};
  DialogField ub = f(1655, FieldKind::TextBox, "", 0);
  ub.height = 4, ub.width = 34;
  std::vector<DialogField> ub_fields{
      f(10, FieldKind::Label, "Busing-Levy UB-matrix (you may paste the matrix from an editor)", 0), ub,
      f(11, FieldKind::Label, "The components of a*, b* and c* with respect to Cartesian axes are the columns of the matrix",
        0),
      button(1, "OK", 0), button(2, "Cancel", 0, true)};
  // The frame numbers must match the group arguments given above; the fields of dialogs 166 and
  // 181 use group 0 and therefore need no frame titles.
  wkit::register_dialogs({{165,
                           "Detector panel",
                           {{1, "Instrument"}, {2, "Search a numor"}, {3, "Numors of the data directory"},
                            {4, "Numor information"}, {5, "View"}, {6, "Plot"}},
                           panel},
                          {166, "Reading Numors...", {}, reading},
                          {181, "Reading UB-Matrix", {}, ub_fields}});
  // If ZANDROVI is not set, value_or supplies an empty string and the prefix is just
  // /Images/cardomex/.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/cardomex/";
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, true, images); };
  wkit::register_toolbars({{30107,
                            24,
                            {b(40189, "Contour Plot"), b(40190, "Omega Scan"), wkit::toolbar_separator(),
                             b(40181, "Cross Section Plot"), b(40182, "3D Plot"), wkit::toolbar_separator(),
                             b(40183, "Linear intensity scale"), b(40184, "Root square intensity scale"),
                             b(40185, "Logarithimic intensity scale"), wkit::toolbar_separator(),
                             b(40186, "rectangle select"), b(40187, "line select")}}});
}

}  // namespace cardomex
