// The model velmarot writes: fixed values, one phase per structure file,
// profile start values.
#include "main/model/structure_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <utility>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/general/same_key_sets.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Velmarot {

namespace {

namespace SF = TELK_Structure_Files;
namespace CS = TELK_Crystallographic_Symmetry;
using Run_Model::Control_File_Model;

void fail(Run& r, const std::string& text) {
  r.Error_Flag = true;
  r.Error_Text = text::strip(text).substr(0, 180);
}

// The reader's mode for a file kind ("" for a kind no reader takes).
std::string reader_mode(const std::string& kind) {
  const std::string k = text::lower(kind);
  if (k == "ins" || k == "res") return "shx";
  if (k == "tkr" || k == "cif" || k == "pcr") return kind;
  return "";
}

// The data block of a CIF file that holds a structure: the first one with
// atoms.  Named on the console when the file has several.  The file is read
// and tokenized once for the block names and every block tried.
bool read_structure(Run& r, const std::string& name, const std::string& mode, TELK_Crystal_Metrics::Cell_Type& cell,
                    CS::Space_Group_Type& spg, TELK_Atoms::Atom_List_Type& atoms) {
  const bool cif = text::lower(mode) == "cif";
  int nphase = 1;
  std::vector<std::string> blocks;
  SF::detail::CIF_File file;
  if (cif) {
    SF::Init_Err_XtalFile();
    if (!SF::detail::read_cif_file(name, file)) return false;
    std::vector<std::array<int, 2>> lines;
    SF::detail::locate_cif_phases(file, nphase, blocks, lines);
    nphase = std::max(nphase, 1);
  }
  for (int b = 1; b <= nphase; ++b) {
    SF::Init_Err_XtalFile();
    cell = TELK_Crystal_Metrics::Cell_Type{};
    CS::detail::clear_space_group(spg);
    TELK_Atoms::Deallocate_Atom_List(atoms);
    if (cif)
      SF::detail::read_cif_file_structure(file, cell, spg, atoms, b);
    else
      SF::Read_Xtal_Structure(name, cell, spg, atoms, &mode, &b);
    if (SF::Err_XtalFile) {
      if (b == nphase) return false;
      continue;
    }
    if (atoms.Natoms > 0 || b == nphase) {
      if (nphase > 1 && b <= static_cast<int>(blocks.size()))
        *r.Out << " => Structure read from data block: " << text::strip(blocks[static_cast<std::size_t>(b - 1)])
               << '\n';
      return true;
    }
  }
  return false;
}

// Whether two full operator lists of one size hold the same operators, each
// matrix and translation alike to the bit: equal operators write equal
// texts.  False also where an entry does not fit the packed key or `b`, the
// file's group, lacks a text.
bool same_operator_values(const CS::Space_Group_Type& a, const CS::Space_Group_Type& b) {
  const int n = a.General_Multip;
  if (n < 1 || n != b.General_Multip || static_cast<int>(a.SymOp.size()) < n || static_cast<int>(b.SymOp.size()) < n ||
      static_cast<int>(b.SymopSymb.size()) < n)
    return false;
  for (int k = 0; k < n; ++k)
    if (b.SymopSymb[static_cast<std::size_t>(k)].empty()) return false;
  // Rotation entries from -4 to 3 in three bits each, then the translations'
  // bits; the keys of `a` in an open-addressed table twice as large as the
  // list, each key of `b` looked up there and its place marked.
  using Key = std::pair<std::uint64_t, std::uint64_t>;
  auto key_of = [](const CS::Sym_Oper_Type& o, Key& key) {
    std::uint64_t r = 0;
    for (const auto& row : o.Rot)
      for (int e : row) {
        if (e < -4 || e > 3) return false;
        r = (r << 3) | static_cast<std::uint64_t>(e + 4);
      }
    std::uint32_t t[3];
    std::memcpy(t, o.Tr.data(), sizeof t);
    key = {r << 32 | t[0], static_cast<std::uint64_t>(t[1]) << 32 | t[2]};
    return true;
  };
  std::vector<Key> ka(static_cast<std::size_t>(n)), kb(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (!key_of(a.SymOp[static_cast<std::size_t>(i)], ka[static_cast<std::size_t>(i)]) ||
        !key_of(b.SymOp[static_cast<std::size_t>(i)], kb[static_cast<std::size_t>(i)]))
      return false;
  return TELK_Math_General::Same_Key_Sets<Key>(ka, kb, TELK_Math_General::Two_Word_Hash);
}

// Whether the refinement program turns the symbol into the operators the
// file gave.  The operators of the symbol, and their texts where the
// operators differ in value, are all the comparison needs.
bool symbol_rebuilds_group(const std::string& symbol, const CS::Space_Group_Type& spg) {
  CS::Space_Group_Type rebuilt;
  CS::Init_Err_Symm();
  CS::detail::symbol_group_operators(symbol, rebuilt, false);
  bool same = !CS::Symm_Error_Flag && rebuilt.General_Multip >= 1;
  if (same && !same_operator_values(rebuilt, spg)) {
    const std::size_t n = std::min(rebuilt.SymOp.size(), rebuilt.SymopSymb.size());
    for (std::size_t k = 0; k < n; ++k)
      if (rebuilt.SymopSymb[k].empty()) CS::Get_SymSymbI(rebuilt.SymOp[k].Rot, rebuilt.SymOp[k].Tr, rebuilt.SymopSymb[k]);
    same = CS::Spgr_Equal(rebuilt, spg);
  }
  return same;
}

// The refinement program holds a rotation as its place in the table of the
// cubic or of the hexagonal rotations: a group whose rotations are in
// neither (a trigonal or hexagonal group on permuted axes) has no control
// file.  The reason names the group and the setting it would need.
bool rotations_in_tables(const CS::Space_Group_Type& spg, std::string& why) {
  const int n = std::min(spg.General_Multip, static_cast<int>(spg.SymOp.size()));
  const bool flag = CS::Symm_Error_Flag;
  const std::string text = CS::Symm_Error_Text;
  bool cubic = true, hexagonal = true;
  for (int k = 0; k < n; ++k) {
    int idx = 0;
    CS::SearchOp(spg.SymOp[static_cast<std::size_t>(k)].Rot, 1, 24, idx);
    cubic = cubic && idx != 0;
    CS::SearchOp(spg.SymOp[static_cast<std::size_t>(k)].Rot, 25, 36, idx);
    hexagonal = hexagonal && idx != 0;
  }
  CS::Symm_Error_Flag = flag;
  CS::Symm_Error_Text = text;
  if (cubic || hexagonal) return true;
  const std::string setting = text::strip(spg.Setting_Info);
  why = "The symmetry operators of the file are on axes a control file cannot hold" +
        (setting.empty() ? std::string() : ": " + setting) + "; give the structure in that setting";
  return false;
}

// The symbol written must give back the operators the file gave: the H-M
// symbol, else the Hall symbol, which a setting without an H-M symbol (an
// origin moved, a trigonal or hexagonal group on permuted axes) has.  Empty,
// with the reason, when none does.
std::string rebuilding_symbol(const CS::Space_Group_Type& spg, std::string& why) {
  const std::string hm = text::strip(spg.HM_Symbol);
  const bool hm_named = !hm.empty() && text::lower(hm) != "unknown";
  if (hm_named && symbol_rebuilds_group(hm, spg)) return hm;
  const std::string hall = text::strip(spg.Hall_Symbol);
  if (!hall.empty() && hall.size() <= 20 && symbol_rebuilds_group(hall, spg)) return hall;
  if (!hm_named && hall.empty()) {
    why = "No space-group symbol gives the symmetry operators of the file";
  } else {
    const std::string named = hm_named ? hm : hall;
    why = "The symbol \"" + named + "\" does not give the symmetry operators of the file (another setting or origin)";
  }
  return {};
}

// Labels cut to 6 characters that fall together are named once per pair.
void warn_equal_labels(Run& r, int n, const TELK_Atoms::Atom_List_Type& atoms) {
  std::vector<std::string> seen;
  for (int j = 0; j < atoms.Natoms; ++j) {
    const std::string& full = atoms.Atoms[static_cast<std::size_t>(j)].Label;
    const std::string cut = text::strip(full).substr(0, 6);
    if (std::find(seen.begin(), seen.end(), cut) != seen.end() && text::strip(full).size() > 6)
      *r.Out << " => Warning: the label " << text::strip(full) << " of phase #" << n
             << " cut to 6 characters equals another one: " << cut << '\n';
    seen.push_back(cut);
  }
}

void fill_phase(Run& r, int n, const std::string& name, const TELK_Crystal_Metrics::Cell_Type& cell,
                const std::string& symbol, const TELK_Atoms::Atom_List_Type& atoms) {
  Control_File_Model& m = r.Model;
  Run_Model::Phase_Record& ph = m.Phase(n);
  ph.Phase_Name = name.substr(0, 164);
  ph.Nat = atoms.Natoms;
  ph.SpG_Symbol = symbol.substr(0, 20);
  auto& pcell = m.In_Pattern(n, 1).Phase_Cell;
  for (std::size_t i = 0; i < 3; ++i) {
    pcell[i] = cell.Cell_Len[i];
    pcell[i + 3] = cell.Cell_Ang[i];
  }
  const int first = m.Atom_Offset(n);
  for (int j = 1; j <= atoms.Natoms; ++j) {
    const TELK_Atoms::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j - 1)];
    Run_Model::Atom_Record& at = m.Atom(first + j);
    at.Atom_Lab = text::strip(a.Label).substr(0, 6);
    at.Atom_Typ = text::fit(text::strip(a.Chem_Symbol), 4);
    auto& s = at.Slots;
    for (int c = 0; c < 3; ++c) s.Par(1 + c) = a.Coord[static_cast<std::size_t>(c)];
    s.Par(5) = a.Occ;
    if (text::lower(a.Therm_Type.substr(0, 5)) == "aniso") {
      at.N_type = 2;
      s.Par(4) = 0.0f;
      for (int c = 0; c < 6; ++c) s.Par(13 + c) = a.Aniso[static_cast<std::size_t>(c)];
    } else {
      at.N_type = 0;
      s.Par(4) = a.Biso < 0.005f ? 1.0f : a.Biso;
    }
  }
}

}  // namespace

