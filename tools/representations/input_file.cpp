// The input file of kirenza (.smb, or a .tkr with a KVEC line), the group of
// k with its irreps, and the sites.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "tools/representations/group_text.h"
#include "tools/representations/kirenza.h"
#include "tools/representations/little_group.h"

namespace TELK_Representations {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace MG = TELK_Math_General;
using fortran_io::write_F;
using fortran_io::write_I;

constexpr std::size_t kMaxSites = 250;  // sites of one run


// For errors, which the user should see at once as well as find in the listing; the notes of a
// normal run go to run.bsr alone.
void both(Run& run, const std::string& line) {
  *run.console << line << '\n';
  run.bsr << line << '\n';
}

// Text after the keyword and the blanks that follow it.
std::string argument(const std::string& line) {
  // The line has to begin with its first word, since a leading blank would be taken for the end of
  // the keyword. "ATOM Fe1 FE 0 0 0.25" gives "Fe1 FE 0 0 0.25", and a further call drops the
  // label, which is how the callers step through a line.
  const auto sp = line.find(' ');
  if (sp == std::string::npos) return "";
  const auto b = line.find_first_not_of(' ', sp);
  return b == std::string::npos ? "" : line.substr(b);
}

// The numbers at the start of a text, at most `max`, each a real or a
// fraction such as 1/2 (blanks or commas between them); the count read
// before the first word that is neither.
int read_numbers(std::string_view text, float* x, int max) {
  namespace SU = TELK_String_Utilities;
  // Entries of x beyond the returned count keep their old values, so callers must compare the
  // count with what they need. "1/2, 0.25 X" returns 2 with 0.5 and 0.25.
  int n = 0;
  std::size_t p = 0;
  while (n < max) {
    p = text.find_first_not_of(" ,\t", p);
    if (p == std::string_view::npos) break;
    const std::size_t q = std::min(text.find_first_of(" ,\t", p), text.size());
    const std::string word(text.substr(p, q - p));
    p = q;
    if (word == "+" || word == "-") break;  // signs alone are no coordinates
    // Read_Fract reports through a shared flag of the string module. It is reset before each word
    // and again after the loop, so that a refused word leaves no error behind for later users of
    // the flag.
    SU::Init_Err_String();
    float v = 0.0f;
    SU::Read_Fract(word, v);
    if (SU::Err_String) break;
    x[n++] = v;
  }
  SU::Init_Err_String();
  return n;
}

// The first three numbers of a text.
int read_coordinates(std::string_view text, std::array<float, 3>& x) { return read_numbers(text, x.data(), 3); }

// lineno counts from 1, while the indices into run.lines count from 0; hence the idx + 1 of the
// callers.
std::string where(const Run& run, int lineno) {
  return run.input_file + ", line " + std::to_string(lineno) + ": ";
}

std::string xyz_text(const IMat3& r, const Vec3& t) {
  std::string s;
  CS::Get_SymSymbI(r, t, s);
  return text::strip(s);
}

// Writes a shift for the listing: components within 0.001 of a whole number as integers, the
// others with four decimals, as in "(0,0.5000,-1)".
std::string frac_text(const Vec3& s) {
  std::string r = "(";
  for (int i = 0; i < 3; ++i) {
    const int v = static_cast<int>(std::lround(s[i]));
    if (std::fabs(s[i] - static_cast<float>(v)) < 0.001f) {
      r += std::to_string(v);
    } else {
      r += text::strip(write_F(s[i], 8, 4));
    }
    r += i < 2 ? "," : ")";
  }
  return r;
}

// Gives R x + t without bringing the result back into the cell; callers that need that do it
// themselves.
Vec3 apply(const IMat3& R, const Vec3& t, const Vec3& x) {
  Vec3 y{};
  for (int i = 0; i < 3; ++i) {
    y[i] = t[i];
    for (int j = 0; j < 3; ++j) y[i] += static_cast<float>(R[i][j]) * x[j];
  }
  return y;
}

// One site from position x under the operators of the record.
void Generate_Site(Run& run, bool cell, const std::string& label, const Vec3& x0, Site& site) {
  const Irreps_Record& r = run.rec;
  site.label = label;
  site.atoms.clear();
  Vec3 x = x0;
  Sublattice_Atom a1;
  // Atom 1 is the given position under the text of operator 0, which is not applied. The first
  // operator of the record therefore has to be the identity.
  a1.x = x;
  a1.name = text::strip(label) + "_1";
  a1.op_text = "(" + r.xyz_k[0] + ")";
  a1.op_symb = TELK_String_Utilities::Pack_String(r.xyz_k[0]);
  site.atoms.push_back(a1);
  const std::string lat = run.SpG.Lattice_Letter;
  for (int g = 1; g < r.nsym_k; ++g) {
    const Vec3 y = apply(r.rot_k[g], r.trans_k[g], x);
    // p is y moved into the cell and s the shift that took it there, so p = y + s holds through
    // all the steps below.
    Vec3 p = y, s{};
    for (int i = 0; i < 3; ++i) {
      // The order of the two loops matters: a tiny negative value such as -1e-9 rounds to exactly
      // 1.0 when 1 is added, and the second loop then takes it back to 0.
      while (p[i] < 0.0f) { p[i] += 1.0f; s[i] += 1.0f; }
      while (p[i] >= 1.0f) { p[i] -= 1.0f; s[i] -= 1.0f; }
    }
    if (lat != "P") {
      // In a centred cell p is also moved by the first centring vector that leaves no component
      // negative. With (1/2,1/2,1/2), p = (0.75,0.5,0.6) becomes (0.25,0,0.1) and s falls by 1/2
      // in each component, while (0.75,0.5,0.25) stays. Entry 0 is passed over.
      for (std::size_t c = 1; c < run.SpG.Latt_trans.size(); ++c) {
        const Vec3& cv = run.SpG.Latt_trans[c];
        if (p[0] - cv[0] >= 0 && p[1] - cv[1] >= 0 && p[2] - cv[2] >= 0) {
          for (int i = 0; i < 3; ++i) { p[i] -= cv[i]; s[i] -= cv[i]; }
          break;
        }
      }
    }
    // Positions that differ by a lattice translation, centring included, are the same atom; only
    // the first operator reaching it is recorded.
    bool is_new = true;
    for (const auto& a : site.atoms)
      if (CS::Lattice_Trans(Vec3{p[0] - a.x[0], p[1] - a.x[1], p[2] - a.x[2]}, lat)) is_new = false;
    if (!is_new) continue;
    Sublattice_Atom at;
    at.name = text::strip(label) + "_" + std::to_string(site.atoms.size() + 1);
    at.op_text = "(" + r.xyz_k[g] + ")";
    // Without the cell switch the atom stays where the operator puts it. With it, the shift goes
    // into both the text and the symbol: x,y,z+1/2 on z = 0.75 gives 1.25, stored as 0.25 with s =
    // -1 and a symbol whose translation is -1/2.
    if (!cell) {
      at.x = y;
      at.op_symb = TELK_String_Utilities::Pack_String(r.xyz_k[g]);
    } else {
      at.x = p;
      at.op_text += " + " + frac_text(s);
      const Vec3 ts{r.trans_k[g][0] + s[0], r.trans_k[g][1] + s[1], r.trans_k[g][2] + s[2]};
      at.op_symb = TELK_String_Utilities::Pack_String(xyz_text(r.rot_k[g], ts));
    }
    site.atoms.push_back(at);
  }
}

// Makes one or more sites from an ATOM line: the space-group orbit of the position is divided
// under the group of k, and each part goes to Generate_Site through one representative. ok turns
// false only for an unreadable line; a full site table is told by run.too_many_sites. Text beyond
// 120 characters is ignored.
void atom_line(Run& run, const std::string& line, bool cell, int lineno, bool& ok) {
  ok = true;
  std::string rest = argument(line.substr(0, std::min<std::size_t>(line.size(), 120)));
  std::string label = rest.substr(0, rest.find(' '));
  rest = argument(rest);  // drops the label
  rest = argument(rest);  // drops the species
  std::array<float, 3> x{};
  if (label.empty() || read_coordinates(rest, x) < 3) {
    both(run, " => Error reading the atom: " + where(run, lineno) + "three coordinates expected after the label "
                  "and the species");
    ok = false;
    return;
  }
  // The cut to five characters comes before the part number is added, so the label of a split site
  // can be longer than five.
  label = label.substr(0, 5);
  if (cell) x = MG::Modulo_Lat(x);
  // Sub-orbits of the space-group orbit under G_k.
  std::vector<int> ptr;
  if (run.rec.full_group_ir || run.rec.ext_little_group) {
    // The tabulated group is the whole group or G_(k,-k): sites are its orbits.
    for (const auto& op : run.rec.rot_k) {
      // Operators are matched by rotation alone, and the first one with that rotation is taken.
      // The numbers in ptr count from 1.
      for (std::size_t i = 0; i < run.SpG.SymOp.size(); ++i)
        if (run.SpG.SymOp[i].Rot == op) {
          ptr.push_back(static_cast<int>(i) + 1);
          break;
        }
    }
  } else {
    for (int i = 0; i < run.Gk.Num_Gk; ++i) ptr.push_back(run.Gk.Op_Index[i]);
  }
  // An orbit has no more positions than the group has operators, so this size is enough for orb
  // and ind.
  const std::size_t cap = std::max<std::size_t>(run.SpG.SymOp.size(), 1);
  std::vector<Vec3> orb(cap);
  std::vector<int> ind(cap);
  int mult = 0;
  CS::Get_SubOrbits(x, run.SpG, ptr, mult, orb, ind);
  int nsub = 1;
  // ind holds for each position the number of its part, counted from 1; the highest one is the
  // number of parts.
  for (int j = 0; j < mult; ++j) nsub = std::max(nsub, ind[j]);
  std::string lab = label;
  if (nsub > 1) {
    run.split_notes.push_back("   -> The atom site: " + text::fit(label, 5) + " is split in " + write_I(nsub, 2) +
                              " orbits");
    lab = text::strip(label) + "1";
  }
  for (int sub = 1; sub <= nsub; ++sub) {
    // Part 1 is represented by the position as given, any other part by the first orbit position
    // that carries its number. An atom "Fe" split in two gives the sites "Fe1" and "Fe2", whose
    // atoms are then named "Fe1_1", "Fe1_2" and so on.
    Vec3 rep = x;
    if (sub > 1) {
      for (int j = 0; j < mult; ++j)
        if (ind[j] == sub) {
          rep = orb[j];
          break;
        }
      lab = text::strip(label) + std::to_string(sub);
    }
    if (run.sites.size() >= kMaxSites) {
      run.too_many_sites = true;
      if (sub == 1) return;  // not one site of this line fits
      break;
    }
    Site s;
    Generate_Site(run, cell, lab, rep, s);
    run.sites.push_back(s);
  }
  run.atoms_given = true;
}

// Reads the positions under a SUBL line as one site, in the order of the file, and then looks for
// the operator that carries atom 1 to each of them. The line at idx must begin with its keyword,
// which build_sites sees to. On success idx ends on the last position line.
bool subl_line(Run& run, int& idx, bool& ok) {
  ok = true;
  const std::string& line = run.lines[idx];
  const int lineno = idx + 1;
  std::string rest = argument(line);
  std::string label = rest.substr(0, rest.find(' '));
  long long n = 0;
  std::string cnt = argument(rest);
  cnt = cnt.substr(0, cnt.find(' '));
  if (label.empty() || !fortran_io::read_I(cnt, n) || n < 1) {
    both(run, " => Error reading SUBL: " + where(run, lineno) + "a label and a number of atoms expected");
    ok = false;
    return false;
  }
  if (run.sites.size() >= kMaxSites) {
    run.too_many_sites = true;
    // The position lines are stepped over without being read, at most to the last line of the
    // file.
    idx += static_cast<int>(std::min<long long>(n, static_cast<long long>(run.lines.size()) - idx - 1));
    return true;
  }
  Site site;
  site.label = label.substr(0, 5);
  for (long long i = 0; i < n; ++i) {
    const int li = idx + 1 + static_cast<int>(i);
    if (li >= static_cast<int>(run.lines.size())) {
      both(run, "  ERROR! -> exception occurred when reading sublattice positions ");
      both(run, " => " + where(run, lineno) + std::to_string(n) + " position lines expected after SUBL, the file "
                    "ends after " + std::to_string(i));
      ok = false;
      return false;
    }
    const std::string& pl = run.lines[li];
    std::array<float, 3> x{};
    // The first four characters of a position line are skipped whatever they hold, leaving room
    // for a tag; a line of four characters or fewer counts as having no coordinates.
    if (read_coordinates(pl.size() > 4 ? std::string_view(pl).substr(4) : "", x) < 3) {
      both(run, "  ERROR! -> exception occurred when reading sublattice positions ");
      both(run, " => " + where(run, li + 1) + "three coordinates expected from column 5");
      ok = false;
      return false;
    }
    Sublattice_Atom a;
    a.x = x;
    a.name = text::strip(site.label) + "_" + std::to_string(i + 1);
    site.atoms.push_back(a);
  }
  idx += static_cast<int>(n);
  // Each atom must be the image of atom 1 by an operator of G_k.
  const Irreps_Record& r = run.rec;
  std::vector<bool> matched(site.atoms.size(), false);
  const std::string lat = run.SpG.Lattice_Letter;
  for (int g = 0; g < r.nsym_k; ++g) {
    const Vec3 p = apply(r.rot_k[g], r.trans_k[g], site.atoms[0].x);
    // Each operator is given to the first atom still unmatched that differs from the image of atom
    // 1 by a lattice translation, and then to no other. A position listed twice therefore needs
    // two operators that lead to it. The difference d becomes the shift in the text and in the
    // symbol.
    for (std::size_t j = 0; j < site.atoms.size(); ++j) {
      if (matched[j]) continue;
      const Vec3 d{site.atoms[j].x[0] - p[0], site.atoms[j].x[1] - p[1], site.atoms[j].x[2] - p[2]};
      if (!CS::Lattice_Trans(d, lat)) continue;
      matched[j] = true;
      site.atoms[j].op_text = "(" + r.xyz_k[g] + ") + " + frac_text(d);
      const Vec3 ts{r.trans_k[g][0] + d[0], r.trans_k[g][1] + d[1], r.trans_k[g][2] + d[2]};
      site.atoms[j].op_symb = TELK_String_Utilities::Pack_String(xyz_text(r.rot_k[g], ts));
      break;
    }
  }
  // The site is stored before the check, so that the size of the list is its number in the
  // message.
  run.sites.push_back(site);
  const int s = static_cast<int>(run.sites.size());
  if (std::find(matched.begin(), matched.end(), false) != matched.end()) {
    // The listing is not written after an error: the atoms are named on the
    // console as well.
    both(run, "\n\n Fatal error: analysis for site " + write_I(s, 2));
    const Vec3& x1 = site.atoms[0].x;
    for (std::size_t j = 0; j < site.atoms.size(); ++j)
      if (!matched[j]) {
        const Vec3& xj = site.atoms[j].x;
        both(run, " => The atom at (" + write_F(xj[0], 8, 4) + write_F(xj[1], 8, 4) + write_F(xj[2], 8, 4) +
                      ") does not belong to the same sublattice as that of (" + write_F(x1[0], 8, 4) +
                      write_F(x1[1], 8, 4) + write_F(x1[2], 8, 4) + ")");
      }
    *run.console << " => " << where(run, lineno) << "the atoms of SUBL " << text::strip(site.label)
                 << " are not one orbit of the group of k\n";
    *run.console << " => The program has finished with errors!\n";
    ok = false;
    return false;
  }
  run.atoms_given = true;
  return true;
}

// Replaces a rounded component by the fraction it stands for, keeping the sign: 0.333 becomes 1/3
// and -0.333 becomes -1/3. The tolerance is 0.001, so 0.67 is too far from 2/3 and stays as typed.
float snap(float v) {
  static const float f[] = {0.5f, 1.0f / 3, 2.0f / 3, 0.25f, 0.75f, 1.0f / 6, 5.0f / 6, 0.125f, 0.375f, 0.625f, 0.875f};
  for (float x : f)
    if (std::fabs(std::fabs(v) - x) <= 0.001f) return v < 0 ? -x : x;
  return v;
}

// An irreps block: the header counts, then per operator its x,y,z line and
// one line per irrep (a second line of phases for a negative dimension).
// Matrix values are read row by row, as the database writer lists them.
bool read_irreps_block(Run& run, int& idx, const std::string& key) {
  const int lineno = idx + 1;
  std::string head = argument(run.lines[idx].substr(run.lines[idx].find_first_not_of(' ')));
  // Room for the two counts and 62 dimensions.
  std::vector<float> v(64);
  const auto res = fortran_io::read_list_reals(head, v);
  // A count written as a real: 0 (refused below) unless a whole number
  // within reach of int.
  const auto whole = [](float x) { return std::fabs(x) < 1.0e6f ? static_cast<int>(x) : 0; };
  const int N = res.count >= 2 ? whole(v[0]) : 0, M = res.count >= 2 ? whole(v[1]) : 0;
  // whole() cuts off decimals, so the comparison with the value read is what refuses a count such
  // as 2.5, which would otherwise pass as 2. The check of 2 + M comes before the dimensions are
  // used.
  if (res.count < 2 || N < 1 || M < 1 || res.count < 2 + M || v[0] != static_cast<float>(N) ||
      v[1] != static_cast<float>(M)) {
    both(run, " => Error reading " + where(run, lineno) + "the numbers of operators and irreps and the " +
                  "dimensions expected after " + key);
    return false;
  }
  if (res.count > 2 + M) {
    both(run, " => Error reading " + where(run, lineno) + "more dimensions than irreps after " + key);
    return false;
  }
  Irreps_Record& r = run.rec;
  // The record starts afresh, so nothing of an earlier block remains.
  r = Irreps_Record{};
  r.full_group_ir = key == "FULL_GROUP_IR";
  r.ext_little_group = key == "EXTENDED_LITTLE_GROUP";
  std::vector<int> dims(M);
  for (int e = 0; e < M; ++e) {
    dims[e] = whole(v[2 + e]);
    if (dims[e] == 0 || v[2 + e] != static_cast<float>(dims[e])) {
      both(run, " => Error reading " + where(run, lineno) + "irrep dimensions must be non-zero integers");
      return false;
    }
    // The sign of a dimension only says whether a line of phases follows: -2 is stored as
    // dimension 2 with the complex mark set.
    r.irrep_dim.push_back(std::abs(dims[e]));
    r.irrep_complex.push_back(dims[e] < 0);
  }
  r.nsym_k = N;
  r.nirreps = M;
  r.irrep_mod.assign(M, {});
  r.irrep_phase.assign(M, {});
  // li is the index of the next line to read. After next() it equals the number, counted from 1,
  // of the line just read, which is why the messages below pass li to where() without adding one.
  int li = idx + 1;
  auto next = [&](std::string& line) {
    if (li >= static_cast<int>(run.lines.size())) return false;
    line = run.lines[li++];
    return true;
  };
  for (int g = 0; g < N; ++g) {
    std::string line;
    if (!next(line)) {
      both(run, " => Error reading " + where(run, li) + "the irreps block of line " + std::to_string(lineno) +
                    " ends before operator " + std::to_string(g + 1));
      return false;
    }
    IMat3 R{};
    Vec3 t{};
    const std::string op = line.size() > 9 ? text::strip(line.substr(9, 40)) : "";
    CS::Read_Xsym(op, 1, R, t);
    // A rotation part that maps the lattice onto itself has determinant 1 or -1; a text that
    // parses but gives another value is no symmetry operator.
    if (op.empty() || CS::Symm_Error_Flag || std::abs(TELK_Math_3D::Determ_A_I(R)) != 1) {
      both(run, " => Error reading " + where(run, li) + "an operator in x,y,z form expected from column 10");
      CS::Init_Err_Symm();
      return false;
    }
    r.rot_k.push_back(R);
    r.trans_k.push_back(t);
    r.label_k.push_back("SYMM_K(  )");
    for (int e = 0; e < M; ++e) {
      const int d = r.irrep_dim[e];
      std::vector<float> mo(static_cast<std::size_t>(d * d)), ph(static_cast<std::size_t>(d * d), 0.0f);
      // The line of phases is read from the column where the values of the
      // line before began (both lines left-adjusted).
      std::size_t value_column = 0;
      for (int part = 0; part < (dims[e] < 0 ? 2 : 1); ++part) {
        std::string vl;
        // At the end of the file vl stays empty and the test below refuses it, for the values as
        // for the phases.
        if (next(vl)) vl = text::ltrim(vl);
        const auto colon = part == 0 ? vl.find(':') : std::string::npos;
        if (part == 0 && colon != std::string::npos) value_column = colon + 1;
        // For "GM1: 1 0 0 1" the colon is at index 3, so the values start at 4, and the line of
        // phases is also cut at 4. The min keeps a shorter line from being cut beyond its end.
        std::string_view vals = std::string_view(vl).substr(std::min(value_column, vl.size()));
        std::vector<float>& dst = part == 0 ? mo : ph;
        const auto rr = fortran_io::read_list_reals(vals, dst);
        if ((part == 0 && colon == std::string::npos) || rr.count < d * d || rr.status > 0) {
          *run.console << " => Error reading " << text::rtrim(vl) << '\n';
          both(run, " => " + where(run, li) + std::to_string(d * d) + " values of irrep " + std::to_string(e + 1) +
                        " for operator " + std::to_string(g + 1) + " expected" +
                        (part == 0 ? " after a tag ending in \":\"" : " (phases)"));
          return false;
        }
      }
      // Negative moduli of real matrices become phases of one half.
      for (std::size_t q = 0; q < mo.size(); ++q)
        if (mo[q] < 0) {
          mo[q] = -mo[q];
          const float t2 = ph[q] + 0.5f + 10.0f;
          ph[q] = t2 - std::floor(t2);
        }
      // The matrices are stored by irrep first and operator second, one entry for each operator in
      // the order of rot_k.
      r.irrep_mod[e].push_back(mo);
      r.irrep_phase[e].push_back(ph);
    }
  }
  run.irreps_from_input = true;
  // idx is left on the last line of the block, because the loop of Read_Input_File adds one before
  // it goes on.
  idx = li - 1;
  return true;
}

// A symbol with the generators of the tables (a standard setting) is built
// in that setting, any other symbol through its Hall symbol; the group of
// read irreps always from the symbol.
bool build_group(Run& run, int lineno) {
  // Generators are used to build the group only when no symbol was given; otherwise gen_given
  // merely chooses between the two ways of reading the symbol.
  const bool gens = run.gen_given && !run.symbol_given;
  const Group_Route route = gens                                           ? Group_Route::Generators
                            : run.gen_given && !run.irreps_from_input ? Group_Route::Standard_Symbol
                                                                         : Group_Route::Symbol;
  std::string why;
  if (!Space_Group_Of_Text(gens ? run.gen : run.spgr, route, run.SpG, why)) {
    both(run, " => " + where(run, lineno) + "the space group could not be built: " + why);
    return false;
  }
  return true;
}

void write_banner(Run& run) {
  run.bsr << "\n"
          << "      ------------------------------------------------------\n"
          << "                 KIRENZA: representation analysis\n"
          << "      ------------------------------------------------------\n"
          << "  The calculation of the IRREPS of the little group is based in \n"
          << "  the procedure of Zak: induction along a chain of generators of the group\n\n";
}

// SPGR: the symbol, and the tabulated generators when it is a standard setting.
void spgr_line(Run& run, const std::string& line) {
  run.spgr = argument(line);
  const std::string symbol = text::strip(run.spgr);
  run.bsr << " => Symbol of the space group: " << symbol << '\n';
  run.symbol_given = true;
  // Generators of an earlier line are set aside; the mark is set again only if the tables know
  // this symbol as a standard setting.
  run.gen_given = false;
  std::string gen;
  TELK_Symmetry_Tables::Get_Generators(symbol, gen);
  gen = text::strip(gen);
  if (!gen.empty()) {
    run.bsr << " => The given space group " << symbol << " is standard, IT generators will be used \n"
            << " => List of space group generators: " << gen << '\n';
    run.gen = gen;
    run.gen_given = true;
  }
}

// KVEC: k snapped to common fractions, its label, then the group of k and
// its irreps (read or calculated) and their report.
bool kvec_line(Run& run, const std::string& line, int lineno, int group_line) {
  if (run.kvec_given) {
    both(run, " => " + where(run, lineno) + "a second KVEC line: one propagation vector per file");
    return false;
  }
  std::array<float, 3> k{};
  const std::string kv = argument(line);
  if (read_coordinates(kv, k) < 3) {
    both(run, " => Error reading KVEC: " + where(run, lineno) + "three components of k expected");
    return false;
  }
  if (!std::isfinite(k[0]) || !std::isfinite(k[1]) || !std::isfinite(k[2])) {
    both(run, " => Error reading KVEC: " + where(run, lineno) + "the components of k must be finite numbers (\"" +
                  text::strip(kv) + "\")");
    return false;
  }
  // Snapping comes before the group is worked out, since 0.333 taken literally would not be
  // equivalent to its images as 1/3 is.
  for (int i = 0; i < 3; ++i) run.k[i] = snap(k[i]);
  const std::string t = text::strip(line);
  // The label is the last two characters of the line, so "KVEC 0 0 0.5 X" gives " X" with its
  // blank.
  run.k_label = t.size() >= 2 ? t.substr(t.size() - 2) : " " + t;
  run.bsr << " => Propagation vector: " << write_F(run.k[0], 8, 4) << write_F(run.k[1], 8, 4)
          << write_F(run.k[2], 8, 4) << '\n'
          << " => BZ-point labelled as " << run.k_label << '\n';
  if (!run.symbol_given && !run.gen_given) {
    both(run, " => No information on space group is given, please provide SPGR/GEN before KVEC !");
    return false;
  }
  // The group is built only here, so the symbol or generators and any irreps block have to stand
  // before KVEC in the file.
  if (!build_group(run, group_line)) return false;
  if (run.irreps_from_input) {
    if (run.rec.full_group_ir)
      run.bsr << " => The full representations of the space group are read from the input file \n";
    else if (run.rec.ext_little_group)
      run.bsr << " => The representations of the extended little group, G_(k,-k) are read from the input "
                 "file \n";
    else
      run.bsr << " => The representations of Gk are read from the input file \n";
    if (run.rec.full_group_ir || run.rec.ext_little_group)
      run.bsr << "    Normally they have been read from the Physically Irreducible Representations database: "
                 "PIR_data.txt\n"
              << "    (2011 version of the database, as its compilers distributed it)\n";
    run.rec.kvec = run.k;
    List_Read_Irreps(run.bsr, run.SpG, run.k, run.k_label, run.lines, run.rec);
  } else {
    run.bsr << " => The representations of Gk will be calculated \n";
    std::string msg;
    const std::string group_text = run.gen_given && !run.symbol_given ? run.gen : run.spgr;
    if (!Get_Little_Group(run.bsr, run.SpG, run.k, run.k_label, group_text, run.rec, msg)) {
      both(run, msg);
      return false;
    }
  }
  Write_Gk_Irreps(run);
  run.bsr << "\n\n => Alternative evaluation of the propagation vector group. \n"
          << "    The ordering of the symmetry operators may be different \n"
          << "    than the sequence numbering given above                 \n"
          << "    " << std::string(56, '-') << '\n';
  // This is more than a second report: atom_line takes the operators of the group of k from run.Gk
  // unless a full or extended group was read, and k_equiv_minus_k comes from it too.
  TELK_Propagation_Vectors::Set_Group_K(run.k, run.SpG, run.Gk);
  TELK_Propagation_Vectors::Write_Group_K(run.Gk, &run.bsr);
  run.k_equiv_minus_k = run.Gk.Equiv_Minus_K;
  run.kvec_given = true;
  return true;
}

// The ATOM and SUBL lines, once the group of k is known; each with the CEL
// switch in force at its line.
bool build_sites(Run& run, const std::vector<std::pair<int, bool>>& deferred) {
  for (const auto& [idx0, cell] : deferred) {
    // A copy, because subl_line moves the index it is given.
    int idx = idx0;
    // Only lines with a keyword are put in the list, so a non-blank character is sure to be found.
    std::string line = run.lines[idx].substr(run.lines[idx].find_first_not_of(' '));
    const std::string key = TELK_String_Utilities::U_Case(line.substr(0, line.find(' ')));
    bool ok = true;
    if (key == "ATOM") {
      atom_line(run, line, cell, idx + 1, ok);
    } else {
      // subl_line takes its line from run.lines and needs it without leading blanks, so the
      // trimmed text is put back first.
      run.lines[idx] = line;
      subl_line(run, idx, ok);
    }
    if (!ok) return false;
    // Too many sites is no reading error: the loop stops, the result stays true and
    // write_site_list reports it.
    if (run.too_many_sites) break;
  }
  return true;
}

// Lists the sites with their atoms, after the notes on split sites. When the limit was passed it
// reports that instead and clears atoms_given, so the sites stored until then do not count as
// given.
void write_site_list(Run& run) {
  run.bsr << "\n\n      DATA ABOUT ATOMS \n      ================ \n\n";
  for (const auto& n : run.split_notes) run.bsr << n << '\n';
  if (!run.split_notes.empty()) run.bsr << "   -> The total number of sites has been increased consequently\n";
  // The count passes the limit by the site that did not fit.
  const long long counted = static_cast<long long>(run.sites.size()) + (run.too_many_sites ? 1 : 0);
  run.bsr << "\n => No. of sites:" << write_I(counted, 5) << '\n';
  if (run.too_many_sites) {
    run.bsr << " \n => Too many sites! Diminish the input number of atoms!\n => The number of sites is limited to: "
            << write_I(static_cast<long long>(kMaxSites), 3) << '\n';
    run.atoms_given = false;
    return;
  }
  if (!run.basir_given)
    run.bsr << "\n => Warning no BASIR keyword given ... default calculation for polar vectors\n";
  run.bsr << (run.polar ? "\n => Calculation for polar vectors\n" : "\n => Calculation for axial vectors\n");
  run.bsr << "\n => List of atoms within a primitive unit cell: \n";
  for (std::size_t s = 0; s < run.sites.size(); ++s) {
    run.bsr << "                 X       Y       Z           for site: " << write_I(static_cast<long long>(s + 1), 2)
            << '\n';
    for (const auto& a : run.sites[s].atoms)
      run.bsr << " -> " << text::fit(a.name, 8) << ": " << write_F(a.x[0], 8, 4) << write_F(a.x[1], 8, 4)
              << write_F(a.x[2], 8, 4) << "  : " << text::fit(a.op_text, 60) << '\n';
  }
}

}  // namespace

