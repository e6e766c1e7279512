// Super-cell atoms, pair kinds with their weights, lattice translations and
// the G(r) of one phase as a sum of Gaussian pair functions.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <iostream>
#include <cstring>
#include <numeric>
#include <ostream>
#include <sstream>
#include <thread>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/fft/fft.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using text::ltrim;
using text::rtrim;
using text::upper;

namespace CS = TELK_Crystallographic_Symmetry;
using Vec3 = std::array<float, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;


using fortran_io::write_F;
using fortran_io::write_I;

// Builds the cell index of a super-cell label: Expand_Cell_Atoms_To_Sup joins three of these after
// an underscore, one per axis.
std::string two_digits(int v) { return fortran_io::write_I(v, 2, 2); }

}  // namespace

// Applies the space group to each atom of the asymmetric unit to fill one cell, then hands that
// list to Expand_Cell_Atoms_To_Sup, which repeats it over the super-cell. The images of one parent
// stay together and in orbit order, so the position of an atom in the super-cell list follows from
// its cell, its parent and its image number.
void Build_Sup_Atom_List(PDF_Model& m, int phase) {
  const std::size_t f = static_cast<std::size_t>(phase);
  const Atom_List_Type& A = m.A[f];
  const Space_Group_Type& spg = m.SpG[f];
  const int M = std::max(1, spg.General_Multip);
  std::vector<Cell_Atom> cell;
  // The buffers hold at least M images, and never fewer than 192; ptr gets the same length because
  // entry s of both describes the same image.
  std::vector<Vec3> orb(static_cast<std::size_t>(std::max(192, M)));
  std::vector<int> ptr(orb.size());
  // Images within the tolerance of the site multiplicities (0.001) are one
  // atom: coordinates written as 0.3333 give three images of a site on a
  // threefold axis otherwise.
  // The process-wide tolerance comes back however this block is left.
  struct Epsg_Guard {
    // The old tolerance is read before the constructor body changes it, since member initialisers
    // run first; the destructor then restores that value.
    float saved = TELK_Math_General::Epsg;
    Epsg_Guard() { TELK_Math_General::Set_Epsg(0.001f); }
    ~Epsg_Guard() { TELK_Math_General::Set_Epsg(saved); }
  };
  {
    // The guard lives just as long as this block, so the expansion after it already runs under the
    // restored tolerance.
    const Epsg_Guard eps;
    for (int a = 0; a < A.Natoms; ++a) {
      const auto& at = A.Atoms[static_cast<std::size_t>(a)];
      int mult = 0;
      CS::Get_Orbit(at.Coord, spg, mult, orb, ptr, false, false, true);
      const auto& u = at.Aniso;
      // The six values are stored in the order 11, 22, 33, 12, 13, 23; the full symmetric matrix
      // is needed for the rotation below.
      const Mat3 U{{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
      // Occ carries the site multiplicity, and dividing by Mult / M leaves the plain occupancy of
      // one image. With M = 8, Mult = 4 and Occ = 0.5 the image gets 0.5 / 0.5 = 1. Mult must not
      // be zero.
      const float occ = at.Occ / (static_cast<float>(at.Mult) / static_cast<float>(M));
      for (int s = 0; s < mult; ++s) {
        Cell_Atom e;
        e.X = orb[static_cast<std::size_t>(s)];
        // The operator number counts from 1. It goes along with the image because
        // Set_Sharpened_Pairs and run_block treat images made by operator 1 differently, and
        // pair_effects needs its rotation.
        e.Symop = ptr[static_cast<std::size_t>(s)];
        e.Parent = a;
        e.Label = rtrim(at.Label) + "_" + fortran_io::write_I(s + 1, 3, 3);
        e.Chem_Symbol = at.Chem_Symbol;
        e.Sfac_Symbol = at.Sfac_Symbol;
        e.Therm_Type = at.Therm_Type;
        e.Biso = at.Biso;
        // A number below 1 falls back on the first operator, which keeps the index inside SymOp as
        // long as that list is not empty.
        const auto& R = spg.SymOp[static_cast<std::size_t>(std::max(1, e.Symop) - 1)].Rot;
        Mat3 W{};  // R U R^T
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            float v = 0.0f;
            for (int k = 0; k < 3; ++k)
              for (int l = 0; l < 3; ++l)
                v += static_cast<float>(R[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]) *
                     U[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] *
                     static_cast<float>(R[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)]);
            W[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = v;
          }
        // Back to the storage order 11, 22, 33, 12, 13, 23, the one that pair_tensor and sym_of
        // read.
        e.U = {W[0][0], W[1][1], W[2][2], W[0][1], W[0][2], W[1][2]};
        e.Occ = occ;
        cell.push_back(std::move(e));
      }
    }
  }
  // The second route into the super-cell, for callers with a ready list of cell atoms, is this
  // same function; atoms and links are therefore built in one place.
  Expand_Cell_Atoms_To_Sup(m, phase, cell, m.A_Sup[f]);
}

// Repeats the atoms of one cell n[0] x n[1] x n[2] times into S and writes one link per atom.
// Entry u of Sup_Symop must always describe atom u of S: the pair loop, the sharpening marks and
// the derivatives all look up the parent and the operator by that index.
void Expand_Cell_Atoms_To_Sup(PDF_Model& m, int phase, const std::vector<Cell_Atom>& cell, Atom_List_Type& S) {
  const std::size_t f = static_cast<std::size_t>(phase);
  const auto n = m.Phase[f].Supcel;
  auto& links = m.Sup_Symop[f];
  links.clear();
  // A super-cell without a positive size on all three axes gives an empty list and no links, which
  // also keeps the divisions below from meeting zero.
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) {
    TELK_Atoms::Allocate_Atom_List(0, S);
    return;
  }
  const int total = n[0] * n[1] * n[2] * static_cast<int>(cell.size());
  TELK_Atoms::Allocate_Atom_List(total, S);
  links.reserve(static_cast<std::size_t>(total));
  const float r1 = 1.0f / static_cast<float>(n[0]), r2 = 1.0f / static_cast<float>(n[1]),
              r3 = 1.0f / static_cast<float>(n[2]);
  std::size_t c = 0;
  // The third axis runs fastest among the cells, and the cell atoms run inside it. In a 2 x 1 x 1
  // super-cell with three cell atoms, indices 0 to 2 belong to the first cell and 3 to 5 to the
  // second.
  for (int i = 0; i < n[0]; ++i)
    for (int j = 0; j < n[1]; ++j)
      for (int k = 0; k < n[2]; ++k)
        for (const Cell_Atom& e : cell) {
          auto& s = S.Atoms[c++];
          s.Label = rtrim(e.Label) + "_" + two_digits(i) + two_digits(j) + two_digits(k);
          s.Chem_Symbol = e.Chem_Symbol;
          s.Sfac_Symbol = e.Sfac_Symbol;
          // Images are listed one by one here, so none stands for others; the site multiplicity
          // enters the pair weight through the first atom.
          s.Mult = 1;
          // Coordinates become fractions of the super-cell. With n[0] = 2, an atom at 0.25 in cell
          // i = 1 lands at (1 + 0.25) / 2 = 0.625. They are not reduced into 0 to 1, which
          // set_translations takes into account.
          s.Coord = {(static_cast<float>(i) + e.X[0]) * r1, (static_cast<float>(j) + e.X[1]) * r2,
                     (static_cast<float>(k) + e.X[2]) * r3};
          s.Occ = e.Occ;
          s.Biso = e.Biso;
          s.Therm_Type = e.Therm_Type;
          s.Aniso = e.U;
          // Pushed in step with c, so that links and atoms share their index.
          links.push_back({e.Parent, e.Symop});
        }
  S.Natoms = total;
}

// Decides which pairs of an asymmetric atom i and a super-cell atom u are sharpened, and writes
// the report of them. The marks are a flat table per phase, entry u * na + i, and run_block reads
// them with the same formula. Modes 1, 2 and 3 set marks; another mode leaves the table false. The
// atoms and links of the super-cell must be built first.
void Set_Sharpened_Pairs(PDF_Model& m, const std::string& out_code, bool list_out) {
  std::ostringstream o;
  o << " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n =================================================\n";
  m.Sharp_Pairs.assign(static_cast<std::size_t>(std::max(0, m.N_Phases)), {});
  // Looks through the restraints of all phases; mode 1 skips its heading for a phase when no
  // two-atom restraint exists anywhere.
  bool any_restraint = false;
  for (const auto& list : m.Restraints)
    for (const auto& x : list) any_restraint = any_restraint || x.N_Atoms == 2;
  for (int f = 0; f < m.N_Phases; ++f) {
    const std::size_t fs = static_cast<std::size_t>(f);
    const Atom_List_Type& A = m.A[fs];
    const Atom_List_Type& S = m.A_Sup[fs];
    const auto& links = m.Sup_Symop[fs];
    const PDF_Phase& ph = m.Phase[fs];
    const int na = A.Natoms, ns = S.Natoms;
    auto& mark = m.Sharp_Pairs[fs];
    mark.assign(static_cast<std::size_t>(std::max(0, na)) * static_cast<std::size_t>(std::max(0, ns)), false);
    // Modes and models are stored from index 1, the other phase arrays from 0.
    const int mode = m.Sharp_Mode[fs + 1];
    const std::string model = m.Sharp_Model[fs + 1];
    const bool exponent = rtrim(model) == "EXPONENT";
    // The factor is worked out here for the report; pair_peak applies the same expression to the
    // width. With the exponential model and Sharpf = 1, a pair at r = 2 gets 1 - exp(-2) = 0.865.
    auto factor = [&](float r) { return exponent ? 1.0f - std::exp(-ph.Sharpf * r) : ph.Sharpf; };
    // Distance of asymmetric atom i (in super-cell fractions) to super-cell atom u.
    const Mat3& Mo = m.Cell[fs].Cr_Orth_cel;
    // Atom i is given in fractions of the single cell, so its coordinates are divided by Supcel
    // before the difference: 0.5 along an axis doubled becomes 0.25. No lattice translation is
    // added, which matches the zero translation that run_block demands for a sharpened pair.
    auto dist = [&](int i, int u) {
      const auto& xi = A.Atoms[static_cast<std::size_t>(i)].Coord;
      const auto& xu = S.Atoms[static_cast<std::size_t>(u)].Coord;
      double d[3], c2 = 0.0;
      for (std::size_t k = 0; k < 3; ++k) d[k] = static_cast<double>(xu[k]) - static_cast<double>(xi[k]) / ph.Supcel[k];
      for (std::size_t a = 0; a < 3; ++a) {
        double c = 0.0;
        for (std::size_t b = 0; b < 3; ++b) c += static_cast<double>(Mo[a][b]) * d[b];
        c2 += c * c;
      }
      return static_cast<float>(std::sqrt(c2));
    };
    auto label = [](const TELK_Atoms::Atom_Type& a) { return rtrim(a.Label); };
    if (mode == 3) {
      o << "Mode  :All_Dist  \nModel :" << model << "\nAll interatomic distances are affected by the sharpening factor\n";
      mark.assign(mark.size(), true);
    } else if (mode == 1) {
      if (!any_restraint) continue;
      o << "Mode  :Restr_Dist\nModel :" << model
        << "\n   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n";
      if (fs >= m.Restraints.size()) continue;
      int count = 0;
      for (int i = 0; i < na; ++i)
        for (int u = 0; u < ns; ++u) {
          // Images made by another operator are passed by, as a restraint names atoms of the
          // asymmetric unit. Copies in the other cells of the super-cell still come through and
          // are sorted out by distance.
          if (links[static_cast<std::size_t>(u)].Symop != 1) continue;
          const float r = dist(i, u);
          // k numbers the two-atom restraints of the phase, starting again for each pair, so the
          // report shows the same number for the same restraint.
          int k = 0;
          for (const auto& x : m.Restraints[fs]) {
            if (x.N_Atoms != 2) continue;
            ++k;
            // The parent numbers and a distance within 0.5 of the target must both fit; the
            // distance separates the restrained copy from those in neighbouring cells. With a
            // target of 1.4, a copy at 1.45 is marked and one at 5.2 is not. The negated test also
            // turns down a distance that is not a number.
            if (x.Atoms[0] != i || x.Atoms[1] != links[static_cast<std::size_t>(u)].Parent || !(std::fabs(x.Target - r) < 0.5f)) continue;
            ++count;
            mark[static_cast<std::size_t>(u) * static_cast<std::size_t>(na) + static_cast<std::size_t>(i)] = true;
            o << write_I(count, 8) << write_I(k, 8) << write_I(i + 1, 8) << write_I(u + 1, 8) << write_I(x.Atoms[0] + 1, 8)
              << write_I(x.Atoms[1] + 1, 8) << "        " << text::fit(label(A.Atoms[static_cast<std::size_t>(i)]), 10) << "  "
              << text::fit(label(A.Atoms[static_cast<std::size_t>(x.Atoms[1])]), 10) << write_F(x.Target, 10, 4)
              << write_F(r, 10, 4) << "  Sharpening Factor:" << write_F(factor(r), 10, 5) << '\n';
          }
        }
    } else if (mode == 2) {
      o << "Mode  :Intra_Dist\nModel :" << model
        << "\n   Ndist   Num(i)  Num(j)   Atm(i)-Lab   Atm(j)-Lab    Intra_Dist     rij\n";
      // Pair table of the asymmetric unit: atom a with every later atom b.
      const Cell_Type& cell = m.Cell_Read[fs];
      for (int i = 0; i < na; ++i)
        for (int u = 0; u < ns; ++u) {
          const int b = links[static_cast<std::size_t>(u)].Parent;
          if (links[static_cast<std::size_t>(u)].Symop != 1 || b <= i) continue;
          const float d = TELK_Geometry_Calc::Cell_Distance(A.Atoms[static_cast<std::size_t>(i)].Coord,
                                                            A.Atoms[static_cast<std::size_t>(b)].Coord, cell);
          const float r = dist(i, u);
          // A copy of b moved to another cell keeps its parent and operator but has another
          // distance, so it drops out here unless that distance differs by less than 0.5.
          if (!(std::fabs(d - r) < 0.5f)) continue;
          mark[static_cast<std::size_t>(u) * static_cast<std::size_t>(na) + static_cast<std::size_t>(i)] = true;
          // The table holds the rows of an upper triangle without its diagonal. For na = 4 the
          // pair (1, 3) gives 4 - 1 + 2 = 5, after (0,1), (0,2), (0,3) and (1,2).
          const int k = i * na - i * (i + 1) / 2 + (b - i);  // entry of (i, b) in the table
          o << write_I(k, 8) << write_I(i + 1, 8) << write_I(u + 1, 8) << "       "
            << text::fit(label(A.Atoms[static_cast<std::size_t>(i)]), 10) << "  "
            << text::fit(label(A.Atoms[static_cast<std::size_t>(b)]), 10) << write_F(d, 10, 4) << write_F(r, 10, 4)
            << "  Sharpening Factor:" << write_F(factor(r), 10, 4) << '\n';
        }
    }
  }
  // The marks are set in any case; the flag governs the file alone.
  if (list_out) Write_Result_File(out_code + "_dist_sharp.out", o.str());
}