void Set_Conversion_Values(Run& r, int n_phases, int res_number) {
  Control_File_Model& m = r.Model;
  m.Npatt = 1;
  m.Single_Format = true;
  m.Nph = n_phases;
  m.Dum = 0;
  m.Opt = false;
  m.Aut = true;
  m.Pcr = 1;
  m.NLI = 0;
  m.Rpa = m.Sym = m.Sho = 0;
  Run_Model::Pattern_Record& p = m.Pattern(1);
  p.Npr = 7;
  p.Res = res_number;
  p.Job = 0;
  p.Nba = 5;
  p.Nba_Sign = -1;  // Chebychev background
  p.Nex = 2;
  p.Excl_Low.assign(2, 0.0f);
  p.Excl_High.assign(2, 0.0f);
  p.Nsc = 0;
  p.Nor = 1;
  p.Iwg = 0;
  p.Ls1 = p.Ls2 = p.Ls3 = 0;
  p.Prf = 3;
  p.Ins = 10;
  p.Hkl = p.Fou = p.Ana = 0;
  p.Wdt = 15.0f;
  p.Cthm = 0.0f;
  p.muR = {0.0f, 0.0f};
  p.Rpolarz = 0.0f;
  p.AsyLim = 180.0f;
  p.Thmin = 4.0f;
  p.Step = 0.02f;
  p.Thmax = 120.0f;
  p.Glb[Glb_Slot::Bck_0] = 100.0f;  // first background coefficient
  Run_Model::Size_Records(m);  // every phase slot at once
  for (int n = 1; n <= std::max(n_phases, 1); ++n) {
    Run_Model::Phase_Record& ph = m.Phase(n);
    ph.Jbt = 0;
    ph.Nat = 0;
    // A phase that is not read keeps a group and a cell the reader takes.
    ph.SpG_Symbol = "P 1";
    Run_Model::Phase_Pattern_Record& pp = m.In_Pattern(n, 1);
    pp.Phase_Cell = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
    pp.Irf = 0;
    pp.Npr_Phase = 7;
    pp.Phase_Contrib = 1;
  }
}

