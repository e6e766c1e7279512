// The parameters of a phase in each pattern it contributes to, with their
// code words, and the corrections made to them before the cycles.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"
#include "main/setup/multipolar_setup.h"
#include "main/setup/phase_report.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace fio = fortran_io;
using Run_Model::Phase_Pattern_Record;
using Run_Model::Phase_Record;
using Run_Model::Slot_Table;

namespace {

std::string I(long long v, int w) { return fio::write_I(v, w); }

enum class Field { Value, Code };

// Both ends are included, and last below first gives an empty list.
std::vector<int> range(int first, int last) {
  std::vector<int> v;
  for (int k = first; k <= last; ++k) v.push_back(k);
  return v;
}

// The values (or code words) of the slots, each in Fw.d (Ew.d when e is set).
std::string slots(const Slot_Table& s, const std::vector<int>& list, int w, int d, Field f = Field::Value,
                  bool e = false) {
  std::string out;
  for (int k : list) {
    const float v = f == Field::Value ? s.Par(k) : s.Code(k);
    out += e ? fio::write_E(v, w, d) : fio::write_F(v, w, d);
  }
  return out;
}

std::string floats(const float* v, int n, int w, int d) {
  std::string out;
  for (int i = 0; i < n; ++i) out += fio::write_F(v[i], w, d);
  return out;
}

// The slots of the 24 scale factors of a single-crystal phase, in order.
const std::vector<int>& scale_slots() {
  // Six slots, then 20 to 34, then 36 to 38 make 24. The gaps matter: slots 13 to 19 hold
  // extinction and slot 35 the Lambda/2 parameter, both listed separately by single_crystal_body.
  static const std::vector<int> v = [] {
    std::vector<int> s{1, 2, 3, 4, 5, 12};
    for (int k = 20; k <= 34; ++k) s.push_back(k);
    for (int k = 36; k <= 38; ++k) s.push_back(k);
    return s;
  }();
  return v;
}

// Domain fractions (n - 1 values from the scale list after slot 1), six to
// a line under the fixed labels; nothing above 24 domains.
void domain_fractions(const Slot_Table& s, int n, Field f, bool blank_first) {
  if (n > 24) return;
  std::vector<float> v;
  // Position 0 is the overall scale factor, so the fractions start at position 1. Four domains
  // give three values, from slots 2, 3 and 4.
  for (int i = 1; i < n && i < static_cast<int>(scale_slots().size()); ++i) {
    const int k = scale_slots()[static_cast<std::size_t>(i)];
    v.push_back(f == Field::Value ? s.Par(k) : s.Code(k));
  }
  // The upper bound is clipped to the values present, so the last line of a group may be short.
  auto row = [&](std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < v.size(); ++i) out += fio::write_F(v[i], 8, 3);
    return out;
  };
  if (blank_first) W7("");
  if (n <= 6) {
    W7(" => Domain Fractions ( 1: 5): " + row(0, 6));
    return;
  }
  W7(" => Domain Fractions ( 1: 6): " + row(0, 6));
  W7("                     ( 7:12): " + row(6, 12));
  if (n >= 13) W7("                     (13:18): " + row(12, 18));
  if (n >= 19) W7("                     (19:24): " + row(18, 24));
}

bool single_crystal(const Control_File_Model& m, const Phase_Pattern_Record& pp) {
  return std::abs(pp.Irf) == 4 || m.Cry == 4;
}