// Numbers the kinds of atom pairs and gives each its scattering weight, for every pattern and
// phase. A kind is an unordered pair of asymmetric atoms, so na atoms make na (na + 1) / 2 kinds.
// B_Avg must hold a non-zero average scattering power beforehand, since the weights are divided by
// its square.
void Set_Pair_Weights(PDF_Model& m) {
  m.Pair_Kinds.assign(static_cast<std::size_t>(m.N_Patt), std::vector<PDF_Pair_Kinds>(static_cast<std::size_t>(m.N_Phases)));
  for (int j = 0; j < m.N_Patt; ++j)
    for (int k = 0; k < m.N_Phases; ++k) {
      const Atom_List_Type& A = m.A[static_cast<std::size_t>(k)];
      const int na = A.Natoms;
      const int np = na * (na + 1) / 2;
      PDF_Pair_Kinds& pk = m.Pair_Kinds[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
      pk.Na = na;
      pk.Labels.assign(static_cast<std::size_t>(np), {});
      pk.Weights.assign(static_cast<std::size_t>(np), 0.0f);
      // The tensors are given their size and zeros here; Set_Pair_Tensors fills them later from
      // the Index built below.
      pk.Tensors.assign(static_cast<std::size_t>(np), {});
      pk.Bscat.assign(static_cast<std::size_t>(np), {});
      pk.Index.assign(static_cast<std::size_t>(na) * static_cast<std::size_t>(na), 0);
      const int job = m.Pattern[static_cast<std::size_t>(j)].Job_Type;
      int n = 0;
      for (int p = 0; p < na; ++p) {
        // The scattering power depends on the job type of the pattern, which is why the weights
        // are kept per pattern although the kinds are the same.
        const float bp = Get_Scattering_Power(job, A.Atoms[static_cast<std::size_t>(p)].Chem_Symbol);
        for (int q = p; q < na; ++q) {
          const float bq = Get_Scattering_Power(job, A.Atoms[static_cast<std::size_t>(q)].Chem_Symbol);
          // Kinds count from 1 along the rows of the upper triangle. Three atoms give (0,0) = 1,
          // (0,1) = 2, (0,2) = 3, (1,1) = 4, (1,2) = 5 and (2,2) = 6.
          ++n;
          // Both orders of the two atoms lead to the same kind, so a lookup need not sort them. A
          // zero left in the table would mean no kind.
          pk.Index[static_cast<std::size_t>(p) * na + q] = n;
          pk.Index[static_cast<std::size_t>(q) * na + p] = n;
          const std::size_t e = static_cast<std::size_t>(n - 1);
          pk.Labels[e] = (rtrim(A.Atoms[static_cast<std::size_t>(p)].Label) + "-" +
                          rtrim(A.Atoms[static_cast<std::size_t>(q)].Label)).substr(0, 20);
          pk.Bscat[e] = {bp, bq};
          const float B = m.Phase[static_cast<std::size_t>(k)].B_Avg[static_cast<std::size_t>(j)];
          // Two powers of 4 and 6 with an average of 5 give 24 / 25 = 0.96.
          pk.Weights[e] = bq * bp / B / B;
        }
      }
    }
}

// Lists the lattice translations that can bring two atoms of the cell to a distance between dmin
// and dmax, in order of length and with the zero translation first. Two points inside a cell are
// at most its longest diagonal h apart, so the range of lengths is widened by h on both sides. The
// caller may ask for h through diag.
void Cells_Within_Radius(const Cell_Type& cell, float dmin, float dmax, int& n,
                         std::vector<std::array<float, 3>>& list, float* diag) {
  const Mat3& M = cell.Cr_Orth_cel;
  auto len2 = [&](float a, float b, float c) {
    float s = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
      const float v = M[i][0] * a + M[i][1] * b + M[i][2] * c;
      s += v * v;
    }
    return s;
  };
  // A cell has eight signed corner diagonals, of which four are the reverse of the others and
  // equally long; four are enough.
  const float h = std::sqrt(std::max({len2(1, 1, 1), len2(-1, 1, 1), len2(1, -1, 1), len2(1, 1, -1)}));
  const float L = dmax + h;
  // The index range is the reach divided by the axis length, with two more cells added in the
  // loops. A reach of 30 and an axis of 8 give nint(3.75) = 4, so the loop runs from -6 to 6. The
  // length test then picks the translations.
  const int na = static_cast<int>(fortran_io::nint(L / cell.Cell_Len[0]));
  const int nb = static_cast<int>(fortran_io::nint(L / cell.Cell_Len[1]));
  const int nc = static_cast<int>(fortran_io::nint(L / cell.Cell_Len[2]));
  // The floor of 0.1 keeps the zero vector out of the search. It is put into the list by hand
  // below, so it occurs once, even if dmin - h is negative.
  const float lo = std::max(dmin - h, 0.1f);
  std::vector<std::array<float, 3>> t{{0.0f, 0.0f, 0.0f}};
  std::vector<float> l2{0.0f};
  for (int i = -(na + 2); i <= na + 2; ++i)
    for (int j = -(nb + 2); j <= nb + 2; ++j)
      for (int k = -(nc + 2); k <= nc + 2; ++k) {
        const float d = len2(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k));
        if (d >= lo * lo && d <= L * L) {
          t.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
          l2.push_back(d);
        }
      }
  std::vector<int> idx;
  TELK_Math_General::Sort_R(l2, static_cast<int>(l2.size()), idx);
  list.resize(t.size());
  // Sort_R hands back the order as indices from 1.
  for (std::size_t m = 0; m < t.size(); ++m) list[m] = t[static_cast<std::size_t>(idx[m] - 1)];
  // Sort_R leaves equal lengths in any order: keep the zero translation first.
  for (std::size_t m = 0; m < list.size(); ++m)
    if (list[m] == std::array<float, 3>{0.0f, 0.0f, 0.0f}) {
      std::swap(list[0], list[m]);
      break;
    }
  n = static_cast<int>(list.size());
  if (diag) *diag = h;
}

// A Gaussian of unit area, given by its full width at half maximum: the constants are 2 sqrt(ln 2
// / pi) and 4 ln 2. At x = fwhm / 2 the exponent is -ln 2, half the peak. The width must not be
// zero. window_sum computes the same function in vector form.
void Gauss_Array(const float* x, int n, float fwhm, float* out) {
  const float a = 0.93943727f / fwhm;
  const float b = 2.7725887f / (fwhm * fwhm);
  for (int k = 0; k < n; ++k) out[k] = a * std::exp(-b * x[k] * x[k]);
}

// Packs four numbers into fields of 10, 10, 20 and 14 bits, lowest first. The values must stay
// within 1023, 1023, 1048575 and 16383, since higher bits are masked off. The code of (1, 2, 3, 4)
// is 1 + 2 * 2^10 + 3 * 2^20 + 4 * 2^40 = 4398049658881.
std::int64_t Pack_Pair_Code(int a, int b, int c, int v) {
  // Masked as unsigned and widened to 64 bits before the shifts; a shift by 40 would not fit an
  // int.
  const auto u = [](int x, int bits) { return static_cast<std::int64_t>(static_cast<std::uint32_t>(x) & ((1u << bits) - 1u)); };
  return u(a, 10) + (u(b, 10) << 10) + (u(c, 20) << 20) + (u(v, 14) << 40);
}

// The first list sets the length, and the other three must be at least as long.
std::vector<std::int64_t> Pack_Pair_Code(const std::vector<int>& a, const std::vector<int>& b,
                                         const std::vector<int>& c, const std::vector<int>& v) {
  std::vector<std::int64_t> out(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) out[k] = Pack_Pair_Code(a[k], b[k], c[k], v[k]);
  return out;
}

// Undoes Pack_Pair_Code with the same field widths; a change of the layout has to be made in both.
// The result is in the order of the arguments there.
std::array<int, 4> Unpack_Pair_Code(std::int64_t code) {
  return {static_cast<int>(code & 1023), static_cast<int>((code >> 10) & 1023),
          static_cast<int>((code >> 20) & 1048575), static_cast<int>((code >> 40) & 16383)};
}

std::vector<std::array<int, 4>> Unpack_Pair_Codes(const std::vector<std::int64_t>& codes) {
  std::vector<std::array<int, 4>> out(codes.size());
  for (std::size_t k = 0; k < codes.size(); ++k) out[k] = Unpack_Pair_Code(codes[k]);
  return out;
}

// Computes env = exp(-y) * sum of c_k y^k / k! with y = r / D and k from 0 to N - 2, and on
// request its derivative with respect to D. D must not be zero. At r = 0 the envelope is c_0 = 1
// for N of 2 or more; a smaller N has no terms and gives 0.
void Apply_Size_Envelope(const float* r, int n, float D, int N, float* env, float* denv) {
  // Coefficients of the Poisson-weighted envelope: the (k-1)(k-2) term is
  // added to 1.5 (c = 1, 1 - 1.5/N, 1 - 3/N, ...).
  std::vector<float> c(static_cast<std::size_t>(std::max(0, N - 1)));
  for (int k = 0; k + 2 <= N; ++k) {
    const float kk = static_cast<float>(k);
    // The division needs N above 2; for N = 2 just the term k = 0 exists, and it does not use t.
    // For N = 4 the coefficients come out as 1, 0.625 and 0.25.
    const float t = N > 2 ? 0.5f * (kk - 1.0f) * (kk - 2.0f) / (static_cast<float>(N - 1) * static_cast<float>(N - 2)) : 0.0f;
    c[static_cast<std::size_t>(k)] = 1.0f - (kk / static_cast<float>(N)) * (1.5f + t);
  }
  for (int i = 0; i < n; ++i) {
    const float y = r[i] / D;
    const float e = std::exp(-y);
    float S = 0.0f, T = 0.0f, p = 1.0f, fact = 1.0f;
    for (int k = 0; k + 2 <= N; ++k) {
      if (k > 0) {
        p *= y;
        // This line must come before fact is multiplied by k, while it still holds (k-1)!. T thus
        // becomes y times the derivative of S with respect to y.
        T += c[static_cast<std::size_t>(k)] * p / fact;  // y^k/(k-1)!
        fact *= static_cast<float>(k);
      }
      S += c[static_cast<std::size_t>(k)] * p / fact;
    }
    env[i] = S * e;
    // The chain rule with dy/dD = -y / D: the exponential gives y * env / D, the polynomial
    // -exp(-y) * T / D.
    if (denv) denv[i] = (y * env[i] - e * T) / D;
  }
}

