// Profile block of a phase in every pattern: scale, widths, cell, asymmetry,
// orientation, shift, size, strain and further parameters; the end of each
// pattern's block (cell constraints, reciprocal metric); propagation vectors
// and chiral fractions.
#include <algorithm>
#include <cmath>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/refinement_codes.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

using Run_Model::Phase_Pattern_Record;
using Run_Model::Phase_Record;

namespace {

// Reads the profile lines of one phase, pattern by pattern, into numbered parameter slots:
// Slots.Par takes the value and Slots.Code the code under the same slot number. For a pattern the
// phase contributes to, profile_lines runs first, then model_lines, then end_of_pattern;
// propagation_vectors follows once for the phase. The order of the reads is the file format, and
// models or counts taken from early lines decide which later lines are expected, so a read moved
// or left out shifts what follows. A helper returns false to stop the phase.
std::string pattern_of(std::size_t n) { return std::string(n, 'f'); }

// A value line into the slots, then (unless values_only) its code line.
bool slot_lines(Reader& r, Phase_Pattern_Record& pp, std::initializer_list<int> slots, bool values_only = false,
                std::size_t items = 0) {
  // With items above the number of slots, the line is read with that many numbers and the surplus
  // is dropped: four slots and six items store the first four.
  const std::size_t n = items ? items : slots.size();
  std::vector<float> v(n, 0.0f);
  std::vector<Target> t;
  // The targets point into v and serve both lines, so v must keep its size from here on.
  for (auto& x : v) t.push_back(&x);
  if (!read_data(r, pattern_of(n), t)) return false;
  std::size_t i = 0;
  for (int s : slots) pp.Slots.Par(s) = v[i++];
  if (values_only) return true;
  // Cleared so that an item the second read leaves untouched gives code 0 and not a copy of the
  // value.
  std::fill(v.begin(), v.end(), 0.0f);
  if (!read_data(r, pattern_of(n), t)) return false;
  i = 0;
  for (int s : slots) pp.Slots.Code(s) = v[i++];
  return true;
}

// Consecutive slots from first: a value line and its code line.
bool run_lines(Reader& r, Phase_Pattern_Record& pp, int first, int count) {
  std::vector<float> v(static_cast<std::size_t>(count));
  std::vector<Target> t;
  for (auto& x : v) t.push_back(&x);
  if (!read_data(r, pattern_of(v.size()), t)) return false;
  // Stored before the code line is read, because that read goes into the same buffer.
  for (int i = 0; i < count; ++i) pp.Slots.Par(first + i) = v[static_cast<std::size_t>(i)];
  if (!read_data(r, pattern_of(v.size()), t)) return false;
  for (int i = 0; i < count; ++i) pp.Slots.Code(first + i) = v[static_cast<std::size_t>(i)];
  return true;
}

// Value and code of each slot on one line.
bool value_code_line(Reader& r, Phase_Pattern_Record& pp, std::initializer_list<int> slots) {
  // Value and code alternate: slots 41 and 42 take four numbers in the order Par(41), Code(41),
  // Par(42), Code(42).
  std::vector<float> v(2 * slots.size());
  std::vector<Target> t;
  for (auto& x : v) t.push_back(&x);
  if (!read_data(r, pattern_of(v.size()), t)) return false;
  std::size_t i = 0;
  for (int s : slots) {
    pp.Slots.Par(s) = v[i++];
    pp.Slots.Code(s) = v[i++];
  }
  return true;
}

// Fills the first three of the four elements; the fourth keeps what it had.
bool vector_line(Reader& r, std::array<float, 4>& axis) {
  return read_data(r, "fff", {&axis[0], &axis[1], &axis[2]});
}

// Groups of consecutive slots: (count, first slot) value and code lines.
bool groups(Reader& r, Phase_Pattern_Record& pp, std::initializer_list<std::pair<int, int>> g) {
  // The pair gives the count first, while run_lines takes the first slot first: {6, 64} reads
  // slots 64 to 69, values on one line and codes on the next.
  for (auto [count, first] : g)
    if (!run_lines(r, pp, first, count)) return false;
  return true;
}

// Compares the cell just read, in slots 6 to 11, with the one after "CELL:" on the second line of
// the reflection file, and takes over the latter if they differ clearly. Only a file that cannot
// be opened is an error; without a readable cell the slots stay as they are.
bool cell_from_reflection_file(int n, Phase_Pattern_Record& pp) {
  const std::string name = text::rtrim(pp.Hkl_File);
  if (!fortran_io::open_unit(15, name, fortran_io::UnitMode::Read)) {
    set_error(100, {" => Error opening the file " + name + " when checking cell parameters", " Phase#" + I(n, 3)});
    return false;
  }
  std::string l1, l2;
  const bool two = fortran_io::read_line(15, l1) == 0 && fortran_io::read_line(15, l2) == 0;
  fortran_io::close_unit(15);
  const auto c = l2.find("CELL:");
  if (!two || c == std::string::npos) return true;
  std::array<float, 6> cell{};
  if (!free_read(l2.substr(c + 5), {&cell[0], &cell[1], &cell[2], &cell[3], &cell[4], &cell[5]})) return true;
  float diff = 0.0f;
  for (int j = 0; j < 6; ++j) diff += std::abs(pp.Slots.Par(6 + j) - cell[static_cast<std::size_t>(j)]);
  // The sum mixes lengths and angles. Six differences of 0.5 give 3.0 and keep the typed cell; a
  // single difference of 5 replaces all six values.
  if (diff > 4.0f)
    for (int j = 0; j < 6; ++j) pp.Slots.Par(6 + j) = cell[static_cast<std::size_t>(j)];
  return true;
}

// Steps 1 to 14 of a pattern's block.
bool profile_lines(Reader& r, int n, int k) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  const auto& pat = m.Pattern(k);
  // Chooses between two line layouts. The ii layout has its own scale and second lines, carries no
  // strain or size model, and leaves this method early, after the cell.
  const bool ii = std::abs(pp.Irf) == 4 || m.Cry == 4;
  const int npr = pp.Npr_Phase;
  auto& s = pp.Slots;
  if (ii) {
    ph.Strain_Model = 0;
    std::array<float, 6> v{};
    // With domains the line has six items, and Num_ScaleFact keeps the value it had before.
    if (ph.N_Domains != 0) {
      if (!read_data(r, "ffffff", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]})) return false;
    } else if (!read_data(r, "ffffffi", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &pp.Num_ScaleFact})) {
      return false;
    }
    // The sixth number goes to slot 12, because slots 6 to 11 belong to the cell.
    const int sl[6] = {1, 2, 3, 4, 5, 12};
    for (int i = 0; i < 6; ++i) s.Par(sl[i]) = v[static_cast<std::size_t>(i)];
    if (!read_data(r, "ffffff", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]})) return false;
    for (int i = 0; i < 6; ++i) s.Code(sl[i]) = v[static_cast<std::size_t>(i)];
  } else {
    std::array<float, 6> v{};
    if (!read_data(r, "ffffffi", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &ph.Strain_Model})) return false;
    // Order on the line against slot number: the second number goes to slot 17, the third to slot
    // 2. The code line uses the same table.
    const int sl[6] = {1, 17, 2, 18, 19, 20};
    for (int i = 0; i < 6; ++i) s.Par(sl[i]) = v[static_cast<std::size_t>(i)];
    // The typed value of slot 17 is dropped for these profile numbers; for 5 it is raised to at
    // least 1.0e-5, so it cannot be zero or negative there.
    if (npr < 4 || npr == 7) s.Par(17) = 0.0f;
    if (npr == 5 && s.Par(17) < 1.0e-5f) s.Par(17) = 1.0e-5f;
    if (!read_data(r, "ffffff", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]})) return false;
    for (int i = 0; i < 6; ++i) s.Code(sl[i]) = v[static_cast<std::size_t>(i)];
    // The code line has to be read whatever the profile number, but below 4 the codes of slots 17
    // to 20 have no effect.
    if (npr < 4)
      for (int sl2 = 17; sl2 <= 20; ++sl2) s.Code(sl2) = 0.0f;
  }
  const bool irf4 = std::abs(pp.Irf) == 4;
  // Above 6 a further value and code line fill slots 20 to 25, above 12 another pair fills 26 to
  // 31. A Num_ScaleFact of 14 therefore reads both pairs.
  if (pp.Num_ScaleFact > 6 || (ph.N_Domains > 6 && irf4)) {
    if (!run_lines(r, pp, 20, 6)) return false;
    if (pp.Num_ScaleFact > 12 || ph.N_Domains > 12) {
      if (!run_lines(r, pp, 26, 6)) return false;
      if ((pp.Num_ScaleFact > 18 || ph.N_Domains > 18) && !slot_lines(r, pp, {32, 33, 34, 36, 37, 38})) return false;
    }
  }
  if (std::abs(ph.Jbt) == 2 && pat.Uni == 1) s.Par(17) = s.Code(17) = 0.0f;
  if (ii) {
    ph.Size_Model = 0;
    std::array<float, 7> v{};
    if (!read_data(r, "fffffffi", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &ph.Ext_Model})) return false;
    for (int i = 0; i < 7; ++i) s.Par(13 + i) = v[static_cast<std::size_t>(i)];
    if (!read_data(r, "fffffff", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]})) return false;
    for (int i = 0; i < 7; ++i) s.Code(13 + i) = v[static_cast<std::size_t>(i)];
    // A code on slot 13 needs a model: Ext_Model 0 becomes 1, while a model given in the file is
    // kept.
    if (std::abs(s.Code(13)) > 0.001f && ph.Ext_Model == 0) ph.Ext_Model = 1;
  } else {
    std::array<float, 7> v{};
    if (!read_data(r, "fffffffi", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &ph.Size_Model})) return false;
    const int sl[7] = {3, 4, 5, 15, 16, 34, 51};
    float sum = 0.0f;
    for (int i = 0; i < 7; ++i) {
      s.Par(sl[i]) = v[static_cast<std::size_t>(i)];
      sum += std::abs(v[static_cast<std::size_t>(i)]);
    }
    // The sum runs over all seven numbers, so one nonzero entry, even the last (slot 51), is
    // enough to pass. All zeros are accepted only if Res is not 0.
    if (sum < 1.0e-6f && pat.Res == 0) {
      set_error(100, {" Zero half-width parameters for phase" + I(n, 2) + " and NO resolution-file provided! ",
                      " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."});
      return false;
    }
    if (!read_data(r, "fffffff", {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]})) return false;
    for (int i = 0; i < 7; ++i) s.Code(sl[i]) = v[static_cast<std::size_t>(i)];
  }
  if (!irf4 && (npr == 11 || pat.Uni == 1) && !run_lines(r, pp, 46, 5)) return false;
  {
    std::array<float, 6> c{};
    if (!read_data(r, "ffffff", {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]})) return false;
    for (int j = 0; j < 6; ++j) s.Par(6 + j) = c[static_cast<std::size_t>(j)];
    // The text from "#" on is taken while r.line still holds the cell line, before the codes are
    // read. Cell_Info belongs to the phase, so pattern 1 alone sets it; a phase that does not
    // contribute to pattern 1 gets none here.
    if (const auto h = r.line.find('#'); h != std::string::npos && k == 1) ph.Cell_Info = text::fit(r.line.substr(h), 80);
    if (std::abs(ph.Jbt) == 3 && text::len_trim(pp.Hkl_File) != 0 && !cell_from_reflection_file(n, pp)) return false;
    c = {};
    if (!read_data(r, "ffffff", {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]})) return false;
    for (int j = 0; j < 6; ++j) s.Code(6 + j) = c[static_cast<std::size_t>(j)];
  }
  if (ii) {
    // The cell code line is part of the layout and must be read, but its codes are dropped, so the
    // cell carries no codes in this layout.
    for (int sl = 6; sl <= 11; ++sl) s.Code(sl) = 0.0f;
    // The && chain follows the order of the lines in the file and stops at the first failed read.
    return run_lines(r, pp, 35, 5) && (!pat.Ratio_Neg || run_lines(r, pp, 43, 3)) &&
           (!(npr == 4 || npr > 7) || value_code_line(r, pp, {41, 42}));
  }
  // Profile 7 has slots 41 and 42 on this line, eight numbers in all; other profiles that use them
  // read them at the end of the method.
  if (npr == 7) {
    if (!slot_lines(r, pp, {12, 13, 14, 35, 36, 37, 41, 42})) return false;
    if (pat.Uni == 1)
      for (int sl : {14, 35, 36, 37, 41, 42}) s.Par(sl) = s.Code(sl) = 0.0f;
  } else if (!slot_lines(r, pp, {12, 13, 14, 35, 36, 37})) {
    return false;
  }
  // Six numbers stand on each of the two lines, but only the first four have a slot.
  if (pat.Uni == 1 && npr == 10 && !slot_lines(r, pp, {60, 61, 62, 63}, false, 6)) return false;
  if (pp.Ph_Shift != 0 && !run_lines(r, pp, 95, 3)) return false;
  if (pat.Nor == 1) {
    // Zero and negative values also become 1.
    if (s.Par(12) < 1.0e-5f) s.Par(12) = 1.0f;
  } else if (pat.Nor == 2 || pat.Nor == 3) {
    if (!read_data(r, "ii", {&pp.Naxes, &pp.N_Int_steps})) return false;
    if (pp.N_Int_steps == 0 && pat.Nor == 3) pp.N_Int_steps = 20;
    // Must precede the loop. Axis ax uses slots 83 + 2 ax and 84 + 2 ax, so five axes fill 85 to
    // 94; a sixth would take 95 and 96, which the Ph_Shift lines above fill.
    if (pp.Naxes > 5) {
      set_error(-2, {"  Maximum 5 preferred orientation directions"});
      return false;
    }
    for (int ax = 1; ax <= pp.Naxes; ++ax) {
      auto& d = pp.Pref_hkl[static_cast<std::size_t>(ax - 1)];
      if (!read_data(r, "fffffff",
                     {&d[0], &d[1], &d[2], &s.Par(83 + 2 * ax), &s.Code(83 + 2 * ax), &s.Par(84 + 2 * ax),
                      &s.Code(84 + 2 * ax)}))
        return false;
      if (s.Par(83 + 2 * ax) < 1.0e-5f) s.Par(83 + 2 * ax) = 1.0f;
    }
    // The second parameter of the last axis carries no code, whatever the file says: with three
    // axes that is slot 90.
    if (pp.Naxes > 0) s.Code(84 + 2 * pp.Naxes) = 0.0f;
  }
  if (pat.Ratio_Neg == 1 && !run_lines(r, pp, 43, 3)) return false;
  if ((npr == 4 || npr > 7) && !value_code_line(r, pp, {41, 42})) return false;
  return true;
}

