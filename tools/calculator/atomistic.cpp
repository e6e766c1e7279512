// Atomistic menu: multiplicity of a position, the loaded structure and its
// ionic dipole moment and polarisation.
#include <cmath>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "platform/os.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;
namespace SF = TELK_Structure_Files;
namespace SU = TELK_String_Utilities;
using detail::lines;
using detail::report;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

const char* const Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";
const char* const No_Structure = " => A CIF or TKR file must read before using this option! ";

void menu_screen(Console& con) {
  con.clear();
  lines(con, {" ", Title, " ", "     Atomistic Calculations ", " ==============================", " ", " ",
              " [0] Back...", " ", " [1] Multiplicity of an atom position",
              " [2] Read a TKR or CIF file to load a crystal structure", " [3] Show current structure information",
              " [4] Calculate Ionic Dipolar moment & polarisation of a symmetrized single unit cell", " "});
  con.prompt(" OPTION: ");
}

void heading(Console& con, const char* task) {
  con.clear();
  lines(con, {" ", Title, " ", "     Atomistic Calculations ", " ================================", task, " "});
}
void log_heading(Calculator& calc, const char* task) {
  calc.log() << " " << '\n' << "     Atomistic Calculations " << '\n' << " ================================" << '\n'
             << task << '\n' << " " << '\n';
}

void no_structure(Console& con) {
  con.line("");
  con.line(No_Structure);
  con.line("");
  con.pause();
}

void compute_charges(Loaded_Structure& s) {
  s.Positive_Charge = 0.0f;
  s.Negative_Charge = 0.0f;
  for (int i = 0; i < s.Atoms.Natoms; ++i) {
    const auto& a = s.Atoms.Atoms[static_cast<std::size_t>(i)];
    if (a.Charge > 0.01f) s.Positive_Charge += static_cast<float>(a.Mult) * a.Charge;
    else s.Negative_Charge += static_cast<float>(a.Mult) * std::fabs(a.Charge);
  }
}

}  // namespace

void Atomistic_Menu(Calculator& calc) {
  detail::menu_loop(calc, menu_screen,
                    {{"1 ", Position_Multiplicity_Option}, {"2 ", Load_Structure_Option}, {"3 ", Show_Structure_Option},
                     {"4 ", Ionic_Polarisation}});
}

void Load_Structure_Option(Calculator& calc) {
  Console& con = calc.con;
  const char* task = " Reading a TKR or CIF file ...";
  while (true) {
    heading(con, task);
    con.prompt(" => Enter the full name of the file: ");
    const std::string name = text::strip(con.read_text(256));
    if (name.empty()) return;
    log_heading(calc, task);
    std::string kind;
    if (name.find(".cif") != std::string::npos) kind = "CIF";
    else if (name.find(".tkr") != std::string::npos) kind = "TKR";
    else {
      report(con, " => Illegal File name: " + name);
      continue;
    }
    if (!platform::file_exists(name)) {
      report(con, " => File: " + name + "  does not exist!");
      continue;
    }
    // Read into a fresh record so that a failed read leaves the loaded one.
    Loaded_Structure fresh;
    const std::string mode = kind == "CIF" ? "cif" : "tkr";
    SF::Read_Xtal_Structure(name, fresh.Cell, fresh.SpG, fresh.Atoms, &mode);
    if (SF::Err_XtalFile) {
      report(con, SF::Err_XtalFile_Mess);
      continue;
    }
    fresh.Structure_Loaded = true;
    compute_charges(fresh);
    calc.structure = std::move(fresh);
    con.line(" => File: " + name + " successfully read!");
    con.pause();
    return;
  }
}

void Show_Structure_Option(Calculator& calc) {
  Console& con = calc.con;
  const char* task = " Showing Cell, Space Group and Atom positions ...";
  heading(con, task);
  const Loaded_Structure& s = calc.structure;
  if (!s.Structure_Loaded) {
    no_structure(con);
    return;
  }
  log_heading(calc, task);
  std::ostream& log = calc.log();
  log << '\n' << " => UNIT CELL information: " << '\n' << '\n';
  con.line("");
  con.line(" => UNIT CELL information: ");
  con.line("");
  CM::Write_Crystal_Cell(s.Cell, con.out());
  CM::Write_Crystal_Cell(s.Cell, log);
  con.pause();
  con.clear();
  con.line("");
  con.line(" => SPACE GROUP information: ");
  con.line("");
  CS::Write_SpaceGroup(s.SpG, &con.out(), true);
  CS::Write_SpaceGroup(s.SpG, &log, true);
  con.pause();
  con.clear();
  con.line("");
  con.line(" => ATOMS information: ");
  con.line("");
  TELK_Atoms::Write_Atom_List(s.Atoms, 1, &con.out());
  TELK_Atoms::Write_Atom_List(s.Atoms, 1, &log);
  const std::string totals = "\n => Total positive charge per unit cell: " + write_F(s.Positive_Charge, 12, 4) +
                             "\n => Total negative charge per unit cell: " + write_F(s.Negative_Charge > 0.0f ? -s.Negative_Charge : 0.0f, 12, 4) +
                             "\n";
  con.out() << totals << '\n';
  log << totals << '\n';
  con.pause();
}