// Empties the four arrays and leaves Npts as it was.
void Deallocate_PDF_Pattern(PDF_Pattern& pattern) {
  pattern.Gobs.clear();
  pattern.Gcalc.clear();
  pattern.R.clear();
  pattern.Sigma.clear();
}

// Npts is set before the size check, so it takes the value of n even when nothing is allocated;
// the arrays then keep their former contents. Otherwise all four are reset to n zeros, whatever
// they held.
void Allocate_PDF_Pattern(PDF_Pattern& pattern, int n) {
  pattern.Npts = n;
  if (n < 1) {
    std::cout << "     Attempt to allocate PDF_Pattern with 0-dimension \n";
    return;
  }
  pattern.R.assign(static_cast<std::size_t>(n), 0.0f);
  pattern.Gobs.assign(static_cast<std::size_t>(n), 0.0f);
  pattern.Gcalc.assign(static_cast<std::size_t>(n), 0.0f);
  pattern.Sigma.assign(static_cast<std::size_t>(n), 0.0f);
}

namespace {

// One Gaussian of the pair sum as the pairs file needs it. kind, i, j and t count from 1; mult is
// the site multiplicity of the first atom.
struct Pair_Record {
  float r, fwhm;
  int kind, i, j, t, mult;
};

// Termination of G(r) at Qmax: frequencies from index I - 1 on are removed
// from the first n values of g (grid step dr).
void qmax_filter(int n, float qmax, float dr, std::vector<float>& g) {
  // The curve is padded with zeros to 2n - 1 points. This odd length gives each frequency but zero
  // a mirror partner, which the cut below relies on.
  const int m = 2 * n - 1;
  if (n < 2 || static_cast<int>(g.size()) < n) return;
  std::vector<TELK_FFT::Complex_SP> w(static_cast<std::size_t>(m));
  for (int k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = {g[static_cast<std::size_t>(k)], 0.0f};
  const float prod = qmax * dr * static_cast<float>(m);
  const int I = static_cast<int>(std::ceil(static_cast<double>(prod) / 6.283185307179586));
  w = TELK_FFT::FFT_1D(w);
  if (I <= n) {
    const int lo = std::max(I, 2);  // the zero frequency (element 1) stays
    for (int e = lo; e <= m - I + 2 && e <= m; ++e) w[static_cast<std::size_t>(e - 1)] = {0.0f, 0.0f};
  }
  w = TELK_FFT::FFT_1D(w, std::nullopt, true);
  for (int k = 0; k < n; ++k) g[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(k)].real();
}

void qmax_filter(const PDF_Pattern& p, std::vector<float>& g) { qmax_filter(p.Npts, p.Qmax, p.Dr, g); }

// Cell_Vectors for the pattern's range; the extent h of the cell.  Images
// are not reduced into the cell: the translations must also cover the
// largest separation of two atoms as they are stored.
float set_translations(PDF_Model& m, int f, const PDF_Pattern& pat) {
  const std::size_t fs = static_cast<std::size_t>(f);
  const PDF_Phase& ph = m.Phase[fs];
  const Cell_Type& cell = m.Cell[fs];
  const Atom_List_Type& A = m.A[fs];
  const Atom_List_Type& S = m.A_Sup[fs];
  // Atoms of the asymmetric unit are in fractions of the single cell and have to be scaled to the
  // super-cell, as in dist and run_block.
  const std::array<float, 3> inv{1.0f / static_cast<float>(ph.Supcel[0]), 1.0f / static_cast<float>(ph.Supcel[1]),
                                 1.0f / static_cast<float>(ph.Supcel[2])};
  const Mat3& Mo = cell.Cr_Orth_cel;
  float ext = 0.0f;
  // Two atoms can be no further apart than the sum of their distances from the cell centre, hence
  // at most twice the largest one. This bound needs a single pass over the atoms instead of all
  // pairs.
  auto spread = [&](const Vec3& x) {
    float s2 = 0.0f;
    for (std::size_t a = 0; a < 3; ++a) {
      const float v = Mo[a][0] * (x[0] - 0.5f) + Mo[a][1] * (x[1] - 0.5f) + Mo[a][2] * (x[2] - 0.5f);
      s2 += v * v;
    }
    ext = std::max(ext, 2.0f * std::sqrt(s2));
  };
  for (const auto& at : A.Atoms) spread({at.Coord[0] * inv[0], at.Coord[1] * inv[1], at.Coord[2] * inv[2]});
  for (const auto& at : S.Atoms) spread(at.Coord);
  float h = 0.0f;
  Cells_Within_Radius(cell, pat.Rmin, pat.Rmax, m.N_Cells, m.Cell_Vectors, &h);
  // Cells_Within_Radius adds h by itself, so passing the excess ext - h widens the margin to ext
  // on both sides. The list is built again from scratch.
  if (ext > h) Cells_Within_Radius(cell, pat.Rmin - (ext - h), pat.Rmax + (ext - h), m.N_Cells, m.Cell_Vectors);
  // The extent of the cell is returned, not the widened margin; pair_job derives its distance
  // limits from it.
  return h;
}

// T = G N U N G of the summed tensors of two atoms: u^2 = d^T T d / r^2.
// An isotropic atom adds B/(8 pi^2) G: it stays isotropic whatever the cell.
Mat3 pair_tensor(const TELK_Atoms::Atom_Type& ai, const TELK_Atoms::Atom_Type& aj, const Cell_Type& cell) {
  // The result is independent of the translation, so run_block computes it once per pair of atoms
  // and evaluates the quadratic form for each distance vector.
  const Mat3& G = cell.GD;
  const auto& rs = cell.RCell_Len;
  std::array<float, 6> u{};
  float uiso = 0.0f;
  for (const auto* at : {&ai, &aj}) {
    // Isotropic parts are gathered as one number and added at the end, so that an isotropic atom
    // can be paired with an anisotropic one. Two isotropic atoms with B values adding up to 1 give
    // u^2 = 0.01267.
    if (at->Therm_Type == "isotr") uiso += at->Biso * 0.012665148f;
    else
      for (std::size_t c = 0; c < 6; ++c) u[c] += at->Aniso[c];
  }
  const Mat3 U{{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
  Mat3 NUN{};
  // The reciprocal lengths on both sides bring U to the fractional axes of the cell, in which the
  // vector d is given.
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) NUN[a][b] = rs[a] * U[a][b] * rs[b];
  Mat3 GX{}, T{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t c = 0; c < 3; ++c) GX[a][b] += G[a][c] * NUN[c][b];
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t c = 0; c < 3; ++c) T[a][b] += GX[a][c] * G[c][b];
  // d^T G d is r^2, so this term adds uiso to u^2 in whatever direction the pair points.
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) T[a][b] += uiso * G[a][b];
  return T;
}

// Merges the pairs of each kind whose distances nearly agree into single entries with summed
// multiplicity. The pairs must come sorted by distance, as pair_codes delivers them, since a group
// is a run of neighbours. Update_Gr_From_Histogram later rebuilds G(r) from the codes stored here.
void pair_histogram(PDF_Model& m, int f, const PDF_Pattern& pat, const std::vector<Pair_Record>& pairs) {
  Pairs_PDF_Type& P = m.Pairs_PDF;
  P.N_Kinds = m.Phase[static_cast<std::size_t>(f)].N_Pairs;
  P.Hist.assign(static_cast<std::size_t>(P.N_Kinds), Pair_Hist{});
  // Distances are compared in units of 0.0001, so this is half a grid step: Dr = 0.02 gives 100
  // units, or 0.01.
  const long long tol = fortran_io::nint(5000.0 * pat.Dr);
  // The pairs of every kind side by side, in their order.
  std::vector<std::size_t> start(static_cast<std::size_t>(P.N_Kinds) + 1, 0);
  // Counting at index kind, which starts from 1, makes the running sum put the beginning of kind k
  // + 1 at start[k]. The last element ends up as the number of pairs.
  for (const auto& q : pairs) ++start[static_cast<std::size_t>(q.kind)];
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<Pair_Record> by_kind(pairs.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    // Pairs are placed in their incoming order, so each kind remains sorted by distance.
    for (const auto& q : pairs) by_kind[next[static_cast<std::size_t>(q.kind - 1)]++] = q;
  }
  for (int k = 0; k < P.N_Kinds; ++k) {
    Pair_Hist& h = P.Hist[static_cast<std::size_t>(k)];
    h.Kind = k + 1;
    const Pair_Record* v = by_kind.data() + start[static_cast<std::size_t>(k)];
    const std::size_t nv = start[static_cast<std::size_t>(k) + 1] - start[static_cast<std::size_t>(k)];
    std::size_t a = 0;
    while (a < nv) {
      // The group is measured from its first pair, not from the previous one; a chain of close
      // distances cannot stretch it beyond the tolerance.
      const long long Da = fortran_io::nint(10000.0 * v[a].r);
      int mult = v[a].mult;
      std::size_t b = a + 1;
      while (b < nv && std::llabs(fortran_io::nint(10000.0 * v[b].r) - Da) < tol) mult += v[b++].mult;
      h.Mult.push_back(mult);
      h.Dist.push_back(static_cast<float>(Da) / 10000.0f);
      h.Fwhm.push_back(v[a].fwhm);
      // The last field carries the summed multiplicity here, whereas the Codes of pair_codes carry
      // the kind in it. Distance, width and atoms are those of the first pair of the group.
      h.Code.push_back(Pack_Pair_Code(v[a].j, v[a].i, v[a].t, mult));
      a = b;
    }
    h.N_Dist = static_cast<int>(h.Mult.size());
  }
}

}  // namespace

namespace {

using Dm3 = std::array<std::array<double, 3>, 3>;
using Dv3 = std::array<double, 3>;

// Super-cell metric and reciprocal lengths, and the volume of the cell as read.
struct Metric_D {
  Dm3 G{};
  Dv3 rl{};
  double V = 0.0;
};

// Works in double because cell_derivatives takes differences over steps of 0.00001. G and rl
// belong to the super-cell, V to the single cell. A cubic cell of 5 doubled on all axes gives a
// diagonal of 100, reciprocal lengths of 0.1 and V = 125.
Metric_D metric_of(const Dv3& L, const Dv3& ang, const std::array<int, 3>& n) {
  constexpr double d2r = 3.141592653589793 / 180.0;
  const double ca = std::cos(ang[0] * d2r), cb = std::cos(ang[1] * d2r), cg = std::cos(ang[2] * d2r);
  // Angles that close no cell would make the root negative; the clamp turns it into volume zero,
  // and the reciprocal lengths then stay zero instead of dividing by it.
  const double root = std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
  const double a = L[0] * n[0], b = L[1] * n[1], c = L[2] * n[2];
  Metric_D M;
  M.V = L[0] * L[1] * L[2] * root;
  M.G = {{{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}}};
  const double Vs = a * b * c * root;
  if (Vs > 0.0)
    M.rl = {b * c * std::sin(ang[0] * d2r) / Vs, a * c * std::sin(ang[1] * d2r) / Vs, a * b * std::sin(ang[2] * d2r) / Vs};
  return M;
}

// P U Q^T
Dm3 sandwich(const Dm3& P, const Dm3& U, const Dm3& Q) {
  Dm3 X{}, out{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t d = 0; d < 3; ++d)
      for (std::size_t c = 0; c < 3; ++c) X[a][d] += P[a][c] * U[c][d];
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t d = 0; d < 3; ++d) out[a][b] += X[a][d] * Q[b][d];
  return out;
}