// Peak-shift, size, strain and further-parameter lines.
bool model_lines(Reader& r, int n, int k) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  // Slots 38 to 40 and ModS come first, since ModS decides which lines follow: an axis for 1 and
  // -1, groups of slots for 101 to 114 and -102, a list of conditions for -2 to -10. Values such
  // as 0 add no lines.
  if (ph.Sol == 1) {
    std::array<float, 3> v{};
    if (!read_data(r, "fffi", {&v[0], &v[1], &v[2], &ph.ModS})) return false;
    for (int i = 0; i < 3; ++i) pp.Slots.Par(38 + i) = v[static_cast<std::size_t>(i)];
    if (!read_data(r, "fff", {&v[0], &v[1], &v[2]})) return false;
    for (int i = 0; i < 3; ++i) pp.Slots.Code(38 + i) = v[static_cast<std::size_t>(i)];
    const int ms = ph.ModS;
    if (ms == 1 || ms == -1) {
      if (!vector_line(r, ph.Shift_Axis)) return false;
    } else if (ms == -102 || (ms >= 101 && ms <= 114)) {
      bool good = true;
      // 102 and -102 have the same lines; the other cases are positive.
      switch (std::abs(ms) == 102 ? 102 : ms) {
        case 101: good = groups(r, pp, {{6, 64}, {5, 70}, {5, 75}, {5, 80}}); break;
        case 102: good = groups(r, pp, {{4, 64}, {5, 70}, {4, 75}}); break;
        case 103: good = groups(r, pp, {{3, 64}, {6, 70}}); break;
        case 104: case 105: case 106: case 107: good = groups(r, pp, {{2, 64}, {4, 70}}); break;
        case 113: case 114: good = groups(r, pp, {{1, 64}, {2, 70}}); break;
        default: good = groups(r, pp, {{2, 64}, {3, 70}}); break;
      }
      if (!good) return false;
    } else if (ms >= -10 && ms <= -2) {
      // The negative model number is the number of conditions: -3 reads three lines, with value
      // and code in slots 64 to 66.
      ph.Shift_Cond.assign(static_cast<std::size_t>(-ms), {});
      for (int c = 1; c <= -ms; ++c) {
        auto& sc = ph.Shift_Cond[static_cast<std::size_t>(c - 1)];
        if (!read_data(r, "iiiiiff",
                       {&sc[0], &sc[1], &sc[2], &sc[3], &sc[4], &pp.Slots.Par(63 + c), &pp.Slots.Code(63 + c)}))
          return false;
      }
    } else if (ms < -10) {
      set_error(100, {" Too many shift conditions! "});
      return false;
    }
  }
  // The size and strain models were read, or set to 0, by profile_lines for this pattern, so these
  // tests hold only after it has run.
  const int str = ph.Str, sm = ph.Size_Model, st = ph.Strain_Model;
  if (str <= 1 || str == 4) {
    if (std::abs(sm) == 1) {
      if (!vector_line(r, ph.Platelet_Axis)) return false;
    } else if (sm >= -9 && sm <= -2) {
      ph.N_Size_Cond_Zero = 0;
      // As with the shifts, -4 means four conditions, here in slots 51 to 54. The first one
      // overwrites slot 51, which the width line has already filled.
      ph.Size_Cond.assign(static_cast<std::size_t>(-sm), {});
      ph.Size_Add_Cond.assign(static_cast<std::size_t>(-sm), {});
      for (int c = 1; c <= -sm; ++c) {
        auto& a = ph.Size_Add_Cond[static_cast<std::size_t>(c - 1)];
        auto& sc = ph.Size_Cond[static_cast<std::size_t>(c - 1)];
        if (!read_data(r, "iiifffffff",
                       {&a[0], &a[1], &a[2], &sc[0], &sc[1], &sc[2], &sc[3], &sc[4], &pp.Slots.Par(50 + c),
                        &pp.Slots.Code(50 + c)}))
          return false;
        // Counts the conditions whose first three real numbers are all exactly zero.
        if (sc[0] == 0.0f && sc[1] == 0.0f && sc[2] == 0.0f) ++ph.N_Size_Cond_Zero;
      }
    } else if (std::abs(sm) >= 15 && sm != 30) {
      // Model 30 is left out of this branch because its six values at slot 51 are read further
      // down; taking it here too would consume two lines too many.
      if (!run_lines(r, pp, 51, 6)) return false;
      if ((std::abs(sm) == 15 || std::abs(sm) == 16 || std::abs(sm) == 21) && !run_lines(r, pp, 57, 3)) return false;
    }
  }
  if (str == 0) {
    if (st == 7) {
      if (!vector_line(r, ph.Strain_Axis)) return false;
    } else if (st > 8 && !run_lines(r, pp, 21, 5)) {
      return false;
    }
  }
  if ((str == 2 || sm == 30) && !run_lines(r, pp, 51, 6)) return false;
  if (std::abs(str) == 1 || str == 4) {
    // Without a strain model twelve consecutive coefficients follow, slots 21 to 32, as two pairs
    // of lines.
    if (st == 0) {
      if (!run_lines(r, pp, 21, 6) || !run_lines(r, pp, 27, 6)) return false;
    } else {
      if (str == -1 && !run_lines(r, pp, 51, 6)) return false;
      const bool h = str == 4;
      bool good = true;
      // The strain model fixes how many lines follow. Model 1 with Str 1 reads slots 18 to 22, 23
      // to 27 and 28 to 32; with Str 4 the last group is absent. A model without a case reads
      // nothing.
      switch (st) {
        case -2: case 2: good = groups(r, pp, {{5, 18}, {4, 23}}); break;
        case 1: good = h ? groups(r, pp, {{5, 18}, {5, 23}}) : groups(r, pp, {{5, 18}, {5, 23}, {5, 28}}); break;
        case 3: good = groups(r, pp, {{6, 18}}); break;
        case 4: case 5: case 6: case 7:
          good = h ? groups(r, pp, {{4, 18}, {4, 22}}) : groups(r, pp, {{4, 18}});
          break;
        case 8: case 9: case 10: case 11: case 12:
          good = h ? groups(r, pp, {{4, 18}, {4, 22}}) : groups(r, pp, {{3, 18}});
          break;
        case 13: case 14: good = groups(r, pp, {{5, 18}}); break;
        default: break;
      }
      if (!good) return false;
    }
  } else if (str == 3) {
    if (!run_lines(r, pp, 51, 6) || !run_lines(r, pp, 21, 6) || !run_lines(r, pp, 27, 6)) return false;
  }
  if (st != 0 && pp.Npr_Phase >= 7 && !value_code_line(r, pp, {33})) return false;
  if (ph.Furth != 0 && std::abs(ph.Jbt) == 4) {
    ph.Further_Name.assign(static_cast<std::size_t>(std::max(ph.Furth, 0)), std::string());
    // Room is made before the loop, which passes addresses of slots beyond 97 to read_data. Three
    // further parameters use slots 98 to 100, and Last_Par_Slot becomes 100.
    pp.Slots.Reserve(97 + ph.Furth);
    for (int f = 1; f <= ph.Furth; ++f)
      if (!read_data(r, "9ff", {&ph.Further_Name[static_cast<std::size_t>(f - 1)], &pp.Slots.Par(97 + f),
                                &pp.Slots.Code(97 + f)}))
        return false;
    ph.Last_Par_Slot = 97 + ph.Furth;
  }
  return true;
}

