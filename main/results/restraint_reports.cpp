// The restraint blocks of the cycle report: the distance and angle
// restraints of a phase and the general linear restraints, each weighed
// against the weighted residual sum S2 of the profile patterns.
#include <cmath>

#include "lib/maths/strings/text_helpers.h"
#include "main/results/cycle_report_blocks.h"

namespace Cycle_Report::detail {

namespace {

using V = fortran_io::Value;

// These wrappers fix the kind of each Value, so that the list passed to put meets the I, F or E
// and A fields of the layout in order.
V I(int v) { return static_cast<long long>(v); }
V F(double v) { return v; }
V S(const std::string& s) { return s; }

// An exact zero divisor gives 0, so a run with no residual sum prints 0 rather than an infinity or
// NaN.
double ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// Filled by position at both calls of statistics, so the order of the members must match those
// lists.
struct Kind_Texts {
  const char* head;   // " => Restraints(dist):"
  const char* sum;    // "         Sum{W(Dobs-Dcal)**2}/"
  const char* sm;     // "    SM= Chi2*Sum{W(Dobs-Dcal)**2} ="
  const char* s2;     // "    S2=      Sum{w(yobs-ycal)**2} ="
  const char* rms;    // "   Rms=Sqrt{Sum[Dobs-Dcal]**2/"
};

void statistics(std::ostream* o, const Kind_Texts& t, const Run_Model::Restraint_Statistics& st, double chi2,
                double s2) {
  // Q times N restores the sum from the per-restraint figure, and chi2 puts it on the scale of S2.
  // With N = 4, Q = 2.5 and chi2 = 1.2, SM is 12; against S2 = 48 the ratio printed is 0.25.
  const double sm = st.N * static_cast<double>(st.Q) * chi2;
  put(o, "(/,A,/,A,I3,A,E12.3,4X,A,F12.5,/,A,E12.3,/,A,E12.3)",
      {S(t.head), S(t.sum), I(st.N), S(" ="), F(st.Q), S(" SM/S2 ="), F(ratio(sm, s2)), S(t.sm), F(sm), S(t.s2), F(s2)});
  // The rms label leaves its brace open after the slash; N and "}=" complete it.
  put(o, "(A,I3,A,F10.4)", {S(t.rms), I(st.N), S("}="), F(st.Rms)});
}

void distance_block(std::ostream* o, const Run_Model::Phase_Record& ph, double chi2, double s2) {
  put(o, "(/,A,/)", {S(" => Distance  restraints:      Dobs     Dcalc  diff/sigma")});
  // The difference is signed, observed minus calculated: 1.54 against 1.52 with sigma 0.01 gives
  // 2.
  for (const auto& c : ph.Dis_Restraints)
    put(o, "(A,A,A,A,A,2F10.5,F12.5)",
        {S("    ("), S(pad(c.Dis_Lab[0], 6)), S(" - "), S(pad(c.Dis_Lab[1], 6)), S("):       "), F(c.Dis_Val),
         F(c.Dis_Calc), F((c.Dis_Val - c.Dis_Calc) / c.Dis_Sig)});
  statistics(o,
             {" => Restraints(dist):", "         Sum{W(Dobs-Dcal)**2}/", "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =",
              "    S2=      Sum{w(yobs-ycal)**2} =", "   Rms=Sqrt{Sum[Dobs-Dcal]**2/"},
             ph.Dis_Stats, chi2, s2);
}

void angle_block(std::ostream* o, const Run_Model::Phase_Record& ph, double chi2, double s2) {
  put(o, "(/,A,/)", {S(" => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ")});
  // The group 3(A,A) takes three pairs, each a separator and a padded label, before the closing
  // bracket.
  for (const auto& c : ph.Ang_Restraints)
    put(o, "(3(A,A),A,2F10.2,F12.5)",
        {S("    ("), S(pad(c.Ang_Lab[0], 6)), S(" - "), S(pad(c.Ang_Lab[1], 6)), S(" - "), S(pad(c.Ang_Lab[2], 6)),
         S("):"), F(c.Ang_Val), F(c.Ang_Calc), F((c.Ang_Val - c.Ang_Calc) / c.Ang_Sig)});
  statistics(o,
             {" => Restraints(Angles):", "         Sum{W(Angobs-Angcal)**2}/",
              "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =", "    S2=      Sum{w(yobs-ycal)**2}     =",
              "   Rms=Sqrt{Sum[Angobs-Angcal]**2/"},
             ph.Ang_Stats, chi2, s2);
}

// "    - Equation#  i -> a1*  v1+a2*  v2 =  calc        Obs:   obs", the values
// those before this cycle's shift.
std::string equation_line(const Run_Model::Control_File_Model& m, const Run_Model::Linear_Restraint& lr, int i) {
  const auto& a = m.Arrays;
  // The shorter list sets the count, so each coefficient printed has its parameter number.
  const int terms = static_cast<int>(std::min(lr.LR_Coef.size(), lr.LR_Par.size()));
  std::string layout = "(a,i2,a,  (f10.5,a,f10.5,a))";
  // Characters 8 and 9 of the layout are the blanks before the inner bracket; the term count goes
  // there as the repeat factor, and each repeat uses four values.
  layout.replace(8, 2, fortran_io::write_I(terms, 2));
  std::vector<V> v{S("    - Equation#"), I(i), S(" -> ")};
  for (int j = 0; j < terms; ++j) {
    const int k = lr.LR_Par[static_cast<std::size_t>(j)];
    const auto u = static_cast<std::size_t>(k);
    // VALX is indexed by the parameter number itself but DVX by that number less one: for k = 3,
    // VALX[3] = 1.25 and DVX[2] = 0.05 give 1.20. A number beyond VALX starts from 0.
    float before = u < a.VALX.size() ? a.VALX[u] : 0.0f;
    if (k >= 1 && u - 1 < a.DVX.size()) before -= a.DVX[u - 1];
    v.insert(v.end(), {F(lr.LR_Coef[static_cast<std::size_t>(j)]), S("*"), F(before), S("+")});
  }
  std::string text = fortran_io::format(layout, v);
  const auto last = text.find_last_not_of(' ');
  // Resizing to the index of the last non-blank drops that character too, which is the plus sign
  // left by the final term.
  if (last != std::string::npos) text.resize(last);
  text += fortran_io::format("(2(A,F10.5))", {S(" = "), F(lr.LR_Calc), S("        Obs:"), F(lr.LR_Value)});
  return text::rtrim(text);
}

}  // namespace

void Write_Restraint_Reports(Report& r, int n) {
  const auto& ph = r.m.Phase(n);
  const double chi2 = r.s.Global_Chi2, s2 = r.s.Weighted_Residual_Total;
  // The phase's flag decides, not the length of its list, so a flagged phase with an empty list
  // still gets its heading and sums.
  if (ph.Dis != 0)
    for (std::ostream* o : {r.L, r.S}) distance_block(o, ph, chi2, s2);
  if (ph.Ang != 0)
    for (std::ostream* o : {r.L, r.S}) angle_block(o, ph, chi2, s2);
}

void Write_Linear_Restraints(Report& r) {
  const auto& m = r.m;
  // This return also keeps NLI from being a zero divisor in the sums below.
  if (m.NLI <= 0) return;
  put(r.L, "(/,/,A,/)", {S(" ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm")});
  int i = 0;
  for (const auto& lr : m.Linear_Restraints) {
    ++i;
    put(r.L, "(A,A,A,2F10.5,F12.5)", {S("    Indentifier: "), S(pad(lr.LR_Ident, 8)), S("      "), F(lr.LR_Value),
                                      F(lr.LR_Calc), F((lr.LR_Value - lr.LR_Calc) / lr.LR_Sigma)});
    // This line bypasses put, so it needs its own test for a null stream.
    if (r.L) *r.L << equation_line(m, lr, i) << '\n';
  }
  // Restraint_Sum is printed as already multiplied by chi2, unlike SM above, so the mean is found
  // by dividing back: 12 over 4 restraints and chi2 = 1.2 gives 2.5.
  const double chi2 = r.s.Global_Chi2, s2 = r.s.Weighted_Residual_Total, lr = m.Restraint_Sum;
  for (std::ostream* o : {r.L, r.S})
    put(o, "(/,A,/,A,I3,A,E12.3,4X,A,F12.5,/,A,E12.3,/,A,E12.3)",
        {S(" => Sum Restraints(linear):"), S("         Sum{W(Vobs-Vcal)**2}/"), I(m.NLI), S(" ="),
         F(ratio(lr / m.NLI, chi2)), S(" LR/S2 ="), F(ratio(lr, s2)), S("    LR= Chi2*Sum{W(Vobs-Vcal)**2} ="), F(lr),
         S("    S2=      Sum{w(yobs-ycal)**2} ="), F(s2)});
}

}  // namespace Cycle_Report::detail
