// Point sets and planes: polyhedron volume, mean point, circumcentre and
// sphere centre, the plane through three points and the weighted mean plane
// with the standard deviations of its coefficients.
#include <algorithm>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/math3d/math_3d_internal.h"

namespace TELK_Math_3D {

namespace {

using V = std::array<float, 3>;
using M = std::array<V, 3>;

V sub(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float norm(const V& a) { return TELK_Math_General::Euclidean_Norm(3, a); }

// Seeds of the sign generator of the perturbed plane fits.
float seed1 = 32007780.0f, seed2 = 23717810.0f, seed3 = 52636368.0f;

// Two subtractions are enough: three values below 1e8 add up to less than 3e8, and 1357 is added
// only when one of them is below 5e7. The result is below 1e8 again, so the range holds from call
// to call.
float reduce(float s) {
  for (int i = 0; i < 2 && s >= 1.0e8f; ++i) s -= 1.0e8f;
  return s;
}

// The next three values of the sign generator.
V next_signs() {
  // The threshold tests need the old seed2 and seed3, so the seeds are stored back only at the
  // end. The first call gives about 8.36e6, 8.47e7 and 4.57e7, read later as minus, plus, minus.
  float s1 = seed1 + seed2 + seed3;
  if (seed2 < 5.0e7f) s1 += 1357.0f;
  s1 = reduce(s1);
  float s2 = seed2 + seed3 + s1;
  if (seed3 < 5.0e7f) s2 += 1357.0f;
  s2 = reduce(s2);
  float s3 = seed3 + s1 + s2;
  if (s1 < 5.0e7f) s3 += 1357.0f;
  s3 = reduce(s3);
  seed1 = s1;
  seed2 = s2;
  seed3 = s3;
  return {s1, s2, s3};
}

// Plane as n . p = d with n of unit length; d has the opposite sign to the fourth coefficient that
// Get_Plane_From_Points returns.
struct Fit {
  V n{};
  float d = 0;
};

constexpr int newton_cap = 100;
constexpr int refine_cap = 1000;

// One fit of the plane a x + b y + c z = d to w with deviations dev; false
// (with the error state set) when it fails.
bool fit_plane(const std::vector<V>& w, const std::vector<V>& dev, Fit& fit) {
  const int n = static_cast<int>(w.size());
  // Three points fix the plane exactly, so dev plays no part here. For (1,0,0), (0,1,0), (0,0,1),
  // N is (1,1,1), the triple product is 1 and d is 1/sqrt(3), about 0.577.
  if (n == 3) {
    const V N = Cross_Product_sp(sub(w[1], w[0]), sub(w[2], w[0]));
    const float len = norm(N);
    fit.n = {N[0] / len, N[1] / len, N[2] / len};
    fit.d = dot(w[0], Cross_Product_sp(w[1], w[2])) / len;
    return true;
  }
  Init_Err_Math3D();
  V mean{};
  for (const V& p : w)
    for (int k = 0; k < 3; ++k) mean[k] += p[k];
  for (float& v : mean) v /= static_cast<float>(n);
  float sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
  for (const V& p : w) {
    const V q = sub(p, mean);
    sxx += q[0] * q[0];
    sxy += q[0] * q[1];
    sxz += q[0] * q[2];
    syy += q[1] * q[1];
    syz += q[1] * q[2];
    szz += q[2] * q[2];
  }
  V nv;
  // A coordinate without scatter is the same for all points, so its axis is the normal. The first
  // match wins: points on a line parallel to z get the x axis.
  if (sxx == 0 && sxy == 0 && sxz == 0) {
    nv = {1, 0, 0};
  } else if (sxy == 0 && syy == 0 && syz == 0) {
    nv = {0, 1, 0};
  } else if (sxz == 0 && syz == 0 && szz == 0) {
    nv = {0, 0, 1};
  } else {
    // smallest root of -l^3 + T l^2 - Q l + D
    const float T = sxx + syy + szz;
    const float Q = sxx * syy - sxy * sxy + sxx * szz - sxz * sxz + syy * szz - syz * syz;
    const float D = Determ_A_R({{{sxx, sxy, sxz}, {sxy, syy, syz}, {sxz, syz, szz}}});
    float lam = 0.0f;
    if (std::fabs(D) >= 1e-6f) {
      const float disc = Q * Q - 4.0f * T * D;
      if (disc < 0.0f) {
        detail::fail("Error in Get_Plane_From_Points Procedure!");
        return false;
      }
      // Starting value: the cubic term is dropped and the smaller root of T l^2 - Q l + D is
      // taken. Eigenvalues 1, 10, 10 give T = 21, Q = 120, D = 100 and a start of 1.013, which the
      // Newton steps bring to 1.
      lam = (Q - std::sqrt(disc)) / (2.0f * T);
      if (std::fabs(lam) >= 1e-6f) {
        // Newton steps; also ended when a step no longer moves lambda (the
        // 1e-6 test on the cubic may be out of reach in single precision)
        int it = 0;
        for (;; ++it) {
          if (it == newton_cap) {
            detail::fail("Get_Plane_From_Points: the smallest eigenvalue did not converge");
            return false;
          }
          const float p = ((-lam + T) * lam - Q) * lam + D;
          const float dp = (-3.0f * lam + 2.0f * T) * lam - Q;
          if (dp == 0.0f) break;
          const float next = lam - p / dp;
          const bool last = std::fabs(p) <= 1e-6f || std::fabs(next - lam) <= 4.0f * 1.1920929e-7f * std::fabs(lam);
          lam = next;
          if (last) break;
        }
      }
    }
    // The normal is the direction of least scatter and is orthogonal to every row of the scatter
    // matrix less lambda on its diagonal, so the cross product of two independent rows points
    // along it.
    const V r1{sxx - lam, sxy, sxz}, r2{sxy, syy - lam, syz}, r3{sxz, syz, szz - lam};
    nv = Cross_Product_sp(r2, r1);
    // When the first two rows are (nearly) parallel, as for points on the
    // plane x = y, another pair of rows gives the normal.
    float len = norm(nv);
    for (const V& alt : {Cross_Product_sp(r3, r1), Cross_Product_sp(r3, r2)}) {
      const float la = norm(alt);
      // The current pair is kept unless another product is over 1000 times longer; the negated
      // test also replaces a NaN length.
      if (!(len >= 1e-3f * la)) {
        nv = alt;
        len = la;
      }
    }
    if (!(len > 0.0f)) {
      detail::fail("Error in Get_Plane_From_Points Procedure!");
      return false;
    }
    for (float& v : nv) v /= len;
  }
  // Refinement: weighted scatter matrix, inverse iteration on the normal.
  std::vector<float> wt(static_cast<std::size_t>(n));
  // The weights depend on the normal and the normal on the weights, so both are reworked until the
  // normal settles.
  for (int it = 0;; ++it) {
    if (it == refine_cap) {
      detail::fail("Get_Plane_From_Points: the weighted plane did not converge");
      return false;
    }
    // A point whose weighted deviations are all zero gets the largest weight
    // of the others (all equal when no point has deviations).
    float dmin = 0.0f;
    for (int i = 0; i < n; ++i) {
      float s = 0.0f;
      // Variance of the point's distance from the plane, the three deviations being taken as
      // independent. With nv = (0,0,1) and dev = (0.1,0.1,0.02) only z counts: s = 0.0004 and the
      // raw weight is 2500.
      for (int k = 0; k < 3; ++k) s += (nv[k] * dev[i][k]) * (nv[k] * dev[i][k]);
      wt[i] = s;
      if (s > 0.0f && (dmin == 0.0f || s < dmin)) dmin = s;
    }
    float wmean = 0.0f;
    for (float& x : wt) {
      x = 1.0f / (x > 0.0f ? x : (dmin > 0.0f ? dmin : 1.0f));
      wmean += x;
    }
    wmean /= static_cast<float>(n);
    float wsum = 0.0f;
    V sw{};
    float m[3][3] = {};
    for (int i = 0; i < n; ++i) {
      // Scaled to a mean weight of 1, so that the absolute size of the deviations does not affect
      // the determinant test below.
      wt[i] /= wmean;
      wsum += wt[i];
      for (int k = 0; k < 3; ++k) {
        sw[k] += wt[i] * w[i][k];
        for (int l = 0; l < 3; ++l) m[k][l] += wt[i] * w[i][k] * w[i][l];
      }
    }
    M s{};
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) s[k][l] = m[k][l] - sw[k] * sw[l] / wsum;
    const M adj = detail::adjugate(s);
    const float det = s[0][0] * adj[0][0] + s[0][1] * adj[1][0] + s[0][2] * adj[2][0];
    // Coplanar points make s singular, with nothing to invert, so the present normal is final.
    // Every mean of coplanar points lies in their plane, so the unweighted one serves for d.
    if (std::fabs(det) <= 1e-9f) {
      fit.n = nv;
      fit.d = dot(nv, mean);
      return true;
    }
    V nn{};
    // One step of inverse iteration: the inverse of s stretches most the part of nv along the
    // eigenvector of the smallest eigenvalue.
    for (int k = 0; k < 3; ++k) nn[k] = (adj[k][0] * nv[0] + adj[k][1] * nv[1] + adj[k][2] * nv[2]) / det;
    const float len = norm(nn);
    for (float& v : nn) v /= len;
    bool done = true;
    // Absolute values are compared, so a normal that only changed sign counts as settled.
    for (int k = 0; k < 3; ++k) done = done && std::fabs(std::fabs(nn[k]) - std::fabs(nv[k])) < 1e-5f;
    nv = nn;
    if (done) {
      fit.n = nv;
      fit.d = dot(nv, V{sw[0] / wsum, sw[1] / wsum, sw[2] / wsum});
      return true;
    }
  }
}

}  // namespace

// Sums the pyramids from cent to the faces. Each vertex triple is tried as a face plane and
// accepted when no other vertex lies beyond it as seen from cent. vert must hold at least nv
// points.
float Polyhedron_Volume(int nv, std::span<const std::array<float, 3>> vert, const std::array<float, 3>& cent) {
  Init_Err_Math3D();
  if (nv < 4) {
    detail::fail("The number of vertices for polyhedron volume is less than 4");
    return 0.0f;
  }
  std::vector<V> v(static_cast<std::size_t>(nv));
  for (int i = 0; i < nv; ++i) v[i] = sub(vert[i], cent);
  std::vector<int> face;
  float vol = 0.0f;
  for (int i = 0; i < nv - 2; ++i)
    for (int j = i + 1; j < nv - 1; ++j)
      for (int k = j + 1; k < nv; ++k) {
        const V N = Cross_Product_sp(sub(v[j], v[i]), sub(v[k], v[i]));
        const float len = norm(N);
        if (!(len > 0.0f)) continue;  // collinear triple: no face
        const float area = 0.5f * len;
        const float h = dot(v[i], N) / len;
        if (std::fabs(h) < 1e-5f) continue;
        bool is_face = true;
        face.assign({i, j, k});
        for (int l = 0; l < nv && is_face; ++l) {
          if (l == i || l == j || l == k) continue;
          // h times the depth of vertex l below the plane: positive on the side of cent whichever
          // way N points, because both factors change sign together. In a cube of half-edge 1, a
          // vertex opposite the face gives 1 * 2 = 2 and the fourth vertex of the face gives 0.
          const float tau = h * dot(sub(v[i], v[l]), N) / len;
          if (tau < -0.001f)
            is_face = false;
          else if (std::fabs(tau) < 0.001f)
            face.push_back(l);
        }
        if (!is_face) continue;
        // The four triangles of a quadrilateral cover it twice, hence 6 in place of 3. In the cube
        // of half-edge 1 each face adds 4 * 2 * 1 / 6 = 4/3, and six faces make 8.
        if (face.size() <= 4) {
          // a triangle, or one of the four triangles of a quadrilateral face
          vol += area * std::fabs(h) / (face.size() == 4 ? 6.0f : 3.0f);
          continue;
        }
        // Five or more vertices in the face plane: the face polygon is added
        // once, at its first non-collinear triple.
        std::sort(face.begin(), face.end());
        bool first = false;
        for (std::size_t a = 0; a < face.size() && !first; ++a)
          for (std::size_t b = a + 1; b < face.size() && !first; ++b)
            for (std::size_t c = b + 1; c < face.size(); ++c) {
              const V Nt = Cross_Product_sp(sub(v[face[b]], v[face[a]]), sub(v[face[c]], v[face[a]]));
              // This must stay the same test as the collinearity check on len above; otherwise the
              // chosen triple could be one that the outer loops skip, and the face would be lost.
              if (norm(Nt) > 0.0f) {
                first = face[a] == i && face[b] == j && face[c] == k;
                a = b = face.size();  // leave all three loops
                break;
              }
            }
        if (!first) continue;
        // convex polygon: order the vertices by angle about their mean
        const V nh{N[0] / len, N[1] / len, N[2] / len};
        V g{};
        for (int l : face)
          for (int q = 0; q < 3; ++q) g[q] += v[l][q] / static_cast<float>(face.size());
        // e1 and e2 span the face plane, e2 a quarter turn from e1 about nh, so atan2 gives the
        // order around the polygon.
        V e1 = sub(v[face[0]], g);
        const float l1 = norm(e1);
        for (float& x : e1) x /= l1;
        const V e2 = Cross_Product_sp(nh, e1);
        std::sort(face.begin(), face.end(), [&](int p, int q) {
          const V dp = sub(v[p], g), dq = sub(v[q], g);
          return std::atan2(dot(dp, e2), dot(dp, e1)) < std::atan2(dot(dq, e2), dot(dq, e1));
        });
        float poly = 0.0f;
        for (std::size_t a = 0; a < face.size(); ++a) {
          const V& p = v[face[a]];
          const V& q = v[face[(a + 1) % face.size()]];
          poly += 0.5f * dot(Cross_Product_sp(sub(p, g), sub(q, g)), nh);
        }
        vol += std::fabs(poly) * std::fabs(h) / 3.0f;
      }
  return vol;
}

// The outputs are cleared before x is read, so c must not refer to one of the points, and a failed
// call leaves zeros.
void Get_Baricenter(int n, std::span<const std::array<float, 3>> x, std::array<float, 3>& c,
                    std::span<const std::array<float, 3>> sx, std::array<float, 3>* sc) {
  Init_Err_Math3D();
  if (sc) *sc = {0, 0, 0};
  c = {0, 0, 0};
  if (n <= 0) {
    detail::fail("Number of Points for Baricenter calculations was zero or negative!");
    return;
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += x[i][k];
  for (float& v : c) v /= static_cast<float>(n);
  if (!sx.empty() && sc) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) (*sc)[k] += std::fabs(sx[i][k]);
    for (float& v : *sc) v /= static_cast<float>(n);
  }
}