// The special reflections of phase n in pattern k: indices, propagation
// vector and five value/code pairs each, into their own parameter slots.
bool Read_Special_Reflections(Reader& r, int n, int k) {
  Control_File_Model& m = r.m;
  Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  pp.Spec_Hkl.assign(static_cast<std::size_t>(std::max(pp.Nsp_Ref, 0)), {});
  // The index table of special reflections counts once in the memory total:
  // room for max(200, Nsp_Ref) entries of 16 bytes for every phase and pattern.
  auto& counted = m.Arrays.counted;
  if (pp.Nsp_Ref > 0 && std::none_of(counted.begin(), counted.end(), [](const auto& c) { return c.first == "Spec_Hkl"; })) {
    // With 10 special reflections, 2 phases and 3 patterns this is 16 * 200 * 2 * 3 = 19200 bytes.
    // The 64-bit factor comes first so that the product is not formed in int.
    const std::int64_t bytes = 16LL * std::max(200, pp.Nsp_Ref) * std::max(m.Nph, 1) * std::max(m.Npatt, 1);
    counted.emplace_back("Spec_Hkl", bytes);
    m.Allocated_Memory += bytes;
  }
  for (int j = 1; j <= pp.Nsp_Ref; ++j) {
    auto& e = pp.Spec_Hkl[static_cast<std::size_t>(j - 1)];
    const int c = m.Special_Slot(n, k, j);
    auto& s = pp.Slots;
    // A reflection owns slots c to c + 4; they must exist before their addresses are taken below.
    s.Reserve(c + 4);
    if (!read_data(r, "iiiiffffffffff", {&e[0], &e[1], &e[2], &e[3], &s.Par(c), &s.Code(c), &s.Par(c + 1),
                                         &s.Code(c + 1), &s.Par(c + 2), &s.Code(c + 2), &s.Par(c + 3),
                                         &s.Code(c + 3), &s.Par(c + 4), &s.Code(c + 4)}))
      return false;
  }
  return true;
}

