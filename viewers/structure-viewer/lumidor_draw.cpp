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
// slices and stacks), each as one batch of triangles: a scene calls them tens
// of thousands of times a frame, and one batch is one draw.

void vertex(const Vec3& n, const Vec3& p) {
  glNormal3fv(n.data());
  glVertex3fv(p.data());
}

void unit_sphere(double radius, int slices, int stacks) {
  const double pi = 3.14159265358979;
  auto at = [&](int i, int j) {  // stack i from the +z pole, slice j
    const double th = pi * i / stacks, ph = 2 * pi * j / slices;
    return Vec3{static_cast<float>(std::sin(th) * std::cos(ph)), static_cast<float>(std::sin(th) * std::sin(ph)),
                static_cast<float>(std::cos(th))};
  };
  const float r = static_cast<float>(radius);
  auto put = [&](const Vec3& n) { vertex(n, {n[0] * r, n[1] * r, n[2] * r}); };
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      put(a), put(b), put(c);
      put(a), put(c), put(d);
    }
  glEnd();
}

// Along +x from 0 to 1, closed by two disks; counterclockwise from outside,
// as the sphere, so that both can be drawn with their back faces culled.
void unit_cylinder(double radius, int slices, int stacks) {
  const double pi = 3.14159265358979;
  const float r = static_cast<float>(radius);
  const int n = std::max(slices, 2), m = std::max(stacks, 1);
  auto ring = [&](int j) {
    const double ph = 2 * pi * j / n;
    return Vec3{0, static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph))};
  };
  glBegin(GL_TRIANGLES);
  for (int j = 0; j < n; ++j) {
    const Vec3 u = ring(j), v = ring(j + 1);
    for (int k = 0; k < m; ++k) {
      const float x0 = static_cast<float>(k) / m, x1 = static_cast<float>(k + 1) / m;
      const Vec3 a{x0, u[1] * r, u[2] * r}, b{x1, u[1] * r, u[2] * r}, c{x1, v[1] * r, v[2] * r}, d{x0, v[1] * r, v[2] * r};
      vertex(u, a), vertex(v, c), vertex(u, b);
      vertex(u, a), vertex(v, d), vertex(v, c);
    }
    const Vec3 left{-1, 0, 0}, right{1, 0, 0};
    vertex(left, {0, 0, 0}), vertex(left, {0, v[1] * r, v[2] * r}), vertex(left, {0, u[1] * r, u[2] * r});
    vertex(right, {1, 0, 0}), vertex(right, {1, u[1] * r, u[2] * r}), vertex(right, {1, v[1] * r, v[2] * r});
  }
  glEnd();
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

void build_primitives(Scene& s, Gl_Lists& g, const Detail& d) {
  GLUquadric* out = quadric(false);
  GLUquadric* in = quadric(true);
  glNewList(new_list(g.sphere), GL_COMPILE);
  unit_sphere(0.3, d.sphere_slices, d.sphere_slices);
  glEndList();
  glNewList(new_list(g.bond), GL_COMPILE);
  unit_cylinder(0.05, d.bond_slices, d.bond_stacks);
  glEndList();
  g.built = d;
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
    Vec3 e{0, 0, 0};
    e[x] = L;
    const auto& U = s.Cell->Unit_Matrix;
    const Vec3 v{U[x][0] * L, U[x][1] * L, U[x][2] * L};
    const Vec3 d = Direction_Angles(v);
    glPushMatrix();
    glRotatef(d[1], 0, 0, 1);
    glRotatef(-d[2], 0, 1, 0);
    glScalef(d[0], 0.7f, 0.7f);
    glTranslatef(0.5f, 0, 0);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colours[x].data());
    glCallList(g.arrow);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(e[0], e[1], e[2]);
    glColor3f(colours[x][0], colours[x][1], colours[x][2]);
    if (x > 0) {
      glRotatef(d[1], 0, 0, 1);
      glRotatef(-d[2], 0, 1, 0);
    }
    glScalef(1.5f, 1.5f, 1.5f);
    wkit::gl_text_string(names[x]);
    glPopMatrix();
  }
  glEndList();
}

// ---- Atoms, bonds, moments, polyhedra

