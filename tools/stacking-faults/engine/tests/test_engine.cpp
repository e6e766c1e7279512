// The stacking-fault engine against closed forms, independent recursions and
// its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "lib/maths/general/lu_double.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/string_utilities.h"
#include "tools/stacking-faults/engine/engine.h"

using namespace Strafex_Engine;

namespace {

const double PI = 3.14159265358979323846;

// Close-packed layers (one atom, a = b, gamma 120) as two layer types that
// share the layer: from either type, R1 = (1/3, 2/3, 1) with p to type 1 and
// R2 = (2/3, 1/3, 1) with 1 - p to type 2.
void close_packed(Engine& e, double p, int radiation = NEUTRON) {
  e.sf_file = std::string(TELK_SOURCE_DIR) + "/suite/data.sfc";
  e.radiation_type = radiation;
  e.lambda = 1.5406;
  e.cell_a = e.cell_b = 2.5;
  e.cell_c = 2.04;
  e.cell_gamma = 2.0 * PI / 3.0;
  // Both types point to unique layer 0, so they differ only in how they are entered and not in
  // their atoms.
  e.n_layers = 2;
  e.n_unique_layers = 1;
  e.l_unique = {0, 0};
  e.l_atom_count[0] = 1;
  // Atom names fill four characters, as in the name columns of data.sfc.
  e.atoms[0][0].name = "NI  ";
  e.atoms[0][0].number = 1;
  e.atoms[0][0].Biso = 0.0;
  for (int i = 0; i < 2; ++i) {
    // Both rows are equal, so the next type does not depend on the present one and each layer is
    // an independent draw with probability p.
    e.alpha_ij[i][0] = p;
    e.alpha_ij[i][1] = 1.0 - p;
    e.R_ij[i][0] = {1.0 / 3.0, 2.0 / 3.0, 1.0};
    e.R_ij[i][1] = {2.0 / 3.0, 1.0 / 3.0, 1.0};
  }
  e.recursive_stacking = true;
  e.infinite_stacking = true;
  // -1 lets the preparation find the symmetry itself. Tests that need no search set 1 afterwards.
  e.sym_group_no = -1;
}

// Collects what the engine prints. The engine holds only a pointer to text, so the object has to
// live as long as the engine may print.
struct Quiet {
  std::ostringstream text;
  explicit Quiet(Engine& e) { e.out = &text; }
};

bool prepare(Engine& e) { return Prepare_Engine(e, "model.kwep", nullptr); }

// sum over k of (N - k)/N T^k f, by repeated products.
std::vector<cd> finite_wave(const std::vector<std::vector<cd>>& T, const std::vector<cd>& f, int N) {
  const std::size_t n = f.size();
  std::vector<cd> s(n), v = f;
  for (int k = 0; k < N; ++k) {
    // v holds T^k f at this point. For N = 2 the sum is f + 0.5 T f.
    for (std::size_t i = 0; i < n; ++i) s[i] += double(N - k) / N * v[i];
    std::vector<cd> w(n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) w[i] += T[i][j] * v[j];
    // The product needs the old v throughout, so it is built in w and copied only when complete.
    v = w;
  }
  return s;
}

}  // namespace

TEST(Interference, ClosePackedRowsMatchTheClosedForm) {
  const double b = 1.03;  // Ni Fermi length of data.sfc
  for (double p : {0.0, 0.1, 0.5, 1.0}) {
    Engine e;
    Quiet q(e);
    close_packed(e, p);
    ASSERT_TRUE(prepare(e)) << q.text.str();
    // For h = 1, k = 0 the shift R1 turns the phase by 1/3 of a turn, which is w, and R2 by 2/3,
    // its conjugate.
    const cd w = std::polar(1.0, 2.0 * PI / 3.0);
    // 0.999 is the factor the engine puts on its transitions. It keeps the fault-free cases
    // finite: at p = 0 and l = 1/3 the denominator below is 0.001 squared and the intensity 1999
    // b^2, where a factor of 1 would give 0 / 0.
    const cd eps = 0.999 * (p * w + (1.0 - p) * std::conj(w));
    for (double l : {0.0, 0.13, 0.5, 1.0 / 3.0, 0.77, 1.0, 2.4}) {
      bool ok = true;
      const double I = PNTINT(e, 1, 0, l, ok);
      // Sum of the geometric series over all layer distances. At p = 0.5 and l = 0, eps is -0.4995
      // and the result 0.7505 / 2.2485 = 0.334 times b^2.
      const double expect = b * b * (1.0 - std::norm(eps)) / std::norm(1.0 - eps * std::polar(1.0, 2.0 * PI * l));
      EXPECT_TRUE(ok);
      EXPECT_NEAR(I, expect, 1e-10 * expect) << "p " << p << " l " << l;
    }
  }
}

TEST(Interference, FiniteStacksAgainstTheDirectSum) {
  // Three layer types with uncertainty factors, a stack of 13 layers.
  Engine e;
  Quiet q(e);
  close_packed(e, 0.3);
  e.n_layers = 3;
  e.l_unique = {0, 0, 0};
  // Each row sums to 1, as GET_G demands of the transitions leaving a layer. The matrix is not
  // symmetric, so an exchange of its two indices would show.
  const double a[3][3] = {{0.2, 0.5, 0.3}, {0.6, 0.1, 0.3}, {0.25, 0.25, 0.5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      e.alpha_ij[i][j] = a[i][j];
      // The vectors depend on i as well as on j, so a transition that took the vector of another
      // pair would change the result.
      e.R_ij[i][j] = {(j + 1) / 3.0 - 0.05 * i, (2 * j) / 3.0 + 0.1, 1.0 + 0.02 * (i + j)};
      e.FW_11[i][j] = e.FW_22[i][j] = 0.02 * (1 + i);
      e.FW_33[i][j] = 0.05 + 0.01 * j;
    }
  e.infinite_stacking = false;
  e.l_cnt = 13.0f;
  e.sym_group_no = 1;
  e.point_group = "-1";
  ASSERT_TRUE(prepare(e)) << q.text.str();
  for (auto [h, k, l] : {std::tuple{1, 0, 0.37}, {1, 1, 1.2}, {0, 0, 0.9}, {2, -1, 2.05}}) {
    bool ok = true;
    const double I = PNTINT(e, h, k, l, ok);
    ASSERT_TRUE(ok);
    std::array<cd, MAX_LAYERS> f;
    // The same form factors and transition matrix are built again for this point; only the
    // summation over the layers is done independently of the engine.
    LAYER_FORM_FACTORS(e, f, Q2_Of(e, h, k, l), l);
    TRANSITION_MATRIX(e, h, k, l);
    std::vector<std::vector<cd>> T(3, std::vector<cd>(3));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) T[i][j] = e.trans_matrix[i][j];
    const auto s = finite_wave(T, {f[0], f[1], f[2]}, 13);
    double expect = 0.0;
    // s contains the term k = 0, which is f itself. Doubling the real part counts it twice, so
    // |f|^2 is taken off once; for a single layer this leaves just |f|^2.
    for (int i = 0; i < 3; ++i) expect += e.l_exist_prob[i] * (2.0 * (std::conj(f[i]) * s[i]).real() - std::norm(f[i]));
    EXPECT_NEAR(I, expect, 1e-10 * std::fabs(expect)) << h << " " << k << " " << l;
  }
}

TEST(Interference, NonIntegerLayerCountUsesTheNearestCount) {
  // One layer, T = 0.999 at a Bragg point: 7.5 layers count as 8.
  Engine e;
  Quiet q(e);
  close_packed(e, 1.0);
  // One type that follows itself straight above: at h = k = 0, l = 1 the phase is a full turn, and
  // T is the bare factor 0.999.
  e.n_layers = 1;
  e.alpha_ij[0][0] = 1.0;
  e.R_ij[0][0] = {0.0, 0.0, 1.0};
  e.infinite_stacking = false;
  e.l_cnt = 7.5f;
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  bool ok = true;
  const double I = PNTINT(e, 0, 0, 1.0, ok);
  // Layer pairs k apart, weighted (8 - k) / 8. With T = 1 the result 2 s - 1 would be exactly 8;
  // the factor 0.999 takes off about 0.02.
  double s = 0.0;
  for (int k = 0; k < 8; ++k) s += (8.0 - k) / 8.0 * std::pow(0.999, k);
  EXPECT_NEAR(I / (1.03 * 1.03), 2.0 * s - 1.0, 1e-10);
  // A literal check beside the sum: counts of 7 or 7.5 would lie far outside this margin.
  EXPECT_NEAR(I / (1.03 * 1.03), 7.98, 0.01);
}

TEST(Interference, ExplicitSequenceIsTheSumOfItsWaves) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.l_cnt = 7.0f;
  // Type numbers start at 1, so they are lowered by one wherever they index the arrays.
  const int seq[7] = {1, 2, 2, 1, 2, 1, 1};
  for (int i = 0; i < 7; ++i) e.layer_sequence[i] = seq[i];
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  for (double l : {0.2, 1.0, 1.55}) {
    bool ok = true;
    const double I = PNTINT(e, 1, 0, l, ok);
    // Layer positions: the sum of the stacking vectors up to each layer.
    cd sum = 0.0;
    // The first layer lies at the origin; each later one adds the vector from the type before it
    // to its own.
    double x = 0, y = 0, z = 0;
    for (int m = 0; m < 7; ++m) {
      if (m > 0) {
        const auto& R = e.R_ij[seq[m - 1] - 1][seq[m] - 1];
        x += R[0], y += R[1], z += R[2];
      }
      sum += 1.03 * std::polar(1.0, 2.0 * PI * (1 * x + 0 * y + l * z));
    }
    // The intensity is per layer, hence the division by 7. No factor 0.999 enters here, as the
    // sequence is fixed and nothing is summed over transitions.
    EXPECT_NEAR(I, std::norm(sum) / 7.0, 1e-10 * std::norm(sum));
  }
}