void Position_Multiplicity_Option(Calculator& calc) {
  Console& con = calc.con;
  Space_Group_Type sg;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", Title, " ", "     Space Groups Information ", " ================================", " ", " "});
  };
  while (detail::next_group(con, screen, 30, sg)) {
    while (true) {
      con.clear();
      lines(con, {" ", "       GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Multiplicity and Occupancy of Position ",
                  "   ===========================================", " ", " "});
      con.prompt(" Position: ");
      const std::string p = text::strip(con.read_text(30));
      if (p.empty()) break;
      calc.log() << " " << '\n' << "     Multiplicity and Occupancy of Position " << '\n'
                 << "   ===========================================" << '\n' << " " << '\n';
      std::vector<float> r(30);
      std::vector<int> iv(30);
      int n = 0;
      SU::GETNUM(p, r, iv, n);
      if (n != 3) continue;  // not a position: asked again
      const int m = CS::Get_Multip_Pos({r[0], r[1], r[2]}, sg);
      const float occ = static_cast<float>(m) / static_cast<float>(sg.General_Multip);
      con.line(" ");
      con.line(" Multiplicity: " + write_I(m, 4) + "     Occupancy(SHELX/Zandrovi) proportional to: " +
               write_F(occ, 7, 4));
      con.pause();
    }
  }
}

// ---- Ionic polarisation.

float Vector_Angle(Console& con, const Vec3& u, const Vec3& v, bool& ok) {
  const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const float lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  ok = lu >= 1e-5f && lv >= 1e-5f;
  if (!ok) {
    con.line(" -> One of the directions is [0 0 0] ... retry!");
    con.pause();
    return 0.0f;
  }
  float c = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / lu / lv;
  c = std::clamp(c, -1.0f, 1.0f);
  return TELK_Math_General::Acosd_sp(c);
}

namespace {

// One point of the symmetrised cell and its share of the atom's charge.
struct Point {
  Vec3 x;
  float Effective_Charge;
};

// The orbit of one atom with its copies on the cell boundary, each point
// with its share of the charge q.
std::vector<Point> symmetrised_points(const Vec3& x, float q, const Space_Group_Type& sg) {
  std::vector<Vec3> orbit(static_cast<std::size_t>(std::max(sg.General_Multip, 1)) + 1);
  int m = 0;
  CS::Get_Orbit(x, sg, m, orbit);
  std::vector<Point> orb, added;
  for (int i = 0; i < m; ++i) {
    const Vec3 p = orbit[static_cast<std::size_t>(i)];
    const bool zx = std::fabs(p[0]) < 1e-5f, zy = std::fabs(p[1]) < 1e-5f, zz = std::fabs(p[2]) < 1e-5f;
    const int nz = int(zx) + int(zy) + int(zz);
    const float share = nz == 3 ? q / 8.0f : nz == 2 ? q / 4.0f : nz == 1 ? q / 2.0f : q;
    orb.push_back({p, share});
    auto add = [&](float a, float b, float c) { added.push_back({{a, b, c}, share}); };
    if (nz == 3) {
      add(1, 0, 0), add(0, 1, 0), add(0, 0, 1), add(1, 1, 0), add(1, 0, 1), add(0, 1, 1), add(1, 1, 1);
    } else if (zx && zy) {
      add(p[0] + 1, p[1], p[2]), add(p[0], p[1] + 1, p[2]), add(p[0] + 1, p[1] + 1, p[2]);
    } else if (zx && zz) {
      add(p[0] + 1, p[1], p[2]), add(p[0], p[1], p[2] + 1), add(p[0] + 1, p[1], p[2] + 1);
    } else if (zy && zz) {
      add(p[0], p[1] + 1, p[2]), add(p[0], p[1], p[2] + 1), add(p[0], p[1] + 1, p[2] + 1);
    } else if (zx) {
      add(p[0] + 1, p[1], p[2]);
    } else if (zy) {
      add(p[0], p[1] + 1, p[2]);
    } else if (zz) {
      add(p[0], p[1], p[2] + 1);
    }
  }
  orb.insert(orb.end(), added.begin(), added.end());
  return orb;
}

std::string vec_text(const Vec3& v, int w, int d) { return write_F(v[0], w, d) + write_F(v[1], w, d) + write_F(v[2], w, d); }

Vec3 length_of(const Vec3& v, float& len) {
  len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return v;
}

}  // namespace