// Same storage order as in pair_tensor: 11, 22, 33, 12, 13, 23.
Dm3 sym_of(const std::array<float, 6>& u) {
  return {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
}

double quad(const Dm3& X, const Dv3& d) {
  double s = 0.0;
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) s += d[a] * X[a][b] * d[b];
  return s;
}

// R X R^T for an integer rotation.
Dm3 rotate(const TELK_Crystallographic_Symmetry::Sym_Oper_Type& op, const Dm3& X) {
  Dm3 R{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) R[a][b] = op.Rot[a][b];
  return sandwich(R, X, R);
}

// What a fit parameter means for the pattern and phase at hand. None marks one that has no effect
// there, and its column stays zero.
enum class Role { None, Scale, Fraction, Qdamp, Qbroad, Delta1, Delta2, Sharpf, Size, Cell, Atom };

// What moves a pair: change of the weight (Dw), of the fractional
// displacement (Dd), of the quadratic form d T d (Dt) or of u^2 itself (Du2).
enum class Effect { Weight, Displacement, Tensor, Iso_U2, Cell };
// One change that one parameter makes to a pair. Type tells which of the other fields count, and
// Cell is an index into dG and dP of Fit_Roles. The effects of an atom pair are the same for all
// translations, so they are collected once before that loop.
struct Pair_Effect {
  int Slot = 0;
  Effect Type = Effect::Weight;
  double Dw = 0.0, Du2 = 0.0;
  Dv3 Dd{};
  Dm3 Dt{};
  int Cell = 0;
};

// One atom field moved by a fit parameter.
struct Atom_Move {
  // Field is the offset of the parameter kind from Atom_X. pair_effects reads 0 to 2 as
  // coordinates, 3 as Biso, 4 as occupancy and the rest as the six tensor components. Ratio is 1
  // for the parameter's own atom and the tie ratio for a tied one.
  int Slot = 0;
  int Field = 0;
  float Ratio = 1.0f;
};

// The work of a block of first atoms: its own sums, so that the blocks add
// up in the same order whatever thread ran them.
struct Pair_Block {
  // DSum holds one stretch of grid length after another, one per slot.
  std::vector<double> Sum, DSum;
  std::vector<Pair_Record> Pairs;
  long long N_Gauss = 0, N_Zero = 0;
};

// The fit parameters as the pair loop sees them: a role each, a slot of the
// derivative sums for those that move pairs, and what they move.
struct Fit_Roles {
  bool Deriv = false;
  std::vector<Role> Of;
  std::vector<int> Slot;
  int N_Slots = 0;
  std::vector<std::vector<Atom_Move>> Moves;  // per first atom
  std::vector<std::pair<int, Dm3>> dP;        // slot, derivative of P = G N
  std::vector<std::pair<int, Dm3>> dG;        // slot, derivative of the super-cell metric
  std::vector<double> Drho;                   // derivative of the number density
  std::vector<double> Dn;                     // derivative of the atoms of one cell
  std::vector<std::pair<int, int>> Global;    // slot, role of the parameters that act on every pair
  Metric_D Met;
  Dm3 P0{};  // G N of the super-cell
};

// What the pair loop of one pattern and phase reads.
struct Pair_Job {
  // The job holds references, so the model, the pattern and the Fit_Roles must outlive it and stay
  // unchanged while threads read them.
  const PDF_Model& m;
  std::size_t fs;
  const PDF_Phase& ph;
  const PDF_Pattern& pat;
  const Cell_Type& cell;
  const Atom_List_Type& A;
  const Atom_List_Type& S;
  const std::vector<Sup_Link>& links;
  const Space_Group_Type& spg;
  const PDF_Pair_Kinds& pk;
  const Fit_Roles& fit;
  int n = 0;
  std::size_t nu = 0;
  int M = 1;
  double lo2 = 0.0, hi2 = 0.0;
  Dm3 Md{};
  bool any_sharp = false, exponent = false;
};

// Step 2-3: the size envelope and its derivative on the grid (1 and 0 without a size).
void size_envelope(const PDF_Phase& ph, const PDF_Pattern& pat, std::vector<float>& size, std::vector<float>& dsize) {
  const std::size_t nu = static_cast<std::size_t>(std::max(0, pat.Npts));
  size.assign(nu, 1.0f);
  dsize.assign(nu, 0.0f);
  // The same limit of 0.001 decides in fit_roles whether a size parameter has a role; the two must
  // agree, or a column would be built for an envelope that is not applied.
  if (ph.Size > 0.001f) Apply_Size_Envelope(pat.R.data(), pat.Npts, ph.Size, ph.Sph_N, size.data(), dsize.data());
}

// Step 6.1: every first atom's site fraction into its occupancy multiplier.
void set_site_fractions(Atom_List_Type& A, int M) {
  // Must run before the pair loop and cell_atoms, which divide Occ by this multiplier to get the
  // plain occupancy. With Mult = 4 and M = 8 it is 0.5.
  for (int i = 0; i < A.Natoms; ++i) {
    auto& ai = A.Atoms[static_cast<std::size_t>(i)];
    ai.Occ_Multiplier = static_cast<float>(ai.Mult) / static_cast<float>(M);
  }
}

// The derivatives of the metric along a cell parameter: the cell fields that
// follow it by the crystal system, then central differences.
void cell_derivatives(PDF_Model& m, int f, const Fit_Parameter& q, int slot, Fit_Roles& fr, std::size_t j) {
  const std::size_t fs = static_cast<std::size_t>(f);
  const PDF_Phase& ph = m.Phase[fs];
  // The probe below changes the model itself, so the two cells and the density are kept and put
  // back afterwards.
  Cell_Type keep_read = m.Cell_Read[fs], keep_cell = m.Cell[fs];
  const float keep_rho = m.Phase[fs].Num_Dens;
  float& v = Fit_Value(m, q);
  const float v0 = v;
  // The parameter is moved by 0.01 and the crystal system is applied, to see which cell fields
  // follow. In a cubic cell a change of the first axis takes the other two along, giving dirL =
  // (1, 1, 1).
  v = v0 + 0.01f;
  Cell_Constraints_By_System(m, f);
  Dv3 dirL{}, dirA{};
  for (std::size_t e = 0; e < 3; ++e) {
    // Half the probe step separates a field that followed from one that merely changed by
    // rounding.
    dirL[e] = std::fabs(m.Cell_Read[fs].Cell_Len[e] - keep_read.Cell_Len[e]) > 0.005f ? 1.0 : 0.0;
    dirA[e] = std::fabs(m.Cell_Read[fs].Cell_Ang[e] - keep_read.Cell_Ang[e]) > 0.005f ? 1.0 : 0.0;
  }
  // Restored before the differences are taken; from here on the work is done on copies in double.
  m.Cell_Read[fs] = keep_read;
  m.Cell[fs] = keep_cell;
  m.Phase[fs].Num_Dens = keep_rho;
  const double e = 1.0e-5;
  Dv3 Lp, Lm, Ap, Am;
  for (std::size_t c = 0; c < 3; ++c) {
    Lp[c] = keep_read.Cell_Len[c] + e * dirL[c];
    Lm[c] = keep_read.Cell_Len[c] - e * dirL[c];
    Ap[c] = keep_read.Cell_Ang[c] + e * dirA[c];
    Am[c] = keep_read.Cell_Ang[c] - e * dirA[c];
  }
  const Metric_D mp = metric_of(Lp, Ap, ph.Supcel), mm = metric_of(Lm, Am, ph.Supcel);
  Dm3 g{}, P{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) {
      g[a][b] = (mp.G[a][b] - mm.G[a][b]) / (2.0 * e);
      // The derivative of P = G N, whose column b is column b of G times the reciprocal length b.
      // Both factors move with the cell, so the product is differenced as a whole.
      P[a][b] = (mp.G[a][b] * mp.rl[b] - mm.G[a][b] * mm.rl[b]) / (2.0 * e);
    }
  fr.dG.push_back({slot, g});
  fr.dP.push_back({slot, P});
  // A negative Dns marks a density that follows the cell. It goes with 1 / V, so its derivative is
  // -density * (dV/dp) / V; otherwise Drho stays 0.
  if (ph.Dns < 0.0f && fr.Met.V > 0.0) fr.Drho[j] = -static_cast<double>(ph.Num_Dens) * (mp.V - mm.V) / (2.0 * e) / fr.Met.V;
}

// The roles of the fit parameters in pattern p and phase f.
Fit_Roles fit_roles(PDF_Model& m, int p, int f, const std::vector<Fit_Parameter>* params, bool deriv) {
  // Gives each fit parameter its role and collects what the pair loop needs for its derivative.
  // Parameters that change single pairs get a slot in DSum. Scale, fraction, Q-damping and size
  // multiply the finished curve, so derivative_columns handles them without one and their slot
  // stays -1.
  const std::size_t fs = static_cast<std::size_t>(f);
  const PDF_Phase& ph = m.Phase[fs];
  const Atom_List_Type& A = m.A[fs];
  // Without derivatives the count is 0 and params, which may then be null, is not touched.
  const std::size_t np = deriv ? params->size() : 0;
  Fit_Roles fr;
  fr.Deriv = deriv;
  fr.Of.assign(np, Role::None);
  fr.Slot.assign(np, -1);
  fr.Moves.assign(static_cast<std::size_t>(std::max(0, A.Natoms)), {});
  fr.Drho.assign(np, 0.0);
  fr.Dn.assign(np, 0.0);
  const Cell_Type& c_read = m.Cell_Read[fs];
  // Must be ready before the loop, as cell_derivatives divides by the volume in it.
  fr.Met = metric_of({c_read.Cell_Len[0], c_read.Cell_Len[1], c_read.Cell_Len[2]},
                     {c_read.Cell_Ang[0], c_read.Cell_Ang[1], c_read.Cell_Ang[2]}, ph.Supcel);
  for (std::size_t j = 0; j < np; ++j) {
    const Fit_Parameter& q = (*params)[j];
    const bool here = q.Phase == f, this_patt = q.Pattern == p;
    Role& role = fr.Of[j];
    switch (q.Kind) {
      case Fit_Kind::Scale: role = this_patt ? Role::Scale : Role::None; break;
      case Fit_Kind::Qdamp: role = this_patt ? Role::Qdamp : Role::None; break;
      case Fit_Kind::Qbroad: role = this_patt ? Role::Qbroad : Role::None; break;
      case Fit_Kind::Fraction: role = here ? Role::Fraction : Role::None; break;
      case Fit_Kind::Delta1: role = here ? Role::Delta1 : Role::None; break;
      case Fit_Kind::Delta2: role = here ? Role::Delta2 : Role::None; break;
      case Fit_Kind::Sharpf: role = here ? Role::Sharpf : Role::None; break;
      case Fit_Kind::Size: role = here && ph.Size > 0.001f ? Role::Size : Role::None; break;
      case Fit_Kind::Cell_A: case Fit_Kind::Cell_B: case Fit_Kind::Cell_C:
      case Fit_Kind::Alpha: case Fit_Kind::Beta: case Fit_Kind::Gamma:
        role = here ? Role::Cell : Role::None;
        break;
      default: {
        bool any = false;
        auto add = [&](int phase, int atom, Fit_Kind k, float ratio) {
          // A parameter may be tied to atoms of other phases; those parts do not act in this one.
          if (phase != f || atom < 0 || atom >= A.Natoms) return;
          // N = sum of Mult c_i = M sum of the site fractions
          if (k == Fit_Kind::Atom_Occ) fr.Dn[j] += static_cast<double>(std::max(1, m.SpG[fs].General_Multip)) * ratio;
          fr.Moves[static_cast<std::size_t>(atom)].push_back(
              {fr.N_Slots, static_cast<int>(k) - static_cast<int>(Fit_Kind::Atom_X), ratio});
          any = true;
        };
        add(q.Phase, q.Atom, q.Kind, 1.0f);
        // The parameter's own atom and its ties share one slot, so their contributions add up to a
        // single derivative. N_Slots is raised after all of them have been entered.
        for (const auto& t : q.Ties) add(t.Phase, t.Atom, t.Kind, t.Ratio);
        if (any) {
          role = Role::Atom;
          fr.Slot[j] = fr.N_Slots++;
        }
        // This continues the loop over the parameters, not just the switch: the slot has been
        // given above and must not be given again below.
        continue;
      }
    }
    if (role == Role::Qbroad || role == Role::Delta1 || role == Role::Delta2 || role == Role::Sharpf || role == Role::Cell)
      fr.Slot[j] = fr.N_Slots++;
    // Comes after the slot is assigned, because the derivatives are filed under it.
    if (role == Role::Cell) cell_derivatives(m, f, q, fr.Slot[j], fr, j);
  }
  // Listed apart from the effects of a pair, because these act on all pairs through r and the
  // width alone and need no atom data.
  for (std::size_t j = 0; j < np; ++j) {
    const Role role = fr.Of[j];
    if (role == Role::Qbroad || role == Role::Delta1 || role == Role::Delta2 || role == Role::Sharpf)
      fr.Global.push_back({fr.Slot[j], static_cast<int>(role)});
  }
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) fr.P0[a][b] = fr.Met.G[a][b] * fr.Met.rl[b];
  return fr;
}

