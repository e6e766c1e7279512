/*
 * Turns refined symmetry-mode amplitudes into atom positions and writes the structures that follow
 * from them. Write_Mode_Structures first handles the single modes or the irreducible
 * representations, as the first mode's state decides, and sends each through partial_structure for
 * the listing and scene_text for the scene file. It then takes the sum of all modes from
 * Final_Mode_Positions for the closing tables and the .tkr file. A displacement is a sum of V *
 * Coeff * amplitude, with the amplitude of mode n in phase slot 97 + n of pattern 1.
 * Mode_Positions_In_Place instead puts the displaced positions into the model for as long as the
 * object lives.
 */
#include "main/outputs/mode_structures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "lib/io/structure_writers/scene_file.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/modes_kernel.h"
#include "main/outputs/scene_file.h"
#include "main/outputs/tkr_file.h"
#include "platform/os.h"

namespace Final_Outputs {

namespace {

namespace fio = fortran_io;
namespace SU = TELK_String_Utilities;
using V = fio::Value;
using Vec = std::array<float, 3>;

// Returns value and standard deviation as one text without outer blanks, so callers can place it
// at a column of their choice.
std::string std_text(float v, float s) {
  std::string t;
  SU::SetNum_Std(v, s, t);
  return text::strip(t);
}

// The line cut (or filled) to column `col` - 1, then the field.
void at_column(std::string& line, std::size_t col, const std::string& field) {
  // Columns count from 1: for column 17, sixteen characters are kept and the field starts at the
  // seventeenth. Text that reaches into the column is cut, so an overlong field loses its end and
  // the later columns stay in place.
  line.resize(col - 1, ' ');
  line += field;
}

// Parameter numbers are used directly as indices, with 0 meaning not refined. A number outside the
// array yields a deviation of 0.
float svalx(const Run_Model::Control_File_Model& m, int k) {
  return k > 0 && static_cast<std::size_t>(k) < m.Arrays.SVALX.size() ? m.Arrays.SVALX[static_cast<std::size_t>(k)] : 0.0f;
}

// Standard deviation of phase parameter `slot` of pattern 1 (0 when not refined).
float amplitude_sigma(const Run_Model::Control_File_Model& m, int p, int slot) {
  // The deviation of the refined parameter is scaled by the size of the slot's code, since several
  // slots can follow one parameter with different factors.
  const auto& sl = m.In_Pattern(p, 1).Slots;
  return sl.Num(slot) != 0 ? std::fabs(sl.Code(slot)) * svalx(m, sl.Num(slot)) : 0.0f;
}

// Length of a fractional displacement through the metric tensor, the root of d G d. Along an axis
// of 5 angstroms a shift of 0.02 gives sqrt(0.0004 * 25) = 0.1. The absolute value guards the root
// against a slightly negative rounding error.
float distance(const Run_Model::Phase_Record& ph, const Vec& d) {
  const auto& G = ph.Cell_Rec.GD;
  float s = 0.0f;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += d[i] * G[i][j] * d[j];
  return std::sqrt(std::fabs(s));
}

// For N_type 1 and 3 the element starts at the second character of the atom type: "MFE3" gives
// "Fe", and "MO2" gives "O" because a digit ends the symbol. Fitting to four characters first
// ensures that two characters can be taken from a short type.
std::string element_field(const Run_Model::Atom_Record& a) {
  if (a.N_type != 1 && a.N_type != 3) return text::fit(a.Atom_Typ, 4);
  std::string e = text::fit(a.Atom_Typ, 4).substr(1, 2);
  e[0] = text::upper_char(e[0]);
  if (e[1] >= '0' && e[1] <= '9') return text::fit(e.substr(0, 1), 4);
  e[1] = text::lower_char(e[1]);
  return text::fit(e, 4);
}

std::string atom_line(const Run_Model::Atom_Record& a, const Vec& x) {
  std::string line = "Atom " + text::fit(a.Atom_Lab, 6) + " " + element_field(a);
  at_column(line, 17, std_text(x[0], 0.0f));
  at_column(line, 29, std_text(x[1], 0.0f));
  at_column(line, 41, std_text(x[2], 0.0f));
  return line;
}

std::string displacement(const Vec& d, float dist) {
  return fio::format("(3F10.5,F12.5)", {V(d[0]), V(d[1]), V(d[2]), V(dist)});
}

// The text shown after an atom in the scene file: after "#", before the
// first of BOND, CONN or POLY, colour names replaced.
std::string display_text(const Run_Model::Atom_Record& a) {
  // Keywords are searched in an upper-case copy while the result is cut from the original. Both
  // have the same length, so the positions found in one hold in the other.
  const std::string t = text::fit(a.Atom_Line_Rest, 80), u = text::upper(t);
  const auto h = u.find('#');
  const std::size_t from = h == std::string::npos ? 0 : h + 1;
  std::size_t to = 80;
  for (const char* key : {"BOND", "CONN", "POLY"})
    if (const auto k = u.find(key); k != std::string::npos) {
      to = k;
      break;
    }
  // A keyword standing before the "#" would make the range negative, so an empty text is used
  // then.
  return text::strip(Replace_Colour_Name(to > from ? t.substr(from, to - from) : std::string(), true, false));
}

// The moment form of an operator text: x, y, z as u, v, w, translations gone.
std::string moment_form(const std::string& op) {
  // Only the rotation acts on a direction, so translations have to go: "-x+1/2,y,-z" becomes
  // "-u,v,-w".
  std::string s = text::fit(op, 40);
  for (char& c : s) {
    if (c == '+' || c == '/' || (c >= '1' && c <= '9')) c = ' ';
    if (c == 'x') c = 'u';
    if (c == 'y') c = 'v';
    if (c == 'z') c = 'w';
  }
  s = SU::Pack_String(s);
  // A subtracted translation leaves its minus sign behind once the digits are gone, as in
  // "x-1/4,y,z", which has become "u-,v,w". This removes the sign before a comma, and the test
  // after the loop does the same at the end of the text.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '-' && s[i + 1] == ',') s[i] = ' ';
  if (!s.empty() && s.back() == '-') s.back() = ' ';
  return SU::Pack_String(s);
}

// A name fit for a file name: path separators and blanks become "_".
std::string file_part(const std::string& s) {
  // Stripping comes first, so the blanks that pad a label do not become underscores.
  std::string t = text::strip(s);
  for (char& c : t)
    if (c == '/' || c == '\\' || c == ' ' || c == ':' || c == '*' || c == '?') c = '_';
  return t;
}

// A null stream is skipped, so callers need not test whether a listing unit is open.
void out(std::ostream* o, const std::string& l) {
  if (o) *o << l << '\n';
}

// A phase of magnetic modes (type -6): its Shubnikov group gives the
// operators, and its moments are drawn beside the displacements.
bool magnetic_phase(const Run_Model::Phase_Record& ph) { return ph.Jbt == -6; }

// The Shubnikov group of a magnetic phase: its symbol and every operator.
std::string shubnikov_lines(const Run_Model::Phase_Record& ph) {
  std::string o = "! Symmetry operators of the Shubnikov Group " + text::strip(ph.MSpG.BNS_symb) + "\n";
  // Bounded by the list of symbols as well, so a multiplicity larger than the list does no harm.
  const int n = std::min<int>(ph.SpG.General_Multip, static_cast<int>(ph.SpG.SymopSymb.size()));
  for (int j = 0; j < n; ++j) o += "SYMM  " + text::strip(ph.SpG.SymopSymb[static_cast<std::size_t>(j)]) + "\n";
  return o;
}

// What the scene files of one phase have in common, prepared once and used for each partial
// structure. It keeps a reference to the model, so the model must outlive it.
struct Scene_Context {
  const Run_Model::Control_File_Model& m;
  int p;
  std::string cell, spg;
  std::vector<std::string> ops;  // SYMM and MSYM lines
  bool magnetic = false;
  std::vector<Vec> moments;  // [atom - 1]: moment along the unit cell axes (magnetic atoms)
  float mmax = 0.0f;         // largest moment component
};

Scene_Context scene_context(const Run_Model::Control_File_Model& m, int p) {
  const auto& ph = m.Phase(p);
  const auto &L = ph.Cell_Rec.Cell_Len, &A = ph.Cell_Rec.Cell_Ang;
  Scene_Context c{m, p, Scene_File::Cell_Line({L[0], L[1], L[2], A[0], A[1], A[2]}, 11, 5, 11, 4),
                  Scene_File::Spaceg_Line(ph.SpG_Symbol), {}, false, {}, 0.0f};
  c.magnetic = magnetic_phase(ph);
  const int nr = ph.SpG.Num_Ops;
  // Num_Ops counts the operators before inversion, and a Centred value of 0 still needs the
  // doubled list. Four operators thus give 4 for Centred 1, and 8 for Centred 2 or 0.
  int n = nr * ph.SpG.Centred;
  if (n == 0) n = 2 * nr;
  if (c.magnetic) n = ph.SpG.General_Multip;
  n = std::min<int>(n, static_cast<int>(ph.SpG.SymopSymb.size()));
  for (int j = 0; j < n; ++j) {
    const auto u = static_cast<std::size_t>(j);
    const std::string& t = ph.SpG.SymopSymb[u];
    c.ops.push_back(text::rtrim("SYMM " + text::fit(t, 50)));
    c.ops.push_back("MSYM " + moment_form(t) + ", 0.0");
    if (c.magnetic)
      c.ops.push_back("MSYM " + (u < ph.MSpG.MSymopSymb.size() ? text::strip(ph.MSpG.MSymopSymb[u]) : std::string()) + ", 0.0");
  }
  if (c.magnetic) {
    const auto mom = Structure_Kernels::Convert_Moments(m, p);
    // Atoms without a moment keep the zero vector set here, so the vector can be indexed for any
    // atom of the phase.
    c.moments.assign(static_cast<std::size_t>(std::max(ph.Nat, 0)), {});
    for (std::size_t j = 0; j < c.moments.size() && j < mom.Atom.size(); ++j) {
      if (!mom.Atom[j].Magnetic) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        c.moments[j][k] = mom.Atom[j].R[k];
        c.mmax = std::max(c.mmax, std::fabs(mom.Atom[j].R[k]));
      }
    }
  }
  return c;
}

// One scene file: head, atoms, instruction lines and, with `arrows`, the
// displacement arrows.
std::string scene_text(const Scene_Context& c, const std::string& title, const std::vector<Vec>& shown,
                       const std::vector<Vec>& arrows, bool with_arrows) {
  // The atoms are drawn at the positions in shown, while the MATOM lines of the arrow block use
  // the coordinates in the model. Both shown and arrows need one entry per atom of the phase.
  const auto& m = c.m;
  const auto& ph = m.Phase(c.p);
  const int off = m.Atom_Offset(c.p);
  std::ostringstream s;
  s << title << '\n';
  if (c.magnetic)
    s << shubnikov_lines(ph) << "!\n";
  else
    s << c.spg << '\n';
  s << c.cell << '\n' << "box -0.29 1.29  -0.31 1.31 -0.25 1.25\n";
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    s << text::rtrim(atom_line(a, shown[static_cast<std::size_t>(j - 1)])) << "  " << display_text(a) << '\n';
  }
  for (int j = 1; j <= ph.Nat; ++j) {
    const std::string t = text::fit(m.Atom(off + j).Atom_Line_Rest, 80), u = text::upper(t);
    if (text::len_trim(t) == 0) continue;
    for (const char* key : {"BOND", "CONN", "POLY"})
      if (const auto q = u.find(key); q != std::string::npos) s << text::rtrim(t.substr(q)) << '\n';
  }
  if (with_arrows) {
    // The scale comes from the largest component over all atoms, so the arrows keep their relative
    // lengths. A largest component of 0.6 gives a scale of 2.
    float dmax = 0.0f;
    for (const auto& d : arrows)
      for (float v : d) dmax = std::max(dmax, std::fabs(v));
    // No displacement at all: arrows of length 0 rather than 1.2/0.
    const float scale = dmax > 0.0f ? 1.2f / dmax : 0.0f;
    // A magnetic phase lists operators up to its full general multiplicity, so its lattice is
    // given as P. The propagation vector is zero because the displacements repeat from cell to
    // cell.
    s << "arrow_disp\n" << Scene_File::Open_Block_Line() << "\nLATTICE " << (c.magnetic ? std::string(" P") : text::fit(ph.SpG.Lattice_Letter, 1))
      << "\nK   0.0   0.0   0.0\n";
    for (const auto& l : c.ops) s << l << '\n';
    for (int j = 1; j <= ph.Nat; ++j) {
      const auto& a = m.Atom(off + j);
      std::string l = "MATOM " + text::fit(a.Atom_Lab, 6) + " " + element_field(a);
      at_column(l, 18, fio::format("(3F10.5)", {V(a.Slots.Par(1)), V(a.Slots.Par(2)), V(a.Slots.Par(3))}));
      s << text::rtrim(l) << fio::format("(A,F8.4)", {V("   Scale "), V(scale)}) << '\n';
      const auto& d = arrows[static_cast<std::size_t>(j - 1)];
      s << fio::format("(A,3F10.5,A)", {V("SKP    1   1     "), V(d[0]), V(d[1]), V(d[2]),
                                         V("  0.00000  0.00000  0.00000    0.00000")})
        << '\n';
      if (!c.magnetic) continue;
      if (a.N_type == 1 || a.N_type == 3) {
        // No moment at all: arrows of length 0.
        const auto& M = c.moments[static_cast<std::size_t>(j - 1)];
        // Moments are divided by the largest component found in the phase, so that component
        // becomes 1: with a maximum of 4, a component of 2 is written as 0.5.
        const float f = c.mmax > 0.0f ? 1.0f / c.mmax : 0.0f;
        s << fio::format("(A,3F10.5,A)", {V("SKP    1   2     "), V(M[0] * f), V(M[1] * f), V(M[2] * f),
                                           V("  0.00000  0.00000  0.00000    0.00000")})
          << '\n';
      } else {
        // Atoms that carry no moment still get a second SKP line, so that all MATOM entries of a
        // magnetic phase have the same form.
        s << "SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000\n";
      }
    }
    s << Scene_File::Close_Block_Line() << '\n';
  }
  return s.str();
}

