// Work tables, list and single-reflection structure factors, derivatives.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <sstream>

#include "lib/refinement/structure_factors/tests/sf_test_support.h"

namespace {

using namespace sf_test;

// The largest Fc sets the scale of the tolerances below. The search starts from 0, so an empty
// list gives 0 and leaves just the absolute part, if a tolerance has one.
float max_f(const sf::Reflection_List_Type& R) {
  float m = 0.0f;
  for (const auto& r : R.Ref) m = std::max(m, r.Fc);
  return m;
}

// Every copy of every atom under the whole group, as atoms of P 1.
sf::Atom_List_Type expand_in_p1(const sf::Atom_List_Type& A, const cs::Space_Group_Type& g) {
  std::vector<TELK_Atoms::Atom_Type> out;
  for (const auto& a : A.Atoms)
    for (const auto& op : g.SymOp) {
      // b starts as a full copy and the loop replaces just its coordinates. An anisotropic tensor
      // would stay unrotated, so the atoms passed in should be isotropic.
      auto b = a;
      // The products read a.Coord and not b.Coord, because b.Coord[0] is already overwritten when
      // i is 1. Under -x,-y,-z an atom at 0.11, 0.23, 0.37 gives a copy at -0.11, -0.23, -0.37. It
      // needs no reduction into the cell, since a whole translation does not change the phase for
      // integer indices.
      for (int i = 0; i < 3; ++i)
        b.Coord[i] = op.Rot[i][0] * a.Coord[0] + op.Rot[i][1] * a.Coord[1] + op.Rot[i][2] * a.Coord[2] + op.Tr[i];
      out.push_back(b);
    }
  return atoms(out);
}

// The reflections of R that the lattice centring allows (the tables carry
// the lattice as a factor, so lists hold only these, as the generators make them).
sf::Reflection_List_Type allowed(const sf::Reflection_List_Type& R, const cs::Space_Group_Type& g) {
  sf::Reflection_List_Type out;
  for (const auto& r : R.Ref) {
    bool ok = true;
    for (const auto& op : g.SymOp) {
      // Operators with another rotation are skipped, so reflections absent through a glide plane
      // or screw axis stay in the list and are compared near zero. The identity itself passes with
      // a product of 0.
      if (op.Rot != cs::IMat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}) continue;
      const float ht = r.H[0] * op.Tr[0] + r.H[1] * op.Tr[1] + r.H[2] * op.Tr[2];
      // For a translation of 1/2, 1/2, 1/2 the reflection 1 0 0 gives 0.5 and is dropped, while 1
      // 1 0 gives 1 and stays. The 1e-4 takes up the rounding of the products.
      ok = ok && std::fabs(ht - std::round(ht)) < 1e-4f;
    }
    if (ok) out.Ref.push_back(r);
  }
  // NRef has to follow the filtered vector, because the loops of the tests run to NRef and index
  // Ref with it.
  out.NRef = static_cast<int>(out.Ref.size());
  return out;
}

// The operator sums cover the whole group for every centring code: a group
// gives what P 1 gives with every copy of the atoms written out.
TEST(StructureFactors, EveryCentringCodeEqualsTheExpandedStructureInP1) {
  const auto p1 = group("P 1");
  for (const std::string symbol : {"P n n n:1", "P -1", "I 41/a:1", "C m c m", "P 21 21 21", "F d -3 m:1"}) {
    SCOPED_TRACE(symbol);
    const auto g = group(symbol);
    ASSERT_FALSE(cs::Symm_Error_Flag) << cs::Symm_Error_Text;
    for (const std::string mode : {"XRA", "NUC", "ELE"}) {
      SCOPED_TRACE(mode);
      auto A = atoms({atom("Fe", 0.11f, 0.23f, 0.37f), atom("O", 0.31f, 0.07f, 0.62f, 0.8f, 0.9f)});
      auto R = allowed(reflections(3), g);
      sf::Init_Structure_Factors(R, A, g, mode, 1.5406f);
      sf::Calc_Structure_Factors(A, g, R, mode);
      ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
      auto B = expand_in_p1(A, g);
      // The results for the group stay in the records of R, so the second initialisation may
      // overwrite the shared work tables.
      auto R1 = R;
      sf::Init_Structure_Factors(R1, B, p1, mode, 1.5406f);
      sf::Calc_Structure_Factors(B, p1, R1, mode);
      ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
      // The absolute part keeps the test usable when the amplitudes are tiny. With a largest Fc of
      // 100 the tolerance is 0.00201.
      const float tol = 2e-5f * max_f(R1) + 1e-5f;
      for (int i = 0; i < R.NRef; ++i) {
        EXPECT_NEAR(R.Ref[i].F_Real, R1.Ref[i].F_Real, tol) << i;
        EXPECT_NEAR(R.Ref[i].F_Imag, R1.Ref[i].F_Imag, tol) << i;
      }
    }
  }
}