// What the fit parameters do to every pair of first atom i and super-cell atom j.
void pair_effects(const Pair_Job& J, int i, int j, bool iso, std::vector<Pair_Effect>& effects) {
  // Turns the moves of the two atoms and the cell parameters into effects on the pair. The signs
  // and factors follow from d = x_j - x_i + translation and from the weight in run_block, so a
  // change of either formula has to be repeated here.
  const Fit_Roles& fr = J.fit;
  const auto& ai = J.A.Atoms[static_cast<std::size_t>(i)];
  const auto& aj = J.S.Atoms[static_cast<std::size_t>(j)];
  const auto& link = J.links[static_cast<std::size_t>(j)];
  const int k = link.Parent;
  const int kind = J.pk.index(k, i);
  const float mi = ai.Occ_Multiplier;
  const auto& op = J.spg.SymOp[static_cast<std::size_t>(std::max(1, link.Symop) - 1)];
  // The tensor of the anisotropic atoms and u^2 of the isotropic ones.
  Dm3 Usum{};
  double uiso = 0.0;
  for (const auto* at : {&ai, &aj}) {
    if (at->Therm_Type == "isotr") uiso += at->Biso * 0.012665148;
    else
      for (std::size_t x = 0; x < 3; ++x)
        for (std::size_t y = 0; y < 3; ++y) Usum[x][y] += sym_of(at->Aniso)[x][y];
  }
  for (std::size_t c = 0; c < fr.dG.size(); ++c) {
    Pair_Effect e;
    e.Slot = fr.dG[c].first;
    e.Type = Effect::Cell;
    e.Cell = static_cast<int>(c);
    // The u^2 of two isotropic atoms does not depend on the cell, so Dt stays zero and the
    // distance alone responds.
    if (!iso) {
      const Dm3& D = fr.dP[c].second;
      // The tensor is T = P U P^T, and the product rule gives one term for each P. The isotropic
      // part uiso * G adds its own derivative.
      const Dm3 a1 = sandwich(D, Usum, fr.P0), a2 = sandwich(fr.P0, Usum, D);
      for (std::size_t x = 0; x < 3; ++x)
        for (std::size_t y = 0; y < 3; ++y) e.Dt[x][y] = a1[x][y] + a2[x][y] + uiso * fr.dG[c].second[x][y];
    }
    effects.push_back(e);
  }
  // first: atom i (sign -1 on the displacement), else the parent k of j
  auto add_moves = [&](int atom, bool first) {
    const auto& at = J.A.Atoms[static_cast<std::size_t>(atom)];
    const bool atom_iso = at.Therm_Type == "isotr";
    for (const Atom_Move& mv : fr.Moves[static_cast<std::size_t>(atom)]) {
      Pair_Effect e;
      e.Slot = mv.Slot;
      // The first atom enters d with a minus sign. The super-cell atom is an image of its parent,
      // so a step of the parent along one axis moves it along that column of the rotation. Both
      // are divided by Supcel: a unit step of the first atom in a doubled cell changes d by -0.5.
      if (mv.Field < 3) {
        e.Type = Effect::Displacement;
        for (std::size_t c = 0; c < 3; ++c)
          e.Dd[c] = first ? (c == static_cast<std::size_t>(mv.Field) ? -mv.Ratio / J.ph.Supcel[c] : 0.0)
                          : mv.Ratio * op.Rot[c][static_cast<std::size_t>(mv.Field)] / J.ph.Supcel[c];
      } else if (mv.Field == 4) {
        e.Type = Effect::Weight;
        // The weight is Mult * (Occ_i / mi) * (Occ_k * M / Mult_k) * pair weight. c0 is all of
        // that but the two Occ values, so the derivative for one atom is c0 times the Occ of the
        // other. If both atoms have the same parent, the two calls below supply the two terms of
        // the product rule.
        const float c0 = static_cast<float>(ai.Mult) / mi * J.pk.Weights[static_cast<std::size_t>(kind - 1)] *
                         static_cast<float>(J.M) / static_cast<float>(J.A.Atoms[static_cast<std::size_t>(k)].Mult);
        const float other = first ? J.A.Atoms[static_cast<std::size_t>(k)].Occ : ai.Occ;
        e.Dw = static_cast<double>(mv.Ratio) * c0 * other;
      } else if (mv.Field == 3) {
        // Biso does not enter the width of an anisotropic atom, so moving it has no effect on the
        // pair.
        if (!atom_iso) continue;
        e.Type = Effect::Iso_U2;
        e.Du2 = mv.Ratio * 0.012665148;
      } else {
        if (iso) continue;
        static const int ia[6] = {0, 1, 2, 0, 0, 1}, ib[6] = {0, 1, 2, 1, 2, 2};
        Dm3 E{};
        E[static_cast<std::size_t>(ia[mv.Field - 5])][static_cast<std::size_t>(ib[mv.Field - 5])] = mv.Ratio;
        // The mirrored element is set too, so that the tensor stays symmetric; for a diagonal
        // component both lines write the same element.
        E[static_cast<std::size_t>(ib[mv.Field - 5])][static_cast<std::size_t>(ia[mv.Field - 5])] = mv.Ratio;
        e.Type = Effect::Tensor;
        // The image carries its parent's tensor rotated by the operator, so its change has to be
        // rotated as well.
        e.Dt = sandwich(fr.P0, first ? E : rotate(op, E), fr.P0);
      }
      effects.push_back(e);
    }
  };
  add_moves(i, true);
  add_moves(k, false);
}

// Work arrays of one block's pair loop.
struct Pair_Scratch {
  // One set per block, reused for all its pairs to avoid allocations in the innermost loop. dw, dr
  // and dH must be zero between pairs; add_pair_derivatives clears the slots it has touched.
  std::vector<float> gauss, xr;
  std::vector<double> g_r, g_h;  // dg/dr and dg/dH on the window
  std::vector<Pair_Effect> effects;
  std::vector<double> dw, dr, dH;
  std::vector<int> touched;
  Pair_Scratch(std::size_t nu, std::size_t slots)
      : gauss(nu), xr(nu), g_r(nu), g_h(nu), dw(slots), dr(slots), dH(slots) {}
};

// One pair's Gaussian: its geometry and width, and the window it covers.
struct Pair_Peak {
  // kmin counts from 1, and len = 0 means that no grid point is covered. T points to the tensor in
  // run_block's loop, so a peak must not be kept beyond its atom pair.
  double rd, r2d;
  float r, r2, s, u2, qf, fwhm, w;
  bool sharp, iso;
  Vec3 d;
  Dv3 dd;
  const Mat3* T;
  int kmin, len;
};

// The derivative sums of one pair: per parameter the changes of the weight,
// the distance and the width, then d(w g)/dp = g dw + w (dg/dr dr + dg/dH dH).
void add_pair_derivatives(const Pair_Job& J, const Pair_Peak& pk, Pair_Scratch& W, Pair_Block& B) {
  // Adds the derivatives of one peak to the slots of B. It reads W.xr and W.gauss, so window_sum
  // must have run for the same peak just before.
  const Fit_Roles& fr = J.fit;
  const PDF_Phase& ph = J.ph;
  const bool sharp = pk.sharp, iso = pk.iso, exponent = J.exponent;
  const double rd = pk.rd, r2d = pk.r2d;
  const float r2 = pk.r2;
  const Dv3& dd = pk.dd;
  const Mat3& T = *pk.T;
  const double H = pk.fwhm, sd = pk.s, u2d = pk.u2, qfd = pk.qf, Qb = J.pat.Qbroad;
  // The derivative of the width factor qf = 1 + Qb^2 r^2 - Delta1 / r - Delta2 / r^2 with respect
  // to r.
  const double qf_r = 2.0 * Qb * Qb * rd + ph.Delta1 / r2d + 2.0 * ph.Delta2 / (r2d * rd);
  const double s_r = sharp && exponent ? ph.Sharpf * std::exp(-static_cast<double>(ph.Sharpf) * rd) : 0.0;
  // The width goes as s * sqrt(u2 * qf), so its relative change is ds / s + du2 / (2 u2) + dqf /
  // (2 qf). Working with H itself carries the factor Sratio along. The divisors are not zero,
  // since pair_peak lets just positive widths through.
  auto width = [&](double drv, double du2, double ds, double dqf) {
    // For anisotropic pairs u^2 = d^T T d / r^2, so a change of the distance acts through the r^2
    // below as well.
    if (!iso) du2 -= 2.0 * u2d * drv / rd;
    return H * ((ds + s_r * drv) / sd + du2 / (2.0 * u2d) + (dqf + qf_r * drv) / (2.0 * qfd));
  };
  auto& dw = W.dw;
  auto& dr = W.dr;
  auto& dH = W.dH;
  W.touched.clear();
  auto put = [&](int sl, double a, double b, double c) {
    const std::size_t e = static_cast<std::size_t>(sl);
    // A slot is noted when its sums are still zero. Should they cancel and the slot be noted
    // twice, no harm is done: the first pass over it clears the sums and the second adds zeros.
    if (dw[e] == 0.0 && dr[e] == 0.0 && dH[e] == 0.0) W.touched.push_back(sl);
    dw[e] += a;
    dr[e] += b;
    dH[e] += c;
  };
  for (const auto& [sl, ro] : fr.Global) {
    const Role rr = static_cast<Role>(ro);
    if (rr == Role::Qbroad) put(sl, 0.0, 0.0, width(0.0, 0.0, 0.0, 2.0 * Qb * r2d));
    else if (rr == Role::Delta1) put(sl, 0.0, 0.0, width(0.0, 0.0, 0.0, -1.0 / rd));
    else if (rr == Role::Delta2) put(sl, 0.0, 0.0, width(0.0, 0.0, 0.0, -1.0 / r2d));
    else if (sharp) put(sl, 0.0, 0.0, width(0.0, 0.0, exponent ? rd * std::exp(-static_cast<double>(ph.Sharpf) * rd) : 1.0, 0.0));
  }
  (void)r2;
  Dv3 Gd{}, Td{};
  bool have_gd = false;
  for (const Pair_Effect& e : W.effects) {
    switch (e.Type) {
      case Effect::Weight: put(e.Slot, e.Dw, 0.0, 0.0); break;
      case Effect::Iso_U2: put(e.Slot, 0.0, 0.0, width(0.0, e.Du2, 0.0, 0.0)); break;
      case Effect::Tensor: put(e.Slot, 0.0, 0.0, width(0.0, quad(e.Dt, dd) / r2d, 0.0, 0.0)); break;
      case Effect::Cell: {
        // From r^2 = d^T G d, the change of r is d^T dG d / (2 r).
        const double drv = quad(fr.dG[static_cast<std::size_t>(e.Cell)].second, dd) / (2.0 * rd);
        put(e.Slot, 0.0, drv, width(drv, iso ? 0.0 : quad(e.Dt, dd) / r2d, 0.0, 0.0));
        break;
      }
      case Effect::Displacement: {
        // G d and T d serve all displacements of this pair and are computed when the first one
        // turns up.
        if (!have_gd) {
          for (std::size_t a = 0; a < 3; ++a) {
            Gd[a] = fr.Met.G[a][0] * dd[0] + fr.Met.G[a][1] * dd[1] + fr.Met.G[a][2] * dd[2];
            Td[a] = static_cast<double>(T[a][0]) * dd[0] + static_cast<double>(T[a][1]) * dd[1] +
                    static_cast<double>(T[a][2]) * dd[2];
          }
          have_gd = true;
        }
        const double drv = (Gd[0] * e.Dd[0] + Gd[1] * e.Dd[1] + Gd[2] * e.Dd[2]) / rd;
        const double dq = iso ? 0.0 : 2.0 * (Td[0] * e.Dd[0] + Td[1] * e.Dd[1] + Td[2] * e.Dd[2]) / r2d;
        put(e.Slot, 0.0, drv, width(drv, dq, 0.0, 0.0));
        break;
      }
    }
  }
  const int len = pk.len;
  const double c2 = 2.0 * 2.7725887 / (H * H);
  for (int q = 0; q < len; ++q) {
    const double g = W.gauss[static_cast<std::size_t>(q)], x = W.xr[static_cast<std::size_t>(q)];
    // With x = R - r, moving the pair outwards changes the Gaussian by g * 2b * x, where c2 = 2b.
    W.g_r[static_cast<std::size_t>(q)] = g * c2 * x;
    // The width acts on the exponent, giving c2 x^2 / H, and on the height, which goes as 1 / H
    // and gives -1 / H.
    W.g_h[static_cast<std::size_t>(q)] = g * (c2 * x * x - 1.0) / H;
  }
  const float* gp = W.gauss.data();
  const double* gr = W.g_r.data();
  const double* gh = W.g_h.data();
  const double w = pk.w;
  for (int sl : W.touched) {
    const std::size_t e = static_cast<std::size_t>(sl);
    const double a = dw[e], b = w * dr[e], c = w * dH[e];
    double* col = B.DSum.data() + e * J.nu + (pk.kmin - 1);
    // Parameters that change the width alone, such as Biso, are spared the other two products.
    if (a == 0.0 && b == 0.0) {
#pragma GCC ivdep
      for (int q = 0; q < len; ++q) col[q] += c * gh[q];
    } else {
#pragma GCC ivdep
      for (int q = 0; q < len; ++q) col[q] += a * gp[q] + b * gr[q] + c * gh[q];
    }
    // Leaves the scratch sums at zero for the next pair, without sweeping over slots that were not
    // used.
    dw[e] = dr[e] = dH[e] = 0.0;
  }
}

