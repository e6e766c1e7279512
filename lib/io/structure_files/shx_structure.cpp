// SHELX atoms and structures.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <exception>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
namespace at = TELK_Atoms;
namespace cs = TELK_Crystallographic_Symmetry;
namespace cm = TELK_Crystal_Metrics;
using namespace detail;

bool Warn_XtalFile = false;
std::vector<std::string> Warn_XtalFile_Mess;

namespace {

// 8 pi squared, which turns U into B: U = 0.05 gives B = 3.95.
constexpr float kEightPi2 = 78.95683f;
// The largest group a cell can hold: 48 point operations, a centre, 4 centrings.
constexpr int kMaxGeneralMultip = 192;

void warn(const std::string& text) {
  Warn_XtalFile = true;
  Warn_XtalFile_Mess.push_back(text);
}

// One atom line between reading and storing. Coordinates and displacements start as raw SHELX
// codes and are decoded in place once all lines are read; sof stays coded until the atom is
// stored, because the warning there needs the code itself.
struct Shx_Site {
  std::string label;
  std::string chem;
  std::string sfac;  // the SFAC word, charge included
  Vec3 x{};
  float sof = 11.0f;  // the SHELX default: occupancy 1, fixed
  float u = 0.0f;
  bool aniso = false;
  std::array<float, 6> uij{};  // 11 22 33 12 13 23
  int line = 0;
};

// A parameter coded as SHELX codes them: 10m + p is p free (m 0), p fixed
// (m 1), p fv(m) (m > 1); -(10m + p) is p (fv(m) - 1).  False, with the
// reason, when the code names the scale (m -1) or a free variable not read.
bool decode_parameter(float c, int n_fvar, std::span<const float> fvar, float& v, std::string& why) {
  // The limit also keeps the rounding below well inside the range of long.
  if (!std::isfinite(c) || std::fabs(c) > 1.0e6f) {
    why = "is not a number a SHELX parameter can hold";
    return false;
  }
  // Rounding to the nearest ten lets p be negative: 10.25 is 0.25 fixed, 9.75 is -0.25 fixed. With
  // fv(2) = 0.3, 20.5 gives 0.5 * 0.3 = 0.15, and -20.5 gives m = -2, p = -0.5 and -0.5 * (0.3 -
  // 1) = 0.35.
  const long m = std::lround(c / 10.0f);
  const float p = c - 10.0f * static_cast<float>(m);
  // The smaller of the two counts is used, so an n_fvar larger than the span cannot index past its
  // end.
  const int nf = std::min<int>(n_fvar, static_cast<int>(fvar.size()));
  if (m == 0 || m == 1) {
    v = p;
    return true;
  }
  const long k = m < 0 ? -m : m;
  if (m == -1 || k > nf) {
    why = m == -1 ? "is coded on the overall scale" : "names free variable " + std::to_string(k) + " (" +
                                                          std::to_string(nf) + " on FVAR)";
    return false;
  }
  const float f = fvar[static_cast<std::size_t>(k - 1)];
  v = m > 0 ? p * f : p * (f - 1.0f);
  return true;
}

// The SFAC word kept as scattering symbol: the element as the chemical
// symbol writes it, the charge as written ("FE3+" -> "Fe3+").
std::string sfac_symbol_of(const std::string& word, const std::string& chem) {
  std::string s = chem;
  std::size_t i = 0;
  while (i < word.size() && !std::isalpha(static_cast<unsigned char>(word[i]))) ++i;
  // chem stands for as many characters of word as it has itself; only what follows them, such as a
  // charge, is appended.
  i += chem.size();
  if (i < word.size()) s += word.substr(i);
  return head(s, 4);
}

}  // namespace

void Read_SHX_Atoms(Lines lines, int n_ini, int n_end, int n_fvar, std::span<const float> fvar,
                    std::span<const std::string> species, const cm::Cell_Type& cell, at::Atom_List_Type& atoms) {
  // The cards are built outside shx_atoms and its handler, so a failure here is caught separately
  // and leaves the same state: no atoms, no warnings, the error set.
  std::vector<Shx_Card> cards;
  try {
    cards = shx_cards(lines, n_ini, n_end);
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atoms);
    Warn_XtalFile = false;
    Warn_XtalFile_Mess.clear();
    set_error(std::string("Error reading the SHELX atoms: ") + ex.what());
    return;
  }
  shx_atoms(cards, n_fvar, fvar, species, cell, atoms);
}

