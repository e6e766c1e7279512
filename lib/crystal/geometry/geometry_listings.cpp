// Distance and angle listings and the distances among the atoms of a cell.
#include <cmath>
#include <exception>
#include <ostream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/crystal/geometry/geometry_listing_detail.h"
#include "lib/crystal/geometry/geometry_search.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Geometry_Calc {

using namespace detail;
using fortran_io::Value;
using TELK_Math_General::Acosd_sp;

namespace detail {

// Writes the neighbour listings: for each atom a header and one line per image within d_max,
// followed in Calc_Distances_Angles by the angles at that atom. The listing routines share one
// scheme: positions and centring vectors go into an Image_Search, and its callback handles one
// image at a time, returning false to stop. Calc_Distances_Angles rebuilds the shared coordination
// record, P1_dist fills the record of the cell's atoms, and List_Distances just writes. The first
// two clear the module error state on entry and set it on failure.
void put(std::ostream& os, const char* fmt, const std::vector<Value>& v) {
  const fortran_io::Format f = fortran_io::Format::parse(fmt);
  for (const std::string& rec : f.write(v)) os << rec << '\n';
}

std::string trans_text(const Vec3& t) {
  std::string s;
  TELK_String_Utilities::Frac_Trans_1Dig(t, s);
  return fixed(s, 40);
}

// A number outside the symbol table gives an empty text, so the line around it can still be
// written.
std::string op_text(const Space_Group_Type& SpG, int s) {
  return s >= 0 && s < static_cast<int>(SpG.SymopSymb.size()) ? rtrim(SpG.SymopSymb[s]) : std::string();
}

std::string f83(float v, int w, int d) { return fortran_io::write_F(v, w, d); }

std::string pos_text(const Vec3& x, int w, int d) { return f83(x[0], w, d) + f83(x[1], w, d) + f83(x[2], w, d); }

void distance_header(std::ostream& os, float d_max, const std::string& label, const Vec3& x, const char* header4) {
  const std::string dash = "    -------------------------------------------------------------------";
  os << "\n\n" << dash << '\n';
  os << "    Distances less than" << f83(d_max, 8, 4) << "  to atom: " << label << pos_text(x, 8, 4) << '\n';
  os << dash << "\n\n\n";
  os << "\n\n" << header4 << "\n\n\n";
}

void angle_header(std::ostream& os, const std::string& label, const Vec3& x) {
  const std::string dash = "   -------------------------------------------------------";
  os << "\n\n" << dash << '\n';
  os << "   -  Angles around atom: " << label << pos_text(x, 8, 4) << '\n';
  os << dash << "\n\n";
}

// Operators r/2 + 1 to r are listed, the half that reduced_ops adds by doubling the count for
// Centred == 2. Two go on a line, odd numbers on the left and even ones on the right: r = 8 gives
// 5 and 6, then 7 and 8.
void inversion_operators(std::ostream& os, const Space_Group_Type& SpG, int r, bool blank_first) {
  if (blank_first) os << '\n';
  os << " => Symmetry operators combined with inversion centre:" << '\n';
  std::vector<std::string> lines(12, std::string(80, ' '));
  int cur = 0, even = 0;
  for (int j = r / 2 + 1; j <= r && cur < 12; ++j) {
    const std::string text = " => SYMM(" + fortran_io::write_I(j, 2) + "): " + op_text(SpG, j - 1);
    if (j % 2 == 1) {
      lines[cur].replace(0, 34, fixed(text, 34));
    } else {
      // An even number finishes its line. With r = 2 the sole entry is number 2, so the left half
      // of that line stays blank.
      lines[cur].replace(35, 35, fixed(text, 35));
      ++cur;
      ++even;
    }
  }
  // For an even r this is one line more than the finished ones, so a blank line ends the block; r
  // = 48 fills the 12 lines and leaves no room for it.
  const int nl = std::min(1 + even, 12);
  for (int l = 0; l < nl; ++l) os << lines[l] << '\n';
}

// Lattice centring is not part of this count; callers add it through centring_vectors. With
// Num_Ops = 4 and Centred == 2 the result is 8, cut to the size of SymOp if that is smaller.
int reduced_ops(const Space_Group_Type& SpG) {
  int r = SpG.Num_Ops;
  if (SpG.Centred == 2) r *= 2;
  return std::min<int>(r, static_cast<int>(SpG.SymOp.size()));
}

}  // namespace detail