TEST(StructureFactors, CentreAtTheOriginGivesRealNeutronFactorsAndExactPhases) {
  const auto g = group("P 21/c");
  ASSERT_EQ(g.Centred, 2);
  auto A = mixed_structure();
  auto R = reflections(2);
  // The initialisation folds the case of the mode but the summation does not. With "nuc" in the
  // next call the records would not be written and the checks would see old values.
  sf::Init_Structure_Factors(R, A, g, "nuc");
  sf::Calc_Structure_Factors(A, g, R, "NUC");
  ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
  for (const auto& r : R.Ref) {
    // An atom and its inverted copy add up to a real number when the scattering length is real. An
    // exact zero is asked for, since a tiny remainder would turn the phase away from 0 or 180.
    EXPECT_EQ(r.F_Imag, 0.0f);
    EXPECT_FLOAT_EQ(r.Fc, std::fabs(r.F_Real));
    EXPECT_TRUE(r.Phase == 0.0f || r.Phase == 180.0f);
  }
}

TEST(StructureFactors, PartialUpdatesEqualFullCalculations) {
  const auto g = group("P n n n:1");
  auto A = mixed_structure();
  auto R = reflections(3);
  sf::Init_Structure_Factors(R, A, g, "XRA", 0.7093f);
  sf::Calc_Structure_Factors(A, g, R, "XRA");
  struct Move {
    // A null pointer stands for a call without the partial argument.
    const char* partial;
    void (*change)(TELK_Atoms::Atom_Type&);
  };
  // Between them the moves fix what each word has to refresh: "co" must pick up a change of Aniso,
  // "th" one of Biso or Occ, and no word a change of coordinates. Leading blanks and capitals must
  // make no difference.
  const Move moves[] = {
      {nullptr, [](TELK_Atoms::Atom_Type& a) { a.Coord[0] += 0.05f; }},
      {" co", [](TELK_Atoms::Atom_Type& a) { a.Aniso[3] += 0.002f; }},
      {" th", [](TELK_Atoms::Atom_Type& a) { a.Biso += 0.7f; }},
      {"TH", [](TELK_Atoms::Atom_Type& a) { a.Occ *= 0.5f; }},
  };
  for (const Move& m : moves) {
    // The changes add up in A from move to move, as in a refinement.
    m.change(A.Atoms[2]);
    auto Ru = R;
    const int list[] = {3};
    // The update must run before the full calculation. At this point the shared tables still hold
    // the state before the move; a full run first would refresh them and hide a term that the
    // partial update leaves out. The list holds atom numbers counted from 1, so 3 means
    // A.Atoms[2].
    sf::Update_Structure_Factors(Ru, A, g, list, 1,
                                 m.partial ? sf::Opt_Text(m.partial) : std::nullopt, std::string("XRA"));
    ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
    auto Rf = R;
    sf::Calc_Structure_Factors(A, g, Rf, "XRA");
    for (int i = 0; i < R.NRef; ++i) {
      EXPECT_FLOAT_EQ(Ru.Ref[i].F_Real, Rf.Ref[i].F_Real) << i;
      EXPECT_FLOAT_EQ(Ru.Ref[i].F_Imag, Rf.Ref[i].F_Imag) << i;
      EXPECT_FLOAT_EQ(Ru.Ref[i].Phase, Rf.Ref[i].Phase) << i;
    }
    // The next update starts from records that agree with the tables left by the full calculation.
    R = Rf;
  }
}

