// The driver of tesvalor: read, list, compute, write, in a fixed order of
// steps, each a helper below.
#include "tools/bond-valence/tesvalor.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/bond_valence_maps/bond_valence_maps.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "platform/os.h"

namespace Tesvalor {
namespace {

using fortran_io::write_F;
using fortran_io::write_I;
namespace BV = TELK_Bond_Valence;

const char* const kBanner[] = {
    "                      ==============================",
    "                      ====== PROGRAM TESVALOR ======",
    "                      ==============================",
    "    ***********************************************************************",
    "    * Distances, angles and Bond-Valence Sums from  *.tkr or *.cif files  *",
    "    *     Calculation of BVS and Bond-Valence Energy Landscape maps       *",
    "    ***********************************************************************",
    "                          (TELK suite, release 2026)",
};
const char* const kInError = " => PROGRAM TESVALOR finished in error!";

void banner(std::ostream& o) {
  o << "\n\n";
  for (const char* l : kBanner) o << l << "\n";
  o << "\n";
}

// Output names and messages are built from this, so blanks typed around the code do not get into
// file names.
std::string code_of(const Run& r) { return text::strip(r.code); }

// An error line on the console and in the listing.
void report_error(Run& r, const std::string& msg) {
  *r.Out << "\n" << msg << "\n";
  // Records the error without stopping. The caller decides whether to go on; in either case the
  // flag makes finish return 1 and keeps closing from printing the normal end line on the console.
  r.lst << "\n" << msg << "\n";
  r.error = true;
}

// The listing is written whole, also when the run stops.
int finish(Run& r) {
  // Until here the listing exists only in memory, so any exit after read_structure has to pass
  // through this function or the .bvs file is lost. A failed write turns an otherwise good run
  // into status 1. The atom list is released even when the run stopped before species_table filled
  // it.
  std::string why;
  if (!platform::replace_file(code_of(r) + ".bvs", r.lst.str(), &why)) {
    *r.Out << " => The listing " << code_of(r) << ".bvs cannot be written: " << why << "\n";
    r.error = true;
  }
  BV::Deallocate_BV_Atom_List(r.bv);
  return r.error ? 1 : 0;
}

// For failures whose message was already given by report_error. closing is not reached on this
// path, so the end line is printed here, on the console and in the listing.
int stop_in_error(Run& r) {
  *r.Out << kInError << "\n\n";
  r.lst << kInError << "\n";
  r.error = true;
  return finish(r);
}

// The code and the structure.  False when the run ends here.
bool read_structure(Run& r, const std::vector<std::string>& args, int& status) {
  // False with status 0 is a quiet end, when no code is given or it is blank; the failures below
  // set 1. The caller returns this value directly, without going through finish, so no listing is
  // written for them.
  status = 0;
  if (!args.empty()) {
    r.code = Code_From_Argument(args[0]);
  } else {
    *r.Out << " => Code of the file xx.tkr(cif) (give xx): " << std::flush;
    std::string line;
    if (!std::getline(*r.In, line)) {
      *r.Out << "\n => End of input: no code given, the program ends\n";
      return false;
    }
    // Input with CR LF line ends leaves the CR after getline; it must not become part of the code.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.code = line;
  }
  if (text::strip(r.code).empty()) return false;
  const std::string code = code_of(r);
  // Taken once the code is known; closing subtracts it to give the CPU time of the run.
  r.cpu0 = platform::cpu_time();
  std::string mode;
  // The .tkr file wins when both exist. As the extension of the argument has already been cut off,
  // "rutile.cif" still reads rutile.tkr if that file is there.
  if (platform::file_exists(code + ".tkr")) {
    mode = "TKR";
  } else if (platform::file_exists(code + ".cif")) {
    mode = "CIF";
    r.from_cif = true;
  } else {
    *r.Out << " File: " << code << ".tkr (or .cif) does'nt exist!\n";
    status = 1;
    return false;
  }
  // The error flags belong to the library modules and not to Run, so they are cleared first: an
  // error left by an earlier call in the same process would otherwise stop this one.
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Crystallographic_Symmetry::Init_Err_Symm();
  // The raw lines are kept in file_lines as well. They serve later for the echo in the listing,
  // for the line number in the cell message and for the scan of the instructions.
  TELK_Structure_Files::Read_Xtal_Structure(code + (r.from_cif ? ".cif" : ".tkr"), r.cell, r.spg, r.atoms, &mode,
                                            nullptr, nullptr, &r.file_lines);
  if (TELK_Structure_Files::Err_XtalFile) {
    *r.Out << " " << text::strip(TELK_Structure_Files::Err_XtalFile_Mess) << "\n\n" << kInError << "\n\n";
    status = 1;
    return false;
  }
  // The reader leaves a group it could not build to the symmetry module's error.
  namespace CS = TELK_Crystallographic_Symmetry;
  if (CS::Symm_Error_Flag || r.spg.General_Multip <= 0) {
    *r.Out << " => The file " << code << (r.from_cif ? ".cif" : ".tkr") << " gives no usable space group: "
           << (CS::Symm_Error_Flag ? text::strip(CS::Symm_Error_Text) : std::string("none given")) << "\n\n"
           << kInError << "\n\n";
    // The text has been printed, so the flag is cleared again and does not reach the next run.
    CS::Init_Err_Symm();
    status = 1;
    return false;
  }
  // A cell with an edge that is not positive, or angles that close no
  // volume, gives no distances: refused before any file is written.
  namespace CM = TELK_Crystal_Metrics;
  // isfinite is tested beside the sign because an infinite edge would pass the test for a positive
  // value.
  bool edges = true;
  for (float v : r.cell.Cell_Len) edges = edges && std::isfinite(v) && v > 0.0f;
  CM::Cell_Type check;
  CM::Init_Err_Crys();
  // Works on a scratch cell, so r.cell keeps the values as read and they can be quoted in the
  // message. It is called only with good edges. Angles such as 60 60 130, where two together are
  // smaller than the third, enclose no volume; the library flag, a volume that is not finite and
  // one that is not positive all count as refusal.
  if (edges) CM::Set_Crystal_Cell(r.cell.Cell_Len, r.cell.Cell_Ang, check);
  const bool closed = edges && !CM::Crys_Err_Flag && std::isfinite(check.Cell_Vol) && check.Cell_Vol > 0.0f;
  CM::Init_Err_Crys();
  if (!closed) {
    std::string where;
    // Looks for the first line starting with CELL in either case, to name it with a number counted
    // from 1. The condition on from_cif skips the search for a CIF, where the message goes without
    // a line.
    for (int i = 0; i < r.file_lines.nlines && !r.from_cif; ++i) {
      const std::string l = text::strip(r.file_lines.line[static_cast<std::size_t>(i)]);
      if (l.size() >= 4 && text::upper(l.substr(0, 4)) == "CELL") {
        where = ", line " + std::to_string(i + 1) + " (" + l + ")";
        break;
      }
    }
    std::string cell;
    for (float v : r.cell.Cell_Len) cell += " " + text::strip(write_F(v, 12, 4));
    for (float v : r.cell.Cell_Ang) cell += " " + text::strip(write_F(v, 12, 4));
    *r.Out << " => The file " << code << (r.from_cif ? ".cif" : ".tkr") << where << " gives no usable cell: the cell"
           << cell << (edges ? " has angles that make no cell" : " has an edge that is not positive") << "\n\n"
           << kInError << "\n\n";
    status = 1;
    return false;
  }
  return true;
}

// Atoms of the list that lie on one position (within 0.01 A, symmetry and
// lattice translations included), named on the screen and in the listing:
// the distance routines leave such pairs out, and a cation and an anion on
// one site then have no bond.
void coincident_atoms(Run& r) {
  namespace CS = TELK_Crystallographic_Symmetry;
  namespace CM = TELK_Crystal_Metrics;
  const int n = r.atoms.Natoms;
  // Room for the general multiplicity, the largest number of positions an orbit can have; at least
  // one element is kept.
  std::vector<CS::Vec3> orbit(static_cast<std::size_t>(std::max(r.spg.General_Multip, 1)));
  // Each pair is met once, with i below j. The orbit of atom j is built once and then compared
  // with the atoms before it, so one message per pair is written however many images coincide.
  for (int j = 1; j < n; ++j) {
    const auto& b = r.atoms.Atoms[static_cast<std::size_t>(j)];
    int mult = 0;
    CS::Get_Orbit(b.Coord, r.spg, mult, orbit);
    for (int i = 0; i < j; ++i) {
      const auto& a = r.atoms.Atoms[static_cast<std::size_t>(i)];
      bool same = false;
      for (int k = 0; k < mult && !same; ++k) {
        CS::Vec3 d{};
        for (std::size_t c = 0; c < 3; ++c) {
          d[c] = orbit[static_cast<std::size_t>(k)][c] - a.Coord[c];
          // Takes off the nearest whole number of cells. A difference of 0.999 becomes -0.001,
          // which along an edge of 4.593 A is about 0.005 A and counts as the same position;
          // without this step atoms on opposite cell faces would be missed.
          d[c] -= std::round(d[c]);
        }
        // The limit is in angstroms, so the fractional difference is first turned into a Cartesian
        // vector with the cell.
        const CS::Vec3 x = CM::Cart_Vector("D", d, r.cell);
        same = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) < 0.01f;
      }
      if (!same) continue;
      const std::string line = " => Warning!! atoms " + text::strip(a.Label) + " and " + text::strip(b.Label) +
                               " are on one position (" + write_F(a.Coord[0], 8, 4) + write_F(a.Coord[1], 8, 4) +
                               write_F(a.Coord[2], 8, 4) + " )" +
                               (a.Charge * b.Charge < 0.0f ? ": the bond between them is left out of the sums" : "");
      *r.Out << line << "\n";
      r.lst << line << "\n";
    }
  }
}

// The source of the structure in the listing; from a CIF, the
// starting input file TKR_file.tkr in the working directory.
void echo_input(Run& r) {
  const std::string code = code_of(r);
  if (!r.from_cif) {
    r.lst << " => Content of the input file: \n\n";
    for (int i = 0; i < r.file_lines.nlines; ++i)
      r.lst << "          " << text::rtrim(r.file_lines.line[static_cast<std::size_t>(i)]) << "\n";
    return;
  }
  r.lst << " => Data obtained from CIF file: " << code << ".cif\n\n";
  // The name does not depend on the code, so a later CIF run in the same directory replaces this
  // file. Changes made to it should be saved under another name first.
  const std::string tkr = "TKR_file.tkr";
  std::string why;
  const bool ok = platform::replace_file(
      tkr,
      [&](std::ostream& o) {
        o << "Title  TKR-file generated from CIF file: " << code << ".cif\n";
        TELK_Structure_Files::Write_TKR(o, r.cell, r.spg, r.atoms);
        return true;
      },
      &why);
  if (!ok) {
    // The run goes on after this message, since the structure is already in memory; the error flag
    // still gives status 1 at the end.
    report_error(r, " => The file " + tkr + " cannot be written: " + why);
    return;
  }
  *r.Out << " => A TKR-file has been generated from CIF -> " << tkr << "\n";
  *r.Out << "    This file may be used to add instructions for TESVALOR\n";
}

// Charges of the asymmetric unit.
void electro_neutrality(Run& r) {
  // One atom without a charge is enough to give up the check and, through charges_ok, the
  // bond-valence sums. Nothing is printed here for that case; the caller names the first such
  // atom.
  for (int i = 0; i < r.atoms.Natoms; ++i)
    if (std::fabs(r.atoms.Atoms[static_cast<std::size_t>(i)].Charge) <= 0.001f) {
      r.charges_ok = false;
      return;
    }
  // Charges are weighted by Occ alone, with no multiplicity in the formula: a +4 cation with Occ 1
  // and a -2 anion with Occ 2 give 4 - 4 = 0, while Occ 1 for both gives +2 and the warning.
  float pos = 0.0f, neg = 0.0f;
  for (int i = 0; i < r.atoms.Natoms; ++i) {
    const auto& a = r.atoms.Atoms[static_cast<std::size_t>(i)];
    (a.Charge > 0.0f ? pos : neg) += a.Charge * a.Occ;
  }
  r.lst << "\n => Weighted positive charge of the asymmetric unit: " << write_F(pos, 10, 4) << "\n";
  r.lst << " => Weighted negative charge of the asymmetric unit: " << write_F(neg, 10, 4) << "\n";
  const float q = pos + neg;
  // The small margin lets a total of just 0.1 pass when float rounding has put it slightly above.
  if (std::fabs(q) > 0.1f + 1.0e-6f)
    r.lst << " => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge: " << write_F(q, 10, 4) << "\n";
  else
    r.lst << " => Electro-neutrality satisfied (q <= 0.1), total charge: " << write_F(q, 10, 4) << "\n";
}

// Instructions and the generated CIF.
void read_instructions(Run& r) {
  // A CIF carries no instructions, so the run keeps the default settings and adds the distance
  // listing. The _gen.cif file below is not made in this case.
  if (r.from_cif) {
    r.set.distance = true;
    return;
  }
  // Takes the nlines lines in use and not the whole vector, which may be longer; the minimum keeps
  // the end iterator inside it if the count is larger.
  std::vector<std::string> lines(r.file_lines.line.begin(),
                                 r.file_lines.line.begin() + std::min<std::size_t>(r.file_lines.line.size(),
                                                                                   static_cast<std::size_t>(r.file_lines.nlines)));
  r.set = Scan_Instructions(lines, code_of(r) + ".tkr");
  // Instruction errors do not stop the run: the distances are still computed, but the status at
  // the end is 1.
  for (const auto& e : r.set.errors) report_error(r, " => Error in " + e + ": no map is computed");
  if (r.set.bvs_map) r.set.softbvs = true;
  // Cleared just before the write, so the test after it sees an error of this file and not one
  // from reading the structure.
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Structure_Files::Write_CIF_Template(code_of(r) + "_gen.cif", 2, r.set.title, r.cell, r.spg, r.atoms);
  if (TELK_Structure_Files::Err_XtalFile)
    report_error(r, " => " + text::strip(TELK_Structure_Files::Err_XtalFile_Mess));
}

// Distances (and angles, restraints); false on a geometry error.
bool distances(Run& r) {
  namespace G = TELK_Geometry_Calc;
  const Settings& s = r.set;
  G::Init_Err_Geometry();
  if (s.restraints) {
    int unit = 0;
    TELK_String_Utilities::Get_LogUnit(unit);
    // Stays empty when no file name was given with the restraints, so that the library is told of
    // no name instead of getting a blank one. rdmax and ramin are passed in both cases.
    std::optional<std::string> name;
    if (!text::strip(s.restraints_file).empty()) {
      name = text::strip(s.restraints_file);
      *r.Out << fortran_io::write_list({"   => rdmax,ramin: " + *name, s.rdmax, s.ramin}) << "\n";
    }
    G::Write_Restraints_File(s.dmax, s.dangl, r.cell, r.spg, r.atoms, &r.lst, unit, nullptr, name, s.rdmax,
                             s.ramin);
  } else {
    // Without DISTANCE the routine still runs and gets a null listing: nothing is printed, but a
    // geometry error is still found and ends the run.
    G::Write_Restraints_File(s.dmax, s.dangl, r.cell, r.spg, r.atoms, s.distance ? &r.lst : nullptr);
  }
  if (G::Err_Geometry) {
    report_error(r, text::rtrim(G::Err_Geometry_Mess));  // its leading blanks kept
    return false;
  }
  return true;
}

// The bond-valence list with its species table (and the test ion).
bool species_table(Run& r) {
  const Settings& s = r.set;
  const bool map = s.bvs_map || s.bvel_map;
  const int n = r.atoms.Natoms;
  // A map needs one more entry, for the ion that is moved through the cell. It comes after the
  // atoms of the structure, at index n, and r.atoms itself is not changed.
  BV::Allocate_BV_Atom_List(n + (map ? 1 : 0), r.bv);
  for (int i = 0; i < n; ++i) r.bv.Atoms[static_cast<std::size_t>(i)] = r.atoms.Atoms[static_cast<std::size_t>(i)];
  if (map) {
    auto& ion = r.bv.Atoms[static_cast<std::size_t>(n)];
    // The ion gets species and charge from the map instruction and no position. Set_Species_Table
    // runs afterwards, so its species is counted with the others even if the structure does not
    // contain it.
    ion.Label = s.species;
    ion.Sfac_Symbol = s.species;
    ion.Chem_Symbol = s.ion_symbol;
    ion.Charge = s.ion_charge;
    ion.Occ = 1.0f;
  }
  BV::Init_Err_BondValence();
  BV::Set_Species_Table(r.bv, r.spg.General_Multip, s.tol, s.bvel_map, s.bvel_map && s.softbvs);
  if (BV::Err_BondValence) {
    report_error(r, "    Species on list: " + text::strip(BV::Err_BondValence_Mess));
    return false;
  }
  // Has to follow the table, which fills the species data of r.bv; this is why VDIST alone also
  // leads into this function.
  if (s.vdist) Polyhedra_Distortion(r.bv, r.spg, r.cell, r.lst, r.Out);
  return true;
}

// Cation-anion pairs that neither the tables nor the given lines give a d0:
// their bonds enter the sums with d0 = 0, which is no bond valence.
void no_parameter_pairs(Run& r) {
  const auto& A = r.bv;
  for (int i = 1; i <= A.Num_Cations; ++i)
    for (int j = 1; j <= A.Num_Anions; ++j) {
      // Species are numbered with the cations first and the anions after them. With 2 cations the
      // first anion is species 3, which is index 2 in the name list and the pair tables, as those
      // count from 0.
      const int k = A.Num_Cations + j;
      // A missing d0 is stored as 0; the comparison with a small limit avoids a test for exact
      // equality of floats.
      if (BV::Pair_BV_d0(i - 1, k - 1) > 1.0e-5f) continue;
      const std::string line = " => Warning!! the pair " + text::strip(A.Species_Name[static_cast<std::size_t>(i - 1)]) +
                               " - " + text::strip(A.Species_Name[static_cast<std::size_t>(k - 1)]) +
                               " has no bond-valence parameters (d0 = 0): its bond valences are not meaningful";
      *r.Out << line << "\n";
      r.lst << line << "\n";
    }
}

void bvel_parameters(Run& r) {
  const auto& A = r.bv;
  r.lst << "\n Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  "
           "D0*[{exp(alpha(dmin-d))-1}^2-1]\n";
  r.lst << "   (data read from internal table, provided by the user or calculated from softBVS parameters)\n\n";
  if (r.set.softbvs) r.lst << " Morse parameters D0 and Rmin calculated from softBVS parameters\n\n";
  for (int i = 1; i <= A.Num_Cations; ++i)
    for (int j = 1; j <= A.Num_Anions; ++j) {
      const int k = A.Num_Cations + j;
      const int I = i - 1, K = k - 1;
      const auto sI = static_cast<std::size_t>(I), sK = static_cast<std::size_t>(K);
      r.lst << "   Type" << write_I(i, 3) << ": " << text::fit(A.Species_Name[sI], 4) << " with type" << write_I(k, 3)
            << ": " << text::fit(A.Species_Name[sK], 4) << "\n";
      r.lst << "    D0  =" << write_F(BV::Pair_BVEL_D0(I, K), 9, 5) << "       Rmin ="
            << write_F(BV::Pair_BVEL_Rmin(I, K), 9, 5) << "  Alpha =" << write_F(BV::Pair_BVEL_Alpha(I, K), 9, 5)
            << "\n";
      // A reference number outside the list prints as an empty text instead of reading past the
      // end of the table.
      const int ref = BV::Pair_Ref(I, K);
      const std::string ref_text =
          (ref >= 0 && ref < static_cast<int>(BV::BV_References.size())) ? BV::BV_References[static_cast<std::size_t>(ref)] : "";
      r.lst << "  Av. Coord.=" << write_F(BV::Pair_BVEL_Nc(I, K), 9, 5) << "    R0  ="
            << write_F(BV::Pair_BVEL_R0(I, K), 9, 5) << "   R-cutoff =" << write_F(BV::Pair_BVEL_Rcut(I, K), 9, 5)
            << "   => Reference: " << text::strip(ref_text) << "\n";
      r.lst << "   Cation (Eff. radius): " << A.Species_Name[sI] << "(" << write_F(A.Species_Radius[sI], 6, 3) << ")   "
            << "   Anion  (Eff. radius): " << A.Species_Name[sK] << "(" << write_F(A.Species_Radius[sK], 6, 3) << ")\n\n";
    }
}

void bvs_map(Run& r) {
  const Settings& s = r.set;
  r.lst << "\n    ----------------------------------------------------------\n"
           "       Calculation of Bond-Valence Map with softBVS parameters\n"
           "    ----------------------------------------------------------\n\n";
  r.lst << "\n => Global distance cutoff:" << write_F(s.rcut, 10, 4) << " angstroms\n";
  // A delta above this limit asks for the volume open to the ion as well. At or below it the call
  // leaves out delta and the volume, and the listing shows the cutoff alone.
  if (s.delta > 0.001f) {
    float vol = 0.0f;
    BV::Calc_Map_BVS(r.bv, r.spg, r.cell, code_of(r), s.na, s.nb, s.nc, s.species, s.rcut, s.delta, &vol);
    r.lst << " => Delta (Output for valence +/- delta):" << write_F(s.delta, 10, 4) << " valence units\n";
    r.lst << " => Available volume for ion mobility in the unit cell:" << write_F(vol, 10, 4) << " angstroms^3\n";
    // The volume is divided by that of the unit cell: 6 of 60 cubic angstroms prints as 10.00 %.
    r.lst << " => Volume  fraction for ion mobility in the unit cell:"
          << write_F(100.0 * vol / r.cell.Cell_Vol, 10, 2) << " %\n";
  } else {
    BV::Calc_Map_BVS(r.bv, r.spg, r.cell, code_of(r), s.na, s.nb, s.nc, s.species, s.rcut);
  }
}

void bvel_map(Run& r) {
  const Settings& s = r.set;
  // Three states are needed: no OUTMAP given, or OUTMAP with either value of map_format. A plain
  // bool could not tell a missing instruction from a false one.
  const std::optional<bool> fmt = s.outmap ? std::optional<bool>(s.map_format) : std::nullopt;
  r.lst << "\n => Global distance cutoff:" << write_F(s.rcut, 10, 4) << " angstroms\n";
  // This limit is in eV and ten times that of the sum map. Above it the library also returns the
  // volume, the lowest energy and the pixel count; below it null pointers hold their places, so
  // that fmt can still be passed.
  if (s.delta > 0.01f) {
    float vol = 0.0f, emin = 0.0f;
    int npix = 0;
    BV::Calc_Map_BVEL(r.bv, r.spg, r.cell, code_of(r), s.na, s.nb, s.nc, s.species, s.rcut, s.delta, &vol, &emin,
                      &npix, fmt);
    r.lst << "\n => Value of Delta (for volume calculation) :" << write_F(s.delta, 10, 4) << " eV\n";
    r.lst << " => Available volume for ion mobility in the unit cell:" << write_F(vol, 10, 4) << " angstroms^3\n";
    r.lst << " => Volume  fraction for ion mobility in the unit cell:"
          << write_F(100.0 * vol / r.cell.Cell_Vol, 10, 2) << " %\n";
    r.lst << " => Minum Energy (in eV):" << write_F(emin, 10, 4) << "\n";
    r.lst << " => Number of pixels with Emin < Energy < Emin+Delta: " << write_I(npix, 8) << "\n";
  } else {
    BV::Calc_Map_BVEL(r.bv, r.spg, r.cell, code_of(r), s.na, s.nb, s.nc, s.species, s.rcut, std::nullopt, nullptr,
                      nullptr, nullptr, fmt);
  }
}

// Pair tables, then the map or the sums; false when a table fails.
bool bond_valence(Run& r) {
  const Settings& s = r.set;
  // Turns the user's parameter lines into an optional count: no lines give an empty optional,
  // three lines give 3. The tables thus get the count and the lines from one vector and the two
  // cannot disagree.
  auto given = [](const std::vector<std::string>& l) {
    return l.empty() ? std::nullopt : std::optional<int>(static_cast<int>(l.size()));
  };
  // From here on the flag is tested after each table and again after the computation, without
  // another reset, so an early error also blocks the later steps.
  BV::Init_Err_BondValence();
  if (s.bvel_map) {
    r.lst << "\n    ---------------------------------------------------\n"
             "       Calculation of Bond-Valence Energy Landscape Map\n"
             "    ---------------------------------------------------\n\n";
    BV::Set_Species_BVEL_Table(r.bv, given(s.bvel_lines), s.bvel_lines, s.softbvs);
    if (!BV::Err_BondValence) bvel_parameters(r);
    // With MAP too the sum map is the one computed: it needs the bond-valence pairs.
    if (!BV::Err_BondValence && s.bvs_map) BV::Set_Species_BVS_Table(r.bv, given(s.bv_lines), s.bv_lines, s.softbvs);
  } else {
    BV::Set_Species_BVS_Table(r.bv, given(s.bv_lines), s.bv_lines, s.softbvs);
  }
  if (BV::Err_BondValence) {
    // A failed table returns false and the caller stops the run. An error in the computation
    // itself, further down, is reported but returns true, so closing still writes its end lines
    // and the status becomes 1.
    report_error(r, "    Setting Table: " + text::strip(BV::Err_BondValence_Mess));
    return false;
  }
  // Checks the d0 of the sum parameters, which do not apply to an energy map; there
  // bvel_parameters lists the Morse values instead.
  if (!s.bvel_map) no_parameter_pairs(r);
  // The order of the tests decides what is computed: the sum map comes before the energy map when
  // both are asked for, and the plain sums are made only without a map. closing names the result
  // files in the same order.
  if (s.bvs_map)
    bvs_map(r);
  else if (s.bvel_map)
    bvel_map(r);
  else
    BV::Calc_BVS(r.bv, &r.lst, std::nullopt, {}, code_of(r));
  // Set only when the map was computed without error, as closing uses it to decide whether to
  // write the VESTA file.
  r.map_done = !BV::Err_BondValence && (s.bvs_map || s.bvel_map);
  if (BV::Err_BondValence) report_error(r, text::strip(BV::Err_BondValence_Mess));
  return true;
}

// The files of this run and the end lines.
void closing(Run& r) {
  const std::string code = code_of(r);
  const Settings& s = r.set;
  auto both = [&](const std::string& l) {
    *r.Out << l << "\n";
    r.lst << l << "\n";
  };
  *r.Out << "\n";
  if (!r.error) *r.Out << " => Normal End of: PROGRAM TESVALOR \n";
  *r.Out << " => Global results in File: " << code << ".bvs\n";
  // Result files are named only for a run that got through without error and with charges, because
  // without charges neither map nor sums were made.
  if (r.charges_ok && !r.error) {
    if (s.bvs_map)
      both(" => Bond Valence Map in File: " + code + ".map");
    else if (s.bvel_map)
      both(" => Bond Valence Energy Landscape in File: " + code + "_bvel.pgrid" +
           (s.outmap ? " (and " + code + ".map)" : ""));
    else
      both(" => Summary of BVS in File: " + code + "_sum.bvs");
  }
  if (r.map_done) {
    std::string why;
    if (Write_Map_Vesta_File(r, &why))
      both(" => VESTA File: " + code + "_str.vesta");
    else
      report_error(r, " => The file " + code + "_str.vesta cannot be written: " + why);
  }
  const double cpu = platform::cpu_time() - r.cpu0;
  // Chosen after the VESTA file, so a failure to write that file also shows in the end line of the
  // listing.
  r.lst << "\n" << (r.error ? kInError : " => Normal End of: PROGRAM TESVALOR ") << "\n";
  const std::string t = " => CPU-time: " + write_F(cpu, 8, 4) + " seconds";
  *r.Out << t << "\n";
  r.lst << t << "\n";
  if (r.error) *r.Out << kInError << "\n";
}

}  // namespace

