// The three-dimensional model workspace and its text file.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {

// Builds a polygon model in one shared workspace and writes it to, or reads it from, a text file
// of one record per line. A workspace is opened first, because its capacities bound what later
// calls may add. Points go through the current matrix as they are added, so a transform call
// affects only later geometry. Facets name their corners by vertex numbers counted from 1 and
// carry the material number current at the time. Loading fills a separate model and replaces the
// workspace only once the file has been accepted to its end.
constexpr Matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Besides the model, this holds the settings that later calls pick up. W3dSave writes none of
// them, so after a load they are back at the defaults given here.
struct Workspace {
  Model3d model;
  Matrix4 matrix = identity;
  int material = 1;
  int family = 102;
  TextAlign3d align = TextAlign3d::Left;
};
// There is a single instance, so opening a workspace or loading a file discards the model built so
// far.
Workspace ws;

// Returns false so that a caller can report and leave in one statement.
bool refuse(const std::string& what, const std::string& why) {
  set_error(what + ": " + why);
  return false;
}

// Differs from refuse in recording ServiceError::ModelFull with the message, so that a program can
// tell a full workspace from a bad argument.
bool full(const std::string& what, const std::string& why) {
  set_service_error(ServiceError::ModelFull, what + ": " + why);
  return false;
}

// Gives a times b for column-major matrices; applied to a point, the product acts with b first and
// a second.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      // With a scaling by 2 and b shifting x by 5, row 0 of column 3 becomes 2 * 5 + 0 + 0 + 0 * 1
      // = 10, the shift as seen through the scale.
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      c[col * 4 + row] = s;
    }
  return c;
}

// The capacities reserve room; a model may outgrow them (the axes of a small
// surface need more vertices than the surface), up to the ceiling.
long long ceiling(int capacity) { return 4LL * capacity + 10'000; }

// Callers ask before they add anything, so a refused call leaves the model unchanged. The counts
// are what is about to be added, 0 for the kind that is not.
bool room_for(const char* what, int vertices, int facets) {
  const Model3d& m = ws.model;
  // Opening and loading both insist on capacities of at least 1, so two zeros mean that neither
  // has happened yet.
  if (m.max_vertices == 0 && m.max_facets == 0) return refuse(what, "no model workspace (W3dWorkspace first)");
  // A capacity of 100 gives a ceiling of 4 * 100 + 10000 = 10400: with 10390 vertices present, 10
  // more fit and 11 do not. The sum is made in 64 bits so that it cannot wrap.
  if (static_cast<long long>(m.vertices.size()) + vertices > ceiling(m.max_vertices))
    return full(what, "the model workspace holds at most " + std::to_string(ceiling(m.max_vertices)) + " vertices");
  if (static_cast<long long>(m.facets.size()) + facets > ceiling(m.max_facets))
    return full(what, "the model workspace holds at most " + std::to_string(ceiling(m.max_facets)) + " facets");
  return true;
}

// Stores the point already transformed, so a later change of the matrix does not move it. It makes
// no room check; callers go through room_for first.
void add_vertex(float x, float y, float z) { ws.model.vertices.push_back(transform_point(ws.matrix, x, y, z)); }

// Colours keep red in the lowest byte, then green, then blue: 0x0000FF is pure red.
unsigned red(unsigned rgb) { return rgb & 0xFF; }
unsigned green(unsigned rgb) { return (rgb >> 8) & 0xFF; }
unsigned blue(unsigned rgb) { return (rgb >> 16) & 0xFF; }

}  // namespace

