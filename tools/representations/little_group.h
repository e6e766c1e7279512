// The little group of k by cosets of the lattice translations, its
// generator chain and its irreps built one generator at a time.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/representations/kirenza.h"

namespace TELK_Representations {

// Rotation in the 3x3 block, translation in 24ths in column 4, row 4 = 0 0 0 1.
using Seitz_Matrix = std::array<std::array<int, 4>, 4>;

Seitz_Matrix Seitz_Identity();
Seitz_Matrix Seitz_Product(const Seitz_Matrix& a, const Seitz_Matrix& b);  // a acts last
Seitz_Matrix Seitz_Inverse(const Seitz_Matrix& a);
bool Seitz_Match(const Seitz_Matrix& a, const Seitz_Matrix& b);  // equal rotations

// The operator routines in list form (positions 1-based, translations in
// 24ths):
// - Equal_Operator_Block: entries (i, j), i, j < n, of A[a] and B[b] equal
//   (n = 3 the rotations, n = 4 the whole operators; true for n <= 0).
// - Close_Operator_Group: closes the ng generators held at places 48, 47, ...
//   of a 48-place list into one operator per rotation (identity at place 1,
//   then H, gH, g^2 H, ...); start[g] is the place generator g+1 took and
//   order the number of places filled (1 without generators).
// - Reduce_Translations_24: B[k] = A[k] with each translation t replaced by
//   (t + 24) mod 24, k = 1 ... n.
// - Invert_Operator_24: B[b] = inverse of A[a], its translation not reduced.
bool Equal_Operator_Block(int n, const std::vector<Seitz_Matrix>& A, int a, const std::vector<Seitz_Matrix>& B,
                          int b);
void Close_Operator_Group(std::vector<int>& start, int ng, int& order, std::vector<Seitz_Matrix>& list);
void Reduce_Translations_24(const std::vector<Seitz_Matrix>& A, std::vector<Seitz_Matrix>& B, int n);
void Invert_Operator_24(const std::vector<Seitz_Matrix>& A, int a, std::vector<Seitz_Matrix>& B, int b);

// Phase k.(t_a - t_b) in 24ths of a turn, in [0, 24).
double Translation_Phase(const Vec3& k, const Seitz_Matrix& a, const Seitz_Matrix& b);

// Modulus and phase (24ths of a turn, [0, 24)) of z.
void Modulus_Phase(std::complex<double> z, double& modulus, double& phase);

// Appends the cosets g^m H (m = 1 ... until a power of g repeats a rotation)
// to the table whose first `first - 1` entries hold H.  `next` is the
// position where g goes (0-based: the current size); on return the new size.
void Extend_By_Generator(const Seitz_Matrix& g, std::vector<Seitz_Matrix>& table, int& next, int first);

// Generators of the built space group (its generators and the inversion of
// a centrosymmetric group), listed on out.
std::vector<Seitz_Matrix> Space_Group_Generators(std::ostream& out, const Space_Group_Type& SpG);

// One representative per point operation of SpG, closed generator by
// generator; completed by closure when the generators do not normalise the
// group built so far.  Listed on out.
std::vector<Seitz_Matrix> Coset_Representatives(std::ostream& out, const Space_Group_Type& SpG,
                                                const std::string& group_text);

// Representations of a group given by its element table along a chain:
// positions chain[i] (0-based) start generator i, each of index p with the
// group before it normal.  dims and the matrices D[e][g] (row-major d x d).
struct Built_Irreps {
  std::vector<int> dim;
  std::vector<std::vector<std::vector<std::complex<double>>>> D;  // [irrep][element][a*d+b]
};
bool Build_Little_Group_Irreps(const Vec3& k, const std::vector<int>& chain, const std::vector<Seitz_Matrix>& ops,
                               Built_Irreps& irreps, std::string& message);

// Matrix U with A_j U = U B_j for all j (d x d, row-major), scaled to a unit
// first row.  False when the system has no free column.
bool Extension_Matrix(const std::vector<std::vector<std::complex<double>>>& A,
                      const std::vector<std::vector<std::complex<double>>>& B, int d,
                      std::vector<std::complex<double>>& U);

// G_k, its generators and irreps: listings on out, results in rec.  False
// with a message naming the group and k when the chain does not give G_k.
bool Get_Little_Group(std::ostream& out, const Space_Group_Type& SpG, const Vec3& k, const std::string& k_label,
                      const std::string& group_text, Irreps_Record& rec, std::string& message);

// Listing of a group-and-irreps block read from the input file: the group,
// its generators, k, and the block's lines as read.
void List_Read_Irreps(std::ostream& out, const Space_Group_Type& SpG, const Vec3& k, const std::string& k_label,
                      const std::vector<std::string>& lines, const Irreps_Record& rec);

}  // namespace TELK_Representations
