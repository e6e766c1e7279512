// CIF structures from the tokens: data blocks, cell, atom sites, anisotropic loop and group.
#include <cmath>
#include <exception>
#include <memory>

#include "lib/io/structure_files/cif_document.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/symmetry/spacegroups/identify_group.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Structure_Files {

namespace at = TELK_Atoms;
namespace cs = TELK_Crystallographic_Symmetry;
namespace cm = TELK_Crystal_Metrics;
using namespace detail;

namespace {

// Turns CIF text into a cell, a space group and an atom list. Text comes in as numbered lines or
// as a whole file whose parsed document is kept in a CIF_File, and both full readers end in
// read_cif_document. That method picks one data block as the phase and then reads cell, atoms and
// group in that order; multiplicities, occupancies and thermal parameters are finished last
// because they need the group and the cell. Failures are reported through the module error set by
// set_error, and exceptions are caught at the public readers and turned into the same kind of
// message.
constexpr float kEightPi2 = 78.95683f;
// The largest group a cell can hold: 48 point operations, a centre, 4 centrings.
constexpr int kMaxGeneralMultip = 192;

// Atoms of a block into the list; false (module error set) without sites.
bool block_atoms(const cif::Block& b, at::Atom_List_Type& list, int& stop_line) {
  std::string why;
  std::vector<std::string_view> labels;
  if (!cif_sites_of(b, list, why, &labels)) {
    at::Deallocate_Atom_List(list);
    set_error(why);
    return false;
  }
  // The site loop exists here, because cif_sites_of has just succeeded on this block.
  stop_line = cif_site_loop(b)->last_line + 1;
  Aniso_Columns cols;
  if (const cif::Loop* l = cif_aniso_loop(b, cols)) {
    // The labels are views, not strings, so the text they point into must stay alive while the
    // index is in use.
    const Label_Index index(std::move(labels));
    Cif_Aniso row;
    for (std::size_t r = 0; r < l->rows(); ++r) {
      cif_aniso_row(*l, r, cols, row);
      const int k = index.match(row.label, r);
      // An anisotropic row whose label matches no site is ignored and is not an error.
      if (k < 0) continue;
      at::Atom_Type& a = list.Atoms[static_cast<std::size_t>(k)];
      a.Aniso = row.u;
      a.Aniso_Sigma = row.su;
      // This mark decides the later branch in read_cif_document: "aniso" atoms go through
      // to_betas, the others get Biso from Uequiv. The values stored here are still in the form
      // the file gives them.
      a.Therm_Type = "aniso";
      a.Biso = 0.0f;
      a.Biso_Sigma = 0.0f;
    }
    if (l->rows() > 0) stop_line = l->last_line;
  }
  return true;
}

// The phases of a document: the data blocks from the first that is not
// data_global on; text before any block when the file has none.
std::vector<const cif::Block*> phases_of(const cif::Document& doc) {
  // blocks[0] holds the text before any data block, so real blocks start at index 1. With blocks
  // named global, A and B the result is A and B, and phase 1 means A. Only leading global blocks
  // are dropped; one that follows A keeps its place in the count.
  std::vector<const cif::Block*> out;
  std::size_t first = 0;
  for (std::size_t k = 1; k < doc.blocks.size() && first == 0; ++k)
    if (lower(doc.blocks[k].name.substr(0, 6)) != "global") first = k;
  // No block other than global ones was found, so first is still 0. A document with only the
  // leading text yields that text as its single phase, otherwise the global blocks themselves are
  // the phases.
  if (first == 0) {
    if (doc.blocks.size() == 1) out.push_back(&doc.blocks[0]);
    for (std::size_t k = 1; k < doc.blocks.size(); ++k) out.push_back(&doc.blocks[k]);
    return out;
  }
  for (std::size_t k = first; k < doc.blocks.size(); ++k) out.push_back(&doc.blocks[k]);
  return out;
}

float cell_value(const cif::Block& b, const char* tag, float def, float& su) {
  su = 0.0f;
  const cif::Value* v = b.find(tag);
  double x = 0.0;
  double s = 0.0;
  // An absent tag or a missing value is no error and gives the default with a zero s.u.; only a
  // value that is present but unusable sets the module error.
  if (!v || v->missing()) return def;
  // Zero, negative and non-finite numbers are refused along with unreadable text, so what goes on
  // to the cell is positive. The message quotes at most 20 characters of the value.
  if (!cif::Number(v->text(), x, s) || !std::isfinite(x) || x <= 0.0) {
    set_error(" => Line " + std::to_string(v->line) + ": " + tag + " '" + std::string(v->text().substr(0, 20)) +
              "' is not a cell parameter");
    return def;
  }
  su = static_cast<float>(s);
  return static_cast<float>(x);
}

std::string symbol_of(const cif::Value* v) {
  if (!v || v->missing()) return "";
  std::string s = text::strip(v->text(), detail::blanks);
  // settings or origin notes in braces are not part of the symbol
  if (const std::size_t b = s.find('{'); b != std::string::npos) s = text::strip(s.substr(0, b), detail::blanks);
  return s;
}

// A rhombohedral lattice symbol on a cell of equal lengths and equal angles
// means rhombohedral axes.
std::string rhombohedral_choice(std::string hm, const std::array<float, 6>& c) {
  // The test runs on an upper-case copy, while hm is returned in its own spelling. A symbol that
  // already carries a ':' has its setting chosen and is left alone.
  const std::string s = upper(text::strip(hm, detail::blanks));
  if (s.empty() || s[0] != 'R' || s.find(':') != std::string::npos) return hm;
  // Lengths may differ by a thousandth of a, angles by 0.01 degrees. A cell 5.0 5.0 5.0 with
  // angles of 55 allows 0.005 in length and turns "R -3 c" into "R -3 c :R"; a hexagonal cell 5.0
  // 5.0 13.0 90 90 120 fails on the lengths and keeps its symbol.
  const float tl = 1.0e-3f * c[0];
  const bool rhomb = std::fabs(c[0] - c[1]) <= tl && std::fabs(c[0] - c[2]) <= tl &&
                     std::fabs(c[3] - c[4]) <= 0.01f && std::fabs(c[3] - c[5]) <= 0.01f &&
                     std::fabs(c[3] - 90.0f) > 0.01f;
  return rhomb ? text::strip(hm, detail::blanks) + " :R" : hm;
}

bool build_from_symbol(const std::string& sym, cs::Space_Group_Type& spg) {
  // Group and symmetry error are reset on each attempt, because block_group may try a second
  // symbol after a failed one and must not see what the first left behind.
  cs::detail::clear_space_group(spg);
  cs::Init_Err_Symm();
  cs::Set_SpaceGroup(sym, spg);
  return !cs::Symm_Error_Flag && spg.General_Multip > 0;
}

// The group of a block: its operator list when it has one, else its H-M or
// Hall symbol.  False with the module error set.
bool block_group(const cif::Block& b, const std::array<float, 6>& c, cs::Space_Group_Type& spg) {
  // The newer tag is looked up first and the older one only when the first gives no values.
  std::vector<cif::Value> opv = b.column("_space_group_symop_operation_xyz");
  if (opv.empty()) opv = b.column("_symmetry_equiv_pos_as_xyz");
  std::vector<std::string> ops;
  ops.reserve(opv.size());
  for (const auto& v : opv)
    if (!v.missing()) ops.emplace_back(text::strip(v.text(), detail::blanks));
  // A readable operator list settles the group and the symbols are not consulted. An unreadable
  // one ends in an error with no fall back to the symbol, but a list made up only of missing
  // values counts as no list.
  if (!ops.empty()) {
    if (cs::detail::group_from_operators(ops, spg)) return true;
    set_error(" => The symmetry operators at line " + std::to_string(opv.front().line) +
              " cannot be read: " + text::strip(cs::Symm_Error_Text, detail::blanks));
    return false;
  }
  const cif::Value* hmv = b.find_any({"_space_group_name_h-m_alt", "_symmetry_space_group_name_h-m"});
  const cif::Value* hallv = b.find_any({"_space_group_name_hall", "_symmetry_space_group_name_hall"});
  const std::string hm = hm_suffix_rules(symbol_of(hmv));
  const std::string hall = symbol_of(hallv);
  if (hm.empty() && hall.empty()) {
    // the number alone: the group in its standard setting
    if (const cif::Value* nv = b.find_any({"_space_group_it_number", "_symmetry_int_tables_number"});
        nv && !nv->missing()) {
      double x = 0.0;
      double su = 0.0;
      // The number must be whole: 14 is passed on as the text "14", while 14.5 fails here.
      const bool whole = cif::Number(nv->text(), x, su) && x == std::floor(x);
      if (whole && x >= 1.0 && x <= 230.0 && build_from_symbol(std::to_string(static_cast<int>(x)), spg)) return true;
      set_error(" => The space-group number '" + std::string(nv->text()) + "' at line " + std::to_string(nv->line) +
                " is not one of 1 to 230");
      cs::detail::clear_space_group(spg);
      return false;
    }
    set_error(" => No Space Group/No Symmetry information in this file ");
    return false;
  }
  // The cell lengths and angles are needed for this choice, so the cell has to be read before the
  // group.
  const std::string tried = rhombohedral_choice(hm, c);
  if (!hm.empty() && build_from_symbol(tried, spg)) return true;
  if (!hall.empty() && build_from_symbol(hall, spg)) return true;
  // The message quotes the H-M symbol when there is one, even if the Hall symbol was tried after
  // it.
  const cif::Value* bad = hm.empty() ? hallv : hmv;
  set_error(" => The space-group symbol '" + (hm.empty() ? hall : tried) + "' at line " + std::to_string(bad->line) +
            " cannot be read " + text::strip(cs::Symm_Error_Text, detail::blanks));
  cs::detail::clear_space_group(spg);
  return false;
}

bool parsed(Lines lines, int first, int last, cif::Document& doc) {
  cif::Parse(lines, first, last, doc);
  if (doc.ok) return true;
  set_error(" => CIF syntax error at " + doc.error);
  return false;
}

}  // namespace

