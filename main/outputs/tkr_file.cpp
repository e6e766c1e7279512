/*
 * Turns a phase into a keyword text file, has the crystallographic library read that file back,
 * and reports distances, angles and, on request, bond-valence sums. The cell, space group and
 * atoms of the calculation come from the read-back, while limits and tolerance come from the phase
 * record, so the species text written for an atom decides which ion the bond-valence tables see.
 * The library signals failure through module-wide flags, which are cleared before a step and
 * tested after it. The report grows in memory and is put in place near the end.
 */
#include "main/outputs/tkr_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/crystal/bond_valence/bond_valence.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "main/outputs/final_outputs.h"
#include "platform/os.h"

namespace Final_Outputs {

namespace fio = fortran_io;
namespace BV = TELK_Bond_Valence;
namespace G = TELK_Geometry_Calc;
namespace SF = TELK_Structure_Files;

namespace {

const char* const In_Error = " => PROGRAM TESVALOR finished in error!";

std::string num_std(float v, float s) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, s, t);
  return text::strip(t);
}

// Parameter numbers count from 1 and index SVALX directly, so its size must exceed k. A number of
// zero or below, above N_Refined or past the array gives 0, which stands for a value without a
// sigma.
float sigma_of(const Run_Model::Control_File_Model& m, int k) {
  if (k <= 0 || k > m.N_Refined || static_cast<std::size_t>(k) >= m.Arrays.SVALX.size()) return 0.0f;
  return static_cast<float>(m.Arrays.SVALX[static_cast<std::size_t>(k)]);
}

std::string base_name(const Run_Model::Control_File_Model& m, int ph) {
  return text::rtrim(m.Job_Code) + "_" + std::to_string(ph);
}

// Restores the default tolerance of the maths module on every way out.
struct Tolerance_Guard {
  // The tolerance is a setting of the whole maths module, so the guard has to be made before the
  // read-back and live until the calculations are done.
  Tolerance_Guard() { TELK_Math_General::Set_Epsg(0.001f); }
  ~Tolerance_Guard() { TELK_Math_General::Set_Epsg_Default(); }
};

}  // namespace

std::string Tkr_Species(const Run_Model::Phase_Record& phase, const Run_Model::Atom_Record& a) {
  if (text::strip(phase.Bv_Calc) != "BVS") return a.Atom_Typ;
  const int n = a.In_Fin[0];
  // The number is checked against both the declared count and the names really held; an ion number
  // that fits neither list falls through to the scattering code.
  if (n >= 1 && n <= phase.N_cations && n <= static_cast<int>(phase.Cation_Name.size()))
    return phase.Cation_Name[static_cast<std::size_t>(n - 1)];
  // Anions are numbered on from the cations: with two cations, ion number 3 gives index 3 - 2 - 1
  // = 0, the first anion.
  if (n > phase.N_cations && n - phase.N_cations <= static_cast<int>(phase.Anion_Name.size()))
    return phase.Anion_Name[static_cast<std::size_t>(n - phase.N_cations - 1)];
  return a.Atom_Typ;
}

