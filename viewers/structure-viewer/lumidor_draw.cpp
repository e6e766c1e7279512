// The frame of lumidor: projection, light, rotation about the view centre,
// cell, axes, atoms, bonds, moments and polyhedra from display lists.
#include "viewers/structure-viewer/lumidor_draw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"

namespace lumidor {

namespace {

template <class F>
void lattice(const std::array<float, 6>& b, int lo, int hi, F&& f) {
  const auto X = Translations(b[0], b[1], lo, hi), Y = Translations(b[2], b[3], lo, hi), Z = Translations(b[4], b[5], lo, hi);
  for (int i = X[0]; i <= X[1]; ++i)
    for (int j = Y[0]; j <= Y[1]; ++j)
      for (int k = Z[0]; k <= Z[1]; ++k) f(Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
}
Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

unsigned new_list(unsigned& id) {
  if (id == 0) id = glGenLists(1);
  return id;
}

GLUquadric* quadric(bool inside) {
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricOrientation(q, inside ? GLU_INSIDE : GLU_OUTSIDE);
  return q;
}

// ---- Unit primitives
// The sphere and the bond cylinder are the shapes of GLU's quadrics (the same
// slices and stacks), kept as vertex lists.  An atom's or a bond's list holds
// every copy in the box as one batch of triangles placed where it is drawn:
// tens of thousands of copies are then a few draws a frame, not one draw
// (and a matrix change) each.

// Unit normals of the sphere as one triangle strip, stack after stack from
// the +z pole (counterclockwise from outside); the radius scales them to
// positions.
std::vector<Vec3> sphere_strip(int slices, int stacks) {
  const double pi = 3.14159265358979;
  auto at = [&](int i, int j) {  // stack i from the +z pole, slice j
    const double th = pi * i / stacks, ph = 2 * pi * j / slices;
    return Vec3{static_cast<float>(std::sin(th) * std::cos(ph)), static_cast<float>(std::sin(th) * std::sin(ph)),
                static_cast<float>(std::cos(th))};
  };
  std::vector<Vec3> v;
  for (int i = 0; i < stacks; ++i) {
    if (i > 0) v.push_back(v.back()), v.push_back(at(i, 0));  // two degenerate triangles join the stacks
    for (int j = 0; j <= slices; ++j) v.push_back(at(i, j)), v.push_back(at(i + 1, j));
  }
  return v;
}

// Along +x from 0 to 1, of the given radius, closed by two disks;
// counterclockwise from outside as the sphere, so that both can be drawn
// with their back faces culled.  Triangles, as normal and position pairs.
std::vector<std::array<Vec3, 2>> cylinder_triangles(double radius, int slices, int stacks) {
  const double pi = 3.14159265358979;
  const float r = static_cast<float>(radius);
  const int n = std::max(slices, 2), m = std::max(stacks, 1);
  auto ring = [&](int j) {
    const double ph = 2 * pi * j / n;
    return Vec3{0, static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph))};
  };
  std::vector<std::array<Vec3, 2>> t;
  auto put = [&t](const Vec3& normal, const Vec3& p) { t.push_back({normal, p}); };
  for (int j = 0; j < n; ++j) {
    const Vec3 u = ring(j), v = ring(j + 1);
    for (int k = 0; k < m; ++k) {
      const float x0 = static_cast<float>(k) / m, x1 = static_cast<float>(k + 1) / m;
      const Vec3 a{x0, u[1] * r, u[2] * r}, b{x1, u[1] * r, u[2] * r}, c{x1, v[1] * r, v[2] * r}, d{x0, v[1] * r, v[2] * r};
      put(u, a), put(v, c), put(u, b);
      put(u, a), put(v, d), put(v, c);
    }
    const Vec3 left{-1, 0, 0}, right{1, 0, 0};
    put(left, {0, 0, 0}), put(left, {0, v[1] * r, v[2] * r}), put(left, {0, u[1] * r, u[2] * r});
    put(right, {1, 0, 0}), put(right, {1, u[1] * r, u[2] * r}), put(right, {1, v[1] * r, v[2] * r});
  }
  return t;
}

// ---- Level of detail
// The chosen quality is the most slices a sphere or bond gets; fewer serve
// while the largest of them spans only a few pixels: its outline then stays
// within a quarter of a pixel of the true circle.  Exported pictures, being
// larger, get more.

double pixels_per_angstrom(const Scene& s) {
  const double h = s.Zoom * s.Scene_Size;
  return h > 0 ? std::max(s.Win_Width, s.Win_Height) / (2 * h) : 0;
}

int slices_for(double radius_pixels, int most, int fewest) {
  if (most <= fewest) return most;
  const double tolerance = 0.25;
  if (radius_pixels <= tolerance) return fewest;
  const int n = static_cast<int>(std::ceil(3.14159265358979 / std::acos(1 - tolerance / radius_pixels)));
  return std::clamp(n + n % 2, fewest, most);
}

Detail wanted_detail(const Scene& s) {
  const double ppa = pixels_per_angstrom(s);
  float atom = 0, bond = 0;
  for (const auto& a : s.Atoms)
    if (!a.Hidden) atom = std::max(atom, a.Radius);
  for (const auto& b : s.Bonds)
    if (!b.Hidden) bond = std::max(bond, b.Radius);
  return {slices_for(atom * 0.3 * ppa, s.Sphere_Slices, 8), slices_for(bond * 0.05 * ppa, s.Bond_Slices, 4),
          s.Bond_Stacks};
}

// The bake of detail d becomes the current one: kept when one has it, else
// the other bake is made over for it.
void choose_bake(Gl_Lists& g, const Detail& d) {
  if (g.bakes[g.current].detail == d) return;
  g.current = 1 - g.current;
  Bake& b = g.bakes[g.current];
  if (b.detail == d) return;
  b.detail = d;
  b.sphere_strip = sphere_strip(d.sphere_slices, d.sphere_slices);
  b.cylinder = cylinder_triangles(0.05, d.bond_slices, d.bond_stacks);
  std::fill(b.atom_ok.begin(), b.atom_ok.end(), 0);
  std::fill(b.bond_ok.begin(), b.bond_ok.end(), 0);
}

void build_primitives(Scene& s, Gl_Lists& g) {
  GLUquadric* out = quadric(false);
  GLUquadric* in = quadric(true);
  if (g.arrow == 0) {
    glNewList(new_list(g.arrow), GL_COMPILE);
    glPushMatrix();
    glTranslatef(-0.5f, 0, 0);
    glPushMatrix();
    glRotatef(90, 0, 1, 0);
    gluDisk(in, 0, 0.05, 15, 1);
    gluCylinder(out, 0.07, 0.07, 0.7, 15, 1);
    glTranslatef(0, 0, 0.7f);
    gluDisk(in, 0, 0.27, 15, 1);
    gluCylinder(out, 0.27, 0.005, 0.3, 15, 1);
    glPopMatrix();
    glPopMatrix();
    glEndList();
  }
  gluDeleteQuadric(out);
  gluDeleteQuadric(in);
  s.Primitives_Stale = false;
}

void build_moment_arrow(Scene& s, Gl_Lists& g) {
  GLUquadric* out = quadric(false);
  GLUquadric* in = quadric(true);
  glNewList(new_list(g.moment_arrow), GL_COMPILE);
  glPushMatrix();
  glTranslatef(s.Arrow_Offset, 0, 0);
  glPushMatrix();
  glRotatef(90, 0, 1, 0);
  gluDisk(in, 0, s.Moment_Radius, s.Arrow_Slices, s.Arrow_Stacks);
  gluCylinder(out, s.Moment_Radius, s.Moment_Radius, s.Arrow_Length, s.Arrow_Slices, s.Arrow_Stacks);
  glTranslated(0, 0, s.Arrow_Length);
  gluDisk(in, 0, s.Arrow_Width, s.Arrow_Slices, s.Arrow_Stacks);
  gluCylinder(out, s.Arrow_Width, 0.005, 1 - s.Arrow_Length, s.Arrow_Slices, s.Arrow_Stacks);
  glPopMatrix();
  glPopMatrix();
  glEndList();
  gluDeleteQuadric(out);
  gluDeleteQuadric(in);
  s.Arrow_Stale = false;
}

// ---- Cell and axes

void build_cell_and_axes(Scene& s, Gl_Lists& g) {
  s.Axes_Stale = false;
  g.axes_background = s.Background;
  if (!s.Cell) return;
  auto C = [&](float x, float y, float z) { return Frac_To_Cart(s, {x, y, z}); };
  const Vec3 O{0, 0, 0}, A = C(1, 0, 0), B = C(0, 1, 0), Cc = C(0, 0, 1), AB = C(1, 1, 0), AC = C(1, 0, 1),
             BC = C(0, 1, 1), ABC = C(1, 1, 1);
  glNewList(new_list(g.cell), GL_COMPILE);
  glBegin(GL_LINES);
  for (const auto& seg : {std::array<Vec3, 2>{O, A}, {O, B}, {O, Cc}, {A, AB}, {A, AC}, {B, AB}, {B, BC}, {Cc, AC},
                          {Cc, BC}, {AB, ABC}, {AC, ABC}, {BC, ABC}}) {
    glVertex3fv(seg[0].data());
    glVertex3fv(seg[1].data());
  }
  glEnd();
  glEndList();
  const float L = s.Axes.Axis_Length;
  const Colour colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const char* names[3] = {"a", "b", "c"};
  glNewList(new_list(g.axes), GL_COMPILE);
  for (std::size_t x = 0; x < 3; ++x) {
    const auto& U = s.Cell->Unit_Matrix;
    const Vec3 v{U[x][0] * L, U[x][1] * L, U[x][2] * L};
    const Vec3 d = Direction_Angles(v);
    glPushMatrix();
    glRotatef(d[1], 0, 0, 1);
    glRotatef(-d[2], 0, 1, 0);
    glScalef(d[0], 0.7f, 0.7f);
    glTranslatef(0.5f, 0, 0);
    // The ambient part set too: what an earlier scene's last material left
    // would change the arrows' shade.
    static const Colour ambient{0.2f, 0.2f, 0.2f, 1.0f};  // the start value of the material
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colours[x].data());
    glCallList(g.arrow);
    glPopMatrix();
    // The label at the arrow's tip, upright like the others, in its own
    // colour unlit (a lit face towards the lamp shines white).
    glPushMatrix();
    glTranslatef(v[0], v[1], v[2]);
    const Colour c = Axis_Label_Colour(colours[x], s.Background);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(c[0], c[1], c[2]);
    glScalef(1.5f, 1.5f, 1.5f);
    wkit::gl_text_string(names[x]);
    glPopAttrib();
    glPopMatrix();
  }
  glEndList();
}