TEST(Probabilities, StationaryProbabilitiesAndTheirRefusals) {
  Engine e;
  Quiet q(e);
  e.n_layers = 2;
  // In balance the flow 1 to 2 equals the flow 2 to 1: 0.3 g1 = 0.6 g2, so g1 is twice g2 and they
  // are 2/3 and 1/3.
  e.alpha_ij[0] = {0.7, 0.3};
  e.alpha_ij[1] = {0.6, 0.4};
  ASSERT_TRUE(GET_G(e));
  EXPECT_NEAR(e.l_exist_prob[0], 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(e.l_exist_prob[1], 1.0 / 3.0, 1e-12);
  // Two closed sets (1 <-> 2 and 3 <-> 4) have no unique solution.
  e.n_layers = 4;
  e.alpha_ij[0] = {0.5, 0.5, 0, 0};
  e.alpha_ij[1] = {0.5, 0.5, 0, 0};
  e.alpha_ij[2] = {0, 0, 0.5, 0.5};
  e.alpha_ij[3] = {0, 0, 0.5, 0.5};
  EXPECT_FALSE(GET_G(e));
  EXPECT_NE(q.text.str().find("singular matrix in GET_G"), std::string::npos);
  // An empty row is refused for a different reason and with its own message, which counts layers
  // from 1.
  e.alpha_ij[3] = {0, 0, 0, 0};
  EXPECT_FALSE(GET_G(e));
  EXPECT_NE(q.text.str().find("leaving layer 4 sum to 0"), std::string::npos);
}

TEST(Probabilities, LayerSequencesRedrawFromOneSeed) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.4);
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.generate_sequence = true;
  e.l_cnt = 200.0f;
  // A given seed must start the same draw in both calls, though the generator's state has moved on
  // in between.
  e.random_seed = 12345;
  e.l_exist_prob = {0.5, 0.5};
  ASSERT_TRUE(GETLAY(e));
  const auto first = e.layer_sequence;
  // Nonzero entries count as given by the user, so without this the second call would keep the
  // first sequence and prove nothing.
  e.layer_sequence.fill(0);
  ASSERT_TRUE(GETLAY(e));
  EXPECT_EQ(first, e.layer_sequence);
  int ones = 0;
  for (int i = 0; i < 200; ++i) ones += first[i] == 1;
  // 0.4 of 200 layers gives 80 expected; the limits allow 30 either way, over four standard
  // deviations.
  EXPECT_GT(ones, 50);
  EXPECT_LT(ones, 110);
}

// Without a given seed every call takes its seed from the clock again.
TEST(Probabilities, LayerSequencesReseedFromTheClockAtEveryCall) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.4);
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.generate_sequence = true;
  e.l_cnt = 20.0f;
  e.l_exist_prob = {0.5, 0.5};
  ASSERT_TRUE(GETLAY(e));
  // The call leaves the clock's seed in random_seed. The next call must not take that nonzero
  // value for a seed given by the user.
  const int first = e.random_seed;
  EXPECT_NE(first, 0);
  // Gives the clock time to move on, so that the two seeds can differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  e.layer_sequence.fill(0);
  ASSERT_TRUE(GETLAY(e));
  EXPECT_NE(e.random_seed, first);
}

TEST(Refusals, BadModelsSayWhyAndComputeNothing) {
  struct Case {
    const char* what;
    // Changes one thing in a sound model, so the refusal can only come from that change.
    std::function<void(Engine&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"singular chain",
       [](Engine& e) {
         // Types 1 and 2 follow only each other or themselves, and so do 3 and 4. The shares of
         // the two pairs are then undetermined.
         e.n_layers = 4;
         e.l_unique = {0, 0, 0, 0};
         for (int i = 0; i < 4; ++i)
           for (int j = 0; j < 4; ++j) e.alpha_ij[i][j] = (i / 2 == j / 2) ? 0.5 : 0.0;
       },
       "singular matrix in GET_G"},
      {"negative FW11", [](Engine& e) { e.FW_11[0][1] = -0.1; }, "uncertainty factor C11"},
      {"21 atom types",
       [](Engine& e) {
         // The 21 names are all different, so each atom is a type of its own.
         e.l_atom_count[0] = 21;
         for (int k = 0; k < 21; ++k) e.atoms[0][k].name = "X" + std::to_string(k);
       },
       "too many types of atoms in layer  1"},
      {"atom type missing from data.sfc", [](Engine& e) { e.atoms[0][0].name = "QQ  "; e.atoms[0][0].number = 7; },
       "(atom 7 of layer 1)"},
      {"layer that cannot follow",
       [](Engine& e) {
         e.recursive_stacking = false;
         e.explicit_stacking = true;
         // Type 1 is followed only by itself here, so the sequence 1, 2, 1 breaks at its second
         // layer.
         e.alpha_ij[0] = {1.0, 0.0};
         e.alpha_ij[1] = {0.5, 0.5};
         e.l_cnt = 3;
         e.layer_sequence[0] = 1, e.layer_sequence[1] = 2, e.layer_sequence[2] = 1;
       },
       "Layer  2 cannot stack after layer  1"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new engine, as a refused preparation may leave fields half set.
    Engine e;
    Quiet q(e);
    close_packed(e, 0.5);
    c.spoil(e);
    EXPECT_FALSE(prepare(e)) << c.what;
    EXPECT_NE(q.text.str().find(c.message), std::string::npos) << c.what << "\n" << q.text.str();
  }
  // A closed cycle without z shift stops the powder spectrum before any row.
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) e.R_ij[i][j][2] = 0.0;
  e.sym_group_no = 1;
  // The preparation accepts this model; the missing z shift is found only when GETSPC looks for
  // its step in l.
  ASSERT_TRUE(prepare(e));
  e.th2_min = 10 * PI / 180, e.th2_max = 60 * PI / 180, e.d_theta = 0.01 * PI / 180;
  // A leftover from an earlier run: a refused spectrum has to clear it rather than leave old data
  // standing.
  e.spec[5] = 7.0;
  EXPECT_FALSE(GETSPC(e, Adaptive(e), "model.kwep"));
  EXPECT_NE(q.text.str().find("L_STEP: Non-physical z-component of stacking vector."), std::string::npos);
  EXPECT_EQ(e.spec[5], 0.0);
}

// data.sfc in fixed columns: a field without a point has six decimals, the
// first line of a type wins, electrons need Z, and a missing type lists the
// file's names as written from the H line on, ten a line.
TEST(ScatteringData, FixedColumnsFirstLineAndTheListing) {
  // Builds one line of the file: four columns of name, nine numbers and b in 11 columns each, and
  // Z in three. A text longer than its column would make the padding length wrap round, so entries
  // must fit.
  auto row = [](const std::string& name, const std::string& a1, const std::string& rest, const std::string& b,
                const std::string& z) {
    std::string s = name;
    s.resize(4, ' ');
    s += std::string(11 - a1.size(), ' ') + a1;
    for (int q = 1; q < 9; ++q) s += std::string(11 - rest.size(), ' ') + rest;
    return s + std::string(11 - b.size(), ' ') + b + std::string(3 - z.size(), ' ') + z + "\n";
  };
  const std::string file = "scattering_case.sfc";
  {
    std::ofstream f(file);
    // "231000" has no point and must read as 0.231. "ni" is to be found for the atom "NI  ", and
    // its empty Z must matter to electrons alone.
    f << "heading\n" << row("H", "1.0", "1.0", "-0.374", "1") << row("ni", "231000", "2.31000", "1.03", "")
      << row("FE", "1.0", "1.0", "0.945", "26") << row("FE", "2.0", "2.0", "0.800", "26");
    // The extra names push the listing over two full lines, so that its line breaks are tested.
    for (int t = 0; t < 22; ++t) f << row("X" + std::to_string(t), "1.0", "1.0", "0.5", "5");
  }
  struct Case {
    int radiation;
    const char* atom;
    bool ok;
    double a1, b1;  // X-ray a1, b1 or the neutron length in a1
  };
  // FE stands twice in the file, and the expected 1.0 and 0.945 are those of its first line. For
  // electrons the X-ray numbers are read and Z is kept beside them.
  for (const Case& c : {Case{X_RAY, "NI  ", true, 0.231, 2.31}, Case{X_RAY, "Fe  ", true, 1.0, 1.0},
                        Case{NEUTRON, "FE  ", true, 0.945, 0.0}, Case{ELECTRON, "FE  ", true, 1.0, 1.0},
                        Case{ELECTRON, "NI  ", false, 0, 0}, Case{X_RAY, "CU  ", false, 0, 0}}) {
    Engine e;
    Quiet q(e);
    close_packed(e, 0.5, c.radiation);
    e.sf_file = file;
    e.atoms[0][0].name = c.atom;
    ASSERT_EQ(READ_SF_DATA(e), c.ok) << c.atom << c.radiation << "\n" << q.text.str();
    // A refused atom leaves no numbers worth comparing.
    if (!c.ok) continue;
    if (c.radiation == NEUTRON) {
      EXPECT_DOUBLE_EQ(e.neutron_sf[0], c.a1);
    } else {
      EXPECT_DOUBLE_EQ(e.xray_sf[0][0], c.a1) << c.atom;
      EXPECT_DOUBLE_EQ(e.xray_sf[0][1], c.b1) << c.atom;
    }
    if (c.radiation == ELECTRON) {
      EXPECT_EQ(e.type_Z[0], 26);
    }
  }
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5, X_RAY);
  e.sf_file = file;
  e.atoms[0][0].name = "CU  ";
  EXPECT_FALSE(READ_SF_DATA(e));
  const std::string text = q.text.str();
  // Four named lines and 22 numbered ones make 26 names, printed as 10, 10 and 6. Both FE lines
  // appear, and "ni" keeps its small letters.
  EXPECT_NE(text.find(" Legal atom types are: \n  'H   ' 'ni  ' 'FE  ' 'FE  ' 'X0  ' 'X1  ' 'X2  ' 'X3  ' 'X4  ' 'X5  ' \n"
                      "  'X6  ' 'X7  ' 'X8  ' 'X9  ' 'X10 ' 'X11 ' 'X12 ' 'X13 ' 'X14 ' 'X15 ' \n"
                      "  'X16 ' 'X17 ' 'X18 ' 'X19 ' 'X20 ' 'X21 ' \n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("heading"), std::string::npos);
  std::remove(file.c_str());
}

TEST(Integration, FailuresAreReportedAsFailures) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e));
  // The integrators work on one row at a time, and the row has to be prepared before the first of
  // them is called.
  Row_Preparation(e, 1, 0);
  bool ok = true;
  // An empty interval is a valid integral of zero; the reversed one below also returns zero, so
  // only ok tells the two apart.
  EXPECT_EQ(GLQ16(e, 1, 0, 0.5, 0.5, ok), 0.0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(GLQ16(e, 1, 0, 0.6, 0.5, ok), 0.0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(AGLQ16(e, 1, 0, 0.6, 0.5, ok), 0.0);
  EXPECT_FALSE(ok);
  // ok was already false before the call to AGLQ16, so this message is what shows that it noticed
  // the failure itself.
  EXPECT_NE(q.text.str().find("GLQ16 returned an error to AGLQ16."), std::string::npos);
  // A sharp fault-free row over many periods needs more halves than the stack holds.
  close_packed(e, 1.0);
  // Replaces the factor 0.999 by one almost equal to 1. The peaks become about a thousand million
  // times narrower, and halving intervals down to them takes far more depth.
  e.alpha_scale[0][0] = 1.0 - 1e-12;
  ok = true;
  Row_Preparation(e, 1, 0);
  const double v = AGLQ16(e, 1, 0, 0.0, 40.0, ok);
  // Whether the stack overflows depends on where the sample points fall. If it does, the result
  // must be a failure with value zero; an integral that gets through is not judged here.
  if (q.text.str().find("Stack overflow in AGLQ16.") != std::string::npos) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(v, 0.0);
  }
}

