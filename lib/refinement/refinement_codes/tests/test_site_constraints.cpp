// Site constraints on positions: ties derived from the stabiliser, the
// closing-up of tensor codes, and the report.
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/refinement_codes/site_echelon.h"
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"
#include "tests/support/lines.h"

namespace rc_test {
namespace {

struct SiteCase {
  std::string group;
  RC::Vec3 x;
  RC::IVec3 codes;
  RC::Vec3 mult;
};

TEST(SiteConstraints, TiesFollowTheStabiliser) {
  const std::vector<SiteCase> cases = {
      {"P 1", {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {1, 1, 1}},
      {"P -1", {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}},
      {"P 1 m 1", {0.1f, 0.0f, 0.3f}, {1, 0, 3}, {1, 0, 1}},
      {"P 2 3", {0.2f, 0.2f, 0.2f}, {1, 1, 1}, {1, 1, 1}},
      {"P -3 m 1", {0.2f, 0.4f, 0.3f}, {1, 1, 3}, {1, 2, 1}},     // x, 2x, z
      {"P -3 m 1", {0.4f, 0.2f, 0.3f}, {1, 1, 3}, {1, 0.5f, 1}},  // 2x, x, z
      {"P -3 m 1", {0.2f, -0.2f, 0.3f}, {1, 1, 3}, {1, -1, 1}},   // x, -x, z
      {"P 4 3 2", {0.0f, 0.3f, -0.3f + 1.0f}, {0, 2, 2}, {0, 1, -1}},   // 0, y, -y
      {"P m -3 m", {0.1f, 0.3f, -0.3f + 1.0f}, {1, 2, 2}, {1, 1, -1}},  // x, y, -y
      {"P m -3 m", {-0.2f + 1.0f, 0.2f, 0.3f}, {1, 1, 3}, {1, -1, 1}},  // -x, x, z
  };
  for (const SiteCase& c : cases) {
    const auto sg = group(c.group);
    int counter = 0;
    RC::IVec3 codes{};
    RC::Vec3 mult{1, 1, 1};
    RC::Get_Position_Site_Constraints(c.x, sg, counter, codes, mult);
    EXPECT_EQ(counter, 3) << c.group;
    EXPECT_EQ(codes, c.codes) << c.group << " " << c.x[0] << " " << c.x[1] << " " << c.x[2];
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(mult[static_cast<std::size_t>(i)], c.mult[static_cast<std::size_t>(i)]) << c.group;
  }
}

// The one elimination behind the site ties of the library (constraint rows,
// pivots z, y, x) and of zdvk (allowed shifts, pivots x, y, z).
TEST(SiteConstraints, EchelonPivotsInTheOrderGiven) {
  namespace D = TELK_Refinement_Codes::detail;
  using Rows = std::vector<std::array<double, 3>>;
  const Rows y_is_2x = {{0, 0, 0}, {-2, 1, 0}};  // the site x, 2x, z
  D::Site_Echelon e = D::site_echelon(y_is_2x, {2, 1, 0});
  EXPECT_EQ(e.pivots, std::vector<int>{1});
  EXPECT_EQ(e.rows[0], (std::array<double, 3>{-2, 1, 0}));
  EXPECT_EQ(e.rows[1], (std::array<double, 3>{0, 0, 0}));
  e = D::site_echelon(y_is_2x, {0, 1, 2});
  EXPECT_EQ(e.pivots, std::vector<int>{0});
  EXPECT_EQ(e.rows[0], (std::array<double, 3>{1, -0.5, 0}));
  e = D::site_echelon(Rows{{0, 0, 1}, {0.5, 1, 0}, {0, 0, 2}}, {0, 1, 2});
  EXPECT_EQ(e.pivots, (std::vector<int>{0, 2}));
  EXPECT_EQ(e.rows[0], (std::array<double, 3>{1, 2, 0}));
  EXPECT_EQ(e.rows[1], (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(e.rows[2], (std::array<double, 3>{0, 0, 0}));
}

TEST(SiteConstraints, OnlyRefinedCoordinatesGetNumbers) {
  const auto sg = group("P 1");
  int counter = 7;
  RC::IVec3 codes{};
  RC::Vec3 mult{1, 0, 1};
  RC::Get_Position_Site_Constraints({0.1f, 0.2f, 0.3f}, sg, counter, codes, mult);
  EXPECT_EQ(counter, 9);
  EXPECT_EQ(codes, (RC::IVec3{8, 0, 9}));
}

TEST(SiteConstraints, ReportWritesTheSiteAndTheWords) {
  const auto sg = group("P -3 m 1");
  int counter = 0;
  RC::IVec3 codes{};
  RC::Vec3 mult{1, 1, 1};
  std::ostringstream out;
  RC::Get_Position_Site_Constraints({0.4f, 0.2f, 0.3f}, sg, counter, codes, mult, nullptr, {}, {}, &out);
  const auto got = test_support::lines_of(out.str());
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[0], "");
  EXPECT_EQ(got[1], fortran_io::format("(a,3f10.5)", {std::string(" => Atom Position:"), 0.4, 0.2, 0.3}));
  EXPECT_EQ(got[2], " => List of symmetry element of the stabilizer without identity:");
  EXPECT_EQ(got[3].substr(0, 19), "     Operator  2:  ");
  EXPECT_EQ(got[3].substr(89), "  Ssymb: 2a    a    c");
  EXPECT_EQ(got[got.size() - 3], "     Codes positions:     1    1    3");
  EXPECT_EQ(got[got.size() - 2], "     Multipliers    :   1.0  0.5  1.0");
  EXPECT_EQ(got[got.size() - 1], "     Codes   string : (  2a  a  c )");
}

TEST(SiteConstraints, ReportMarksOnlyRotoinversionPointsLowerCase) {
  // Each operator line ends with its label and words from column 90.
  auto labels = [](const std::string& symbol, RC::Vec3 x) {
    const auto sg = group(symbol);
    int counter = 0;
    RC::IVec3 codes{};
    RC::Vec3 mult{1, 1, 1};
    std::ostringstream out;
    RC::Get_Position_Site_Constraints(x, sg, counter, codes, mult, nullptr, {}, {}, &out);
    std::vector<std::string> got;
    for (const std::string& l : test_support::lines_of(out.str()))
      if (l.rfind("     Operator ", 0) == 0) got.push_back(l.substr(89));
    return got;
  };
  EXPECT_EQ(labels("P -1", {0.0f, 0.0f, 0.0f}), (std::vector<std::string>{"  Ssymb:  0    0    0"}));
  // -1 at the origin of P -3 keeps "Ssymb:"; -3+ and -3- are points of their own.
  int lower = 0, upper = 0;
  for (const std::string& l : labels("P -3", {0.0f, 0.0f, 0.0f})) (l.substr(0, 8) == "  ssymb:" ? lower : upper)++;
  EXPECT_EQ(lower, 2);
  EXPECT_EQ(upper, 3);
}

// ---- Vary of coordinates and tensors through the atom routines

using SiteVary = ModuleTest;

TEST_F(SiteVary, TiedCoordinatesShareOneParameter) {
  const auto sg = group("P 4/m m m");
  auto l = atoms({{"Cu1", {0.2f, 0.2f, 0.3f}}, {"O1", {0.5f, 0.5f, 0.0f}}});
  read({"vary Y_Cu1", "vary X_Cu1", "vary Y_Cu1 Z_O1", "vary xyz O1"}, l, &sg);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(RC::Refinable_Count, 1);
  EXPECT_EQ(l.Atoms[0].Coord_Code, (RC::IVec3{1, 1, 0}));
  EXPECT_EQ(l.Atoms[1].Coord_Code, (RC::IVec3{0, 0, 0}));
  EXPECT_EQ(name(1), "X_Cu1");
  read({"vary all Cu1"}, l, &sg);
  EXPECT_EQ(l.Atoms[0].Coord_Code, (RC::IVec3{1, 1, 2}));
}

TEST_F(SiteVary, WholeTensorKeepsTiesThroughTheCloseUp) {
  const auto sg = group("P 4/m m m");
  auto l = atoms({{"Cu1", {0.2f, 0.2f, 0.3f}}});
  read({"vary occ Cu1", "vary bani Cu1"}, l, &sg);
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  const auto& a = l.Atoms[0];
  // x, x, z: B11 = B22, B13 = B23.
  EXPECT_EQ(a.Aniso_Code, (TELK_Atoms::ITensor6{2, 2, 3, 4, 5, 5}));
  EXPECT_EQ(RC::Refinable_Count, 5);
  EXPECT_EQ(name(2), "B11_Cu1");
  EXPECT_EQ(name(5), "B13_Cu1");
  // Varying again reapplies the constraints and adds nothing.
  read({"vary Bns_Cu1"}, l, &sg);
  EXPECT_EQ(RC::Refinable_Count, 5);
  EXPECT_EQ(a.Aniso_Code, (TELK_Atoms::ITensor6{2, 2, 3, 4, 5, 5}));
}

}  // namespace
}  // namespace rc_test