// ---- Atoms, bonds, moments, polyhedra

// One strip for all copies, joined by degenerate triangles (the strip of a
// sphere has an even length, so that every copy keeps its winding).
void spheres(const std::vector<Vec3>& centres, float r, const std::vector<Vec3>& strip) {
  if (centres.empty() || strip.empty()) return;
  glBegin(GL_TRIANGLE_STRIP);
  for (std::size_t c = 0; c < centres.size(); ++c) {
    const Vec3& o = centres[c];
    auto put = [&](const Vec3& n) {
      glNormal3fv(n.data());
      glVertex3f(o[0] + r * n[0], o[1] + r * n[1], o[2] + r * n[2]);
    };
    if (c > 0) put(strip.front());
    for (const Vec3& n : strip) put(n);
    if (c + 1 < centres.size()) put(strip.back());
  }
  glEnd();
}

void compile_atom(Scene& s, const Bake& k, const Atom_Node& a, unsigned id) {
  if (!s.Box) Reset_Box(s);
  std::vector<Vec3> centres;
  if (s.Molecule_Mode) {
    centres.push_back(Frac_To_Cart(s, a.Orbit[0]));
  } else {
    lattice(*s.Box, -1, 1, [&](const Vec3& t) {
      for (const auto& o : a.Orbit)
        if (const Vec3 p = plus(o, t); In_Box(s, p)) centres.push_back(Frac_To_Cart(s, p));
    });
  }
  glNewList(id, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.Colour_.data());
  spheres(centres, a.Radius * 0.3f, k.sphere_strip);
  glEndList();
}