// Listing lines of one partial structure, with the scene file's positions
// and arrows; `part(j)` is the displacement of atom j.
template <class Part>
void partial_structure(const Scene_Context& c, std::ostream* L, bool show_reference, std::vector<Vec>& shown,
                       std::vector<Vec>& arrows, Part part) {
  const auto& m = c.m;
  const auto& ph = m.Phase(c.p);
  const int off = m.Atom_Offset(c.p);
  // Both vectors are refilled at each call, so the caller can reuse them for the next structure.
  shown.assign(static_cast<std::size_t>(ph.Nat), {});
  arrows.assign(shown.size(), {});
  out(L, "                         X           Y           Z           dx         dy        dz       Dist(A)");
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const Vec x0{a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)};
    const Vec d = part(a);
    Vec x{};
    for (std::size_t k = 0; k < 3; ++k) x[k] = x0[k] + d[k];
    // With show_reference the atoms stay at the undistorted positions and arrows show the shift;
    // otherwise they are drawn already displaced.
    shown[static_cast<std::size_t>(j - 1)] = show_reference ? x0 : x;
    std::string line = atom_line(a, shown[static_cast<std::size_t>(j - 1)]);
    at_column(line, 52, displacement(d, distance(ph, d)));
    out(L, "     " + text::rtrim(line));
    // Arrow components are ten times the shift in angstroms along each axis: 0.01 on an axis of 5
    // angstroms gives 0.5. They serve the drawing only, while the listing above shows the
    // fractional values.
    for (std::size_t k = 0; k < 3; ++k) arrows[static_cast<std::size_t>(j - 1)][k] = d[k] * 10.0f * ph.Cell_Rec.Cell_Len[k];
  }
}


}  // namespace