// Goes through the lines once and acts on each keyword as it comes, except ATOM and SUBL. These
// are only noted, because their sites need the group of k; they may therefore stand before KVEC.
// False means that an error has already been reported.
bool Read_Input_File(Run& run) {
  write_banner(run);
  MG::Set_Epsg(0.001f);
  std::vector<std::pair<int, bool>> deferred;  // ATOM/SUBL lines and the CEL switch at each
  int group_line = 0;                          // of the SPGR or GEN line the group is built from
  for (int idx = 0; idx < static_cast<int>(run.lines.size()); ++idx) {
    std::string line = run.lines[idx];
    const auto b = line.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    line = line.substr(b);
    // Keywords are accepted in either case. The cut at 25 characters leaves room for the longest
    // one, EXTENDED_LITTLE_GROUP with 21.
    const std::string key = TELK_String_Utilities::U_Case(line.substr(0, std::min(line.find(' '), std::size_t{25})));
    if (key[0] == '!' || key[0] == '#') continue;
    const int lineno = idx + 1;
    if (key == "TITLE") {
      run.title = argument(line).substr(0, 132);
      run.bsr << " => Title:" << text::strip(run.title) << '\n';
    } else if (key == "SHORT_OUTPUT") {
      run.bsr << " => Short output selected. \n";
      run.long_output = false;
    } else if (key == "SPGR") {
      spgr_line(run, line);
      group_line = lineno;
    } else if (key == "GEN") {
      run.gen = argument(line);
      run.bsr << " => List of space group generators: " << text::strip(run.gen) << '\n';
      run.gen_given = true;
      // With a symbol already given the group is built from that symbol, so messages go on naming
      // the SPGR line.
      if (!run.symbol_given) group_line = lineno;
    } else if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR" || key == "EXTENDED_LITTLE_GROUP") {
      if (!read_irreps_block(run, idx, key)) return false;
    } else if (key == "BASIR") {
      if (line.find("AXI") != std::string::npos) run.polar = false;
      // The switch is never turned off again, and it applies to the ATOM lines that follow it,
      // since each notes its state at that point.
      if (line.find("CEL") != std::string::npos) run.keep_in_cell = true;
      run.basir_given = true;
    } else if (key == "ATOM" || key == "SUBL") {
      deferred.emplace_back(idx, run.keep_in_cell);
      if (key == "SUBL") {
        long long n = 0;
        // The inner call drops the keyword and the outer one the label, which leaves the number of
        // positions in front.
        std::string cnt = argument(argument(line));
        // Its position lines are passed over, at most to the end of the file
        // (the SUBL reading then says how many are missing).
        if (fortran_io::read_I(cnt.substr(0, cnt.find(' ')), n) && n > 0)
          idx += static_cast<int>(std::min<long long>(n, static_cast<long long>(run.lines.size()) - idx));
      }
    } else if (key == "KVEC") {
      if (!kvec_line(run, line, lineno, group_line)) return false;
    }
  }
  if (!run.kvec_given) return true;  // the driver reports the missing KVEC
  if (!build_sites(run, deferred)) return false;
  if (run.atoms_given || run.too_many_sites) write_site_list(run);
  return true;
}

}  // namespace TELK_Representations