TEST(StructureFactors, ListedAndSingleReflectionRoutesEqualTheList) {
  for (const std::string symbol : {"P n n n:1", "I 4 2 2", "P 21/c"}) {
    const auto g = group(symbol);
    for (const auto& [mode, rad] : {std::pair{"XRA", 'X'}, {"NUC", 'N'}, {"ELE", 'E'}}) {
      SCOPED_TRACE(symbol + " " + mode);
      auto A = mixed_structure();
      auto R = allowed(reflections(2), g);
      sf::Init_Structure_Factors(R, A, g, mode, 1.5406f);
      sf::Calc_Structure_Factors(A, g, R, mode);
      const float tol = 2e-5f * max_f(R);
      for (int i = 0; i < R.NRef; ++i) {
        float sf2 = 0.0f;
        std::complex<float> fc;
        const float s2 = R.Ref[i].S * R.Ref[i].S;
        // Reflections are numbered from 1 here, hence i + 1. The routine reads the tables built
        // for the list, so the number must refer to the list given to the initialisation.
        sf::Calc_Listed_StrFactor('s', rad, i + 1, s2, A, g, sf2, {}, &fc);
        EXPECT_NEAR(fc.real(), R.Ref[i].F_Real, tol);
        EXPECT_NEAR(fc.imag(), R.Ref[i].F_Imag, tol);
        // A relative error d in F becomes about 2d in its square, so 2e-5 above turns into 4e-5.
        // For a largest Fc of 100 that allows 0.002 on F and 0.4 on the square.
        EXPECT_NEAR(sf2, R.Ref[i].Fc * R.Ref[i].Fc, 4e-5f * max_f(R) * max_f(R));
      }
      // Both builders write the same tables, so the loop over the listed reflections has to be
      // finished before this call replaces them.
      sf::Set_Scattering_Factors(A, mode, 1.5406f);
      ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
      for (const auto& r : R.Ref) {
        float sf2 = 0.0f;
        std::complex<float> fc;
        sf::Calc_Reflection_StrFactor('S', rad, r.H, r.S * r.S, A, g, sf2, {}, &fc);
        EXPECT_NEAR(fc.real(), r.F_Real, tol);
        EXPECT_NEAR(fc.imag(), r.F_Imag, tol);
      }
    }
  }
}

TEST(StructureFactors, FriedelPairsWithAnomalousScatterers) {
  const auto g = group("P 21 21 21");
  auto A = mixed_structure();
  sf::Set_Scattering_Factors(A, "XRA", 1.5406f);
  // Without a sizeable imaginary part the two members of a pair would be equal and the comparison
  // below would prove nothing.
  ASSERT_GT(sf::AFPP[0], 1.0f);  // Fe at Cu K-alpha
  const IVec3 h{1, 2, 3}, mh{-1, -2, -3};
  const float s2 = 0.05f;
  float p1, p2, s1, sm;
  sf::Calc_Reflection_StrFactor('P', 'X', h, s2, A, g, p1);
  sf::Calc_Reflection_StrFactor('p', 'X', mh, s2, A, g, p2);
  sf::Calc_Reflection_StrFactor('S', 'X', h, s2, A, g, s1);
  sf::Calc_Reflection_StrFactor('S', 'X', mh, s2, A, g, sm);
  // The single-crystal form must keep the members of the pair apart. This needs a group without a
  // centre as well as the anomalous scatterer.
  EXPECT_GT(std::fabs(s1 - sm), 1e-3f * s1);
  EXPECT_NEAR(p1, p2, 1e-5f * p1);
  // The powder form gives the mean over the pair, which is why h and -h return the same value in
  // the check before. Members of 90 and 110 would both give 100.
  EXPECT_NEAR(p1, 0.5f * (s1 + sm), 1e-5f * p1);
}

