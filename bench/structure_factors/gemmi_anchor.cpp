// gemmi's direct structure-factor loop, timed in C++ (no Python call per
// reflection), on the structure and reflections of standard input:
//
//   cell a b c alpha beta gamma
//   op x,y,z                        (every operator of the group)
//   site El x y z occ u_iso u11 u22 u33 u12 u13 u23    (U of the CIF)
//   hkl h k l
//
// occ is the weight of the site (occupancy times multiplicity over the order
// of the group), as gemmi sums over every operator.  Prints "ns T" (best of
// the repeats given as argument, default 5, for the whole list) and one line
// "F re im" per reflection.
#include <gemmi/it92.hpp>
#include <gemmi/sfcalc.hpp>
#include <gemmi/small.hpp>
#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  gemmi::SmallStructure st;
  std::vector<gemmi::Op> ops;
  std::vector<gemmi::Miller> hkls;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream is(line);
    std::string key;
    is >> key;
    if (key == "cell") {
      double p[6];
      for (double& v : p) is >> v;
      st.cell.set(p[0], p[1], p[2], p[3], p[4], p[5]);
    } else if (key == "op") {
      std::string t;
      is >> t;
      ops.push_back(gemmi::parse_triplet(t));
    } else if (key == "site") {
      gemmi::SmallStructure::Site s;
      std::string el;
      is >> el >> s.fract.x >> s.fract.y >> s.fract.z >> s.occ >> s.u_iso >> s.aniso.u11 >> s.aniso.u22 >>
          s.aniso.u33 >> s.aniso.u12 >> s.aniso.u13 >> s.aniso.u23;
      s.element = gemmi::Element(el);
      s.label = el;
      st.sites.push_back(s);
    } else if (key == "hkl") {
      gemmi::Miller h;
      is >> h[0] >> h[1] >> h[2];
      hkls.push_back(h);
    } else if (!key.empty()) {
      std::cerr << "gemmi_anchor: line not understood: " << line << '\n';
      return 1;
    }
  }
  st.cell.images.clear();
  for (const gemmi::Op& op : ops)
    if (!(op == gemmi::Op::identity()))
      st.cell.images.push_back(gemmi::FTransform(gemmi::Transform{gemmi::rot_as_mat33(op), gemmi::tran_as_vec3(op)}));
  st.cell.cs_count = static_cast<short>(st.cell.images.size());

  gemmi::StructureFactorCalculator<gemmi::IT92<double>> calc(st.cell);
  std::vector<std::complex<double>> f(hkls.size());
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < hkls.size(); ++i) f[i] = calc.calculate_sf_from_small_structure(st, hkls[i]);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  std::printf("ns %.0f\n", best);
  for (const auto& v : f) std::printf("F %.9g %.9g\n", v.real(), v.imag());
  return 0;
}