// Turns the cell in slots 6 to 11 into the metric once the pattern's lines are read. From here on
// these slots no longer hold lengths and angles; the constrained cell is kept in Phase_Cell.
// Running this twice for a pattern would treat the metric as a cell. The special reflections come
// last because their lines follow the block.
bool end_of_pattern(Reader& r, int n, int k) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  Main_Codes::Cell_Work cw;
  for (int j = 0; j < 6; ++j) cw.Cell[static_cast<std::size_t>(j)] = pp.Slots.Par(6 + j);
  if (!Main_Codes::Apply_Cell_Constraints(m, n, k, cw)) {
    set_error(100, {" Bad cell parameters  -> Phase#" + I(n, 3) + "  Pattern#" + I(k, 3)});
    return false;
  }
  pp.Phase_Cell = cw.Cell;
  const int a = std::abs(ph.Jbt);
  // For these phase types a cell with angles 90, 90, 120 and a code on slot 11 is given Laue
  // number 10, unless it already lies in 8 to 12.
  if ((a == 1 || a == 5 || a == 10 || a == 15) && !(ph.Laue >= 8 && ph.Laue <= 12) &&
      std::abs(cw.Cell[3] - 90) + std::abs(cw.Cell[4] - 90) + std::abs(cw.Cell[5] - 120) < 0.001f &&
      std::abs(pp.Slots.Code(11)) > 0.5f)
    ph.Laue = 10;
  const auto& M = cw.Metric;
  // Slots 6 to 8 take the diagonal, and 9 to 11 the elements 23, 13 and 12, in the order of the
  // three angles they replace.
  pp.Slots.Par(6) = M[0][0];
  pp.Slots.Par(7) = M[1][1];
  pp.Slots.Par(8) = M[2][2];
  pp.Slots.Par(9) = M[1][2];
  pp.Slots.Par(10) = M[0][2];
  pp.Slots.Par(11) = M[0][1];
  Run_Model::Set_Axis_Lengths(m, n, k);
  return Read_Special_Reflections(r, n, k);
}