void Read_CIF_Atoms(Lines lines, int& n_ini, int n_end, int& n_atom, at::Atom_List_Type& atm_list) {
  at::Deallocate_Atom_List(atm_list);
  n_atom = 0;
  try {
    cif::Document doc;
    if (!parsed(lines, n_ini, n_end, doc)) return;
    // Only the first block with an atom-site loop is read; later ones are not reached.
    for (const cif::Block& b : doc.blocks) {
      if (!cif_site_loop(b)) continue;
      int stop = n_ini;
      if (!block_atoms(b, atm_list, stop)) return;
      // n_ini moves on only after a successful read, so after an error it still holds the line the
      // caller passed in.
      n_ini = stop;
      n_atom = atm_list.Natoms;
      return;
    }
    set_error(" Error reading atoms (no atom-site loop)");
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atm_list);
    n_atom = 0;
    set_error(std::string(" Error reading atoms: ") + ex.what());
  }
}

void Read_CIF_Structure(Lines lines, int nlines, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                        at::Atom_List_Type& atm_list, const std::string& frame, int phase) {
  at::Deallocate_Atom_List(atm_list);
  cs::detail::clear_space_group(spg);
  try {
    cif::Document doc;
    // A syntax error returns with an empty atom list and a cleared group, while the cell is left
    // as the caller had it.
    if (!parsed(lines, 1, last_of(lines, nlines), doc)) return;
    read_cif_document(doc, cell, spg, atm_list, frame, phase);
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atm_list);
    set_error(std::string(" => Error reading the CIF structure: ") + ex.what());
  }
}

