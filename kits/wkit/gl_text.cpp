// Outline text for OpenGL: glyph outlines of the bundled fonts, filled by
// the GLU tessellator and extruded into solid characters.
#include <GL/gl.h>
#include <GL/glu.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <utility>

#include "kits/wkit/gl_internal.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// Glyphs are taken at this pixel size and scaled to one em.
constexpr double kEm = 256;

// Passed to the GLU callbacks as their data pointer: tess_vertex appends to out, tess_combine
// records in extra what build must delete.
struct Tessellation {
  std::vector<std::array<float, 2>>* out = nullptr;
  std::vector<std::array<double, 3>*> extra;  // vertices made by the combine step
};

void GLAPIENTRY tess_begin(GLenum) {}
void GLAPIENTRY tess_end() {}
void GLAPIENTRY tess_edge(GLboolean) {}  // asks for separate triangles
// vertex is the pointer build gave to gluTessVertex, or one that tess_combine made. As only
// separate triangles arrive, each run of three calls is one triangle and no primitive type need be
// tracked.
void GLAPIENTRY tess_vertex(void* vertex, void* data) {
  const auto* v = static_cast<const std::array<double, 3>*>(vertex);
  static_cast<Tessellation*>(data)->out->push_back({static_cast<float>((*v)[0]), static_cast<float>((*v)[1])});
}
// Called where contours cross or touch. GLU keeps the pointer until the polygon ends, so the
// vertex must live on the heap until then.
void GLAPIENTRY tess_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* v = new std::array<double, 3>{coords[0], coords[1], coords[2]};
  static_cast<Tessellation*>(data)->extra.push_back(v);
  *out = v;
}

GlyphMesh build(int family, const std::string& text) {
  GlyphMesh mesh;
  QFont font(font_family(family));
  font.setPixelSize(static_cast<int>(kEm));
  font.setKerning(true);
  const QFontMetricsF metrics(font);
  const QString qtext = QString::fromStdString(text);
  // The measures are taken before the outline, so a string of blanks still has its width although
  // it returns below without faces or walls.
  mesh.width = static_cast<float>(metrics.horizontalAdvance(qtext) / kEm);
  mesh.cap_height = static_cast<float>(metrics.capHeight() / kEm);
  mesh.average_width = static_cast<float>(metrics.averageCharWidth() / kEm);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addText(0, 0, font, qtext);
  // Contours in ems, y up.
  std::vector<std::vector<std::array<double, 3>>> contours;
  for (const QPolygonF& poly : path.toSubpathPolygons()) {
    std::vector<std::array<double, 3>> c;
    for (const QPointF& p : poly) {
      // Qt's y runs downwards, hence the minus. Points closer than 1e-7 em to the last are
      // dropped, and so is a closing point that repeats the first, so no wall has zero length.
      const std::array<double, 3> v{p.x() / kEm, -p.y() / kEm, 0};
      if (c.empty() || std::hypot(v[0] - c.back()[0], v[1] - c.back()[1]) > 1e-7) c.push_back(v);
    }
    while (c.size() > 1 && std::hypot(c.front()[0] - c.back()[0], c.front()[1] - c.back()[1]) <= 1e-7) c.pop_back();
    if (c.size() >= 3) contours.push_back(std::move(c));
  }
  if (contours.empty()) return mesh;

  Tessellation t;
  t.out = &mesh.front;
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(tess_begin));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(tess_end));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<void(GLAPIENTRY*)()>(tess_edge));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tess_vertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tess_combine));
  // Nonzero winding matches the path's own fill rule: overlapping strokes stay solid, while an
  // inner contour running the other way stays a hole.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  gluTessBeginPolygon(tess, &t);
  for (auto& c : contours) {
    gluTessBeginContour(tess);
    // GLU holds these addresses until gluTessEndPolygon, so contours must not grow or move in
    // between.
    for (auto& v : c) gluTessVertex(tess, v.data(), v.data());
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  for (auto* v : t.extra) delete v;
  // Counter-clockwise seen from +z.
  for (std::size_t i = 0; i + 2 < mesh.front.size(); i += 3) {
    const auto &a = mesh.front[i], &b = mesh.front[i + 1], &c = mesh.front[i + 2];
    // The cross product is twice the signed area. For (0,0), (0,1), (1,0) it is -1, so the last
    // two corners change places and the triangle faces +z.
    if ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) < 0) std::swap(mesh.front[i + 1], mesh.front[i + 2]);
  }

  // Walls: the outward side of each edge is the one outside the filled glyph.
  const double probe = 1e-3;
  QPainterPath fill;
  fill.setFillRule(Qt::WindingFill);
  for (const auto& c : contours) {
    QPolygonF poly;
    for (const auto& v : c) poly << QPointF(v[0], v[1]);
    poly << poly.front();
    fill.addPolygon(poly);
  }
  for (const auto& c : contours)
    for (std::size_t i = 0; i < c.size(); ++i) {
      const auto& a = c[i];
      const auto& b = c[(i + 1) % c.size()];
      const double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
      if (len <= 0) continue;
      double nx = dy / len, ny = -dx / len;  // right of the direction of travel
      // Outer contours and holes run in opposite directions, so a fixed side would be wrong for
      // one of them. The test point lies 0.001 em off the middle of the edge; if it falls in the
      // filled glyph, the normal is turned round. An edge from (0,0) to (1,0) first tries (0,-1).
      const QPointF mid((a[0] + b[0]) / 2 + nx * probe, (a[1] + b[1]) / 2 + ny * probe);
      if (fill.contains(mid)) nx = -nx, ny = -ny;
      mesh.walls.push_back({{static_cast<float>(a[0]), static_cast<float>(a[1])},
                            {static_cast<float>(b[0]), static_cast<float>(b[1])},
                            {static_cast<float>(nx), static_cast<float>(ny)}});
    }
  return mesh;
}