void Ionic_Polarisation(Calculator& calc) {
  Console& con = calc.con;
  const char* rule = " =======================================================================";
  const char* task = " Calculating the ionic polarisation of a single symmetrized unit cell...";
  con.clear();
  lines(con, {" ", "               GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "                     Atomistic Calculations ",
              rule, task, " "});
  const Loaded_Structure& s = calc.structure;
  if (!s.Structure_Loaded) {
    no_structure(con);
    return;
  }
  for (int i = 0; i < s.Atoms.Natoms; ++i)
    if (std::fabs(s.Atoms.Atoms[static_cast<std::size_t>(i)].Charge) <= 0.001f) {
      report(con, " => Calculation of P impossible. No charges have been provided! ");
      return;
    }
  std::ostream& log = calc.log();
  log << " " << '\n' << "                     Atomistic Calculations " << '\n' << rule << '\n' << task << '\n'
      << " " << '\n';
  auto both = [&](const std::string& l) {
    con.line(l);
    log << l << '\n';
  };
  // Charge-weighted sums of the positive and of the other points.
  Vec3 sp{}, sn{};
  double qp = 0.0, qn = 0.0;
  for (int i = 0; i < s.Atoms.Natoms; ++i) {
    const auto& a = s.Atoms.Atoms[static_cast<std::size_t>(i)];
    const auto pts = symmetrised_points(a.Coord, a.Charge, s.SpG);
    std::string lab = text::rtrim(a.Label) + ",  Charge: ";
    lab = lab.size() >= 15 ? lab.substr(0, 15) : std::string(15 - lab.size(), ' ') + lab;
    const int Modified_Multiplicity = static_cast<int>(pts.size());
    both(" => Atom: " + lab + write_F(a.Charge, 8, 2) + "     Modified Multiplicity:" + write_I(Modified_Multiplicity, 3));
    Vec3 avg{};
    for (const auto& p : pts) {
      both(" => (x,y,z): " + vec_text(p.x, 9, 5) + "  Qeff=" + write_F(p.Effective_Charge, 9, 5));
      Vec3& sum = p.Effective_Charge > 1e-5f ? sp : sn;
      for (int k = 0; k < 3; ++k) {
        sum[k] += std::fabs(p.Effective_Charge) * p.x[k];
        avg[k] += p.x[k] - 0.5f;
      }
      (p.Effective_Charge > 1e-5f ? qp : qn) += std::fabs(p.Effective_Charge);
    }
    for (float& c : avg) c /= static_cast<float>(pts.size());
    both("    Average of vector positions w.r.to (1/2,1/2,1/2): (" + vec_text(avg, 10, 5) + " )");
  }
  if (qp <= 1e-5 || qn <= 1e-5) {
    report(con, qp <= 1e-5 ? " -> No positive charge in the cell: the dipole moment is not defined"
                           : " -> No negative charge in the cell: the dipole moment is not defined");
    return;
  }
  if (std::fabs(qp - qn) > 1e-3 * std::max(qp, qn))
    both(" -> Warning: the cell is not neutral (Q+ = " + write_F(qp, 10, 4) + ", Q- = " + write_F(qn, 10, 4) +
         "): the dipole depends on the origin");
  Vec3 cp{}, cn{}, dc{}, d{};
  for (int k = 0; k < 3; ++k) {
    cp[k] = static_cast<float>(sp[k] / qp);
    cn[k] = static_cast<float>(sn[k] / qn);
    dc[k] = cp[k] - cn[k];
    d[k] = static_cast<float>(qp) * dc[k];
  }
  Vec3 D = CM::Cart_Vector("D", d, s.Cell);
  for (float& c : D)
    if (std::fabs(c) <= 1e-4f) c = 0.0f;
  float F = 0.0f;
  length_of(D, F);
  Vec3 u{0, 0, 1};
  if (F > 1e-5f) u = {D[0] / F, D[1] / F, D[2] / F};
  float dist = 0.0f;
  length_of(CM::Cart_Vector("D", dc, s.Cell), dist);
  const float P = 1602.1765f * F / s.Cell.Cell_Vol;
  const double moment = 1.6021766e-29 * static_cast<double>(F);
  both("");
  both(" => Geometric centre of Q+ (fract. coordinates)       :(" + vec_text(cp, 8, 4) + " )");
  both(" => Geometric centre of Q- (fract. coordinates)       :(" + vec_text(cn, 8, 4) + " )");
  both(" => Distance between  Q+  and  Q- (Angstrom)          : " + write_F(dist, 8, 4));
  both(" => Ionic Dipolar Moment/UnitCell  (Coulomb.Metre)    :  " + fortran_io::write_G(moment, 11, 4));
  both(" => Ionic Dipolar Moment/UnitCell  (electron.Angstrom): " + write_F(F, 8, 4));
  both(" => Cartesian Dipolar Moment vector(electron.Angstrom):(" + vec_text(D, 8, 4) + " )");
  both(" => Ionic Polarization/UnitVolume  (uCoulomb/cm^2)    : " + write_F(P, 8, 4));
  both(" => Cartesian Polarization vector  (uCoulomb/cm^2)    :(" + vec_text({P * u[0], P * u[1], P * u[2]}, 8, 4) +
       " )");
  if (F > 1e-5f) {
    const char* names[] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
      Vec3 axis{};
      axis[static_cast<std::size_t>(k)] = 1.0f;
      bool ok = false;
      const float ang = Vector_Angle(con, CM::Cart_Vector("D", axis, s.Cell), D, ok);
      if (ok)
        both(std::string(" => Angle of Polarisation vector with ") + names[k] + "-axis          :" +
             write_F(ang, 7, 1) + " degrees");
    }
  }
  con.pause();
}

}  // namespace TELK_Calculator