// Positions come ready from the mode builder, and this adds their deviations. Contributions of the
// mode vectors add as squares, without correlations between amplitudes: 0.0003 and 0.0004 on one
// coordinate give 0.0005. Labels are compared at a width of six characters, so the vectors must
// hold theirs blank-padded. Modes numbered outside 1 to N_Amp contribute nothing.
std::vector<Mode_Atom_Position> Final_Mode_Positions(const Run_Model::Control_File_Model& m, int p) {
  const auto& ph = m.Phase(p);
  const int off = m.Atom_Offset(p);
  const auto built = Structure_Kernels::Build_Mode_Positions(m, p);
  std::vector<Mode_Atom_Position> r(built.Pos.size());
  for (int j = 1; j <= ph.Nat; ++j) {
    auto& q = r[static_cast<std::size_t>(j - 1)];
    q.X = built.Pos[static_cast<std::size_t>(j - 1)];
    const std::string label = text::fit(m.Atom(off + j).Atom_Lab, 6);
    Vec var{};
    for (const auto& v : ph.Modes.Vectors) {
      if (v.Atm != label || v.Nm < 1 || v.Nm > ph.Modes.N_Amp) continue;
      const float s = amplitude_sigma(m, p, 97 + v.Nm);
      for (std::size_t c = 0; c < 3; ++c) var[c] += (v.V[c] * v.Coeff * s) * (v.V[c] * v.Coeff * s);
    }
    for (std::size_t c = 0; c < 3; ++c) q.Sigma[c] = std::sqrt(var[c]);
  }
  return r;
}

