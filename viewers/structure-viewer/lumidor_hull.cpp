// The three-dimensional convex hull by the beneath-beyond method: a
// double-sided start triangle, then one point at a time, every face the new
// point sees replaced by a cone of faces to the border of the seen region.
// Lists are arrays in insertion order; removed nodes are marked and dropped
// in batches, which keeps the order of the others.
#include <algorithm>
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

namespace {

struct Vertex {
  Vec3 c;
  bool processed = false, removed = false;
  int cone_edge = -1;
  int degree = 0;  // edges of the hull that end here
};
struct Edge {
  std::array<int, 2> faces{-1, -1}, ends{-1, -1};
  int cone_face = -1;
  bool doomed = false, alive = true;
};
struct Face {
  std::array<int, 3> edges{-1, -1, -1}, corners{-1, -1, -1};
  bool seen = false, alive = true;
  Vec3 n{};       // (c2 - c1) x (c3 - c1), outwards
  float w = 0;    // n . c1
  float slack = 0;  // below it the plane test defers to the signed volume
};

class Builder {
 public:
  explicit Builder(const std::vector<Vec3>& p) {
    v_.resize(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      v_[i].c = p[i];
      for (float x : p[i]) span_ = std::max(span_, std::fabs(x));
    }
  }
  bool start(Hull& h);
  void grow();
  void result(Hull& h);

 private:
  float volume(const Face& f, const Vec3& p) const {
    const Vec3& A = v_[static_cast<std::size_t>(f.corners[0])].c;
    const Vec3& B = v_[static_cast<std::size_t>(f.corners[1])].c;
    const Vec3& C = v_[static_cast<std::size_t>(f.corners[2])].c;
    const Vec3 a{A[0] - p[0], A[1] - p[1], A[2] - p[2]}, b{B[0] - p[0], B[1] - p[1], B[2] - p[2]},
        c{C[0] - p[0], C[1] - p[1], C[2] - p[2]};
    return Dot_Product(a, TELK_Math_3D::Cross_Product_sp(b, c));
  }
  // Seen from p: the signed volume is negative.  The plane of the face gives
  // the sign at a third of the cost; near the plane the volume decides.
  bool sees(const Face& f, const Vec3& p) const {
    const float d = f.n[0] * p[0] + f.n[1] * p[1] + f.n[2] * p[2] - f.w;
    if (d > f.slack) return true;
    if (d < -f.slack) return false;
    return volume(f, p) < 0.0f;
  }
  void set_plane(Face& f) const {
    const Vec3& A = v_[static_cast<std::size_t>(f.corners[0])].c;
    const Vec3& B = v_[static_cast<std::size_t>(f.corners[1])].c;
    const Vec3& C = v_[static_cast<std::size_t>(f.corners[2])].c;
    f.n = TELK_Math_3D::Cross_Product_sp({B[0] - A[0], B[1] - A[1], B[2] - A[2]}, {C[0] - A[0], C[1] - A[1], C[2] - A[2]});
    f.w = Dot_Product(f.n, A);
    f.slack = 1e-4f * (std::fabs(f.n[0]) + std::fabs(f.n[1]) + std::fabs(f.n[2])) *
              (1.0f + std::fabs(A[0]) + std::fabs(A[1]) + std::fabs(A[2]) + span_);
  }
  int new_edge(int a, int b) {
    Edge e;
    e.ends = {a, b};
    ++v_[static_cast<std::size_t>(a)].degree, ++v_[static_cast<std::size_t>(b)].degree;
    e_.push_back(e);
    return static_cast<int>(e_.size()) - 1;
  }
  int make_face(int a, int b, int c, int fold);
  bool add(int p);
  void clean_up();
  void compact();

