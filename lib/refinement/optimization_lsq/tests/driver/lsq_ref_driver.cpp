// Reference driver of the least-squares module: runs a fit and prints the
// result for the comparison scripts.
//   lm <problem> der|derv|dif   -> x, fnorm, sx and the information text
//   marq v1|v2                  -> chi2, values and sigmas of the peak fit
//   step lambda                 -> one Marquardt cycle of the peak fit from its start: trials, values
//   data                        -> x, y, w of the peak fixture
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "lib/refinement/optimization_lsq/tests/lsq_problems.h"
#include "lib/refinement/optimization_lsq/tests/marquardt_fixture.h"

namespace lsq = TELK_Optimization_LSQ;
namespace mf = marquardt_fixture;

namespace {

// Nine significant digits are enough to recover each float exactly. The count n is passed
// separately because the state-vector callers hand over whole arrays and want only the first n
// entries.
void print(const char* tag, const std::vector<float>& v, int n) {
  std::printf("%s", tag);
  for (int j = 0; j < n; ++j) std::printf(" %.9g", v[j]);
  std::printf("\n");
}

int lm(const std::string& name, const std::string& drv) {
  const auto p = lsq_problems::problem(name);
  // An unknown name comes back as the first problem in the list, so comparing names is the only
  // way to detect it here. The exit code 2 matches the usage error.
  if (p.name != name) return 2;
  const lsq::LM_Der_Model der = lsq_problems::der_model(p);
  const lsq::LM_Dif_Model dif = lsq_problems::dif_model(p);
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = p.n;
  c.Maxfun = 1000;
  c.Tol = 1.0e-6f;
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = p.n;
  // Each parameter gets a nonzero code, so the number of free parameters agrees with Free_Count =
  // p.n. A mismatch would be rejected as improper input.
  for (int j = 0; j < p.n; ++j) vs.Values[j] = static_cast<float>(p.start[j]), vs.Codes[j] = 1;
  std::vector<float> x(p.start.begin(), p.start.end()), sx(p.n), res;
  float chi2 = 0;
  std::string info;
  if (drv == "der") lsq::LM_Der(der, p.m, c, vs, chi2, true, info, &res);
  else if (drv == "derv") lsq::LM_DerV(der, p.m, c, x, sx, chi2, true, info, &res);
  else lsq::LM_Dif(dif, p.m, c, vs, chi2, info, &res);
  // LM_DerV has already written x and sx itself. The other two leave their result in vs, so its
  // first n entries are copied to let all three share the printing below.
  if (drv != "derv") x.assign(vs.Values.begin(), vs.Values.begin() + p.n), sx.assign(vs.Sigmas.begin(), vs.Sigmas.begin() + p.n);
  // Summing in double keeps small float residuals from being lost. Residuals 3 and 4 give s = 25
  // and fnorm 5, and an empty res gives 0.
  double s = 0;
  for (float r : res) s += static_cast<double>(r) * r;
  print("x", x, p.n);
  std::printf("fnorm %.9g\n", std::sqrt(s));
  print("sx", sx, p.n);
  std::printf("info %s\n", info.c_str());
  return 0;
}

// Anything other than v1 selects the v2 fit. Codes 1 to 5 refine all five parameters in their
// natural order.
int marq(const std::string& v) {
  const auto d = mf::data();
  auto vs = mf::vector({1, 2, 3, 4, 5});
  lsq::LSQ_Conditions_Type c;
  c.Maxfun = 60;
  std::ostringstream out;
  float chi2 = 0;
  std::vector<std::string> text;
  if (v == "v1") {
    std::vector<float> w = d.w, yc(d.x.size());
    lsq::Marquardt_Fit_v1(mf::model_v1(vs), d.x, d.y, w, yc, static_cast<int>(d.x.size()), c, vs, out, chi2, &text);
  } else {
    lsq::LSQ_Data_Type r;
    r.Nobs = static_cast<int>(d.x.size());
    // The same 1/y numbers that v1 receives as w travel in r.Sigma here.
    r.X = d.x, r.Y_Obs = d.y, r.Sigma = d.w, r.Y_Calc.assign(d.x.size(), 0.0f);
    lsq::Marquardt_Fit_v2(mf::model_v2(), r, c, vs, out, chi2, &text);
  }
  std::printf("reached %d\nchi2 %.9g\n", c.Reached ? 1 : 0, chi2);
  print("values", vs.Values, 5);
  print("sigmas", vs.Sigmas, 5);
  return 0;
}

// The cycle works on the vector a, while vs only supplies the codes to the model. The model holds
// vs by reference, so vs must stay alive during the call.
int step(float lambda) {
  const auto d = mf::data();
  auto vs = mf::vector({1, 2, 3, 4, 5});
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = 5;
  std::vector<float> a(mf::start), sa(5), w = d.w, yc(d.x.size());
  float chi2 = 0;
  int ifail = 0, ntrials = 0;
  lsq::Curfit_v1(mf::model_v1(vs), d.x, d.y, w, static_cast<int>(d.x.size()), c, a, sa, lambda, yc, chi2, ifail,
                 ntrials);
  std::printf("ifail %d\ntrials %d\nchi2 %.9g\n", ifail, ntrials, chi2);
  print("values", a, 5);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  // The program name and command count too, so two operands mean argc of at least 4. Too few
  // operands fall through to the usage text.
  if (cmd == "lm" && argc > 3) return lm(argv[2], argv[3]);
  if (cmd == "marq" && argc > 2) return marq(argv[2]);
  if (cmd == "step" && argc > 2) return step(std::stof(argv[2]));
  if (cmd == "data") {
    const auto d = mf::data();
    for (std::size_t i = 0; i < d.x.size(); ++i) std::printf("%.9g %.9g %.9g\n", d.x[i], d.y[i], d.w[i]);
    return 0;
  }
  std::cerr << "usage: lsq_ref_driver lm <problem> der|derv|dif | marq v1|v2 | data\n";
  return 2;
}