std::string Tkr_File_Text(const Run_Model::Control_File_Model& m, int ph) {
  const auto& phase = m.Phase(ph);
  const auto& sg = phase.SpG;
  const auto& pp = m.In_Pattern(ph, 1);
  std::ostringstream o;
  o << "!\nTitle  TKR-file generated from Zandrovi for phase: " << text::rtrim(phase.Phase_Name) << "\n!\nCell  ";
  // For Laue 8 to 12 the three angles are written with sigma 0, even where their slots carry a
  // parameter number.
  const bool hex = phase.Laue >= 8 && phase.Laue <= 12;
  for (int k = 0; k < 6; ++k) {
    const float s = hex && k >= 3 ? 0.0f : sigma_of(m, pp.Slots.Num(6 + k));
    o << ' ' << num_std(pp.Phase_Cell[static_cast<std::size_t>(k)], s);
  }
  o << "\n!\n";
  const std::string symbol = text::rtrim(phase.SpG_Symbol);
  // A blank symbol, or one with "unknown" in any letter case, cannot name the group to the
  // library, so the symmetry operators are written out instead.
  if (!text::strip(symbol).empty() && text::lower(symbol).find("unknown") == std::string::npos) {
    o << "SpGR  " << symbol << '\n';
  } else {
    // The multiplicity is capped by the operator strings held, which keeps the index inside the
    // list.
    const int n = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymopSymb.size()));
    for (int i = 0; i < n; ++i) o << "Symm  " << text::rtrim(text::fit(sg.SymopSymb[static_cast<std::size_t>(i)], 50)) << '\n';
  }
  o << "!\n";
  // The atoms of all phases share one run of records; atom j of this phase, counted from 1, is
  // record off + j.
  const int off = m.Atom_Offset(ph);
  if (phase.Nat >= 1) {
    o << "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n";
    for (int j = 1; j <= phase.Nat; ++j) {
      const auto& a = m.Atom(off + j);
      const std::string species = Tkr_Species(phase, a);
      std::string l = "Atom " + text::fit(a.Atom_Lab, 6) + ' ' + text::fit(species, 4);
      // Fields from columns 17, 31, 45, 59 and 73, each at least one blank
      // after the text before it (a four-character species meets column 17).
      for (int k = 1; k <= 5; ++k) {
        const std::string v = num_std(a.Slots.Par(k), sigma_of(m, a.Slots.Num(k)));
        // The positions are lengths before the field: 16 for k 1, 72 for k 5. A four-character
        // species already fills 16 characters, so max takes 17 and x starts in column 18; a
        // shorter species leaves it in column 17.
        const std::size_t at = static_cast<std::size_t>(16 + 14 * (k - 1));
        l = text::fit(l, std::max(at, text::rtrim(l).size() + 1)) + v;
      }
      o << text::rtrim(l) << '\n';
    }
    o << "!\n";
  }
  o << "!   Tesvalor instructions \n";
  if (phase.Jdi == 3) o << "DISTANCE \nRESTRAINTS \n";
  o << "DMAX " << fio::write_F(phase.Max_Dst, 8, 4) << fio::write_F(phase.Max_Ang, 8, 4) << '\n'
    << "TOL  " << fio::write_F(phase.Tolerance, 8, 4) << '\n';
  return o.str();
}

