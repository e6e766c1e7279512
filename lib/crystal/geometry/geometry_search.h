// The image search shared by the distance routines of the geometry module.
#pragma once

#include <cmath>
#include <vector>

#include "lib/crystal/geometry/geometry_detail.h"

namespace TELK_Geometry_Calc::detail {

struct Search_Image {
  int k;        // 0-based neighbour atom
  int s;        // 0-based operator
  int t[3];     // lattice translation
  int c;        // 0-based centring vector, -1 without the centring loop
  Vec3 x;       // image position
  float d;      // distance
};

// Parameters of one search: operator images of every atom, the bounds, the
// centring vectors (empty: no centring loop) and the cell.
class Image_Search {
 public:
  // images[k * nops + s] is operator s applied to atom k.
  Image_Search(const Cell_Type& cell, std::vector<Vec3> images, int natoms, int nops, std::array<int, 3> bounds,
               std::vector<Vec3> centring, float d_max)
      : cell_(cell), images_(std::move(images)), natoms_(natoms), nops_(nops), n_(bounds),
        centring_(std::move(centring)), d_max_(d_max) {
    for (int m = 0; m < 3; ++m) rl_[m] = cell.RCell_Len[m];
  }

  // Calls accept(const Search_Image&) for every accepted image around x_o
  // in the order of the search; accept returns false to stop.
  template <class F>
  bool run(const Vec3& x_o, F&& accept) {
    const Mat3& M = cell_.Cr_Orth_cel;
    for (int k = 0; k < natoms_; ++k) {
      accepted_.clear();
      accepted_.push_back(x_o);
      for (int s = 0; s < nops_; ++s) {
        const Vec3& xs = images_[static_cast<std::size_t>(k) * nops_ + s];
        if (centring_.empty()) {
          // Without centring the slab test of each axis is made as soon as
          // its translation is known; the result is the same.
          for (int t1 = -n_[0]; t1 <= n_[0]; ++t1) {
            const float x1 = xs[0] + static_cast<float>(t1);
            if (std::fabs(x1 - x_o[0]) / rl_[0] > d_max_) continue;
            for (int t2 = -n_[1]; t2 <= n_[1]; ++t2) {
              const float x2 = xs[1] + static_cast<float>(t2);
              if (std::fabs(x2 - x_o[1]) / rl_[1] > d_max_) continue;
              for (int t3 = -n_[2]; t3 <= n_[2]; ++t3) {
                const float x3 = xs[2] + static_cast<float>(t3);
                if (std::fabs(x3 - x_o[2]) / rl_[2] > d_max_) continue;
                if (!test(Vec3{x1, x2, x3}, x_o, M, k, s, t1, t2, t3, -1, accept)) return false;
              }
            }
          }
        } else {
          for (int t1 = -n_[0]; t1 <= n_[0]; ++t1)
            for (int t2 = -n_[1]; t2 <= n_[1]; ++t2)
              for (int t3 = -n_[2]; t3 <= n_[2]; ++t3)
                for (int l = 0; l < static_cast<int>(centring_.size()); ++l) {
                  const Vec3 x{xs[0] + t1 + centring_[l][0], xs[1] + t2 + centring_[l][1],
                               xs[2] + t3 + centring_[l][2]};
                  bool out = false;
                  for (int m = 0; m < 3 && !out; ++m) out = std::fabs(x[m] - x_o[m]) / rl_[m] > d_max_;
                  if (out) continue;
                  if (!test(x, x_o, M, k, s, t1, t2, t3, l, accept)) return false;
                }
        }
      }
    }
    return true;
  }

 private:
  template <class F>
  bool test(const Vec3& x, const Vec3& x_o, const Mat3& M, int k, int s, int t1, int t2, int t3, int l, F& accept) {
    for (const Vec3& p : accepted_)
      if (std::fabs(x[0] - p[0]) + std::fabs(x[1] - p[1]) + std::fabs(x[2] - p[2]) <= 0.001f) return true;
    const Vec3 e{x[0] - x_o[0], x[1] - x_o[1], x[2] - x_o[2]};
    const float d = norm(mat_vec(M, e));
    if (d > d_max_ || d < 0.001f) return true;
    accepted_.push_back(x);
    return accept(Search_Image{k, s, {t1, t2, t3}, l, x, d});
  }

  const Cell_Type& cell_;
  std::vector<Vec3> images_;
  int natoms_, nops_;
  std::array<int, 3> n_;
  std::vector<Vec3> centring_;
  float d_max_;
  float rl_[3]{};
  std::vector<Vec3> accepted_;  // grows as needed
};

// Operator images of the atoms: ops 0..nops-1 of the group.
std::vector<Vec3> operator_images(const std::vector<Vec3>& x, const Space_Group_Type& SpG, int nops);
std::vector<Vec3> atom_positions(const Atom_List_Type& A);
std::vector<Vec3> centring_vectors(const Space_Group_Type& SpG);

}  // namespace TELK_Geometry_Calc::detail