// Half a bond from `from` along the direction d (length, azimuth,
// elevation): the unit cylinder turned by the azimuth about z and by minus
// the elevation about y, and scaled by (half the length, radius, radius).
void half_bond(const Vec3& from, const Vec3& d, float radius, const std::vector<std::array<Vec3, 2>>& cylinder) {
  const float k = 0.017453292f, ph = d[1] * k, th = d[2] * k;
  const Vec3 ex{std::cos(ph) * std::cos(th), std::sin(ph) * std::cos(th), std::sin(th)}, ey{-std::sin(ph), std::cos(ph), 0},
      ez{-std::sin(th) * std::cos(ph), -std::sin(th) * std::sin(ph), std::cos(th)};
  const float lx = d[0] / 2;
  for (const auto& [n, p] : cylinder) {
    const Vec3 q{p[0] * lx, p[1] * radius, p[2] * radius};
    glNormal3f(ex[0] * n[0] + ey[0] * n[1] + ez[0] * n[2], ex[1] * n[0] + ey[1] * n[1] + ez[1] * n[2],
               ex[2] * n[0] + ey[2] * n[1] + ez[2] * n[2]);
    glVertex3f(from[0] + ex[0] * q[0] + ey[0] * q[1] + ez[0] * q[2], from[1] + ex[1] * q[0] + ey[1] * q[1] + ez[1] * q[2],
               from[2] + ex[2] * q[0] + ey[2] * q[1] + ez[2] * q[2]);
  }
}