// Earlier contents of Coordination_Info are lost, and the record is filled even when Lun is null.
// Distances, atom numbers and translations are stored, while the angles go to the listing alone.
void Calc_Distances_Angles(float d_max, float d_angle, const Cell_Type& Cell, const Space_Group_Type& SpG,
                           const Atom_List_Type& A, std::ostream* Lun) {
  Init_Err_Geometry();
  const int natoms = std::max(0, std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size())));
  int max_coord = 0;
  Allocate_Coordination_Arrays(natoms, SpG.General_Multip, d_max, max_coord);
  auto& C = Coordination_Info;
  try {
    const int r = reduced_ops(SpG);
    if (SpG.Centred == 2 && Lun) inversion_operators(*Lun, SpG, r, true);
    const std::vector<Vec3> x = atom_positions(A);
    Image_Search S(Cell, operator_images(x, SpG, r), natoms, r, centring_vectors(SpG), d_max);
    const std::vector<Vec3> cen = centring_vectors(SpG);
    // Positions of the current atom's neighbours, index for index with its record entries; the
    // angle step needs them because the record holds no coordinates.
    std::vector<Vec3> kept;
    const char* h4 =
        " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
    const fortran_io::Format dline = fortran_io::Format::parse("(a,3I4,a,a,a,a,a,f9.4,a,3F8.4,a,t85,a)");
    for (int i = 0; i < natoms; ++i) {
      const Vec3 xo = x[i];
      const std::string lab_i = fixed(A.Atoms[i].Label, 5);
      if (Lun) distance_header(*Lun, d_max, lab_i, xo, h4);
      C.Coord_Count[i] = 0;
      kept.clear();
      int count = 0;
      bool overflow = false;
      S.run(xo, [&](const Search_Image& im) {
        // Here the capacity is a hard limit: the search stops instead of growing the record, the
        // atom's count stays 0 and the routine ends with an error. Rows of earlier atoms stay
        // filled.
        if (count + 1 > C.Max_Coordination) {
          overflow = true;
          return false;
        }
        // The full translation is the cell shift plus the centring vector: shift (1, 0, 0) with
        // centring (0.5, 0.5, 0) gives (1.5, 0.5, 0).
        const Vec3 tr{im.t[0] + cen[im.c][0], im.t[1] + cen[im.c][1], im.t[2] + cen[im.c][2]};
        C.Neighbour_Dist[i][count] = im.d;
        C.Neighbour_Atom[i][count] = im.k + 1;
        C.Neighbour_Trans[i][count] = tr;
        ++count;
        kept.push_back(im.x);
        if (Lun) {
          for (const std::string& rec : dline.write({std::string(" "), static_cast<long long>(i + 1),
                                                     static_cast<long long>(im.k + 1),
                                                     static_cast<long long>(im.s + 1), std::string("  ("), lab_i,
                                                     std::string(")-("), fixed(A.Atoms[im.k].Label, 5),
                                                     std::string("):"), static_cast<double>(im.d),
                                                     std::string("   "), static_cast<double>(im.x[0]),
                                                     static_cast<double>(im.x[1]), static_cast<double>(im.x[2]),
                                                     "  " + trans_text(tr), op_text(SpG, im.s)}))
            *Lun << rec << '\n';
        }
        return true;
      });
      if (overflow) {
        set_error(" => Too many distances around atom: " + lab_i);
        return;
      }
      C.Coord_Count[i] = count;
      // The distances are already stored at this point, so a d_angle of zero just turns the angle
      // part off.
      if (d_angle <= 0.001f) continue;
      if (Lun) angle_header(*Lun, lab_i, xo);
      for (int j = 0; j < count; ++j) {
        const float dij = C.Neighbour_Dist[i][j];
        // A neighbour practically on the atom itself has no direction, and its distance would be a
        // near-zero divisor in the cosines below.
        if (dij < 0.001f || dij > d_angle) continue;
        for (int k = j + 1; k < count; ++k) {
          const float dik = C.Neighbour_Dist[i][k];
          if (dik < 0.001f || dik > d_angle) continue;
          // The difference is in cell fractions, so it has to pass through Cr_Orth_cel before its
          // length is a distance in angstroms.
          const float djk = norm(mat_vec(Cell.Cr_Orth_cel, sub(kept[k], kept[j])));
          // Law of cosines, divided out: ai is the angle at the central atom, ak the one at
          // neighbour k, and aj is what remains of 180. With dij = dik = 1 and djk = 1.4142 they
          // are 90, 45 and 45 degrees.
          const float ai = Acosd_sp(0.5f * (dij / dik + dik / dij - djk * djk / (dij * dik)));
          const float ak = Acosd_sp(0.5f * (djk / dik + dik / djk - dij * dij / (djk * dik)));
          const float aj = 180.0f - ai - ak;
          if (!Lun) continue;
          const std::string lj = fixed(A.Atoms[C.Neighbour_Atom[i][j] - 1].Label, 5);
          const std::string lk = fixed(A.Atoms[C.Neighbour_Atom[i][k] - 1].Label, 5);
          *Lun << "\n     Atm-1   Atm-2   Atm-3            d12 =" << f83(dij, 8, 4) << "  d23 =" << f83(dik, 8, 4)
               << "   d13 =" << f83(djk, 8, 4) << '\n';
          auto aline = [&](const std::string& a, const std::string& b, const std::string& c, float v) {
            *Lun << "    (" << a << ")-(" << b << ")-(" << c << "):" << f83(v, 8, 3) << '\n';
          };
          // The middle label is the atom at the vertex, which is why the order changes with the
          // angle.
          aline(lj, lab_i, lk, ai);
          aline(lab_i, lk, lj, ak);
          aline(lab_i, lj, lk, aj);
          *Lun << "         (" << lj << ") :" << pos_text(kept[j], 8, 4) << "  (" << lk << ") :"
               << pos_text(kept[k], 8, 4) << '\n';
        }
      }
    }
  } catch (const std::exception&) {
    set_error(" => Not enough memory for the distance search");
  }
}