// Cuts off the two known extensions and no others: "rutile.cif" gives "rutile", but "rutile.v2"
// stays whole, since a dot may be part of the code.
std::string Code_From_Argument(const std::string& arg) {
  const std::string ext = platform::file_extension(arg);
  if (ext == ".tkr" || ext == ".cif") return arg.substr(0, arg.size() - ext.size());
  return arg;
}

int Tesvalor_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  Run r;
  r.Out = &out;
  r.In = &in;
  // A setting of the maths library and not of Run, made before the structure is read so that the
  // whole run works with the same tolerance.
  TELK_Math_General::Set_Epsg(0.001f);
  banner(out);
  out << "\n";
  int status = 0;
  // Up to here messages go to the console alone. The listing starts after a structure has been
  // accepted, so a refused file leaves no .bvs behind.
  if (!read_structure(r, args, status)) return status;
  banner(r.lst);
  r.lst << " \n\n";
  echo_input(r);
  r.lst << " \n\n";
  TELK_Crystal_Metrics::Write_Crystal_Cell(r.cell, &r.lst);
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(r.spg, &r.lst, true);
  TELK_Atoms::Write_Atom_List(r.atoms, 0, &r.lst);
  coincident_atoms(r);
  // Must come before the test of charges_ok, which it sets, and before the choice of steps further
  // down.
  electro_neutrality(r);
  if (!r.charges_ok) {
    // The distances, the generated CIF and the restraints are still made.
    std::string label;
    for (int i = 0; i < r.atoms.Natoms && label.empty(); ++i) {
      const auto& a = r.atoms.Atoms[static_cast<std::size_t>(i)];
      // Uses the same limit as electro_neutrality, so an atom that cleared charges_ok is found
      // here and the label is not left empty.
      if (std::fabs(a.Charge) <= 0.001f) label = text::strip(a.Label);
    }
    const std::string code = code_of(r);
    *r.Out << " => No bond-valence sums: ionic charges must be provided (the atom " << label
           << " has no oxidation state); "
           << (r.from_cif ? std::string("give the charges in TKR_file.tkr (the Charge column of its Atom lines) and run "
                                            "tesvalor TKR_file")
                          : "give them on the Atom lines of " + code + ".tkr (species such as Ti+4, or the Charge "
                                "column)")
           << "\n";
  }
  read_instructions(r);
  if (!distances(r)) return finish(r);  // the message alone, as the run stops
  if (r.set.vdist) Bond_Distributions(r.atoms, r.set.dmax, r.lst);
  const bool map = r.set.bvs_map || r.set.bvel_map;
  // The species table is needed by VDIST and the maps even when charges are missing, so its errors
  // are reported then too. Without charges and without those instructions the step is skipped.
  if ((r.charges_ok || r.set.vdist || map) && !species_table(r)) return stop_in_error(r);
  if (r.charges_ok) {
    if (!bond_valence(r)) return stop_in_error(r);
  } else {
    // Missing charges are not an error: the flag is not set, the distances stand and the run can
    // end with status 0.
    r.lst << "\n => Bond-Valence calculations imposible: ionic charges must be provided!\n";
  }
  // Has to come before finish, because it still adds lines to the listing and can set the error
  // flag that decides the status.
  closing(r);
  return finish(r);
}

}  // namespace Tesvalor
