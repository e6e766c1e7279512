// Drawing the three-dimensional model through OpenGL 1.x.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <unordered_set>

#include "kits/wkit/gl_internal.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// The light, observer and background that the w3d_ setters store and w3d_draw reads. A setter
// draws nothing, so its change shows at the next w3d_draw. Colours keep red in the lowest byte, as
// colour() takes them.
struct View {
  std::array<float, 3> light{0, 10, 10};
  unsigned light_rgb = 0xFFFFFF;
  std::array<float, 3> eye{0, 0, 20}, target{0, 0, 0};
  unsigned background = 0xC0C0C0;
};
View view;

// Vertical field of view of the observer, degrees.
constexpr double kFieldOfView = 14;

void colour(unsigned rgb) { glColor3ub(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

using Vec = std::array<float, 3>;

// Newell's normal of a polygon, unit length (0 for a degenerate one).
Vec facet_normal(const Model3d& m, const std::vector<int>& f) {
  Vec n{0, 0, 0};
  // Corner numbers count from 1, hence the - 1. Every corner adds to the sum, so three collinear
  // ones at the start do no harm. The square (0,0,0), (1,0,0), (1,1,0), (0,1,0) sums to (0,0,2),
  // twice its area along the normal, and becomes (0,0,1) below.
  for (std::size_t i = 0; i < f.size(); ++i) {
    const Vec& a = m.vertices[f[i] - 1];
    const Vec& b = m.vertices[f[(i + 1) % f.size()] - 1];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A facet without area keeps (0,0,0); dividing by zero would carry NaN into the vertex normals
  // it is added to.
  if (l > 0)
    for (float& c : n) c /= l;
  return n;
}

// The model as vertex arrays (triangles and edge segments), kept while the
// model and the shading stay the same: a frame then costs a few array draws
// instead of a call per vertex.
struct Model_Arrays {
  // What the arrays were made from.
  std::size_t vertices = 0, facets = 0;
  double coordinate_sum = 0;
  std::vector<unsigned> materials;
  unsigned edge_colour = 0, override_colour = 0;
  bool smooth = false, override = false, all_edges = false;
  // The expanded form, filled when indexed is false: each triangle corner has its own position,
  // normal and colour, with nothing shared.
  std::vector<float> tri_xyz, tri_normal;
  std::vector<unsigned char> tri_rgb;
  // Smooth shading of a model whose shared corners have one colour: the
  // triangles and edges index the model's own vertices, each shaded once.
  bool indexed = false;
  std::vector<float> v_normal;
  std::vector<unsigned char> v_rgb;
  // Indexes from 0 into the model's vertices. edge_index is filled in both forms, since draw_edges
  // relies on it whatever the shading.
  std::vector<GLuint> tri_index, edge_index;
};
// The vertices are handed to glVertexPointer with stride 0, which reads them as one unbroken run
// of floats. Padding would shift every vertex after the first.
static_assert(sizeof(std::array<float, 3>) == 3 * sizeof(float), "vertices are packed");

// Folds positions, materials, flags and corner counts into one number for model_arrays to compare,
// without keeping a copy of the vertices. The axes weigh differently: (1,2,3) adds 1 + 6 + 21 =
// 28, (2,1,3) adds 26. It is computed on each call, cache hit or not.
double coordinate_sum(const Model3d& m) {
  double s = 0;
  for (const auto& v : m.vertices) s += double(v[0]) + 3.0 * v[1] + 7.0 * v[2];
  for (const auto& f : m.facets) s += f.material * 11.0 + f.flag * 13.0 + double(f.vertices.size());
  return s;
}

// Slot 0 serves the facets, slot 1 the edges, so that one frame reuses both.
const Model_Arrays& model_arrays(const Model3d& m, bool smooth, bool override, unsigned override_colour, bool all_edges,
                                 int slot = 0) {
  // The result refers into this static pair, so a later call for the same slot with another model
  // or shading overwrites it. Use the arrays before asking again.
  static Model_Arrays kept[2];
  Model_Arrays& a = kept[slot];
  const double sum = coordinate_sum(m);
  if (a.vertices == m.vertices.size() && a.facets == m.facets.size() && a.coordinate_sum == sum &&
      a.materials == m.materials && a.edge_colour == m.edge_colour && a.smooth == smooth && a.override == override &&
      a.override_colour == override_colour && a.all_edges == all_edges)
    return a;
  // The code below appends, so the arrays must start empty or the old triangles would be drawn as
  // well.
  a = Model_Arrays{};
  a.vertices = m.vertices.size(), a.facets = m.facets.size(), a.coordinate_sum = sum, a.materials = m.materials;
  a.edge_colour = m.edge_colour, a.override_colour = override_colour, a.smooth = smooth, a.override = override;
  a.all_edges = all_edges;
  std::vector<Vec> normals(m.facets.size());
  for (std::size_t i = 0; i < m.facets.size(); ++i) normals[i] = facet_normal(m, m.facets[i].vertices);
  std::vector<Vec> at_vertex;
  if (smooth) {
    at_vertex.assign(m.vertices.size(), Vec{0, 0, 0});
    // Unit normals are added, so a large facet weighs no more than a small one. A corner between
    // facets facing +x and +z sums to (1,0,1) and is scaled to about (0.707,0,0.707).
    for (std::size_t i = 0; i < m.facets.size(); ++i)
      for (const int k : m.facets[i].vertices)
        for (int c = 0; c < 3; ++c) at_vertex[k - 1][c] += normals[i][c];
    for (Vec& n : at_vertex) {
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (l > 0)
        for (float& c : n) c /= l;
    }
  }
  if (smooth) {
    // One colour a vertex, or the arrays below.
    std::vector<long long> rgb_of(m.vertices.size(), -1);
    // An indexed vertex has room for one colour, so corners can be shared only while the facets
    // around each vertex agree. -1 marks a vertex no facet uses; long long holds it beside any
    // unsigned colour. A clash ends the search and leads to the expanded arrays.
    bool one = true;
    for (std::size_t i = 0; i < m.facets.size() && one; ++i) {
      const auto& f = m.facets[i];
      // A material number out of range falls back to the first material. The expanded arrays below
      // choose in the same way; the two must stay alike, or a facet's colour would depend on the
      // form picked.
      const int mat = f.material >= 1 && f.material <= static_cast<int>(m.materials.size()) ? f.material : 1;
      const unsigned rgb = override ? override_colour : m.materials.empty() ? 0xC0C0C0 : m.materials[mat - 1];
      for (const int k : f.vertices) {
        auto& c = rgb_of[static_cast<std::size_t>(k - 1)];
        if (c >= 0 && c != rgb) one = false;
        c = rgb;
      }
    }
    if (one) {
      a.indexed = true;
      for (std::size_t k = 0; k < m.vertices.size(); ++k) {
        const Vec& n = at_vertex[k];
        a.v_normal.insert(a.v_normal.end(), {n[0], n[1], n[2]});
        // A vertex without facets still gets an entry, as v_rgb must stay in step with the model's
        // vertices for the indexes to fit.
        const unsigned rgb = rgb_of[k] < 0 ? 0 : static_cast<unsigned>(rgb_of[k]);
        a.v_rgb.insert(a.v_rgb.end(), {static_cast<unsigned char>(rgb & 0xFF), static_cast<unsigned char>((rgb >> 8) & 0xFF),
                                       static_cast<unsigned char>((rgb >> 16) & 0xFF)});
      }
      for (const auto& f : m.facets) {
        // A fan from the first corner: facet 5,6,7,8 gives indexes 4,5,6 and 4,6,7. Written as c +
        // 1 < size, the test also holds for an empty facet, where size - 1 would wrap around.
        for (std::size_t c = 1; c + 1 < f.vertices.size(); ++c)
          a.tri_index.insert(a.tri_index.end(), {GLuint(f.vertices[0] - 1), GLuint(f.vertices[c] - 1), GLuint(f.vertices[c + 1] - 1)});
      }
    }
  }
  // Each edge once, though two facets share it.
  std::unordered_set<unsigned long long> seen;
  for (const auto& f : m.facets) {
    if (!all_edges && f.flag != 1) continue;
    for (std::size_t c = 0; c < f.vertices.size(); ++c) {
      const GLuint p = GLuint(f.vertices[c] - 1), q = GLuint(f.vertices[(c + 1) % f.vertices.size()] - 1);
      // The smaller index goes in the upper 32 bits, so 3 to 7 and 7 to 3 make the same key and
      // the second insert is refused.
      const unsigned long long key = (static_cast<unsigned long long>(std::min(p, q)) << 32) | std::max(p, q);
      if (seen.insert(key).second) a.edge_index.insert(a.edge_index.end(), {p, q});
    }
  }
  // The edges are built before this return because both forms need them; the expanded triangles
  // would go unused here.
  if (a.indexed) return a;
  auto put = [&](std::size_t facet, int k, unsigned rgb) {
    const auto& v = m.vertices[static_cast<std::size_t>(k - 1)];
    const Vec& n = smooth ? at_vertex[static_cast<std::size_t>(k - 1)] : normals[facet];
    a.tri_xyz.insert(a.tri_xyz.end(), {v[0], v[1], v[2]});
    a.tri_normal.insert(a.tri_normal.end(), {n[0], n[1], n[2]});
    a.tri_rgb.insert(a.tri_rgb.end(), {static_cast<unsigned char>(rgb & 0xFF), static_cast<unsigned char>((rgb >> 8) & 0xFF),
                                       static_cast<unsigned char>((rgb >> 16) & 0xFF)});
  };
  for (std::size_t i = 0; i < m.facets.size(); ++i) {
    const auto& f = m.facets[i];
    const int mat = f.material >= 1 && f.material <= static_cast<int>(m.materials.size()) ? f.material : 1;
    const unsigned rgb = override ? override_colour : m.materials.empty() ? 0xC0C0C0 : m.materials[mat - 1];
    // Facets are convex: a fan of triangles from the first corner.
    for (std::size_t c = 1; c + 1 < f.vertices.size(); ++c) {
      put(i, f.vertices[0], rgb);
      put(i, f.vertices[c], rgb);
      put(i, f.vertices[c + 1], rgb);
    }
  }
  return a;
}

// The method only picks the kind of normals; the caller sets lighting and offset. LitPhong takes
// the same path as LitGouraud, with a normal at each vertex. With override set, override_colour
// replaces all the materials.
void draw_facets(const Model3d& m, RenderMethod method, bool override = false, unsigned override_colour = 0) {
  const bool smooth = method == RenderMethod::LitGouraud || method == RenderMethod::LitPhong;
  const Model_Arrays& a = model_arrays(m, smooth, override, override_colour, false);
  if (a.indexed) {
    if (a.tri_index.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m.vertices.data());
    glNormalPointer(GL_FLOAT, 0, a.v_normal.data());
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, a.v_rgb.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(a.tri_index.size()), GL_UNSIGNED_INT, a.tri_index.data());
    // w3d_draw's glPushAttrib does not cover client arrays, so they are switched off by hand. A
    // colour array left on would take the place of colour() in the edge drawing that follows.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return;
  }
  if (a.tri_xyz.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, a.tri_xyz.data());
  glNormalPointer(GL_FLOAT, 0, a.tri_normal.data());
  glColorPointer(3, GL_UNSIGNED_BYTE, 0, a.tri_rgb.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(a.tri_xyz.size() / 3));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_edges(const Model3d& m, bool all) {
  colour(m.edge_colour);
  // Edges do not depend on shading or override, so fixed arguments keep slot 1 from being rebuilt
  // when the render method changes only those.
  const auto& index = model_arrays(m, false, false, 0, all, 1).edge_index;
  if (index.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m.vertices.data());
  glDrawElements(GL_LINES, static_cast<GLsizei>(index.size()), GL_UNSIGNED_INT, index.data());
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Texts: one unit high (the capitals) and one deep, the average character
// one unit wide, the base line at y = 0.
void draw_texts(const Model3d& m) {
  for (const auto& t : m.texts) {
    const GlyphMesh* g = glyph_mesh(t.family, t.text);
    if (!g || g->cap_height <= 0 || g->average_width <= 0) continue;
    // With an average width of 0.5 em, sx is 2: a string 3 em wide becomes w = 6 units, and
    // centred it starts at x = -3.
    const float sx = 1 / g->average_width, sy = 1 / g->cap_height;
    const int mat = t.material >= 1 && t.material <= static_cast<int>(m.materials.size()) ? t.material : 1;
    colour(m.materials.empty() ? 0 : m.materials[mat - 1]);
    glPushMatrix();
    glMultMatrixf(t.matrix.data());
    const float w = g->width * sx;
    glTranslatef(t.align == TextAlign3d::Centre ? -w / 2 : t.align == TextAlign3d::Right ? -w : 0, 0, 0);
    // The characters stand on their front face at z = 0, one unit deep.
    glTranslatef(0, 0, 1);
    // After the shift the front face is at z = 1 and the back at z = 0 of the text's own frame.
    // Both shifts follow glMultMatrixf, so t.matrix turns and scales them too.
    draw_glyph_mesh(*g, sx, sy, 1);
    glPopMatrix();
  }
}

}  // namespace

void w3d_light(float x, float y, float z, unsigned rgb) {
  view.light = {x, y, z};
  view.light_rgb = rgb & 0xFFFFFF;
}

void w3d_observer(float ex, float ey, float ez, float tx, float ty, float tz) {
  view.eye = {ex, ey, ez};
  view.target = {tx, ty, tz};
}

void w3d_background(unsigned rgb) { view.background = rgb & 0xFFFFFF; }

bool w3d_draw(RenderMethod method) {
  if (!gl_selected()) {
    set_error("w3d_draw: no OpenGL output is selected");
    return false;
  }
  const Model3d& m = current_model();
  // Attributes are restored at the end, but the matrices are not among them and are pushed
  // separately. The check above returns before anything is pushed, which keeps the stacks
  // balanced.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, gl_width(), gl_height());
  glClearColor((view.background & 0xFF) / 255.f, ((view.background >> 8) & 0xFF) / 255.f,
               ((view.background >> 16) & 0xFF) / 255.f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const float dx = view.eye[0] - view.target[0], dy = view.eye[1] - view.target[1], dz = view.eye[2] - view.target[2];
  // The lower bound keeps the near plane above zero when eye and target coincide. At the default
  // distance of 20 the planes lie at 0.2 and 2000.
  const double distance = std::max(1e-3, std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
  gluPerspective(kFieldOfView, double(gl_width()) / gl_height(), distance / 100, distance * 100);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Looking straight along y: up is taken along -z instead.
  const bool vertical = std::fabs(dx) < 1e-6 * distance && std::fabs(dz) < 1e-6 * distance;
  gluLookAt(view.eye[0], view.eye[1], view.eye[2], view.target[0], view.target[1], view.target[2], 0,
            vertical ? 0 : 1, vertical ? -1 : 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  const bool lit = method == RenderMethod::LitFlat || method == RenderMethod::LitGouraud ||
                   method == RenderMethod::LitPhong;
  const GLfloat position[4] = {view.light[0], view.light[1], view.light[2], 1};
  const GLfloat white[4] = {(view.light_rgb & 0xFF) / 255.f, ((view.light_rgb >> 8) & 0xFF) / 255.f,
                            ((view.light_rgb >> 16) & 0xFF) / 255.f, 1};
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  const GLfloat specular[4] = {0.3f, 0.3f, 0.3f, 1};
  // GL transforms the position by the modelview matrix in force now, so this must follow gluLookAt
  // for the light to stay fixed in the model's space. The fourth coordinate 1 makes it a point,
  // not a direction.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  const GLfloat none[4] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // Facets are not culled, so their backs can be seen; two-sided lighting turns the normal round
  // for them.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  // A text's matrix may scale its normals, which would change the brightness without this.
  glEnable(GL_NORMALIZE);
  glShadeModel(method == RenderMethod::LitFlat ? GL_FLAT : GL_SMOOTH);
  glDisable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLineWidth(1);

  switch (method) {
    case RenderMethod::Wireframe:
      draw_edges(m, true);
      break;
    case RenderMethod::HiddenLines: {
      // The facets in the background colour, pushed back, hide the edges behind them.
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1, 1);
      draw_facets(m, RenderMethod::SolidUnlit, true, view.background);
      glDisable(GL_POLYGON_OFFSET_FILL);
      draw_edges(m, true);
      break;
    }
    default:
      if (lit) glEnable(GL_LIGHTING);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1, 1);
      draw_facets(m, method);
      draw_texts(m);
      glDisable(GL_POLYGON_OFFSET_FILL);
      // Edges are drawn at their true depth, just in front of the pushed-back facets, and unlit so
      // that they show the plain edge colour.
      glDisable(GL_LIGHTING);
      draw_edges(m, false);
      break;
  }
  if (method == RenderMethod::Wireframe || method == RenderMethod::HiddenLines) draw_texts(m);

  // Each stack is popped under its own matrix mode. glPopAttrib comes last because it also
  // restores the caller's matrix mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  return true;
}

}  // namespace wkit
