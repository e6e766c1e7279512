/*
 * Gives checked access to the run's pattern, phase and atom records, which are numbered from 1,
 * and works out the offsets, axis lengths and start values that depend on them. Two kinds of
 * access meet here: the growing kind extends a vector up to a fixed limit, while the const kind
 * accepts only what is already stored. Either one ends the program on a bad index instead of
 * returning an error. Size_Records makes the tables at least as large as the counts in the model,
 * and Init_Control_Model replaces the whole model while carrying over a chosen set of its fields.
 */
#include "main/model/control_model.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace Run_Model {

namespace {

// An index outside its fixed limit is a fault of the calling code, never of
// the file (the reader checks the file's counts before it uses them).
[[noreturn]] void index_fault(const char* what, int index, int limit) {
  std::cerr << " => Internal error: " << what << " index " << index << " outside 1.." << limit << std::endl;
  std::abort();
}

// Growing may reallocate the vector, so a reference obtained earlier from the same vector must not
// be used after a call with a higher index.
template <class T>
T& grown(std::vector<T>& v, int i, int limit, const char* what) {
  if (i < 1 || i > limit) index_fault(what, i, limit);
  if (static_cast<int>(v.size()) < i) v.resize(static_cast<std::size_t>(i));
  return v[static_cast<std::size_t>(i - 1)];
}

// The limit here is the current size, so an empty vector faults on every index.
template <class T>
const T& existing(const std::vector<T>& v, int i, const char* what) {
  if (i < 1 || i > static_cast<int>(v.size())) index_fault(what, i, static_cast<int>(v.size()));
  return v[static_cast<std::size_t>(i - 1)];
}

}  // namespace

// The three arrays are resized together so that one slot number is valid in all of them; new slots
// start at zero.
void Slot_Table::grow(int s) {
  if (s < 1 || s > limit_) index_fault("parameter slot", s, limit_);
  if (s > Size()) {
    par_.resize(static_cast<std::size_t>(s), 0.0f);
    code_.resize(static_cast<std::size_t>(s), 0.0f);
    num_.resize(static_cast<std::size_t>(s), 0);
  }
}

Control_File_Model::Control_File_Model() = default;

Pattern_Record& Control_File_Model::Pattern_Grown(int k) { return grown(patterns, k, NPATT, "pattern"); }
Phase_Record& Control_File_Model::Phase_Grown(int n) { return grown(phases, n, NPHT, "phase"); }
Phase_Pattern_Record& Control_File_Model::In_Pattern_Grown(int n, int k) {
  // Rows grow one by one, so two phases can hold different numbers of patterns until Size_Records
  // evens them out.
  auto& row = grown(in_pattern, n, NPHT, "phase");
  return grown(row, k, NPATT, "pattern");
}
Atom_Record& Control_File_Model::Atom_Grown(int i) { return grown(atoms, i, NATS, "atom"); }
const Pattern_Record& Control_File_Model::Pattern_Fault(int k) const { return existing(patterns, k, "pattern"); }
const Phase_Record& Control_File_Model::Phase_Fault(int n) const { return existing(phases, n, "phase"); }
const Phase_Pattern_Record& Control_File_Model::In_Pattern_Fault(int n, int k) const {
  return existing(existing(in_pattern, n, "phase"), k, "pattern");
}
const Atom_Record& Control_File_Model::Atom_Fault(int i) const { return existing(atoms, i, "atom"); }

// Counts the atoms of the phases before n. With Nat of 4, 3 and 5, phase 3 gives 7; an n past the
// last phase gives the total.
int Control_File_Model::Atom_Offset(int n) const {
  int c = 0;
  for (int p = 1; p < n && p <= Phase_Count(); ++p) c += phases[static_cast<std::size_t>(p - 1)].Nat;
  return c;
}

// Each special reflection takes five slots, laid out phase by phase after Last_Par_Slot. With
// Last_Par_Slot 100, three reflections in earlier phases and j = 2, the result is 100 + 5 * 4 + 1
// = 121.
int Control_File_Model::Special_Slot(int n, int k, int j) const {
  int s = 0;
  for (int p = 1; p < n && p <= Phase_Count(); ++p) s += In_Pattern(p, k).Nsp_Ref;
  return Phase(n).Last_Par_Slot + 5 * (s + j - 1) + 1;
}

// Only ever enlarges, and the clamp leaves at least one pattern and one phase even when the counts
// are zero.
void Size_Records(Control_File_Model& m) {
  const int np = std::clamp(m.Npatt, 1, NPATT), nph = std::clamp(m.Nph, 1, NPHT);
  if (m.Pattern_Count() < np) m.patterns.resize(static_cast<std::size_t>(np));
  if (m.Phase_Count() < nph) m.phases.resize(static_cast<std::size_t>(nph));
  if (static_cast<int>(m.in_pattern.size()) < nph) m.in_pattern.resize(static_cast<std::size_t>(nph));
  for (auto& row : m.in_pattern)
    if (static_cast<int>(row.size()) < np) row.resize(static_cast<std::size_t>(np));
}

