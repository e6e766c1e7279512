#include "main/codes/refinement_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/constraint_commands.h"
#include "main/codes/site_codes.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"

namespace Main_Codes {

namespace SU = TELK_String_Utilities;
using Run_Model::Phase_Pattern_Record;
using Run_Model::Phase_Record;

namespace {

// One refinable slot of the model.
struct Slot {
  float* value;
  float* code;
  int* num;
};

bool text_equal(const std::string& a, const std::string& b) { return text::rtrim(a) == text::rtrim(b); }

void code_error(float code, int maxpar) {
  SU::FindFMT_Status = 100;
  SU::FindFMT_Message.nlines = 2;
  SU::FindFMT_Message.txt[0] = "                        Error in a code: " + fortran_io::write_F(code, 12, 2);
  SU::FindFMT_Message.txt[1] = "    The maximum number of parameters is: " + fortran_io::write_I(maxpar, 4);
}

bool magnetic_domain_record(const Control_File_Model& m, const Phase_Record& ph) {
  return ph.Dom_Set >= 1 && ph.Dom_Set <= 3 && m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)].N_Dom > 0;
}

void atom_slots(Control_File_Model& m, int n, std::vector<Slot>& out) {
  const int off = m.Atom_Offset(n);
  for (int i = 1; i <= m.Phase(n).Nat; ++i) {
    auto& s = m.Atom(off + i).Slots;
    for (int p = 1; p <= Run_Model::NAT_P; ++p) out.push_back({&s.Par(p), &s.Code(p), &s.Num(p)});
  }
}

void kvec_slots(Control_File_Model& m, int n, std::vector<Slot>& out) {
  Phase_Record& ph = m.Phase(n);
  ph.Kvec_Num.resize(ph.Kvec.size());
  for (std::size_t v = 0; v < ph.Kvec.size(); ++v)
    for (std::size_t c = 0; c < 3; ++c) out.push_back({&ph.Kvec[v][c], &ph.Kvec_Code[v][c], &ph.Kvec_Num[v][c]});
}

void domain_slots(Control_File_Model& m, int n, std::vector<Slot>& out) {
  Phase_Record& ph = m.Phase(n);
  if (!magnetic_domain_record(m, ph)) return;
  auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
  for (int d = 0; d < set.N_Dom; ++d)
    for (std::size_t j = 0; j < 2; ++j)
      out.push_back({&set.Dom_Pop[static_cast<std::size_t>(d)][j], &set.Dom_Pop_Code[static_cast<std::size_t>(d)][j],
                     &set.Dom_Pop_Num[static_cast<std::size_t>(d)][j]});
}

void phase_pattern_slots(Control_File_Model& m, int n, int k, std::vector<Slot>& out) {
  auto& s = m.In_Pattern(n, k).Slots;
  const int size = s.Size();
  for (int p = 1; p <= size; ++p) out.push_back({&s.Par(p), &s.Code(p), &s.Num(p)});
}

void pattern_slots(Control_File_Model& m, int k, std::vector<Slot>& out) {
  auto& p = m.Pattern(k);
  for (std::size_t i = 0; i < Run_Model::NGL; ++i) out.push_back({&p.Glb[i], &p.Glb_Code[i], &p.Glb_Num[i]});
}

// Every slot of the model, in the walk order of the automatic numbering.
// The records exist before their addresses are taken.
void prepare(Control_File_Model& m) {
  Run_Model::Size_Records(m);
  const int total = m.Atom_Offset(m.Nph + 1);
  if (total > 0 && total <= Run_Model::NATS) m.Atom(total);
}

std::vector<Slot> all_slots(Control_File_Model& m) {
  prepare(m);
  std::vector<Slot> out;
  for (int k = 1; k <= m.Npatt; ++k) pattern_slots(m, k, out);
  for (int n = 1; n <= m.Nph; ++n) {
    for (int k = 1; k <= m.Npatt; ++k) phase_pattern_slots(m, n, k, out);
    kvec_slots(m, n, out);
    domain_slots(m, n, out);
    atom_slots(m, n, out);
  }
  return out;
}

std::vector<float>& valx(Control_File_Model& m) {
  auto& v = m.Arrays.VALX;
  const std::size_t need = static_cast<std::size_t>(std::max(m.Dims.MaxPARAM, 0)) + 1;
  if (v.size() < need) v.resize(need, 0.0f);
  return v;
}