// Both cases lead to three linear equations a c = rhs, solved by Cramer's rule. Results are stored
// only after the last check, so a failure leaves c and b zero.
void Get_Centroid_Coord(int n, std::span<const std::array<float, 3>> x, std::array<float, 3>& c,
                        std::array<float, 3>& b) {
  Init_Err_Math3D();
  c = {0, 0, 0};
  b = {0, 0, 0};
  if (n < 3) {
    detail::fail("Centroid calculation needs 3 vertives as minimum");
    return;
  }
  M a{};
  V rhs{};
  if (n == 3) {
    const V &p1 = x[0], &p2 = x[1], &p3 = x[2];
    const V N = Cross_Product_sp(sub(p2, p1), sub(p3, p1));
    const float ln = norm(N);
    if (ln <= 1e-4f) {
      detail::fail("Imposible to define a Plane with the three given points ");
      return;
    }
    const V nh{N[0] / ln, N[1] / ln, N[2] / ln};
    a[0] = nh;
    rhs[0] = dot(nh, p2);
    const V* ends[2] = {&p2, &p3};
    // Each edge from p1 adds the plane that bisects it at right angles. For (0,0,0), (2,0,0),
    // (0,2,0) the rows give z = 0, x = 1 and y = 1, so the centre is (1,1,0).
    for (int e = 0; e < 2; ++e) {
      const V ed = sub(*ends[e], p1);
      const float l = norm(ed);
      if (l <= 1e-4f) {
        detail::fail("Check your points! Seems that two of them are equal");
        return;
      }
      const V u{ed[0] / l, ed[1] / l, ed[2] / l};
      const V mid{p1[0] + ed[0] / 2, p1[1] + ed[1] / 2, p1[2] + ed[2] / 2};
      a[e + 1] = u;
      rhs[e + 1] = dot(u, mid);
    }
  } else {
    V s1{};
    float s2 = 0.0f;
    M sjk{};
    V sjr{};
    for (int i = 0; i < n; ++i) {
      const V& p = x[i];
      const float r2 = dot(p, p);
      s2 += r2;
      for (int j = 0; j < 3; ++j) {
        s1[j] += p[j];
        sjr[j] += p[j] * r2;
        for (int k = 0; k < 3; ++k) sjk[j][k] += p[j] * p[k];
      }
    }
    const float fn = static_cast<float>(n);
    for (int j = 0; j < 3; ++j) {
      // Normal equations of |p|^2 = 2 c . p + k with the constant k eliminated, which leaves
      // centred sums; the 0.5 in rhs comes from the factor 2.
      for (int k = 0; k < 3; ++k) a[j][k] = sjk[j][k] - s1[j] * s1[k] / fn;
      rhs[j] = 0.5f * (sjr[j] - s1[j] * s2 / fn);
    }
  }
  const float det = Determ_A_R(a);
  // For three points this determinant is the sine of the angle at p1 up to sign; for more it
  // vanishes when they are coplanar, as no single sphere is then determined.
  if (std::fabs(det) <= 1e-4f) {
    detail::fail("Determinant is singular to calculate Centroid point");
    return;
  }
  for (int k = 0; k < 3; ++k) {
    M ak = a;
    for (int i = 0; i < 3; ++i) ak[i][k] = rhs[i];
    c[k] = Determ_A_R(ak) / det;
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) b[k] += x[i][k];
  for (float& v : b) v /= static_cast<float>(n);
}