// d|F|^2/dp against central differences, for every kind of parameter, in
// both forms and for a centre on and off the origin; only the multiplier's
// sign counts (-0.5 flips the derivative, 0.5 and 0 leave it).
TEST(StructureFactors, DerivativesMatchCentralDifferences) {
  struct Param {
    const char* name;
    // Returning a reference lets the same accessor step the value up in one copy of the atoms and
    // down in another.
    float& (*value)(TELK_Atoms::Atom_Type&);
    void (*refine)(TELK_Atoms::Atom_Type&, int, float);
    float step;
  };
  const Param params[] = {
      {"x", [](TELK_Atoms::Atom_Type& a) -> float& { return a.Coord[0]; },
       [](TELK_Atoms::Atom_Type& a, int c, float m) { a.Coord_Code[0] = c; a.Coord_Multiplier[0] = m; }, 1e-3f},
      {"z", [](TELK_Atoms::Atom_Type& a) -> float& { return a.Coord[2]; },
       [](TELK_Atoms::Atom_Type& a, int c, float m) { a.Coord_Code[2] = c; a.Coord_Multiplier[2] = m; }, 1e-3f},
      {"Biso", [](TELK_Atoms::Atom_Type& a) -> float& { return a.Biso; },
       [](TELK_Atoms::Atom_Type& a, int c, float m) { a.Biso_Code = c; a.Biso_Multiplier = m; }, 1e-2f},
      {"Occ", [](TELK_Atoms::Atom_Type& a) -> float& { return a.Occ; },
       [](TELK_Atoms::Atom_Type& a, int c, float m) { a.Occ_Code = c; a.Occ_Multiplier = m; }, 1e-2f},
      {"b22", [](TELK_Atoms::Atom_Type& a) -> float& { return a.Aniso[1]; },
       [](TELK_Atoms::Atom_Type& a, int c, float m) { a.Aniso_Code[1] = c; a.Aniso_Multiplier[1] = m; }, 2e-4f},
      {"b13", [](TELK_Atoms::Atom_Type& a) -> float& { return a.Aniso[4]; },
       [](TELK_Atoms::Atom_Type& a, int c, float m) { a.Aniso_Code[4] = c; a.Aniso_Multiplier[4] = m; }, 2e-4f},
  };
  // No index is zero, so no tested parameter drops out: x enters through h, z through l, b22
  // through k squared and b13 through the product of h and l.
  const IVec3 h{2, -1, 3};
  const float s2 = 0.08f;
  for (const std::string symbol : {"P 21 21 21", "P n n n:1", "P 21/c"}) {
    const auto g = group(symbol);
    for (char mode : {'S', 'P'})
      for (const Param& p : params)
        for (float mult : {1.0f, -0.5f, 0.5f, 0.0f}) {
          SCOPED_TRACE(symbol + " " + mode + " " + p.name + " " + std::to_string(mult));
          auto A = mixed_structure();
          sf::Set_Scattering_Factors(A, "XRA", 1.5406f);
          // Parameter codes count from 1, so code 2 belongs to deriv[1]. Its neighbours must keep
          // their value.
          p.refine(A.Atoms[2], 2, mult);
          // The start value of 0.25 shows that derivatives are added to what the vector holds, and
          // it is taken off again before the comparison.
          std::vector<float> deriv(3, 0.25f);
          float f0 = 0.0f, fp = 0.0f, fm = 0.0f;
          sf::Calc_Reflection_StrFactor(mode, 'X', h, s2, A, g, f0, deriv);
          EXPECT_EQ(deriv[0], 0.25f);
          EXPECT_EQ(deriv[2], 0.25f);
          auto Ap = A, Am = A;
          p.value(Ap.Atoms[2]) += p.step;
          p.value(Am.Atoms[2]) -= p.step;
          sf::Calc_Reflection_StrFactor(mode, 'X', h, s2, Ap, g, fp);
          sf::Calc_Reflection_StrFactor(mode, 'X', h, s2, Am, g, fm);
          // The difference is formed in double to lose no more digits. With 101 and 99 and a step
          // of 1e-3 it gives 1000; a multiplier of -0.5 makes this -1000, not -500.
          const double numeric = (mult < 0.0f ? -1.0 : 1.0) * (static_cast<double>(fp) - fm) / (2.0 * p.step);
          // The part with f0 allows for rounding in the difference of two large intensities when
          // the slope itself is small. For a slope of 1000 and f0 of 100 the margin is 2.022.
          EXPECT_NEAR(deriv[1] - 0.25f, numeric, 2e-3 * (std::fabs(numeric) + f0 * 0.1 + 1.0));
        }
  }
}

TEST(StructureFactors, OccupancyDerivativeOfAnEmptySiteIsFinite) {
  const auto g = group("P 21 21 21");
  auto A = mixed_structure();
  // A derivative found by dividing the atom's contribution by its occupancy would be 0/0 here.
  A.Atoms[1].Occ = 0.0f;
  A.Atoms[1].Occ_Code = 1;
  A.Atoms[1].Occ_Multiplier = 1.0f;
  sf::Set_Scattering_Factors(A, "NUC");
  std::vector<float> deriv(1, 0.0f);
  float f0 = 0.0f, f1 = 0.0f;
  sf::Calc_Reflection_StrFactor('S', 'N', {1, 1, 0}, 0.02f, A, g, f0, deriv);
  // The difference is taken to one side, from the empty site upwards. The square of F is quadratic
  // in the occupancy, so a step of 1e-3 leaves a small error that the one per cent margin covers.
  A.Atoms[1].Occ = 1e-3f;
  sf::Calc_Reflection_StrFactor('S', 'N', {1, 1, 0}, 0.02f, A, g, f1);
  EXPECT_TRUE(std::isfinite(deriv[0]));
  EXPECT_NEAR(deriv[0], (f1 - f0) / 1e-3f, 1e-2f * (std::fabs(deriv[0]) + 1.0f));
}

