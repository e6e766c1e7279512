// TELK_Crystal_Metrics: the unit-cell record and its metrics, displacement
// parameter conversions, change of setting, primitive cells and zone bases,
// the cell report and binary cell record, Niggli reduction, two-fold axes,
// conventional cells and crystal families.
//
// All arithmetic is single precision; angles are in degrees.  Matrices are
// std::array<std::array<float,3>,3> indexed [row][col].  Optional inputs are
// std::optional, optional outputs are pointers (nullptr when not wanted).
// A routine that fails sets Crys_Err_Flag and Crys_Err_Text and returns.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace TELK_Crystal_Metrics {

using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using IMat3 = std::array<std::array<int, 3>, 3>;
using Tensor6 = std::array<float, 6>;  // order 11, 22, 33, 12, 13, 23
// Derivatives of a frame matrix: element [i][j][k] is d M(i,j) / d p_k with
// p = a, b, c, alpha, beta, gamma (angles per radian).
using Deriv3x3x6 = std::array<std::array<std::array<float, 6>, 3>, 3>;

// ---- Module error state -------------------------------------------------------
extern bool Crys_Err_Flag;
extern std::string Crys_Err_Text;  // empty when cleared; at most 150 characters
void Init_Err_Crys();

// ---- Unit-cell record ---------------------------------------------------------
struct Cell_Type {
  Vec3 Cell_Len{};   // a, b, c
  Vec3 Cell_Ang{};   // alpha, beta, gamma
  std::array<std::int32_t, 3> Len_Aux{};
  std::array<std::int32_t, 3> Ang_Aux{};
  Vec3 Len_Sigma{};
  Vec3 Ang_Sigma{};
  Vec3 RCell_Len{};  // a*, b*, c*
  Vec3 RCell_Ang{};  // alpha*, beta*, gamma*
  Mat3 GD{};
  Mat3 GR{};
  Mat3 Cr_Orth_cel{};
  Mat3 Orth_Cr_cel{};
  Mat3 BL_M{};
  Mat3 BL_Minv{};
  float Cell_Vol = 0.0f;
  float RCell_Vol = 0.0f;
  std::string Orth_Code = "C";  // one character
};

void Set_Crystal_Cell(const Vec3& cellv, const Vec3& angl, Cell_Type& Celda,
                      const std::optional<std::string>& CarType = std::nullopt,
                      const std::optional<Vec3>& Scell = std::nullopt, const std::optional<Vec3>& Sangl = std::nullopt);
// The cell made to obey a crystal system ("Monoclinic" with unique axis b,
// "Orthorhombic", "Tetragonal", "Trigonal" and "Hexagonal" on hexagonal axes,
// "Cubic"): the tied lengths take a's value and the fixed angles 90 or 120.
// "Triclinic" and any other text leave the cell as it is.
void Constrain_Cell_To_System(const std::string& Crystal_Sys, Vec3& cellv, Vec3& angl);
void Get_Cryst_Orthog_Matrix(const Vec3& cellv, const Vec3& ang, Mat3& CrystOrt,
                             const std::optional<std::string>& CarType = std::nullopt);
Mat3 Metrics(const Vec3& a, const Vec3& ang);
void Recip(const Vec3& a, const Vec3& ang, Vec3& ar, Vec3& angr, float& Vol, float& Volr);
Vec3 Cart_Vector(const std::string& Code, const Vec3& v, const Cell_Type& Celda);
Vec3 Cart_u_Vector(const std::string& Code, const Vec3& v, const Cell_Type& Celda);
Mat3 Rot_Matrix(const Vec3& U, float W, const Cell_Type* Celda = nullptr);
float Cell_Volume_Sigma(const Cell_Type& Cell);
void Volume_Sigma_from_Cell(const Vec3& Cell, const Vec3& Angl, const Vec3& Sigc, const Vec3& Siga, float& Vc,
                            float& SigVc);
void Get_Deriv_Orth_Cell(const Cell_Type& Cellp, Deriv3x3x6& De_Orthcell,
                         const std::optional<std::string>& CarType = std::nullopt);

// ---- Displacement parameters ----------------------------------------------------
Tensor6 Convert_B_Betas(const Tensor6& B, const Cell_Type& Cell);
Tensor6 Convert_B_U(const Tensor6& B);
Tensor6 Convert_Betas_B(const Tensor6& Beta, const Cell_Type& Cell);
Tensor6 Convert_Betas_U(const Tensor6& Beta, const Cell_Type& Cell);
Tensor6 Convert_U_B(const Tensor6& U);
Tensor6 Convert_U_Betas(const Tensor6& U, const Cell_Type& Cell);
Tensor6 Get_Betas_from_Biso(float Biso, const Cell_Type& Cell);
float U_Equiv(const Cell_Type& Cell, const Tensor6& Th_U);

// ---- Change of setting, primitive cell, zone basis ------------------------------
struct Zone_Basis_Type {
  int Layer = 0;
  IVec3 UVW{};
  IVec3 Vec1{};
  IVec3 Vec2{};
};

