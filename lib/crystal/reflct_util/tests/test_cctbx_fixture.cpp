// Absences, multiplicities, equivalents, sin(theta)/lambda and unique
// reflections of the 530 settings of cctbx's table against digests made by
// scripts/generate/reflection-digests/make_fixture.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lib/crystal/reflct_util/tests/test_support.h"

namespace {

using namespace TELK_Reflections_Utilities;
using namespace refl_test;

// Running 64-bit hash in the FNV-1a manner, xor then multiply, with unsigned wrap-around. The
// result depends on the order of the values, so callers must add them in the order used by the
// fixture.
struct Digest {
  std::uint64_t v = 0xcbf29ce484222325ULL;
  void add(int x) {
    // The unsigned cast gives negative indices a fixed byte pattern: -1 is added as four bytes FF.
    // Taking the low byte first by shifting makes the result independent of the machine's byte
    // order.
    auto u = static_cast<std::uint32_t>(x);
    for (int i = 0; i < 4; ++i) {
      v ^= u & 0xFFu;
      v *= 0x100000001b3ULL;
      u >>= 8;
    }
  }
  std::string hex() const {
    // Sixteen hexadecimal digits and the terminating null.
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
  }
};

// An empty field in the middle is kept but an empty one at the end is dropped: "a||b" gives three
// fields, "a|b|" gives two.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string f;
  std::istringstream in(s);
  while (std::getline(in, f, sep)) out.push_back(f);
  return out;
}

// Largest member of the class of h under the point group (and Friedel's law).
IVec3 class_key(const IVec3& h, const Space_Group_Type& sg, bool friedel) {
  // Hkl_Equiv_ListI needs room for 2 x NumOps triples; max keeps list[0] valid even if the group
  // has no operators.
  std::vector<IVec3> list(static_cast<std::size_t>(2 * std::max(sg.Num_Ops, 1)));
  int mul = 0;
  Hkl_Equiv_ListI(h, sg, friedel, mul, list);
  IVec3 best = list[0];
  // Arrays compare lexicographically, so each member of a class gives the same key whichever
  // representative a generator chose. With Friedel's law (-1,0,0) and (1,0,0) both give (1,0,0).
  for (int i = 0; i < mul; ++i) best = std::max(best, list[static_cast<std::size_t>(i)]);
  return best;
}

// Takes a copy and sorts it, so the order in which a generator lists reflections has no effect.
// Duplicates stay in, and a class listed twice changes the digest.
std::string keys_digest(std::vector<IVec3> keys) {
  std::sort(keys.begin(), keys.end());
  Digest d;
  for (const IVec3& k : keys)
    for (int x : k) d.add(x);
  return d.hex();
}

