// Geometry: unit vectors of a direction in both spaces, angles between two
// directions (direct, reciprocal, mixed).
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/geometry_detail.h"

namespace TELK_Calculator {

namespace CM = TELK_Crystal_Metrics;
namespace MG = TELK_Math_General;
using namespace geometry;
using fortran_io::write_F;

namespace {

const char* const Title8 = "        GENERAL CRYSTALLOGRAPHY CALCULATOR ";

// Texts and direction of one conversion. The two callers fill it by position, so the order of the
// fields matters. Each label ends with an open bracket that unit_vectors closes.
struct Unit_Member {
  bool reciprocal;  // the given direction is [hkl]*
  const char* title;
  const char* prompt;
  const char* label1;
  const char* label2;
  const char* label3;
};

// Converts one direction per round until an empty answer. The vector is expressed in its own
// basis, in Cartesian axes and in the dual basis, and each set of components is divided by the
// vector's length.
void unit_vectors(Calculator& calc, const Unit_Member& m) {
  Console& con = calc.con;
  const std::string rule = " " + std::string(75, '=');
  while (true) {
    title_block(con, Title8, {m.title}, rule);
    if (!need_cell(calc)) return;
    std::vector<float> v;
    const Answer r = ask_values(con, m.prompt, 3, false, v, " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    const Cell_Type& cell = calc.geom_cell;
    const Vec3 x{v[0], v[1], v[2]};
    const Vec3 xc = CM::Cart_Vector(m.reciprocal ? "R" : "D", x, cell);
    // The metric tensor turns components in one basis into components of the same vector in the
    // dual basis. For a cubic cell of edge 4, GD has 16 on its diagonal, so [1 0 0] becomes y = 16
    // 0 0; its length is 16 x 0.25 = 4, equal to L, and the printed reciprocal components are 4 0
    // 0.
    const Vec3 y = times(m.reciprocal ? cell.GR : cell.GD, x);
    const Vec3 yc = CM::Cart_Vector(m.reciprocal ? "D" : "R", y, cell);
    const float L = length(xc), M = length(yc);
    // A null direction has no unit vector. The test stands before the divisions by L and M, and
    // before the log is touched, so a refused answer leaves no trace there.
    if (L < 1.0e-5f) {
      con.line(" -> The directions is [0 0 0] ... retry!");
      con.pause();
      continue;
    }
    const std::vector<std::string> out{
        m.label1 + reals(x, 9, 4) + "]  -> Unit vector: [" + reals({x[0] / L, x[1] / L, x[2] / L}, 9, 4) + "]",
        m.label2 + reals({xc[0] / L, xc[1] / L, xc[2] / L}, 9, 4) + "]",
        m.label3 + reals({y[0] / M, y[1] / M, y[2] / M}, 9, 4) + "]*"};
    std::ostream& log = calc.log();
    log << " " << '\n' << m.title << '\n' << rule << '\n' << " " << '\n';
    for (const auto& l : out) log << l << '\n';
    for (const auto& l : out) con.line(l);
    con.free(" ");
    con.pause();
  }
}

// The basis in which the two directions are typed. Mixed means the first is reciprocal and the
// second direct, an order that the prompts and the scalar product both rely on.
enum class Space { Direct, Reciprocal, Mixed };

// Wording of one angle option, filled by position like Unit_Member. rule_length counts the equals
// signs under the title, without the leading blank.
struct Angle_Member {
  Space space;
  const char* prompt1;
  const char* prompt2;
  const char* title;
  int rule_length;
  const char* heading;
  const char* row1;
  const char* row2;
  const char* degrees;
};

// One column group of a result row. The wide form gives up a decimal for a larger field; it is
// used for the products with GD in the direct option, which grow with the square of the cell
// edges.
std::string group(const Vec3& v, bool wide) {
  return wide ? reals(v, 9, 3) : reals(v, 8, 4) + "  ";
}

// Reads two directions, forms their Cartesian and dual components and prints the angle with its
// supplement. An empty answer to either prompt leaves the option, while unreadable indices start
// the round again from the first prompt.
void two_directions(Calculator& calc, const Angle_Member& m) {
  Console& con = calc.con;
  const std::string rule = " " + std::string(static_cast<std::size_t>(m.rule_length), '=');
  while (true) {
    title_block(con, Title8, {m.title}, rule);
    if (!need_cell(calc)) return;
    std::vector<float> a, b;
    Answer r = ask_values(con, m.prompt1, 3, false, a, " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    r = ask_values(con, m.prompt2, 3, false, b, " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    const Cell_Type& cell = calc.geom_cell;
    const Vec3 d1{a[0], a[1], a[2]}, d2{b[0], b[1], b[2]};
    // Mixed makes rec1 true and rec2 false, so each direction is converted with the tensor of its
    // own space.
    const bool rec1 = m.space != Space::Direct;
    const bool rec2 = m.space == Space::Reciprocal;
    const Vec3 c1 = CM::Cart_Vector(rec1 ? "R" : "D", d1, cell);
    const Vec3 c2 = CM::Cart_Vector(rec2 ? "R" : "D", d2, cell);
    const Vec3 o1 = times(rec1 ? cell.GR : cell.GD, d1);
    const Vec3 o2 = times(rec2 ? cell.GR : cell.GD, d2);
    const float l1 = length(c1), l2 = length(c2);
    if (l1 < 1.0e-5f || l2 < 1.0e-5f) {
      con.line(" -> One of the directions is [0 0 0] ... retry!");
      con.pause();
      continue;
    }
    // Direct and reciprocal bases are dual, so the mixed product is simply hu + kv + lw, without a
    // metric. In an orthogonal cell with a = 3 and b = 4, [1 1 0]* and [1 0 0] give 1 / (0.41667 x
    // 3) = 0.8, an angle of 36.87 degrees. The other two cases use the Cartesian components.
    float c = m.space == Space::Mixed ? (d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]) / (l1 * l2)
                                      : (c1[0] * c2[0] + c1[1] * c2[1] + c1[2] * c2[2]) / (l1 * l2);
    // Rounding can push the cosine of parallel vectors slightly past 1, where the arc cosine is
    // undefined.
    c = std::clamp(c, -1.0f, 1.0f);
    const float angle = MG::Acosd_sp(c);
    const bool wide = m.space == Space::Direct;
    const std::string row1 = m.row1 + group(d1, false) + group(c1, false) + group(o1, wide);
    // The mixed heading has reciprocal components first and direct ones last. The second direction
    // was typed in direct space, so its converted set o2 is printed first and the typed d2 last.
    const std::string row2 = m.space == Space::Mixed ? m.row2 + group(o2, false) + group(c2, false) + group(d2, false)
                                                     : m.row2 + group(d2, false) + group(c2, false) + group(o2, wide);
    const std::string ang = "     Angle:" + write_F(angle, 10, 5) + m.degrees + write_F(180.0f - angle, 10, 5);
    std::ostream& log = calc.log();
    log << " " << '\n' << m.title << '\n' << rule << '\n' << " " << '\n';
    for (const std::string& l : {std::string(m.heading), row1, row2, ang}) log << l << '\n';
    for (const std::string& l : {std::string(m.heading), row1, row2, ang}) con.line(l);
    con.line(" ");
    con.pause();
  }
}

const char* const Heading_Direct =
    "               Direct space[A]         Cartesian components[e]    Reciprocal Components[A*]";
const char* const Heading_Reciprocal =
    "             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]";

}  // namespace

void Reciprocal_To_Direct_Direction(Calculator& calc) {
  unit_vectors(calc, {true, "     Direction in reciprocal space => unitary direction in direct space",
                      " => Enter the [hkl]* indices of direction (<cr> for exit): ", "                        [hkl]*: [",
                      "   Cartesian Unit vector[hkl]c: [", "      Direct Unit vector[uvw] : ["});
}

void Direct_To_Reciprocal_Direction(Calculator& calc) {
  unit_vectors(calc, {false, "     Direction in direct space => unitary direction in reciprocal space",
                      " => Enter the [uvw] indices of direction (<cr> for exit): ", "                        [uvw] : [",
                      "   Cartesian Unit vector[uvw]c: [", "  Reciprocal Unit vector[hkl]*: ["});
}

void Angle_Direct_Directions(Calculator& calc) {
  two_directions(calc, {Space::Direct, " => Enter the [uvw] indices of the  first direction (<cr> for exit): ",
                        " => Enter the [uvw] indices of the second direction (<cr> for exit): ",
                        "     Angle between two directions in direct space", 52, Heading_Direct, "     First:",
                        "    Second:", " degrees  or  180-Angle:"});
}

void Angle_Reciprocal_Directions(Calculator& calc) {
  two_directions(calc, {Space::Reciprocal, " => Enter the [hkl]* indices of the  first direction (<cr> for exit): ",
                        " => Enter the [hkl]* indices of the second direction (<cr> for exit): ",
                        "     Angle between two directions in reciprocal space", 55, Heading_Reciprocal,
                        "     First:", "    Second:", " degrees  or  180-Angle: "});
}

void Angle_Mixed_Directions(Calculator& calc) {
  two_directions(calc,
                 {Space::Mixed, " => Enter the [hkl]* indices of the reciprocal direction (<cr> for exit): ",
                  " => Enter the [uvw]  indices of the   direct   direction (<cr> for exit): ",
                  "     Angle between two directions one in reciprocal space and the other in direct space", 91,
                  Heading_Reciprocal, "  h- First:", "  u-Second:", " degrees  or 180-Angle:"});
}

}  // namespace TELK_Calculator