TEST(Integration, AdaptiveIntegralOfTheClosedForm) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.3);
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e));
  // Over one period the closed form integrates to |f|^2 exactly.
  Row_Preparation(e, 1, 0);
  bool ok = true;
  const double v = AGLQ16(e, 1, 0, 0.0, 1.0, ok);
  EXPECT_TRUE(ok);
  // The closed form is |f|^2 times a function whose mean over a full turn of phase is 1, for every
  // p. The margin is that of the adaptive integration.
  EXPECT_NEAR(v, 1.03 * 1.03, 5e-4 * 1.03 * 1.03);
}

TEST(LinearEquations, PivotRulesOfBothSolvers) {
  using namespace TELK_Math_General;
  std::ostringstream out;
  std::array<double, 100> scale{};
  double a[4] = {0, 1, 1, 0};  // rows (0, 1), (1, 0) by columns
  int indx[2];
  double det = 0;
  ASSERT_TRUE(LUDCMP(a, indx, 2, 2, det, scale, out));
  // Pivot rows count from 1. Row 2 is taken first because row 1 starts with zero, and that one
  // exchange turns the determinant of the remaining unit matrix into -1.
  EXPECT_EQ(indx[0], 2);
  EXPECT_EQ(indx[1], 2);
  EXPECT_DOUBLE_EQ(det, -1.0);
  // Row 2 is twice row 1, so after the first step the second pivot is 2 - 0.5 * 4 = 0.
  double s[4] = {1, 2, 2, 4};  // rows (1, 2), (2, 4)
  int zero = 0;
  ASSERT_TRUE(LUDCMP(s, indx, 2, 2, det, scale, out, &zero));
  EXPECT_EQ(indx[0], 2);
  EXPECT_EQ(zero, 1);
  // The zero pivot is replaced by 1e-20 and counted, not refused: one exchange and the pivots 2
  // and 1e-20 give -2e-20.
  EXPECT_DOUBLE_EQ(det, -2e-20);
  std::vector<double> big(101 * 101);
  std::array<double, 101> sc{};
  int ix[101];
  EXPECT_FALSE(LUDCMP(big.data(), ix, 101, 101, det, sc, out));
  // A refused call leaves the definite value 1, not the determinant of the call before.
  EXPECT_EQ(det, 1.0);
  // A real system solved and checked by its residual.
  double m[9] = {4, 2, 1, -1, 5, 2, 3, 1, 6};
  // LUDCMP overwrites its matrix and LU_SOLVE its right-hand side, so the residual needs a copy of
  // the original.
  const double m0[9] = {4, 2, 1, -1, 5, 2, 3, 1, 6};
  int p3[3];
  ASSERT_TRUE(LUDCMP(m, p3, 3, 3, det, scale, out));
  double b[3] = {1, 2, 3};
  LU_SOLVE(m, p3, b, 3, 3);
  for (int i = 0; i < 3; ++i) {
    double r = 0;
    for (int j = 0; j < 3; ++j) r += m0[i + 3 * j] * b[j];
    EXPECT_NEAR(r, i + 1.0, 1e-13);
  }
  // Complex: equal |Re| + |Im| candidates take the upper row; a zero column is info.
  zdouble c[4] = {{1, 1}, {2, 0}, {0, 1}, {1, 0}};
  int ip[2], info = 0;
  CMPLX_LU_FACTOR(c, 2, 2, ip, info);
  EXPECT_EQ(info, 0);
  // The candidates 1 + i and 2 both have |Re| + |Im| = 2, and the tie goes to the upper row. By
  // modulus, 1.41 against 2, row 2 would have won.
  EXPECT_EQ(ip[0], 1);
  zdouble zc[4] = {{0, 0}, {0, 0}, {1, 0}, {2, 0}};
  CMPLX_LU_FACTOR(zc, 2, 2, ip, info);
  // info names the first column without a pivot, counted from 1.
  EXPECT_EQ(info, 1);
  zdouble A[9] = {{2, 1}, {0, 1}, {1, 0}, {1, -1}, {3, 0}, {0, 2}, {0, 0}, {1, 1}, {4, -1}};
  const std::vector<zdouble> A0(A, A + 9);
  int p[3];
  CMPLX_LU_FACTOR(A, 3, 3, p, info);
  ASSERT_EQ(info, 0);
  zdouble x[3] = {{1, 0}, {0, 1}, {2, -1}};
  // The solution replaces x, so the right-hand side is kept for the residual of both solutions.
  const zdouble bb[3] = {x[0], x[1], x[2]};
  CMPLX_LU_SOLVE(A, 3, 3, p, x, 0);
  for (int i = 0; i < 3; ++i) {
    zdouble r = 0;
    for (int j = 0; j < 3; ++j) r += A0[i + 3 * j] * x[j];
    EXPECT_NEAR(std::abs(r - bb[i]), 0.0, 1e-13);
  }
  zdouble y[3] = {{1, 0}, {0, 1}, {2, -1}};
  // The last argument 1 solves with the conjugate transpose from the same factors, which is why
  // the residual below reads A0 with its indices exchanged.
  CMPLX_LU_SOLVE(A, 3, 3, p, y, 1);
  for (int i = 0; i < 3; ++i) {
    zdouble r = 0;
    for (int j = 0; j < 3; ++j) r += std::conj(A0[j + 3 * i]) * y[j];
    EXPECT_NEAR(std::abs(r - bb[i]), 0.0, 1e-13);
  }
}

TEST(Powder, FaultFreeFccPeaksSitAtTheirBraggAngles) {
  Engine e;
  Quiet q(e);
  close_packed(e, 1.0);
  // The ideal layer distance, 2.0412 for a = 2.5. It equals the (111) spacing of the cubic cell,
  // 3.5355 / sqrt 3, without which the stacking would not be cubic.
  e.cell_c = 2.5 * std::sqrt(2.0 / 3.0);
  e.sym_group_no = -1;
  e.th2_min = 20 * PI / 180, e.th2_max = 100 * PI / 180, e.d_theta = 0.01 * PI / 180;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  ASSERT_TRUE(GETSPC(e, Adaptive(e), "model.kwep")) << q.text.str();
  // fcc with a = 2.5 sqrt 2: (111) at d = a/sqrt 3.
  const double a = 2.5 * std::sqrt(2.0);
  // h^2 + k^2 + l^2 of the reflections 111, 200, 220 and 311.
  for (int hkl2 : {3, 4, 8, 11}) {
    const double tt = 2.0 * std::asin(1.5406 * std::sqrt(hkl2) / (2.0 * a));
    // d_theta is a step in theta, not in 2-theta, so both angles are halved before dividing.
    const int idx = static_cast<int>((tt / 2.0 - e.th2_min / 2.0) / e.d_theta);
    double local = 0.0;
    // Three points either way allow for the rounding of the index and for the spread over steps of
    // l; the background is taken 40 to 60 points lower.
    for (int i = idx - 3; i <= idx + 3; ++i) local = std::max(local, e.spec[i]);
    double far = 0.0;
    for (int i = idx - 60; i <= idx - 40; ++i) far = std::max(far, e.spec[i]);
    EXPECT_GT(local, 50.0 * far) << hkl2;
  }
  EXPECT_FALSE(e.refl.empty());
  // The spectrum arrays hold MAX_SPEC entries, which no range may exceed.
  EXPECT_LE(e.n_points, MAX_SPEC);
}

TEST(Powder, EachStepGoesWholeToThePointWhereItStarts) {
  // The 00l row alone, over a range and over the same range one step
  // shorter at its start: the steps are the same, so the spectrum of the
  // second is that of the first moved by one point, its first point too.
  for (const bool lateral : {false}) {
    std::vector<double> spec[2];
    for (int later = 0; later < 2; ++later) {
      Engine e;
      Quiet q(e);
      close_packed(e, 0.3);
      e.finite_lateral = lateral, e.diameter_a = e.diameter_b = 300.0;
      e.d_theta = 0.01 * PI / 180;
      // One step in theta is two in 2-theta, so the second run starts exactly one point later.
      e.th2_min = 30 * PI / 180 + later * 2 * e.d_theta, e.th2_max = 60 * PI / 180;
      ASSERT_TRUE(prepare(e)) << q.text.str();
      // Group 11 restricts the spectrum to the 00l row. It is set after the preparation, which has
      // just filled in the group it found.
      e.sym_group_no = 11;
      ASSERT_TRUE(GETSPC(e, Adaptive(e), "model.kwep")) << q.text.str();
      // Copied out because each engine ends with its loop pass.
      spec[later].assign(e.spec.begin(), e.spec.begin() + e.n_points);
    }
    ASSERT_GT(spec[0].size(), 100u);
    double top = 0.0;
    for (double v : spec[0]) top = std::max(top, v);
    // Two empty spectra would also agree, so the comparison counts only if there is intensity.
    ASSERT_GT(top, 0.0);
    // Point i of the later run covers the same steps of l as point i + 1 of the first. The margin
    // is relative to the highest point.
    for (std::size_t i = 0; i + 1 < spec[1].size(); ++i)
      EXPECT_NEAR(spec[1][i], spec[0][i + 1], 1e-9 * top) << lateral << " " << i;
  }
}