  std::vector<Vertex> v_;
  float span_ = 0;  // largest coordinate magnitude
  std::size_t dead_edges_ = 0, dead_faces_ = 0;
  std::vector<int> order_;  // list order of the vertices
  // Of the point being added: the faces it sees, and the edges of those
  // faces that become a cone's base or lie inside the seen region.
  std::vector<int> seen_, candidates_, border_, doomed_;
  std::vector<Edge> e_;
  std::vector<Face> f_;
};

int Builder::make_face(int a, int b, int c, int fold) {
  std::array<int, 3> e{};
  if (fold < 0) {
    e = {new_edge(a, b), new_edge(b, c), new_edge(c, a)};
  } else {
    const auto& F = f_[static_cast<std::size_t>(fold)];
    e = {F.edges[2], F.edges[1], F.edges[0]};
    e_[static_cast<std::size_t>(e[0])].ends = {a, b};
    e_[static_cast<std::size_t>(e[1])].ends = {b, c};
    e_[static_cast<std::size_t>(e[2])].ends = {c, a};
  }
  Face f;
  f.edges = e;
  f.corners = {a, b, c};
  set_plane(f);
  f_.push_back(f);
  const int id = static_cast<int>(f_.size()) - 1;
  for (int k : e) e_[static_cast<std::size_t>(k)].faces[0] = id;
  return id;
}

bool Builder::start(Hull& h) {
  const std::size_t n = v_.size();
  std::size_t a = 0;
  for (;; ++a) {
    if (a == n) {
      h.error = true, h.message = "All points are colinear.";
      return false;
    }
    const Vec3 &A = v_[a].c, &B = v_[(a + 1) % n].c, &C = v_[(a + 2) % n].c;
    const Vec3 x = TELK_Math_3D::Cross_Product_sp({B[0] - A[0], B[1] - A[1], B[2] - A[2]},
                                                  {C[0] - A[0], C[1] - A[1], C[2] - A[2]});
    if (!(std::fabs(x[0]) < 1e-4f && std::fabs(x[1]) < 1e-4f && std::fabs(x[2]) < 1e-4f)) break;
  }
  const int A = static_cast<int>(a), B = static_cast<int>((a + 1) % n), C = static_cast<int>((a + 2) % n);
  for (int k : {A, B, C}) v_[static_cast<std::size_t>(k)].processed = true;
  const int F = make_face(A, B, C, -1);
  const int G = make_face(C, B, A, F);
  for (int k : f_[static_cast<std::size_t>(F)].edges) e_[static_cast<std::size_t>(k)].faces = {G, F};
  for (auto& v : v_) v.degree = 0;  // the second face gave the edges new ends
  for (const auto& e : e_)
    for (int k : e.ends) ++v_[static_cast<std::size_t>(k)].degree;
  std::size_t d = (static_cast<std::size_t>(C) + 1) % n;
  while (std::fabs(volume(f_[static_cast<std::size_t>(F)], v_[d].c)) <= 1e-5f) {
    d = (d + 1) % n;
    if (d == a) {
      h.error = true, h.message = "The Hull is coplanar.";
      return false;
    }
  }
  // The fourth point heads the list, so that it is added first.
  for (std::size_t k = 0; k < n; ++k) order_.push_back(static_cast<int>((d + k) % n));
  return true;
}

void Builder::grow() {
  for (int p : order_) {
    auto& v = v_[static_cast<std::size_t>(p)];
    if (v.processed || v.removed) continue;
    v.processed = true;
    // A point inside the hull changes nothing; the clean-up would only drop it.
    if (!add(p)) {
      v.removed = true;
      continue;
    }
    clean_up();
  }
}

bool Builder::add(int p) {
  const Vec3 c = v_[static_cast<std::size_t>(p)].c;
  seen_.clear();
  for (std::size_t i = 0; i < f_.size(); ++i) {
    Face& f = f_[i];
    if ((f.seen = f.alive && sees(f, c))) seen_.push_back(static_cast<int>(i));
  }
  if (seen_.empty()) return false;
  // Only edges of seen faces can be doomed or border edges; taken in list order.
  candidates_.clear();
  for (int f : seen_)
    for (int e : f_[static_cast<std::size_t>(f)].edges)
      if (e >= 0) candidates_.push_back(e);
  std::sort(candidates_.begin(), candidates_.end());
  candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
  border_.clear(), doomed_.clear();
  for (int ii : candidates_) {
    const std::size_t i = static_cast<std::size_t>(ii);
    if (!e_[i].alive) continue;
    auto seen = [&](int f) { return f >= 0 && f_[static_cast<std::size_t>(f)].seen; };
    const bool s0 = seen(e_[i].faces[0]), s1 = seen(e_[i].faces[1]);
    if (s0 && s1) {
      e_[i].doomed = true;
      doomed_.push_back(ii);
      continue;
    }
    if (s0 == s1) continue;
    border_.push_back(ii);
    std::array<int, 2> ce{};
    for (int k = 0; k < 2; ++k) {
      auto& end = v_[static_cast<std::size_t>(e_[i].ends[static_cast<std::size_t>(k)])];
      if (end.cone_edge < 0) {
        const int id = new_edge(e_[i].ends[static_cast<std::size_t>(k)], p);
        v_[static_cast<std::size_t>(e_[i].ends[static_cast<std::size_t>(k)])].cone_edge = id;
      }
      ce[static_cast<std::size_t>(k)] = v_[static_cast<std::size_t>(e_[i].ends[static_cast<std::size_t>(k)])].cone_edge;
    }
    Face N;
    N.edges = {static_cast<int>(i), ce[0], ce[1]};
    const Face& S = f_[static_cast<std::size_t>(s0 ? e_[i].faces[0] : e_[i].faces[1])];
    int at = 0;
    while (at < 3 && S.corners[static_cast<std::size_t>(at)] != e_[i].ends[0]) ++at;
    if (S.corners[static_cast<std::size_t>((at + 1) % 3)] == e_[i].ends[1]) {
      N.corners = {e_[i].ends[0], e_[i].ends[1], p};
      std::swap(N.edges[1], N.edges[2]);
    } else {
      N.corners = {e_[i].ends[1], e_[i].ends[0], p};
    }
    set_plane(N);
    f_.push_back(N);
    const int id = static_cast<int>(f_.size()) - 1;
    for (int k : ce) {
      auto& slots = e_[static_cast<std::size_t>(k)].faces;
      (slots[0] < 0 ? slots[0] : slots[1]) = id;
    }
    e_[i].cone_face = id;
  }
  return true;
}

void Builder::clean_up() {
  for (int i : border_) {
    Edge& e = e_[static_cast<std::size_t>(i)];
    const bool first_seen = e.faces[0] >= 0 && f_[static_cast<std::size_t>(e.faces[0])].seen;
    e.faces[first_seen ? 0 : 1] = e.cone_face;
    e.cone_face = -1;
    for (int k : e.ends) v_[static_cast<std::size_t>(k)].cone_edge = -1;
  }
  for (int f : seen_) {
    Face& F = f_[static_cast<std::size_t>(f)];
    F.alive = false, F.seen = false, ++dead_faces_;
  }
  // A vertex whose edges were all inside the seen region leaves the hull.
  for (int i : doomed_) {
    Edge& e = e_[static_cast<std::size_t>(i)];
    e.alive = false, ++dead_edges_;
    for (int k : e.ends) {
      auto& v = v_[static_cast<std::size_t>(k)];
      if (--v.degree == 0 && v.processed) v.removed = true;
    }
  }
  // Removed nodes are dropped once they outnumber the others.
  if (2 * (dead_edges_ + dead_faces_) > e_.size() + f_.size()) compact();
}

// Drops removed edges and faces, keeping the order of the rest.
void Builder::compact() {
  std::vector<int> fmap(f_.size(), -1), emap(e_.size(), -1);
  std::size_t nf = 0, ne = 0;
  for (std::size_t i = 0; i < f_.size(); ++i)
    if (f_[i].alive) fmap[i] = static_cast<int>(nf), f_[nf++] = f_[i];
  for (std::size_t i = 0; i < e_.size(); ++i)
    if (e_[i].alive) emap[i] = static_cast<int>(ne), e_[ne++] = e_[i];
  f_.resize(nf), e_.resize(ne);
  dead_edges_ = dead_faces_ = 0;
  for (auto& e : e_)
    for (int& f : e.faces) f = f < 0 ? -1 : fmap[static_cast<std::size_t>(f)];
  for (auto& f : f_)
    for (int& e : f.edges) e = e < 0 ? -1 : emap[static_cast<std::size_t>(e)];
}

void Builder::result(Hull& h) {
  compact();
  for (const auto& f : f_) h.faces.push_back(f.corners);
  auto normal = [&](const Face& f) {
    const Vec3 &a = v_[static_cast<std::size_t>(f.corners[0])].c, &b = v_[static_cast<std::size_t>(f.corners[1])].c,
               &c = v_[static_cast<std::size_t>(f.corners[2])].c;
    return Unit_Vector(TELK_Math_3D::Cross_Product_sp({b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                                                      {c[0] - b[0], c[1] - b[1], c[2] - b[2]}));
  };
  for (const auto& e : e_) {
    if (e.faces[0] < 0 || e.faces[1] < 0) continue;
    const Vec3 n1 = normal(f_[static_cast<std::size_t>(e.faces[0])]), n2 = normal(f_[static_cast<std::size_t>(e.faces[1])]);
    if (std::fabs(n1[0] - n2[0]) > 0.01f || std::fabs(n1[1] - n2[1]) > 0.01f || std::fabs(n1[2] - n2[2]) > 0.01f)
      h.lines.push_back(e.ends);
  }
}

}  // namespace

Hull chull3D(const std::vector<Vec3>& points) {
  Hull h;
  if (points.size() < 4) {
    h.error = true, h.message = " At least 4 points are required for 3D convex Hull";
    return h;
  }
  Builder b(points);
  if (!b.start(h)) return h;
  b.grow();
  b.result(h);
  return h;
}

}  // namespace lumidor