TEST(StructureFactors, ElectronsAtZeroAngleTakeTheSmallAngleLimit) {
  const auto g = group("P 1");
  auto A = atoms({atom("O", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f)});
  sf::Set_Scattering_Factors(A, "ELE");
  float at0 = 0.0f, near0 = 0.0f;
  // Electron factors are commonly derived from X-ray ones by a division by s squared, which has no
  // value at zero. Both calls use 0 0 0 and an atom at the origin, so they differ in s squared
  // alone.
  sf::Calc_Reflection_StrFactor('S', 'E', {0, 0, 0}, 0.0f, A, g, at0);
  sf::Calc_Reflection_StrFactor('S', 'E', {0, 0, 0}, 1e-3f, A, g, near0);
  EXPECT_TRUE(std::isfinite(at0));
  EXPECT_NEAR(std::sqrt(at0), std::sqrt(near0), 2e-2f * std::sqrt(near0));
}

TEST(StructureFactors, ZeroReflectionAndEmptyAtomList) {
  const auto g = group("P 21/c");
  auto A = mixed_structure();
  sf::Reflection_List_Type R;
  R.Ref.resize(1);
  R.Ref[0].H = {0, 0, 0};
  R.NRef = 1;
  sf::Init_Structure_Factors(R, A, g, "XRA");
  sf::Calc_Structure_Factors(A, g, R, "XRA");
  // For 0 0 0 the cosine of each operator is 1, so the sum for an atom is the plain number of
  // operators.
  for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(sf::Aj[j], static_cast<float>(g.Num_Ops));
  sf::Atom_List_Type none;
  auto Rl = reflections(1);
  sf::Init_Structure_Factors(Rl, none, g, "XRA");
  sf::Calc_Structure_Factors(none, g, Rl, "XRA");
  ASSERT_FALSE(sf::SF_Error);
  // With no atoms the sums are empty, and the phase must come out as 0 and not as an undefined
  // angle.
  for (const auto& r : Rl.Ref) {
    EXPECT_EQ(r.Fc, 0.0f);
    EXPECT_EQ(r.Phase, 0.0f);
  }
}

TEST(StructureFactors, MisuseIsReportedAndLeavesTheRecords) {
  const auto g = group("P 21 21 21");
  auto A = mixed_structure();
  auto R = reflections(1);
  // An amplitude cannot be negative, so -7 marks a record that nobody has written.
  for (auto& r : R.Ref) r.Fc = -7.0f;
  auto expect_untouched = [&](const char* what) {
    EXPECT_TRUE(sf::SF_Error) << what;
    EXPECT_FALSE(sf::SF_Error_Mess.empty()) << what;
    for (const auto& r : R.Ref) ASSERT_EQ(r.Fc, -7.0f) << what;
  };
  // Scattering factors for single reflections do not build the list tables.
  sf::Set_Scattering_Factors(A, "XRA");
  // The general flag is set although the list tables do not exist, so the list routines cannot
  // rely on it alone.
  ASSERT_TRUE(sf::SF_Tables_Ready);
  const int one[] = {1};
  sf::Update_Structure_Factors(R, A, g, one, 1);
  expect_untouched("update before any initialisation");
  sf::Init_Structure_Factors(R, A, g, "XRA");
  ASSERT_FALSE(sf::SF_Error);
  sf::Calc_Structure_Factors(A, g, R, "NUC");
  expect_untouched("radiation differs");
  // The tables still belong to the list R, and one of another length must be refused. The helper
  // above looks at R, so the flag is checked directly.
  auto R2 = reflections(2);
  sf::Calc_Structure_Factors(A, g, R2, "XRA");
  EXPECT_TRUE(sf::SF_Error);
  // The first number is valid and the second is not; the records must stay as they were even for
  // such a mixed list.
  const int bad[] = {1, 4};
  sf::Update_Structure_Factors(R, A, g, bad, 2);
  expect_untouched("atom number out of range");
  sf::Update_Structure_Factors(R, A, g, one, 2);
  expect_untouched("N beyond the list");
  // The start value of 1 makes it visible that the result is set to 0 on failure.
  float sf2 = 1.0f;
  sf::Calc_Listed_StrFactor('S', 'X', R.NRef + 1, 0.1f, A, g, sf2);
  EXPECT_TRUE(sf::SF_Error);
  EXPECT_EQ(sf2, 0.0f);
  // A failed initialisation (unknown species) leaves the list routines off.
  auto Bad = atoms({atom("Xx", 0.1f, 0.2f, 0.3f)});
  sf::Init_Structure_Factors(R, Bad, g, "XRA");
  EXPECT_TRUE(sf::SF_Error);
  EXPECT_EQ(sf::SF_Error_Mess, "The Species xx   was not found");
  sf::Calc_Structure_Factors(Bad, g, R, "XRA");
  expect_untouched("after a failed initialisation");
}