TEST(Powder, RangeCellCyclesAndReflectionRules) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.3);
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  // A step too fine for the arrays is enlarged before the cell is refused.
  e.th2_min = 0.0, e.th2_max = 100 * PI / 180, e.d_theta = 1e-7;
  const double aa = e.rcp_aa, bb = e.rcp_bb, ab = e.rcp_ab;
  // Makes 4 * 1 * 1 - 2^2 = 0, a reciprocal cell without area.
  e.rcp_aa = e.rcp_bb = 1.0, e.rcp_ab = 2.0;
  e.spec[3] = 1.0;
  EXPECT_FALSE(GETSPC(e, Adaptive(e), "m"));
  // The step becomes the theta range divided by 200000. It is adjusted although the cell is
  // refused afterwards, which fixes the order of the two checks.
  EXPECT_DOUBLE_EQ(e.d_theta, (e.th2_max / 2) / 200000);
  EXPECT_LE(e.n_points, MAX_SPEC);
  // The old value has to be gone even though no row was computed.
  EXPECT_EQ(e.spec[3], 0.0);
  std::string t = q.text.str();
  EXPECT_NE(t.find(" \n d_theta is too small and has been adjusted to "), std::string::npos) << t;
  EXPECT_NE(t.find(" Illegal cell parameters in GETSPC.\n 4*a0*b0-d0*d0 = "), std::string::npos) << t;
  e.rcp_aa = aa, e.rcp_bb = bb, e.rcp_ab = ab;
  // Cycles of one layer with z shifts 1 and 2.0005 are commensurate, 1 and 2.5 are not.
  e.R_ij[1][1][2] = 2.0005;
  bool ok = true;
  L_STEP(e, ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(e.sharp_stacking);
  e.R_ij[1][1][2] = 2.5;
  L_STEP(e, ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(e.sharp_stacking);
  e.R_ij[1][1][2] = 1.0;
  // A reflection is listed once, and only within 0.01 of an integral l.
  e.refl.clear();
  // 1.995 is stored as l = 2, so the exact 2.0 that follows is a repeat. 3.0105 lies 0.0105 from 3
  // and is dropped.
  ADD_REFLECTION(e, 1, 0, 1.995);
  ADD_REFLECTION(e, 1, 0, 2.0);
  ADD_REFLECTION(e, 1, 0, 3.0105);
  ASSERT_EQ(e.refl.size(), 1u);
  EXPECT_EQ(e.refl[0].l, 2);
  const double tt = 2 * 180 / PI * std::asin(0.5 * e.lambda * std::sqrt(e.rcp_aa + 4 * e.rcp_cc));
  EXPECT_FLOAT_EQ(e.refl[0].two_theta, static_cast<float>(tt));
  // From th2_min = 0 the 00l row alone starts one step up, at point 2.
  e.sym_group_no = 11;
  e.th2_max = 40 * PI / 180, e.d_theta = 0.02 * PI / 180;
  ASSERT_TRUE(GETSPC(e, Adaptive(e), "m")) << q.text.str();
  // The first point stays dark since the row starts one step above zero angle.
  EXPECT_EQ(e.spec[0], 0.0);
  EXPECT_GT(e.spec[1], 0.0);
  // The reflection 1 0 2 entered above must be gone too, so the list has to be emptied when a
  // spectrum starts.
  for (const auto& r : e.refl) EXPECT_TRUE(r.h == 0 && r.k == 0) << r.h << " " << r.k;
}

TEST(Broadening, OnePointSpreadsIntoAUnitProfile) {
  Engine e;
  Quiet q(e);
  // No model is prepared: PV needs only the wavelength, the range, the widths and a spectrum.
  e.lambda = 1.5406;
  e.th2_min = 5 * PI / 180, e.th2_max = 60 * PI / 180, e.d_theta = 0.01 * PI / 180;
  e.n_points = static_cast<int>((e.th2_max - e.th2_min) / 2 / e.d_theta + 1);
  // The two sizes are so large that their share of the width is tiny; the angular terms make the
  // profile.
  e.pv_u = 0.01, e.pv_v = -0.005, e.pv_w = 0.01, e.pv_x = 0.01f, e.pv_dg = 1e5f, e.pv_dl = 1e5f;
  e.broadening = PSEUDO_VOIGT;
  e.spec[1200] = 1.0;
  double cut = 0.0;
  ASSERT_TRUE(PV(e, cut));
  double area = 0.0;
  for (int i = 0; i < e.n_points; ++i) area += e.brd_spc[i];
  // The profile is multiplied by the step, so its points sum to about the intensity of the source.
  // The 1 % allows for tails and sampling.
  EXPECT_NEAR(area, 1.0, 0.01);
  // One point against the pseudo-Voigt of its TCH width.
  const double th = e.th2_min / 2 + 1201 * e.d_theta;
  // spec[1200] is point 1201, and PV takes point s at th2_min / 2 + s * d_theta, here 2.5 + 12.01
  // = 14.51 degrees in theta.
  const float t = std::tan(th), c = std::cos(th);
  const float HG2 = (0.01f * t - 0.005f) * t + 0.01f +
                    float(2.7725887298583984 * 1.5406 * 1.5406 * (180 / PI) * (180 / PI)) / (float(PI) * 1e10f * c * c);
  const float HL = t * 0.01f + float(180 / PI * 2 * 1.5406 / PI) / (c * 1e5f);
  const double HG = std::sqrt(HG2);
  // Width and mixing by the Thompson-Cox-Hastings formulas, written out here so that they do not
  // rest on the engine's own routine.
  const double H = std::pow(std::pow(HG, 5) + 2.69269 * std::pow(HG, 4) * HL + 2.42843 * std::pow(HG, 3) * HL * HL +
                                4.47163 * HG * HG * std::pow(HL, 3) + 0.07842 * HG * std::pow(HL, 4) + std::pow(HL, 5),
                            0.2);
  const double qq = HL / H, eta = 1.36603 * qq - 0.47719 * qq * qq + 0.11116 * qq * qq * qq;
  // Points lie 0.02 degrees apart in 2-theta, so index 1205 is 0.1 degrees from the source.
  const double step = 0.02, x = 5 * step;
  const double pv = step * ((1 - eta) * 0.93943727 / H * std::exp(-2.7725887 * x * x / (H * H)) +
                            eta * 0.63661975 / H / (1 + 4 * x * x / (H * H)));
  EXPECT_NEAR(e.brd_spc[1205], pv, 1e-4 * pv);
  // Zero widths: a simulation goes on unbroadened, a refinement fails.
  e.pv_u = e.pv_v = e.pv_w = 0.0;
  e.eval_count = 1;
  e.calculation_type = 4;
  bool ok = true;
  GOSPEC(e, "m", "m", ok);
  EXPECT_FALSE(ok);
  // After the failure the broadening must still be the one asked for; only the simulation below
  // may switch it off.
  EXPECT_EQ(e.broadening, PSEUDO_VOIGT);
  e.calculation_type = 0;
  ok = true;
  GOSPEC(e, "m", "m", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(e.broadening, NONE);
  // Without broadening the result is the spectrum itself, so the single bright point comes back
  // unchanged.
  EXPECT_EQ(e.brd_spc[1200], 1.0);
}

TEST(Streaks, EachStreakKeepsToItsOwnPoints) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e));
  // Each streak has 21 points, 2 / 0.1 + 1. The step of the second is given as positive and has to
  // be reversed, which the message checked below reports.
  e.streaks = {{1, 0, 0.0f, 2.0f, 0.1}, {0, 0, 3.0f, 1.0f, 0.1}};  // the second runs downwards
  // The second streak starts at point 22, and the closing 42 is its last point, not one past it.
  e.streak_first = {1, 22, 42};
  e.n_points = 42;
  e.pv_u = 0.01, e.pv_w = 0.01, e.pv_dg = e.pv_dl = 1e5f;
  bool ok = true;
  CALC_BROADENED_SPECTRUM(e, "m", "m", ok);
  ASSERT_TRUE(ok) << q.text.str();
  EXPECT_NE(q.text.str().find("-ve dl assumed"), std::string::npos);
  for (int i = 22; i <= 42; ++i) EXPECT_GT(e.spec[i - 1], 0.0);
  // One bright point of the first streak spreads into no point of the second.
  e.unbroaden = false;
  std::vector<double> src(MAX_SPEC, 0.0), res(MAX_SPEC, 0.0);
  // Index 20 is point 21, the last of the first streak. Its neighbour, index 21, already belongs
  // to the second and would be the first to catch a spill.
  src[20] = 1.0;
  BROADEN_STREAKS(e, src, e.streak_2theta, res, {0.01, 0, 0.01, 0, 1e5, 1e5}, e.streak_first, 2, false);
  EXPECT_GT(res[19], 0.0);
  for (int i = 21; i < 42; ++i) EXPECT_EQ(res[i], 0.0) << i;
  // l0 = l1 fails the calculation.
  e.streaks[1].l1 = e.streaks[1].l0;
  CALC_BROADENED_SPECTRUM(e, "m", "m", ok);
  EXPECT_FALSE(ok);
}

