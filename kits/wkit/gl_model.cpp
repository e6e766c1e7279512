// Drawing the three-dimensional model through OpenGL 1.x.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "kits/wkit/gl_internal.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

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
  for (std::size_t i = 0; i < f.size(); ++i) {
    const Vec& a = m.vertices[f[i] - 1];
    const Vec& b = m.vertices[f[(i + 1) % f.size()] - 1];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (l > 0)
    for (float& c : n) c /= l;
  return n;
}

void draw_facets(const Model3d& m, RenderMethod method) {
  const bool smooth = method == RenderMethod::LitGouraud || method == RenderMethod::LitPhong;
  std::vector<Vec> normals(m.facets.size());
  for (std::size_t i = 0; i < m.facets.size(); ++i) normals[i] = facet_normal(m, m.facets[i].vertices);
  std::vector<Vec> at_vertex;
  if (smooth) {
    at_vertex.assign(m.vertices.size(), Vec{0, 0, 0});
    for (std::size_t i = 0; i < m.facets.size(); ++i)
      for (const int k : m.facets[i].vertices)
        for (int c = 0; c < 3; ++c) at_vertex[k - 1][c] += normals[i][c];
    for (Vec& n : at_vertex) {
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (l > 0)
        for (float& c : n) c /= l;
    }
  }
  for (std::size_t i = 0; i < m.facets.size(); ++i) {
    const auto& f = m.facets[i];
    const int mat = f.material >= 1 && f.material <= static_cast<int>(m.materials.size()) ? f.material : 1;
    colour(m.materials.empty() ? 0xC0C0C0 : m.materials[mat - 1]);
    glBegin(GL_POLYGON);
    if (!smooth) glNormal3fv(normals[i].data());
    for (const int k : f.vertices) {
      if (smooth) glNormal3fv(at_vertex[k - 1].data());
      glVertex3fv(m.vertices[k - 1].data());
    }
    glEnd();
  }
}

void draw_edges(const Model3d& m, bool all) {
  colour(m.edge_colour);
  for (const auto& f : m.facets) {
    if (!all && f.flag != 1) continue;
    glBegin(GL_LINE_LOOP);
    for (const int k : f.vertices) glVertex3fv(m.vertices[k - 1].data());
    glEnd();
  }
}

// Texts: one unit high (the capitals) and one deep, the average character
// one unit wide, the base line at y = 0.
void draw_texts(const Model3d& m) {
  for (const auto& t : m.texts) {
    const GlyphMesh* g = glyph_mesh(t.family, t.text);
    if (!g || g->cap_height <= 0 || g->average_width <= 0) continue;
    const float sx = 1 / g->average_width, sy = 1 / g->cap_height;
    const int mat = t.material >= 1 && t.material <= static_cast<int>(m.materials.size()) ? t.material : 1;
    colour(m.materials.empty() ? 0 : m.materials[mat - 1]);
    glPushMatrix();
    glMultMatrixf(t.matrix.data());
    const float w = g->width * sx;
    glTranslatef(t.align == TextAlign3d::Centre ? -w / 2 : t.align == TextAlign3d::Right ? -w : 0, 0, 0);
    // The characters stand on their front face at z = 0, one unit deep.
    glTranslatef(0, 0, 1);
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
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, gl_width(), gl_height());
  glClearColor((view.background & 0xFF) / 255.f, ((view.background >> 8) & 0xFF) / 255.f,
               ((view.background >> 16) & 0xFF) / 255.f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const float dx = view.eye[0] - view.target[0], dy = view.eye[1] - view.target[1], dz = view.eye[2] - view.target[2];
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
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  const GLfloat none[4] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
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
      Model3d hidden = m;
      for (unsigned& c : hidden.materials) c = view.background;
      draw_facets(hidden, RenderMethod::SolidUnlit);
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
      glDisable(GL_LIGHTING);
      draw_edges(m, false);
      break;
  }
  if (method == RenderMethod::Wireframe || method == RenderMethod::HiddenLines) draw_texts(m);

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  return true;
}

}  // namespace wkit