// Step 6.2.4 for one pair of atoms at one translation: false when the pair
// is dropped (negative u^2 or width factor, or no width).
bool pair_peak(const Pair_Job& J, const std::array<double, 3>& dd, double r2d, bool sharp, bool iso, float u2iso,
               const Mat3& T, Pair_Peak& pk, Pair_Block& B) {
  // Works out the distance, the width and the grid window of one peak. The weight is left at 0 for
  // the caller to set.
  const PDF_Phase& ph = J.ph;
  const PDF_Pattern& pat = J.pat;
  const double rd = std::sqrt(r2d);
  const float r = static_cast<float>(rd), r2 = static_cast<float>(r2d);
  const Vec3 d{static_cast<float>(dd[0]), static_cast<float>(dd[1]), static_cast<float>(dd[2])};
  float s = 1.0f;
  if (sharp) s = J.exponent ? 1.0f - std::exp(-ph.Sharpf * r) : ph.Sharpf;
  float u2 = u2iso;
  if (!iso) {
    float q = 0.0f;
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) q += d[a] * T[a][b] * d[b];
    u2 = q / r2;
  }
  if (u2 < 0.0f) return false;
  // Correlated motion narrows close pairs and Qbroad widens distant ones. With Delta2 = 2 and the
  // others zero, a pair at r = 2.5 gets 1 - 2 / 6.25 = 0.68.
  const float qf = 1.0f + pat.Qbroad * pat.Qbroad * r2 - ph.Delta1 / r - ph.Delta2 / r2;
  if (qf < 0.0f) return false;
  const float sigma = s * std::sqrt(u2 * qf);
  float fwhm = 2.35482f * sigma;
  if (r < ph.Rcut) fwhm *= ph.Sratio;
  // Written as a negation so that a width that is not a number is dropped too. Just these pairs
  // are counted in N_Zero; the two returns above count nothing.
  if (!(fwhm > 0.0f)) {
    ++B.N_Zero;
    return false;
  }
  pk = Pair_Peak{rd, r2d, r, r2, s, u2, qf, fwhm, 0.0f, sharp, iso, d, dd, &T, 0, 0};
  const int n = J.n;
  if (n > 0) {
    // The window reaches 2.15 widths to each side, where the Gaussian has fallen to about 3e-6 of
    // its peak. For Rmin = 1, Dr = 0.01, r = 3 and a width of 0.2 it runs from point 158 to 244.
    // Both ends are clamped to the grid, so a pair far outside leaves one end point, which
    // run_block tests.
    const int kmax = std::max(std::min(static_cast<int>(fortran_io::nint((r - pat.Rmin + 2.15f * fwhm) / pat.Dr + 1.0f)), n), 1);
    const int kmin = std::min(std::max(static_cast<int>(fortran_io::nint((r - pat.Rmin - 2.15f * fwhm) / pat.Dr + 1.0f)), 1), n);
    if (kmax >= kmin) {
      pk.kmin = kmin;
      pk.len = kmax - kmin + 1;
    }
  }
  return true;
}

// The grid values of one pair's Gaussian (xr, gauss, as Gauss_Array gives
// them within the rounding of single precision) and the weighted sum, eight
// points at a time.  The same operations run on every processor (no
// contraction): the widest vector unit only makes them faster.
using V8f = float __attribute__((vector_size(32)));
using V8i = std::int32_t __attribute__((vector_size(32)));
using V4f = float __attribute__((vector_size(16)));
using V4d = double __attribute__((vector_size(32)));

#if defined(__x86_64__)
// The function is built for three instruction sets and the one that suits the processor is chosen
// at run time.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
void window_sum(const float* R, double rd, int len, float fwhm, float w, float* xr, float* gauss, double* sum) {
  // The same constants as in Gauss_Array; R and the three output arrays start at the first point
  // of the window.
  const float a = 0.93943727f / fwhm;
  const float b = 2.7725887f / (fwhm * fwhm);
  for (int q0 = 0; q0 < len; q0 += 8) {
    const int m = std::min(8, len - q0);
    V4f rl, rh;
    if (m == 8) {
      std::memcpy(&rl, R + q0, sizeof rl);
      std::memcpy(&rh, R + q0 + 4, sizeof rh);
    } else {
      // The last chunk repeats its final point to fill the eight lanes, so nothing beyond R + len
      // is read. The surplus lanes are computed but not stored.
      for (int k = 0; k < 4; ++k) {
        rl[k] = R[q0 + std::min(k, m - 1)];
        rh[k] = R[q0 + std::min(k + 4, m - 1)];
      }
    }
    // The difference is taken in double and then narrowed: near the peak x is small, and
    // subtracting in single precision would lose its digits.
    const V4f xl = __builtin_convertvector(__builtin_convertvector(rl, V4d) - rd, V4f);
    const V4f xh = __builtin_convertvector(__builtin_convertvector(rh, V4d) - rd, V4f);
    const V8f x = __builtin_shufflevector(xl, xh, 0, 1, 2, 3, 4, 5, 6, 7);
    // exp(-b x^2): Cephes' polynomial of y - n ln 2 times 2^n, 0 below -87.
    const V8f y = -b * x * x;
    // Adding 1.5 * 2^23 pushes the fraction bits out of a float, and subtracting it again leaves
    // the rounded value. This holds just as long as the additions are not rearranged.
    const V8f n = ((y * 1.44269504f) + 12582912.0f) - 12582912.0f;  // the nearest integer
    // ln 2 is split into a short part and a small correction, which keeps the rest z accurate. For
    // y = -1, n is -1 and z is -0.307; exp(-0.307) * 2^-1 = 0.368.
    const V8f z = (y - n * 0.693359375f) - n * -2.12194440e-4f;
    V8f p = z * 1.9875691500e-4f + 1.3981999507e-3f;
    p = p * z + 8.3334519073e-3f;
    p = p * z + 4.1665795894e-2f;
    p = p * z + 1.6666665459e-1f;
    p = p * z + 5.0000001201e-1f;
    p = p * (z * z) + z + 1.0f;
    // 2^n is made by writing n + 127 into the exponent bits of a float.
    const V8i e = (__builtin_convertvector(n, V8i) + 127) << 23;
    V8f two_n;
    std::memcpy(&two_n, &e, sizeof two_n);
    // Below -87 the exponent field would soon leave its range and give nonsense, so these lanes
    // are set to zero.
    const V8f g = a * (y < -87.0f ? V8f{} : p * two_n);
    const V8f wg = w * g;
    // The weighted values are widened before they are added, since the sums over many pairs are
    // kept in double.
    const V4d sl = __builtin_convertvector(__builtin_shufflevector(wg, wg, 0, 1, 2, 3), V4d);
    const V4d sh = __builtin_convertvector(__builtin_shufflevector(wg, wg, 4, 5, 6, 7), V4d);
    if (m == 8) {
      std::memcpy(xr + q0, &x, sizeof x);
      std::memcpy(gauss + q0, &g, sizeof g);
      V4d t0, t1;
      std::memcpy(&t0, sum + q0, sizeof t0);
      std::memcpy(&t1, sum + q0 + 4, sizeof t1);
      t0 += sl;
      t1 += sh;
      std::memcpy(sum + q0, &t0, sizeof t0);
      std::memcpy(sum + q0 + 4, &t1, sizeof t1);
    } else {
      // Just the m real points are written; the arrays may end right after them.
      for (int k = 0; k < m; ++k) {
        xr[q0 + k] = x[k];
        gauss[q0 + k] = g[k];
        sum[q0 + k] += k < 4 ? sl[k] : sh[k - 4];
      }
    }
  }
}

Pair_Job pair_job(const PDF_Model& m, int p, int f, const PDF_Pattern& pat, const Fit_Roles& fr, float h) {
  const std::size_t fs = static_cast<std::size_t>(f);
  Pair_Job J{m, fs, m.Phase[fs], pat, m.Cell[fs], m.A[fs], m.A_Sup[fs], m.Sup_Symop[fs], m.SpG[fs],
             m.Pair_Kinds[static_cast<std::size_t>(p)][fs], fr};
  J.n = pat.Npts;
  J.nu = static_cast<std::size_t>(std::max(0, pat.Npts));
  J.M = std::max(1, m.SpG[fs].General_Multip);
  // Step 5: the pair range, compared as squares.
  const float lo = std::max(pat.Rmin - h, 0.1f), hi = pat.Rmax + h;
  J.lo2 = static_cast<double>(lo) * lo;
  J.hi2 = static_cast<double>(hi) * hi;
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) J.Md[a][b] = m.Cell[fs].Cr_Orth_cel[a][b];
  // One phase with a given factor is enough to switch the test on; the marks of the phase then
  // decide pair by pair.
  for (bool b : m.Sharpf_Given) J.any_sharp = J.any_sharp || b;
  J.exponent = rtrim(m.Sharp_Model[fs + 1]) == "EXPONENT";
  return J;
}