// Decodes one slot; false (with the code error) above MaxPARAM.
bool decode_slot(Control_File_Model& m, const Slot& s, int& nmax) {
  const Decoded_Code d = Decode_Code(*s.code);
  if (d.number > m.Dims.MaxPARAM) {
    code_error(*s.code, m.Dims.MaxPARAM);
    return false;
  }
  *s.num = d.number;
  *s.code = d.multiplier;
  auto& v = valx(m);
  float& x = v[static_cast<std::size_t>(d.number)];
  if (std::abs(x) <= 1e-6f && d.multiplier > 0.0f) x = *s.value;
  nmax = std::max(nmax, d.number);
  return true;
}

// The moment constraints of an atom of a phase with Hel 1: the imaginary part
// perpendicular to the real part.  No perpendicular direction (an arccos out
// of range, a zero divisor) leaves the moment unconstrained, with a warning.
void moment_constraint(Control_File_Model& m, const Phase_Record& ph, Run_Model::Atom_Record& a,
                       const std::array<float, 3>& cosines, bool warn = true) {
  auto& s = a.Slots;
  const float ca = cosines[0], cb = cosines[1], cg = cosines[2];
  if (ph.Jbt == 1 && s.Num(8) != 0) {
    const float rx = s.Par(6), ry = s.Par(7), rz = s.Par(8), ix = s.Par(9), iy = s.Par(10);
    const float div = rz + rx * cb + ry * ca;
    if (std::abs(div) < 1e-12f) {
      if (warn)
        Run_Model::Write_Screen_Line(m, " Warning!!, no perpendicular imaginary moment for atom " + a.Atom_Lab +
                                          ": Iz left unconstrained");
      return;
    }
    s.Par(11) = -(ix * rx + iy * ry + (ix * ry + iy * rx) * cg + (ix * cb + iy * ca) * rz) / div;
    s.Code(11) = 0.0f;
    s.Num(11) = 0;
  } else if (ph.Jbt == -1 && s.Num(7) != 0) {
    const float rphi = s.Par(7), rth = s.Par(8), ith = s.Par(11);
    if (std::abs(rth - ith) > 90.0f) {
      s.Par(11) = rth + 90.0f;
      s.Par(10) = rphi;
    } else {
      constexpr double deg = 57.29577951308232;
      const double arg = -1.0 / std::tan(rth / deg) / std::tan(ith / deg);
      if (!std::isfinite(arg) || arg < -1.0 || arg > 1.0) {
        if (warn)
          Run_Model::Write_Screen_Line(m, " Warning!!, no perpendicular imaginary moment for atom " + a.Atom_Lab +
                                            ": Iphi left unconstrained");
        return;
      }
      s.Par(10) = rphi + static_cast<float>(std::acos(arg) * deg);
    }
    s.Code(10) = 0.0f;
    s.Num(10) = 0;
  }
}

// Step 4a for one phase.  False at a code error.
bool decode_phase_atoms(Control_File_Model& m, int n, int& nmax) {
  Phase_Record& ph = m.Phase(n);
  if (std::abs(ph.Jbt) == 2 || std::abs(ph.Jbt) == 3) return true;
  std::array<float, 3> cosines{};
  if (ph.Hel == 1) {
    auto& s = m.In_Pattern(n, 1).Slots;
    for (int i = 0; i < 3; ++i) cosines[static_cast<std::size_t>(i)] = std::cos(s.Par(9 + i) / 57.29577951308232f);
  }
  ph.Atom_Model_Level = 0;
  ph.Aniso_Mode = 0;
  const int off = m.Atom_Offset(n);
  bool good = true;
  for (int i = 1; i <= ph.Nat && good; ++i) {
    Run_Model::Atom_Record& a = m.Atom(off + i);
    if (a.N_type == 2 || a.N_type == 3) ph.Atom_Model_Level = std::max(ph.Atom_Model_Level, 1), ph.Aniso_Mode = 1;
    if (a.N_type == 4 || a.N_type == 5) ph.Atom_Model_Level = std::max(ph.Atom_Model_Level, 3);
    for (int p = 1; p <= Run_Model::NAT_P; ++p) {
      auto& s = a.Slots;
      if (ph.Phase_Excluded) s.Code(p) = 0.0f;
      if (!decode_slot(m, {&s.Par(p), &s.Code(p), &s.Num(p)}, nmax)) {
        good = false;
        break;
      }
      if (p >= 9 && p <= 11 && std::abs(s.Par(p)) >= 1e-9f && ph.Jbt != 4)
        ph.Atom_Model_Level = std::max(ph.Atom_Model_Level, 2);
    }
    if (good && ph.Hel == 1) moment_constraint(m, ph, a, cosines);
  }
  if (std::abs(ph.Jbt) == 4) ph.Atom_Model_Level = std::max(ph.Atom_Model_Level, 1);
  return good;
}