void Load_Phase_File(Run& r, int n, const std::string& name, TELK_Atoms::Atom_List_Type* read_atoms) {
  r.Error_Flag = false;
  r.Error_Text.clear();
  const std::string file = platform::file_name_part(name);
  const auto dot = file.find_last_of('.');
  if (dot == std::string::npos) return fail(r, "Impossible to detect the type of atoms data");
  const std::string mode = reader_mode(file.substr(dot + 1, 3));
  if (mode.empty()) {
    // No reader takes it: the phase keeps its slot, titled with the file's name.
    r.Model.Phase(n).Phase_Name = name.substr(0, 164);
    r.Model.Phase(n).Nat = 0;
    return;
  }
  // A missing or unreadable file is named as such, not as an empty one.
  if (platform::directory_exists(name)) return fail(r, "The file " + text::strip(name) + " cannot be read: it is a folder");
  if (!platform::file_exists(name)) return fail(r, "The file " + text::strip(name) + " does not exist");
  if (!std::ifstream(name)) return fail(r, "The file " + text::strip(name) + " cannot be read");
  TELK_Crystal_Metrics::Cell_Type cell;
  CS::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  if (!read_structure(r, name, mode, cell, spg, atoms)) return fail(r, SF::Err_XtalFile_Mess);
  std::string why;
  if (!rotations_in_tables(spg, why)) return fail(r, why);
  const std::string symbol = rebuilding_symbol(spg, why);
  if (symbol.empty()) return fail(r, why);
  const int total = r.Model.Atom_Offset(n) + atoms.Natoms;
  if (total > Run_Model::NATS) {
    r.Stop = true;
    return fail(r, "The phases hold " + std::to_string(total) + " atoms, more than the " +
                       std::to_string(Run_Model::NATS) + " of a control file");
  }
  warn_equal_labels(r, n, atoms);
  fill_phase(r, n, name, cell, symbol, atoms);
  if (read_atoms) *read_atoms = atoms;
  TELK_Atoms::Deallocate_Atom_List(atoms);
}

void Set_Profile_Start_Values(Run& r) {
  Control_File_Model& m = r.Model;
  const bool own_profile = m.Pattern(1).Res == 0;
  for (int n = 1; n <= std::max(m.Nph, 1); ++n) {
    auto& s = m.In_Pattern(n, 1).Slots;
    s.Par(1) = 0.001f;
    s.Par(3) = own_profile ? 0.004133f : 0.0f;
    s.Par(4) = own_profile ? -0.007618f : 0.0f;
    s.Par(5) = own_profile ? 0.006255f : 0.0f;
    s.Par(15) = own_profile ? 0.018961f : 0.0f;
    s.Par(12) = 1.0f;
  }
  m.Global_Chi2 = 99999.0f;
}

}  // namespace Velmarot