// The summation and the listing take the radiation code as written: any
// other text fills the tables and leaves the records, and lists X-rays.
TEST(StructureFactors, OtherCodesFillTheTablesAndLeaveTheRecords) {
  const auto g = group("P 21 21 21");
  auto A = mixed_structure();
  auto R = reflections(1);
  sf::Init_Structure_Factors(R, A, g, "NUC");
  ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
  // "nuc" counts as other text here, although the initialisation accepts it. Unlike a known code
  // that disagrees with the tables, these raise no error.
  for (const char* mode : {"nuc", "Xra", "NEU", "GAM"}) {
    for (auto& r : R.Ref) r.Fc = -7.0f, r.F_Real = -7.0f;
    // Clearing the tables first shows that the positive maxima below come from this call and not
    // from an earlier one.
    std::fill(sf::Aj.begin(), sf::Aj.end(), 0.0f);
    std::fill(sf::Occ_DW.begin(), sf::Occ_DW.end(), 0.0f);
    sf::Calc_Structure_Factors(A, g, R, std::string(mode));
    EXPECT_FALSE(sf::SF_Error) << mode << ": " << sf::SF_Error_Mess;
    EXPECT_GT(*std::max_element(sf::Occ_DW.begin(), sf::Occ_DW.end()), 0.0f) << mode;
    EXPECT_GT(*std::max_element(sf::Aj.begin(), sf::Aj.end()), 0.0f) << mode;
    for (const auto& r : R.Ref) ASSERT_EQ(r.Fc, -7.0f) << mode;
    const int one[] = {2};
    sf::Update_Structure_Factors(R, A, g, one, 1, std::nullopt, std::string(mode));
    for (const auto& r : R.Ref) ASSERT_EQ(r.F_Real, -7.0f) << mode;
  }
  sf::Calc_Structure_Factors(A, g, R, std::string("NUC  "));
  EXPECT_NE(R.Ref[0].Fc, -7.0f) << "trailing blanks aside";
  for (const char* mode : {"NEU", "Nuc", "Ele", "xra"}) {
    std::ostringstream out;
    sf::Write_Structure_Factors(out, R, std::string(mode));
    // A search backwards from position 0 can match at the very start alone, so this tests the
    // beginning of the text without caring about the rest.
    EXPECT_EQ(out.str().rfind("\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n", 0), 0u) << mode;
  }
  std::ostringstream ele;
  sf::Write_Structure_Factors(ele, R, std::string("ele"));
  EXPECT_EQ(ele.str().rfind("\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)\n", 0), 0u);
}