void compile_bond(Scene& s, const Bake& k, const Bond_Node& b, unsigned id) {
  if (!s.Box) Reset_Box(s);
  glNewList(id, GL_COMPILE);
  for (const auto& p : b.Pairs)
    for (int half = 0; half < 2; ++half) {  // each colour once, with all its halves
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, (half == 0 ? p.Colour1 : p.Colour2).data());
      glBegin(GL_TRIANGLES);
      for (const Vec3& t : Copy_Translations(s, -1, 0)) {
        for (const auto& seg : p.Segments) {
          const Vec3 e1 = plus(seg[0], t), e2 = plus(seg[1], t);
          if (!Copy_In_Box(s, e1) || !Copy_In_Box(s, e2)) continue;
          const Vec3 c1 = Frac_To_Cart(s, e1), c2 = Frac_To_Cart(s, e2);
          const Vec3 d = Direction_Angles({c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]});
          const Vec3 m{(c1[0] + c2[0]) / 2, (c1[1] + c2[1]) / 2, (c1[2] + c2[2]) / 2};
          half_bond(half == 0 ? c1 : m, d, b.Radius, k.cylinder);
        }
      }
      glEnd();
    }
  glEndList();
}

void arrow(const Scene& s, const Vec3& v, float scale, const Colour& c, unsigned list) {
  const Vec3 d = Direction_Angles(v);
  glPushMatrix();
  glRotatef(d[1], 0, 0, 1);
  glRotatef(-d[2], 0, 1, 0);
  if (d[0] > 0.0001f) {
    glScalef(d[0] * scale, 1, 1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c.data());
    glCallList(list);
  }
  glPopMatrix();
  (void)s;
}