// The normal follows the right-hand turn p1, p2, p3; the points must not be collinear, as len
// would be zero. For (0,0,5), (1,0,5), (0,1,5) it is (0,0,1) with d = -5.
void Get_Plane_From_Points(const std::array<float, 3>& p1, const std::array<float, 3>& p2,
                           const std::array<float, 3>& p3, float& a, float& b, float& c, float& d) {
  const V N = Cross_Product_sp(sub(p2, p1), sub(p3, p1));
  const float len = norm(N);
  a = N[0] / len;
  b = N[1] / len;
  c = N[2] / len;
  d = -(a * p2[0] + b * p2[1] + c * p2[2]);
}

// Fits the given points once for the plane, then slightly shifted copies to see how far the
// coefficients move. The results are stored only after all fits succeed, so a failure leaves
// zeros. x and sx must each hold at least n entries.
void Get_Plane_From_Points(int n, std::span<const std::array<float, 3>> x, std::span<const std::array<float, 3>> sx,
                           std::array<float, 4>& plane, std::array<float, 4>* splane, const std::string& mode,
                           const std::array<std::array<float, 3>, 3>* m) {
  Init_Err_Math3D();
  plane = {0, 0, 0, 0};
  if (splane) *splane = {0, 0, 0, 0};
  if (n < 3) {
    detail::fail("The number of Points is less than 3!");
    return;
  }
  const auto first = mode.find_first_not_of(' ');
  const bool fractional = first != std::string::npos && (mode[first] == 'F' || mode[first] == 'f');
  if (fractional && !m) {
    detail::fail("You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
    return;
  }
  try {
    std::vector<V> w(static_cast<std::size_t>(n)), dev(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (fractional) {
        for (int k = 0; k < 3; ++k) {
          w[i][k] = (*m)[k][0] * x[i][0] + (*m)[k][1] * x[i][1] + (*m)[k][2] * x[i][2];
          dev[i][k] = std::fabs((*m)[k][0]) * sx[i][0] + std::fabs((*m)[k][1]) * sx[i][1] +
                      std::fabs((*m)[k][2]) * sx[i][2];
        }
      } else {
        w[i] = x[i];
        dev[i] = sx[i];
      }
    }
    // Every pass shifts these original coordinates, so the changes do not build up from pass to
    // pass.
    const std::vector<V> r = w;
    Fit f0;
    if (!fit_plane(w, dev, f0)) return;
    std::array<float, 4> sums{};
    for (int pass = 1; pass <= 200; ++pass) {
      for (int i = 0; i < n; ++i) {
        const V u = next_signs();
        for (int k = 0; k < 3; ++k)
          w[i][k] = u[k] >= 5.0e7f ? r[i][k] + 0.001f * dev[i][k] : r[i][k] - 0.001f * dev[i][k];
      }
      Fit f;
      if (!fit_plane(w, dev, f)) return;
      // the normal of a perturbed fit is taken on the side of the reference
      if (dot(f.n, f0.n) < 0.0f) {
        for (float& v : f.n) v = -v;
        f.d = -f.d;
      }
      const float diff[4] = {f.n[0] - f0.n[0], f.n[1] - f0.n[1], f.n[2] - f0.n[2], f.d - f0.d};
      for (int k = 0; k < 4; ++k)
        if (std::fabs(diff[k]) > 1e-7f) sums[k] += diff[k] * diff[k];
    }
    plane = {f0.n[0], f0.n[1], f0.n[2], -f0.d};
    // 70.71068 is 1000 / sqrt(200): the root mean square over the passes, with the factor 0.001 on
    // the deviations undone. A coefficient that moves by 2e-5 in each pass has sums = 8e-8 and a
    // deviation of 0.02.
    if (splane)
      for (int k = 0; k < 4; ++k) (*splane)[k] = sums[k] > 1e-16f ? std::sqrt(sums[k]) * 70.71068f : 0.0f;
  } catch (const std::exception&) {
    plane = {0, 0, 0, 0};
    if (splane) *splane = {0, 0, 0, 0};
    detail::fail("Get_Plane_From_Points: out of memory");
  }
}

}  // namespace TELK_Math_3D