// With domains, slot 1 is the one scale factor and the following scale slots are reused as domain
// fractions; without them, the same slots are independent scale factors.
void single_crystal_body(const Phase_Record& ph, const Phase_Pattern_Record& pp) {
  const auto& s = pp.Slots;
  if (ph.N_Domains != 0) {
    W7(" ==> Scale and Domain Fractions:");
    W7(" => Scale factor : " + slots(s, {1}, 8, 3));
    domain_fractions(s, ph.N_Domains, Field::Value, false);
  } else {
    W7(" => Scale factors ( 1: 6) : " + slots(s, {1, 2, 3, 4, 5, 12}, 14, 6, Field::Value, true));
    // Further groups appear when Num_ScaleFact reaches into them: 8 factors print two full groups
    // of six. The slot lists here must stay in the order of scale_slots, which the code-word
    // listing uses.
    if (pp.Num_ScaleFact >= 7) W7(" => Scale factors ( 7:12) :" + slots(s, range(20, 25), 14, 6, Field::Value, true));
    if (pp.Num_ScaleFact >= 13) W7(" => Scale factors (13:18) :" + slots(s, range(26, 31), 14, 6, Field::Value, true));
    if (pp.Num_ScaleFact >= 19)
      W7(" => Scale factors (19:24) :" + slots(s, {32, 33, 34, 36, 37, 38}, 14, 6, Field::Value, true));
  }
  W7(" => Extinction  parameters: " + slots(s, range(13, 19), 14, 4));
  W7(" => Direct cell parameters: " + floats(pp.Phase_Cell.data(), 6, 14, 4));
  W7(" => Lambda/2    parameters: " + slots(s, {35}, 14, 4));
}