// Modes are read upper-cased after leading blanks; "NEU" means neutrons to
// the reflection tables only: the single-reflection factors build nothing.
TEST(StructureFactors, ModeWordsOfTheTwoBuilders) {
  auto A = atoms({atom("Fe", 0.0f, 0.0f, 0.0f), atom("O", 0.5f, 0.5f, 0.5f)});
  // Each case gives the word passed in, the name expected in Current_Radiation and the value
  // expected for the first species. "neutrons" is cut to "NEU".
  const struct {
    const char* mode;
    const char* current;
    float afp;
  } cases[] = {{"NUC", "NUC", 0.945f}, {" nuc", "NUC", 0.945f}, {"  NEU", "NEU", 0.0f},
               {"neutrons", "NEU", 0.0f}, {"SYN", "SYN", 0.0f}};
  for (const auto& c : cases) {
    // The flag is cleared so that a value left by the previous case cannot pass for success.
    sf::SF_Tables_Ready = false;
    sf::Set_Scattering_Factors(A, std::string(c.mode));
    ASSERT_FALSE(sf::SF_Error) << c.mode << ": " << sf::SF_Error_Mess;
    EXPECT_TRUE(sf::SF_Tables_Ready) << c.mode;
    EXPECT_EQ(sf::Current_Radiation, c.current);
    ASSERT_EQ(sf::AFP.size(), 2u);
    EXPECT_NEAR(sf::AFP[0], c.afp, 1e-3f) << c.mode;
  }
  const auto g = group("P 1");
  auto R = reflections(1);
  sf::Init_Structure_Factors(R, A, g, std::string("NEU"));
  ASSERT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
  EXPECT_NEAR(sf::AFP[0], 0.945f, 1e-3f);
  // An unknown word is no error, but it must wipe the 0.945 that the call before left in the
  // table.
  sf::Init_Structure_Factors(R, A, g, std::string("GAM"));
  EXPECT_FALSE(sf::SF_Error) << sf::SF_Error_Mess;
  EXPECT_EQ(sf::AFP[0], 0.0f);
  EXPECT_EQ(*std::max_element(sf::AF0.begin(), sf::AF0.end()), 0.0f);
}

TEST(StructureFactors, ScalingByCentreAndLattice) {
  const auto g = group("I 4/m m m");  // centre at the origin, body centred: m = 4
  ASSERT_EQ(g.Centred, 2);
  auto A = atoms({atom("Fe", 0.1f, 0.2f, 0.3f)});
  auto R = reflections(1);
  sf::Init_Structure_Factors(R, A, g, "NUC");
  // The factor 4 is 2 for the centre times 2 for the body-centred lattice, which gives 3.78 here.
  EXPECT_NEAR(sf::AFP[0], 4.0f * 0.945f, 4e-3f);
  // The values for P 1 are copied out at once, because the next initialisation overwrites the same
  // tables.
  sf::Init_Structure_Factors(R, A, group("P 1"), "XRA", 1.5406f);
  const float f_p1 = sf::AF0[0], fpp_p1 = sf::AFPP[0];
  sf::Init_Structure_Factors(R, A, g, "XRA", 1.5406f);
  EXPECT_FLOAT_EQ(sf::AF0[0], 4.0f * f_p1);
  EXPECT_FLOAT_EQ(sf::AFPP[0], 4.0f * fpp_p1);
  // If f' were multiplied by 4 as well, it would have to lie above -0.75 to pass this bound.
  EXPECT_GT(sf::AFP[0], -3.0f);  // f' itself, not scaled
  EXPECT_LT(sf::AFP[0], 0.0f);
}

TEST(StructureFactors, ListingIsWrittenInFixedColumns) {
  sf::Reflection_List_Type R;
  R.Ref.resize(2);
  R.Ref[0] = {};
  R.Ref[0].H = {1, -2, 3};
  R.Ref[0].Mult = 8;
  // The spacing is 1 / (2 * 0.25) = 2, and the amplitude of 12.5 gives 156.25 in the column of
  // squares.
  R.Ref[0].S = 0.25f;
  R.Ref[0].Fc = 12.5f;
  R.Ref[0].Phase = 180.0f;
  R.Ref[0].F_Real = -12.5f;
  // S stays 0, so the spacing has no finite value and its field of 14 characters is filled with
  // asterisks.
  R.Ref[1].H = {0, 0, 0};
  R.NRef = 2;
  std::ostringstream out;
  sf::Write_Structure_Factors(out, R, std::string("nuc"));
  const std::string head =
      "   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase          F-Real        F-Imag"
      "       |Fc|^2      Num";
  EXPECT_EQ(out.str(),
            "\n\n    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n"
            "    ===================================================\n\n" +
                head +
                "\n\n"
                "   1  -2   3    8       0.25000       2.00000      12.50000     180.00000     -12.50000       0.00000"
                "       156.250       1\n"
                "   0   0   0    0       0.00000**************       0.00000       0.00000       0.00000       0.00000"
                "         0.000       2\n");
  // Without a mode the title names X-rays and the two leading line ends are missing. An empty list
  // still gets its heading.
  std::ostringstream plain;
  sf::Write_Structure_Factors(plain, sf::Reflection_List_Type{});
  EXPECT_EQ(plain.str(), "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n"
                         "    =================================================\n\n" + head + "\n\n");
}

}  // namespace