// Each row is one setting: Hall symbol, cell, absence count, four digests over the box, spot
// values of sin(theta)/lambda, resolution limit, then count and digest pairs for the generators,
// with f[13] telling whether the acentric pair f[11], f[12] applies.
TEST(ReflectionsCctbx, AllSettings) {
  std::ifstream in(std::string(TELK_SOURCE_DIR) + "/lib/crystal/reflct_util/tests/data/reflections_cctbx.txt");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int rows = 0, gen_checked = 0, rhombohedral = 0, unnumbered = 0;
  // The size is the capacity offered to the generators, and the buffer is reused for each setting;
  // only its first n entries belong to the latest run.
  std::vector<Reflect_Type> buf(20000);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split(line, '|');
    ASSERT_EQ(f.size(), 16u) << line;
    ++rows;
    const std::string& hall = f[0];
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(hall, sg, nullptr, std::nullopt, std::string("HAL"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << hall;
    Digest dabs, dmf, dma, deq;
    int nabs = 0;
    std::vector<IVec3> list(static_cast<std::size_t>(2 * sg.Num_Ops));
    for (int h = -6; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const IVec3 hh{h, k, l};
          const bool a = Hkl_AbsentI(hh, sg);
          nabs += a;
          dabs.add(a ? 1 : 0);
          dmf.add(Hkl_MultI(hh, sg, true));
          dma.add(Hkl_MultI(hh, sg, false));
          int mul = 0;
          Hkl_Equiv_ListI(hh, sg, false, mul, list);
          std::vector<IVec3> eq(list.begin(), list.begin() + mul);
          // Sorting serves three later steps: adjacent_find sees duplicates only as neighbours,
          // binary_search needs order, and the digest must not depend on the operator order.
          std::sort(eq.begin(), eq.end());
          const bool distinct = std::adjacent_find(eq.begin(), eq.end()) == eq.end();
          EXPECT_TRUE(distinct) << hall << " " << h << " " << k << " " << l;
          if (std::abs(h) <= 2 && std::abs(k) <= 2 && std::abs(l) <= 2) {
            for (const IVec3& e : eq) EXPECT_TRUE(Hkl_EquivI(hh, e, sg)) << hall << " " << h << k << l;
            const IVec3 mh{-h, -k, -l};
            // Without Friedel's law -h is equivalent to h only if some operator maps one onto the
            // other, which can happen for special reflections of an acentric group too. Hkl_EquivI
            // must agree with the list.
            const bool centric_h = std::binary_search(eq.begin(), eq.end(), mh);
            EXPECT_EQ(Hkl_EquivI(hh, mh, sg), centric_h) << hall << " " << h << k << l;
            EXPECT_TRUE(Hkl_EquivI(hh, mh, sg, true)) << hall;
          }
          // The length goes in before the members, so that it marks where each list ends in the
          // digest.
          deq.add(mul);
          for (const IVec3& e : eq)
            for (int x : e) deq.add(x);
        }
    EXPECT_EQ(nabs, std::stoi(f[2])) << hall;
    EXPECT_EQ(dabs.hex(), f[3]) << hall << ": absences";
    EXPECT_EQ(dmf.hex(), f[4]) << hall << ": multiplicities with Friedel's law";
    EXPECT_EQ(dma.hex(), f[5]) << hall << ": multiplicities without Friedel's law";
    EXPECT_EQ(deq.hex(), f[6]) << hall << ": equivalents";

    float p[6];
    std::istringstream ps(f[1]);
    for (float& x : p) ps >> x;
    const auto cl = cell(p[0], p[1], p[2], p[3], p[4], p[5]);
    for (const std::string& spot : split(f[7], ';')) {
      std::istringstream ss(spot);
      IVec3 h{};
      double s = 0;
      ss >> h[0] >> h[1] >> h[2] >> s;
      // The tolerance is relative, about 17 times the single-precision epsilon, because s varies
      // with the cell and the indices.
      EXPECT_NEAR(Hs_I(h, cl), s, 2e-6 * s) << hall << " " << spot;
    }

    // Every reflection of the sphere that is not absent.
    {
      // The field is a d spacing: sin(theta)/lambda = 1/(2d), so d = 2 gives a limit of 0.25.
      const float smax = 0.5f / std::stof(f[8]);
      Reflection_List_Type all;
      int n = 0;
      Hkl_Gen_Sxtal_List(cl, sg, 0.0f, smax, n, all);
      std::vector<IVec3> hs;
      for (int i = 0; i < n; ++i) hs.push_back(all.Ref[static_cast<std::size_t>(i)].H);
      EXPECT_EQ(n, std::stoi(f[14])) << hall << ": count of Hkl_Gen_Sxtal_List";
      // The indices are digested as they are, not reduced to class keys, because this generator
      // lists equivalents separately.
      EXPECT_EQ(keys_digest(hs), f[15]) << hall << ": Hkl_Gen_Sxtal_List";
    }

    // Unique reflections of every setting, rhombohedral axes and groups
    // without a table number included.
    if (sg.Laue_Class.find(" R") != std::string::npos) ++rhombohedral;
    if (sg.Spg_Num < 1 || sg.Spg_Num > 230) ++unnumbered;
    const float smax = 0.5f / std::stof(f[8]);
    int n = 0;
    Hkl_Gen(cl, sg, true, 0.0f, smax, n, buf);
    std::vector<IVec3> keys;
    for (int i = 0; i < n; ++i) keys.push_back(class_key(buf[static_cast<std::size_t>(i)].H, sg, true));
    EXPECT_EQ(n, std::stoi(f[9])) << hall << ": count of Hkl_Gen";
    EXPECT_EQ(keys_digest(keys), f[10]) << hall << ": classes of Hkl_Gen";
    for (int i = 0; i < n; ++i) {
      const auto& r = buf[static_cast<std::size_t>(i)];
      // The multiplicity stored by the generator must match the one computed for the single
      // reflection.
      EXPECT_EQ(r.Mult, Hkl_MultI(r.H, sg, true)) << hall;
    }
    if (f[13] == "0") {
      // Acentric: without Friedel's law each mate is listed on its own.
      Hkl_Uni_Reflect(cl, sg, false, 0.0f, smax, "s", n, buf);
      keys.clear();
      // The key is taken without Friedel's law here; otherwise (1,0,0) and (-1,0,0) of P 1 would
      // fall together and a lost mate could not be told from a repeated one.
      for (int i = 0; i < n; ++i) keys.push_back(class_key(buf[static_cast<std::size_t>(i)].H, sg, false));
      EXPECT_EQ(n, std::stoi(f[11])) << hall << ": count without Friedel's law";
      EXPECT_EQ(keys_digest(keys), f[12]) << hall << ": classes without Friedel's law";
    }
    ++gen_checked;
  }
  EXPECT_EQ(rows, 530);
  EXPECT_EQ(gen_checked, 530);
  EXPECT_EQ(rhombohedral, 7);
  std::printf("generation checked on %d settings, %d on rhombohedral axes, %d without a number\n", gen_checked,
              rhombohedral, unnumbered);
}

}  // namespace