void Set_Axis_Lengths(Control_File_Model& m, int n, int k) {
  Phase_Record& ph = m.Phase(n);
  Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  const auto& sl = pp.Slots;
  // v.M.v over i <= j, the off-diagonal coefficients doubled as in slots 9-11.
  const float A = sl.Par(6), B = sl.Par(7), C = sl.Par(8), D = sl.Par(9), E = sl.Par(10), F = sl.Par(11);
  // The fourth element is derived from the first three and from slots 6 to 11, so it goes stale
  // when either changes. With A = B = 0.04, F = 0 and the vector (1, 1, 0) it becomes 0.08.
  const auto length2 = [&](std::array<float, 4>& v) {
    v[3] = v[0] * A * v[0] + v[0] * F * v[1] + v[0] * E * v[2] + v[1] * B * v[1] + v[1] * D * v[2] + v[2] * C * v[2];
  };
  for (auto* axis : {&ph.Strain_Axis, &ph.Platelet_Axis, &ph.Shift_Axis}) length2(*axis);
  length2(pp.Pref_hkl[0]);
  const int nor = m.Pattern(k).Nor;
  if ((nor == 2 || nor == 3) && pp.Naxes > 0)
    for (int ax = 0; ax < pp.Naxes && ax < static_cast<int>(pp.Pref_hkl.size()); ++ax) length2(pp.Pref_hkl[static_cast<std::size_t>(ax)]);
}

// The log keeps the text without the arrow prefix that the screen gets.
void Write_Screen_Line(Control_File_Model& m, const std::string& text) {
  const bool plain = (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
  std::ostream& out = m.Screen ? *m.Screen : std::cout;
  out << (plain ? text : " => " + text) << '\n';
  m.Screen_Log.push_back(text);
}

// A field not copied below falls back to its default, so one that must survive the reset has to be
// added here.
void Init_Control_Model(Control_File_Model& m) {
  Control_File_Model f;
  // What the job set and the reader read before the reset.
  f.Job_Code = m.Job_Code;
  f.Date_Time = m.Date_Time;
  f.Reflection_Fallback = m.Reflection_Fallback;
  f.Seq_Mode = m.Seq_Mode;
  f.Temperature_File = m.Temperature_File;
  f.Multi_Pattern_Seq = m.Multi_Pattern_Seq;
  f.Processed_File_Count = m.Processed_File_Count;
  f.Save_Calc_Files = m.Save_Calc_Files;
  f.Screen = m.Screen;
  f.Read_User_Line = m.Read_User_Line;
  f.Input_Files_Optional = m.Input_Files_Optional;
  f.Missing_Input_Files = std::move(m.Missing_Input_Files);
  f.Screen_Log = std::move(m.Screen_Log);
  f.Title = m.Title;
  f.Print_Pcr = m.Print_Pcr;
  f.Echo_Unit = m.Echo_Unit;
  f.Single_Format = m.Single_Format;
  f.Global_Chi2 = m.Global_Chi2;
  f.Initial_Chi2 = m.Initial_Chi2;
  f.Npatt = m.Npatt;
  f.No_Npatt_Line = m.No_Npatt_Line;
  f.Opt = m.Opt;
  f.Aut = m.Aut;
  f.Dims = m.Dims;
  f.Arrays = std::move(m.Arrays);
  f.Allocated_Memory = m.Allocated_Memory;
  for (int k = 1; k <= m.Pattern_Count(); ++k) {
    const Pattern_Record& o = m.Pattern(k);
    Pattern_Record& p = f.Pattern(k);
    p.Pat_Flag = o.Pat_Flag;
    p.W_PAT = o.W_PAT;
    p.Dat_Name = o.Dat_Name;
    p.Dat_Ext = o.Dat_Ext;
    p.Irf_Name = o.Irf_Name;
    p.Spr_Name = o.Spr_Name;
    p.Vary_Line = o.Vary_Line;
    p.Fix_Line = o.Fix_Line;
  }
  // The call is made for its effect alone: asking for a record creates it.
  for (int k = f.Pattern_Count() + 1; k <= f.Npatt; ++k) f.Pattern(k);

  // Start values of pattern 1 and of phase 1 in pattern 1.
  Pattern_Record& p1 = f.Pattern(1);
  p1.Lambda = {1.54056f, 1.54439f};
  p1.Lambda_Weight = {1.0f, 0.5f};
  f.Phase(1);
  Phase_Pattern_Record& pp = f.In_Pattern(1, 1);
  pp.Jtyp = 2;
  pp.Slots.Par(1) = 0.001f;
  pp.Slots.Par(3) = 0.004133f;
  pp.Slots.Par(4) = -0.007618f;
  pp.Slots.Par(5) = 0.006255f;
  pp.Slots.Par(15) = 0.018961f;

  // The run arrays start cleared, the weighting records as allocated.
  Run_Arrays& a = f.Arrays;
  // Filling keeps the lengths the arrays brought with them from the old model.
  for (auto* v : {&a.ILI, &a.NUMPAR, &a.JPOUT, &a.IANA}) std::fill(v->begin(), v->end(), 0);
  for (auto* v : {&a.SHF, &a.VLIM1, &a.VLIM2, &a.DERIV, &a.VX, &a.DVX, &a.VALX, &a.SVALX, &a.RJAC, &a.SOLUC})
    std::fill(v->begin(), v->end(), 0.0f);
  std::fill(a.VL_Ch.begin(), a.VL_Ch.end(), 0);
  std::fill(a.NAMPAR.begin(), a.NAMPAR.end(), std::string());
  // Must come last, since it discards the old records; references into them are invalid
  // afterwards.
  m = std::move(f);
}

}  // namespace Run_Model