// Steps 6.2-6.2.4 for the first atoms of one block.
void run_block(const Pair_Job& J, int bk, int n_blocks, Pair_Block& B) {
  // Sums the peaks of the first atoms of one block. It reads the shared job and writes to its own
  // B and W alone, so blocks can run side by side without locks.
  const Fit_Roles& fr = J.fit;
  const PDF_Model& m = J.m;
  const std::size_t nu = J.nu, ns_slots = static_cast<std::size_t>(fr.N_Slots);
  B.Sum.assign(nu, 0.0);
  B.DSum.assign(ns_slots * nu, 0.0);
  Pair_Scratch W(nu, ns_slots);
  const int n_first = std::max(0, J.A.Natoms);
  // Consecutive blocks meet without gap or overlap, because the end of one is computed like the
  // start of the next. With 20 atoms in 16 blocks, block 3 takes atoms 3 and 4. The product is
  // formed in 64 bits.
  const int i0 = static_cast<int>(static_cast<long long>(n_first) * bk / n_blocks);
  const int i1 = static_cast<int>(static_cast<long long>(n_first) * (bk + 1) / n_blocks);
  const auto& Md = J.Md;
  for (int i = i0; i < i1; ++i) {
    const auto& ai = J.A.Atoms[static_cast<std::size_t>(i)];
    const float ci = ai.Occ / ai.Occ_Multiplier;
    // The first atom in fractions of the (super-)cell that the translations use.
    const std::array<double, 3> xi{static_cast<double>(ai.Coord[0]) / J.ph.Supcel[0], static_cast<double>(ai.Coord[1]) / J.ph.Supcel[1],
                                   static_cast<double>(ai.Coord[2]) / J.ph.Supcel[2]};
    for (int j = 0; j < J.S.Natoms; ++j) {
      const auto& aj = J.S.Atoms[static_cast<std::size_t>(j)];
      const auto& link = J.links[static_cast<std::size_t>(j)];
      const int kind = J.pk.index(link.Parent, i);
      // The first atom runs over the asymmetric unit and its Mult stands for its equivalents,
      // while the second runs over all super-cell atoms. ci and aj.Occ are both plain occupancies.
      const float w = static_cast<float>(ai.Mult) * ci * aj.Occ * J.pk.Weights[static_cast<std::size_t>(kind - 1)];
      const bool iso = ai.Therm_Type == "isotr" && aj.Therm_Type == "isotr";
      const Mat3 T = iso ? Mat3{} : pair_tensor(ai, aj, J.cell);
      const float u2iso = (ai.Biso + aj.Biso) * 0.012665148f;
      const std::array<double, 3> dx{static_cast<double>(aj.Coord[0]) - xi[0], static_cast<double>(aj.Coord[1]) - xi[1],
                                     static_cast<double>(aj.Coord[2]) - xi[2]};
      W.effects.clear();
      if (fr.Deriv) pair_effects(J, i, j, iso, W.effects);
      // Images by other operators are left out here, as is the table when nothing is marked; the
      // test for t = 0 is added in the loop below.
      const bool sharp_ij = link.Symop == 1 && J.any_sharp && !m.Sharp_Pairs.empty() &&
                            m.Sharp_Pairs[J.fs][static_cast<std::size_t>(j) * static_cast<std::size_t>(J.A.Natoms) + static_cast<std::size_t>(i)];
      const bool with_derivatives = fr.Deriv && (!W.effects.empty() || !fr.Global.empty());
      for (int t = 0; t < m.N_Cells; ++t) {
        const auto& cv = m.Cell_Vectors[static_cast<std::size_t>(t)];
        // Distances in double: at 20 A single precision moves a peak by 1e-5 of G.
        const std::array<double, 3> dd{cv[0] + dx[0], cv[1] + dx[1], cv[2] + dx[2]};
        double r2d = 0.0;
        for (std::size_t a = 0; a < 3; ++a) {
          const double v = Md[a][0] * dd[0] + Md[a][1] * dd[1] + Md[a][2] * dd[2];
          r2d += v * v;
        }
        // Most translations of a long list end here, before the square root and the width are
        // computed.
        if (r2d < J.lo2 || r2d > J.hi2) continue;
        Pair_Peak pk;
        if (!pair_peak(J, dd, r2d, t == 0 && sharp_ij, iso, u2iso, T, pk, B)) continue;
        // A window clamped to one end point far from the pair adds nothing.
        const float x1 = pk.len == 1 ? static_cast<float>(static_cast<double>(J.pat.R[static_cast<std::size_t>(pk.kmin - 1)]) - pk.rd) : 0.0f;
        // The limit of -87 is the one at which window_sum returns zero, so skipping such a point
        // changes no sum.
        if (pk.len > 1 || (pk.len == 1 && -(2.7725887f / (pk.fwhm * pk.fwhm)) * x1 * x1 >= -87.0f)) {
          pk.w = w;
          window_sum(J.pat.R.data() + (pk.kmin - 1), pk.rd, pk.len, pk.fwhm, w, W.xr.data(), W.gauss.data(),
                     B.Sum.data() + (pk.kmin - 1));
          if (with_derivatives) add_pair_derivatives(J, pk, W, B);
        }
        // Recorded even if the window was skipped: the list is about distances, not about grid
        // points. The indices are shifted to count from 1, as the codes expect.
        if (J.ph.Pair_Out) B.Pairs.push_back({pk.r, pk.fwhm, kind, i + 1, j + 1, t + 1, ai.Mult});
        ++B.N_Gauss;
      }
    }
  }
}

// Step 6 on Threads threads over fixed blocks of first atoms.
std::vector<Pair_Block> sum_pairs(const Pair_Job& J, int threads) {
  // The number of blocks depends on the atoms and not on the threads. Floating-point sums depend
  // on their order, so this is what keeps the result the same for any number of threads.
  const int n_first = std::max(0, J.A.Natoms);
  const int n_blocks = std::max(1, std::min(n_first, 16));
  std::vector<Pair_Block> blocks(static_cast<std::size_t>(n_blocks));
  threads = std::min(threads, n_blocks);
  if (threads <= 1) {
    for (int b = 0; b < n_blocks; ++b) run_block(J, b, n_blocks, blocks[static_cast<std::size_t>(b)]);
  } else {
    std::atomic<int> next{0};
    auto worker = [&] {
      // Each call of next++ hands out a block number once, so no two threads share a block, and a
      // slow block does not hold up the others.
      for (int b = next++; b < n_blocks; b = next++) run_block(J, b, n_blocks, blocks[static_cast<std::size_t>(b)]);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    // The calling thread works too, which is why the pool has one thread less.
    worker();
    for (auto& th : pool) th.join();
  }
  return blocks;
}

// The blocks added up in order.
struct Pair_Totals {
  std::vector<double> Sum, DSum;
  std::vector<Pair_Record> Pairs;
};

Pair_Totals add_blocks(PDF_Model& m, std::vector<Pair_Block>& blocks, std::size_t nu, std::size_t slots) {
  Pair_Totals tot;
  tot.Sum.assign(nu, 0.0);
  tot.DSum.assign(slots * nu, 0.0);
  std::size_t n_pairs = 0;
  // Counted first so that the joint list is allocated once.
  for (const auto& B : blocks) n_pairs += B.Pairs.size();
  tot.Pairs.reserve(n_pairs);
  for (auto& B : blocks) {
    for (std::size_t k = 0; k < nu; ++k) tot.Sum[k] += B.Sum[k];
    for (std::size_t k = 0; k < tot.DSum.size(); ++k) tot.DSum[k] += B.DSum[k];
    tot.Pairs.insert(tot.Pairs.end(), B.Pairs.begin(), B.Pairs.end());
    // Adds to the counters in the model, which Build_Pairs_PDF sets to zero beforehand.
    m.N_Gauss += B.N_Gauss;
    m.N_Zero_Width += B.N_Zero;
    // Frees the block at once, so that the pair lists do not exist twice in full.
    B = Pair_Block{};
  }
  return tot;
}

// The atoms of one cell as read, each counted by its occupancy: the first
// atoms of the pair sum with their weights Mult c_i.
double cell_atoms(const Atom_List_Type& A) {
  double n = 0.0;
  for (int i = 0; i < A.Natoms; ++i) {
    const auto& ai = A.Atoms[static_cast<std::size_t>(i)];
    // Mult * Occ / (Mult / M) is M * Occ. With M = 8, an atom with Occ = 0.5 counts as 4 atoms in
    // the cell.
    n += static_cast<double>(ai.Mult) * static_cast<double>(ai.Occ / ai.Occ_Multiplier);
  }
  return n;
}

// Steps 7-8: the phase's G(r) before scale, fraction and envelopes (raw),
// the Q-damping envelope, and Gcalc.
void phase_gr(const PDF_Phase& ph, const Atom_List_Type& A, PDF_Pattern& pat, const std::vector<double>& sum,
              const std::vector<float>& size, std::vector<double>& raw, std::vector<float>& env, double& n_one) {
  // Turns the pair sum into G(r) = sum / (N r) - 4 pi * density * r. raw keeps it without factors
  // because the derivatives of scale, fraction and size start from there.
  const std::size_t nu = sum.size();
  n_one = cell_atoms(A);
  if (!(n_one > 0.0)) n_one = 1.0;  // no occupied site: the pair sum is zero as well
  raw.assign(nu, 0.0);
  env.assign(nu, 1.0f);
  for (std::size_t e = 0; e < nu; ++e) {
    const double R = pat.R[e];
    // At R = 0 or below the division has no meaning, and the value is set to 0.
    raw[e] = R > 0.0 ? sum[e] / n_one / R - 12.566370614359172 * static_cast<double>(ph.Num_Dens) * R : 0.0;
    // The envelope is exp(-(Qdamp r)^2 / 2): Qdamp = 0.05 at r = 20 gives exp(-0.5) = 0.607.
    // Without damping it remains 1.
    if (pat.Qdamp > 0.0f) env[e] = std::exp(-(pat.Qdamp * pat.R[e]) * (pat.Qdamp * pat.R[e]) / 2.0f);
    pat.Gcalc[e] = env[e] * (pat.Scalef * ph.Xfract) * static_cast<float>(raw[e]) * size[e];
  }
}

// The Jacobian columns of the fit parameters on the grid.
void derivative_columns(const PDF_Phase& ph, const PDF_Pattern& pat, const Fit_Roles& fr, const Pair_Totals& tot,
                        const std::vector<double>& raw, const std::vector<float>& env, const std::vector<float>& size,
                        const std::vector<float>& dsize, double n_one, std::vector<std::vector<float>>& cols) {
  // Needs Gcalc before the Qmax filter, since the damping column is built from it; each column is
  // then filtered by itself.
  const std::size_t nu = raw.size(), np = fr.Of.size();
  cols.assign(np, std::vector<float>(nu, 0.0f));
  for (std::size_t j = 0; j < np; ++j) {
    auto& col = cols[j];
    for (std::size_t e = 0; e < nu; ++e) {
      const double R = pat.R[e];
      const double base = static_cast<double>(env[e]) * size[e];
      switch (fr.Of[j]) {
        case Role::Scale: col[e] = static_cast<float>(base * ph.Xfract * raw[e]); break;
        case Role::Fraction: col[e] = static_cast<float>(base * pat.Scalef * raw[e]); break;
        case Role::Qdamp: col[e] = -pat.Qdamp * pat.R[e] * pat.R[e] * pat.Gcalc[e]; break;
        case Role::Size:
          col[e] = static_cast<float>(static_cast<double>(env[e]) * pat.Scalef * ph.Xfract * raw[e] * dsize[e]);
          break;
        case Role::None: break;
        default: {
          const double dS = tot.DSum[static_cast<std::size_t>(fr.Slot[j]) * nu + e];
          // The occupancies also move the count of atoms that divides the pair sum.
          const double pair_term = raw[e] + 12.566370614359172 * static_cast<double>(ph.Num_Dens) * R;
          const double d = R > 0.0 ? (dS / n_one / R - pair_term * fr.Dn[j] / n_one) -
                                         12.566370614359172 * fr.Drho[j] * R
                                   : 0.0;
          col[e] = static_cast<float>(base * pat.Scalef * ph.Xfract * d);
        }
      }
    }
    // The filter is linear, so the derivative of the filtered curve is the filtered derivative.
    if (pat.Use_Qmax && fr.Of[j] != Role::None) qmax_filter(pat, col);
  }
}

// A stable sort by distance (as std::stable_sort on r): distances are
// positive, so their bits sort as unsigned integers, 11 bits a pass.
void sort_by_distance(std::vector<Pair_Record>& pairs) {
  // A radix sort on the bits of the distances, with the index carried along so that the records
  // are moved once at the end.
  const std::size_t n = pairs.size();
  std::vector<std::uint64_t> a(n), b(n);  // key in the high word, index in the low one
  for (std::size_t q = 0; q < n; ++q) {
    std::uint32_t k;
    std::memcpy(&k, &pairs[q].r, sizeof k);
    a[q] = (static_cast<std::uint64_t>(k) << 32) | q;
  }
  // Three passes, at shifts 32, 43 and 54, cover the 32 bits of the key. Going from the low digits
  // to the high ones works because each pass keeps the order of equal digits.
  for (int shift = 32; shift < 64; shift += 11) {
    // One element more than the 2048 digit values: counting at digit + 1 makes the running sum
    // give the first place of each digit.
    std::array<std::size_t, 2049> count{};
    for (std::uint64_t v : a) ++count[((v >> shift) & 2047) + 1];
    for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (std::uint64_t v : a) b[count[(v >> shift) & 2047]++] = v;
    a.swap(b);
  }
  std::vector<Pair_Record> sorted(n);
  for (std::size_t q = 0; q < n; ++q) sorted[q] = pairs[a[q] & 0xffffffffu];
  pairs.swap(sorted);
}

// Steps 11-12: the pairs sorted by distance into Codes and, for the pairs
// file, the histogram.
void pair_codes(PDF_Model& m, int f, const PDF_Pattern& pat, std::vector<Pair_Record>& pairs) {
  // The sorting must come first, since pair_histogram groups neighbours by distance and the codes
  // are meant to be in that order.
  sort_by_distance(pairs);
  m.Pairs_PDF.Codes.resize(pairs.size());
  for (std::size_t q = 0; q < pairs.size(); ++q)
    m.Pairs_PDF.Codes[q] = Pack_Pair_Code(pairs[q].j, pairs[q].i, pairs[q].t, pairs[q].kind);
  pair_histogram(m, f, pat, pairs);
}

}  // namespace