void detail::read_cif_document(const cif::Document& doc, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                               at::Atom_List_Type& atm_list, const std::string& frame, int phase) {
  at::Deallocate_Atom_List(atm_list);
  cs::detail::clear_space_group(spg);
  if (!doc.ok) {
    set_error(" => CIF syntax error at " + doc.error);
    return;
  }
  try {
    const std::vector<const cif::Block*> blocks = phases_of(doc);
    const int nblocks = static_cast<int>(blocks.size());
    // Phases count from 1 in the order given by phases_of, so phase 2 is blocks[1].
    if (phase < 1 || phase > nblocks) {
      set_error(" => Phase " + std::to_string(phase) + " not in this file: it has " + std::to_string(nblocks) +
                " data block(s)");
      return;
    }
    const cif::Block& b = *blocks[static_cast<std::size_t>(phase - 1)];

    static const char* cell_tags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                       "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    std::array<float, 6> c{};
    std::array<float, 6> sc{};
    // Missing tags fall back to lengths of 1 and angles of 90, so a block without a cell gives 1 1
    // 1 90 90 90. A bad value sets the module error.
    for (std::size_t k = 0; k < 6; ++k) c[k] = cell_value(b, cell_tags[k], k < 3 ? 1.0f : 90.0f, sc[k]);
    // The flag is tested once for all six values. It is not cleared in this method, so a flag
    // still set from an earlier read also ends the work here; callers clear it first, as
    // read_cif_file_structure does.
    if (Err_XtalFile) return;
    cm::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, is_blank(frame) ? std::string("A") : frame,
                         cm::Vec3{sc[0], sc[1], sc[2]}, cm::Vec3{sc[3], sc[4], sc[5]});

    int stop = 0;
    if (!block_atoms(b, atm_list, stop)) return;
    // On failure the atoms stay in the list as read, with occupancies not yet scaled, so success
    // is told by the module error and not by the number of atoms.
    if (!block_group(b, c, spg)) return;
    // A list of operators can generate more than any space group has; such a group is cleared and
    // not handed to the caller.
    if (spg.General_Multip > kMaxGeneralMultip) {
      set_error(" => The symmetry of the file closes to " + std::to_string(spg.General_Multip) +
                " operators, more than a space group holds");
      cs::detail::clear_space_group(spg);
      return;
    }

    const int gm = spg.General_Multip < 1 ? 1 : spg.General_Multip;
    for (auto& a : atm_list.Atoms) {
      a.Mult = cs::Get_Multip_Pos(a.Coord, spg);
      // The share of the general multiplicity that this site takes. For a site of multiplicity 4
      // in a group of 192, m is 4/192 = 0.0208, so an occupancy of 0.5 is stored as 0.0104; on a
      // general position m is 1 and nothing changes.
      const float m = static_cast<float>(a.Mult) / static_cast<float>(gm);
      a.Occ = a.Occ * m;
      a.Occ_Sigma = a.Occ_Sigma * m;  // the s.u. scales with the value
      // A scaled occupancy of practically zero is replaced by m, which means a fully occupied
      // site.
      if (a.Occ < 1.0e-5f) a.Occ = m;
      if (a.Therm_Type == "aniso") {
        to_betas(a, cell);  // the s.u. take the same factors as the values
      } else {
        // B is 8 pi squared times U, so a Uequiv of 0.01 gives 0.79.
        a.Biso = kEightPi2 * a.Uequiv;
        a.Therm_Type = "isotr";
      }
    }
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atm_list);
    set_error(std::string(" => Error reading the CIF structure: ") + ex.what());
  }
}

