/*
 * Builds parts of the listing as vectors of text lines and leaves the writing to the caller. The
 * matrix, correlation and final value lines come from Refined_Parameters. For the reflection list,
 * Reflection_List_Lines chooses a kind of table from the phase, layout_of returns its header and
 * Fortran format, and entry_values returns the numbers for that format. These two must change
 * together, since the format is applied to the values purely by position.
 */
#include "main/outputs/listing_reports.h"

#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Final_Outputs {

using fortran_io::append_G;
using fortran_io::append_I;

// Fewer than two parameters or mat 0 gives no lines at all. Any other mat gives the correlations,
// and 3 puts the matrix with the shifts before them.
std::vector<std::string> Matrix_And_Correlation_Lines(const Refined_Parameters& p, int mat) {
  std::vector<std::string> out;
  const int n = p.N();
  if (n < 2 || mat == 0) return out;
  if (mat == 3) {
    out.push_back("");
    out.push_back(" ==> Inverse of the LSQ matrix and final list of shifts:");
    out.push_back("");
    // Fifty numbers a line; each row holds all n values, whatever n is.
    for (int k = 1; k <= n; k += 50) {
      std::string l = "    ";
      for (int j = k; j < k + 50 && j <= n; ++j) append_I(l, j, 11);
      out.push_back(l);
    }
    for (int k = 1; k <= n; ++k) {
      std::string l;
      append_I(l, k, 4);
      for (int j = 1; j <= n; ++j) append_G(l, p.C(k, j), 11, 3);
      append_G(l, p.Shifts[static_cast<std::size_t>(k - 1)], 14, 3);
      out.push_back(l);
    }
  }
  out.push_back(" => Parameters with Correlation greater that 50% ==>");
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      // The correlation in percent is the off-diagonal element over the root of the product of its
      // two diagonal ones: 4.5 with diagonals 4 and 9 gives 75. The absolute value keeps the root
      // real when the diagonals differ in sign; the result then changes sign.
      const double q = p.C(i, i) * p.C(j, j);
      double r = 100.0 * p.C(i, j) / std::sqrt(std::abs(q));
      if (q < 0.0) r = -r;
      if (!std::isfinite(r)) continue;  // a zero diagonal
      // The limit applies to the rounded value, so 50.4 is left out while 50.5 is listed as 51.
      const double rounded = std::round(r);
      if (!(rounded > 50.0)) continue;
      std::string l = " -> Correlation of parameter: " + text::fit(p.Names[static_cast<std::size_t>(i - 1)], 20) +
                      "      with: " + text::fit(p.Names[static_cast<std::size_t>(j - 1)], 20) + "  -> ";
      append_I(l, static_cast<long long>(rounded), 4);
      out.push_back(l + "%");
    }
  return out;
}

std::vector<std::string> Final_Parameter_Lines(const Refined_Parameters& p) {
  const std::string rule = "     " + std::string(65, '-');
  std::vector<std::string> out = {"", rule, "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:",
                                  rule, ""};
  // Parameters are numbered from 1, while Names, Values and Sigmas are indexed from 0 and must
  // each hold N() items.
  for (int k = 1; k <= p.N(); ++k) {
    std::string l = "      ->  Parameter number ";
    append_I(l, k, 4);
    l += " : " + text::fit(p.Names[static_cast<std::size_t>(k - 1)], 20);
    append_G(l, p.Values[static_cast<std::size_t>(k - 1)], 18, 8);
    l += "( +/-";
    append_G(l, p.Sigmas[static_cast<std::size_t>(k - 1)], 18, 8);
    out.push_back(l + " )");
  }
  return out;
}

}  // namespace Final_Outputs