void sphere_at(const Vec3& c, float r, unsigned sphere) {
  glPushMatrix();
  glTranslatef(c[0], c[1], c[2]);
  glScalef(r, r, r);
  glCallList(sphere);
  glPopMatrix();
}

void compile_atom(Scene& s, Gl_Lists& g, Atom_Node& a, unsigned id) {
  if (!s.Box) Reset_Box(s);
  glNewList(id, GL_COMPILE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, a.Colour_.data());
  if (s.Molecule_Mode) {
    sphere_at(Frac_To_Cart(s, a.Orbit[0]), a.Radius, g.sphere);
  } else {
    lattice(*s.Box, -1, 1, [&](const Vec3& t) {
      for (const auto& o : a.Orbit)
        if (const Vec3 p = plus(o, t); In_Box(s, p)) sphere_at(Frac_To_Cart(s, p), a.Radius, g.sphere);
    });
  }
  glEndList();
  a.Stale = false;
}

void half_bond(const Vec3& from, const Vec3& d, float radius, const Colour& c, unsigned bond) {
  glPushMatrix();
  glTranslatef(from[0], from[1], from[2]);
  glRotatef(d[1], 0, 0, 1);
  glRotatef(-d[2], 0, 1, 0);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c.data());
  glScalef(d[0] / 2, radius, radius);
  glCallList(bond);
  glPopMatrix();
}

void compile_bond(Scene& s, Gl_Lists& g, Bond_Node& b, unsigned id) {
  if (!s.Box) Reset_Box(s);
  glNewList(id, GL_COMPILE);
  for (const auto& p : b.Pairs)
    lattice(*s.Box, -1, 0, [&](const Vec3& t) {
      for (const auto& seg : p.Segments) {
        const Vec3 e1 = plus(seg[0], t), e2 = plus(seg[1], t);
        if (!In_Box(s, e1) || !In_Box(s, e2)) continue;
        const Vec3 c1 = Frac_To_Cart(s, e1), c2 = Frac_To_Cart(s, e2);
        const Vec3 d = Direction_Angles({c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]});
        const Vec3 m{(c1[0] + c2[0]) / 2, (c1[1] + c2[1]) / 2, (c1[2] + c2[2]) / 2};
        half_bond(c1, d, b.Radius, p.Colour1, g.bond);
        half_bond(m, d, b.Radius, p.Colour2, g.bond);
      }
    });
  glEndList();
  b.Stale = false;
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
  for (std::size_t p = 0; p < n; ++p)
    lattice(*s.Box, -1, 1, [&](const Vec3& t) {
      const Vec3 x = plus(m.Positions[p], t);
      if (!In_Box(s, x)) return;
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
    });
  glEndList();
  m.Stale = false;
}

// One copy of a polyhedron at its own position: the hull's lit triangles
// and edges, or, when fewer than four non-coplanar ligands make no hull,
// lines from the centre to its ligands.
void compile_copy(const Scene& s, const Poly_Group& grp, std::size_t m, unsigned id) {
  const auto& P = grp.Cartesian[m];
  const Hull& h = grp.Hulls[m];
  glNewList(id, GL_COMPILE);
  if (h.error) {
    const Vec3 c = Frac_To_Cart(s, grp.Centres[m]);
    glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(std::max(grp.Edge_Width, 2.0f));
    glColor4fv(grp.Colour_.data());
    glBegin(GL_LINES);
    for (const Vec3& v : P) glVertex3fv(c.data()), glVertex3fv(v.data());
    glEnd();
    glPopAttrib();
  } else {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grp.Colour_.data());
    glBegin(GL_TRIANGLES);
    for (const auto& f : h.faces) {
      const Vec3 &a = P[static_cast<std::size_t>(f[0])], &b = P[static_cast<std::size_t>(f[1])], &c = P[static_cast<std::size_t>(f[2])];
      const Vec3 n{(b[1] - a[1]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[1] - b[1]),
                   (b[2] - a[2]) * (c[0] - b[0]) - (b[0] - a[0]) * (c[2] - b[2]),
                   (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])};
      glNormal3fv(n.data());
      glVertex3fv(a.data()), glVertex3fv(b.data()), glVertex3fv(c.data());
    }
    glEnd();
    if (grp.Show_Edges) {
      glPushAttrib(GL_LIGHTING_BIT);
      glDisable(GL_LIGHTING);
      glLineWidth(grp.Edge_Width);
      glColor3fv(grp.Edge_Colour.data());
      glBegin(GL_LINES);
      for (const auto& e : h.lines) glVertex3fv(P[static_cast<std::size_t>(e[0])].data()), glVertex3fv(P[static_cast<std::size_t>(e[1])].data());
      glEnd();
      glPopAttrib();
    }
  }
  glEndList();
}