TEST(Streaks, GaussianWidthIsSummedInDoublePrecision) {
  // (u t + v) t + A/c^2 + w is summed in double precision and rounded once:
  // the profile of every point follows that width, where a sum of rounded
  // single-precision terms is off by an ulp at some of them.
  Engine e;
  Quiet q(e);
  e.lambda = 1.5406;
  const int n = 240;
  e.n_points = n;
  // A single streak: its first point is 1 and the closing entry n is its last.
  e.streak_first = {1, n};
  std::vector<double> src(MAX_SPEC, 0.0), res(MAX_SPEC, 0.0);
  std::vector<float> ang(MAX_SPEC, 0.0f);
  // The angles run from 4 to about 140 degrees, so tangent and cosine vary widely and many
  // different roundings occur.
  for (int j = 1; j <= n; ++j) ang[j - 1] = float(4.0 + 0.57 * (j - 1)), src[j - 1] = 1.0 + 0.01 * j;
  const double u = 0.0123456789, v = -0.00987654321, w = 0.0111111111;
  const float x = 0.0031f, dg = 523.7f, dl = 1871.3f;
  BROADEN_STREAKS(e, src, ang, res, {u, v, w, x, dg, dl}, e.streak_first, 1, false);
  const float A = float(2.772588722239781 * e.lambda * e.lambda * e.rad_to_deg * e.rad_to_deg / (e.pi * dg * dg));
  const float C = float(2.0 * e.lambda * e.rad_to_deg / (e.pi * dl));
  std::vector<double> want(n, 0.0);
  int differ = 0;
  float last[4] = {};
  for (int j = 0; j < n; ++j) {
    const double th = ang[j] * e.deg_to_rad / 2.0;
    const float t = float(std::tan(th)), c = float(std::cos(th));
    const float HG = float(std::sqrt((u * t + v) * t + double(A / (c * c)) + w));
    // The same width with each term rounded to single precision first, to find points where the
    // two ways differ.
    const float single = std::sqrt(float((u * t + v) * t) + A / (c * c) + float(w));
    differ += HG != single;
    float par[2];
    TELK_Profile_Functions::Tch_Fwhm_Eta(HG, t * x + C / c, par[0], par[1]);
    last[0] = HG, last[1] = t * x + C / c, last[2] = par[0], last[3] = par[1];
    // Terms are added in the same order as in BROADEN_STREAKS, so that the two sums can be
    // required to agree to a few units in the last place.
    for (int k = 0; k < n; ++k) want[k] += TELK_Profile_Functions::Pseudo_Voigt_Point(ang[k] - ang[j], par) * src[j];
  }
  // If no point told the two roundings apart, the comparison below would pass for either of them.
  ASSERT_GT(differ, 0);
  for (int k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(res[k], want[k]) << k;
  // The widths and mixing of the last point are kept.
  EXPECT_EQ(e.tch_hg, last[0]);
  EXPECT_EQ(e.tch_hl, last[1]);
  EXPECT_EQ(e.tch_fwhm, last[2]);
  EXPECT_EQ(e.tch_eta, last[3]);
  EXPECT_GT(e.tch_fwhm, 0.0f);
}

TEST(SelectedArea, ImageIsWrittenWholeAndMirrored) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5, NEUTRON);
  e.sym_group_no = 1;
  e.point_group = "-1";
  ASSERT_TRUE(prepare(e));
  e.i_plane = 1;
  e.l_upper = 3.0;
  e.loglin = 0;
  e.brightness = 1.0;
  // Lets a file left by an earlier run be overwritten, so that the expected name is used again.
  e.replace_files = true;
  std::string name;
  bool ok = true;
  OPEN_SADP_FILE(e, "sadp_case.kwep", name, ok);
  ASSERT_TRUE(ok) << q.text.str();
  EXPECT_EQ(name, "sadp_case.sadp");
  std::ifstream f(name, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // 256 lines of 256 pixels with two bytes each, and no header.
  ASSERT_EQ(bytes.size(), 131072u);
  // The pattern of a centrosymmetric intensity is symmetric about the centre:
  // pixel (k, 129 + p) equals pixel (256 - k, 129 - p) for the steps of l.
  auto px = [&](int line, int col) { return bytes[512 * line + 2 * (col - 1)] * 256 + bytes[512 * line + 2 * (col - 1) + 1]; };
  int nonzero = 0;
  for (int k = 1; k < 255; ++k)
    for (int p = 1; p < 120; ++p) {
      EXPECT_EQ(px(k, 129 + p), px(254 - k, 129 - p)) << k << " " << p;
      nonzero += px(k, 129 + p) > 0;
    }
  // An entirely dark image would be symmetric as well, so some pixels must carry intensity.
  EXPECT_GT(nonzero, 10);
  std::remove("sadp_case.sadp");
}

TEST(Echo, AverageCompositionWeighsLayerTypes) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  // Two unique layers, three layer types: type 3 repeats layer 2.
  e.n_layers = 3;
  e.n_unique_layers = 2;
  // Unique layers are numbered from 0 here: types 2 and 3 both use the second one.
  e.l_unique = {0, 1, 1};
  e.l_atom_count[1] = 1;
  e.atoms[1][0].name = "ZN  ";
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      e.alpha_ij[i][j] = 1.0 / 3.0;
      e.R_ij[i][j] = {j / 3.0, 2.0 * j / 3.0, 1.0};
    }
  e.sym_group_no = 1;
  std::ostringstream listing;
  ASSERT_TRUE(Prepare_Engine(e, "model.kwep", &listing)) << q.text.str();
  // Types equally likely: Ni 1/3, Zn 2/3.
  EXPECT_NE(listing.str().find("NI  : 0.3333"), std::string::npos) << listing.str();
  // Weighing the two unique layers alike would give 0.5 for each atom; the zinc layer has to
  // collect the probability of both its types.
  EXPECT_NE(listing.str().find("ZN  : 0.6667"), std::string::npos);
}

TEST(Symmetry, PointGroupsOfKnownModels) {
  // Close-packed stackings: twinned fcc and random faults.
  for (auto [p, code] : {std::pair{1.0, 6}, {0.5, 10}}) {
    Engine e;
    Quiet q(e);
    close_packed(e, p);
    ASSERT_TRUE(prepare(e)) << q.text.str();
    EXPECT_EQ(e.sym_group_no, code) << p << "\n" << q.text.str();
  }
  // Square and rectangular layers shifted by R1 (0.4) or R2 (0.6).
  struct Case {
    double a, b, r1x, r1y;
    int code;
  };
  // The shift decides what survives. (0.5, 0.5) keeps the full symmetry of the square or
  // rectangular cell, codes 8 and 4. (0.3, 0) keeps only the mirror that reverses k, code 3, and
  // (0.3, 0.1) keeps nothing beyond inversion, code 1.
  for (const Case& c : {Case{3, 3, 0.5, 0.5, 8}, Case{3, 4, 0.5, 0.5, 4}, Case{3, 4, 0.3, 0.0, 3}, Case{3, 3, 0.3, 0.1, 1}}) {
    Engine e;
    Quiet q(e);
    close_packed(e, 0.4);
    e.cell_a = c.a, e.cell_b = c.b, e.cell_c = 3.0, e.cell_gamma = PI / 2;
    for (int i = 0; i < 2; ++i) {
      e.R_ij[i][0] = {c.r1x, c.r1y, 1.0};
      // The second vector has no lateral shift, so the symmetry is that left by the first alone.
      e.R_ij[i][1] = {0.0, 0.0, 1.0};
    }
    ASSERT_TRUE(prepare(e)) << q.text.str();
    EXPECT_EQ(e.sym_group_no, c.code) << c.a << " " << c.b << " " << c.r1x << " " << c.r1y;
  }
}

TEST(Names, OutputNamesAndExtensions) {
  Engine e;
  Quiet q(e);
  std::string out;
  bool ok = false;
  // With the last argument true the name is used as it stands; left out, as in the fourth call, a
  // number is put before the extension.
  MAKE_OUT_FILENAME(e, "stack.kwep", out, ".out", ok, true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, "stack.out");
  // Only the text after the last dot is the extension, so "run.2" stays whole.
  MAKE_OUT_FILENAME(e, "run.2.kwep", out, ".out", ok, true);
  EXPECT_EQ(out, "run.2.out");
  // The dots of the directory must not be taken for the start of an extension.
  MAKE_OUT_FILENAME(e, "../runs/model", out, ".out", ok, true);
  EXPECT_EQ(out, "../runs/model.out");
  MAKE_OUT_FILENAME(e, "no_such_name_xyz.kwep", out, ".out", ok);
  EXPECT_EQ(out, "no_such_name_xyz1.out");
  EXPECT_EQ(SET_EXTENSION("model.dat", "sym"), "model.sym");
  // Trailing blanks are dropped first, and the base is cut to 30 characters, as the next line
  // shows.
  EXPECT_EQ(SET_EXTENSION("model     ", "sym"), "model.sym");
  EXPECT_EQ(SET_EXTENSION(std::string(40, 'x'), "sym"), std::string(30, 'x') + ".sym");
  EXPECT_DOUBLE_EQ(WRAP_FRACTION(-0.25), 0.75);
  EXPECT_DOUBLE_EQ(WRAP_FRACTION(2.5), 0.5);
  // A fraction this close to 1 counts as 0, so positions that differ only by rounding fall
  // together.
  EXPECT_DOUBLE_EQ(WRAP_FRACTION(0.999995), 0.0);
  double p = 2;
  int flag = 1;
  // 6.004 / 2 = 3.002 passes as a whole number, while 6.1 / 2 = 3.05 does not.
  EXPECT_TRUE(CHK_RATIO(p, 6.004, flag));
  EXPECT_FALSE(CHK_RATIO(p, 6.1, flag));
}