struct TextFont {
  int family = 102;
  float depth = 0.1f;
};
TextFont current_font;

}  // namespace

// The pointer leads into the cache. Adding other strings does not move a map entry, but clearing
// does, so draw with the mesh before asking for another one.
const GlyphMesh* detail::glyph_mesh(int family, const std::string& text) {
  if (!state().started || family < 101 || family > 104) return nullptr;
  static std::map<std::pair<int, std::string>, GlyphMesh> cache;
  const auto key = std::make_pair(family, text);
  auto it = cache.find(key);
  if (it == cache.end()) {
    // Bounds the memory taken by programs whose texts keep changing, by starting again from
    // nothing.
    if (cache.size() > 4096) cache.clear();
    it = cache.emplace(key, build(family, text)).first;
  }
  return &it->second;
}

void detail::draw_glyph_mesh(const GlyphMesh& mesh, float sx, float sy, float depth) {
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  for (const auto& v : mesh.front) glVertex3f(v[0] * sx, v[1] * sy, 0);
  if (depth != 0) {
    glNormal3f(0, 0, -1);
    // Swapping the last two corners of each triangle makes the back face counter-clockwise seen
    // from behind.
    for (std::size_t i = 0; i + 2 < mesh.front.size(); i += 3)
      for (const std::size_t k : {i, i + 2, i + 1}) glVertex3f(mesh.front[k][0] * sx, mesh.front[k][1] * sy, -depth);
  }
  glEnd();
  if (depth == 0) return;
  glBegin(GL_QUADS);
  for (const auto& w : mesh.walls) {
    // The normal scaled inversely to the plane's scaling stays perpendicular.
    const float nx = w.normal[0] / sx, ny = w.normal[1] / sy, n = std::hypot(nx, ny);
    glNormal3f(nx / n, ny / n, 0);
    const float ax = w.a[0] * sx, ay = w.a[1] * sy, bx = w.b[0] * sx, by = w.b[1] * sy;
    // Counter-clockwise seen from outside.
    const bool outward = (by - ay) * nx - (bx - ax) * ny > 0;
    // For a = (0,0), b = (0,1) and normal (1,0) the test gives 1: going back along -z first is
    // then counter-clockwise for a viewer on the +x side.
    if (outward) {
      glVertex3f(ax, ay, 0);
      glVertex3f(ax, ay, -depth);
      glVertex3f(bx, by, -depth);
      glVertex3f(bx, by, 0);
    } else {
      glVertex3f(ax, ay, 0);
      glVertex3f(bx, by, 0);
      glVertex3f(bx, by, -depth);
      glVertex3f(ax, ay, -depth);
    }
  }
  glEnd();
}

bool WglTextFont(int family, int /*style*/, float depth) {
  if (family < 101 || family > 104) {
    set_error("WglTextFont: no font family " + std::to_string(family) + " (101 to 104)");
    return false;
  }
  // Written as a negation so that NaN is refused too. On either failure the font chosen before
  // stays in force.
  if (!(depth >= 0) || depth > 100) {
    set_error("WglTextFont: a depth of " + std::to_string(depth) + " ems");
    return false;
  }
  current_font = {family, depth};
  return true;
}

// In ems, before any scaling by the caller's matrix; 0 when there is no mesh.
float gl_text_width(const std::string& text) {
  const GlyphMesh* m = glyph_mesh(current_font.family, text);
  return m ? m->width : 0;
}

bool gl_text_string(const std::string& text) {
  if (!gl_selected()) {
    set_error("gl_text_string: no OpenGL output is selected");
    return false;
  }
  const GlyphMesh* m = glyph_mesh(current_font.family, text);
  if (!m) {
    set_error("gl_text_string: the kit is not started (fonts are loaded by WInitialise)");
    return false;
  }
  // The current colour colours the text, lit or not.
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
  // Both settings lie within the pushed attribute groups, so the caller's material mode returns
  // with glPopAttrib. The text is drawn at the current origin and the matrix is left where it was.
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  draw_glyph_mesh(*m, 1, 1, current_font.depth);
  glPopAttrib();
  return true;
}

}  // namespace wkit