namespace Final_Outputs {

std::vector<std::string> Phase_Header_Lines(int p, int ph, const std::string& phase_name) {
  const std::string rule = " " + std::string(110, '-');
  // Cut or padded to exactly 30 characters, so the line has the same length for any name.
  std::string name = phase_name.substr(0, std::min<std::size_t>(30, phase_name.size()));
  name.resize(30, ' ');
  std::string l = " Pattern#";
  append_I(l, p, 3);
  l += " Phase No: ";
  append_I(l, ph, 3);
  l += " Phase name: " + name;
  return {"", rule, l, rule};
}

namespace {

using fortran_io::Value;

// The kind decides the extra columns: Vectors adds the vector number and three satellite indices,
// Magnetic adds the magnetic intensity, Plain has neither.
enum class List_Kind { Vectors, Magnetic, Plain };

// The header lines are copied to the listing as they stand, blank ones included; entry is the
// Fortran format of one reflection.
struct List_Layout {
  std::vector<std::string> header;
  std::string entry;
};

// Three families of tables, by profile code: the codes of tch with Gaussian and Lorentzian widths,
// code 11 with left and right halves, and the rest with one width and one eta. Time of flight
// changes the layout only in the first family.
List_Layout layout_of(int code, List_Kind kind, bool tof) {
  // The same set of codes is tested in entry_values and Reflection_List_Lines; a code added to one
  // must be added to all three, or values and format no longer match.
  const bool tch = code == 7 || code == 9 || code == 10 || code == 13;
  if (tch) {
    switch (kind) {
      case List_Kind::Vectors:
        return {{"",
                 "   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma     HwG"
                 "       HwL       ETA       H1        H2        H3        d-hkl     CORR",
                 ""},
                tof ? "(1X,I6,I4,3X,3I4,I5,I6,F8.3,F12.3,2F11.1,F11.3,3F8.3,3F8.4,F10.6,F14.6)"
                    : "(1X,I6,I4,3X,3I4,I5,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,3F10.4,F10.6,F14.6)"};
      case List_Kind::Magnetic:
        return {{"", "    Code=0 -> pure nuclear, Code=1 -> pure magnetic, Code=2 -> nuclear and magnetic ",
                 "   No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Imag       Iobs      Sigma"
                 "     HwG       HwL      ETA        d-hkl    CORR",
                 ""},
                tof ? "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,3F11.1,F11.3,3F8.3,F10.6,F14.6)"
                    : "(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,3F11.1,F11.3,4F10.6,F14.6)"};
      case List_Kind::Plain:
        // Only this table has the alpha and beta columns, so its format takes two more values than
        // the one for 2theta.
        if (tof)
          return {{"",
                   "   No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Iobs      Sigma    HwG"
                   "     HwL     ETA     d-hkl  TOF_alpha  TOF_beta     CORR",
                   ""},
                  "(1X,I6,I4,3X,3I4,I6,F10.3,F12.3,2F11.1,F11.3,3F8.3,3F10.6,F14.6)"};
        return {{"",
                 "   No.  Code     H   K   L  Mult     Hw         2theta      Icalc       Iobs      Sigma      HwG"
                 "     HwL       ETA       d-hkl        CORR",
                 ""},
                "(1X,I6,I4,3X,3I4,I6,F10.6,F12.3,2F11.1,F11.3,3F10.6,F10.6,F14.6)"};
    }
  }
  if (code == 11) {
    switch (kind) {
      case List_Kind::Vectors:
        return {{"   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL"
                 "     HwR     ETAL     ETAR     H1      H2      H3      d-hkl     CORR",
                 ""},
                "(1X,I6,I4,3X,3I4,I5,I6,F8.4,F12.3,2F11.1,F11.3,4F8.4,3F8.4,F10.6,F14.6)"};
      case List_Kind::Magnetic:
        return {{"   No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Imag       Iobs      Sigma"
                 "    HwL     HwR     ETAL     ETAR      d-hkl     CORR",
                 ""},
                "(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,3F11.1,F11.3,4F8.3,F10.6,F14.6)"};
      case List_Kind::Plain:
        return {{"   No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL     HwR"
                 "     ETAL    ETAR       d-hkl     CORR",
                 ""},
                "(1X,I6,I4,3X,3I4,I6,F8.3,F12.3,2F11.1,F11.3,4F8.3,F10.6,F14.6)"};
    }
  }
  switch (kind) {
    case List_Kind::Vectors:
      return {{"   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma"
               "      H1     H2    H3      d-hkl     CORR",
               ""},
              "(1X,I6,I4,3X,3I4,I5,I6,2F10.6,F12.3,2F11.1,F11.3,3F8.4,F10.6,F14.6)"};
    case List_Kind::Magnetic:
      return {{"   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Imag       Iobs"
               "      Sigma      d-hkl     CORR",
               ""},
              "(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,3F11.1,F11.3,F10.6,F14.6)"};
    // Leaves the switch for the return below, whose table alone has the structure factor column.
    case List_Kind::Plain:
      break;
  }
  return {{"   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs      Sigma"
           "     StrFactor^2    d-hkl       CORR",
           ""},
          "(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,2F11.1,F11.3,F16.4,F10.6,F14.6)"};
}

std::vector<Value> entry_values(int code, List_Kind kind, bool tof, const Pass_Reflection& r) {
  const bool tch = code == 7 || code == 9 || code == 10 || code == 13;
  const auto I = [](int v) { return Value(static_cast<long long>(v)); };
  const auto F = [](float v) { return Value(static_cast<double>(v)); };
  std::vector<Value> v{I(r.Number), I(r.Code), I(r.H[0]), I(r.H[1]), I(r.H[2])};
  if (kind == List_Kind::Vectors) v.push_back(I(r.Ivk));
  v.push_back(I(r.Mult));
  const auto sat = [&] {
    for (float h : r.H_Sat) v.push_back(F(h));
  };
  // Shared by the three families, which place the same intensity columns after different leading
  // ones; the magnetic part goes between calculated and observed.
  const auto intensities = [&] {
    v.push_back(F(r.I.Icalc));
    if (kind == List_Kind::Magnetic) v.push_back(F(r.I.I_mag));
    v.push_back(F(r.I.Iobs));
    v.push_back(F(r.I.Sigma_Iobs));
  };
  if (tch) {
    v.push_back(F(r.Fwhm));
    v.push_back(F(r.T));
    intensities();
    v.push_back(F(r.HwG)), v.push_back(F(r.HwL)), v.push_back(F(r.Eta));
    if (kind == List_Kind::Vectors) sat();
    v.push_back(F(r.d));
    if (kind == List_Kind::Plain && tof) {
      // The header names a CORR column after alpha and beta: it gets its values.
      v.push_back(F(r.Alpha)), v.push_back(F(r.Beta)), v.push_back(F(r.Corr));
    } else {
      // For 2theta the correction is printed multiplied by R3, for time of flight without it. The
      // other families below print Corr alone in both cases.
      v.push_back(F(tof ? r.Corr : r.Corr * r.R3));
    }
    return v;
  }
  if (code == 11) {
    // The Hw column is the mean of the two half widths: 0.10 on the left and 0.20 on the right
    // give 0.15. Both are printed again in their own columns.
    v.push_back(F(0.5f * (r.Fwhm + r.H_R)));
    v.push_back(F(r.T));
    intensities();
    v.push_back(F(r.Fwhm)), v.push_back(F(r.H_R)), v.push_back(F(r.Eta)), v.push_back(F(r.Eta_R));
    if (kind == List_Kind::Vectors) sat();
    v.push_back(F(r.d)), v.push_back(F(r.Corr));
    return v;
  }
  // Here eta stands before the position, unlike in the two families above.
  v.push_back(F(r.Fwhm)), v.push_back(F(r.Eta)), v.push_back(F(r.T));
  intensities();
  if (kind == List_Kind::Vectors) sat();
  if (kind == List_Kind::Plain) v.push_back(F(r.F2));
  v.push_back(F(r.d)), v.push_back(F(r.Corr));
  return v;
}

}  // namespace

// An Ioc of 0 turns the list off for the whole pattern. Otherwise the reflections flagged Listed
// are printed in the order of the pass.
std::vector<std::string> Reflection_List_Lines(const Control_File_Model& m, int p, int ph, const Phase_Pass& pass) {
  std::vector<std::string> out;
  const auto& pat = m.Pattern(p);
  if (pat.Ioc == 0) return out;
  const auto& phase = m.Phase(ph);
  const int code = m.In_Pattern(ph, p).Npr_Phase;
  const bool tch = code == 7 || code == 9 || code == 10 || code == 13;
  const int jbt = std::abs(phase.Jbt);
  // A Jbt of 10 counts as magnetic with either sign, but -6 only together with a code of the first
  // family; with another code it gets the plain table.
  const bool magnetic = jbt == 10 || (tch && phase.Jbt == -6);
  // Propagation vectors take precedence, so a magnetic phase that has them is listed without the
  // magnetic intensity column.
  const List_Kind kind = phase.Nvk > 0 ? List_Kind::Vectors : magnetic ? List_Kind::Magnetic : List_Kind::Plain;
  const bool tof = pat.Uni == 1;
  const List_Layout lay = layout_of(code, kind, tof);
  // Parsed once, since kind and code are the same for the whole phase.
  const auto fmt = fortran_io::Format::parse(lay.entry);
  for (const auto& r : pass.Refl) {
    if (!r.Listed) continue;
    // The header is repeated by reflection number, before listed reflections 1, 61, 121 and so on,
    // and not by the count of lines printed.
    if ((r.Number - 1) % 60 == 0) out.insert(out.end(), lay.header.begin(), lay.header.end());
    for (auto& l : fmt.write(entry_values(code, kind, tof, r))) out.push_back(std::move(l));
  }
  return out;
}

}  // namespace Final_Outputs