void compile_polyhedron(Scene& s, const Poly_Node& node, const std::vector<unsigned>& copies, unsigned id) {
  if (!s.Box) Reset_Box(s);
  glNewList(id, GL_COMPILE);
  lattice(*s.Box, -1, 0, [&](const Vec3& t) {
    std::size_t at = 0;
    for (const auto& grp : node.Groups)
      for (std::size_t v = 0; v < grp.Centres.size(); ++v, ++at)
        if (In_Box(s, plus(grp.Centres[v], t))) {
          const Vec3 c = Frac_To_Cart(s, t);
          glPushMatrix();
          glTranslatef(c[0], c[1], c[2]);
          glCallList(copies[at]);
          glPopMatrix();
        }
  });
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

void draw_atoms(Scene& s, Gl_Lists& g) {
  const bool all = s.Box_Changed || s.Cell_Changed || s.Symmetry_Changed || g.atom_lists.size() != s.Atoms.size();
  if (all || s.Atoms_List_Stale) resize_lists(g.atom_lists, s.Atoms.size());
  for (std::size_t i = 0; i < s.Atoms.size(); ++i) {
    if (s.Symmetry_Changed) Atom_Orbit(s, s.Atoms[i]);
    if (all || s.Atoms[i].Stale) compile_atom(s, g, s.Atoms[i], g.atom_lists[i]);
  }
  if (all || s.Atoms_List_Stale) master(g.atoms, s.Atoms, g.atom_lists), s.Atoms_List_Stale = false;
  if (g.atoms) glCallList(g.atoms);
}

void draw_bonds(Scene& s, Gl_Lists& g) {
  const bool all = s.Box_Changed || s.Cell_Changed || g.bond_lists.size() != s.Bonds.size();
  if (all || s.Bonds_List_Stale) resize_lists(g.bond_lists, s.Bonds.size());
  for (std::size_t i = 0; i < s.Bonds.size(); ++i)
    if (all || s.Bonds[i].Stale) compile_bond(s, g, s.Bonds[i], g.bond_lists[i]);
  if (all || s.Bonds_List_Stale) master(g.bonds, s.Bonds, g.bond_lists), s.Bonds_List_Stale = false;
  if (g.bonds) glCallList(g.bonds);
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
    for (auto& c : g.copy_lists)
      for (unsigned id : c) glDeleteLists(id, 1);
    g.copy_lists.clear();
    resize_lists(g.poly_lists, s.Polys.size());
    for (std::size_t i = 0; i < s.Polys.size(); ++i) {
      std::vector<unsigned> copies;
      for (const auto& grp : s.Polys[i].Groups)
        for (std::size_t m = 0; m < grp.Centres.size(); ++m) {
          copies.push_back(glGenLists(1));
          compile_copy(s, grp, m, copies.back());
        }
      compile_polyhedron(s, s.Polys[i], copies, g.poly_lists[i]);
      g.copy_lists.push_back(std::move(copies));
    }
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
  if (const Detail d = wanted_detail(s); s.Primitives_Stale || !(d == g.built)) build_primitives(s, g, d);
  if (s.Arrow_Stale) build_moment_arrow(s, g);
  if (s.Axes_Stale) build_cell_and_axes(s, g);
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
  // Spheres and bonds are closed: their far halves are never seen.
  glEnable(GL_CULL_FACE);
  draw_atoms(s, g);
  draw_bonds(s, g);
  glDisable(GL_CULL_FACE);
  draw_moments(s, g);
  draw_polyhedra(s, g);
  glPopMatrix();
  s.Box_Changed = s.Cell_Changed = s.Symmetry_Changed = false;
}

}  // namespace lumidor
