// The database of physically irreducible representations (PIR_data.txt):
// the compact store it is read into, the unpacking of stored operators and
// matrices, the irrep matrix of any operator of the group, the irreps block
// of a representation input file and a console dialogue around it.
//
// Records are numbered 1..Max_Records (irnumber) and operators 1..n_operators
// (opnumber), as in the file.  An operator matrix M is 4 x 4 integers,
// M[i][j] for the element (i+1, j+1): rotation M[i][j] / M[3][3] (integer
// division), translation M[i][3] / M[3][3].  A translation 4-vector is
// (t1, t2, t3, d) meaning (t1/d, t2/d, t3/d).  Irrep matrices are
// Matrix<double>, element (i, j) counted from 1 at m(i-1, j-1).
//
// Failures set Err_Pir and Err_Pir_Mess (its text begins "Error in " and the
// routine's name) and return false; the store changes only by a read.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/maths/general/matrix.h"

namespace TELK_Pir_Data {

using TELK_Math_General::Matrix;
using Opmatrix = std::array<std::array<int, 4>, 4>;
using Tvector = std::array<int, 4>;
using Kparams = std::array<double, 3>;  // alpha, beta, gamma
using IMat3 = std::array<std::array<int, 3>, 3>;

constexpr int Max_Records = 10294;
constexpr int Max_Dimension = 48;  // of an irrep matrix, and operators per record
constexpr int Num_Constants = 17;

extern bool Err_Pir;
extern std::string Err_Pir_Mess;
void Init_Err_Pir();
namespace detail {
bool fail(const std::string& message);  // sets the error state; false
}

struct Pir_Record {
  int aux_number = 0;
  std::string sg_symbol, ir_label;  // 10 and 8 characters as read
  int dimension = 0, ir_type = 0, star_arms = 0, n_kvectors = 0, n_operators = 0;
  bool k_fixed = true;  // the first k-vector has no free parameter
  int k_position = 0;   // 1-based into the k-vector store (0: none)
  std::vector<int> op_position, mat_position;  // 1-based, per operator
  std::vector<Tvector> op_tvector;             // per operator (0 when k_fixed)
};

// The whole database: records[irnumber - 1], and the three shared stores
// (16 integers per k-vector entry and per operator, D x D constant
// indices 1..17 per irrep matrix).
struct Pir_Store {
  std::vector<Pir_Record> records;
  std::vector<std::int8_t> kvector_store, operator_store;
  std::vector<std::uint8_t> matrix_store;
  std::string file;  // the file read
};
extern Pir_Store pir_store;

// 0, 1, -1, 0.5, -0.5, 0.25, -0.25, then +/- sqrt(3)/2, 1/sqrt(2), sqrt(3)/4,
// (1+sqrt(3))/4, (sqrt(3)-1)/4 at single precision.
extern const std::array<double, Num_Constants> pir_constants;

// ---- Reading and unpacking
// Reads <directory>PIR_data.txt (a separator is added when the directory
// does not end with one; the current directory when it is blank) into the
// store, replacing what it held.  The reading ends quietly at a record
// header that cannot be read; any other fault names the file and the line.
bool pir_data_read(const std::string& directory = "");
bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Opmatrix& M);
// The stored matrix into the leading D x D block of an nr x nr matrix (made
// that size when it is not; its other elements are kept).
bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, Matrix<double>& matrix, int nr);
// mode 1: x = pir_constants(index); otherwise index = the first constant
// within 0.0001 of x.
bool pir_data_constant(int mode, int& index, double& x);
// PIR_data2.txt in the current directory (path for another name), a copy
// that pir_data_read reads as it reads the database.
bool pir_data_write_copy(const std::string& path = "PIR_data2.txt");

// k-vector entry m (1-based) of a record at the parameter values p,
// as the selection evaluates it: every denominator 0 counts as 1.
std::array<double, 3> pir_data_kvector(int irnumber, int m, const Kparams& p);

// ---- Exact translations, operators and matrices
void pir_data_reduce(std::span<const int> v, std::span<int> out);
void pir_data_add_tvector(const Tvector& a, const Tvector& b, Tvector& c);
void pir_data_subtract_tvector(const Tvector& a, const Tvector& b, Tvector& c);
void pir_data_transform_tvector(const IMat3& C, const Tvector& x, Tvector& y);
void pir_data_multiply_opmatrices(const Opmatrix& A, const Opmatrix& B, Opmatrix& C);
// C (m x n) = leading m x k of A times leading k x n of B.
void pir_data_matmul(const Matrix<double>& A, const Matrix<double>& B, Matrix<double>& C, int m, int k, int n);
// The same product of complex matrices.
void pir_data_matmul_complex(const Matrix<std::complex<double>>& A, const Matrix<std::complex<double>>& B,
                             Matrix<std::complex<double>>& C, int m, int k, int n);
// The unitary D x D matrix (in an nr x nr array) that brings the record's
// real matrices to complex form, block by block of order b = D / n_kvectors:
// the unit matrix for a single-arm real record; otherwise U.P.S with U the
// blocks (I, iI / I, -iI)/sqrt(2) on the halves, P the exchange of the second
// and fourth quarters when fewer k-vectors are listed than the star has arms,
// and S the exchange of the two halves when ir_type is not 1.
bool pir_data_complex_transform(int irnumber, Matrix<std::complex<double>>& matrix, int nr);

// D(g) of the operator Q: the stored matrix of the operator with Q's rotation
// times the matrix of the lattice translation between them (plus the
// operator's own translation vector when the record's k has parameters).
// The matrix becomes nr x nr, zero outside the leading D x D block.
bool pir_data_get_irmatrix(int irnumber, const Kparams& p, const Opmatrix& Q, Matrix<double>& matrix, int nr);
bool pir_data_get_irmatrix_translation(int irnumber, const Kparams& p, const Tvector& t, Matrix<double>& matrix,
                                       int nr);
// D(a)D(b) = D(ab) over the stored operators and three primitive
// translations; false with the message when the record fails.
bool pir_data_test_multiplication_table(int irnumber);

// ---- The index by space group and the irreps block
extern const std::array<const char*, 230> sg_symbol_table;
// First and last record of group n (1-230); false when the range of that
// group is not known to this build.
bool sg_record_range(int n, int& first, int& last);
std::string pir_data_compact_symbol(const std::string& symbol);
// The group number of a typed text (a number or a symbol of the table); 0
// when there is none.
int pir_data_group_number(const std::string& spg_text);

// Writes the irreps block for the group and k into unit.  written tells
// whether a block was written; false is returned (with the message) for a
// fault that the caller should show: the database unreadable, the group's
// records not known, records that do not make a block.  A blank text, a
// group not in the table or no record of k write nothing and return true.
bool pir_data_write_irreps(std::ostream& unit, const std::string& directory, const std::string& spg_text,
                           const std::array<float, 3>& k, bool& loaded, bool& written,
                           bool extended_little_group = false);

// The console dialogue: space group, its records, k and the kind of irreps,
// the matrices on out and the blocks in smb_file.smb of the current
// directory (rewritten whole after every pass).  The database is found
// through ZANDROVI.  Returns the exit status: 0 at the normal end.
int pir_data_smb_dialogue(std::istream& in, std::ostream& out);

}  // namespace TELK_Pir_Data