// Reads a value line and a code line for each vector; a count of zero or below reads nothing. Only
// |Jbt| 1 goes on to the chiral part.
bool propagation_vectors(Reader& r, int n) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  if (ph.Nvk <= 0) return true;
  ph.Kvec.assign(static_cast<std::size_t>(ph.Nvk), {});
  ph.Kvec_Code.assign(static_cast<std::size_t>(ph.Nvk), {});
  ph.Kvec_Num.assign(static_cast<std::size_t>(ph.Nvk), {});
  for (int v = 0; v < ph.Nvk; ++v) {
    auto& k = ph.Kvec[static_cast<std::size_t>(v)];
    auto& c = ph.Kvec_Code[static_cast<std::size_t>(v)];
    if (!read_data(r, "fff", {&k[0], &k[1], &k[2]}) || !read_data(r, "fff", {&c[0], &c[1], &c[2]})) return false;
  }
  if (std::abs(ph.Jbt) != 1) return true;
  ph.Chiral_Flag = false;
  const std::string latt = ph.SpG.Lattice_Symbol.empty() ? std::string("P") : ph.SpG.Lattice_Symbol;
  // One vector that is not equivalent to its negative is enough to set the flag.
  for (const auto& k : ph.Kvec)
    if (!TELK_Propagation_Vectors::K_Equiv_Minus_K(k, latt)) {
      ph.Chiral_Flag = true;
      break;
    }
  if (ph.Chiral_Flag) {
    if (ph.Nvk == 1 && ph.K_Equiv_Flag == "N") {
      set_error(-2, {"  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!"});
      return false;
    }
    std::string l;
    // Looks ahead one line. Chiral_Flag stays true only if that line holds "Chiral"; otherwise the
    // line is given back for the next reader, and at the end of the file nothing needs giving
    // back.
    if (read_whole(r, l, false) != 0) {
      ph.Chiral_Flag = false;
    } else if (l.find("Chiral") != std::string::npos) {
      consume(r, l);
      // Runs over all patterns, also those the phase does not contribute to, so the file needs a
      // line for each.
      for (int k = 1; k <= m.Npatt; ++k)
        if (!value_code_line(r, m.In_Pattern(n, k), {39})) return false;
    } else {
      ph.Chiral_Flag = false;
      step_back(r);
    }
  }
  for (int k = 1; k <= m.Npatt; ++k)
    if (m.In_Pattern(n, k).Irf == 0) m.In_Pattern(n, k).Irf = -1;
  return true;
}

}  // namespace

void Read_Phase_Profile(Reader& r, int n) {
  Control_File_Model& m = r.m;
  // Patterns without a contribution have no lines in the file and are skipped. After a failed read
  // the place in the file is no longer known, so the rest of the phase is left unread.
  for (int k = 1; k <= m.Npatt; ++k) {
    if (m.In_Pattern(n, k).Phase_Contrib == 0) continue;
    if (!profile_lines(r, n, k) || !model_lines(r, n, k) || !end_of_pattern(r, n, k)) return;
  }
  propagation_vectors(r, n);
}

}  // namespace Pcr_Reader::detail
