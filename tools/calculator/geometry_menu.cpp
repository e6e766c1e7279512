// Geometry menu: the current cell, the zone axis of two planes, the planes of
// a zone at given angles, the cell of a new basis and the Euler-angle frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"
#include "tools/calculator/geometry_detail.h"

namespace TELK_Calculator {

namespace CM = TELK_Crystal_Metrics;
namespace MG = TELK_Math_General;
namespace M3 = TELK_Math_3D;
namespace SU = TELK_String_Utilities;
using detail::lines;
using fortran_io::write_F;
using fortran_io::write_I;

namespace geometry {

// Clears the console first, so a message printed before this call is lost unless the user was made
// to pause. The titles are written in order, one per line, above the rule.
void title_block(Console& con, const std::string& title_line, std::initializer_list<const char*> titles,
                 const std::string& rule) {
  con.clear();
  con.line(" ");
  con.line(title_line);
  con.line(" ");
  for (const char* t : titles) con.line(t);
  con.line(rule);
  con.line(" ");
  con.line(" ");
}

// Reports whether geom_cell may be used. Callers run it after title_block, because the clear there
// would wipe the message, and return to the menu on false, since a cell is entered through
// Cell_Menu and not inside the calling routine.
bool need_cell(Calculator& calc) {
  if (calc.geom_cell_given) return true;
  calc.con.line(" -> The unit cell must be given first !");
  calc.con.pause();
  return false;
}

// Reads one line and sorts it into three outcomes. A blank line gives Exit and leaves v untouched,
// a line that does not parse gives Error after a pause, and Ok means v holds the n values. The
// pause matters because callers usually answer Error by restarting a loop that clears the screen.
Answer ask_values(Console& con, const std::string& prompt_text, int n, bool integers, std::vector<float>& v,
                  const std::string& error_line) {
  con.prompt(prompt_text);
  const std::string t = text::strip(con.read_text(80));
  if (t.empty()) return Answer::Exit;
  bool ok = false;
  if (integers) {
    std::vector<int> iv;
    ok = read_ints(t, n, iv);
    // Integers are kept as floats so that both kinds of input share one vector type. This copy
    // runs even when parsing failed, so v has meaning only after Ok.
    v.assign(iv.begin(), iv.end());
  } else {
    ok = read_reals(t, n, v);
  }
  if (ok) return Answer::Ok;
  con.line(error_line);
  con.pause();
  return Answer::Error;
}

// Expects at least three elements and does not check the size, so call it only after ask_values
// returned Ok for three values. The cast drops any fraction; indices read as integers come back
// exact up to 2^24, the limit of exact whole numbers in a float.
IVec3 ivec(const std::vector<float>& v) {
  return {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
}

// The three fields are joined with no separator, so the width w must leave room for the blanks
// between the numbers.
std::string ints(const IVec3& v, int w) { return write_I(v[0], w) + write_I(v[1], w) + write_I(v[2], w); }
std::string reals(const Vec3& v, int w, int d) { return write_F(v[0], w, d) + write_F(v[1], w, d) + write_F(v[2], w, d); }

// Plain root of the sum of squares, which is a true length only for Cartesian components. Crystal
// indices have to go through Cart_Vector first, as the callers below do.
float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Each row of g is multiplied by the column x, so the order matters for a matrix that is not
// symmetric. With rows (1 2 0), (0 1 0), (0 0 1) and x = (1, 1, 0) the result is (3, 1, 0).
Vec3 times(const Mat3& g, const Vec3& x) {
  Vec3 y{};
  for (int i = 0; i < 3; ++i) y[i] = g[i][0] * x[0] + g[i][1] * x[1] + g[i][2] * x[2];
  return y;
}

}  // namespace geometry

using namespace geometry;

namespace {

// The two headings differ only in their leading blanks, five here and eight in Title8, to sit
// centred over different screens.
const char* const Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";
const char* const Title8 = "        GENERAL CRYSTALLOGRAPHY CALCULATOR ";

// Drawn through menu_loop. The bracketed numbers must agree with the keys of the table in
// Geometry_Menu, because the text and the dispatch are kept separately.
void menu_screen(Console& con) {
  con.clear();
  lines(con, {" ", Title, " ", "       Geometrical Calculations Menu ", "   ======================================", " ",
              " ", "  [0] Back...", "  ", "  [1] Enter unit cell parameters (or show current cell)",
              "  [2] Zone axis common to two planes", "  [3] Angle between two directions in direct space",
              "  [4] Angle between two directions in reciprocal space",
              "  [5] Angle between two directions one reciprocal space and the other in direct space",
              "  [6] Direction in direct space => unitary direction in reciprocal space",
              "  [7] Direction in reciprocal space => unitary direction in direct space",
              "  [8] Basis change matrix => get new unit cell parameters",
              "  [9] Zone axis: list of zone planes and angles,... special angles",
              " [10] Indexing edges of a trapezoidal plane",
              " [11] List of planes intersecting a given one at a particular Zone Axis",
              " [12] Get a new Cartesian system <u,v,w> entering Euler angles Chi, Phi, Theta", " "});
  con.prompt(" OPTION: ");
}

}  // namespace

// A loaded structure supplies the starting cell only while none has been given. Once the flag is
// set, a cell typed by the user or copied earlier is not overwritten on the next visit.
void Geometry_Menu(Calculator& calc) {
  if (calc.structure.Structure_Loaded && !calc.geom_cell_given) {
    calc.geom_cell = calc.structure.Cell;
    calc.geom_cell_given = true;
  }
  // Keys are two characters wide, a single digit being followed by a blank, so that "1 " stays
  // distinct from "10", "11" and "12". A new entry needs the same padding.
  detail::menu_loop(calc, menu_screen,
                    {{"1 ", Cell_Menu}, {"2 ", Zone_Axis_Two_Planes}, {"3 ", Angle_Direct_Directions},
                     {"4 ", Angle_Reciprocal_Directions}, {"5 ", Angle_Mixed_Directions},
                     {"6 ", Direct_To_Reciprocal_Direction}, {"7 ", Reciprocal_To_Direct_Direction},
                     {"8 ", Basis_Change_Cell}, {"9 ", Zone_Planes_Special_Angles}, {"10", Index_Trapezoid_Edges},
                     {"11", Planes_At_Zone_Axis}, {"12", Euler_Frame_Angles}});
}

// Edits or shows the cell shared by the geometry routines. The new cell is built in a local
// variable and copied to geom_cell only after it passes the checks, so a failed entry keeps the
// previous one. An unknown option just pauses and redraws the menu.
void Cell_Menu(Calculator& calc) {
  Console& con = calc.con;
  while (true) {
    con.clear();
    lines(con, {" ", Title, " ", " [0] Back...", " ", " [1] Enter unit cell parameters ", " [2] Show current Cell type",
                " "});
    con.prompt(" OPTION: ");
    const std::string opt = con.read_text(1);
    if (opt == " " || opt == "0") return;
    if (opt == "1") {
      con.prompt(" => Cartesian System choice (A-> x//a, C-> z//c), enter A or C: ");
      const char c = con.read_text(1)[0];
      // Any answer other than A or C, in either case, falls back to C. The letter is kept in the
      // case it was typed.
      calc.cart_choice = (c == 'A' || c == 'a' || c == 'C' || c == 'c') ? c : 'C';
      con.prompt(" => Enter a,b,c,alpha,beta,gamma: ");
      const std::string t = text::strip(con.read_text(80));
      // A blank line here leaves the routine altogether, not just this option.
      if (t.empty()) return;
      std::vector<float> p;
      if (!read_reals(t, 6, p)) {
        con.line(" -> Error in the unit cell parameters ... retry!");
        con.pause();
        continue;
      }
      Cell_Type cell;
      // The first three numbers are the lengths and the last three the angles, in the order of the
      // prompt.
      CM::Set_Crystal_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell, std::string(1, calc.cart_choice));
      // The volume test is written as a negated comparison so that a NaN volume is refused along
      // with zero and negative ones. If the library set no error text, the generic message is
      // shown.
      if (CM::Crys_Err_Flag || !(cell.Cell_Vol > 0.0f)) {
        con.line(text::rtrim(CM::Crys_Err_Flag ? CM::Crys_Err_Text : std::string(" Bad cell parameters ")) +
                 " -> the cell is not changed");
        con.pause();
        continue;
      }
      calc.geom_cell = cell;
      CM::Write_Crystal_Cell(calc.geom_cell, con.out());
      CM::Write_Crystal_Cell(calc.geom_cell, calc.log());
      calc.geom_cell_given = true;
    } else if (opt == "2") {
      if (calc.geom_cell_given) {
        CM::Write_Crystal_Cell(calc.geom_cell, con.out());
        CM::Write_Crystal_Cell(calc.geom_cell, calc.log());
      } else {
        con.line(" -> You have to provide first the cell parameters!");
      }
    }
    con.free(" ");
    con.pause();
  }
}

// The cross product of two index triplets (hkl) gives the indices [uvw] of the direction lying in
// both planes. This holds in any cell, which is why no unit cell is asked for. For example (1 1 0)
// and (0 0 1) give [1 -1 0].
void Zone_Axis_Two_Planes(Calculator& calc) {
  Console& con = calc.con;
  const char* title = "          Zone axis common to two planes";
  const char* rule = "    ===========================================";
  while (true) {
    title_block(con, Title8, {title}, rule);
    std::vector<float> a, b;
    Answer r = ask_values(con, " => Enter the indices (hkl) of the  first plane (3 integers or <cr> for exit): ", 3,
                          true, a, " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    r = ask_values(con, " => Enter the indices (hkl) of the second plane (3 integers or <cr> for exit): ", 3, true, b,
                   " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    // The log is written only once both planes have been read, so an abandoned entry leaves no
    // heading behind.
    std::ostream& log = calc.log();
    log << " " << '\n' << title << '\n' << rule << '\n' << " " << '\n';
    const IVec3 pa = ivec(a), pb = ivec(b);
    const IVec3 z = M3::Cross_Product_In(pa, pb);
    const std::string h1 = "    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   ";
    const std::string h2 = "     ==============    ==============     ============ ";
    const std::string res = "      " + ints(pa, 4) + "      " + ints(pb, 4) + "      " + ints(z, 4);
    con.line(h1);
    con.line(h2);
    con.line(res);
    log << "  " << '\n' << h1 << '\n' << h2 << '\n' << res << '\n' << "  " << '\n';
    con.pause();
  }
}

// Scans a box of indices for planes Q whose intersection with the given plane P runs along the
// zone axis U, and lists those whose angle with P lies in the range. The cross product of P and Q
// is perpendicular to P, so U must itself lie in P for a nonzero product to match. The range must
// be entered in rising order: 90 30 would list nothing.
void Planes_At_Zone_Axis(Calculator& calc) {
  Console& con = calc.con;
  const char* t1 = "    List of planes intersecting a given one at a particular Zone Axis";
  const char* t2 = "   Forming an angle with the given plane within the interval [ang1,ang2]";
  const char* rule = "    =================================================================";
  while (true) {
    title_block(con, "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", {t1, t2}, rule);
    if (!need_cell(calc)) return;
    std::vector<float> p, u, ang, dm;
    Answer r = ask_values(con, " => Enter the (hkl) indices of the     Plane (<cr> for exit): ", 3, true, p,
                          " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    r = ask_values(con, " => Enter the [uvw] indices of the Zone Axis (<cr> for exit): ", 3, true, u,
                   " -> Error in the indices ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    r = ask_values(con, " => Enter the angular range to consider (<cr> for exit): ", 2, false, ang,
                   " -> Error in ang1-ang2 ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    r = ask_values(con, " => Enter the minimum d-spacing of planes (<cr> for exit): ", 1, false, dm,
                   " -> Error in dmin ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    const float dmin = dm[0];
    // Must come before the divisions by dmin below. The negated form also turns away NaN.
    if (!(dmin > 0.0f)) {
      con.line(" -> The minimum d-spacing must be positive ... retry!");
      con.pause();
      continue;
    }
    const Cell_Type& cell = calc.geom_cell;
    // Box sizes are first computed in double, before any conversion to int. The loops visit
    // roughly four times this product, so the limit means about 80 million triplets. With positive
    // cell lengths each factor exceeds 1, so a product within the limit also keeps each factor
    // small enough for an int. A cubic cell of 10 with dmin 0.01 gives 1001 cubed, about 1.0e9,
    // and is refused; dmin 0.05 gives 201 cubed, about 8.1e6, and passes.
    const double bounds[3] = {cell.Cell_Len[0] / dmin + 1.0, cell.Cell_Len[1] / dmin + 1.0, cell.Cell_Len[2] / dmin + 1.0};
    if (bounds[0] * bounds[1] * bounds[2] > 2.0e7) {
      con.line(" -> The search box of this dmin is too large (indices up to " +
               std::to_string(static_cast<long long>(std::max({bounds[0], bounds[1], bounds[2]}))) + ") ... retry!");
      con.pause();
      continue;
    }
    // A plane of spacing d has |h| no larger than a/d, and likewise for k with b and l with c.
    // Adding 1 before rounding keeps the bound at or above that limit: a = 5.4 with dmin = 1 gives
    // 6.4, rounded to 6.
    const int H = static_cast<int>(fortran_io::nint(cell.Cell_Len[0] / dmin + 1.0f));
    const int K = static_cast<int>(fortran_io::nint(cell.Cell_Len[1] / dmin + 1.0f));
    const int L = static_cast<int>(fortran_io::nint(cell.Cell_Len[2] / dmin + 1.0f));
    const IVec3 P = ivec(p), U = ivec(u);
    // Plane normals are reciprocal vectors, hence mode "R". In Cartesian components the plain dot
    // product below is valid for oblique cells too.
    const Vec3 pc = CM::Cart_Vector("R", {p[0], p[1], p[2]}, cell);
    const float lp = length(pc);
    std::ostream& log = calc.log();
    log << " " << '\n' << t1 << '\n' << t2 << '\n' << rule << '\n' << " " << '\n';
    const std::string head = " => List of planes intersecting (" + ints(P, 3) + ") at the zone axis: [" + ints(U, 3) + "]";
    log << '\n' << head << '\n';
    con.line("");
    con.line(head);
    int n = 0;
    // Starting h at 0 means that, for nonzero h, just one of Q and -Q is visited. With h = 0 both
    // are, and their angles with P add up to 180.
    for (int h = 0; h <= H; ++h)
      for (int k = K; k >= -K; --k)
        for (int l = L; l >= -L; --l) {
          const IVec3 Q{h, k, l};
          if (h == 0 && k == 0 && l == 0) continue;
          // A multiple such as (2 2 0) has the same normal as (1 1 0) and would repeat its angle.
          if (!MG::Co_Prime(Q)) continue;
          // The zone test works on integers, before the costlier Cartesian conversion, and so
          // needs no rounding tolerance.
          const IVec3 w = M3::Cross_Product_In(P, Q);
          if (!MG::Co_Linear_I(w, U, 3)) continue;
          const Vec3 qc = CM::Cart_Vector("R", {float(h), float(k), float(l)}, cell);
          const float lq = length(qc);
          // Protects the division below. A given plane of (0 0 0) has zero length, so it lists
          // nothing.
          if (lp < 1e-12f || lq < 1e-12f) continue;
          float c = (pc[0] * qc[0] + pc[1] * qc[1] + pc[2] * qc[2]) / lp / lq;
          // Rounding can push the cosine of parallel normals slightly past 1, outside the domain
          // of the arc cosine.
          c = std::clamp(c, -1.0f, 1.0f);
          // The listed angle is the supplement of the angle between the two normals: normals 60
          // degrees apart are shown as 120. The range typed by the user is compared with this
          // value.
          const float angle = 180.0f - MG::Acosd_sp(c);
          if (angle >= ang[0] && angle <= ang[1]) {
            ++n;
            const std::string l1 =
                "    #" + write_I(n, 5) + "  (hkl):" + ints(Q, 4) + "  Angle:" + write_F(angle, 9, 3) + " degrees";
            con.line(l1);
            log << l1 << '\n';
          }
        }
    con.free(" ");
    con.pause();
  }
}

// Shows the cell that results from new axes written in terms of a, b and c. The result stays in a
// local variable and geom_cell is not changed, so successive transformations all start from the
// same cell and do not accumulate.
void Basis_Change_Cell(Calculator& calc) {
  Console& con = calc.con;
  const char* title = "     Basis change matrix => get new unit cell parameters";
  const char* rule = " ==========================================================";
  while (true) {
    title_block(con, Title8, {title}, rule);
    if (!need_cell(calc)) return;
    con.prompt(" => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b: ");
    // Lowering the case lets 2A+B match the symbols a, b and c passed to the parser.
    const std::string t = text::lower(text::strip(con.read_text(80)));
    if (t.empty()) return;
    SU::Mat3 m{};
    SU::Get_Mat_From_Symb(t, m, {'a', 'b', 'c'});
    if (SU::Err_String) {
      con.line(" => " + text::rtrim(SU::Err_String_Message));
      con.pause();
      continue;
    }
    // A zero determinant means the new axes are coplanar and enclose no volume, as with a,b,a+b.
    // The absolute value lets a change of handedness through. The example in the prompt,
    // 2a+b,c,-b, has determinant 2, so its cell has twice the volume.
    if (std::fabs(M3::Determ_A_R(m)) < 1e-5f) {
      con.line(" -> The transformation " + t + " has a singular matrix: no new cell ... retry!");
      con.pause();
      continue;
    }
    std::ostream& log = calc.log();
    log << " " << '\n' << title << '\n' << rule << '\n' << " " << '\n';
    std::vector<std::string> out{" => Matrix corresponding to trasformation: " + t};
    for (const auto& row : m) out.push_back(std::string(9, ' ') + write_F(row[0], 9, 5) + write_F(row[1], 9, 5) +
                                            write_F(row[2], 9, 5));
    for (const auto& l : out) log << l << '\n';
    for (const auto& l : out) con.line(l);
    Cell_Type cell;
    CM::Change_Setting_Cell(calc.geom_cell, m, cell);
    for (const char* l : {"", " ============================", " => New metric information <=",
                          " ============================"}) {
      con.line(l);
      log << l << '\n';
    }
    CM::Write_Crystal_Cell(cell, con.out());
    CM::Write_Crystal_Cell(cell, log);
    con.free(" ");
    con.pause();
  }
}

// Builds a rotated frame u, v, w from the Euler angles, then asks for one direct and one
// reciprocal vector and gives the angles of each with the three axes. A blank line at any prompt
// returns to the menu.
void Euler_Frame_Angles(Calculator& calc) {
  Console& con = calc.con;
  const char* t1 = "           Enter Euler angles to get new Cartesian system u,v,w";
  const char* t2 = "    Calculate the angles of u,v,w with a direct and a reciprocal directions";
  const std::string rule = "    " + std::string(71, '=');
  while (true) {
    title_block(con, "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", {t1, t2}, rule);
    if (!need_cell(calc)) return;
    std::vector<float> e;
    Answer r = ask_values(con, " => Enter the Angles Chi, Phi, Theta (<cr> for exit): ", 3, false, e,
                          " -> Error in the angles ... retry!");
    if (r == Answer::Exit) return;
    if (r == Answer::Error) continue;
    std::ostream& log = calc.log();
    log << " " << '\n' << t1 << '\n' << t2 << '\n' << rule << '\n' << " " << '\n';
    // The angles are in degrees and follow the order of the prompt: Chi, Phi, Theta.
    const float cc = MG::Cosd_sp(e[0]), sc = MG::Sind_sp(e[0]);
    const float cp = MG::Cosd_sp(e[1]), sp = MG::Sind_sp(e[1]);
    const float ct = MG::Cosd_sp(e[2]), st = MG::Sind_sp(e[2]);
    // u, v and w are the columns of the product Rz(Phi) Ry(Theta) Rz(Chi), so they are orthogonal
    // unit vectors. All angles zero give the Cartesian axes themselves; Theta = 90 with the others
    // zero gives u = (0, 0, -1), v = (0, 1, 0), w = (1, 0, 0).
    const Vec3 u{cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc};
    const Vec3 v{-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc};
    const Vec3 w{cp * st, sp * st, ct};
    const std::vector<std::string> frame{" => The unit vectors of the reference system <u,v,w>,",
                                         "    given in the Standard Cartesian system, are:",
                                         " => u =(" + reals(u, 10, 5) + ")", " => v =(" + reals(v, 10, 5) + ")",
                                         " => w =(" + reals(w, 10, 5) + ")"};
    for (const auto& l : frame) con.line(l);
    for (const auto& l : frame) log << l << '\n';
    // The mode string is handed to Cart_Vector, so the same steps serve both spaces; direct
    // selects the wording.
    for (const char* mode : {"D", "R"}) {
      const bool direct = mode[0] == 'D';
      std::vector<float> h;
      // Repeats the question after bad input or a null vector, so the Euler angles need not be
      // typed again.
      while (true) {
        r = ask_values(con,
                       direct ? " => Enter the components of a direct space vector (<cr> for exit): "
                              : " => Enter the components of a reciprocal space vector (<cr> for exit): ",
                       3, false, h, " -> Error in the components ... retry!");
        if (r == Answer::Exit) return;
        if (r == Answer::Ok) {
          // The length is tested after conversion to Cartesian axes, since it is this length that
          // divides the components below.
          if (length(CM::Cart_Vector(mode, {h[0], h[1], h[2]}, calc.geom_cell)) >= 1e-5f) break;
          con.line(" -> One of the directions is [0 0 0] ... retry!");
          con.pause();
        }
      }
      const Vec3 ec = CM::Cart_Vector(mode, {h[0], h[1], h[2]}, calc.geom_cell);
      const float le = length(ec);
      const Vec3 n{ec[0] / le, ec[1] / le, ec[2] / le};
      std::vector<std::string> out{" => The angles of the direction [" + reals({h[0], h[1], h[2]}, 10, 5) +
                                   (direct ? "] with vectors u,v & w are:" : "]* with vectors u,v & w are:")};
      const char* labels[] = {"    Angle(u,h) =", "    Angle(v,h) =", "    Angle(w,h) ="};
      const Vec3* axes[] = {&u, &v, &w};
      for (int k = 0; k < 3; ++k) {
        const Vec3& a = *axes[k];
        // Both vectors have unit length, so their dot product is the cosine itself; the clamp
        // absorbs rounding before the arc cosine.
        const float c = std::clamp(a[0] * n[0] + a[1] * n[1] + a[2] * n[2], -1.0f, 1.0f);
        const float ang = MG::Acosd_sp(c);
        // The value labelled Complementary is 180 minus the angle, which is the angle with the
        // reversed direction: 60 is paired with 120.
        out.push_back(labels[k] + write_F(ang, 10, 5) + " Complementary:" + write_F(180.0f - ang, 10, 5));
      }
      for (const auto& l : out) con.line(l);
      if (!direct) con.line(" ");
      for (const auto& l : out) log << l << '\n';
      if (!direct) log << " " << '\n';
    }
    con.pause();
  }
}

}  // namespace TELK_Calculator