// Rows of Mat are the new axes on the old ones; with a kind starting "IT" or
// "it" the matrix is taken column-wise.
void Change_Setting_Cell(const Cell_Type& Cell, const Mat3& Mat, Cell_Type& Celln,
                         const std::optional<std::string>& MatKind = std::nullopt);
void Get_Primitive_Cell(const std::string& Lat_Type, const Cell_Type& C_Cell, Cell_Type& P_Cell, Mat3& Transfm);
// Direct-lattice search when Mode is given (its value is not read).
void Get_Basis_from_UVW(float Dmin, const IVec3& U, const Cell_Type& Cell, Zone_Basis_Type& ZoneB, bool& Mode_Found,
                        const std::optional<std::string>& Mode = std::nullopt);

// ---- Report and binary record ---------------------------------------------------
void Write_Crystal_Cell(const Cell_Type& Celda, std::ostream* Lun = nullptr);
void Write_Crystal_Cell(const Cell_Type& Celda, std::ostream& Lun);
// 297 bytes, little-endian, matrices column by column.
constexpr int Bin_Cell_Size = 297;
void Write_Bin_Crystal_Cell(const Cell_Type& Celda, std::ostream& Lun);
void Read_Bin_Crystal_Cell(Cell_Type& Celda, std::istream& Lun, bool& Ok);

// ---- Niggli reduction -----------------------------------------------------------
// Niggli matrix: row 0 = (A, B, C), row 1 = (b.c, a.c, a.b).
using Niggli_Mat = std::array<std::array<float, 3>, 2>;
using Niggli_Point = std::array<float, 5>;

void Niggli_Cell_NiggliMat(Niggli_Mat& N_Mat, Niggli_Point* Niggli_Point_Out = nullptr, Cell_Type* Cell = nullptr,
                           Mat3* Trans = nullptr);
// The six parameters in single or double precision: the reduction runs in
// double on the metric of the values as given (a skewed cell of long axes
// reduces to a short one whose parameters carry the rounding of the input
// many times over); the record's fields stay single precision.
void Niggli_Cell_ABC(std::array<float, 6>& Ad, Niggli_Point* Niggli_Point_Out = nullptr, Cell_Type* Cell = nullptr,
                     Mat3* Trans = nullptr);
void Niggli_Cell_ABC(std::array<double, 6>& Ad, Niggli_Point* Niggli_Point_Out = nullptr, Cell_Type* Cell = nullptr,
                     Mat3* Trans = nullptr);
void Niggli_Cell_Params(float& A, float& B, float& C, float& Alpha, float& Beta, float& Gamma,
                        Niggli_Point* Niggli_Point_Out = nullptr, Cell_Type* Cell = nullptr, Mat3* Trans = nullptr);
void Niggli_Cell_Params(double& A, double& B, double& C, double& Alpha, double& Beta, double& Gamma,
                        Niggli_Point* Niggli_Point_Out = nullptr, Cell_Type* Cell = nullptr, Mat3* Trans = nullptr);
void Niggli_Cell_Type(Cell_Type& CellT, Niggli_Point* Niggli_Point_Out = nullptr, Cell_Type* Cell = nullptr,
                      Mat3* Trans = nullptr);
void Niggli_Cell_Vect(const Vec3& A, const Vec3& B, const Vec3& C, Niggli_Point* Niggli_Point_Out = nullptr,
                      Cell_Type* Cell = nullptr, Mat3* Trans = nullptr);
void Get_Transfm_Matrix(const Cell_Type& CellA, const Cell_Type& CellB, Mat3& Trm, bool& Ok,
                        std::optional<float> Tol = std::nullopt);

// ---- Two-fold axes, conventional cell, crystal family ---------------------------
struct Twofold_Axes_Type {
  int N_Axes = 0;
  float Ang_Tol = 3.0f;
  std::array<Vec3, 12> Cart_Axes{};   // axis i is Cart_Axes[i]
  std::array<IVec3, 12> Dir_Axes{};
  std::array<IVec3, 12> Rec_Axes{};
  std::array<int, 12> Dot_Prod{};
  std::array<float, 12> Ang_Dev{};
  std::array<float, 12> Axis_Len{};
  Vec3 Cart_A{};
  Vec3 Cart_B{};
  Vec3 Cart_C{};
};

void Get_TwoFold_Axes(const Cell_Type& Cell, float Tol, Twofold_Axes_Type& TwoFold);
// Rows of Tr are the conventional axes on the input axes.
void Get_Conventional_Cell(const Twofold_Axes_Type& TwoFold, Cell_Type& Cell, IMat3& Tr, std::string& Message,
                           bool& Ok, std::optional<float> Told = std::nullopt);
void Get_Cryst_Family(const Cell_Type& Cell, std::string& Car_Family, std::string& Car_Symbol,
                      std::string& Car_System);

}  // namespace TELK_Crystal_Metrics