TEST(Optimisation, BinaryPowersAndMatrixPowers) {
  Engine e;
  Quiet q(e);
  // 1023 is ten binary ones, the most that the digits can hold; 1024 would need an eleventh.
  ASSERT_TRUE(BINPOW(e, 1023));
  EXPECT_EQ(e.pow_top, 10);
  EXPECT_FALSE(BINPOW(e, 1024));
  // 5 is 101 in binary, so three digits are in use. MATRIX_POWER below takes its exponent from
  // them, so this call must be the last one before it.
  ASSERT_TRUE(BINPOW(e, 5));
  EXPECT_EQ(e.pow_top, 3);
  e.n_layers = 2;
  e.trans_matrix[0] = {cd(0.5, 0.1), cd(0.2, 0)};
  e.trans_matrix[1] = {cd(0.1, -0.3), cd(0.4, 0.2)};
  CMat m;
  MATRIX_POWER(e, m);
  CMat direct = e.trans_matrix;
  // Starts from the first power, so four products give the fifth.
  for (int k = 1; k < 5; ++k) MATRIX_PRODUCT(direct, e.trans_matrix, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(std::abs(m[i][j] - direct[i][j]), 0.0, 1e-15);
}

TEST(Powder, LateralProfileSumMatchesTheTermByTermSum) {
  for (double C : {0.02, 0.3, 1.9}) {
    for (double ratio : {1.0, 0.5, 0.1}) {
      std::vector<double> w;
      const double fast = Lateral_00l_Weights(C, ratio, 100, w);
      double exact = 0.0;
      for (long long j = 1;; ++j) {
        const double g = 1.0 / (C * j + 1.0);
        const double wj = g * ((1.0 - ratio) * g * std::sqrt(double(j)) + ratio);
        exact += wj;
        // The series ends with the first weight below 1e-5, which is still counted. For C = 0.02
        // and ratio 1 that is after about 5 million terms, which is why a faster sum is worth
        // having.
        if (wj < 1e-5) break;
      }
      EXPECT_NEAR(fast, exact, 1e-9 * exact) << C << " " << ratio;
      // The table has the length asked for, however many terms the sum needed.
      EXPECT_EQ(w.size(), 100u);
    }
  }
}

TEST(Broadening, FarTailsAgreeWithTheFullSums) {
  // A pattern of peaks on a background over 30,000 points: every broadened
  // point against its full sum over all sources, with one line and with two
  // lines of a narrow Lorentzian-rich profile, whose tails reach over the
  // whole range; last, a second wavelength so far off that at high angles
  // its lines lie beyond the range.
  struct Case {
    double u, v, w;
    float x, dg, dl;
    double lambda2, ratio, peak, first, last;
    int points;
  };
  for (const Case& c : {Case{0.004, -0.002, 0.003, 0.05f, 3000.0f, 1500.0f, 0.0, 0.0, 200.0, 5, 125, 30000},
                        Case{0.0, 0.0, 1e-5, 0.005f, 1e5f, 5000.0f, 1.5444, 0.5, 5.0, 5, 125, 30000},
                        Case{0.004, -0.002, 0.003, 0.05f, 3000.0f, 1500.0f, 2.5, 0.5, 200.0, 100, 170, 2000}}) {
    Engine e;
    Quiet q(e);
    e.lambda = 1.5406, e.lambda2 = c.lambda2, e.ratio = c.ratio;
    e.th2_min = c.first * PI / 180, e.th2_max = c.last * PI / 180;
    e.n_points = c.points;
    e.d_theta = (e.th2_max - e.th2_min) / 2 / (e.n_points - 1);
    e.pv_u = c.u, e.pv_v = c.v, e.pv_w = c.w, e.pv_x = c.x, e.pv_dg = c.dg, e.pv_dl = c.dl;
    // Peaks repeat every 1500 points, about 8 points wide, on a constant background of 1, so the
    // tails of many sources overlap at each point.
    for (int i = 0; i < e.n_points; ++i) e.spec[i] = 1.0 + c.peak * std::exp(-std::pow((i % 1500 - 700) / 8.0, 2));
    double cut = 0.0;
    ASSERT_TRUE(PV(e, cut));
    // From here the widths are worked out in single precision, so that the reference does not
    // differ from the engine by rounding of its inputs.
    const float step = 2.0 * e.d_theta * 180 / PI;
    const double Delta = std::fabs(float(e.lambda2 - e.lambda)) * 2.0 * 180 / PI;
    std::vector<double> K(e.n_points), I(e.n_points), H(e.n_points), D(e.n_points);
    for (int s = 1; s <= e.n_points; ++s) {
      const double th = e.th2_min / 2 + s * e.d_theta;
      const float t = std::tan(th), cs = std::cos(th);
      const float A = float(2.7725887298583984 * e.lambda * e.lambda * (180 / PI) * (180 / PI));
      const float HG2 = (float(c.u) * t + float(c.v)) * t + A / (float(PI) * c.dg * c.dg * cs * cs) + float(c.w);
      const float HL = t * c.x + float(180 / PI * 2 * e.lambda / PI) / (cs * c.dl);
      const float hg = std::sqrt(HG2);
      const float g2 = hg * hg, l2 = HL * HL;
      const float h = std::pow(g2 * g2 * hg + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * hg * l2 +
                                   4.47163f * g2 * l2 * HL + 0.07842f * hg * l2 * l2 + l2 * l2 * HL,
                               0.2f);
      const float qq = HL / h;
      // The floor keeps a small Lorentzian share, so the far tails do not vanish entirely.
      const float eta = std::max(1.36603f * qq - 0.47719f * qq * qq + 0.11116f * qq * qq * qq, 1e-6f);
      const double r = step / h;
      H[s - 1] = h, D[s - 1] = t * Delta / e.lambda;
      K[s - 1] = std::sqrt(2.7725887298583984 / PI) * (1 - eta) * r;
      I[s - 1] = 2 * eta / PI * r;
    }
    // S is the distance in units of the full width, so both parts fall to half at S = 0.5.
    auto P = [&](int s, double S) { return K[s - 1] * std::exp(-2.7725887 * S * S) + I[s - 1] / (1 + 4 * S * S); };
    double top = 0.0, worst = 0.0;
    for (int i = 0; i < e.n_points; ++i) top = std::max(top, e.brd_spc[i]);
    // A full sum costs one pass over all sources, so only every 37th point is checked. 37 and the
    // peak spacing of 1500 have no common factor, so the samples fall at different places on the
    // peaks.
    for (int u = 1; u <= e.n_points; u += 37) {
      double full = 0.0;
      for (int s = 1; s <= e.n_points; ++s) {
        const double m = u - s;
        double v = P(s, m * step / H[s - 1]);
        // The second line is shifted by D, which grows with the tangent of theta, and is weighted
        // by the intensity ratio.
        if (c.lambda2 != 0.0) v += c.ratio * P(s, (m * step - D[s - 1]) / H[s - 1]);
        full += v * e.spec[s - 1];
      }
      worst = std::max(worst, std::fabs(full - e.brd_spc[u - 1]));
    }
    // The error is measured against the highest broadened point, not against each point's own
    // value.
    EXPECT_LT(worst / top, 1e-6) << c.lambda2 << " " << worst / top;
  }
}

TEST(Broadening, CutOffIsTheTwoThetaOfTheFirstRise) {
  Engine e;
  Quiet q(e);
  e.th2_min = 0.0, e.th2_max = 20 * PI / 180, e.d_theta = 0.01 * PI / 180;
  // Falls from 100 to 61 over the first 40 points and jumps to 110 at index 40, which is point 41.
  for (int i = 0; i < 1001; ++i) e.spec[i] = i < 40 ? 100.0 - i : 70.0 + i;
  double angle = -1.0;
  ASSERT_TRUE(FIND_CUT_OFF(e, angle));
  // Point 41 (1-based) is the first above its predecessor.
  EXPECT_DOUBLE_EQ(angle, 2.0 * 40 * e.d_theta);
}

TEST(Optimisation, WavelengthIsRestoredAndBoundsAreKept) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.lambda = 6.0;  // long enough for the bounds to halve it
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  // The halving serves only the search for test points; intensities asked for afterwards must use
  // the real wavelength.
  EXPECT_EQ(e.lambda, 6.0);
  // Here sqrt(rcp_aa) is 0.462 and the sine term 0.765: a wavelength of 6 or 3 gives a bound of 0,
  // 1.5 gives 1 and 0.75 gives 2, so it takes three halvings.
  EXPECT_LT(e.thresh_lambda, 6.0);
  EXPECT_GE(e.h_bnd, 2);
  EXPECT_GT(e.intensity_threshold, 0.0);
}

TEST(SelectedArea, FailedScalingLeavesNoFile) {
  Engine e;
  Quiet q(e);
  close_packed(e, 1.0);
  e.n_layers = 1;
  e.alpha_ij[0][0] = 1.0;
  e.R_ij[0][0] = {0, 0, 1.0};
  e.l_atom_count[0] = 0;  // an empty layer: nothing to scale by
  e.n_atom_types = 0;
  e.sym_group_no = 1;
  e.atoms[0][0].name = "NI  ";
  e.l_atom_count[0] = 1;
  // An atom with zero occupancy keeps the model valid while making every intensity zero.
  e.atoms[0][0].occ = 0.0;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  e.i_plane = 1, e.l_upper = 2.0, e.loglin = 1, e.brightness = 1.0, e.replace_files = true;
  // Removes a leftover, so that the check at the end speaks of this run alone.
  std::remove("empty_case.sadp");
  std::string name;
  bool ok = true;
  OPEN_SADP_FILE(e, "empty_case.kwep", name, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(q.text.str().find("ERROR in intensity scaling in GETSAD"), std::string::npos);
  EXPECT_FALSE(std::ifstream("empty_case.sadp").good());
}

TEST(Dialogues, EndOfInputEndsThem) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.3);
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e));
  std::istringstream none("");
  e.in = &none;
  bool ok = true;
  // The end of input closes the dialogue without counting as a calculation error.
  POINT(e, ok);
  EXPECT_TRUE(ok);
  // One point is answered in full; the input then ends at the question whether another is wanted.
  std::istringstream one("1 0 0.5\n");
  e.in = &one;
  POINT(e, ok);
  EXPECT_NE(q.text.str().find("Intensity at   1  0"), std::string::npos);
  std::istringstream interval("1\n1 0 -1 2\n");
  e.in = &interval;
  INTERVAL_DIALOG(e, ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(q.text.str().find("Integrated intensity = "), std::string::npos);
  EXPECT_NE(q.text.str().find("End of input"), std::string::npos);
}

TEST(Dialogues, PointListsItsWavesAndEchoesFileAnswers) {
  // An explicit sequence: one crystal wavefunction line; an unreadable
  // answer repeats the prompt alone; " y" is not "y"; answers from a file
  // are echoed after one blank.
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.l_cnt = 3.0f;
  // The sequence 1, 2, 1, in type numbers from 1.
  for (int i = 0; i < 3; ++i) e.layer_sequence[i] = i % 2 + 1;
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  e.input_from_file = true;
  // An unreadable answer, then a point, then the answer to the question for another one.
  std::istringstream in("x\n1 0 0.5\n y\n");
  e.in = &in;
  bool ok = true;
  // Emptied so that the first search below can demand its text at position 0.
  q.text.str("");
  POINT(e, ok);
  EXPECT_TRUE(ok);
  const std::string t = q.text.str();
  // The prompt stands twice in a row with nothing between: the unreadable "x" gets neither an echo
  // nor a message.
  EXPECT_EQ(t.find("\n Enter h, k, l :  Enter h, k, l : "), 0u) << t;
  EXPECT_NE(t.find("l :    1  0 0.50000    \n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n \n Layer scattering factors\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n Crystal wavefunction psi = ("), std::string::npos) << t;
  EXPECT_NE(t.find(")\n \n Intensity at   1  0"), std::string::npos) << t;
  // Searches only behind the question: " y" counts as no, so a further prompt must not follow.
  EXPECT_EQ(t.find("Enter h, k, l", t.find("Another point?")), std::string::npos) << t;
}

TEST(Symmetry, AGivenGroupAgainstTheCell) {
  // 4/M on a hexagonal cell is re-evaluated; -3M is tested and fits.
  Engine e;
  Quiet q(e);
  close_packed(e, 1.0);
  e.sym_group_no = 7;
  e.point_group = "4/M         ";
  ASSERT_TRUE(prepare(e)) << q.text.str();
  // No blank after "of", because 120.000 fills all seven columns of the number.
  EXPECT_NE(q.text.str().find("The cell angle of120.000 degrees,"), std::string::npos) << q.text.str();
  EXPECT_NE(q.text.str().find(" is inconsistent with point group symmetry '4/M'"), std::string::npos);
  // The search replaces the given group by the one it finds, as CHK_SYM does when the cell cannot
  // carry the group.
  EXPECT_EQ(e.sym_group_no, 6);
  Engine f;
  Quiet r(f);
  close_packed(f, 1.0);
  f.sym_group_no = 6;
  f.point_group = "-3M         ";
  ASSERT_TRUE(prepare(f)) << r.text.str();
  EXPECT_NE(r.text.str().find("=> The diffraction data fits the point group symmetry '-3M'"), std::string::npos);
  // One of the two vertical mirrors holds; the other's deviation is reported.
  EXPECT_NE(f.mirror_hl, f.mirror_diag);
  EXPECT_NE(r.text.str().find("   with a tolerance of one part in "), std::string::npos) << r.text.str();
  EXPECT_EQ(f.sym_group_no, 6);
}

