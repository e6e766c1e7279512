// CIF structures: data blocks, cell, atom sites, anisotropic loop and group.
#include <exception>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Structure_Files {

namespace at = TELK_Atoms;
namespace cs = TELK_Crystallographic_Symmetry;
namespace cm = TELK_Crystal_Metrics;
using namespace detail;

namespace {
constexpr float kEightPi2 = 78.95683f;
}

void Read_CIF_Atoms(Lines lines, int& n_ini, int n_end, int& n_atom, at::Atom_List_Type& atm_list) {
  at::Deallocate_Atom_List(atm_list);
  n_atom = 0;
  try {
    std::vector<Cif_Site> sites;
    int first = n_ini;
    if (!read_cif_site_loop(lines, first, n_end, sites)) return;
    n_ini = first;
    if (sites.empty()) return;
    at::Allocate_Atom_List(static_cast<int>(sites.size()), atm_list);
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < sites.size(); ++k) {
      at::Atom_Type& a = atm_list.Atoms[k];
      const Cif_Site& s = sites[k];
      a.Label = s.label;
      a.Chem_Symbol = s.chem;
      a.Sfac_Symbol = s.sfac;
      a.Coord = s.x;
      a.Coord_Sigma = s.sx;
      a.Occ = s.occ;
      a.Occ_Sigma = s.socc;
      a.Uequiv = s.uequiv;
      a.Biso = s.biso;
      a.Biso_Sigma = s.sbiso;
      a.Aniso_Type = "u_ij";
      labels.push_back(s.label);
    }
    std::vector<Cif_Aniso> rows;
    read_cif_aniso_loop(lines, first, n_end, rows);
    const Label_Index index(labels);
    for (const auto& r : rows) {
      const int k = index.match(r.label);
      if (k < 0) continue;
      at::Atom_Type& a = atm_list.Atoms[static_cast<std::size_t>(k)];
      a.Aniso = r.u;
      a.Aniso_Sigma = r.su;
      a.Therm_Type = "aniso";
      a.Biso = 0.0f;
      a.Biso_Sigma = 0.0f;
    }
    if (!rows.empty()) n_ini = first;
    n_atom = static_cast<int>(sites.size());
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atm_list);
    n_atom = 0;
    set_error(std::string(" Error reading atoms: ") + ex.what());
  }
}

void Read_CIF_Structure(Lines lines, int nlines, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                        at::Atom_List_Type& atm_list, const std::string& frame, int phase) {
  at::Deallocate_Atom_List(atm_list);
  spg = cs::Space_Group_Type{};
  try {
    const int n = last_of(lines, nlines);
    // data blocks: from the first ordinary block on, every data_ line starts one
    int start = 0;
    for (int i = 1; i <= n && start == 0; ++i) {
      const std::string l = lower(strip(line_at(lines, i)));
      if (starts_with(l, "data_") && !starts_with(l, "data_global")) start = i;
    }
    std::vector<int> block;
    if (start == 0) {
      block.push_back(1);
    } else {
      for (int i = start; i <= n; ++i)
        if (starts_with(lower(strip(line_at(lines, i))), "data_")) block.push_back(i);
    }
    const int nblocks = static_cast<int>(block.size());
    if (phase < 1 || phase > nblocks) {
      set_error(" => Phase " + std::to_string(phase) + " not in this file: it has " + std::to_string(nblocks) +
                " data block(s)");
      return;
    }
    const int b0 = block[static_cast<std::size_t>(phase - 1)];
    const int b1 = phase < nblocks ? block[static_cast<std::size_t>(phase)] : n;

    std::array<float, 6> c{};
    std::array<float, 6> sc{};
    int i = b0;
    Read_CIF_Cell(lines, i, b1, c, &sc);
    if (Err_XtalFile) return;
    cm::Set_Crystal_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, is_blank(frame) ? std::string("A") : frame,
                         cm::Vec3{sc[0], sc[1], sc[2]}, cm::Vec3{sc[3], sc[4], sc[5]});

    int na = 0;
    i = b0;
    Read_CIF_Atoms(lines, i, b1, na, atm_list);
    if (Err_XtalFile) return;

    // space group: H-M symbol, Hall symbol, then the operators; a symbol the
    // constructor rejects falls back on the next source
    std::string hm;
    i = b0;
    Read_CIF_HM(lines, i, b1, hm);
    std::string hall;
    i = b0;
    Read_CIF_Hall(lines, i, b1, hall);
    int nop = 0;
    std::vector<std::string> ops;
    i = b0;
    Read_CIF_Symm(lines, i, b1, nop, ops);
    ops.resize(static_cast<std::size_t>(nop));
    auto from_symbol = [&](const std::string& sym) {
      spg = cs::Space_Group_Type{};
      cs::Init_Err_Symm();
      cs::Set_SpaceGroup(sym, spg);
      return !cs::Symm_Error_Flag;
    };
    bool built = !hm.empty() && from_symbol(hm);
    if (!built && !hall.empty()) built = from_symbol(hall);
    if (!built && nop > 0) {
      spg = cs::Space_Group_Type{};
      cs::Init_Err_Symm();
      cs::Set_SpaceGroup("  ", spg, ops, nop, "GEN");
      built = true;
    }
    if (!built && hm.empty() && hall.empty()) {
      set_error(" => No Space Group/No Symmetry information in this file ");
      return;
    }

    const int gm = spg.General_Multip < 1 ? 1 : spg.General_Multip;
    for (auto& a : atm_list.Atoms) {
      a.Mult = cs::Get_Multip_Pos(a.Coord, spg);
      const float m = static_cast<float>(a.Mult) / static_cast<float>(gm);
      a.Occ = a.Occ * m;
      if (a.Occ < 1.0e-5f) a.Occ = m;
      if (a.Therm_Type == "aniso") {
        if (a.Aniso_Type == "u_ij") a.Aniso = cm::Convert_U_Betas(a.Aniso, cell);
        else if (a.Aniso_Type == "b_ij") a.Aniso = cm::Convert_B_Betas(a.Aniso, cell);
        a.Aniso_Type = "beta";
      } else {
        a.Biso = kEightPi2 * a.Uequiv;
        a.Therm_Type = "isotr";
      }
    }
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atm_list);
    set_error(std::string(" => Error reading the CIF structure: ") + ex.what());
  }
}

}  // namespace TELK_Structure_Files