// The decoding pass (step 4); false at an error outside the atom group.
bool decoding_pass(Control_File_Model& m, int& nmax) {
  prepare(m);
  for (int n = 1; n <= m.Nph; ++n) {
    Phase_Record& ph = m.Phase(n);
    decode_phase_atoms(m, n, nmax);
    std::vector<Slot> v;
    kvec_slots(m, n, v);
    for (const Slot& s : v) {
      if (ph.Phase_Excluded) *s.code = 0.0f;
      if (!decode_slot(m, s, nmax)) return false;
    }
    if (magnetic_domain_record(m, ph)) {
      auto& set = m.Mag_Domain_Set[static_cast<std::size_t>(ph.Dom_Set - 1)];
      const std::size_t last = static_cast<std::size_t>(set.N_Dom - 1);
      if (!set.Dom_Chiral) {
        for (auto& c : set.Dom_Pop_Code) c[1] = 0.0f;
        set.Dom_Pop_Code[last][0] = 0.0f;
      } else {
        set.Dom_Pop_Code[last][1] = 0.0f;
      }
      for (std::size_t d = 0; d <= last; ++d)
        for (std::size_t j = 0; j < (set.Dom_Chiral ? 2u : 1u); ++j)
          if (!decode_slot(m, {&set.Dom_Pop[d][j], &set.Dom_Pop_Code[d][j], &set.Dom_Pop_Num[d][j]}, nmax))
            return false;
    }
  }
  for (int k = 1; k <= m.Npatt; ++k) {
    const bool used = m.Pattern(k).Pat_Flag != 0;
    std::vector<Slot> v;
    for (int n = 1; n <= m.Nph; ++n) phase_pattern_slots(m, n, k, v);
    pattern_slots(m, k, v);
    for (const Slot& s : v) {
      if (!used) *s.code = 0.0f;
      if (!decode_slot(m, s, nmax)) return false;
    }
  }
  return true;
}

// Automatic numbering (step 6); false when a number passes MaxPARAM.
bool number_automatically(Control_File_Model& m, int nmax) {
  std::vector<Slot> slots = all_slots(m);
  std::vector<int> carried(static_cast<std::size_t>(nmax) + 1, 0);
  for (const Slot& s : slots)
    if (*s.num >= 1 && *s.num <= nmax) ++carried[static_cast<std::size_t>(*s.num)];
  std::vector<int> gaps;
  int used = 0;
  for (int k = 1; k <= nmax; ++k) {
    if (carried[static_cast<std::size_t>(k)] == 0) gaps.push_back(k);
    else ++used;
  }
  auto& v = valx(m);
  std::size_t next_gap = 0;
  int last = nmax, numbered = 0;
  for (const Slot& s : slots) {
    float& mult = *s.code;
    if (!(std::abs(mult) > 0.001f && *s.num == 0)) continue;
    if (std::abs(mult) > 1.001f) mult = std::copysign(std::abs(mult) - 1.0f, mult);
    const int number = next_gap < gaps.size() ? gaps[next_gap++] : ++last;
    if (number > m.Dims.MaxPARAM) {
      code_error(std::copysign(10.0f * static_cast<float>(number) + std::abs(mult), mult), m.Dims.MaxPARAM);
      return false;
    }
    *s.num = number;
    v[static_cast<std::size_t>(number)] = *s.value;
    ++numbered;
  }
  if (next_gap >= gaps.size()) {
    m.N_Refined = last;
    return true;
  }
  m.N_Refined = used + numbered;
  for (int h = nmax; h > m.N_Refined && next_gap < gaps.size(); --h) {
    const int g = gaps[next_gap];
    bool moved = false;
    for (const Slot& s : slots) {
      if (*s.num != h) continue;
      *s.num = g;
      if (*s.code > 0.0f) v[static_cast<std::size_t>(g)] = *s.value;
      moved = true;
    }
    if (moved) ++next_gap;
  }
  return true;
}

// The site-symmetry codes of the atoms of phase n (the pass under Aut).
void new_number(int& lcode, float& code, float mult) { code = std::copysign(10.0f * static_cast<float>(++lcode) + std::abs(mult), mult); }