void detail::shx_atoms(const std::vector<Shx_Card>& cards, int n_fvar, std::span<const float> fvar,
                       std::span<const std::string> species, const cm::Cell_Type& cell, at::Atom_List_Type& atoms) {
  // Works in three passes: lines to sites, codes to values, sites to atoms. The list is emptied
  // first and filled only after every coordinate and displacement has been decoded, so a refused
  // code leaves it empty and not half filled. The cell must already be set, as U_Equiv needs it.
  at::Deallocate_Atom_List(atoms);
  Warn_XtalFile = false;
  Warn_XtalFile_Mess.clear();
  try {
    std::vector<Shx_Site> sites;
    // PART n sof: the occupancy of the atoms of part n (n not 0) when sof is not 0
    bool in_part = false;
    float part_sof = 0.0f;
    for (const Shx_Card& c : cards) {
      // nothing after END or the reflection-file instruction is part of the model
      if (c.name == "END" || c.name == "HKLF") break;
      if (c.name == "PART") {
        float n = 0.0f;
        part_sof = 0.0f;
        // "PART 1 21" gives the atoms that follow the code 21, whatever their own lines say. The
        // next PART card replaces this, and "PART 0" or a card without an occupancy ends it.
        in_part = c.words.size() >= 2 && shx_number(c.words[0], n) && shx_number(c.words[1], part_sof) &&
                  std::lround(n) != 0 && part_sof != 0.0f;
        continue;
      }
      // END, HKLF and PART are instructions themselves, so their tests have to come before this
      // one.
      if (c.instruction) continue;
      const int at_line = c.line;
      // The line as written: name, SFAC number, x, y, z, then optionally the occupancy code and
      // one or six displacements. The indices of w and v below follow this order.
      std::vector<std::string> w;
      w.reserve(c.words.size() + 1);
      w.push_back(c.atom_name);
      w.insert(w.end(), c.words.begin(), c.words.end());
      // residual peaks of a .res file
      if (w[0].size() >= 2 && (w[0][0] == 'Q' || w[0][0] == 'q') &&
          w[0].find_first_not_of("0123456789", 1) == std::string::npos)
        continue;
      const std::size_t nw = w.size();
      // Accepts 5 to 8 words, or the 12 of an anisotropic atom; other lines are passed over
      // without a warning.
      if (nw < 5 || (nw > 8 && nw != 12) || nw > 15) continue;
      // An eighth word is allowed but not read, so it need not be a number.
      const std::size_t need = nw == 5 ? 5 : nw == 6 ? 6 : nw == 12 ? 12 : 7;
      std::vector<float> v(need + 1, 0.0f);
      // Starts at 1 because word 0 is the name; v[k] is then the number of word k.
      std::size_t read = 1;
      while (read < need && shx_number(w[read], v[read])) ++read;
      if (read < need) {
        // a name, an SFAC number and a coordinate make an atom line: its other numbers must read
        if (read >= 3 && std::fabs(v[1] - std::round(v[1])) < 1e-6f) {
          // In "C1 1 0.1 0.2x 0.3" reading stops at word 3 after a whole SFAC number and one
          // coordinate, so the file is refused. A line that fails earlier is taken as no atom and
          // skipped.
          set_error(" => Line " + std::to_string(at_line) + ": atom " + w[0] + ": '" + w[read] + "' is not a number");
          at::Deallocate_Atom_List(atoms);
          return;
        }
        continue;
      }
      // A number too large to convert becomes type 0, which the next test rejects.
      const int type = std::abs(v[1]) < 1.0e6f ? static_cast<int>(std::lround(v[1])) : 0;
      if (type < 1 || type > static_cast<int>(species.size())) {
        warn("line " + std::to_string(at_line) + ": atom " + w[0] + " of type " + std::to_string(type) +
             " outside the SFAC list of " + std::to_string(species.size()) + " species: line not read");
        continue;
      }
      Shx_Site s;
      s.line = at_line;
      s.label = head(w[0], 4);
      const std::string& word = species[static_cast<std::size_t>(type - 1)];
      s.chem = chem_symbol_of(word);
      s.sfac = sfac_symbol_of(word, s.chem);
      s.x = {v[2], v[3], v[4]};
      if (nw >= 6) s.sof = v[5];
      // Comes after the line's own code so that the PART occupancy wins.
      if (in_part) s.sof = part_sof;
      if (nw == 7 || nw == 8) s.u = v[6];
      if (nw == 12) {
        s.aniso = true;
        // The file gives U23 before U13 and U12, hence the reversed last three indices. names_u
        // below has to keep the same order as uij, or messages would name the wrong component.
        s.uij = {v[6], v[7], v[8], v[11], v[10], v[9]};  // U23 U13 U12 in the file
      }
      sites.push_back(s);
    }
    // coordinates and displacements decoded; a code that names no free variable read refuses the file
    for (Shx_Site& s : sites) {
      std::string why;
      // The code is passed by value and the result by reference, so x can serve as both. The first
      // failure sets the error and ends the whole read.
      auto decode = [&](float& x, const char* what) {
        if (decode_parameter(x, n_fvar, fvar, x, why)) return true;
        set_error("line " + std::to_string(s.line) + ": the " + what + " of atom " + s.label + " " + why);
        return false;
      };
      static const char* names_x[3] = {"x", "y", "z"};
      static const char* names_u[6] = {"U11", "U22", "U33", "U12", "U13", "U23"};
      for (std::size_t c = 0; c < 3; ++c)
        if (!decode(s.x[c], names_x[c])) return;
      // A Uiso from -0.5 to -5 is a factor on the U of an earlier atom, not a code, and is left
      // for the storing pass. Decoding has to be skipped for it: -5 would round to m = -1 and be
      // refused as coded on the scale.
      if (s.aniso) {
        for (std::size_t c = 0; c < 6; ++c)
          if (!decode(s.uij[c], names_u[c])) return;
      } else if (!(s.u < 0.0f && -s.u >= 0.5f && -s.u <= 5.0f) && !decode(s.u, "Uiso")) {
        return;
      }
    }
    at::Allocate_Atom_List(static_cast<int>(sites.size()), atoms);
    for (std::size_t k = 0; k < sites.size(); ++k) {
      const Shx_Site& s = sites[k];
      at::Atom_Type& a = atoms.Atoms[k];
      a.Label = s.label;
      a.Chem_Symbol = s.chem;
      a.Sfac_Symbol = s.sfac;
      a.Aniso_Type = "u_ij";
      a.Coord = s.x;
      // Occupancies have their own decoder, which falls back to a value where decode_parameter
      // would refuse; the test below reports such cases.
      a.Occ = Decode_SHX_Occupancy(s.sof, n_fvar, fvar);
      const float ac = s.sof < 0 ? -s.sof : s.sof;
      // codes beyond any free-variable number (or not finite) name none
      const int kv = std::isfinite(ac) && ac < 1.0e8f ? static_cast<int>(ac / 10.0f) : n_fvar + 1;
      // With two free variables, code 31 names a third: kv = 3, the occupancy becomes 31 - 10 = 21
      // and a warning is added. An exact multiple of ten such as 20 is reported too, since the
      // decoder's strict bounds match no variable.
      if (ac >= 20.0f && (kv > n_fvar || ac == 10.0f * static_cast<float>(kv)))
        warn("line " + std::to_string(s.line) + ": occupancy code " + std::to_string(s.sof) + " of atom " + s.label +
             " names no free variable read (" + std::to_string(n_fvar) + " on FVAR): taken as " +
             std::to_string(a.Occ));
      if (s.aniso) {
        a.Therm_Type = "aniso";
        a.Aniso = s.uij;
        a.Uequiv = cm::U_Equiv(cell, a.Aniso);
        a.Biso = kEightPi2 * a.Uequiv;
      } else {
        a.Therm_Type = "isotr";
        a.Uequiv = s.u;
        if (s.u < 0.0f && -s.u >= 0.5f && -s.u <= 5.0f) {
          // Walks back to the nearest stored atom that is not hydrogen. Earlier atoms are complete
          // by now, so their Uequiv is final: -1.2 after an atom with 0.05 gives 0.06. This is why
          // atoms must be stored in file order.
          for (std::size_t j = k; j-- > 0;) {
            const std::string& cj = atoms.Atoms[j].Chem_Symbol;
            if (cj == "H" || cj == "h") continue;
            a.Uequiv = -s.u * atoms.Atoms[j].Uequiv;
            a.Biso = kEightPi2 * a.Uequiv;
            break;
          }
        } else {
          a.Biso = kEightPi2 * a.Uequiv;
        }
      }
    }
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atoms);
    set_error(std::string("Error reading the SHELX atoms: ") + ex.what());
  }
}