void Build_Pairs_PDF(PDF_Model& m, int p, int f, PDF_Pattern& pat, std::ostream* out,
                     const std::vector<Fit_Parameter>* params, std::vector<std::vector<float>>* cols,
                     std::vector<float>* unit_gr) {
  // Computes Gcalc for phase f in pattern p and, on request, the Jacobian columns and the curve
  // without the phase fraction. The steps depend on each other: translations and site fractions
  // come before the pair sum, and the Qmax filter comes last.
  double t0 = platform::cpu_time();
  const std::size_t fs = static_cast<std::size_t>(f);
  const PDF_Phase& ph = m.Phase[fs];
  const std::size_t nu = static_cast<std::size_t>(std::max(0, pat.Npts));
  const int M = std::max(1, m.SpG[fs].General_Multip);
  // Both counters belong to this one call, as add_blocks adds to them.
  m.N_Gauss = 0;
  m.N_Zero_Width = 0;
  pat.Gcalc.assign(nu, 0.0f);
  std::vector<float> size, dsize;
  size_envelope(ph, pat, size, dsize);
  const float h = set_translations(m, f, pat);
  // The division by Occ_Multiplier in the pair loop, in pair_effects and in phase_gr relies on
  // this line.
  set_site_fractions(m.A[fs], M);
  const bool deriv = params && cols && !params->empty();
  const Fit_Roles fr = fit_roles(m, p, f, params, deriv);
  const Pair_Job job = pair_job(m, p, f, pat, fr, h);
  // Threads = 0 leaves the choice to the machine, with at most 8; the value affects the time and
  // not the result.
  std::vector<Pair_Block> blocks =
      sum_pairs(job, m.Threads > 0 ? m.Threads : std::min(8, platform::available_cpus()));
  Pair_Totals tot = add_blocks(m, blocks, nu, static_cast<std::size_t>(fr.N_Slots));
  std::vector<double> raw;
  std::vector<float> env;
  double n_one = 1.0;
  phase_gr(ph, m.A[fs], pat, tot.Sum, size, raw, env, n_one);
  // Has to stay above the filtering of Gcalc, because the Q-damping column is computed from the
  // unfiltered curve.
  if (deriv) derivative_columns(ph, pat, fr, tot, raw, env, size, dsize, n_one, *cols);
  if (unit_gr) {
    unit_gr->assign(nu, 0.0f);
    // The same product as Gcalc but without Xfract, so a caller has the curve even if the fraction
    // is zero.
    for (std::size_t e = 0; e < nu; ++e) (*unit_gr)[e] = env[e] * pat.Scalef * static_cast<float>(raw[e]) * size[e];
    if (pat.Use_Qmax) qmax_filter(pat, *unit_gr);
  }
  if (pat.Use_Qmax) qmax_filter(pat, pat.Gcalc);
  double t1 = platform::cpu_time();
  if (out) *out << Cpu_Time_Line(" => CPU-time used to calculate PDF: ", static_cast<float>(t1 - t0)) << '\n';
  t0 = t1;
  // Codes of an earlier call are dropped even when no pairs are wanted now.
  m.Pairs_PDF.Codes.clear();
  if (ph.Pair_Out) {
    pair_codes(m, f, pat, tot.Pairs);
    t1 = platform::cpu_time();
    if (out) *out << Cpu_Time_Line(" => CPU-time used to construct Pairs_PDF histogram: ", static_cast<float>(t1 - t0)) << '\n';
  }
}

// Gives other files access to the filter. Use_Qmax is not looked at here, so the caller has to
// decide whether to cut.
void detail::termination_filter(const PDF_Pattern& p, std::vector<float>& g) { qmax_filter(p, g); }

// Fills the tensor of each kind from the current atoms and cell. The Index must have been built by
// Set_Pair_Weights for the same atoms, as the kind number comes from it.
void Set_Pair_Tensors(const Atom_List_Type& atoms, const Cell_Type& cell, PDF_Pair_Kinds& kinds) {
  const int na = atoms.Natoms;
  kinds.Tensors.assign(static_cast<std::size_t>(na * (na + 1) / 2), {});
  for (int i = 0; i < na; ++i)
    for (int j = i; j < na; ++j) {
      const int q = kinds.index(i, j);
      // A number outside the table is passed over, and its tensor stays zero.
      if (q < 1 || q > static_cast<int>(kinds.Tensors.size())) continue;
      const Mat3 T = pair_tensor(atoms.Atoms[static_cast<std::size_t>(i)], atoms.Atoms[static_cast<std::size_t>(j)], cell);
      // Six components are enough for a symmetric tensor, in the order 11, 22, 33, 12, 13, 23.
      kinds.Tensors[static_cast<std::size_t>(q - 1)] = {T[0][0], T[1][1], T[2][2], T[0][1], T[0][2], T[1][2]};
    }
}

// Recomputes G(r) from the stored histogram, without a new search for pairs. The codes name two
// atoms and a translation, and distance and width are worked out afresh from the model given.
// Which pairs are included and how they are grouped stays as it was when the histogram was made,
// and a group sits at the distance of its first pair.
bool Update_Gr_From_Histogram(const Ft_Model& ft, const Grid_Model& gm, const Pairs_PDF_Type& pairs,
                              const std::vector<std::array<float, 3>>& cell_vectors, std::vector<float>& gcalc,
                              std::string& error, std::ostream* timing) {
  const double t0 = platform::cpu_time();
  const int n = std::min(ft.Ft_Npts, static_cast<int>(ft.Ft_Grid.size()));
  if (gm.Natoms < 1) {
    error = "no atoms to normalise the pair sum (Natoms = " + std::to_string(gm.Natoms) + ")";
    return false;
  }
  if (!(gm.Dr > 0.0f)) {
    error = "the grid step must be positive";
    return false;
  }
  // Done after the checks: an invalid model leaves gcalc alone, while an unknown atom found later
  // leaves it filled with zeros.
  gcalc.assign(static_cast<std::size_t>(std::max(0, n)), 0.0f);
  std::vector<double> sum(gcalc.size(), 0.0);
  // The shortest of the lists sets the number of kinds, so none is read past its end.
  const int nk = std::min({gm.Nkinds, static_cast<int>(pairs.Hist.size()), static_cast<int>(gm.Kind_Weight.size()),
                           static_cast<int>(gm.Kind_U.size())});
  for (int q = 0; q < nk; ++q) {
    const Pair_Hist& h = pairs.Hist[static_cast<std::size_t>(q)];
    const float w = gm.Kind_Weight[static_cast<std::size_t>(q)];
    const auto& U = gm.Kind_U[static_cast<std::size_t>(q)];
    const int nd = std::min(h.N_Dist, static_cast<int>(h.Code.size()));
    for (int s = 0; s < nd; ++s) {
      const auto [j, i, t, mult] = Unpack_Pair_Code(h.Code[static_cast<std::size_t>(s)]);
      // The numbers in a code count from 1 and refer to the lists it was made with. Checking them
      // catches a histogram that does not fit the present atoms or translations before it is used
      // as an index.
      if (j < 1 || j > gm.Atoms_Sup.Natoms || i < 1 || i > gm.Atoms.Natoms || t < 1 || t > static_cast<int>(cell_vectors.size())) {
        error = "pair " + std::to_string(s + 1) + " of kind " + std::to_string(q + 1) + " names atoms " + std::to_string(i) +
                ", " + std::to_string(j) + " or translation " + std::to_string(t) + " that are not in the model";
        return false;
      }
      const auto& xj = gm.Atoms_Sup.Atoms[static_cast<std::size_t>(j - 1)].Coord;
      const auto& xi = gm.Atoms.Atoms[static_cast<std::size_t>(i - 1)].Coord;
      const auto& cv = cell_vectors[static_cast<std::size_t>(t - 1)];
      double v[3] = {}, r2 = 0.0;
      for (std::size_t a = 0; a < 3; ++a) {
        // The coordinates of both atoms are used as they are, without a division by a super-cell
        // size, so they must be in fractions of the cell that the translations and Orth refer to.
        for (std::size_t b = 0; b < 3; ++b)
          v[a] += static_cast<double>(gm.Orth[a][b]) * (static_cast<double>(cv[b]) + xj[b] - static_cast<double>(xi[b]));
        r2 += v[a] * v[a];
      }
      if (!(r2 > 0.0)) continue;
      const double r = std::sqrt(r2);
      const double u[3] = {v[0] / r, v[1] / r, v[2] / r};
      // u is the unit vector along the pair in orthogonal axes, so U has to be given in those
      // axes. The factor 2 stands for the mirrored off-diagonal terms.
      const double s2 = u[0] * u[0] * U[0] + u[1] * u[1] * U[1] + u[2] * u[2] * U[2] +
                        2.0 * (u[0] * u[1] * U[3] + u[0] * u[2] * U[4] + u[1] * u[2] * U[5]);
      const double f = 1.0 - gm.Delta1 / r - gm.Delta2 / r2 + static_cast<double>(gm.Qbroad) * gm.Qbroad * r2;
      if (s2 < 0.0 || f < 0.0) continue;
      double fwhm = 2.35482 * std::sqrt(s2 * f);
      if (r <= gm.Rcut) fwhm *= gm.Sratio;
      if (!(fwhm > 0.0)) continue;
      // The window reaches 2.12 widths to each side. Just the outer end is clamped on each side,
      // so a pair beyond the grid gives kmin above kmax and the loop does nothing.
      const int kmin = std::max(1, static_cast<int>(fortran_io::nint((r - gm.Rmin - 2.12 * fwhm) / gm.Dr + 1.0)));
      const int kmax = std::min(n, static_cast<int>(fortran_io::nint((r - gm.Rmin + 2.12 * fwhm) / gm.Dr + 1.0)));
      // The multiplicity of the whole group and the weight of its kind go into the height at once.
      const double a = static_cast<double>(mult) * w * 0.93943727 / fwhm, b = 2.7725887 / (fwhm * fwhm);
      for (int k = kmin; k <= kmax; ++k) {
        const double x = ft.Ft_Grid[static_cast<std::size_t>(k - 1)] - r;
        sum[static_cast<std::size_t>(k - 1)] += a * std::exp(-b * x * x);
      }
    }
  }
  for (int k = 0; k < n; ++k) {
    const std::size_t e = static_cast<std::size_t>(k);
    const double tk = ft.Ft_Grid[e];
    // The same form as in phase_gr, with Natoms as the divisor and points at r = 0 or below set to
    // 0; the damping follows on the next line.
    double g = tk > 0.0 ? gm.Scale * (sum[e] / gm.Natoms / tk - 12.566370614359172 * static_cast<double>(gm.Dens) * tk) : 0.0;
    if (gm.Qdamp > 0.0f) g *= std::exp(-(gm.Qdamp * tk) * (gm.Qdamp * tk) / 2.0);
    gcalc[e] = static_cast<float>(g);
  }
  // Applied to the complete curve after the damping, in the same order as in Build_Pairs_PDF.
  if (ft.Ft_Cut_On) qmax_filter(n, ft.Ft_Cutoff, gm.Dr, gcalc);
  if (timing) *timing << Cpu_Time_Line(" => CPU-time used to update PDF: ", static_cast<float>(platform::cpu_time() - t0)) << '\n';
  return true;
}

}  // namespace Harvend
