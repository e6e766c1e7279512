// TELK_Crystallographic_Symmetry: symmetry operators, their texts and symbols,
// lattice centring, Laue class and point group, the space-group record and
// its constructor, orbits, settings and subgroups.
//
// Conventions of this header:
// - A rotation is IMat3 indexed [row][col]; a translation Vec3 (fractions of
//   the cell edges, single precision).
// - Texts are std::string.  A routine that writes a text assigns the result
//   without trailing blanks; comparisons ignore trailing blanks.
// - Lists of operators, rotations or vectors are spans; their size is the
//   capacity the caller provides, and counts passed beside them are cut to it.
// - A routine that fails sets Symm_Error_Flag and Symm_Error_Text (at most
//   150 characters) and returns; nothing is thrown.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/general/matrix.h"

namespace TELK_Crystallographic_Symmetry {

using IMat3 = std::array<std::array<int, 3>, 3>;
using RMat3 = std::array<std::array<float, 3>, 3>;
using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;

// ---------------------------------------------------------------------------
// Operators and module error state
// ---------------------------------------------------------------------------
// x' = Rot x + Tr.  In binary records Rot is written column by column.
struct Sym_Oper_Type {
  IMat3 Rot{};
  Vec3 Tr{};
};

// Action of a magnetic operator on a moment, and its phase.
struct MSym_Oper_Type {
  IMat3 Rot{};
  float Phas = 0.0f;
};

extern bool Symm_Error_Flag;
extern std::string Symm_Error_Text;  // empty when cleared; at most 150 characters

void Init_Err_Symm();

// Rot x + Tr, not reduced into the cell (inline: site loops call it per operator).
inline Vec3 ApplySO(const Sym_Oper_Type& op, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(op.Rot[i][0]) * v[0] + static_cast<float>(op.Rot[i][1]) * v[1] +
           static_cast<float>(op.Rot[i][2]) * v[2] + op.Tr[i];
  return r;
}
// Translations within 0.0002 per component (not reduced), rotations equal.
bool Equal_Symop(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2);
// False when op equals one of the first n entries of the list.
bool Is_New_Op(const Sym_Oper_Type& op, int n, std::span<const Sym_Oper_Type> list);
// op1 after op2; the translation is not reduced.
Sym_Oper_Type Product_Symop(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2);
// op1 after op2; the translation reduced into [0,1) unless modlat is false.
Sym_Oper_Type Sym_Prod(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2, bool modlat = true);
// Reduces the first n translations into [0,1); k (when given) = 2 - m.
void Mod_Trans(int n, int m, std::span<Vec3> tr, int* k = nullptr);
void Inverse_Symm(const IMat3& r, const Vec3& t, IMat3& s, Vec3& ts);

// ---------------------------------------------------------------------------
// Operator texts and symmetry codes
// ---------------------------------------------------------------------------
// istart counts from 1.  A fraction may have a denominator of several digits
// ("1/12").  tt may be null when the translation is not wanted.
void Read_Xsym(const std::string& info, int istart, IMat3& sim, Vec3* tt = nullptr, bool ctr = true);
inline void Read_Xsym(const std::string& info, int istart, IMat3& sim, Vec3& tt, bool ctr = true) {
  Read_Xsym(info, istart, sim, &tt, ctr);
}
void Read_Msymm(const std::string& info, IMat3& sim, float& p_mag, bool ctr = false);
void Get_SymSymbI(const IMat3& x, const Vec3& t, std::string& symb);
void Get_SymSymbR(const RMat3& x, const Vec3& t, std::string& symb);
// A translation component outside -5..4 (after rounding) or an operator
// number above 999 cannot be coded: the code is left blank and the error set.
void Write_SymTrans_Code(int n, const Vec3& tr, std::string& code);
void Read_SymTrans_Code(const std::string& code, int& n, Vec3& tr);
void Get_Transl_Symbol(const Vec3& tr, std::string& symb);
// abc_first true stands for the presence of the optional argument: the basis
// part is written first, "(a,b,c; 0,0,1/2)".
void Get_Trasfm_Symbol(const IMat3& mat, const Vec3& tr, std::string& symb, bool abc_first = false);
// Product of two operator texts (the second applied first).  When either
// text cannot be read the result is blank and the reader's error is kept.
void Sym_Prod_St(const std::string& syma, const std::string& symb, std::string& sym_prod, bool modlat = true);

// ---------------------------------------------------------------------------
// Lattice centring
// ---------------------------------------------------------------------------
inline constexpr std::string_view Lattice_Letters = "PABCIRFZ";

// Column 1 of each is the null vector.
extern const std::array<Vec3, 2> Centring_A;
extern const std::array<Vec3, 2> Centring_B;
extern const std::array<Vec3, 2> Centring_C;
extern const std::array<Vec3, 2> Centring_I;
extern const std::array<Vec3, 3> Centring_R;
extern const std::array<Vec3, 4> Centring_F;
// A, B, C, I, R, R in twelfths.
extern const std::array<IVec3, 6> Centring_Twelfths;

inline constexpr int Max_Lattice_Vectors = 192;  // null vector included

extern char Lattice_Char;
extern int Lattice_Code;
extern int Lattice_Count;
extern std::array<Vec3, Max_Lattice_Vectors> Lattice_Vectors;  // [0] is the null vector

struct Lat_Cent_Type {
  int Num_Vectors = 0;
  int Aux_Flag = 0;
  TELK_Math_General::Matrix<float> LTr;  // 3 (or 4) rows, one vector per column
};

// Installs a conventional lattice from the first letter of symb that is not
// "-" or blank.  "Z"/"X" needs the vectors: at most 191, and numl must not
// exceed the size of latc.
void Latsym(const std::string& symb);
void Latsym(const std::string& symb, int numl, std::span<const Vec3> latc);
void Get_Lattice_Type(int l, std::span<const Vec3> latc, std::string& lattyp);
void Max_Conv_Lattice_Type(int l, std::span<const Vec3> latc, std::string& lattyp);
// latc.size() is the capacity; a closure that does not fit stops, keeps the
// vectors found so far and sets the error state.
void Get_Centring_Vectors(int& l, std::span<Vec3> latc, std::string& lattyp);
bool Lattice_Trans(const Vec3& v, const std::string& lat);
bool Equiv_Symop(const Sym_Oper_Type& op1, const Sym_Oper_Type& op2, const std::string& lat);
void Allocate_Lattice_Centring(Lat_Cent_Type& lcent, int n, bool extended = false);

// ---------------------------------------------------------------------------
// Space-group record
// ---------------------------------------------------------------------------
// A default-constructed text of an entry is empty and stands for a text of
// zero bytes; the constructor sets the texts of the positions it lists to
// blanks.
struct Wyckoff_Orbit_Entry {
  int Multiplicity = 0;
  int Num_Images = 0;
  std::string Aux_Text;                 // 40 characters
  std::array<std::string, 48> Images;   // 40 characters each
};

// The 26 orbit entries of a block, stored from the first write to one of
// them: most records never hold a block, and a stored one is some 40 kB of
// texts.  Read without storage, every entry is a default entry.
class Wyckoff_Orbit_List {
 public:
  static constexpr std::size_t size() { return 26; }
  Wyckoff_Orbit_Entry& operator[](std::size_t i) { return stored()[i]; }
  const Wyckoff_Orbit_Entry& operator[](std::size_t i) const { return view()[i]; }
  auto begin() { return stored().begin(); }
  auto end() { return stored().end(); }
  auto begin() const { return view().begin(); }
  auto end() const { return view().end(); }
  // Whether an entry was ever written (a reset can then skip the texts).
  bool Stored() const { return !e_.empty(); }