// A failed write of the input file, a failed read-back or a failed replacement of the .dis each
// end the work early. A bond-valence failure does not: the report is still written, with the
// message in it. With Jbt 6 or -6 the input file is not written here, so it must already exist
// under the same name.
void Write_Tkr_Bond_Valence(Run_Model::Control_File_Model& m, int ph) {
  const auto& phase = m.Phase(ph);
  const Tolerance_Guard guard;
  const bool restraints = phase.Jdi == 3;
  const bool bvs = text::strip(phase.Bv_Calc) == "BVS";
  const std::string base = base_name(m, ph);
  const std::string tkr = base + ".tkr";
  std::string why;
  // A mode phase has had its library input written with its mode structures.
  if (std::abs(phase.Jbt) != 6 && !platform::replace_file(tkr, Tkr_File_Text(m, ph), &why)) {
    Report_Line(m, "The library input file " + tkr + " is not written: " + why);
    return;
  }
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  SF::Line_List_Type lines;
  const std::string mode = "TKR";
  SF::Init_Err_XtalFile();
  // The lines read are collected as well, so that the report can echo the file as the library saw
  // it.
  SF::Read_Xtal_Structure(tkr, cell, spg, atoms, &mode, nullptr, nullptr, &lines);
  // The stream may be null, so it is tested before each use.
  std::ostream* lst = fio::unit_stream(7);
  if (SF::Err_XtalFile) {
    const std::string msg = text::rtrim(SF::Err_XtalFile_Mess);
    Run_Model::Write_Screen_Line(m, msg);
    if (lst) *lst << "\n => " << msg << '\n' << In_Error << "\n\n";
    return;
  }
  std::ostringstream dis;
  dis << "\n\n"
      << "                      ==============================\n"
      << "                      ====== PROGRAM TESVALOR ======\n"
      << "                      ==============================\n"
      << "    ***********************************************************************\n"
      << "    * Distances, angles and Bond-Valence Sums from  *.tkr or *.cif files  *\n"
      << "    ***********************************************************************\n"
      << "            (TELK suite, version: February 2010, bound to Zandrovi )\n"
      << "\n => Content of the Zandrovi generated TKR file: \n\n";
  for (int i = 0; i < lines.nlines && i < static_cast<int>(lines.line.size()); ++i)
    dis << "         " << text::rtrim(lines.line[static_cast<std::size_t>(i)]) << '\n';
  // Without a pattern there is no sample temperature to read, and 0 is printed.
  const float temperature = m.Pattern_Count() >= 1 ? m.Pattern(1).TSAMP : 0.0f;
  dis << "\n => PARVAL (Numfile/Temperature): " << fio::write_I(m.Processed_File_Count + 1, 9)
      << fio::write_F(temperature, 10, 3) << "\n\n";
  TELK_Crystal_Metrics::Write_Crystal_Cell(cell, &dis);
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(spg, &dis, true);
  TELK_Atoms::Write_Atom_List(atoms, 0, &dis);
  BV::BV_Atom_List_Type bv;
  bool bv_ok = true;
  // The bond-valence list is a copy of the atoms read back. Its species table must be set before
  // the parameter table, which is skipped after an error so that the first message survives.
  if (bvs) {
    BV::Allocate_BV_Atom_List(atoms.Natoms, bv);
    for (int i = 0; i < atoms.Natoms; ++i) bv.Atoms[static_cast<std::size_t>(i)] = atoms.Atoms[static_cast<std::size_t>(i)];
    BV::Init_Err_BondValence();
    BV::Set_Species_Table(bv, spg.General_Multip, phase.Tolerance);
    if (!BV::Err_BondValence) BV::Set_Species_BVS_Table(bv);
    if (BV::Err_BondValence) {
      const std::string msg = text::strip(BV::Err_BondValence_Mess);
      dis << '\n' << text::rtrim(BV::Err_BondValence_Mess) << '\n' << '\n' << In_Error << '\n';
      // This skips the geometry and the sums, which would otherwise run on incomplete species
      // tables.
      bv_ok = false;
      // The .dis holds the message, but a user reads the screen.
      Run_Model::Write_Screen_Line(m, " => Bond-valence sums, distances and angles of phase" + fio::write_I(ph, 3) +
                                          " not calculated (see " + base + ".dis): " + msg);
      Run_Model::Write_Screen_Line(m, " => Every atom needs its ion number in the column In of its atom line: 1 to N_cations "
                                      "for the cations of the phase's list, then the anions");
    }
  }
  const bool with_cif = m.Rpa == -5 || m.Rpa == -4 || m.Rpa == -1;
  std::ostringstream cif;
  if (bv_ok) {
    G::Init_Err_Geometry();
    // Only the restraints branch opens a unit of its own and fills the CIF loops, which is why the
    // CIF is later written under the same condition.
    if (restraints) {
      int unit = 0;
      TELK_String_Utilities::Get_LogUnit(unit);
      G::Write_Restraints_File(phase.Max_Dst, phase.Max_Ang, cell, spg, atoms, &dis, unit, with_cif ? &cif : nullptr,
                               "TELK_Restraints_" + std::to_string(ph) + ".tpcr");
    } else {
      G::Write_Restraints_File(phase.Max_Dst, phase.Max_Ang, cell, spg, atoms, nullptr);
    }
    // A geometry error is reported on the screen and in the .dis but does not stop the
    // bond-valence sums below.
    if (G::Err_Geometry) {
      const std::string msg = text::rtrim(G::Err_Geometry_Mess);
      dis << '\n' << msg << '\n';
      Run_Model::Write_Screen_Line(m, msg);
    }
    if (bvs) {
      BV::Init_Err_BondValence();
      BV::Calc_BVS(bv, &dis, std::nullopt, {}, base);
      if (BV::Err_BondValence) dis << '\n' << text::rtrim(BV::Err_BondValence_Mess) << '\n';
    }
  }
  // The list was allocated on the same condition, so it is released after a failed table step too.
  if (bvs) BV::Deallocate_BV_Atom_List(bv);
  if (!platform::replace_file(base + ".dis", dis.str(), &why)) {
    if (lst)
      *lst << " => Error opening the file: " << base << ".dis, " << why << '\n'
           << " => No calculation of distances/angles/BVS have been performed \n";
    return;
  }
  // The geometry loops under a block header, so that a CIF reader takes them; a failed bond-valence
  // step made none, and the geometry CIF of an earlier run stays as it was.
  if (with_cif && restraints && bv_ok && !platform::replace_file(base + "_dis.cif", "data_" + base + "\n" + cif.str(), &why))
    Report_Line(m, "The geometry CIF " + base + "_dis.cif is not written: " + why);
}

}  // namespace Final_Outputs