bool detail::read_cif_file(const std::string& filename, CIF_File& f) {
  f.name = filename;
  // The old document is dropped first and the new one is stored only after parsing, so f.doc is
  // null after a failed read.
  f.doc.reset();
  try {
    std::string all;
    if (!read_whole_file(text::rtrim(filename, detail::blanks), all)) {
      set_error("The file " + text::rtrim(filename, detail::blanks) + " contains nothing");
      return false;
    }
    auto doc = std::make_shared<cif::Document>();
    cif::Parse_Text(std::move(all), *doc);
    f.doc = std::move(doc);
    // True means the text was read, not that its syntax is good: doc->ok is left for
    // read_cif_document, which reports the syntax error when a structure is asked for.
    return true;
  } catch (const std::exception& ex) {
    set_error("Error reading " + text::rtrim(filename, detail::blanks) + ": " + ex.what());
    return false;
  }
}

void detail::read_cif_file_structure(const CIF_File& f, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                                     at::Atom_List_Type& atoms, int phase, const std::string* frame) {
  at::Deallocate_Atom_List(atoms);
  cs::detail::clear_space_group(spg);
  // The flag must be clean before read_cif_document, which stops on a set flag, and before the
  // test below that adds the file's name.
  Init_Err_XtalFile();
  if (!f.doc) {
    set_error("The file " + text::rtrim(f.name, detail::blanks) + " contains nothing");
    return;
  }
  try {
    read_cif_document(*f.doc, cell, spg, atoms, frame ? *frame : std::string("A"), phase);
    if (Err_XtalFile) name_file(f.name);
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atoms);
    set_error("Error reading " + text::rtrim(f.name, detail::blanks) + ": " + ex.what());
  }
}

}  // namespace TELK_Structure_Files