namespace {

// The CELL card holds the wavelength and six positive, finite cell parameters.
bool cell_card_read(const std::vector<Shx_Card>& cards) {
  const auto c = std::find_if(cards.begin(), cards.end(), [](const Shx_Card& k) { return k.name == "CELL"; });
  if (c == cards.end()) {
    set_error(" => No CELL card: the cell is not given");
    return false;
  }
  bool ok = c->words.size() == 7;
  for (std::size_t k = 0; k < c->words.size() && ok; ++k) {
    float v = 0.0f;
    // The wavelength, word 0, only has to be finite; the six cell parameters must also be above
    // zero.
    ok = shx_number(c->words[k], v) && std::isfinite(v) && (k == 0 || v > 0.0f);
  }
  if (!ok)
    set_error(" => Line " + std::to_string(c->line) +
              ": the CELL card needs the wavelength and six positive cell parameters");
  return ok;
}

}  // namespace

// The order is fixed by what each step needs: the cell for equivalent displacements, species and
// free variables for the atom lines, and the space group for the multiplicities set at the end.
void Read_SHX_Structure(Lines lines, int nlines, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                        at::Atom_List_Type& atoms, const std::string& frame) {
  // Atoms and group are cleared before anything can fail, so an early return does not leave those
  // of a previous read.
  at::Deallocate_Atom_List(atoms);
  cs::detail::clear_space_group(spg);
  try {
    const int n = last_of(lines, nlines);
    // cards are found by their first word, so each is looked for from the top
    const std::vector<Shx_Card> cards = shx_cards(lines, 1, n);
    int n_ini = 1;
    std::array<float, 6> c{};
    std::array<float, 6> sc{};
    shx_cell(cards, n_ini, c, &sc, nullptr, nullptr);
    if (!cell_card_read(cards)) return;
    // sc holds the standard deviations from ZERR and stays zero when that card is absent or
    // incomplete.
    cm::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, is_blank(frame) ? std::string("A") : frame,
                         cm::Vec3{sc[0], sc[1], sc[2]}, cm::Vec3{sc[3], sc[4], sc[5]});
    int latt = 1;
    n_ini = 1;
    shx_latt(cards, n_ini, latt);
    int nop = 0;
    std::vector<std::string> ops;
    n_ini = 1;
    shx_symm(cards, n_ini, nop, ops);
    // Makes ops exactly as long as the SYMM cards found, so that the operators appended next
    // follow directly.
    ops.resize(static_cast<std::size_t>(nop));
    for (auto& o : ops) o = o.substr(0, 60);
    // The sign of LATT carries the centre: positive adds the inversion, negative does not. With no
    // LATT card latt is 1, so the inversion is added.
    if (latt > 0) ops.emplace_back("-X,-Y,-Z");
    // Indexed by the absolute LATT number: 1 P, 2 I, 3 R, 4 F, 5 A, 6 B, 7 C. Together with SYMM
    // these are generators: "LATT 7" and "SYMM -X,Y,-Z" give three operators, which close to the 8
    // of C2/m.
    static const std::vector<std::vector<std::string>> centring{
        {},
        {},
        {"X+1/2,Y+1/2,Z+1/2"},
        {"X+2/3,Y+1/3,Z+1/3", "X+1/3,Y+2/3,Z+2/3"},
        {"X,Y+1/2,Z+1/2", "X+1/2,Y,Z+1/2", "X+1/2,Y+1/2,Z"},
        {"X,Y+1/2,Z+1/2"},
        {"X+1/2,Y,Z+1/2"},
        {"X+1/2,Y+1/2,Z"}};
    const int al = latt < 0 ? -latt : latt;
    // The bound keeps the index inside the table.
    if (al >= 1 && al <= 7)
      for (const auto& t : centring[static_cast<std::size_t>(al)]) ops.push_back(t);
    if (ops.empty()) ops.emplace_back("X,Y,Z");  // P1: the identity alone
    if (!cs::detail::group_from_operators(ops, spg)) {
      set_error(" => The SYMM and LATT cards give no space group: " + text::strip(cs::Symm_Error_Text, detail::blanks));
      return;
    }
    // Operators that do not belong together can still close to a finite set; the group already
    // built is cleared so that the caller does not receive it.
    if (spg.General_Multip > kMaxGeneralMultip) {
      set_error(" => The SYMM and LATT cards close to " + std::to_string(spg.General_Multip) +
                " operators, more than a space group holds");
      cs::detail::clear_space_group(spg);
      return;
    }

    int ns = 0;
    std::vector<std::string> sp;
    n_ini = 1;
    shx_cont(cards, n_ini, ns, sp, nullptr);
    // shx_atoms checks atom types against species.size(), so the length has to be the true number
    // of species.
    sp.resize(static_cast<std::size_t>(ns));
    int nf = 1;
    std::vector<float> fv;
    n_ini = 1;
    shx_fvar(cards, n_ini, nf, fv);

    shx_atoms(cards, nf, fv, sp, cell, atoms);
    // shx_atoms returns nothing, so its failure shows only in the module error flag.
    if (Err_XtalFile) return;
    for (auto& a : atoms.Atoms) {
      a.Mult = cs::Get_Multip_Pos(a.Coord, spg);
      if (a.Therm_Type == "aniso") {
        // Taken before the atom goes to to_betas, while Aniso still holds the Uij that shx_atoms
        // stored.
        a.Uequiv = cm::U_Equiv(cell, a.Aniso);
        a.Biso = kEightPi2 * a.Uequiv;
        to_betas(a, cell);
      } else {
        a.Biso = kEightPi2 * a.Uequiv;
      }
    }
  } catch (const std::exception& ex) {
    // Nothing is thrown to the caller: the atoms are dropped and the message is kept in the module
    // error state.
    at::Deallocate_Atom_List(atoms);
    set_error(std::string("Error reading the SHELX structure: ") + ex.what());
  }
}

}  // namespace TELK_Structure_Files