// Takes the point as (x, y, z, 1) and leaves out the bottom row of the matrix, so there is no
// perspective division. Elements 12 to 14 are the shift.
std::array<float, 3> transform_point(const Matrix4& m, float x, float y, float z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

bool W3dWorkspace(int max_vertices, int max_facets, int max_materials) {
  if (max_vertices < 1 || max_facets < 1 || max_materials < 1 || max_vertices > 50'000'000 ||
      max_facets > 50'000'000 || max_materials > 65'536)
    return refuse("W3dWorkspace", "capacities must be at least 1 (and sensible): " + std::to_string(max_vertices) +
                                      " " + std::to_string(max_facets) + " " + std::to_string(max_materials));
  // Comes after the checks, so a refused call keeps the old model. The whole workspace is
  // replaced, which also resets the matrix, the current material and the text settings.
  ws = Workspace{};
  ws.model.max_vertices = max_vertices;
  ws.model.max_facets = max_facets;
  ws.model.max_materials = max_materials;
  // The table has its full size from the start, so a material can be chosen before it is given a
  // colour; until then it is grey.
  ws.model.materials.assign(max_materials, 0xC0C0C0u);
  return true;
}

// Adds all the points or none. Their numbers follow on from those present: with 10 vertices in the
// model, the first new one is number 11.
bool W3dVertices(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z) {
  if (x.size() != y.size() || x.size() != z.size())
    return refuse("W3dVertices", "the x, y and z lists differ in length");
  if (!room_for("W3dVertices", static_cast<int>(x.size()), 0)) return false;
  for (std::size_t i = 0; i < x.size(); ++i) add_vertex(x[i], y[i], z[i]);
  return true;
}

bool W3dFacet(const std::vector<int>& vertices, int flag) {
  std::vector<int> v = vertices;
  // A closed outline is accepted too: 1 2 3 1 is taken as 1 2 3. This comes before the size check,
  // so 1 2 1 is refused as having two corners.
  if (v.size() > 1 && v.front() == v.back()) v.pop_back();
  if (v.size() < 3) return refuse("W3dFacet", "a facet needs at least three corners");
  // Corners must exist before the facet does, so vertices are added first.
  const int n = static_cast<int>(ws.model.vertices.size());
  for (const int k : v)
    if (k < 1 || k > n)
      return refuse("W3dFacet", "no vertex " + std::to_string(k) + " (the model has " + std::to_string(n) + ")");
  if (!room_for("W3dFacet", 0, 1)) return false;
  ws.model.facets.push_back({std::move(v), ws.material, flag});
  return true;
}

bool W3dMaterial(int number, unsigned rgb) {
  if (number < 1 || number > ws.model.max_materials)
    return refuse("W3dMaterial", "no material " + std::to_string(number) + " (the workspace has " +
                                     std::to_string(ws.model.max_materials) + ")");
  // Facets and texts hold the material number and not the colour, so a change here also recolours
  // those made earlier. The mask keeps the three bytes that the model file can carry.
  ws.model.materials[number - 1] = rgb & 0xFFFFFFu;
  return true;
}

// Applies to facets and texts added from now on; earlier ones keep their number.
bool W3dMaterialN(int number) {
  if (number < 1 || number > ws.model.max_materials)
    return refuse("W3dMaterialN", "no material " + std::to_string(number));
  ws.material = number;
  return true;
}

// One colour serves the whole model. Opening a workspace or loading a file replaces it, so it has
// to be set afterwards.
bool W3dEdgeColour(unsigned rgb) {
  ws.model.edge_colour = rgb & 0xFFFFFFu;
  return true;
}

void W3dTransformReset() { ws.matrix = identity; }

// The turn is multiplied on the right, so the transform given last acts first on a point. After a
// shift of 5 in x and then 90 degrees about Z, the point (1, 0, 0) turns to (0, 1, 0) and lands at
// (5, 1, 0).
void W3dRotate(Axis axis, float degrees) {
  const double t = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
  Matrix4 r = identity;
  // Columns major: element (row, col) at col * 4 + row.
  auto at = [&](int row, int col) -> float& { return r[col * 4 + row]; };
  // The pairs run in cyclic order, y-z, z-x and x-y, so a positive angle turns axis i towards axis
  // j. Swapping a pair would reverse the direction of the turn.
  int i = 1, j = 2;  // the plane turned: y-z for x
  if (axis == Axis::Y) i = 2, j = 0;
  if (axis == Axis::Z) i = 0, j = 1;
  at(i, i) = c;
  at(i, j) = -s;
  at(j, i) = s;
  at(j, j) = c;
  ws.matrix = multiply(ws.matrix, r);
}

// The shift is measured in the current coordinates: after a scale by 2, a shift of 5 moves later
// points by 10.
void W3dTranslate(float x, float y, float z) {
  Matrix4 t = identity;
  t[12] = x;
  t[13] = y;
  t[14] = z;
  ws.matrix = multiply(ws.matrix, t);
}

// An odd number of negative factors mirrors the geometry, which also turns round the corner order
// of facets as seen from one side.
void W3dScale(float x, float y, float z) {
  Matrix4 s = identity;
  s[0] = x;
  s[5] = y;
  s[10] = z;
  ws.matrix = multiply(ws.matrix, s);
}

// No stack of transforms is kept; a caller that needs the present one again reads it here and puts
// it back with W3dSetMatrix.
Matrix4 W3dGetMatrix() { return ws.matrix; }
void W3dSetMatrix(const Matrix4& m) { ws.matrix = m; }

// Turns a profile about the y axis: a holds the positions along that axis and r the radii there.
bool W3dRevolve(const std::vector<float>& a, const std::vector<float>& r, int segments) {
  if (a.size() != r.size() || a.size() < 2) return refuse("W3dRevolve", "the profile needs two points or more, as many radii as positions");
  if (segments < 3) return refuse("W3dRevolve", "at least three segments");
  // Rings of `segments` vertices; a point of radius 0 is one vertex.
  int nv = 0, nf = 0;
  // Radii 1, 1, 0 with 8 segments need 8 + 8 + 1 = 17 vertices and 8 + 8 = 16 facets. The counts
  // must match what the loops below add, since room is checked only once.
  for (std::size_t i = 0; i < a.size(); ++i) nv += r[i] == 0 ? 1 : segments;
  for (std::size_t i = 0; i + 1 < a.size(); ++i)
    if (r[i] != 0 || r[i + 1] != 0) nf += segments;
  if (!room_for("W3dRevolve", nv, nf)) return false;
  // The vertex number, counted from 1, at which each profile point's ring begins.
  std::vector<int> first(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    first[i] = static_cast<int>(ws.model.vertices.size()) + 1;
    if (r[i] == 0) {
      add_vertex(0, a[i], 0);
      continue;
    }
    for (int k = 0; k < segments; ++k) {
      const double phi = 2 * 3.14159265358979323846 * k / segments;
      add_vertex(r[i] * static_cast<float>(std::cos(phi)), a[i], r[i] * static_cast<float>(std::sin(phi)));
    }
  }
  // The remainder closes the ring: k equal to segments gives its first vertex again. A point on
  // the axis gives its one number for any k.
  auto vertex = [&](std::size_t i, int k) { return r[i] == 0 ? first[i] : first[i] + (k % segments); };
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    // Two neighbouring points on the axis span no surface. The facet count above leaves out the
    // same pairs.
    if (r[i] == 0 && r[i + 1] == 0) continue;
    for (int k = 0; k < segments; ++k) {
      std::vector<int> f;
      // Where the lower end of a strip lies on the axis, two corners in a row are the same vertex;
      // dropping the second turns the quadrilateral into a triangle.
      auto put = [&](int v) {
        if (f.empty() || f.back() != v) f.push_back(v);
      };
      put(vertex(i, k));
      put(vertex(i + 1, k));
      put(vertex(i + 1, k + 1));
      put(vertex(i, k + 1));
      // With point i on the axis the repeat falls at the two ends instead: p a b p becomes p a b.
      if (f.size() > 3 && f.front() == f.back()) f.pop_back();
      ws.model.facets.push_back({std::move(f), ws.material, 0});
    }
  }
  return true;
}

bool W3dTextFont(int family, TextAlign3d align) {
  if (family < 101 || family > 104) return refuse("W3dTextFont", "no font family " + std::to_string(family));
  ws.family = family;
  ws.align = align;
  return true;
}

// The text is placed by the matrix in force now, and takes the current font, alignment and
// material with it. Texts have no capacity of their own, so only the workspace is checked.
bool W3dText(const std::string& text) {
  if (ws.model.max_vertices == 0) return refuse("W3dText", "no model workspace (W3dWorkspace first)");
  ws.model.texts.push_back({text, ws.matrix, ws.family, ws.align, ws.material});
  return true;
}

const Model3d& current_model() { return ws.model; }

// The material count is the size of the table, so it equals the capacity and does not tell how
// many were given a colour.
ModelCounts W3dCounts() {
  const Model3d& m = ws.model;
  return {static_cast<int>(m.vertices.size()), static_cast<int>(m.facets.size()),
          static_cast<int>(m.materials.size()), static_cast<int>(m.texts.size()),
          m.max_vertices, m.max_facets, m.max_materials};
}

// ---- The model file

bool W3dSave(const std::string& path) {
  const Model3d& m = ws.model;
  auto writer = [&](std::ostream& out) {
    char buf[96];
    // The order of the records matters to W3dLoad: the header comes first, capacity before
    // materials, and vertices before the facets that name them.
    out << "w3d 1\n";
    out << "capacity " << m.max_vertices << ' ' << m.max_facets << ' ' << m.max_materials << '\n';
    out << "edge " << red(m.edge_colour) << ' ' << green(m.edge_colour) << ' ' << blue(m.edge_colour) << '\n';
    for (std::size_t i = 0; i < m.materials.size(); ++i)
      out << "material " << i + 1 << ' ' << red(m.materials[i]) << ' ' << green(m.materials[i]) << ' '
          << blue(m.materials[i]) << '\n';
    for (const auto& v : m.vertices) {
      // Nine significant digits are enough to bring a float back exactly.
      std::snprintf(buf, sizeof buf, "vertex %.9g %.9g %.9g\n", v[0], v[1], v[2]);
      out << buf;
    }
    for (const auto& f : m.facets) {
      out << "facet " << f.material << ' ' << f.flag << ' ' << f.vertices.size();
      for (const int k : f.vertices) out << ' ' << k;
      out << '\n';
    }
    for (const auto& t : m.texts) {
      out << "text " << t.family << ' ' << static_cast<int>(t.align) << ' ' << t.material;
      for (const float e : t.matrix) {
        std::snprintf(buf, sizeof buf, " %.9g", e);
        out << buf;
      }
      out << " \"";
      for (const char c : t.text) {
        // The characters a"b are written as a\"b, so that the reader can tell them from the
        // closing quote.
        if (c == '"' || c == '\\') out << '\\';
        out << c;
      }
      out << "\"\n";
    }
    out << "end\n";
    return true;
  };
  std::string why;
  if (platform::replace_file(path, writer, &why)) return true;
  set_service_error(ServiceError::NoFile, "W3dSave: " + why);
  return false;
}

// Reads into a local model, so a file refused halfway leaves the workspace as it was.
bool W3dLoad(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    set_error("W3dLoad: cannot open " + path);
    return false;
  }
  Model3d m;
  std::string line;
  int number = 0;
  bool ended = false;
  // Captures the line counter by reference, so the message names the line being read when it is
  // called.
  auto bad = [&](const std::string& why) {
    set_error("W3dLoad: " + path + ", line " + std::to_string(number) + ": " + why);
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Accepts files with carriage return and line feed endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream s(line);
    std::string key;
    if (!(s >> key)) continue;
    if (number == 1) {
      int version = 0;
      if (key != "w3d" || !(s >> version) || version != 1) return bad("not a w3d 1 model file");
      continue;
    }
    if (ended) return bad("text after \"end\"");
    auto rgb = [&](unsigned& out) {
      int r = -1, g = -1, b = -1;
      if (!(s >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
      // The values 255 128 0 pack to 0x0080FF.
      out = static_cast<unsigned>(r) | static_cast<unsigned>(g) << 8 | static_cast<unsigned>(b) << 16;
      return true;
    };
    if (key == "capacity") {
      if (!(s >> m.max_vertices >> m.max_facets >> m.max_materials) || m.max_vertices < 1 || m.max_facets < 1 ||
          m.max_materials < 1 || m.max_materials > 65'536)
        return bad("capacity needs three positive numbers");
      // Sizes the table, so material records have to come after this one.
      m.materials.assign(m.max_materials, 0xC0C0C0u);
    } else if (key == "edge") {
      if (!rgb(m.edge_colour)) return bad("edge needs red, green and blue from 0 to 255");
    } else if (key == "material") {
      int n = 0;
      unsigned c = 0;
      if (!(s >> n) || n < 1 || n > static_cast<int>(m.materials.size())) return bad("no such material");
      if (!rgb(c)) return bad("material needs red, green and blue from 0 to 255");
      m.materials[n - 1] = c;
    } else if (key == "vertex") {
      std::array<float, 3> v{};
      if (!(s >> v[0] >> v[1] >> v[2])) return bad("vertex needs x, y and z");
      if (static_cast<long long>(m.vertices.size()) >= ceiling(m.max_vertices)) return bad("more vertices than the workspace holds");
      m.vertices.push_back(v);
    } else if (key == "facet") {
      Model3d::Facet f;
      int n = 0;
      if (!(s >> f.material >> f.flag >> n) || n < 3 || f.material < 1 || f.material > m.max_materials)
        return bad("facet needs a material, a flag and three corners or more");
      for (int i = 0; i < n; ++i) {
        int k = 0;
        // Only vertices already read can be named.
        if (!(s >> k) || k < 1 || k > static_cast<int>(m.vertices.size())) return bad("facet names a missing vertex");
        f.vertices.push_back(k);
      }
      if (static_cast<long long>(m.facets.size()) >= ceiling(m.max_facets)) return bad("more facets than the workspace holds");
      m.facets.push_back(std::move(f));
    } else if (key == "text") {
      Model3d::Text t;
      int align = 0;
      if (!(s >> t.family >> align >> t.material) || align < 0 || align > 2)
        return bad("text needs a font, an alignment and a material");
      t.align = static_cast<TextAlign3d>(align);
      for (float& e : t.matrix)
        if (!(s >> e)) return bad("text needs sixteen matrix elements");
      std::string rest;
      // Takes the rest of the line as it stands, since reading by words would lose the blanks
      // inside the text.
      std::getline(s, rest);
      const auto q = rest.find('"');
      if (q == std::string::npos) return bad("text needs its characters in double quotes");
      bool escaped = false, closed = false;
      for (std::size_t i = q + 1; i < rest.size(); ++i) {
        const char c = rest[i];
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // text.
        if (escaped) {
          t.text += c;
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          t.text += c;
        }
      }
      if (!closed) return bad("unclosed text");
      m.texts.push_back(std::move(t));
    } else if (key == "end") {
      ended = true;
    } else {
      return bad("unknown record \"" + key + "\"");
    }
  }
  if (number == 0) return bad("empty file");
  // The closing record shows that the file is whole; one cut short is refused, not loaded in part.
  if (!ended) return bad("the file ends before \"end\"");
  if (m.max_vertices == 0) return bad("no capacity record");
  ws = Workspace{};
  ws.model = std::move(m);
  return true;
}

}  // namespace wkit