// Steps of the commands on one atom before its site symmetry (vary b, the
// label lists, vary xyz and mxmymz, FIX_, SAME, the FIX lists and flags).
void atom_commands(Control_File_Model& m, Run_Model::Atom_Record& a, const Phase_Commands& c, bool before_site) {
  auto& s = a.Slots;
  const bool aniso = a.N_type == 2 || a.N_type == 5;
  auto vary_b = [&]() {
    if (aniso) {
      for (int j = 13; j <= 18; ++j)
        if (std::abs(s.Code(j)) < 0.001f) new_number(m.Maximum_Lcode, s.Code(j), 1.0f);
    } else if (std::abs(s.Code(4)) < 0.001f) {
      new_number(m.Maximum_Lcode, s.Code(4), 1.0f);
    }
  };
  if (before_site) {
    if (c.vary_b) vary_b();
    if (In_List(c.vary_labels[Lab_b], a.Atom_Lab)) vary_b();
    return;
  }
  const bool all = In_List(c.vary_labels[Lab_xyz], a.Atom_Lab);
  for (int k = 0; k < 3; ++k)
    if ((all || In_List(c.vary_labels[static_cast<std::size_t>(Lab_x + k)], a.Atom_Lab)) && std::abs(s.Code(1 + k)) < 0.001f)
      s.Code(1 + k) = 1.0f;
  if (c.vary_xyz)
    for (int k = 1; k <= 3; ++k)
      if (std::abs(s.Code(k)) < 0.001f) s.Code(k) = c.mult_xyz;
  if (c.vary_mxmymz && (a.N_type == 1 || a.N_type == 3))
    for (int k = 6; k <= 8; ++k)
      if (std::abs(s.Code(k)) < 0.001f) s.Code(k) = c.mult_mxmymz;
  for (const auto& sp : c.fix_species)
    if (text_equal(sp, a.Atom_Typ))
      for (int k = 1; k <= Run_Model::NAT_P; ++k) s.Code(k) = 0.0f;
  for (std::size_t i = 0; i < c.same_pairs.size(); ++i) {
    if (!text_equal(c.same_pairs[i].first.substr(0, 4), a.Atom_Typ)) continue;
    float v = 0.0f;
    if (fortran_io::read_list(c.same_pairs[i].second, {&v}).status == 0 && v < 0.0f) s.Par(4) = std::abs(v);
    s.Code(4) = 10.0f * static_cast<float>(c.same_numbers[i]) + 1.0f;
    break;
  }
  if (In_List(c.fix_labels[Lab_xyz], a.Atom_Lab)) s.Code(1) = s.Code(2) = s.Code(3) = 0.0f;
  for (int k = 0; k < 3; ++k)
    if (In_List(c.fix_labels[static_cast<std::size_t>(Lab_x + k)], a.Atom_Lab)) s.Code(1 + k) = 0.0f;
  if (In_List(c.fix_labels[Lab_b], a.Atom_Lab)) {
    if (aniso)
      for (int j = 13; j <= 18; ++j) s.Code(j) = 0.0f;
    else
      s.Code(4) = 0.0f;
  }
  if (c.fix_xyz) s.Code(1) = s.Code(2) = s.Code(3) = 0.0f;
  if (c.fix_mxmymz) s.Code(6) = s.Code(7) = s.Code(8) = 0.0f;
  if (c.fix_b) {
    s.Code(4) = 0.0f;
    if (aniso)
      for (int j = 13; j <= 18; ++j) s.Code(j) = 0.0f;
  }
}