// A moment group: its envelopes (fill, edge) per position, then one list of arrows.
void compile_moment(Scene& s, Gl_Lists& g, Mag_Node& m, unsigned id) {
  if (!s.Box) Reset_Box(s);
  const std::size_t n = m.Positions.size();
  std::vector<std::vector<Vec3>> env(m.Envelope ? n : 0);
  for (std::size_t p = 0; p < env.size(); ++p)
    for (int J = 0; J <= 200; ++J) env[p].push_back(Envelope_Point(s, m, p, J));
  glNewList(id, GL_COMPILE);
  const std::vector<Vec3> copies = Copy_Translations(s, -1, 1);
  for (std::size_t p = 0; p < n; ++p)
    for (const Vec3& t : copies) {
      const Vec3 x = plus(m.Positions[p], t);
      if (!Copy_In_Box(s, x)) continue;
      const Vec3 c = Frac_To_Cart(s, x);
      const std::array<int, 3> L{static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])};
      glPushMatrix();
      glTranslatef(c[0], c[1], c[2]);
      if (m.Group_Sum) {
        const Colour first = m.Terms.empty() ? Colour{1, 1, 1, 1} : m.Terms[0].colour;
        arrow(s, Crystal_To_Cart_Moment(s, Moment_At(s, m, p, L)), m.Scale, first, g.moment_arrow);
        if (m.Envelope) {
          glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m.Envelope_Colour.data());
          glBegin(GL_TRIANGLE_FAN);
          glVertex3f(0, 0, 0);
          for (const Vec3& e : env[p]) glVertex3fv(e.data());
          glEnd();
          if (m.Edge) {
            glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
            glDisable(GL_LIGHTING);
            glLineWidth(m.Edge_Width);
            glColor4fv(m.Edge_Colour_M.data());
            glBegin(GL_LINE_STRIP);
            for (const Vec3& e : env[p]) glVertex3fv(e.data());
            glEnd();
            glPopAttrib();
          }
        }
      } else {
        for (std::size_t k = 0; k < m.Terms.size(); ++k)
          arrow(s, Crystal_To_Cart_Moment(s, Moment_At(s, m, p, L, static_cast<int>(k))), m.Scale, m.Terms[k].colour,
                g.moment_arrow);
      }
      glPopMatrix();
    }
  glEndList();
  m.Stale = false;
}

// A polyhedron definition: per group, the hull triangles of every copy in
// the box in one batch, then its edge lines in another; a copy whose fewer
// than four non-coplanar ligands make no hull draws nothing.
void compile_polyhedron(Scene& s, const Poly_Node& node, unsigned id) {
  if (!s.Box) Reset_Box(s);
  struct Placed {
    std::size_t copy;
    Vec3 shift;  // Cartesian
  };
  glNewList(id, GL_COMPILE);
  for (const auto& grp : node.Groups) {
    std::vector<Placed> at;
    for (const Vec3& t : Copy_Translations(s, -1, 0))
      for (std::size_t v = 0; v < grp.Centres.size(); ++v)
        if (Copy_In_Box(s, plus(grp.Centres[v], t))) at.push_back({v, Frac_To_Cart(s, t)});
    auto vertex = [](const Vec3& p, const Vec3& d) { glVertex3f(p[0] + d[0], p[1] + d[1], p[2] + d[2]); };
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grp.Colour_.data());
    // An opaque hull hides its own far faces; a translucent one shows them.
    const bool opaque = grp.Colour_[3] >= 1.0f;
    if (opaque) glEnable(GL_CULL_FACE);
    glBegin(GL_TRIANGLES);
    for (const auto& [m, d] : at) {
      const auto& P = grp.Cartesian[m];
      for (const auto& f : grp.Hulls[m].faces) {
        const Vec3 &a = P[static_cast<std::size_t>(f[0])], &b = P[static_cast<std::size_t>(f[1])], &c = P[static_cast<std::size_t>(f[2])];
        const Vec3 n{(b[1] - a[1]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[1] - b[1]),
                     (b[2] - a[2]) * (c[0] - b[0]) - (b[0] - a[0]) * (c[2] - b[2]),
                     (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])};
        glNormal3fv(n.data());
        vertex(a, d), vertex(b, d), vertex(c, d);
      }
    }
    glEnd();
    if (opaque) glDisable(GL_CULL_FACE);
    glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    if (grp.Show_Edges) {
      glLineWidth(grp.Edge_Width);
      glColor3fv(grp.Edge_Colour.data());
      glBegin(GL_LINES);
      for (const auto& [m, d] : at) {
        const auto& P = grp.Cartesian[m];
        if (!grp.Hulls[m].error)
          for (const auto& e : grp.Hulls[m].lines)
            vertex(P[static_cast<std::size_t>(e[0])], d), vertex(P[static_cast<std::size_t>(e[1])], d);
      }
      glEnd();
    }
    glPopAttrib();
  }
  glEndList();
}