// Works without the coordination record, so no capacity limits the number of lines and a record
// filled earlier stays as it was.
void List_Distances(std::ostream& Lun, float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG,
                    const Atom_List_Type& A) {
  const int natoms = std::max(0, std::min<int>(A.Natoms, static_cast<int>(A.Atoms.size())));
  try {
    const int r = reduced_ops(SpG);
    if (SpG.Centred == 2) inversion_operators(Lun, SpG, r, false);
    const std::vector<Vec3> x = atom_positions(A);
    const std::vector<Vec3> cen = centring_vectors(SpG);
    Image_Search S(Cell, operator_images(x, SpG, r), natoms, r, cen, d_max);
    const char* h4 = " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext";
    const fortran_io::Format dline = fortran_io::Format::parse("(a,3i4,a,a,a,a,a,f10.4,a,t66,3F8.4)");
    for (int i = 0; i < natoms; ++i) {
      const std::string lab_i = fixed(A.Atoms[i].Label, 5);
      distance_header(Lun, d_max, lab_i, x[i], h4);
      S.run(x[i], [&](const Search_Image& im) {
        const Vec3 tr{im.t[0] + cen[im.c][0], im.t[1] + cen[im.c][1], im.t[2] + cen[im.c][2]};
        for (const std::string& rec :
             dline.write({std::string(" "), static_cast<long long>(i + 1), static_cast<long long>(im.k + 1),
                          static_cast<long long>(im.s + 1), std::string("   ("), lab_i, std::string(")-("),
                          fixed(A.Atoms[im.k].Label, 5), std::string("):"), static_cast<double>(im.d),
                          "  " + trans_text(tr), static_cast<double>(im.x[0]), static_cast<double>(im.x[1]),
                          static_cast<double>(im.x[2])}))
          Lun << rec << '\n';
        return true;
      });
    }
  } catch (const std::exception&) {
  }
}