void atom_site_codes(Control_File_Model& m, int n, const Phase_Commands& cmd, bool editor_moments, std::ostream* debug) {
  Phase_Record& ph = m.Phase(n);
  const int off = m.Atom_Offset(n);
  for (int i = 1; i <= ph.Nat; ++i) {
    Run_Model::Atom_Record& a = m.Atom(off + i);
    auto& s = a.Slots;
    if (a.N_type == -2 || a.N_type == -5) {
      Six b{}, c{};
      Get_Betas_from_Biso_Codes(m, n, s.Par(4), s.Code(4), b, c);
      for (int j = 0; j < 6; ++j) s.Par(13 + j) = b[static_cast<std::size_t>(j)], s.Code(13 + j) = c[static_cast<std::size_t>(j)];
      s.Par(4) = s.Code(4) = 0.0f;
      a.N_type = a.N_type == -2 ? 2 : 5;
    }
    atom_commands(m, a, cmd, true);
    bool shared = false;
    for (int j = i - 1; j >= 1 && !shared; --j) {
      auto& o = m.Atom(off + j);
      bool same = o.N_type == a.N_type;
      for (int c = 1; c <= 3 && same; ++c) same = std::abs(o.Slots.Par(c) - s.Par(c)) <= 0.001f;
      if (!same) continue;
      for (int c = 1; c <= 3; ++c) s.Par(c) = o.Slots.Par(c), s.Code(c) = o.Slots.Code(c);
      if (a.N_type != 0)
        for (int c = 13; c <= 18; ++c) s.Code(c) = o.Slots.Code(c);
      else
        s.Code(4) = o.Slots.Code(4);
      shared = true;
    }
    if (shared) continue;
    const Vec3 x{s.Par(1), s.Par(2), s.Par(3)};
    const Stabilizer st = Site_Stabilizer(TELK_Math_General::Modulo_Lat(x), ph.SpG);
    atom_commands(m, a, cmd, false);
    Vec3 codes{s.Code(1), s.Code(2), s.Code(3)};
    Get_atompos_ctr(x, ph.SpG, m.Maximum_Lcode, codes, &st, nullptr, debug);
    for (int c = 0; c < 3; ++c) s.Code(1 + c) = codes[static_cast<std::size_t>(c)];
    if (a.N_type == 2 || a.N_type == 5) {
      Six b{}, c{};
      for (int j = 0; j < 6; ++j) b[static_cast<std::size_t>(j)] = s.Par(13 + j), c[static_cast<std::size_t>(j)] = s.Code(13 + j);
      get_atombet_ctr(x, b, ph.SpG, m.Maximum_Lcode, c, &st, debug);
      for (int j = 0; j < 6; ++j) s.Par(13 + j) = b[static_cast<std::size_t>(j)], s.Code(13 + j) = c[static_cast<std::size_t>(j)];
    }
    // Moments that follow the magnetic symmetry of a Shubnikov phase.
    const bool follows = editor_moments ? std::abs(ph.Jbt) == 10 && ph.Isy == 2
                                        : ((std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6) && ph.Jbt != -10;
    if ((a.N_type == 1 || a.N_type == 3) && follows) {
      Vec3 mom{s.Par(6), s.Par(7), s.Par(8)}, mc{s.Code(6), s.Code(7), s.Code(8)};
      const int order = st.order;
      TELK_Magnetic_Symmetry::Get_Moment_Constraints(x, mom, ph.MSpG, m.Maximum_Lcode, mc, &order,
                                                     std::span<const int>(st.ptr.data(), 48),
                                                     std::span<const Vec3>(st.atr.data(), 48), debug);
      for (int c = 0; c < 3; ++c) s.Par(6 + c) = mom[static_cast<std::size_t>(c)], s.Code(6 + c) = mc[static_cast<std::size_t>(c)];
    }
  }
}

}  // namespace

Decoded_Code Decode_Code(float code) {
  const float a = std::abs(code);
  Decoded_Code d;
  // A code past the reach of int (or not a number) is a number no model
  // holds: the largest int, refused where numbers are checked.
  d.number = a / 10.0f < 2.0e9f ? static_cast<int>(a / 10.0f) : std::numeric_limits<int>::max();
  const float s = code < 0.0f ? -1.0f : 1.0f;
  d.multiplier = (a - 10.0f * static_cast<float>(d.number)) * s;
  return d;
}

float Encode_Code(int number, float multiplier, bool aut) {
  if (!aut && number == 0) return 0.0f;
  const float s = multiplier < 0.0f ? -1.0f : 1.0f;  // -0.0 counts as positive
  return (static_cast<float>(10 * number) + std::abs(multiplier)) * s;
}