TEST(Symmetry, CellTolerancesAndTheToleranceLine) {
  // Without trials every test is false at once: the search gives -1, a
  // check reports the fit with the deviation it came in with.
  Engine e;
  Quiet q(e);
  // The edges differ by 3e-6, within the limit of 5e-7 * 8 = 4e-6.
  e.cell_a = 4.0, e.cell_b = 4.000003, e.cell_gamma = PI / 2;
  bool ok = true;
  EXPECT_EQ(GET_SYM(e, ok), 1);
  EXPECT_EQ(e.point_group, "-1          ");
  struct Case {
    int code;
    double b, gamma_deg, deviation;
    const char* line;
  };
  // The deviations 0.25, 0.004 and 0 take the three forms of the line: 1 / 0.25 = 4.0, 1 / 0.004 =
  // 250 and the one for less than a millionth. The last two rows just miss the cell limits: 1e-5
  // against 4e-6 in length, and 0.001 degrees against 0.00009.
  const Case cases[] = {
      {7, 4.000003, 90.0, 0.25, " => The diffraction data fits the point group symmetry '4/M'\n    with a tolerance of one part in  4.0\n"},
      {2, 4.0, 90.0, 0.004, "    with a tolerance of one part in    250\n"},
      {4, 4.0, 90.0, 0.0, "    with a tolerance better than one part in a million.\n"},
      {7, 4.00001, 90.0, 0.0, "    are inconsistent with point group symmetry '4/M'\n Re-evaluating diffraction symmetry\n"},
      {7, 4.0, 90.001, 0.0, " The cell angle of 90.001 degrees,\n  is inconsistent with point group symmetry '4/M'\n"},
  };
  for (const auto& c : cases) {
    Engine f;
    Quiet r(f);
    f.cell_a = 4.0, f.cell_b = c.b, f.cell_gamma = c.gamma_deg * PI / 180;
    f.sym_group_no = c.code;
    // Padded to 12 characters, as GET_SYM writes the names; the messages must show them cut.
    f.point_group = c.code == 7 ? "4/M         " : c.code == 2 ? "2/M(1)      " : "MMM         ";
    f.sym_max_deviation = c.deviation;
    ok = true;
    CHK_SYM(f, ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(r.text.str().find(c.line), std::string::npos) << c.code << "\n" << r.text.str();
  }
}

TEST(TextAndConsole, LengthToBlankAndTheEndPrompt) {
  using TELK_String_Utilities::Length_To_Blank;
  EXPECT_EQ(Length_To_Blank("Fe2+ 0.5"), 4);
  EXPECT_EQ(Length_To_Blank("abcdef"), 6);
  EXPECT_EQ(Length_To_Blank(" lead"), 0);
  // The empty first line is the Enter key. The prompt has to take that line and no more, so "next"
  // must still be there.
  std::istringstream in("\nnext\n");
  std::ostringstream out;
  TELK_Messages::Console::Set_Console(&out, &in);
  TELK_Messages::Console::Press_Enter_To_Finish(" => Press <Enter> to finish ...");
  // The console is shared by the whole program and points to streams local to this test, so it is
  // reset before they go.
  TELK_Messages::Console::Set_Console(nullptr, nullptr);
  EXPECT_EQ(out.str(), " => Press <Enter> to finish ...\n");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "next");
}