// All positions of a phase are built before its first coordinate is overwritten, so each results
// from the reference coordinates. The old values are stored just ahead of the change. The object
// keeps a reference to the model, which must therefore outlive it.
Mode_Positions_In_Place::Mode_Positions_In_Place(Run_Model::Control_File_Model& m) : m_(m) {
  for (int p = 1; p <= m.Nph && p <= m.Phase_Count(); ++p) {
    if (!Structure_Kernels::Mode_Phase(m.Phase(p))) continue;
    const auto built = Structure_Kernels::Build_Mode_Positions(m, p);
    const int off = m.Atom_Offset(p);
    for (int j = 1; j <= m.Phase(p).Nat; ++j) {
      auto& sl = m.Atom(off + j).Slots;
      kept_.push_back({off + j, {sl.Par(1), sl.Par(2), sl.Par(3)}});
      for (int c = 0; c < 3; ++c) sl.Par(c + 1) = built.Pos[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c)];
    }
  }
}

// Restores the reference coordinates however the scope is left. A coordinate changed meanwhile for
// one of these atoms is lost.
Mode_Positions_In_Place::~Mode_Positions_In_Place() {
  for (const auto& [a, x] : kept_)
    for (int c = 0; c < 3; ++c) m_.Atom(a).Slots.Par(c + 1) = x[static_cast<std::size_t>(c)];
}