bool Apply_Cell_Constraints(Control_File_Model& m, int n, int k, Cell_Work& cw) {
  Phase_Record& ph = m.Phase(n);
  auto& s = m.In_Pattern(n, k).Slots;
  auto& c = cw.Cell;
  std::string setting = ph.SpG.Setting_Choice;
  const char axis = setting.empty() ? ' ' : (setting[0] == '-' && setting.size() > 1 ? setting[1] : setting[0]);
  auto zero = [&](std::initializer_list<int> slots) {
    for (int sl : slots) s.Code(sl) = 0.0f;
  };
  switch (ph.Laue) {
    case 2:
      if (axis == 'b') c[3] = c[5] = 90.0f, zero({9, 11});
      else if (axis == 'c') c[3] = c[4] = 90.0f, zero({9, 10});
      else if (axis == 'a') c[4] = c[5] = 90.0f, zero({10, 11});
      break;
    case 3:
      c[3] = c[4] = c[5] = 90.0f;
      zero({9, 10, 11});
      break;
    case 4:
    case 5:
      c[1] = c[0];
      c[3] = c[4] = c[5] = 90.0f;
      s.Code(7) = s.Code(6);
      zero({9, 10, 11});
      break;
    case 6:
    case 7:
      c[1] = c[2] = c[0];
      c[4] = c[5] = c[3];
      s.Code(7) = s.Code(8) = s.Code(6);
      s.Code(10) = s.Code(11) = s.Code(9);
      break;
    case 8: case 9: case 10: case 11: case 12:
      c[1] = c[0];
      c[3] = c[4] = 90.0f;
      c[5] = 120.0f;
      s.Code(7) = s.Code(6);
      zero({9, 10});
      s.Code(11) = s.Code(6);
      break;
    case 13:
    case 14:
      c[1] = c[2] = c[0];
      c[3] = c[4] = c[5] = 90.0f;
      s.Code(7) = s.Code(8) = s.Code(6);
      zero({9, 10, 11});
      break;
    default:
      break;
  }
  namespace CM = TELK_Crystal_Metrics;
  CM::Cell_Type cell;
  CM::Init_Err_Crys();
  CM::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, std::string("A"));
  if (CM::Crys_Err_Flag || !(cell.Cell_Vol > 0.0f) || !std::isfinite(cell.Cell_Vol)) return false;
  const auto& g = cell.GR;
  cw.Metric = {{{g[0][0], 2 * g[0][1], 2 * g[0][2]}, {0.0f, g[1][1], 2 * g[1][2]}, {0.0f, 0.0f, g[2][2]}}};
  if (!ph.Cell_Done) {
    ph.Cell_Rec = cell;
    ph.Cell_Done = true;
  }
  return true;
}

void Apply_Cell_Codes(Control_File_Model& m, int n, int k, int& counter) {
  Phase_Record& ph = m.Phase(n);
  auto& s = m.In_Pattern(n, k).Slots;
  auto renumber = [&](int sl) {
    const float c = s.Code(sl);
    if (Decode_Code(c).number == 0 && std::abs(c) >= 0.01f) s.Code(sl) = 10.0f * static_cast<float>(++counter) + 1.0f;
  };
  renumber(6);
  if (ph.Laue == 6 || ph.Laue == 7) renumber(9);
  Cell_Work cw;
  for (int j = 0; j < 6; ++j) cw.Cell[static_cast<std::size_t>(j)] = s.Par(6 + j);
  // The code rules alone: the values were constrained when the file was read.
  const auto keep = cw.Cell;
  const bool done = ph.Cell_Done;
  const auto rec = ph.Cell_Rec;
  Apply_Cell_Constraints(m, n, k, cw);
  (void)keep;
  ph.Cell_Done = done;
  ph.Cell_Rec = rec;
}

int Highest_Code_Number(const Control_File_Model& cm) {
  Control_File_Model& m = const_cast<Control_File_Model&>(cm);  // the walk only reads
  int n = 0;
  // A number beyond the model's limit is refused when the codes are decoded;
  // counted here as the first number past it, so that new numbers stay in int.
  for (const Slot& s : all_slots(m)) n = std::max(n, std::min(Decode_Code(*s.code).number, m.Dims.MaxPARAM + 1));
  return n;
}