// The fast-path flags, the stack exponent, the lateral table and the
// threshold of the optimisation, each from the rule that sets it.
TEST(Optimisation, FlagsExponentLateralTableAndThreshold) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  // The model has no uncertainty factors, so the shortcuts that leave them out must be on for the
  // whole and for each pair.
  EXPECT_TRUE(e.fw_all_zero && e.fw_uniform && e.trans_no_fw[0][1] && e.trans_no_fw[1][0]);
  EXPECT_EQ(e.fw_avg_11, 0.0);
  EXPECT_EQ(e.fw_avg_31, 0.0);
  const double threshold = e.intensity_threshold;
  EXPECT_GT(threshold, 0.0);
  bool ok = true;
  OPTIMZ(e, "model.kwep", ok);  // the generator restarts: the same points again
  ASSERT_TRUE(ok);
  EXPECT_EQ(e.intensity_threshold, threshold);

  // A probability of 1e-7 is a transition; 9.9e-8 is none.
  for (auto [p, exists] : {std::pair{1e-7, true}, {9.9e-8, false}}) {
    e.alpha_ij[0][1] = p, e.alpha_ij[0][0] = 1.0 - p;
    OPTIMZ(e, "model.kwep", ok);
    EXPECT_EQ(e.trans_exists[0][1], exists) << p;
  }
  // Puts the row back, as the later steps go on with the same engine.
  e.alpha_ij[0] = {0.5, 0.5};

  // One displacement factor per layer within 0.1 % of the mean deviation.
  e.l_atom_count[0] = 2;
  e.atoms[0][1] = e.atoms[0][0];
  // 1.0 and 1.001 lie 0.0005 from their mean, 0.05 %; 1.0 and 1.01 lie 0.5 % away. Two zeros must
  // count as uniform although the relative limit is then zero itself.
  for (auto [b1, b2, uniform] : {std::tuple{1.0, 1.001, true}, {1.0, 1.01, false}, {0.0, 0.0, true}}) {
    e.atoms[0][0].Biso = b1, e.atoms[0][1].Biso = b2;
    OPTIMZ(e, "model.kwep", ok);
    EXPECT_EQ(e.uniform_B[0], uniform) << b1 << " " << b2;
  }
  e.l_atom_count[0] = 1;

  // Equal negative C12 everywhere: the mean is of magnitudes, the deviations
  // signed, so not uniform; the means after it keep their values.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) e.FW_11[i][j] = e.FW_22[i][j] = 1.0, e.FW_12[i][j] = -0.1;
  // A marker: the averaging stops at C12, so this later mean must come through untouched.
  e.fw_avg_23 = 42.0;
  OPTIMZ(e, "model.kwep", ok);
  ASSERT_TRUE(ok) << q.text.str();
  EXPECT_FALSE(e.fw_uniform);
  EXPECT_FALSE(e.fw_all_zero);
  EXPECT_DOUBLE_EQ(e.fw_avg_11, 1.0);
  // The magnitudes average to 0.1, and each entry of -0.1 then lies 0.2 from that mean, which is
  // why the set does not count as uniform.
  EXPECT_DOUBLE_EQ(e.fw_avg_12, 0.1);
  EXPECT_EQ(e.fw_avg_23, 42.0);

  // Finite stacks: 1022 layers take all ten digits, 1023 are refused.
  e.infinite_stacking = false;
  e.l_cnt = 1022.0f;
  OPTIMZ(e, "model.kwep", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(e.pow_top, 10);
  // The exponent is the layer count plus one: 1022 gives 1023, ten ones in binary. One layer more
  // gives 1024 and is refused.
  for (int d : e.pow_digits) EXPECT_EQ(d, 1);
  q.text.str("");
  e.l_cnt = 1023.0f;
  OPTIMZ(e, "model.kwep", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(q.text.str(),
            "  ERROR in BINPOW: Invalid exponent     1024\n  Maximum No. of layers allowed =     1022\n"
            "  Maximum supported by Nolvexa is    2047\n => ERROR returned by BINPOW to OPTIMZ\n"
            "    The argument passed was l_cnt+1 =   1024\n");
  e.infinite_stacking = true;

  // The lateral table: Lorentzian to x = 7, then a line down to 0 at k = 100.
  e.finite_lateral = true;
  e.diameter_a = 100.0, e.diameter_b = 200.0;
  ok = true;
  OPTIMZ(e, "model.kwep", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(e.lat_profile[0], 1.0);
  // Entries are 0.10571 apart in x. Number 66 at x = 6.977 is the last one below 7, and number 67
  // at 7.083 is the first on the line, which reaches zero at 148 / 14 = 10.571, entry 100.
  EXPECT_NEAR(e.lat_profile[66], 1.0 / (1.0 + 6.977142857142858 * 6.977142857142858), 1e-15);
  EXPECT_NEAR(e.lat_profile[67], 0.0004 * (148.0 - 14.0 * 7.082857142857143), 1e-15);
  EXPECT_NEAR(e.lat_profile[100], 0.0, 1e-15);
  const double wa = 1.0 / (100.0 * std::sin(PI - 2.0 * PI / 3.0)), wb = 1.0 / 200.0;
  // The two widths add as squares: 1 / (100 sin 60) = 0.01155 and 1 / 200 = 0.005 give 0.01258.
  EXPECT_NEAR(e.lat_00l_width, std::sqrt(wa * wa + wb * wb), 1e-15);
}

// The unique wedge of each kind of group, and 2/M(2) with its mirror flags
// undecided falling back to -1.
TEST(Optimisation, WedgesOfThePointGroups) {
  struct Case {
    int group;
    bool hl, kl, hexagonal;
    double start, end, multiplicity, edge;
    bool skip;
  };
  // Wedge angle times multiplicity is a full turn in each row: pi/4 * 8, pi/2 * 4, pi/6 * 12.
  // Between mirrors the rows on both edges count half, factor 0.5. Without mirrors the two edges
  // are the same row, so the first counts whole and the last is skipped.
  const Case cases[] = {
      {8, false, false, false, 0.0, PI / 4, 8, 0.5, false},   {4, false, false, false, 0.0, PI / 2, 4, 0.5, false},
      {3, true, false, false, 0.0, PI, 2, 0.5, false},        {3, false, true, false, PI / 2, -PI / 2, 2, 0.5, false},
      {5, false, false, true, 0.0, 2 * PI / 3, 3, 1, true},   {10, false, false, true, 0.0, PI / 6, 12, 0.5, false},
      {11, false, false, true, -PI, PI, 1, 1, true},          {3, false, false, false, -PI, PI, 1, 1, true},
      {3, true, true, false, -PI, PI, 1, 1, true},
  };
  for (const Case& c : cases) {
    Engine e;
    Quiet q(e);
    e.cell_a = e.cell_b = 3.0;
    e.cell_c = 2.0;
    e.cell_gamma = c.hexagonal ? 2 * PI / 3 : PI / 2;
    // The wedge is built from the reciprocal cell, so this has to come first.
    SET_RECIP_CONSTANTS(e);
    e.sym_group_no = c.group;
    e.mirror_hl = c.hl, e.mirror_kl = c.kl;
    SET_WEDGE(e);
    Set_Wedge_Angles(e);
    const std::string what = std::to_string(c.group) + (c.hl ? " hl" : "") + (c.kl ? " kl" : "");
    EXPECT_NEAR(e.wedge_start, c.start, 1e-12) << what;
    EXPECT_NEAR(e.wedge_end, c.end, 1e-12) << what;
    EXPECT_EQ(e.row_multiplicity, c.multiplicity) << what;
    EXPECT_EQ(e.edge_factor, c.edge) << what;
    EXPECT_EQ(e.skip_wedge_end, c.skip) << what;
    // Group 3 has exactly one of the two mirrors, so equal flags, both off or both on, give no
    // place for the wedge.
    const bool confused = c.group == 3 && c.hl == c.kl;
    EXPECT_EQ(q.text.str(), confused ? " => Nolvexa is confused about vertical mirrors.\n"
                                       " => To be safe, symmetry is being set to -1\n"
                                     : "")
        << what;
    if (confused) {
      EXPECT_EQ(e.sym_group_no, 1);
      EXPECT_EQ(e.point_group, "-1          ");
    }
  }
}

// Two layer types that only follow themselves, at the origin with the
// factor 0.999 taken away: T - I is zero and the point is reported.
TEST(Interference, SingularSystemIsReportedWithItsPoint) {
  Engine e;
  Quiet q(e);
  close_packed(e, 1.0);
  // Each type follows only itself, so the matrix is diagonal, and at the origin its phases are 1.
  e.alpha_ij[0] = {1.0, 0.0};
  e.alpha_ij[1] = {0.0, 1.0};
  e.R_ij[0][0] = e.R_ij[1][1] = {0.0, 0.0, 1.0};
  e.sym_group_no = 1;
  ASSERT_TRUE(prepare(e)) << q.text.str();
  // Two closed sets would have no unique shares, but single absorbing types are given equal ones.
  EXPECT_DOUBLE_EQ(e.l_exist_prob[0], 0.5);
  EXPECT_DOUBLE_EQ(e.l_exist_prob[1], 0.5);
  // Done after the preparation. Without the damping factor both diagonal terms of T are exactly 1.
  for (auto& row : e.alpha_scale) row.fill(1.0);
  q.text.str("");
  bool ok = true;
  // A failure returns zero and clears ok; the text below must name both the point and the layer
  // form factors.
  EXPECT_EQ(PNTINT(e, 0, 0, 0.0, ok), 0.0);
  EXPECT_FALSE(ok);
  const std::string text = q.text.str();
  EXPECT_EQ(text.find(" GET_S: Solving for sequence produces a singular matrix.\n h =   0 k =   0 l = "), 0u) << text;
  EXPECT_NE(text.find("\n     f( 1) = (  1.0300    ,"), std::string::npos) << text;
  EXPECT_NE(text.find("\n     f( 2) = (  1.0300    ,"), std::string::npos) << text;
  EXPECT_NE(text.find("\n ERROR returned from INTENS in subroutine PNTINT\n h,k,l =   0,  0,"), std::string::npos)
      << text;
}

// Absorbing layer types share the probability; a given entry that cannot
// follow the one before it moves down and the place it leaves is drawn; a
// layer that nothing may follow stops the drawing.
TEST(Probabilities, AbsorbingTypesAndTheRepairOfGivenEntries) {
  Engine e;
  Quiet q(e);
  e.n_layers = 3;
  e.alpha_ij[0] = {1.0, 0.0, 0.0};
  e.alpha_ij[1] = {0.0, 1.0, 0.0};
  e.alpha_ij[2] = {0.3, 0.3, 0.4};
  ASSERT_TRUE(GET_G(e));
  EXPECT_EQ(e.l_exist_prob[0], 0.5);
  EXPECT_EQ(e.l_exist_prob[1], 0.5);
  // Type 3 passes into the other two sooner or later and never returns, so its share in a long
  // stack is zero.
  EXPECT_EQ(e.l_exist_prob[2], 0.0);

  close_packed(e, 0.5);
  // After type 1 only type 1 can follow, while type 2 may be followed by either.
  e.alpha_ij[0] = {1.0, 0.0};
  e.alpha_ij[1] = {0.5, 0.5};
  // The first layer is drawn from these shares, so it is type 1 in every run.
  e.l_exist_prob = {1.0, 0.0};
  e.l_cnt = 6.0f;
  e.layer_sequence.fill(0);
  e.layer_sequence[2] = 2;
  // No seed is given, so the runs take different draws; the outcome must hold for all of them.
  for (int run = 0; run < 20; ++run) {
    e.layer_sequence.fill(0);
    e.layer_sequence[2] = 2;
    ASSERT_TRUE(GETLAY(e)) << q.text.str();
    // 1 drawn, 1 drawn after it, the given 2 moved down to its place.
    EXPECT_EQ(e.layer_sequence[0], 1);
    EXPECT_EQ(e.layer_sequence[1], 2);
    for (int p = 2; p < 6; ++p) {
      ASSERT_GE(e.layer_sequence[p], 1);
      EXPECT_GT(e.alpha_ij[e.layer_sequence[p - 1] - 1][e.layer_sequence[p] - 1], 0.0) << p;
    }
    // Nothing may be written beyond the six layers asked for.
    EXPECT_EQ(e.layer_sequence[6], 0);
  }
  // Type 1 leads to 2 and type 2 leads nowhere: the second layer can still be drawn, the third
  // cannot, and the message names it.
  e.alpha_ij[0] = {0.0, 1.0};
  e.alpha_ij[1] = {0.0, 0.0};
  e.l_cnt = 5.0f;
  e.layer_sequence.fill(0);
  e.layer_sequence[0] = 1;
  q.text.str("");
  EXPECT_FALSE(GETLAY(e));
  EXPECT_EQ(e.layer_sequence[1], 2);
  EXPECT_NE(q.text.str().find("\n ERROR: GETLAY could not generate layer    3.$\n"), std::string::npos) << q.text.str();
}

// The echo of an explicit sequence: 25 layers a line, the layer composition
// over every type number up to the layer's largest, no width line for a
// width of 10000 A or more, no average composition.
TEST(Echo, SequenceCompositionAndWidths) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.n_unique_layers = 2;
  e.l_unique = {0, 1};
  e.l_atom_count[0] = 2;
  e.atoms[0][1] = e.atoms[0][0];
  e.atoms[0][1].name = "CU  ";
  e.l_atom_count[1] = 2;
  e.atoms[1][0] = e.atoms[0][0];
  e.atoms[1][1] = e.atoms[0][0];
  e.atoms[1][1].name = "ZN  ";
  // A partial occupancy, so that the composition shows amounts and not just a count of atoms.
  e.atoms[1][1].occ = 0.25;
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.l_cnt = 60.0f;
  for (int p = 0; p < 60; ++p) e.layer_sequence[p] = 1 + p % 2;
  e.finite_lateral = true;
  // The first width is beyond the limit of 10000 A, and the line is then missing for both, though
  // the second is only 500.
  e.diameter_a = 20000.0, e.diameter_b = 500.0;
  e.sym_group_no = 1;
  std::ostringstream listing;
  ASSERT_TRUE(Prepare_Engine(e, "model.kwep", &listing)) << q.text.str();
  const std::string t = listing.str();
  EXPECT_NE(t.find(" cell_a,      cell_b,      cell_c,      cell_gamma     2.500000    2.500000    2.040000      120.00\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("width along"), std::string::npos) << t;
  // The second layer holds nickel and zinc, types 1 and 3; copper, type 2, lies between them and
  // is listed with 0.00.
  EXPECT_NE(t.find(" fundamental LAYER    2\n symmetry = NONE" + std::string(76, ' ') +
                   "\n LAYER composition is:\n" + std::string(23, ' ') + "NI  :   1.00\n" + std::string(23, ' ') +
                   "CU  :   0.00\n" + std::string(23, ' ') + "ZN  :   0.25\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("Average crystal composition"), std::string::npos);
  std::string row1 = " ", row2 = " ", row3 = " ";
  // 25 is odd, so the alternating sequence starts the second line with 2 and the third, at layer
  // 51, with 1 again.
  for (int p = 0; p < 25; ++p) row1 += p % 2 ? "  2" : "  1", row2 += p % 2 ? "  1" : "  2";
  for (int p = 0; p < 10; ++p) row3 += p % 2 ? "  2" : "  1";
  const auto at = t.find(" Sequencing is defined EXPLICITLY by the user.\n Sequence for   60 layers is:\n");
  // Must stop the test here, as cutting the text at a position not found would throw.
  ASSERT_NE(at, std::string::npos) << t;
  std::istringstream lines(t.substr(at));
  std::string how, head, l1, l2, l3, l4;
  std::getline(lines, how), std::getline(lines, head);
  std::getline(lines, l1), std::getline(lines, l2), std::getline(lines, l3), std::getline(lines, l4);
  EXPECT_EQ(l1, row1);
  EXPECT_EQ(l2, row2);
  EXPECT_EQ(l3, row3);
  // The line after the sequence holds two blanks and nothing else.
  EXPECT_EQ(l4, "  ");
}

// A drawn sequence and a step too fine for the spectrum: the console and the
// echo carry their own lines and nothing between them.
TEST(Echo, DrawnSequenceAndAFineStepAddNoLines) {
  Engine e;
  Quiet q(e);
  close_packed(e, 0.5);
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.generate_sequence = e.random_sequence = true;
  e.l_cnt = 30.0f;
  e.sym_group_no = 1;
  e.simulation_type = 3;
  // A range of 57.5 degrees in theta is about one radian, so this step would need a million points
  // and is too fine.
  e.th2_min = 5 * PI / 180, e.th2_max = 120 * PI / 180, e.d_theta = 1e-6;
  std::ostringstream listing;
  ASSERT_TRUE(Prepare_Engine(e, "model.kwep", &listing)) << q.text.str();
  const std::string screen = q.text.str(), t = listing.str();
  // The search spans the line break, so an extra line between the two messages would make it fail.
  EXPECT_NE(screen.find(" layers.\n => Checking for conflicts in layer stackings . . .\n"), std::string::npos) << screen;
  EXPECT_NE(t.find(" Sequencing is defined RANDOMLY by Strafex.\n Sequence for   30 layers is:\n"), std::string::npos) << t;
  const auto powder = t.find("\nPOWDER");
  ASSERT_NE(powder, std::string::npos) << t;
  // The match for "\nPOWDER" begins with a line break, so the search starts one further on to find
  // the end of that line; two blank lines must follow it directly.
  EXPECT_EQ(t.substr(t.find('\n', powder + 1), 5), "\n \n \n") << t.substr(powder);
}