// Reads slots 1 to 3 of the atoms as reference positions. It must not run while a
// Mode_Positions_In_Place object is alive for the same model, since the modes would then be added
// to positions that are already displaced.
bool Write_Mode_Structures(const Run_Model::Control_File_Model& m, int p, std::string& error) {
  error.clear();
  const auto& ph = m.Phase(p);
  const auto& md = ph.Modes;
  const int off = m.Atom_Offset(p);
  const auto& sl = m.In_Pattern(p, 1).Slots;
  // L receives the full listing with displacements, S just the global amplitudes and the final
  // table.
  std::ostream* L = fio::unit_stream(7);
  std::ostream* S = fio::unit_stream(8);
  const std::string base = text::rtrim(m.Job_Code) + "_" + std::to_string(p);
  const std::string rule = "   " + std::string(71, '=');
  const std::string banner = fio::format("(A,I3)", {V("   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: "),
                                                     V(static_cast<long long>(p))});
  for (const auto& l : {std::string(), rule, banner, std::string("   ===    Preceded by the structures corresponding to single modes     ==="), rule, std::string()})
    out(L, l);
  for (const auto& l : {std::string(), rule, banner, rule, std::string()}) out(S, l);
  auto name_of = [&](int n) {
    return n <= static_cast<int>(ph.Further_Name.size()) ? text::strip(ph.Further_Name[static_cast<std::size_t>(n - 1)]) : std::string();
  };
  // A mode without a stored state counts as -1: it is listed, but gets no scene file.
  auto state_of = [&](int n) { return n <= static_cast<int>(md.States.size()) ? md.States[static_cast<std::size_t>(n - 1)] : -1; };

  const Scene_Context ctx = scene_context(m, p);
  std::vector<Vec> shown, arrows;
  // The state of mode 1 chooses for the whole phase: -1, 0 or 1 treats the modes singly, -2 or 2
  // groups them by representation, and anything else goes straight to the final structure.
  const int F1 = state_of(1);
  if (ph.Nat > 0 && std::abs(F1) < 2) {
    // The structure of each single mode.
    for (int n = 1; n <= md.N_Amp; ++n) {
      const int f = state_of(n);
      const float A = sl.Par(97 + n);
      const std::string head = fio::format("(A,I3,A,A,A,F10.5)", {V("Structure corresponding to the single mode #"),
                                                                   V(static_cast<long long>(n)), V(" with amplitude "),
                                                                   V(name_of(n)), V(" :"), V(A)});
      out(L, "");
      out(L, " => " + head);
      // State 1 shows reference positions with arrows, state 0 displaced atoms without them. A
      // vector component of 0.5 with amplitude 0.2 and Coeff 0.1 shifts the coordinate by 0.01.
      partial_structure(ctx, L, f == 1, shown, arrows, [&](const Run_Model::Atom_Record& a) {
        Vec d{};
        const std::string label = text::fit(a.Atom_Lab, 6);
        for (const auto& v : md.Vectors)
          if (v.Atm == label && v.Nm == n)
            for (std::size_t c = 0; c < 3; ++c) d[c] += v.V[c] * A * v.Coeff;
        return d;
      });
      if (f >= 0)
        Scene_File::Replace_Scene_Text(base + "_mode_" + std::to_string(n) + ".ykvx", scene_text(ctx, "!Title: " + head, shown, arrows, f == 1), error);
      out(L, "");
    }
  } else if (ph.Nat > 0 && std::abs(F1) == 2) {
    // The structure of each irreducible representation, with its global amplitude.
    std::vector<std::string> labels;
    for (const auto& v : md.Vectors)
      if (std::find(labels.begin(), labels.end(), text::fit(v.Irrep, 12)) == labels.end()) labels.push_back(text::fit(v.Irrep, 12));
    // A mode has a vector for each atom it moves, yet its amplitude may enter the global sum once
    // only. The marks are indexed by mode number from 1, hence the extra element.
    std::vector<char> counted(static_cast<std::size_t>(md.N_Amp) + 1, 0);
    for (const auto& lab : labels) {
      double S2 = 0.0, T2 = 0.0;
      for (const auto& v : md.Vectors) {
        if (text::fit(v.Irrep, 12) != lab || v.Nm < 1 || v.Nm > md.N_Amp || counted[static_cast<std::size_t>(v.Nm)]) continue;
        counted[static_cast<std::size_t>(v.Nm)] = 1;
        const double a = sl.Par(97 + v.Nm), s = amplitude_sigma(m, p, 97 + v.Nm);
        S2 += a * a, T2 += (a * s) * (a * s);
      }
      // Amplitudes 0.3 and 0.4 give a global 0.5. With deviations of 0.01 each, T2 is 0.000025,
      // and 0.005 / 0.5 gives 0.01. A vanishing amplitude gets deviation 0, as the quotient would
      // be undefined.
      const double amp = std::sqrt(S2), sig = amp > 1e-6 ? std::sqrt(T2) / amp : 0.0;
      const std::string head = "Structure corresponding to the single Irreducible representation:" + text::rtrim(lab);
      out(L, "");
      out(L, " => " + head);
      partial_structure(ctx, L, F1 == 2, shown, arrows, [&](const Run_Model::Atom_Record& a) {
        Vec d{};
        const std::string label = text::fit(a.Atom_Lab, 6);
        for (const auto& v : md.Vectors)
          if (v.Atm == label && text::fit(v.Irrep, 12) == lab && v.Nm >= 1 && v.Nm <= md.N_Amp)
            for (std::size_t c = 0; c < 3; ++c) d[c] += v.V[c] * v.Coeff * sl.Par(97 + v.Nm);
        return d;
      });
      const std::string global = "   => Global Amplitude of Representation " + lab + " : " +
                                 std_text(static_cast<float>(amp), static_cast<float>(sig));
      out(L, "");
      out(L, global);
      out(S, global);
      Scene_File::Replace_Scene_Text(base + "_Irrep_" + file_part(lab) + ".ykvx", scene_text(ctx, "!Title: " + head, shown, arrows, F1 == 2), error);
      out(L, "");
    }
    out(S, " ");
  }

  // The final structure of all modes.
  const auto fin = Final_Mode_Positions(m, p);
  // The text is collected in memory and handed over in one piece at the end, so the file is not
  // touched while the tables are being made.
  std::ostringstream tkr;
  tkr << "!\n";
  tkr << "Title " << text::rtrim(" TKR-file generated from Zandrovi for phase: " + ph.Phase_Name) << '\n';
  std::string cell = "CELL";
  for (std::size_t i = 0; i < 3; ++i) cell += " " + std_text(ph.Cell_Rec.Cell_Len[i], ph.Cell_Rec.Len_Sigma[i]);
  for (std::size_t i = 0; i < 3; ++i) cell += " " + std_text(ph.Cell_Rec.Cell_Ang[i], ph.Cell_Rec.Ang_Sigma[i]);
  tkr << cell << "\n!\n";
  if (magnetic_phase(ph))
    tkr << shubnikov_lines(ph) << "!\n";
  else
    tkr << "SpGR  " << text::strip(ph.SpG_Symbol) << "\n!\n";
  out(L, "");
  out(L, " => Final Complete Structure with contribution of all modes ");
  out(L, "                           X             Y             Z           Biso           Occ             dx        dy        dz       Dist(A)");
  out(S, "");
  out(S, text::fit("                           X             Y             Z           Biso           Occ     ", 90));
  tkr << "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n";
  for (int j = 1; j <= ph.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const auto& q = fin[static_cast<std::size_t>(j - 1)];
    std::string line = "Atom " + text::fit(a.Atom_Lab, 6) + " " + text::fit(Tkr_Species(ph, a), 4);
    // The columns must leave room for a value with its deviation, since at_column cuts whatever
    // runs past the next start.
    const std::size_t cols[5] = {19, 33, 47, 61, 75};
    for (std::size_t c = 0; c < 3; ++c) at_column(line, cols[c], std_text(q.X[c], q.Sigma[c]));
    at_column(line, cols[3], std_text(a.Slots.Par(4), a.Slots.Num(4) ? svalx(m, a.Slots.Num(4)) : 0.0f));
    at_column(line, cols[4], std_text(a.Slots.Par(5), a.Slots.Num(5) ? svalx(m, a.Slots.Num(5)) : 0.0f));
    tkr << text::rtrim(line) << '\n';
    // The line goes to the .tkr text and the short table before the displacement is appended, so
    // only the full listing shows that part.
    out(S, "     " + text::rtrim(line));
    Vec d{};
    for (std::size_t c = 0; c < 3; ++c) d[c] = q.X[c] - a.Slots.Par(static_cast<int>(c) + 1);
    at_column(line, 88, displacement(d, distance(ph, d)));
    out(L, "     " + text::rtrim(line));
  }
  tkr << "!\n";
  out(S, "");
  out(L, "");
  tkr << "!   Tesvalor instructions \n";
  if (ph.Jdi != 4) tkr << "DISTANCE \nRESTRAINTS \n";
  tkr << fio::format("(A,2F8.4)", {V("DMAX "), V(ph.Max_Dst), V(ph.Max_Ang)}) << '\n';
  tkr << fio::format("(A,F8.4)", {V("TOL  "), V(ph.Tolerance)}) << '\n';
  std::string why;
  // A failure here replaces any earlier message in error.
  if (!platform::replace_file(base + ".tkr", tkr.str(), &why)) {
    error = base + ".tkr: " + why;
    return false;
  }
  // Also false when a scene file has left a message in error, even though the .tkr file was
  // written.
  return error.empty();
}

}  // namespace Final_Outputs