template <class Node>
void master(unsigned& id, const std::vector<Node>& nodes, const std::vector<unsigned>& lists) {
  glNewList(new_list(id), GL_COMPILE);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!nodes[i].Hidden) glCallList(lists[i]);
  glEndList();
}

void resize_lists(std::vector<unsigned>& lists, std::size_t n) {
  for (std::size_t i = n; i < lists.size(); ++i) glDeleteLists(lists[i], 1);
  if (lists.size() > n) lists.resize(n);
  while (lists.size() < n) lists.push_back(glGenLists(1));
}

// The atoms or the bonds of the current bake compiled where the scene
// changed (in either bake: a change makes the other bake's lists old too),
// then drawn.
template <class Node, class Compile>
void draw_baked(Gl_Lists& g, std::vector<Node>& nodes, bool all, bool& list_stale, std::vector<unsigned> Bake::*lists,
                std::vector<char> Bake::*ok, unsigned Bake::*master_id, bool Bake::*master_ok, Compile compile) {
  for (Bake& b : g.bakes) {
    if (all || list_stale || (b.*lists).size() != nodes.size()) {
      resize_lists(b.*lists, nodes.size());
      (b.*ok).resize(nodes.size());
      b.*master_ok = false;
    }
    if (all) std::fill((b.*ok).begin(), (b.*ok).end(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].Stale) (b.*ok)[i] = 0;
  }
  list_stale = false;
  for (auto& n : nodes) n.Stale = false;
  Bake& k = g.bakes[g.current];
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!(k.*ok)[i]) compile(k, nodes[i], (k.*lists)[i]), (k.*ok)[i] = 1;
  if (!(k.*master_ok)) master(k.*master_id, nodes, k.*lists), k.*master_ok = true;
  if (k.*master_id) glCallList(k.*master_id);
}

void draw_atoms(Scene& s, Gl_Lists& g) {
  const bool all = s.Box_Changed || s.Cell_Changed || s.Symmetry_Changed;
  if (s.Symmetry_Changed)
    for (auto& a : s.Atoms) Atom_Orbit(s, a);
  draw_baked(g, s.Atoms, all, s.Atoms_List_Stale, &Bake::atom_lists, &Bake::atom_ok, &Bake::atoms, &Bake::atoms_master_ok,
             [&s](const Bake& k, const Atom_Node& a, unsigned id) { compile_atom(s, k, a, id); });
}

void draw_bonds(Scene& s, Gl_Lists& g) {
  const bool all = s.Box_Changed || s.Cell_Changed;
  draw_baked(g, s.Bonds, all, s.Bonds_List_Stale, &Bake::bond_lists, &Bake::bond_ok, &Bake::bonds, &Bake::bonds_master_ok,
             [&s](const Bake& k, const Bond_Node& b, unsigned id) { compile_bond(s, k, b, id); });
}

void draw_moments(Scene& s, Gl_Lists& g) {
  const bool all = s.Box_Changed || s.Cell_Changed || g.moment_lists.size() != s.Moments.size();
  if (all || s.Moments_List_Stale) resize_lists(g.moment_lists, s.Moments.size());
  for (std::size_t i = 0; i < s.Moments.size(); ++i)
    if (all || s.Moments[i].Stale) compile_moment(s, g, s.Moments[i], g.moment_lists[i]);
  if (all || s.Moments_List_Stale) master(g.moments, s.Moments, g.moment_lists), s.Moments_List_Stale = false;
  if (g.moments) glCallList(g.moments);
}

void draw_polyhedra(Scene& s, Gl_Lists& g) {
  const bool all = s.Box_Changed || s.Cell_Changed || s.Symmetry_Changed || g.poly_lists.size() != s.Polys.size();
  if (all || s.Polys_List_Stale) {
    resize_lists(g.poly_lists, s.Polys.size());
    for (std::size_t i = 0; i < s.Polys.size(); ++i) compile_polyhedron(s, s.Polys[i], g.poly_lists[i]);
    master(g.polys, s.Polys, g.poly_lists);
    s.Polys_List_Stale = false;
  }
  if (g.polys) glCallList(g.polys);
}

