// Bond-valence energy-landscape and bond-valence-sum maps of a test ion.
#include "lib/io/bond_valence_maps/bond_valence_maps.h"

#include <cmath>
#include <sstream>

#include "lib/crystal/bond_valence/bond_valence_detail.h"
#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Bond_Valence {

namespace fio = fortran_io;
namespace BVT = TELK_Bond_Valence_Tables;
using fio::Value;
using TELK_Atoms::Atom_List_Type;
using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;
using Vec3 = std::array<float, 3>;

namespace {

// Lower bound for a distance handed to the sums. A grid point that coincides with an atom would
// otherwise give d = 0, and both maps divide by d.
constexpr float Smallest_Distance = 0.0001f;

void put(std::ostream& out, std::string_view fmt, const std::vector<Value>& v) { out << fio::format(fmt, v) << '\n'; }

// The species number t counts from 1, so the zero-based pair and species tables are read at t - 1.
struct Test_Ion {
  int t = 0;       // species number
  float q = 0.0f;  // charge
  float g = 1.0f;  // sign
  float r = 0.0f;  // radius
};

// An atom of the unit cell as the sums see it.
struct Site {
  // Fractional coordinates; for_pairs adds whole lattice translations to them.
  Vec3 x{};
  // Species number counted from 1, as in Test_Ion.
  int s = 0;
  float q = 0.0f;
  float o = 0.0f;
  float g = 1.0f;
};

// sites[n] is built from cell.Atoms[n] in the same order. The per-site tables made later (terms,
// rho) rely on that index too, so sites must not be reordered or filtered after prepare.
struct Map_Setup {
  Atom_List_Type copy;  // the input atoms, point atoms made inactive
  Atom_List_Type cell;  // every image in the unit cell of the active atoms
  std::vector<Site> sites;
  Test_Ion ion;
};

// A charge of zero counts as positive, so a neutral atom is grouped with the cations.
float sign_of(float q) { return q >= 0.0f ? 1.0f : -1.0f; }

// Private copy, test ion, expansion to the cell and the species check; false with the error set.
bool prepare(const BV_Atom_List_Type& A, const Space_Group_Type& Group, const std::string& Test_Species,
             Map_Setup& m) {
  // The atoms are copied because the input list is const and the next loop has to switch some of
  // them off.
  TELK_Atoms::Allocate_Atom_List(A.Num_Atoms, m.copy);
  for (int i = 0; i < A.Num_Atoms; ++i) m.copy.Atoms[static_cast<std::size_t>(i)] = A.Atoms[static_cast<std::size_t>(i)];
  const std::string test = text::rtrim(text::upper(Test_Species));
  bool found = false;
  for (int i = 0; i < A.Num_Atoms; ++i) {
    const Atom_Type& a = A.Atoms[static_cast<std::size_t>(i)];
    const int s = Species_Index(a);
    // An atom with a species number outside the table cannot be the test ion, so it is passed over
    // here. If it is active, the check after the expansion reports it.
    if (s < 1 || s > A.Num_Species) continue;
    // Letter case and trailing blanks are ignored on both sides of the comparison.
    if (text::rtrim(text::upper(A.Species_Name[static_cast<std::size_t>(s - 1)])) != test) continue;
    // Atoms of the test species are switched off so that the moving ion does not interact with the
    // sites of its own kind.
    m.copy.Atoms[static_cast<std::size_t>(i)].Active = false;
    // If several atoms carry the test species, the charge of the last one is used.
    m.ion = {s, a.Charge, sign_of(a.Charge), A.Species_Radius[static_cast<std::size_t>(s - 1)]};
    found = true;
  }
  if (!found) {
    detail::set_error("The point atom " + Test_Species + " is not in the Species Table");
    return false;
  }
  // The expansion has to follow the loop above, since it depends on the Active flags set there.
  TELK_Atoms::Atom_List_To_Cell(Group, m.copy, m.cell, true);
  for (int n = 0; n < m.cell.Natoms; ++n) {
    const Atom_Type& a = m.cell.Atoms[static_cast<std::size_t>(n)];
    const int s = Species_Index(a);
    // The species number is used as a table index from here on, so a value outside 1 to
    // Num_Species ends the run with an error instead of reading out of bounds.
    if (s < 1 || s > A.Num_Species) {
      detail::set_error("The atom " + text::rtrim(a.Label) + " is not in the Species Table");
      return false;
    }
    m.sites.push_back({a.Coord, s, a.Charge, BV_Occ(a), sign_of(a.Charge)});
  }
  return true;
}

// Every (site, lattice translation) pair within Drmax of the point P, in the
// order site, then z, y, x of the translation; f(site index, distance).  The
// box spans Drmax times the reciprocal length on each axis, which holds the
// whole sphere in any cell.
template <class F>
void for_pairs(const std::vector<Site>& sites, const Cell_Type& Cell, const Vec3& P, float Drmax, F&& f) {
  // This matrix turns a fractional difference into Cartesian components, which makes the distance
  // valid in oblique cells too.
  const auto& M = Cell.Cr_Orth_cel;
  int lo[3], hi[3];
  for (int ax = 0; ax < 3; ++ax) {
    const float c = Drmax * Cell.RCell_Len[static_cast<std::size_t>(ax)];
    const float l = P[static_cast<std::size_t>(ax)] - c;
    // The cast truncates toward zero, so a negative bound needs one more step down. With P = 0.25
    // and c = 2, l is -1.75, the cast gives -1 and lo becomes -2; hi is 2. The bounds are meant
    // for site coordinates from 0 up to 1.
    lo[ax] = l > 0.0f ? static_cast<int>(l) : static_cast<int>(l) - 1;
    hi[ax] = static_cast<int>(P[static_cast<std::size_t>(ax)] + c);
  }
  const float d2max = Drmax * Drmax;
  for (std::size_t n = 0; n < sites.size(); ++n) {
    const Vec3 e{sites[n].x[0] - P[0], sites[n].x[1] - P[1], sites[n].x[2] - P[2]};
    for (int tz = lo[2]; tz <= hi[2]; ++tz)
      for (int ty = lo[1]; ty <= hi[1]; ++ty)
        for (int tx = lo[0]; tx <= hi[0]; ++tx) {
          const float u = e[0] + static_cast<float>(tx), v = e[1] + static_cast<float>(ty),
                      w = e[2] + static_cast<float>(tz);
          float d2 = 0.0f;
          for (int r = 0; r < 3; ++r) {
            const float c = M[static_cast<std::size_t>(r)][0] * u + M[static_cast<std::size_t>(r)][1] * v +
                            M[static_cast<std::size_t>(r)][2] * w;
            d2 += c * c;
          }
          // Squares are compared first, which spares the square root for the many corners of the
          // box outside the sphere.
          if (d2 > d2max) continue;
          float d = std::sqrt(d2);
          if (d < Smallest_Distance) d = Smallest_Distance;
          // Rounding can leave the root slightly above Drmax even though the square passed, so the
          // distance itself is tested again.
          if (d > Drmax) continue;
          f(n, d);
        }
  }
}

// Points run from 0 to (n-1)/n along an axis, because the far face repeats the near one. With nx =
// 4 the x values are 0, 0.25, 0.5 and 0.75.
Vec3 grid_point(int i, int j, int k, int nx, int ny, int nz) {
  return {static_cast<float>(i) / static_cast<float>(nx), static_cast<float>(j) / static_cast<float>(ny),
          static_cast<float>(k) / static_cast<float>(nz)};
}

// Volume that one grid point stands for: the triclinic cell volume with each edge divided by its
// number of steps. A right-angled 4 x 5 x 6 cell on an 8 x 10 x 12 grid gives 0.125. The absolute
// value keeps rounding in the cosine terms from putting a negative number under the root.
float grid_cell_volume(const Cell_Type& Cell, int nx, int ny, int nz) {
  using TELK_Math_General::Cosd_sp;
  const float ca = Cosd_sp(Cell.Cell_Ang[0]), cb = Cosd_sp(Cell.Cell_Ang[1]), cg = Cosd_sp(Cell.Cell_Ang[2]);
  return Cell.Cell_Len[0] / static_cast<float>(nx) * (Cell.Cell_Len[1] / static_cast<float>(ny)) *
         (Cell.Cell_Len[2] / static_cast<float>(nz)) *
         std::sqrt(std::abs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
}

void write_header(std::ostream& out, const char* kind, const BV_Atom_List_Type& A, int t,
                  const Space_Group_Type& Group, const Cell_Type& Cell, float Drmax) {
  out << kind << " Map Calculations using Tesvalor Program\n";
  out << kind << " Map for species " << text::rtrim(A.Species_Name[static_cast<std::size_t>(t - 1)]) << '\n';
  put(out, "(A,3F12.4,A,3F8.3)",
      {"CELL ", Cell.Cell_Len[0], Cell.Cell_Len[1], Cell.Cell_Len[2], "   ", Cell.Cell_Ang[0], Cell.Cell_Ang[1],
       Cell.Cell_Ang[2]});
  out << "SPGR  " << text::rtrim(Group.HM_Symbol) << '\n';
  put(out, "(A,F10.4,A)", {" => Global distance cutoff:", Drmax, " angstroms"});
}

void write_volume_lines(std::ostream& out, float Delta, float Volume, const Cell_Type& Cell) {
  out << '\n';
  put(out, "(A,F10.4,A)", {"Value of delta for volumen calculation:", Delta, " eV"});
  put(out, "(A,F10.4,A)", {"Available volume for ion mobility in the unit cell:", Volume, " angstroms^3"});
  // The fraction is a percentage of the whole cell: a volume of 30 in a cell of 240 prints 12.5.
  put(out, "(A,F10.4,A)", {"Volume  fraction for ion mobility in the unit cell:", 100.0f * Volume / Cell.Cell_Vol, "%"});
}

void write_grid_head(std::ostream& out, int nx, int ny, int nz) {
  out << "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  \n";
  // The three point counts come first, then the first and last index on each axis; the last is one
  // less than the count, matching grid_point.
  put(out, "(A,9I6)",
      {"GRID ", (long long)nx, (long long)ny, (long long)nz, 0LL, (long long)(nx - 1), 0LL, (long long)(ny - 1), 0LL,
       (long long)(nz - 1)});
}

void write_density_block(std::ostream& out, const std::vector<float>& grid) {
  out << "DENSITY_MAP\n";
  std::string line;
  for (std::size_t n = 0; n < grid.size(); ++n) {
    fio::append_G(line, grid[n], 14, 5);
    // A line is closed after ten values and again at the end of the data, so 23 values make lines
    // of 10, 10 and 3 and nothing is lost.
    if (n % 10 == 9 || n + 1 == grid.size()) {
      out << line << '\n';
      line.clear();
    }
  }
}

// The ".map" text written whole on a free unit; false with the error set.
bool save_map(const std::string& path, const std::string& body) {
  int lun = 0;
  TELK_String_Utilities::Get_LogUnit(lun);
  std::string msg;
  if (!fio::open_unit(lun, path, fio::UnitMode::Replace, &msg)) {
    detail::set_error("The map file " + path + " cannot be created: " + msg);
    return false;
  }
  *fio::unit_stream(lun) << body;
  // Buffered text may reach the disk only when the unit is closed, so a failed close is treated as
  // a failed write.
  if (!fio::close_unit(lun, &msg)) {
    detail::set_error("The map file " + path + " was not written: " + msg);
    return false;
  }
  return true;
}

// The grid file; a failure of the export module is passed on.
void save_grid(const std::vector<float>& grid, int nx, int ny, int nz, const Cell_Type& Cell,
               const std::string& title, const std::string& name) {
  // The flag belongs to the export module and is cleared first, so that an older failure is not
  // reported as one of this file.
  TELK_Export::Err_Export = false;
  TELK_Export::Write_Grid_VESTA(grid, {nx, ny, nz}, Cell, title, name, "P");
  if (TELK_Export::Err_Export) detail::set_error("The grid file " + name + ".pgrid: " + TELK_Export::Err_Export_Mess);
}

// Per-site terms of the energy landscape that do not depend on the distance.
struct BVEL_Terms {
  bool same = false;
  // rho, K and S serve pairs with equal signs (Coulomb); W, Rmin and alpha serve pairs with
  // opposite signs (Morse).
  float rho = 0, K = 0, S = 0, W = 0, Rmin = 0, alpha = 0;
};

// Principal quantum numbers of the species (0 when the table has no row).
std::vector<float> principal_numbers(const BV_Atom_List_Type& A) {
  // The property table is filled on first use, so the caller need not load it.
  if (BVT::Atomic_Prop_Table.empty()) BVT::Set_Atomic_Prop_Table();
  std::vector<float> n(static_cast<std::size_t>(A.Num_Species), 0.0f);
  for (int i = 0; i < A.Num_Species; ++i) {
    const std::string key = text::upper(A.Species_Name[static_cast<std::size_t>(i)]);
    for (const auto& row : BVT::Atomic_Prop_Table)
      if (BVT::Equal_Key(row.Species, key)) {
        // The first matching row wins. Without a match the value stays 0, which bvel_terms treats
        // as missing.
        n[static_cast<std::size_t>(i)] = static_cast<float>(row.N_Principal);
        break;
      }
  }
  return n;
}

// Works out once per site what would otherwise be repeated for each grid point and neighbour. The
// entries are added in site order, so terms[n] belongs to sites[n]. On failure the error is set
// and the caller stops before any map is computed.
bool bvel_terms(const BV_Atom_List_Type& A, const Map_Setup& m, const std::vector<float>& np, float Drmax,
                std::vector<BVEL_Terms>& terms) {
  const int t = m.ion.t;
  const float nt = np[static_cast<std::size_t>(t - 1)];
  for (const Site& st : m.sites) {
    BVEL_Terms e;
    e.same = st.g == m.ion.g;
    e.rho = 0.74f * (m.ion.r + A.Species_Radius[static_cast<std::size_t>(st.s - 1)]);
    const float ns = np[static_cast<std::size_t>(st.s - 1)];
    // Quantum numbers enter only the Coulomb factor, where a zero would be a division by zero. A
    // site of opposite sign may lack one without stopping the calculation.
    if (e.same && (nt == 0.0f || ns == 0.0f)) {
      // When both numbers are missing, the test ion is the one named in the message.
      const int bad = nt == 0.0f ? t : st.s;
      detail::set_error("The species " + text::rtrim(A.Species_Name[static_cast<std::size_t>(bad - 1)]) +
                        " has no principal quantum number: its Coulomb term cannot be computed");
      return false;
    }
    // Product of the charges times the occupancy of the site, divided by the root of both quantum
    // numbers. The test ion counts with full occupancy.
    e.K = e.same ? m.ion.q * st.q * st.o / std::sqrt(nt * ns) : 0.0f;
    // Value of erfc(d/rho)/d at the cutoff. Subtracting it from each term brings the term to zero
    // at Drmax, so the energy does not jump when a neighbour crosses that distance.
    e.S = std::erfc(Drmax / e.rho) / Drmax;
    e.W = Pair_BVEL_D0(t - 1, st.s - 1) * st.o;
    e.Rmin = Pair_BVEL_Rmin(t - 1, st.s - 1);
    e.alpha = Pair_BVEL_Alpha(t - 1, st.s - 1);
    terms.push_back(e);
  }
  return true;
}

void write_bvel_pairs(std::ostream& out, const BV_Atom_List_Type& A) {
  out << " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]\n";
  out << "   (data read from internal table or provided by the user)\n\n";
  for (int i = 1; i <= A.Num_Cations; ++i)
    for (int j = 1; j <= A.Num_Anions; ++j) {
      // Anions follow the cations in the species table: with two cations the first anion is
      // species 3, read from the pair tables at index 2.
      const int m = A.Num_Cations + j;
      put(out, "(A,I3,A,A4,A,I3,A,A4)",
          {"   Type", (long long)i, ": ", A.Species_Name[static_cast<std::size_t>(i - 1)], " with type", (long long)m,
           ": ", A.Species_Name[static_cast<std::size_t>(m - 1)]});
      put(out, "(A,F9.5,A,F9.5,A,F9.5)",
          {"    D0  =", Pair_BVEL_D0(i - 1, m - 1), "       Rmin =", Pair_BVEL_Rmin(i - 1, m - 1), "  Alpha =",
           Pair_BVEL_Alpha(i - 1, m - 1)});
      put(out, "(A,F9.5,A,F9.5,A,F9.5,A)",
          {"  Av. Coord.=", Pair_BVEL_Nc(i - 1, m - 1), "    R0  =", Pair_BVEL_R0(i - 1, m - 1), "   R-cutoff =",
           Pair_BVEL_Rcut(i - 1, m - 1), "   => Reference: " + detail::reference_text(Pair_Ref(i - 1, m - 1))});
      detail::write_radius_line(A, i, m, &out);
    }
}

void write_bvel_atoms(std::ostream& out, const Map_Setup& m) {
  out << " List of atoms  \n";
  out << "      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy \n";
  // The first list shows the input atoms that are still active, so the test species is left out;
  // the second shows the images actually summed over.
  for (const Atom_Type& a : m.copy.Atoms)
    if (a.Active)
      put(out, "(A5,A6,A6,T20,6F12.5)",
          {"Atom ", text::rtrim(a.Label), " " + a.Sfac_Symbol, a.Coord[0], a.Coord[1], a.Coord[2], a.Biso, a.Occ,
           BV_Occ(a)});
  out << "\n Expanded List of atoms  \n";
  out << "    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy \n";
  for (int n = 0; n < m.cell.Natoms; ++n) {
    const Atom_Type& a = m.cell.Atoms[static_cast<std::size_t>(n)];
    put(out, "(I5,A6,A6,A6,T24,6F12.5)",
        {(long long)(n + 1), " Atom ", text::rtrim(a.Label), " " + a.Sfac_Symbol, a.Coord[0], a.Coord[1], a.Coord[2],
         a.Biso, a.Occ, BV_Occ(a)});
  }
}

}  // namespace

// Sums a Morse term over neighbours of opposite sign and a screened Coulomb term over those of
// equal sign at each grid point, then derives the statistics and writes the files. An empty atom
// list or a grid size below 1 returns without an error and leaves the outputs untouched. Failures
// in prepare or bvel_terms leave through the error state before any file is written.
void Calc_Map_BVEL(const BV_Atom_List_Type& A, const Space_Group_Type& Group, const Cell_Type& Cell,
                   const std::string& File_Code, int ndimx, int ndimy, int ndimz, const std::string& Test_Species,
                   float Drmax, const std::optional<float>& Delta, float* Volume, float* Emin, int* N_Pixels,
                   const std::optional<bool>& Map_File_Switch) {
  if (A.Num_Atoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
  // All three tables must cover the species before bvel_terms indexes them.
  for (const auto* t : {&Pair_BVEL_D0, &Pair_BVEL_Rmin, &Pair_BVEL_Alpha})
    if (!detail::pair_tables_hold(*t, A.Num_Species)) return;
  Map_Setup m;
  if (!prepare(A, Group, Test_Species, m)) return;
  const std::vector<float> np = principal_numbers(A);
  std::vector<BVEL_Terms> terms;
  if (!bvel_terms(A, m, np, Drmax, terms)) return;

  // Each factor is widened before the multiplication, so a fine grid does not overflow int.
  const std::size_t npts = static_cast<std::size_t>(ndimx) * static_cast<std::size_t>(ndimy) *
                           static_cast<std::size_t>(ndimz);
  std::vector<float> energy(npts, 0.0f);
  std::vector<std::int32_t> count(npts, 0);
  // The count is cleared even if the other statistics arguments are missing and no statistics
  // follow.
  if (N_Pixels) *N_Pixels = 0;
  std::size_t p = 0;
  // x runs fastest and z slowest, and p advances with every point. The text output and the grid
  // export use the same order, so the loops must stay in step.
  for (int k = 0; k < ndimz; ++k)
    for (int j = 0; j < ndimy; ++j)
      for (int i = 0; i < ndimx; ++i, ++p) {
        // The two sums are kept apart because only the Coulomb part is multiplied by the
        // conversion factor below.
        float em = 0.0f, ec = 0.0f;
        std::int32_t c = 0;
        for_pairs(m.sites, Cell, grid_point(i, j, k, ndimx, ndimy, ndimz), Drmax, [&](std::size_t n, float d) {
          const BVEL_Terms& e = terms[n];
          // Counts neighbours of both kinds; the number is printed beside the energy in the point
          // listing.
          ++c;
          if (e.same) {
            ec += e.K * (std::erfc(d / e.rho) / d - e.S);
          } else {
            // At d = Rmin the exponential is 1 and x is 0, so the term is -W, the bottom of the
            // well. At large d, x tends to -1 and the term to 0.
            const float x = std::exp(e.alpha * (e.Rmin - d)) - 1.0f;
            em += e.W * (x * x - 1.0f);
          }
        });
        energy[p] = static_cast<float>(static_cast<double>(em) + 14.39964485168457 * static_cast<double>(ec));
        count[p] = c;
      }

  // Statistics need Delta and all three output pointers. With any one missing, neither the values
  // nor their lines in the map are produced.
  const bool stats = Delta && Volume && Emin && N_Pixels;
  if (stats) {
    // The minimum has to be complete before the counting pass, since the threshold hangs on it.
    // For energies -2.0, -1.5 and 0.3 with Delta = 1 the threshold is -1.0 and two points count.
    float e0 = energy[0];
    for (float e : energy) e0 = std::min(e0, e);
    int n = 0;
    for (float e : energy)
      if (e <= e0 + *Delta) ++n;
    *Emin = e0;
    *N_Pixels = n;
    *Volume = static_cast<float>(n) * grid_cell_volume(Cell, ndimx, ndimy, ndimz);
  }

  const std::string root = text::rtrim(File_Code);
  // The switch has three states: absent writes no map text, true writes the packed density block,
  // and false writes one line per point with its coordinates.
  if (Map_File_Switch) {
    std::ostringstream out;
    const int t = m.ion.t;
    write_header(out, "BVEL", A, t, Group, Cell, Drmax);
    write_bvel_pairs(out, A);
    put(out, "(A,I3,A)",
        {"   Principal Quantum Number (test ion): ", fio::nint(np[static_cast<std::size_t>(t - 1)]),
         " for species: " + text::rtrim(Test_Species)});
    for (int s = 0; s < A.Num_Species; ++s)
      put(out, "(A,I3,A,A4)",
          {"   Principal Quantum Number: ", fio::nint(np[static_cast<std::size_t>(s)]), " for species: ",
           A.Species_Name[static_cast<std::size_t>(s)]});
    write_bvel_atoms(out, m);
    if (stats) {
      write_volume_lines(out, *Delta, *Volume, Cell);
      put(out, "(A,F10.4,A,I8)",
          {"Minum Energy (in eV):", *Emin, "  Number of pixels with Emin < Energy < Emin+Delta: ", (long long)*N_Pixels});
    }
    write_grid_head(out, ndimx, ndimy, ndimz);
    if (*Map_File_Switch) {
      write_density_block(out, energy);
    } else {
      out << "    X         Y         Z        Energy(eV)   #Contr.Terms\n";
      std::string line;
      // The counter starts again so that energy[p] and count[p] match the coordinates recomputed
      // in this loop.
      p = 0;
      for (int k = 0; k < ndimz; ++k)
        for (int j = 0; j < ndimy; ++j)
          for (int i = 0; i < ndimx; ++i, ++p) {
            const Vec3 P = grid_point(i, j, k, ndimx, ndimy, ndimz);
            line.clear();
            for (float x : P) fio::append_F(line, x, 10, 5);
            fio::append_F(line, energy[p], 14, 6);
            fio::append_I(line, count[p], 12);
            out << line << '\n';
          }
    }
    // If the map text cannot be written, the grid export is skipped as well.
    if (!save_map(root + ".map", out.str())) return;
  }
  save_grid(energy, ndimx, ndimy, ndimz, Cell, "Bond Valence Energy Landscape", root + "_bvel");
}

namespace {

// One candidate position: x is fractional, v the valence sum found there and dev its distance from
// the formal valence.
struct Favourable {
  Vec3 x{};
  float v = 0.0f;
  float dev = 0.0f;
};

// Formal valence of the test ion: the number after its sign.
float formal_valence(const std::string& name) {
  std::size_t p = name.find('+');
  if (p == std::string::npos) p = name.find('-');
  float v = 0.0f;
  if (p != std::string::npos) fio::read_list(name.substr(p + 1), {&v});
  return v;
}

// Positions are compared as they stand, without a lattice translation: points
// near opposite faces of the cell are far apart.
void keep_favourable(std::vector<Favourable>& store, std::size_t capacity, const Vec3& P, float V, float D, float vt,
                     const Cell_Type& Cell) {
  // Only points within 0.15 of the formal valence are candidates. A full store ends the call here
  // too, before the comparison with stored neighbours.
  if (D >= 0.15f || store.size() >= capacity) return;
  for (Favourable& f : store)
    if (TELK_Geometry_Calc::Cell_Distance(f.x, P, Cell) < 0.8f) {
      // Of two points closer than 0.8 the one nearer to the formal valence is kept. With vt = 1, a
      // stored sum of 0.90 gives way to a new one of 0.95. The return applies in both cases, so a
      // close point is not added as a second entry.
      if (std::abs(vt - f.v) > D) f = {P, V, D};
      return;
    }
  store.push_back({P, V, D});
}

}  // namespace

// Works in two modes. With Delta, just the points that match the formal valence and are not
// crowded by ions of equal sign enter the grid, and their volume can be returned. Without it, the
// whole sum is mapped and the best separate positions are listed. The map text is written in both
// modes.
void Calc_Map_BVS(const BV_Atom_List_Type& A, const Space_Group_Type& Group, const Cell_Type& Cell,
                  const std::string& File_Code, int ndimx, int ndimy, int ndimz, const std::string& Test_Species,
                  float Drmax, const std::optional<float>& Delta, float* Volume) {
  if (A.Num_Atoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;
  if (!detail::pair_tables_hold(Pair_BV_d0, A.Num_Species) || !detail::pair_tables_hold(Pair_BV_b, A.Num_Species))
    return;
  Map_Setup m;
  if (!prepare(A, Group, Test_Species, m)) return;
  const int t = m.ion.t;
  // The target comes from the species name, not from the charge stored with the atom.
  const float vt = formal_valence(A.Species_Name[static_cast<std::size_t>(t - 1)]);
  std::vector<float> rho;
  // Contact distance for each site, aligned with m.sites and used in the loop below only for ions
  // of equal sign.
  for (const Site& st : m.sites) rho.push_back(0.99f * (m.ion.r + A.Species_Radius[static_cast<std::size_t>(st.s - 1)]));

  const std::size_t npts = static_cast<std::size_t>(ndimx) * static_cast<std::size_t>(ndimy) *
                           static_cast<std::size_t>(ndimz);
  // Points that fail the Delta test keep this zero in the map.
  std::vector<float> grid(npts, 0.0f);
  std::vector<Favourable> store;
  long long accepted = 0;
  std::size_t p = 0;
  for (int k = 0; k < ndimz; ++k)
    for (int j = 0; j < ndimy; ++j)
      for (int i = 0; i < ndimx; ++i, ++p) {
        const Vec3 P = grid_point(i, j, k, ndimx, ndimy, ndimz);
        float V = 0.0f, R = 0.0f;
        for_pairs(m.sites, Cell, P, Drmax, [&](std::size_t n, float d) {
          const Site& st = m.sites[n];
          // Opposite signs add to the valence: at d equal to d0 a fully occupied site contributes
          // 1. Equal signs add to the repulsion sum R instead, which is not part of the valence.
          if (st.g != m.ion.g)
            V += st.o * std::exp((Pair_BV_d0(t - 1, st.s - 1) - d) / Pair_BV_b(t - 1, st.s - 1));
          else
            R += detail::pow18(rho[n] / d);
        });
        const float D = std::abs(V - vt);
        if (Delta) {
          // Both conditions are needed: a point can have the right valence sum and still lie too
          // close to an ion of equal sign.
          if (D <= *Delta && R <= 0.01f) {
            grid[p] = V;
            ++accepted;
          }
        } else {
          grid[p] = V;
          // The number of grid steps along x also serves as the capacity of the store.
          keep_favourable(store, static_cast<std::size_t>(ndimx), P, V, D, vt, Cell);
        }
      }

  std::vector<int> order;
  if (!Delta) {
    std::vector<float> dev;
    for (const Favourable& f : store) dev.push_back(f.dev);
    // The deviations are sorted through an index list, so the stored positions stay where they
    // are.
    TELK_Math_General::Sort_R(dev, static_cast<int>(dev.size()), order);
  }
  if (Delta && Volume) *Volume = static_cast<float>(accepted) * grid_cell_volume(Cell, ndimx, ndimy, ndimz);

  std::ostringstream out;
  write_header(out, "BVS", A, t, Group, Cell, Drmax);
  out << "\n Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}\n";
  out << "   (data read from internal table or provided by the user)\n\n";
  detail::write_bvs_pair_lines(A, &out);
  out << "! List ot atoms  \n";
  // The input atoms are listed here, including those of the test species that the sums leave out.
  for (int i = 0; i < A.Num_Atoms; ++i) {
    const Atom_Type& a = A.Atoms[static_cast<std::size_t>(i)];
    put(out, "(A,T20,5F12.5)",
        {"Atom " + text::rtrim(a.Label) + "  " + text::fit(a.Sfac_Symbol, 4), a.Coord[0], a.Coord[1], a.Coord[2],
         a.Biso, a.Occ});
  }
  if (Delta && Volume) write_volume_lines(out, *Delta, *Volume, Cell);
  if (!Delta) {
    out << "! List ot favourable positions for inserting the species "
        << text::rtrim(A.Species_Name[static_cast<std::size_t>(t - 1)]) << '\n';
    for (std::size_t n = 0; n < store.size(); ++n) {
      // Sort_R returns indices counted from 1, hence the subtraction. The list exists only without
      // Delta, as does this block.
      const Favourable& f = store[static_cast<std::size_t>(order[n] - 1)];
      put(out, "(A,I4,A,3F10.5,A,F8.3)",
          {"#", (long long)(n + 1), "  Position: (", f.x[0], f.x[1], f.x[2], ")  Valence: ", f.v});
    }
  }
  write_grid_head(out, ndimx, ndimy, ndimz);
  write_density_block(out, grid);
  const std::string root = text::rtrim(File_Code);
  // As in the energy map, a failed map file also stops the grid export.
  if (!save_map(root + ".map", out.str())) return;
  save_grid(grid, ndimx, ndimy, ndimz, Cell, "Bond Valence Map", root + "_bvs");
}

}  // namespace TELK_Bond_Valence
