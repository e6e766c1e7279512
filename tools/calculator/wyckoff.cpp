// Wyckoff checker: the special positions of a group derived from its
// operators and compared with the tabulated ones.  No menu offers it.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "platform/os.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_detail.h"

namespace TELK_Calculator {

namespace CS = TELK_Crystallographic_Symmetry;
namespace ST = TELK_Symmetry_Tables;
namespace MG = TELK_Math_General;
namespace M3 = TELK_Math_3D;
using detail::lines;
using detail::report;

namespace {

struct Candidate {
  Vec3 p{};
  Vec3 c{};
  IVec3 ip{};
};

float frac(float x) {
  float r = std::fmod(x + 10.0f, 1.0f);
  if (r < 0.0f) r += 1.0f;
  return r;
}
Vec3 frac(const Vec3& v) { return {frac(v[0]), frac(v[1]), frac(v[2])}; }

int free_count(const IVec3& ip) { return int(ip[0] != 0) + int(ip[1] != 0) + int(ip[2] != 0); }

// Every free coordinate gets the value 0 and the coefficient 1; a single
// free coordinate becomes its own parameter.
void Normalise_Fixed_Point(Candidate& k) {
  for (int i = 0; i < 3; ++i)
    if (k.ip[i] != 0) {
      k.p[i] = 0.0f;
      k.c[i] = 1.0f;
    }
  if (free_count(k.ip) == 1)
    for (int i = 0; i < 3; ++i)
      if (k.ip[i] != 0) k.ip[i] = i + 1;
}

Candidate Parse_Wyckoff_Text(const std::string& text) {
  CS::IMat3 rot{};
  Vec3 tr{};
  CS::Read_Xsym(text::rtrim(text), 1, rot, tr);
  Candidate k;
  k.p = tr;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (rot[i][j] != 0) {
        k.ip[i] = j + 1;
        k.c[i] = static_cast<float>(rot[i][j]);
      }
  return k;
}

std::string text_of(const Candidate& k) {
  std::string s;
  CS::Get_String_Resolv(k.p, k.c, k.ip, s);
  return text::strip(s);
}

struct Derived {
  CS::Wyckoff_Block_Type list;
  bool full = false;
};

bool in_orbits(const Derived& d, const std::string& s) {
  for (int n = 0; n < d.list.Num_Orbits; ++n) {
    const auto& o = d.list.Orbits[static_cast<std::size_t>(n)];
    for (int i = 0; i < o.Num_Images; ++i)
      if (text::strip(o.Images[static_cast<std::size_t>(i)]) == s) return true;
  }
  return false;
}

bool represented(const Derived& d, const Space_Group_Type& g, const Candidate& k, const std::string& s) {
  if (in_orbits(d, s)) return true;
  const int nfree = free_count(k.ip);
  for (int l = 0; l < g.Num_Lat; ++l) {
    const Vec3& L = g.Latt_trans[static_cast<std::size_t>(l)];
    Candidate t = k;
    t.p = frac({k.p[0] + L[0], k.p[1] + L[1], k.p[2] + L[2]});
    Normalise_Fixed_Point(t);
    if (in_orbits(d, text_of(t))) return true;
    if (nfree > 0) {
      Candidate m = k;
      m.p = frac({L[0] - k.p[0], L[1] - k.p[1], L[2] - k.p[2]});
      for (float& c : m.c) c = -c;
      if (in_orbits(d, text_of(m))) return true;
      if (nfree == 1) {
        Normalise_Fixed_Point(m);
        if (in_orbits(d, text_of(m))) return true;
      }
    }
  }
  if (nfree == 0) return false;
  Candidate kn = k;
  Normalise_Fixed_Point(kn);
  for (int l = 0; l < g.Num_Lat; ++l) {
    const Vec3& L = g.Latt_trans[static_cast<std::size_t>(l)];
    const Vec3 pp = frac({k.p[0] + L[0], k.p[1] + L[1], k.p[2] + L[2]});
    for (int n = 0; n < d.list.Num_Orbits; ++n) {
      const auto& o = d.list.Orbits[static_cast<std::size_t>(n)];
      for (int i = 0; i < o.Num_Images; ++i) {
        const Candidate q = Parse_Wyckoff_Text(o.Images[static_cast<std::size_t>(i)]);
        bool fixed_equal = MG::Equal_Vector_I(q.ip, kn.ip, 3);
        for (int x = 0; x < 3 && fixed_equal; ++x)
          if (kn.ip[x] == 0 && std::fabs(q.p[x] - pp[x]) > 1e-4f) fixed_equal = false;
        if (fixed_equal) return true;
        bool same_free = true;
        for (int x = 0; x < 3; ++x)
          if ((q.ip[x] != 0) != (kn.ip[x] != 0)) same_free = false;
        if (same_free && MG::Equal_Vector_R(q.p, pp, 3)) return true;
      }
    }
  }
  return false;
}

void append(Calculator& calc, Derived& d, const Space_Group_Type& g, const std::string& s) {
  if (d.list.Num_Orbits >= 26) {
    if (!d.full) calc.con.line(" -> More than 26 special positions: the further ones are not listed");
    d.full = true;
    return;
  }
  auto& o = d.list.Orbits[static_cast<std::size_t>(d.list.Num_Orbits)];
  o = CS::Wyckoff_Orbit_Entry{};
  for (auto& t : o.Images) t = std::string(40, ' ');
  o.Aux_Text = std::string(40, ' ');
  int n = 0;
  CS::Wyckoff_Orbit(g, text::fit(s, 40), n, o.Images);
  o.Num_Images = std::min(n, 48);
  o.Multiplicity = g.Num_Lat * o.Num_Images;
  ++d.list.Num_Orbits;
}

void fixed_points(Calculator& calc, Derived& d, const Space_Group_Type& g) {
  for (int k = 2; k <= g.General_Multip; ++k) {
    const auto& op = g.SymOp[static_cast<std::size_t>(k - 1)];
    std::string symb;
    CS::Symmetry_Symbol_Op(op, symb);
    symb = text::ltrim(symb);
    if (symb.empty() || std::string("tabcdng").find(symb[0]) != std::string::npos ||
        symb.find('(') != std::string::npos)
      continue;
    CS::IMat3 w = op.Rot;
    for (int i = 0; i < 3; ++i) w[i][i] -= 1;
    for (int t = 0; t <= 1; ++t)
      for (int u = 0; u <= 1; ++u)
        for (int v = 0; v <= 1; ++v) {
          const Vec3 b{-(op.Tr[0] + t), -(op.Tr[1] + u), -(op.Tr[2] + v)};
          Candidate c;
          M3::Init_Err_Math3D();
          M3::Resolv_Sist_3x3(w, b, c.p, c.c, c.ip);
          if (M3::Err_Math3D) continue;
          c.p = frac(c.p);
          bool dbl = false;
          for (float x : c.c)
            if (std::fabs(x) > 0.0f && std::fabs(x) < 1.0f) dbl = true;
          if (dbl)
            for (float& x : c.c) x *= 2.0f;
          Normalise_Fixed_Point(c);
          const std::string s = text_of(c);
          if (!represented(d, g, c, s)) append(calc, d, g, s);
        }
  }
}

void points_on_lines(Calculator& calc, Derived& d, const Space_Group_Type& g) {
  const int found = d.list.Num_Orbits;
  for (int n = 0; n < found; ++n) {
    const auto& o = d.list.Orbits[static_cast<std::size_t>(n)];
    if (o.Multiplicity == 1 || o.Num_Images < 1) continue;
    const Candidate line = Parse_Wyckoff_Text(o.Images[0]);
    if (free_count(line.ip) != 1) continue;
    const int multiplicity = o.Multiplicity;
    int f = 0;
    while (line.ip[f] == 0) ++f;
    for (int s = 0; s <= 7; ++s) {
      Vec3 pt = line.p;
      pt[f] = static_cast<float>(s) * 0.125f;
      int stab = 0;
      for (const auto& op : g.SymOp) {
        if (&op - g.SymOp.data() >= g.General_Multip) break;
        if (MG::Equal_Vector_R(frac(CS::ApplySO(op, pt)), frac(pt), 3)) ++stab;
      }
      if (stab == 0 || g.General_Multip / stab >= multiplicity) continue;
      const Candidate point{pt, {0, 0, 0}, {0, 0, 0}};
      const std::string t = text_of(point);
      bool drop = in_orbits(d, t);
      for (int l = 0; l < g.Num_Lat && !drop; ++l) {
        const Vec3& L = g.Latt_trans[static_cast<std::size_t>(l)];
        const Candidate q{frac({pt[0] + L[0], pt[1] + L[1], pt[2] + L[2]}), {0, 0, 0}, {0, 0, 0}};
        drop = in_orbits(d, text_of(q));
      }
      if (!drop) append(calc, d, g, t);
    }
  }
}

}  // namespace

TELK_Crystallographic_Symmetry::Wyckoff_Block_Type Derive_Wyckoff_List(Calculator& calc,
                                                                         const Space_Group_Type& group) {
  Derived d;
  fixed_points(calc, d, group);
  points_on_lines(calc, d, group);
  return d.list;
}

void Derive_Wyckoff_Positions(Calculator& calc, const Space_Group_Type& group) {
  Derived d;
  d.list = Derive_Wyckoff_List(calc, group);
  std::ostringstream text_out;
  if (d.list.Num_Orbits != group.Wyckoff_Block.Num_Orbits) {
    CS::Write_Wyckoff(group.Wyckoff_Block, group.HM_Symbol, &text_out);
    CS::Write_Wyckoff(d.list, group.HM_Symbol, &text_out);
  }
  std::string error;
  if (!platform::replace_file("Wyckoff_Positions.inf", text_out.str(), &error))
    report(calc.con, " -> The file Wyckoff_Positions.inf cannot be written: " + error);
  calc.log() << text_out.str();
}

namespace {
const char* const Title = "     GENERAL CRYSTALLOGRAPHY CALCULATOR ";
}

void Wyckoff_Information_Screen(Calculator& calc) {
  Console& con = calc.con;
  ST::Set_Spgr_Info();
  Space_Group_Type sg;
  auto screen = [&] {
    con.clear();
    lines(con, {" ", Title, " ", "             Wyckoff Information ", "        ===========================", " ", " "});
  };
  if (!detail::next_group(con, screen, 40, sg)) return;
  Derive_Wyckoff_Positions(calc, sg);
  con.line("");
  con.pause();
}

void Wyckoff_Information_Batch(Calculator& calc) {
  Console& con = calc.con;
  ST::Set_Spgr_Info();
  con.clear();
  lines(con, {" ", Title, " ", "             Wyckoff Information ", "         ===========================", " "});
  calc.log() << " " << '\n' << "             Wyckoff Information " << '\n' << "         ===========================" << '\n'
             << " " << '\n';
  con.line(" ");
  std::ifstream in("itgen.spg");
  if (!in) {
    lines(con, {" ", " The file ITGEN.SPG is not present or some problems are present", " "});
    return;
  }
  std::string l;
  Space_Group_Type sg;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    l = text::fit(l, 40);
    if (l.compare(0, 4, "SPGR") != 0) continue;
    const std::string symbol = l.substr(11, 29);
    con.line(" Grupo Espacial: " + text::fit(symbol, 40));
    if (!detail::build_group(text::strip(symbol), sg)) {
      con.line(text::rtrim(CS::Symm_Error_Text));
      continue;
    }
    Derive_Wyckoff_Positions(calc, sg);
  }
  con.line("");
  con.pause();
}

}  // namespace TELK_Calculator