 private:
  std::vector<Wyckoff_Orbit_Entry>& stored() {
    if (e_.empty()) e_.resize(size());
    return e_;
  }
  const std::vector<Wyckoff_Orbit_Entry>& view() const;
  std::vector<Wyckoff_Orbit_Entry> e_;  // empty, or all 26 entries
};

struct Wyckoff_Block_Type {
  int Num_Orbits = 0;
  Wyckoff_Orbit_List Orbits;
};

struct Space_Group_Type {
  int Spg_Num = 0;
  std::string HM_Symbol;       // 20
  std::string Hall_Symbol;     // 16
  std::string GHall_Symbol;    // 90
  std::string Crystal_Sys;     // 12
  std::string Laue_Class;      // 5
  std::string Point_Group;     // 5
  std::string Setting_Choice;  // 5
  std::string Setting_Info;    // 90
  bool Hexagonal_Axes = false;
  std::string Lattice_Letter;  // 1
  std::string Lattice_Symbol;  // 2
  int Num_Lat = 0;
  std::vector<Vec3> Latt_trans;
  std::string Bravais;         // 51
  std::string Centre_Text;     // 80
  int Centred = 0;
  Vec3 Centre_Coord{};
  int Num_Ops = 0;
  int General_Multip = 0;
  int Num_Generators = 0;
  std::vector<Sym_Oper_Type> SymOp;
  std::vector<std::string> SymopSymb;  // 50 each
  Wyckoff_Block_Type Wyckoff_Block;
  std::array<std::array<float, 2>, 3> Asym_Unit{};  // [i][0] lower, [i][1] upper limit
};

// Bravais texts by lattice code 1-8 (index 0 unused), centrosymmetry texts
// by centre code 0-2, crystal-system names by number 1-7 (index 0 unused).
extern const std::array<std::string_view, 9> Bravais_Text;
extern const std::array<std::string_view, 3> Centro_Text;
extern const std::array<std::string_view, 8> Sys_Cry_Text;

// Copy of Hexagonal_Axes of the last record the constructor completed.
extern bool Hexa;

// Same non-zero multiplicity and the same set of operator texts.
bool Spgr_Equal(const Space_Group_Type& sg1, const Space_Group_Type& sg2);

// ---------------------------------------------------------------------------
// Laue class, point group and crystal system
// ---------------------------------------------------------------------------
// Entry n (1-16, 1-41) is element n-1; symbols without trailing blanks.
extern const std::array<std::string_view, 16> Laue_Class_Table;
extern const std::array<std::string_view, 41> Point_Group_Table;

int Get_Laue_Num(const std::string& laue);
void Get_Laue_Str(int ilaue, std::string& str_laue);
int Get_PointGroup_Num(const std::string& pgname);
void Get_PointGroup_Str(int ipg, std::string& str_pg);
// Signed order: 1, 2, 3, 4, 6; -1, -2, -3, -4, -6; 0 for no crystallographic rotation.
int Axes_Rotation(const IMat3& r);
bool Is_Hexa(int n, std::span<const IMat3> ss);
void Get_Crystal_System_R_Op(int n, std::span<const IMat3> ss, int& ncr, char& crys);
void Get_Crystal_System_R_St(int n, std::span<const std::string> ss, int& ncr, char& crys);
void Get_Laue_PG(const Space_Group_Type& spacegroup, std::string& laue_car, std::string& point_car);

// ---------------------------------------------------------------------------
// Geometric symbols of operators
// ---------------------------------------------------------------------------
void Symmetry_Symbol_Str(const IMat3& rot, const Vec3& tr, std::string& symb);
void Symmetry_Symbol_Op(const Sym_Oper_Type& op, std::string& symb);
void Symmetry_Symbol_Xyz(const std::string& info, std::string& symb);
void Get_String_Resolv(const Vec3& t, const Vec3& x, const IVec3& ix, std::string& symb);
// At most 6 components; entries beyond the sizes of gen and ptr are not
// written.  A component that no operator serves keeps position 0 and a
// blank text.
void Get_Gener_from_HMS(const Space_Group_Type& spacegroup, std::span<std::string> gen, std::span<int> ptr,
                        int& ngen);

// ---------------------------------------------------------------------------
// Seitz, Kovalev and magnetic operator symbols
// ---------------------------------------------------------------------------
// Reference index k (1..36, negative for minus the entry) names entry
// Rot_Ref_Table[|k| - 1].  Text tables are indexed by the text index minus 1.
extern const std::array<IMat3, 36> Rot_Ref_Table;
extern const std::array<std::string_view, 48> Cubic_Xyz_Table;
extern const std::array<std::string_view, 24> Hexa_Xyz_Table;
extern const std::array<std::string_view, 48> Cubic_SymEl_Table;
extern const std::array<std::string_view, 24> Hexa_SymEl_Table;
extern const std::array<std::string_view, 48> Cubic_Kov_Table;
extern const std::array<std::string_view, 24> Hexa_Kov_Table;
extern const std::array<std::string_view, 48> Cubic_Mag_Table;
extern const std::array<std::string_view, 24> Hexa_Mag_Table;
extern const std::array<std::string_view, 48> Cubic_Kov_Num;
extern const std::array<std::string_view, 24> Hexa_Kov_Num;
extern const std::array<std::string_view, 48> Cubic_Seitz_Table;
extern const std::array<std::string_view, 48> Cubic_Seitz_Xyz;
extern const std::array<std::string_view, 24> Hexa_Seitz_Table;
extern const std::array<std::string_view, 24> Hexa_Seitz_Xyz;
extern const std::array<std::string_view, 16> Frac_Text_Table;
extern const std::array<float, 16> Frac_Value_Table;

void SearchOp(const IMat3& sim, int i1, int i2, int& isl);
// A rotation that is not found leaves the text blank (and the error set).
void Get_SymEl(const IMat3& sim, std::string& nam);
void Get_SymKov(const IMat3& sim, std::string& nam);
void DecodMatMag(const IMat3& sim, std::string& nam);
// A table index outside the holohedry's table leaves the text blank.
void Get_Seitz(int n, const Vec3& t, std::string& seitz);
void Get_Seitz_Symbol(int n, int itim, const Vec3& t, std::string& seitz);
// mcif true stands for the presence of the switch (moment letters mx,my,mz
// and the time-reversal sign written at the end).
void Get_Shubnikov_Operator_Symbol(const IMat3& mat, const IMat3& rot, const Vec3& tr, std::string& shubnikov,
                                   bool mcif = false, int* invt = nullptr);

// ---------------------------------------------------------------------------
// Orbits, stabilizers and site multiplicity
// ---------------------------------------------------------------------------
// The caller's epsilon of the maths module is kept.
int Get_Multip_Pos(const Vec3& x, const Space_Group_Type& spg);
float Get_Occ_Site(const Vec3& x, const Space_Group_Type& spg);
// Spans give the capacity; an orbit that does not fit stops there and sets
// the error state.  The three switches stand for the presence of the
// optional arguments.
void Get_Orbit(const Vec3& x, const Space_Group_Type& spg, int& mult, std::span<Vec3> orb,
               std::span<int> ptr = {}, bool prim = false, bool orig = false, bool no_reduce = false);
void Get_Stabilizer(const Vec3& x, const Space_Group_Type& spg, int& order, std::span<int> ptr,
                    std::span<Vec3> atr);
void Get_SubOrbits(const Vec3& x, const Space_Group_Type& spg, std::span<const int> ptr, int& mult,
                   std::span<Vec3> orb, std::span<int> ind, bool conv = false);
void Wyckoff_Orbit(const Space_Group_Type& spg, const std::string& wyckoff, int& n, std::span<std::string> orbit);

// ---------------------------------------------------------------------------
// Restrictions on anisotropic displacements
// ---------------------------------------------------------------------------
// Coefficients B11, B22, B33, B12, B13, B23: coefficient k equals
// multip[k-1] times coefficient codes[k-1] (codes count from 1), for every
// tensor with R B R^T = B.
void Sym_B_Relations_Op(const IMat3& op, std::array<int, 6>& codes, std::array<float, 6>& multip);
void Sym_B_Relations_St(const std::string& symmop, std::array<int, 6>& codes, std::array<float, 6>& multip);

}  // namespace TELK_Crystallographic_Symmetry

// Group builders and the constructor; reports, settings and subgroups.
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
