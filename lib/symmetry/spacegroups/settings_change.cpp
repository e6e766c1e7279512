// Moves a space-group record between the tabulated setting conventions.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_settings_detail.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

namespace tab = TELK_Symmetry_Tables;
using Aug = std::array<std::array<int, 4>, 4>;

// Augmented matrix with the translation in 1/24, reduced into 0..23.
Aug augmented(const IMat3& r, const Vec3& t) {
  // Value-initialisation leaves every cell at zero, so only the rotation, the translation column
  // and the corner have to be written.
  Aug m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    // Adding 48 before the remainder brings small negative translations into range: -0.25 gives
    // -6, then 42, then 18 (that is 3/4). The second step covers values below minus two cells.
    // Thirds and quarters are exact here, 1/3 becoming 8.
    m[i][3] = ((detail::nint(24.0f * t[i]) + 48) % 24 + 24) % 24;
  }
  // The bottom row 0 0 0 1 lets a plain matrix product carry the translation along: column 3 of a
  // product is Ra*tb + ta.
  m[3][3] = 1;
  return m;
}

// Translations in the result are not reduced, so they may be negative or exceed 23 until the final
// step of Setting_Change_Conv folds them back.
Aug mul(const Aug& a, const Aug& b) {
  Aug c{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      int s = 0;
      for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  return c;
}

// An unlisted code gives an empty string, so callers check the code with tabulated() first.
std::string column(int n, const std::string& code) {
  const tab::System_Equiv_Type& e = tab::System_Equiv(n);
  std::string_view v;
  if (code == "ML") v = e.ML;
  else if (code == "KO") v = e.KO;
  else if (code == "BC") v = e.BC;
  else if (code == "ZA") v = e.ZA;
  return detail::rtrim(detail::fixed(v, 35));
}

bool tabulated(const std::string& c) { return c == "ML" || c == "KO" || c == "BC" || c == "ZA"; }

}  // namespace

void Setting_Change_Conv(const std::string& Conv1, const std::string& Conv2, Space_Group_Type& SpG,
                         std::string& Xyz1, std::string& Xyz2) {
  // The table has to be set up before column() reads a row from it.
  tab::Set_System_Equiv();
  std::string c1 = detail::fixed(Conv1, 2), c2 = detail::fixed(Conv2, 2);
  Xyz1.clear();
  Xyz2.clear();
  TELK_String_Utilities::Ucase(c1);
  TELK_String_Utilities::Ucase(c2);
  // These checks come before any change to SpG; on refusal only Xyz1 and Xyz2 have been cleared.
  if (detail::rtrim(c1).empty()) return detail::set_error(" Blank Option");
  if (detail::rtrim(c2).empty()) return detail::set_error(" Blank Option");
  if (SpG.Spg_Num < 1 || SpG.Spg_Num > 230) return detail::set_error(" Space Group Not Defined...");
  // Kept so that read_table can put the text back when it refuses a transformation; the operators
  // are not yet altered at that point.
  const std::string old_info = SpG.Setting_Info;
  SpG.Setting_Info = "Changed from " + c1 + " to " + c2;
  SpG.Setting_Info = detail::rtrim(SpG.Setting_Info);

  // All four start as identities, so a branch fills just the ones it needs and the rest drop out
  // of the product t3*t1*op*t2*t4 formed below.
  Sym_Oper_Type t1{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}};
  Sym_Oper_Type t2 = t1, t3 = t1, t4 = t1;
  const Sym_Oper_Type* last_inverse = nullptr;  // inverse of the operator read from Xyz1

  // Reads a table text; a transformation that is not unimodular would give
  // operators that are not those of the group in the new cell: refused.
  auto read_table = [&](Sym_Oper_Type& t, const std::string& code) {
    Read_Xsym(Xyz1, 1, t.Rot, t.Tr);
    if (std::abs(TELK_Math_3D::Determ_A_I(t.Rot)) != 1) {
      SpG.Setting_Info = old_info;
      detail::set_error("The transformation " + text::strip(Xyz1) + " of the " + code +
                        " convention is not unimodular: setting change refused");
      return false;
    }
    return true;
  };
  auto invert = [](const Sym_Oper_Type& a, Sym_Oper_Type& b) {
    Inverse_Symm(a.Rot, a.Tr, b.Rot, b.Tr);
    return !Symm_Error_Flag;
  };

  const bool tab1 = tabulated(c1), tab2 = tabulated(c2);
  if (c1 == "IT") {
    if (c2 == "IT") return;
    // From IT to a table convention, t1 is the tabulated operator and t2 its inverse, giving
    // t1*op*t2.
    if (tab2) {
      Xyz1 = column(SpG.Spg_Num, c2);
      if (!read_table(t1, c2)) return;
    } else {
      Read_Xsym(Xyz1, 1, t1.Rot, t1.Tr);
    }
    if (!invert(t1, t2)) return;
    last_inverse = &t2;
  } else if (tab1) {
    if (c2 == c1) return;
    // From a table convention the roles swap: t2 is the tabulated operator and t1 its inverse,
    // which brings the operators back to IT. If c2 is also tabulated, t3 and t4 then carry them on
    // from IT to c2.
    if (c2 == "IT" || tab2) {
      Xyz1 = column(SpG.Spg_Num, c1);
      if (!read_table(t2, c1)) return;
      if (!invert(t2, t1)) return;
      last_inverse = &t1;
      if (tab2) {
        // This replaces the c1 text, so the caller receives the c2 transformation in Xyz1 and its
        // inverse in Xyz2.
        Xyz1 = column(SpG.Spg_Num, c2);
        if (!read_table(t3, c2)) return;
        if (!invert(t3, t4)) return;
        last_inverse = &t4;
      }
    }
  }
  Sym_Oper_Type ident{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}};
  Get_SymSymbI(last_inverse ? last_inverse->Rot : ident.Rot, last_inverse ? last_inverse->Tr : ident.Tr, Xyz2);

  // Both outer factors are the same for every operator, hence formed once before the loop.
  const Aug a = mul(augmented(t3.Rot, t3.Tr), augmented(t1.Rot, t1.Tr));
  const Aug b = mul(augmented(t2.Rot, t2.Tr), augmented(t4.Rot, t4.Tr));
  const int n = std::min<int>(SpG.General_Multip, static_cast<int>(SpG.SymOp.size()));
  // The symbol list only grows here; entries beyond n stay as they were.
  SpG.SymopSymb.resize(std::max<std::size_t>(SpG.SymopSymb.size(), static_cast<std::size_t>(std::max(n, 0))));
  for (int i = 0; i < n; ++i) {
    Sym_Oper_Type& op = SpG.SymOp[static_cast<std::size_t>(i)];
    const Aug s = mul(mul(a, augmented(op.Rot, op.Tr)), b);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) op.Rot[r][c] = s[r][c];
      // Adding 10 before taking the fraction folds negative sums into the cell: -6 gives 9.75 and
      // so 0.75, while 30 gives 11.25 and so 0.25. It holds for sums above -240.
      const double v = static_cast<double>(s[r][3]) / 24.0 + 10.0;
      op.Tr[r] = static_cast<float>(v - std::trunc(v));
    }
    // The text is rebuilt from the new matrix so that SymopSymb and SymOp keep describing the same
    // operator.
    Get_SymSymbI(op.Rot, op.Tr, SpG.SymopSymb[static_cast<std::size_t>(i)]);
  }
}

}  // namespace TELK_Crystallographic_Symmetry