// Prints the parameters and also corrects some of them in place, which is why the pattern record
// is not const. Slots change meaning with the pattern type: slot 17 is an extinction parameter for
// time of flight and the peak-shape mixing otherwise.
void powder_body(Control_File_Model& m, int t, Phase_Pattern_Record& pp) {
  const auto& p = m.Pattern(t);
  auto& s = pp.Slots;
  // A refined preferred-orientation parameter that starts at 1 is moved to 0.999 before anything
  // is printed, so the listing shows the changed value. A code below 0.2 in size counts as not
  // refined and leaves it alone.
  if (p.Nor == 1 && std::abs(s.Code(12)) >= 0.2f && std::abs(s.Par(12) - 1.0f) < 1.0e-5f) s.Par(12) = 0.999f;
  const std::string cell = floats(pp.Phase_Cell.data(), 6, 10, 5);
  if (p.Uni == 1) {
    W7(" => Overall scale factor: " + slots(s, {1}, 14, 6, Field::Value, true));
    W7(" => T.O.F. Extinction parameter: " + slots(s, {17}, 10, 4));
    W7(" => Overall temperature factor: " + slots(s, {2}, 10, 4));
    W7(" => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + slots(s, {3, 4, 5}, 10, 4));
    W7(" => T.O.F. <Unused> Xt,Yt parameters: " + slots(s, {15, 16}, 10, 4));
    W7(" => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + slots(s, {34, 51}, 10, 4));
    W7(" => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + slots(s, {46, 47, 48}, 10, 4));
    W7(" => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + slots(s, {49, 50}, 10, 4));
    W7(" => Direct cell parameters: " + cell);
    W7(" => Preferred orientation parameters: " + slots(s, {12, 13}, 10, 4));
    W7(" => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " + slots(s, {14, 35, 36, 37}, 10, 4));
    W7(" => Strain parameters s2,s1,s0: " + slots(s, {18, 19, 20}, 10, 4));
    W7("");
    if (pp.Npr_Phase == 10)
      W7(" => Thermal peak shape parameters alpha0t,beta0t,alpha1t,beta1t (back-to-back exponentials): " +
         slots(s, {60, 61, 62, 63}, 10, 4));
  } else {
    W7(" => Overall scale factor: " + slots(s, {1}, 14, 6, Field::Value, true));
    W7(" => ETA (p-Voigt) OR M (Pearson VII): " + slots(s, {17}, 10, 4));
    W7(" => Overall temperature factor: " + slots(s, {2}, 10, 4));
    W7(" => Halfwidth U,V,W: " + slots(s, {3, 4, 5}, 10, 5));
    W7(" => X and Y parameters: " + slots(s, {15, 16}, 10, 4));
    W7(" => Direct cell parameters: " + cell);
    W7(" => Preferred orientation parameters: " + slots(s, {12, 13}, 10, 4));
    W7(" => Asymmetry parameters     : " + slots(s, {14, 35, 36, 37}, 10, 5));
    W7(" => Strain parameters        : " + slots(s, {18, 19, 20}, 10, 5));
    W7(" => Size   parameters        : " + slots(s, {34, 51}, 10, 5));
  }
  // The blocks from here on depend on further settings and are added after either of the two main
  // layouts.
  if (p.Ratio_Neg == 1) W7(" => U2,V2,W2 for lambda(2) :" + slots(s, {43, 44, 45}, 10, 5));
  const int npr = pp.Npr_Phase;
  // Slots 41 and 42 are shared by several profile functions under different names, so the number
  // chooses the heading. Function 12 gets the S_L and D_L heading for any pattern type, function 7
  // just when Uni is 0.
  if (npr == 11) {
    W7(" => Split pV right halfwidth parameters Ur,Vr,Wr: " + slots(s, {46, 47, 48}, 10, 5));
    W7(" => Split pV right EtaR0 and Xr parameters: " + slots(s, {49, 50}, 10, 5));
    W7(" => Left and right Par (FWHM ~ Par/tanT):" + slots(s, {41, 42}, 10, 5));
  } else if (npr == 4) {
    W7(" => Further shape parameters :" + slots(s, {41, 42}, 10, 5));
  } else if (npr == 12 || (npr == 7 && p.Uni == 0)) {
    W7(" => Further shape parameters (S_L and D_L):" + slots(s, {41, 42}, 10, 5));
    W7("    S_L is source width/detector distance");
    W7("    D_L is detector width/detector distance");
  }
  // This correction comes after X and Y were printed, so the listing keeps the input values and
  // the screen message announces the change. Each negative value is replaced on its own, and its
  // code word stays as given.
  if (npr == 7 && (s.Par(15) < 0.0f || s.Par(16) < 0.0f)) {
    Run_Model::Write_Screen_Line(m, " Input X and/or Y parameters negative!");
    Run_Model::Write_Screen_Line(m, "                (value fixed at 0.001)");
    for (int k : {15, 16})
      if (s.Par(k) < 0.0f) s.Par(k) = 0.001f;
  }
  if (p.Nor == 2 || p.Nor == 3) {
    W7(" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
    W7(I(pp.Naxes, 6) + I(pp.N_Int_steps, 6));
    W7("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // Axis i has its March-Dollase value in slot 83 + 2i and its fraction in slot 84 + 2i: axis 1
    // uses 85 and 86, axis 5 uses 93 and 94. No more than five axes are listed, whatever Naxes
    // says.
    for (int i = 1; i <= pp.Naxes && i <= 5; ++i) {
      const auto& h = pp.Pref_hkl[static_cast<std::size_t>(i - 1)];
      W7(floats(h.data(), 3, 6, 2) + fio::write_F(s.Par(83 + 2 * i), 12, 4) + fio::write_F(s.Code(83 + 2 * i), 9, 3) +
         fio::write_F(s.Par(84 + 2 * i), 12, 4) + fio::write_F(s.Code(84 + 2 * i), 9, 3));
    }
  }
}

// One anisotropic size model: its second title line and its rows of coefficients. Each row's slot
// range includes both ends and must hold as many slots as its heading has names, or values and
// names part company.
struct Harmonic_Table {
  int model;
  const char* second;
  std::vector<std::pair<const char*, std::pair<int, int>>> rows;  // heading, first and last slot
};

const Harmonic_Table* harmonic_table(int model) {
  // The tables are static, so the pointer handed back stays valid. Models 15 to 22 all have an
  // entry, and that is the range size_report looks up, so it uses the result without a null test.
  // The second row of a model continues the slots of the first: the monoclinic one runs from 51 to
  // 56, then from 57 to 59.
  static const std::vector<Harmonic_Table> tables = {
      {15, "    broadening for a monoclinic lattice (b-unique)",
       {{"    Y00        Y22+        Y22-       Y20         Y44+      Y44-", {51, 56}},
        {"    Y42+       Y42-        Y40", {57, 59}}}},
      {16, "    broadening for a trigonal lattice (hexagonal setting)",
       {{"    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", {51, 57}}}},
      {17, "    broadening for a cubic lattice", {{"    K00        K41         K61        K62         K81 ", {51, 55}}}},
      {18, "    broadening for an orthorhombic lattice ",
       {{"    Y00        Y20         Y22+       Y40         Y42+      Y44+", {51, 56}}}},
      {19, "    broadening for a hexagonal lattice ",
       {{"    Y00        Y20         Y40        Y60         Y66+      Y66-", {51, 56}}}},
      {20, "    broadening for a trigonal lattice (hexagonal setting)",
       {{"    Y00        Y20         Y40        Y43+        Y43- ", {51, 55}}}},
      {21, "    broadening for a tetragonal lattice ",
       {{"    Y00        Y20         Y40        Y44+        Y44-      Y60", {51, 56}}, {"    Y64+       Y64-", {57, 58}}}},
      {22, "    broadening for a triclinic lattice ",
       {{"    Y00        Y20         Y21+       Y21-        Y22+      Y22-", {51, 56}}}},
  };
  for (const auto& t : tables)
    if (t.model == model) return &t;
  return nullptr;
}

// The model number selects the layout: 1 or -1 has an axis, -2 to -9 a list of reflection
// conditions, and 15 to 22 in size a set of harmonics. The caller leaves this report out when Str
// is 2 or more, since slots 51 to 56 are then listed as generalised size parameters.
void size_report(const Phase_Record& ph, const Slot_Table& s) {
  const int sm = ph.Size_Model;
  if (sm != 0) {
    W7(" => The " + I(sm, 2) + "th model for size is used");
    Write_Size_Model(sm);
  }
  if (std::abs(sm) == 1) W7(" => Platelet(1) or Needle(-1) axis: " + floats(ph.Platelet_Axis.data(), 3, 8, 4));
  if (sm >= -9 && sm <= -2) {
    W7(" => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
    // A negative model number is also the count of conditions: -3 means three, with their size
    // parameters in slots 51, 52 and 53. The loop stops earlier if fewer conditions are stored.
    for (int c = 1; c <= -sm && c <= static_cast<int>(ph.Size_Cond.size()); ++c) {
      const auto& n = ph.Size_Cond[static_cast<std::size_t>(c - 1)];
      std::string l = fio::write_F(n[0], 6, 2) + " H + " + fio::write_F(n[1], 6, 2) + " K + " +
                      fio::write_F(n[2], 6, 2) + " L = " + fio::write_F(n[3], 6, 2) + " n +/- " +
                      fio::write_F(n[4], 6, 2) + " ; " + "   Size-param:" + fio::write_F(s.Par(50 + c), 12, 5) +
                      "  Code: " + fio::write_F(s.Code(50 + c), 10, 3) + "  Additional condition:";
      // The additional conditions are kept in a list of their own that may be shorter, so its
      // length is tested before it is indexed.
      if (static_cast<std::size_t>(c - 1) < ph.Size_Add_Cond.size())
        for (int a : ph.Size_Add_Cond[static_cast<std::size_t>(c - 1)]) l += I(a, 3);
      W7(l);
    }
  }
  const int a = std::abs(sm);
  if (a >= 15 && a <= 22) {
    const Harmonic_Table* t = harmonic_table(a);
    W7(a == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
               : " => Coefficients of Spherical Harmonics for anisotropic size ");
    W7(t->second);
    // Codes are printed under their values with the same width of 11 and fewer decimals, which
    // keeps the columns under the heading.
    for (const auto& [head, span] : t->rows) {
      W7(head);
      W7(slots(s, range(span.first, span.second), 11, 6));
      W7(slots(s, range(span.first, span.second), 11, 4, Field::Code));
    }
  }
}

// The phase is not const because the count of zero conditions is stored in it while the conditions
// are printed.
void shift_report(Phase_Record& ph, const Slot_Table& s) {
  const int ms = ph.ModS;
  if (ms == 0) return;
  {
    W7("");
    W7(" => The " + I(ms, 2) + "th model for hkl-dependent Shift is used");
    Write_Shift_Model(ms);
  }
  W7(" => Shift parameters: " + slots(s, {38, 39, 40}, 10, 5));
  W7("              Codes : " + slots(s, {38, 39, 40}, 10, 5, Field::Code));
  if (std::abs(ms) == 1) W7(" => Shift-cos(1) or Shift-sin(-1) axis: " + floats(ph.Shift_Axis.data(), 3, 8, 4));
  // As with the size models, the negated number is the count of conditions, and condition c has
  // its parameter in slot 63 + c: model -2 uses slots 64 and 65.
  if (ms < -1) {
    W7(" => Shift conditions and shift parameters");
    // The report runs once for each contributing pattern, so without this reset the count would
    // grow with every pattern.
    ph.N_Shift_Cond_Zero = 0;
    for (int c = 1; c <= -ms && c <= static_cast<int>(ph.Shift_Cond.size()); ++c) {
      const auto& n = ph.Shift_Cond[static_cast<std::size_t>(c - 1)];
      // Counts the conditions whose three index coefficients are all zero.
      if (n[0] == 0 && n[1] == 0 && n[2] == 0) ++ph.N_Shift_Cond_Zero;
      W7(I(n[0], 3) + "H + " + I(n[1], 3) + "K + " + I(n[2], 3) + "L = " + I(n[3], 3) + "n +/- " + I(n[4], 3) +
         " ; " + "   Shift-param:" + fio::write_F(s.Par(63 + c), 12, 5) + "  Code: " +
         fio::write_F(s.Code(63 + c), 10, 3));
    }
  }
}

// Generalized S_HKL strain: the Laue-class name and its header lines (the
// column offsets of the names are in the lines themselves).
struct Strain_Class {
  const char* name;
  // Headers and counts are walked with one index, so they need the same length, and each count
  // must equal the number of names in its header.
  std::vector<const char*> headers;
  std::vector<int> counts;  // parameters under each header
  int width;                // of the value and code columns
};

// The position in the table is the model number without its sign, less one, so the order of the 14
// classes must not change. The model has to lie between 1 and 14 in size; Write_Profile_Codewords
// tests this before calling, and 0 would index before the first entry.
const Strain_Class& strain_class(int model) {
  static const char* h400_5 = "        S_400         S_040         S_004         S_220         S_202";
  static const std::vector<Strain_Class> classes = {
      {" -1  ",
       {"    S_400         S_040         S_004         S_220         S_202",
        "    S_022         S_211         S_121         S_112         S_310",
        "    S_301         S_130         S_103         S_013         S_031"},
       {5, 5, 5},
       14},
      {" 2/m ",
       {"    S_400         S_040         S_004         S_220         S_202",
        "        S_022         S_121         S_301         S_103"},
       {5, 4},
       14},
      {" mmm ", {"       S_400        S_040        S_004        S_220        S_202        S_022"}, {6}, 13},
      {" 4/m ", {"        S_400         S_004         S_220         S_202"}, {4}, 14},
      {"4/mmm", {"        S_400         S_004         S_220         S_202"}, {4}, 14},
      {" -3 R", {"        S_400         S_004         S_112         S_211"}, {4}, 14},
      {"-3m R", {"        S_400         S_004         S_112         S_211"}, {4}, 14},
      {" -3  ", {"        S_400         S_004         S_112"}, {3}, 14},
      {" -3m1", {"        S_400         S_004         S_112"}, {3}, 14},
      {" -31m", {"        S_400         S_004         S_112"}, {3}, 14},
      {" 6/m ", {"        S_400         S_004         S_112"}, {3}, 14},
      {"6/mmm", {"        S_400         S_004         S_112"}, {3}, 14},
      {" m3  ", {"        S_400         S_220"}, {2}, 14},
      {" m3m ", {"        S_400         S_220"}, {2}, 14},
  };
  static const Strain_Class monoclinic_c{" 2/m ", {h400_5, "        S_022         S_112         S_310         S_130"},
                                         {5, 4}, 14};
  // Model -2 is the one negative number with a layout of its own, with other names in its second
  // line. Any other negative model shares the layout of the positive one.
  if (model == -2) return monoclinic_c;
  return classes[static_cast<std::size_t>(std::abs(model) - 1)];
}

// Prints n consecutive slots beginning at first, values above codes, with equal width and decimals
// so that the columns line up.
void value_code_rows(const Slot_Table& s, int first, int n, int w, int d = 6) {
  const std::vector<int> list = range(first, first + n - 1);
  W7(slots(s, list, w, d));
  W7(slots(s, list, w, d, Field::Code));
}

}  // namespace

// Besides listing the code words it brings the starting mode amplitudes within their limits, so a
// call can change the slots. It returns at once for a pattern the phase does not contribute to.
void Write_Profile_Codewords(Control_File_Model& m, int n, int k) {
  const Phase_Pattern_Record& pp = m.In_Pattern(n, k);
  if (pp.Phase_Contrib == 0) return;
  Phase_Record& ph = m.Phase(n);
  const auto& p = m.Pattern(k);
  const auto& s = pp.Slots;
  // Reads the slots through a reference, so corrections made earlier by the report are already in
  // what is printed.
  auto codes = [&](const std::vector<int>& list, int w = 8, int d = 3) {
    return slots(s, list, w, d, Field::Code);
  };
  if (single_crystal(m, pp)) {
    if (ph.N_Domains > 0) {
      W7("");
      W7(" ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
      W7("");
      W7(" => Scale factor : " + codes({1}));
      domain_fractions(s, ph.N_Domains, Field::Code, true);
    } else {
      W7("");
      W7(" ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern " + I(k, 2));
      W7("");
      const auto& sc = scale_slots();
      auto part = [&](std::size_t from) {
        // Takes six slots in scale-factor order, so the offset may not exceed 18 with 24 entries.
        // Offset 18 gives slots 32, 33, 34, 36, 37 and 38, stepping over the Lambda/2 slot.
        return slots(s, std::vector<int>(sc.begin() + static_cast<long>(from), sc.begin() + static_cast<long>(from + 6)),
                     8, 3, Field::Code);
      };
      W7(" => Scale factors ( 1: 6): " + part(0));
      if (pp.Num_ScaleFact > 6) W7(" => Scale factors ( 7:12): " + part(6));
      if (pp.Num_ScaleFact > 12) W7(" => Scale factors (13:18): " + part(12));
      if (pp.Num_ScaleFact > 18) W7(" => Scale factors (19:24): " + part(18));
    }
    W7("");
    W7(" => Extinction parameters: " + slots(s, range(13, 19), 8, 3, Field::Code));
    W7("");
  } else {
    W7("");
    W7(" ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#" + I(k, 3));
    if (p.Uni != 1) {
      W7("");
      // With Str set, slots from 18 up can be printed further down as generalised strain
      // coefficients, so three zeros stand here instead of codes that would carry the wrong label.
      const std::string strain = ph.Str != 0 ? fio::write_F(0.0, 8, 3) + fio::write_F(0.0, 8, 3) + fio::write_F(0.0, 8, 3)
                                             : codes({18, 19, 20});
      std::string cell;
      // Cell codes sit in slots 6 to 11, while the cell values in the parameter listing come from
      // Phase_Cell.
      for (int j = 6; j <= 11; ++j) cell += fio::write_F(s.Code(j), 8, 3);
      W7(" => Overall scale factor: " + codes({1}));
      W7(" => ETA (p-Voigt) OR M (Pearson VII): " + codes({17}));
      W7(" => Overall temperature factor: " + codes({2}));
      W7(" => Halfwidth U,V,W: " + codes({3, 4, 5}));
      W7(" => X and Y parameters: " + codes({15, 16}));
      W7(" => Direct cell parameters: " + cell);
      W7(" => Preferred orientation parameters: " + codes({12, 13}));
      W7(" => Asymmetry parameters     : " + codes({14, 35, 36, 37}));
      W7(" => Strain parameters        : " + strain);
      W7(" => Size   parameters        : " + codes({34, 51}));
    } else {
      W7(" => Codeword - Overall scale factor: " + codes({1}));
      W7(" => Codeword  - T.O.F. Extinction parameter: " + codes({17}));
      W7(" => Codeword  - Overall temperature factor: " + codes({2}));
      W7(" => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + codes({3, 4, 5}));
      W7(" => Codewords - T.O.F. <Unused> Xt,Yt parameters: " + codes({15, 16}));
      W7(" => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + codes({34, 51}));
      W7(" => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + codes({46, 47, 48}));
      W7(" => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + codes({49, 50}));
      W7(" => Codewords - Direct cell parameters: " + codes({6, 7, 8, 9, 10, 11}));
      W7(" => Codewords - Preferred orientation parameters: " + codes({12, 13}));
      W7(" => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " + codes({14, 35, 36, 37}));
      W7(" => Codewords - Strain parameters s2,s1,s0: " + codes({18, 19, 20}));
      W7("");
      if (pp.Npr_Phase == 10)
        W7(" => Codewords - Thermal peak shape parameters alpha0t,beta0t,alpha1t,beta1t (back-to-back exponentials): " +
           codes({60, 61, 62, 63}, 10, 4));
    }
    if (p.Ratio_Neg == 1) W7(" => CU2,CV2,CW2 for lambda(2) :" + codes({43, 44, 45}));
    if (pp.Npr_Phase == 11) {
      W7(" => Split pV right halfwidth parameters CUr,CVr,CWr: " + codes({46, 47, 48}));
      W7(" => Split pV right CEtaR0 and CXr parameters: " + codes({49, 50}));
      W7(" => Left and right CPar (FWHM~Par/TanT):" + codes({41, 42}));
    } else if (pp.Npr_Phase == 4) {
      W7(" => Further shape parameters :" + codes({41, 42}));
    }
  }
  const int st = ph.Strain_Model;
  // Five extra strain parameters occupy slots 21 to 25. This test looks at the positive model
  // number alone, independently of Str.
  if (st > 8) {
    W7(" => Additional strain parameters and codes: ");
    value_code_rows(s, 21, 5, 14);
  }
  if (ph.Furth != 0 && std::abs(ph.Jbt) == 4) {
    W7("");
    W7(" => TLS parameters : ");
    W7("");
    // Further parameters follow slot 97, so the first is in slot 98. A parameter without a stored
    // name is printed with a blank one, which keeps the columns in place.
    for (int f = 1; f <= ph.Furth; ++f) {
      const auto q = static_cast<std::size_t>(f - 1);
      const std::string name = q < ph.Further_Name.size() ? ph.Further_Name[q] : std::string();
      W7("  " + text::fit(name, 14) + fio::write_F(s.Par(97 + f), 12, 4) + fio::write_F(s.Code(97 + f), 12, 4));
    }
  } else if (ph.Furth != 0 && std::abs(ph.Jbt) == 6) {
    // The starting amplitudes of the modes are brought within their limit.
    auto limit = [&](int from, int count, bool on, float S, const std::string& kind) {
      // Without a given limit the amplitudes stay as they were read and the listing says so.
      if (!on) {
        W7(" => Amplitudes of " + kind + "modes not constrained ");
        return;
      }
      // The sign is dropped because clamp needs its lower bound not above its upper one. A limit
      // given as -0.5 works as 0.5 and brings an amplitude of 0.8 down to 0.5.
      S = std::fabs(S);
      W7(" => Amplitudes of " + kind + "modes limited to interval: (" + fio::write_F(-S, 8, 4) + fio::write_F(S, 8, 4) + " )");
      auto& slots = m.In_Pattern(n, k).Slots;
      // The slots are fetched again because the reference used for printing is const.
      // Last_Par_Slot ends the loop even if the mode count asks for more.
      for (int i = from; i < from + count && 97 + i <= ph.Last_Par_Slot; ++i) slots.Par(97 + i) = std::clamp(slots.Par(97 + i), -S, S);
    };
    // Magnetic amplitudes follow directly after the N symmetry ones. With N = 4 the symmetry modes
    // take slots 98 to 101 and the magnetic ones, present when Jbt is -6, start at 102.
    const int N = ph.Modes.N_Amp;
    limit(1, N, ph.Max_Amplitude_Given, ph.Max_Amplitude, "symmetry ");
    if (ph.Jbt == -6)
      limit(N + 1, ph.Modes.N_Mag_Amp, ph.Modes.Max_Mag_Amplitude_Given, ph.Modes.Max_Mag_Amplitude, "magnetic symmetry ");
  }
  if (ph.Str != 0 && ph.Str != 2) {
    // The bound of 14 matches the size of the strain class table, and a larger model prints
    // nothing in this block.
    if (st != 0 && std::abs(st) <= 14) {
      const Strain_Class& c = strain_class(st);
      W7("");
      W7("");
      W7(" => Generalized S_HKL Strain parameters and codes for Laue Class " + std::string(c.name));
      // Coefficients run on from slot 18 across the headers. The 15 of class -1 take 18 to 22, 23
      // to 27 and 28 to 32, ending just before slot 33, which holds the Lorentzian strain
      // coefficient.
      int first = 18;
      for (std::size_t h = 0; h < c.headers.size(); ++h) {
        W7(c.headers[h]);
        value_code_rows(s, first, c.counts[h], c.width);
        first += c.counts[h];
      }
    } else if (st == 0) {
      W7("");
      W7(" => Generalized Strain parameters and codes");
      W7("");
      // Without a strain model the generalised strain is listed as two groups of five, slots 21 to
      // 25 and 27 to 31; slot 26 belongs to neither.
      value_code_rows(s, 21, 5, 14);
      value_code_rows(s, 27, 5, 14);
    }
  }
  if (ph.Str >= 2) {
    W7("");
    W7(" => Generalized Size parameters and codes");
    W7("");
    value_code_rows(s, 51, 6, 14);
  }
  // The Lorentzian strain coefficient in slot 33 is listed for profile functions numbered 7 or
  // more when a strain model is set.
  if (st != 0 && pp.Npr_Phase >= 7) {
    W7(" =>  Lorentzian strain coeff.+ code ");
    W7(fio::write_F(s.Par(33), 14, 6) + fio::write_F(s.Code(33), 14, 6));
  }
}

// Goes through the patterns the phase contributes to and, for each, computes the cell volume,
// applies the corrections and prints the parameters before their code words. That order matters,
// because the later listings must see the corrected slots. It has no failing path and returns
// true.
bool Report_Phase_In_Patterns(Control_File_Model& m, int n) {
  Phase_Record& ph = m.Phase(n);
  // The cell and the local frames belong to the phase and not to a pattern, so they are written
  // once, at the first contributing pattern.
  bool cell_reported = false;
  for (int t = 1; t <= m.Npatt; ++t) {
    Phase_Pattern_Record& pp = m.In_Pattern(n, t);
    if (pp.Phase_Contrib == 0) continue;
    W7("");
    if (pp.Irf == 4 || m.Cry == 4)
      W7(" =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:" + I(t, 3));
    else
      W7(" =>-------> PROFILE PARAMETERS FOR PATTERN:" + I(t, 3));
    const auto& c = pp.Phase_Cell;
    const double d2r = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
    // The general triclinic volume, formed in double precision. The floor at zero keeps rounding
    // or impossible angles from giving the root a negative number. For a = b = 5, c = 10 and
    // angles 90, 90, 120 the root is 0.866 and the volume about 216.5.
    pp.Cell_Volume = static_cast<float>(static_cast<double>(c[0]) * c[1] * c[2] *
                                        std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg)));
    // For these phases a scale factor with a nonzero code is fixed by clearing the code. This is
    // done before the code words are written, so the listing already shows zero.
    if (std::abs(ph.Jbt) == 2 && std::abs(pp.Slots.Code(1)) >= 1.0e-7f) {
      Run_Model::Write_Screen_Line(m, " Scale factor fixed for phase:" + I(n, 3));
      pp.Slots.Code(1) = 0.0f;
    }
    if (single_crystal(m, pp))
      single_crystal_body(ph, pp);
    else
      powder_body(m, t, pp);
    Write_Profile_Codewords(m, n, t);
    if (ph.Str < 2) size_report(ph, pp.Slots);
    if (ph.Str == 0 && ph.Strain_Model != 0) {
      W7(" => The " + I(ph.Strain_Model, 2) + "th model for strain is used");
      Write_Strain_Model(ph.Strain_Model);
      if (ph.Strain_Model == 7) W7(" => Microstrain axis: " + floats(ph.Strain_Axis.data(), 3, 8, 4));
    }
    shift_report(ph, pp.Slots);
    W7("");
    W7(" => Cell constraints according to Laue symmetry: " + ph.SpG.Laue_Class);
    if (!cell_reported) {
      cell_reported = true;
      std::ostream* o = fio::unit_stream(7);
      // The stream may be null, in which case the cell is not written, but the frames are still
      // computed because Set_Local_Frames accepts a null listing.
      if (o) TELK_Crystal_Metrics::Write_Crystal_Cell(ph.Cell_Rec, *o);
      Multipolar_Setup::Set_Local_Frames(m, n, o);
    }
  }
  return true;
}

}  // namespace Prelim_Setup