void draw_cell(Scene& s, Gl_Lists& g) {
  if (!s.Cell || s.Cell->Hide_Cell || !g.cell) return;
  glDisable(GL_LIGHTING);
  glLineWidth(s.Cell->Line_Width);
  glColor4fv(s.Cell->Edge_Colour.data());
  if (s.Cell->Lattice_Cells) {
    lattice(*s.Box, 0, -1, [&](const Vec3& t) {
      const Vec3 c = Frac_To_Cart(s, t);
      glPushMatrix();
      glTranslatef(c[0], c[1], c[2]);
      glCallList(g.cell);
      glPopMatrix();
    });
  } else {
    glCallList(g.cell);
  }
  glEnable(GL_LIGHTING);
}

void draw_axes(Scene& s, Gl_Lists& g) {
  if (!s.Cell || s.Axes.Hide_Axes || !g.axes) return;
  const Vec3 o = Frac_To_Cart(s, s.Axes.Origin);
  glPushMatrix();
  glTranslatef(o[0], o[1], o[2]);
  glCallList(g.axes);
  glPopMatrix();
}

}  // namespace

void Init_GL(Scene& s, Gl_Lists& g) {
  glReadBuffer(GL_BACK);
  glDrawBuffer(GL_BACK);
  Reset_Rotation(s);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  wkit::WglTextFont(102, 0, 0.1f);
  s.Primitives_Stale = s.Arrow_Stale = s.Axes_Stale = true;
  (void)g;
}

void Release_Lists(Gl_Lists& g) { g = Gl_Lists{}; }

void Draw_Scene(Scene& s, Gl_Lists& g) {
  if (!s.Box) Reset_Box(s);
  // The lists of atoms, bonds and axes call the unit lists by number: a new
  // quality rebuilds only the unit lists.
  if (s.Primitives_Stale) build_primitives(s, g);
  choose_bake(g, wanted_detail(s));
  if (s.Arrow_Stale) build_moment_arrow(s, g);
  if (s.Axes_Stale || g.axes_background != s.Background) build_cell_and_axes(s, g);
  glClearColor(s.Background[0], s.Background[1], s.Background[2], s.Background[3]);
  glMaterialfv(GL_FRONT, GL_SPECULAR, s.Mat_Specular.data());
  glMateriali(GL_FRONT, GL_SHININESS, s.Mat_Shininess);
  const int big = std::max(s.Win_Width, s.Win_Height), small = std::min(s.Win_Width, s.Win_Height);
  glViewport(s.Pan_Offset[0], s.Pan_Offset[1] + (small - big) / 2, big, big);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double h = s.Zoom * s.Scene_Size, d = (10 * s.Zoom) * s.Scene_Size;
  glOrtho(-h, h, -h, h, -d, d);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLightfv(GL_LIGHT0, GL_AMBIENT, s.Light_Ambient.data());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, s.Light_Diffuse.data());
  glLightfv(GL_LIGHT0, GL_POSITION, s.Light_Position.data());
  const Vec3& c = s.View_Centre;
  glTranslatef(-c[0], -c[1], -c[2]);
  glPushMatrix();
  glTranslatef(c[0], c[1], c[2]);
  glMultMatrixf(s.Model_Rotation.data());
  glTranslatef(-c[0], -c[1], -c[2]);
  if (!s.Molecule_Mode) draw_cell(s, g), draw_axes(s, g);
  // Spheres and bonds are closed, their far halves never seen; their
  // normals are unit vectors and the rotation keeps them so.
  glEnable(GL_CULL_FACE);
  glDisable(GL_NORMALIZE);
  draw_atoms(s, g);
  draw_bonds(s, g);
  glEnable(GL_NORMALIZE);
  glDisable(GL_CULL_FACE);
  draw_moments(s, g);
  draw_polyhedra(s, g);
  glPopMatrix();
  s.Box_Changed = s.Cell_Changed = s.Symmetry_Changed = false;
}

}  // namespace lumidor