// The atoms are taken as they stand, with one image each and no operator column in the listing. Ac
// is both input and output: coordinates and labels are read, while neighbour rows, counts and the
// list of distinct distances are written.
void P1_dist(float d_max, const Cell_Type& Cell, const Space_Group_Type& SpG, Atoms_In_Cell_Type& Ac,
             std::ostream* Lun) {
  Init_Err_Geometry();
  const int N = std::max(0, std::min<int>(Ac.Natoms, static_cast<int>(std::min(Ac.Cell_Coord.size(),
                                                                                Ac.Cell_Label.size()))));
  // Upper limit of neighbours per atom, growing with the cube of d_max: d_max = 3.3 gives 3 *
  // nint(19.99) = 60.
  const long long L = 3 * fortran_io::nint(0.74048 * std::pow(d_max / 1.1, 3));
  try {
    std::vector<Vec3> x(Ac.Cell_Coord.begin(), Ac.Cell_Coord.begin() + N);
    const std::vector<Vec3> cen = centring_vectors(SpG);
    Image_Search S(Cell, x, N, 1, cen, d_max);
    // matrix[i][k] counts the images of atom k found around atom i; it serves the printed table
    // alone.
    std::vector<std::vector<int>> matrix(static_cast<std::size_t>(N), std::vector<int>(static_cast<std::size_t>(N), 0));
    if (static_cast<int>(Ac.Neighb_Count.size()) < N) Ac.Neighb_Count.resize(static_cast<std::size_t>(N), 0);
    const char* h4 = " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext";
    const fortran_io::Format dline = fortran_io::Format::parse("(a,2i4,a,a,a,a,a,f10.4,a,t62,3F8.4)");
    int ndist = 0;
    for (int i = 0; i < N; ++i) {
      const std::string lab_i = fixed(Ac.Cell_Label[i], 6);
      if (Lun) distance_header(*Lun, d_max, lab_i, x[i], h4);
      // The record's own capacity bounds the count as well as the limit.
      const long long cap_i =
          std::min<long long>(L, static_cast<long long>(std::min({i < static_cast<int>(Ac.Neighb_Atom.size())
                                                                      ? Ac.Neighb_Atom[i].size()
                                                                      : std::size_t{0},
                                                                  i < static_cast<int>(Ac.Neighb_Dist.size())
                                                                      ? Ac.Neighb_Dist[i].size()
                                                                      : std::size_t{0},
                                                                  i < static_cast<int>(Ac.Neighb_Trans.size())
                                                                      ? Ac.Neighb_Trans[i].size()
                                                                      : std::size_t{0}})));
      // A missing row in one of the three arrays makes cap_i zero, so the first neighbour found
      // ends the run with an error.
      int count = 0;
      bool overflow = false;
      S.run(x[i], [&](const Search_Image& im) {
        const Vec3 tr{im.t[0] + cen[im.c][0], im.t[1] + cen[im.c][1], im.t[2] + cen[im.c][2]};
        const std::string lab_k = fixed(Ac.Cell_Label[im.k], 6);
        if (Lun)
          for (const std::string& rec :
               dline.write({std::string(" "), static_cast<long long>(i + 1), static_cast<long long>(im.k + 1),
                            std::string("   ("), lab_i, std::string(")-("), lab_k, std::string("):"),
                            static_cast<double>(im.d), "  " + trans_text(tr), static_cast<double>(im.x[0]),
                            static_cast<double>(im.x[1]), static_cast<double>(im.x[2])}))
            *Lun << rec << '\n';
        ++matrix[i][im.k];
        ++count;
        // The test has to come before the stores, which use count - 1 as index and must stay
        // inside the rows. With Lun given, the line for the neighbour in excess has been written
        // by then.
        if (count > cap_i) {
          overflow = true;
          return false;
        }
        Ac.Neighb_Atom[i][count - 1] = im.k + 1;
        Ac.Neighb_Dist[i][count - 1] = im.d;
        Ac.Neighb_Trans[i][count - 1] = tr;
        // A distance is new unless the list has an entry within 0.001 of it with a matching label
        // pair; 2.1000 and 2.1005 between the same labels are kept as one, with the value met
        // first.
        bool known = false;
        for (int j = 0; j < ndist && !known; ++j)
          known = std::fabs(Ac.Dist_Value[j] - im.d) <= 0.001f &&
                  TELK_Atoms::Equal_Label_Pair(lab_i, lab_k, Ac.Dist_Label[j]);
        if (!known) {
          // Starting from empty arrays the size is 16, then 48 once those are full. The arrays can
          // be longer than the valid part, whose length is Num_Dist.
          if (static_cast<int>(Ac.Dist_Value.size()) <= ndist) Ac.Dist_Value.resize(2 * ndist + 16, 0.0f);
          if (static_cast<int>(Ac.Dist_Label.size()) <= ndist) Ac.Dist_Label.resize(2 * ndist + 16);
          Ac.Dist_Value[ndist] = im.d;
          Ac.Dist_Label[ndist] = TELK_Atoms::Make_Label_Pair(lab_i, lab_k);
          ++ndist;
        }
        return true;
      });
      if (overflow) {
        set_error("Too many connected atoms! in sub. P1_dist");
        return;
      }
      Ac.Neighb_Count[i] = count;
    }
    Ac.Num_Dist = ndist;
    if (!Lun) return;
    *Lun << "\n\n -------------------\n Neighbouring matrix\n -------------------\n\n";
    *Lun << "     ";
    // The five blanks before the column numbers match the three-character row number and two
    // blanks that open each row below.
    for (int k = 1; k <= N; ++k) *Lun << fortran_io::write_I(k, 3);
    *Lun << "\n\n";
    for (int i = 0; i < N; ++i) {
      *Lun << fortran_io::write_I(i + 1, 3) << "  ";
      for (int k = 0; k < N; ++k) *Lun << fortran_io::write_I(matrix[i][k], 3);
      *Lun << '\n';
    }
    *Lun << '\n';
  } catch (const std::exception&) {
    set_error("Too many connected atoms! in sub. P1_dist");
  }
}

}  // namespace TELK_Geometry_Calc
