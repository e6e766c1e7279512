// sulvenor: the twin law of the control file, its set-up and the indices of
// a reflection in every domain.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Sulvenor {

inline constexpr int kMaxDomains = 24;

struct Twin_Law {
  using Vec3 = std::array<float, 3>;
  using Mat3 = std::array<std::array<float, 3>, 3>;
  std::string name;
  int typ = 0;
  int ndom = 0;
  std::array<Mat3, kMaxDomains> mat{}, inv{}, rot{};
  std::array<Vec3, kMaxDomains> axis{};
  std::array<float, kMaxDomains> ang{};
  Mat3 trf{};
  bool trf_given = false;
  Mat3 ubm{};
  bool ubm_given = false;
  Mat3 ubinv{};
  float lambda = 0.0f;
  std::string mac;
  std::string spg;
  bool spg_given = false;
  bool read_done = false;
  float overlap_tol = 0.5f;
};

// Reads the block that follows line `first` - 1 of `lines` (0-based index of
// the first twin line); returns the index of the next line left to the
// caller.  A line that cannot be read, an illegal type or more than 24
// domains: `why` names the line and what was wrong, and the result is -1.
int Read_Twin_Law(Twin_Law& t, const std::vector<std::string>& lines, std::size_t first, const std::string& file,
                  std::string& why);

// Final direct and inverse matrices of the domains, reported to `out`.
// Types 3 and 4 need the cell; a zero direction row is an error.  False with
// `why`.
bool Set_Twin_Law(Twin_Law& t, std::ostream& out, const TELK_Crystal_Metrics::Cell_Type* cell, std::string& why);

// Four-circle angles of h in the bisecting setting (degrees), z = ub h in the
// phi-axis frame; geom 2 is the second setting (chi near 180).  All four are
// 0 for a vector shorter than 1e-5 and, with the message on `console`, for
// one outside the resolution sphere.
void Bisecting_Angles(const Twin_Law::Mat3& ub, const Twin_Law::Vec3& h, float wave, float& tth, float& om, float& ch,
                      float& ph, int geom, std::ostream* console = nullptr);

// Indices of h in every domain and the flags (1 contributes, 0 does not, -1
// absent in `group` when given); obs: 2theta, omega, chi, phi, or nullptr.
// The overlap test's messages go to `console` (the program's console when
// null).
void Get_Twin_Domains(const Twin_Law& t, const Twin_Law::Vec3& h, std::array<Twin_Law::Vec3, kMaxDomains>& hn,
                      std::array<int, kMaxDomains>& idom, const std::array<float, 4>* obs,
                      const TELK_Crystallographic_Symmetry::Space_Group_Type* group, std::ostream* console = nullptr);

}  // namespace TELK_Sulvenor