std::vector<int> Numbers_Above(const Control_File_Model& cm, int n) {
  Control_File_Model& m = const_cast<Control_File_Model&>(cm);  // the walk only reads
  std::vector<int> out;
  for (const Slot& s : all_slots(m))
    if (*s.num > n) out.push_back(*s.num);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace {

// The debug file of the symmetry pass, on unit 98.
constexpr int Debug_Unit = 98;

std::ostream* open_debug_file(Control_File_Model& m) {
  const std::string code = text::strip(m.Job_Code);
  std::string message;
  if (!fortran_io::open_unit(Debug_Unit, code + "_debug.inf", fortran_io::UnitMode::Replace, &message)) {
    Run_Model::Write_Screen_Line(m, " Cannot open the debug file " + code + "_debug.inf: " + message);
    return nullptr;
  }
  std::ostream* d = fortran_io::unit_stream(Debug_Unit);
  const std::string dashes = "    " + std::string(65, '-');
  *d << dashes << "\n    Debug symmetry constraints on PCR-file: " << code << ".pcr\n" << dashes << '\n';
  return d;
}

void debug_value(std::ostream* d, const std::string& head, int v) {
  if (d) *d << head << fortran_io::write_I(v, 5) << '\n';
}

void debug_multiplier(std::ostream* d, bool on, const std::string& head, float v) {
  if (d && on) *d << head << fortran_io::write_F(v, 8, 3) << '\n';
}

}  // namespace

void Apply_Symmetry_Constraints(Control_File_Model& m, const Symmetry_Pass_Options& options) {
  m.Maximum_Lcode = Highest_Code_Number(m);
  TELK_Math_General::Set_Epsg(0.001f);
  std::ostream* debug = options.debug ? open_debug_file(m) : nullptr;
  for (int n = 1; n <= m.Nph; ++n) {
    Phase_Record& ph = m.Phase(n);
    if (ph.K_Equiv_Flag == "Y" && ph.Nvk > 0) {
      const std::size_t nv = static_cast<std::size_t>(ph.Nvk);
      ph.Kvec.resize(2 * nv);
      ph.Kvec_Code.resize(2 * nv);
      ph.Kvec_Num.resize(2 * nv);
      for (std::size_t v = 0; v < nv; ++v) {
        for (std::size_t c = 0; c < 3; ++c) {
          float& code = ph.Kvec_Code[v][c];
          if (Decode_Code(code).number == 0 && std::abs(code) > 0.0001f && m.Aut)
            code = std::copysign(std::abs(code) + 10.0f * static_cast<float>(++m.Maximum_Lcode), code);
          ph.Kvec[nv + v][c] = -ph.Kvec[v][c];
          ph.Kvec_Code[nv + v][c] = -code;
        }
      }
      ph.Nvk *= 2;
    }
    if (debug) {
      *debug << "    Space Group        of phase: " << fortran_io::write_I(n, 3) << "  " << text::strip(ph.SpG.HM_Symbol)
             << "\n    Space Group number of phase: " << fortran_io::write_I(n, 3) << " -> "
             << fortran_io::write_I(ph.SpG.Spg_Num, 3) << "\n    Hall Symbol of Space Group : "
             << text::strip(ph.SpG.Hall_Symbol) << '\n';
      debug_value(debug, "    Maximum_Lcode before CELL_const: ", m.Maximum_Lcode);
    }
    Apply_Dlim(m, n, ph.Phase_Name);
    if (!m.Aut || m.Cry == 3) continue;
    const Phase_Commands cmd = Read_Phase_Commands(m, n);
    debug_multiplier(debug, cmd.vary_xyz, "    Multiplier for    xyz: ", cmd.mult_xyz);
    debug_multiplier(debug, cmd.vary_b, "    Multiplier for      b: ", cmd.mult_b);
    debug_multiplier(debug, cmd.vary_mxmymz, "    Multiplier for mxmymz: ", cmd.mult_mxmymz);
    for (int k = 1; k <= m.Npatt; ++k) {
      auto& s = m.In_Pattern(n, k).Slots;
      for (int sl = 6; sl <= 11; ++sl) {
        if (cmd.vary_cell && std::abs(s.Code(sl)) < 0.001f) s.Code(sl) = 1.0f;
        if (cmd.fix_cell) s.Code(sl) = 0.0f;
      }
      Apply_Cell_Codes(m, n, k, m.Maximum_Lcode);
    }
    debug_value(debug, "    Maximum_Lcode  after CELL_const: ", m.Maximum_Lcode);
    const int j = std::abs(ph.Jbt);
    if (j != 0 && j != 6 && j != 10) continue;
    TELK_Crystallographic_Symmetry::Latsym(ph.SpG.Lattice_Letter.empty() ? std::string("P") : ph.SpG.Lattice_Letter);
    atom_site_codes(m, n, cmd, options.editor_moments, debug);
    debug_value(debug, "    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr: ", m.Maximum_Lcode);
  }
  TELK_Math_General::Set_Epsg_Default();
  if (debug) {
    std::string message;
    if (!fortran_io::close_unit(Debug_Unit, &message))
      Run_Model::Write_Screen_Line(m, " Error writing the debug file: " + message);
  }
}

int Decode_And_Count_Codes(Control_File_Model& m) {
  for (int n = 1; n <= m.Nph; ++n) {
    Phase_Record& ph = m.Phase(n);
    ph.Phase_Excluded = true;
    for (int k = 1; k <= m.Npatt; ++k)
      if (m.In_Pattern(n, k).Phase_Contrib + m.Pattern(k).Pat_Flag == 2) ph.Phase_Excluded = false;
  }
  int nmax = 0;
  decoding_pass(m, nmax);
  return nmax;
}

bool Decode_Phase_Atom_Codes(Control_File_Model& m, int n, int& nmax) { return decode_phase_atoms(m, n, nmax); }

bool Number_Codes_Automatically(Control_File_Model& m, int nmax) { return number_automatically(m, nmax); }

void Decode_Refinement_Codes(Control_File_Model& m) {
  const bool restore = !m.Aut && m.N_Refined == 0;
  int used = 0;
  for (int k = 1; k <= m.Npatt; ++k) used += m.Pattern(k).Pat_Flag;
  if (m.Npatt >= 1 && used < m.Npatt) m.Aut = true;
  const int before = SU::FindFMT_Status;
  SU::FindFMT_Status = 0;
  const int nmax = Decode_And_Count_Codes(m);
  m.Codes_Decoded = true;
  if (SU::FindFMT_Status != 0) return;
  SU::FindFMT_Status = before;
  if (m.Aut && !Number_Codes_Automatically(m, nmax)) return;
  m.Maximum_Lcode = nmax;
  if (restore) {
    m.N_Refined = 0;
    m.Aut = false;
  }
}

void Encode_Refinement_Codes(Control_File_Model& m) {
  for (const Slot& s : all_slots(m)) *s.code = Encode_Code(*s.num, *s.code, m.Aut);
  m.Codes_Decoded = false;
}

void Mark_Refined_Phases(Control_File_Model& m) {
  for (int n = 1; n <= m.Nph; ++n) {
    Phase_Record& ph = m.Phase(n);
    bool refined = false;
    const int off = m.Atom_Offset(n);
    for (int i = 1; i <= ph.Nat && !refined; ++i)
      for (int p = 1; p <= Run_Model::NAT_P && !refined; ++p) refined = m.Atom(off + i).Slots.Num(p) != 0;
    if (!refined && (std::abs(ph.Jbt) == 4 || std::abs(ph.Jbt) == 6) && ph.Furth > 0)
      for (int s = 98; s <= 97 + ph.Furth && !refined; ++s) refined = m.In_Pattern(n, 1).Slots.Num(s) != 0;
    if (!refined) ph.Phase_Atoms_Refined = false;
  }
}

namespace {

// The model as the caller holds it: a writable one grows the pattern records
// it is asked for, as the set-up's other steps do.
template <class Model>
void each_cell_limit(Model& m, const std::function<void(int n, int p, int ili)>& fn) {
  const auto& a = m.Arrays;
  for (int k = 1; k <= m.Npatt; ++k) {
    if (m.Pattern(k).Pat_Flag == 0) continue;
    for (int n = 1; n <= m.Nph; ++n) {
      const auto& s = m.In_Pattern(n, k).Slots;
      for (int l = 1; l <= m.Nre && l <= static_cast<int>(a.ILI.size()); ++l) {
        const int ili = a.ILI[static_cast<std::size_t>(l - 1)];
        if (ili < 1 || static_cast<std::size_t>(ili) > a.VLIM1.size() || static_cast<std::size_t>(ili) > a.VLIM2.size())
          continue;
        for (int p = 1; p <= 6; ++p) {
          const int number = m.Codes_Decoded ? s.Num(5 + p) : Decode_Code(s.Code(5 + p)).number;
          if (number == ili) fn(n, p, ili);
        }
      }
    }
  }
}

}  // namespace

void Apply_Moment_Constraint(Control_File_Model& m, const Run_Model::Phase_Record& ph, Run_Model::Atom_Record& a,
                             const std::array<float, 3>& cosines) {
  moment_constraint(m, ph, a, cosines, false);
}

void For_Each_Cell_Limit(const Control_File_Model& m, const std::function<void(int n, int p, int ili)>& fn) {
  each_cell_limit(m, fn);
}
void For_Each_Cell_Limit(Control_File_Model& m, const std::function<void(int n, int p, int ili)>& fn) {
  each_cell_limit(m, fn);
}

}  // namespace Main_Codes
