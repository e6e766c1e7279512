/*
 * Reads a phase's integrated intensities from a text file into reflection rows, generates such
 * rows from angular limits instead, and writes calculated intensities in a layout the reader
 * accepts. Reading is a chain of steps over one shared Int_Reading, from opening the file through
 * header, format and k-vectors to the reflections and their sums; the first step that fails sets
 * the job error and ends the chain. The rows of a pattern's phases lie one phase after another in
 * one table. Reading or generating a phase cuts that table at the phase's first row, so phases
 * must be handled in ascending order. Counts, sums and the variance floor collect in the phase's
 * Int_Set.
 */
#include "main/reflections/intensity_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>

#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/model/job_error.h"
#include "main/reflections/reflection_lists.h"
#include "platform/os.h"

namespace Intensity_File {

namespace {

namespace fio = fortran_io;
namespace RU = TELK_Reflections_Utilities;
using Run_Model::Reflection_Row;

void fail(Control_File_Model& m, const std::string& text) { Run_Model::Set_Main_Error(m, text); }

// Makes the pattern's table on first use, with a zero count for every possible phase, so callers
// can index NREF by phase - 1 without a check. The returned reference dies if a later call for a
// higher pattern enlarges the vector of tables.
Run_Model::Pattern_Reflections& table_of(Control_File_Model& m, int pattern) {
  if (static_cast<int>(m.Reflections.size()) < pattern) m.Reflections.resize(static_cast<std::size_t>(pattern));
  auto& t = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  if (static_cast<int>(t.NREF.size()) < Run_Model::NPHT) t.NREF.resize(Run_Model::NPHT, 0);
  return t;
}

// The file's lines with their numbers; blank and comment lines of the
// header are skipped by `next_data`.
struct Lines {
  std::ifstream in;
  std::string name;
  // Counts every physical line, skipped ones too, so the number in an error message is the one an
  // editor shows.
  int number = 0;
  bool next(std::string& l) {
    if (!std::getline(in, l)) return false;
    ++number;
    // Files with CR LF line ends leave a CR behind after getline; it is dropped before the line is
    // parsed.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return true;
  }
  // False means the end of the file came before a data line, which callers treat as a missing
  // header item.
  bool next_data(std::string& l) {
    while (next(l)) {
      const std::string t = text::strip(l);
      if (t.empty() || t[0] == '!' || t[0] == '#') continue;
      return true;
    }
    return false;
  }
  std::string where() const { return " (file " + name + ", line " + std::to_string(number) + ")"; }
};

// Real fields (F descriptors with their repeat counts) of a format.
int real_fields(const std::string& f) {
  // Each F looks back to the nearest comma or bracket for its repeat count, and a missing or
  // unreadable count is 1. For "(3i4,2f13.4,i3,4f8.4)" the result is 2 + 4 = 6; the integer fields
  // do not count. The scan starts at 1 because the first character is the opening bracket.
  int n = 0;
  const std::string u = text::upper(f);
  for (std::size_t i = 1; i + 1 < u.size(); ++i) {
    if (u[i] != 'F') continue;
    std::size_t b = u.find_last_of(",(", i - 1);
    const std::string rep = text::strip(u.substr(b + 1, i - b - 1));
    long long c = 0;
    n += !rep.empty() && fio::read_I(rep, c) && c > 0 ? static_cast<int>(c) : 1;
  }
  return n;
}

const char* tof_ext_name(int t) {
  switch (t) {
    case 1: return "Shelx-like Isotropic";
    case 2: return "Becker-Coppens Gaussian";
    case 3: return "Becker-Coppens Lorentzian";
    case 4: return "Shelx-like Anisotropic";
    default: return "No correction";
  }
}

}  // namespace

// The four functions take c = cos(2theta). row_factors puts the A value in REFS[1] and the B value
// in REFS[2], in both the time-of-flight and the monochromatic branch.
float BC_Gauss_A(float c) { return 0.58f + 0.48f * c + 0.24f * c * c; }
float BC_Gauss_B(float c) { return 0.02f - 0.025f * c; }
float BC_Lorentz_A(float c) { return 0.025f + 0.285f * c; }
// The form changes at 2theta = 90 degrees, where c passes through 0: c = 0.75 gives 0.15 and c =
// -1 gives 0.45. The result is not negative anywhere in the range of a cosine.
float BC_Lorentz_B(float c) { return c > 0.0f ? 0.15f - 0.2f * (0.75f - c) * (0.75f - c) : -0.45f * c; }

// s2 is sin^2(theta). The exponential is the absorption part and becomes 1 for muR = 0, which
// leaves 1 / (2 sin^2(theta) cos(theta)). With muR = 0, s2 = 0.25 and cos_theta = 0.866 that is
// 2.31; a polarisation constant p = 0.5 then multiplies it by 0.5 + 0.5 * 0.25 = 0.625, giving
// 1.44.
float Cluster_Lp_Factor(int jtyp, float cthm, float p, float muR, float s2, float cos_theta) {
  float f = std::exp(((0.375f * s2 + 0.0927f) * muR - (1.7133f - 0.0368f * s2)) * muR) / (2.0f * s2 * cos_theta);
  if (jtyp == 0 || jtyp == 2) {
    // cos(2theta) = 1 - 2 sin^2(theta), so the squared cosine needs no angle. A positive p selects
    // the polarised form; otherwise cthm weights the cosine term.
    const float c2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);
    f *= p > 0.0f ? 1.0f - p + p * c2 : 1.0f + cthm * c2;
  }
  return f;
}

// Gives the names in the order they are tried. Job code "abc", data name "dat", phase 1 and
// pattern 2 of several give abc1_2.hkl, dat_2.int, hkl1_2.hkl and abc1_2.int.
std::vector<std::string> File_Tries(const Control_File_Model& m, int pattern, int phase) {
  const auto& pp = m.In_Pattern(phase, pattern);
  // A name set by the user is the sole candidate, so a missing named file ends in an error and no
  // other file is read in its place.
  if (!text::strip(pp.Hkl_File).empty()) return {text::strip(pp.Hkl_File)};
  const std::string C = text::rtrim(m.Job_Code), P = phase >= 1 && phase <= 99 ? std::to_string(phase) : "";
  const std::string S = m.Npatt > 1 ? "_" + std::to_string(pattern) : "";
  const std::string D = pattern <= m.Pattern_Count() ? text::rtrim(m.Pattern(pattern).Dat_Name) : "";
  // A pattern of integrated intensities holds its reflections in its data file.
  const bool in_data = pattern <= m.Pattern_Count() && m.Pattern(pattern).Int && !D.empty();
  std::vector<std::string> t{in_data ? D + text::rtrim(m.Pattern(pattern).Dat_Ext) : C + P + S + ".hkl"};
  if (!D.empty()) t.push_back(D + S + ".int");
  t.push_back("hkl" + P + S + ".hkl");
  t.push_back(C + P + S + ".int");
  return t;
}

// The name follows what open_intensity_file found: code "abc", phase 2 and pattern 3 of several
// give abc2_3.hkl, or hkl_out2_3.hkl when the input came from a fallback name.
std::string Phase_Reflection_Name(const Control_File_Model& m, const std::string& code, int pattern, int phase) {
  return (m.Reflection_Fallback == 1 ? std::string("hkl_out") : code) + std::to_string(phase) +
         (m.Pattern_Count() > 1 ? "_" + std::to_string(pattern) : std::string()) + ".hkl";
}

namespace {

// The state of one reading: the file, its lines, the set being filled and
// the listing.  Every step returns false when it has set the job's error.
struct Int_Reading {
  // All members but the plain values are references into the model, so its phase and pattern
  // containers must not be resized while a reading is alive. Members are initialised in the order
  // of declaration, so pp must stay declared before set, which refers into it.
  Int_Reading(Control_File_Model& model, int pattern_, int phase_, int max_reflx, std::ostream& listing)
      : m(model), pattern(pattern_), phase(phase_), MaxREFLX(max_reflx), out(listing), pp(model.In_Pattern(phase_, pattern_)),
        ph(model.Phase(phase_)), pat(model.Pattern(pattern_)), set(pp.Int_Set) {}
  Control_File_Model& m;
  int pattern, phase, MaxREFLX;
  std::ostream& out;
  Run_Model::Phase_Pattern_Record& pp;
  Run_Model::Phase_Record& ph;
  Run_Model::Pattern_Record& pat;
  Run_Model::Integrated_Set& set;
  Lines f;
  std::string l;
  // Copied from the phase by read_header; the steps after it choose their branches by this value,
  // so none of them may run earlier.
  int jtyp = 0;
  // powder is settled in read_xray_and_ub and flipping in check_data_kind_and_format; row_factors
  // needs both.
  bool powder = false, flipping = false;
  int want = 0;  // real fields the format must hold
  int nvk = 0;
  fio::Format fmt;
  std::size_t first = 0;  // the set's first row
  // Rows added for this phase, including those kept in the table but marked as excluded.
  int stored = 0;
  // Returns false in every case, so a step can report and leave in one return statement.
  bool failed(const std::string& text) {
    fail(m, text);
    return false;
  }
};

// The first of the names tried that opens.
bool open_intensity_file(Int_Reading& r) {
  std::string tried;
  const bool named = !text::strip(r.m.In_Pattern(r.phase, r.pattern).Hkl_File).empty();
  // The fallback mark belongs to the default names alone. It is cleared here and set as soon as
  // the first name has failed; a named file leaves the earlier value as it was.
  if (!named) r.m.Reflection_Fallback = 0;
  for (const std::string& n : File_Tries(r.m, r.pattern, r.phase)) {
    if (!named && !tried.empty()) r.m.Reflection_Fallback = 1;
    r.f.in.open(n);
    if (r.f.in.is_open()) {
      r.f.name = n;
      break;
    }
    // Takes away the failure state of the unsuccessful open before the stream is used for the next
    // name.
    r.f.in.clear();
    tried += (tried.empty() ? "" : ",") + n;
  }
  if (!r.f.in.is_open()) return r.failed(" => Error opening a (hkl)-file: " + tried + " Unit:15");
  r.set.File = r.f.name;
  return true;
}

// Title, the column format and the parameter line.
bool read_header(Int_Reading& r) {
  auto& f = r.f;
  auto& l = r.l;
  auto& set = r.set;
  if (!f.next(l)) return r.failed(" Error reading the format item in the integrated intensity file" + f.where());
  set.Title = text::rtrim(l.substr(0, std::min<std::size_t>(l.size(), 120)));
  // Passes over whatever lies between the title and the first line that is wholly enclosed in
  // brackets. Text after the closing bracket would hide the format line, and a file without one is
  // read to its end and rejected.
  for (;;) {
    if (!f.next(l)) return r.failed(" Error reading the format item in the integrated intensity file" + f.where());
    const std::string t = text::strip(l);
    if (!t.empty() && t.front() == '(' && t.back() == ')') {
      set.Format = t;
      break;
    }
  }
  if (!f.next_data(l)) return r.failed(" Error reading the parameter line of the integrated intensity file" + f.where());
  auto& pp = r.pp;
  auto& m = r.m;
  // The targets start with the model's present values, so an item the line does not fill keeps its
  // value from the model. The two polarisations belong to the whole job: what one phase's file
  // gives is the starting value for the next.
  float lambda = pp.SX_Lambda, polp = m.Polarp, polm = m.Polarm;
  int ityp = pp.itypd, ipow = pp.ipow, ub = 0, iext = 0, inuc = 0;
  const auto rr = fio::read_list(l, {&lambda, &ityp, &ipow, &polp, &polm, &ub, &iext, &inuc});
  if (rr.status > 0)
    return r.failed(" Error reading the parameter line of the integrated intensity file: " + rr.message + f.where());
  set.Lambda = lambda, set.Itypdata = ityp, set.iPow = ipow, set.Polarp = polp, set.Polarm = polm;
  // An extinction number outside 0 to 4 counts as 0, which switches off the angular terms at the
  // end of row_factors.
  set.UB_mat = ub, set.Iext = iext < 0 || iext > 4 ? 0 : iext, set.Inuc = inuc;
  // The values go back to the model as well as into the set, because later code here reads some
  // from one and some from the other; Write_Calculated_Int_File, for example, takes itypd and ipow
  // from the phase.
  pp.SX_Lambda = lambda, pp.itypd = ityp, pp.ipow = ipow, m.Polarp = polp, m.Polarm = polm;
  r.jtyp = pp.Jtyp;
  // Flipping ratios are not powder clusters: a zero iPow in both places keeps the powder branches
  // from being taken for them.
  if (set.Itypdata == 2) set.iPow = pp.ipow = 0;
  return true;
}

// The header's lines of the listing: title, format, wavelength or bank.
void report_header(Int_Reading& r) {
  const auto& set = r.set;
  auto& out = r.out;
  out << (set.Itypdata == 2 ? " => Header of the Flipping Ratios file:\n" : " => Header of the Integrated Intensity file:\n");
  out << " -> Title: " << set.Title << "\n -> Format of data: " << set.Format << '\n';
  // The first number of the parameter line changes its meaning with the data: for time-of-flight
  // clusters it is the sine of the bank's theta, elsewhere in this listing it is a wavelength.
  if (r.jtyp == -1) {
    if (set.iPow == -2)
      out << " -> T.O.F. Powder data, Sin(Theta_BANK) : " << fio::write_F(set.Lambda, 8, 4) << '\n';
    else
      out << " -> T.O.F. Single Xtal data \n -> Extinction correction of type: " << fio::write_A(tof_ext_name(r.ph.Ext_Model), 25) << '\n';
  } else if (r.jtyp == 4) {
    out << " -> Electron diffraction single crystal data, wavelength (Angstr.): " << fio::write_F(set.Lambda, 10, 5) << '\n';
  } else {
    out << " -> Wavelength (Angstr.): " << fio::write_F(set.Lambda, 8, 4) << '\n';
    if (set.iPow == 2) out << " -> Absorption ( muR   ): " << fio::write_F(set.Polarp, 8, 4) << '\n';
  }
}

// The X-ray line of powder clusters and the rows of the UB matrix.
bool read_xray_and_ub(Int_Reading& r) {
  auto& set = r.set;
  auto& f = r.f;
  auto& l = r.l;
  r.powder = std::abs(set.iPow) >= 2;
  if (r.powder) {
    // Cluster intensities are not amplitudes. Type 0 keeps finish_observations from squaring them.
    set.Itypdata = r.pp.itypd = 0;
    if (r.jtyp == 0) {
      // In cluster data the polarisation column of the parameter line carries muR. It is put in
      // the third place beforehand, so it remains in force if the X-ray line does not supply that
      // value.
      set.Xray = {0.0f, 0.0f, set.Polarp};
      if (!f.next_data(l)) return r.failed(" Error reading the X-ray line of the integrated intensity file" + f.where());
      if (fio::read_list(l, {&set.Xray[0], &set.Xray[1], &set.Xray[2]}).status > 0)
        return r.failed(" Error reading the X-ray line of the integrated intensity file" + f.where());
      r.out << " -> X-ray Powder data:\n                     cos2(2theta_monok)=" << fio::write_F(set.Xray[0], 8, 4)
            << "\n                  Polarization constant=" << fio::write_F(set.Xray[1], 8, 4)
            << "\n             Absorption correction(muR)=" << fio::write_F(set.Xray[2], 8, 4) << '\n';
    }
    // Time-of-flight clusters give sin(theta) of the detector bank: the
    // pattern's bank angle and its L = 2 sin(theta) follow it.
    if (r.jtyp == -1 && set.Lambda > 0.0f && set.Lambda <= 1.0f) {
      // The accepted range, above 0 and up to 1, is where the arcsine is defined. A value of 0.5
      // gives theta = 30, a bank angle of 60 degrees and L = 1.0.
      r.pat.TwoTheta_Bank = 2.0f * TELK_Math_General::Asind_sp(set.Lambda);
      r.pat.Glb[Run_Model::Glb_Slot::TOF_2Theta] = 2.0f * set.Lambda;
    }
  }
  if (set.UB_mat == 1) {
    for (auto& row : r.ph.UB_Matrix) {
      // Any non-zero status is an error here, whereas the parameter line rejects only positive
      // ones: a matrix row needs all three numbers.
      if (!f.next_data(l) || fio::read_list(l, {&row[0], &row[1], &row[2]}).status != 0)
        return r.failed(" Error reading the orientation matrix of the integrated intensity file" + f.where());
    }
    // Raised only after all three rows have been read, so the flag does not announce a matrix that
    // was cut short by an error.
    r.ph.UB_mat = true;
  }
  return true;
}

// The kind of data in the listing; the format widened to the reals the kind
// needs, with a warning; the UB matrix in the listing; the format parsed.
bool check_data_kind_and_format(Int_Reading& r) {
  auto& set = r.set;
  auto& m = r.m;
  auto& out = r.out;
  std::string type;
  switch (set.Itypdata) {
    case 0: type = set.iPow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)" : " F2 and Sig(F2) have been input"; break;
    case 1: type = " F and Sig(F) have been converted to F2, Sig(F2)"; break;
    case 2:
      type = " Flipping Ratios  R= I+/I- have been input";
      // A polarisation of practically zero is taken as not given and becomes full polarisation, in
      // the set and in the job alike.
      if (std::abs(set.Polarp) < 1e-5f) set.Polarp = m.Polarp = 1.0f;
      if (std::abs(set.Polarm) < 1e-5f) set.Polarm = m.Polarm = 1.0f;
      break;
    default: type = " Type of data not known"; break;
  }
  if (set.iPow == 2) type = " Powder integrated intensities of peak-clusters (C.W.)";
  if (set.iPow == -2) type = " Powder F^2 of peak-clusters (T.O.F.)";
  out << " -> Type of data: " << type << '\n';
  // The format must hold the observation, sigma and the extra reals of the kind.
  r.flipping = set.Itypdata == 2;
  const bool flipping = r.flipping;
  // Observation and sigma are two of these; the rest are the extra reals: 6 or 5 for flipping
  // ratios with or without nuclear structure factors, 4 for time of flight and 3 otherwise.
  // read_reflections takes its number of extra targets from this value.
  r.want = flipping ? (set.Inuc != 0 ? 8 : 7) : (r.jtyp == -1 ? 6 : 5);
  if (flipping) {
    out << "   Polarization degree of beam +: " << fio::write_F(set.Polarp, 8, 4)
        << "\n   Polarization degree of beam -: " << fio::write_F(set.Polarm, 8, 4) << '\n';
    if (set.Inuc != 0) out << "   Nuclear structure factors read from input flipping-ratios file \n";
  }
  const int have = real_fields(set.Format);
  if (have < r.want) {
    // The closing bracket is cut off and the missing fields are appended. "(3i4,2f8.2,i4)" holds 2
    // reals, so when 5 are wanted it becomes "(3i4,2f8.2,i4,3f8.0)".
    set.Format = set.Format.substr(0, set.Format.size() - 1) + "," + std::to_string(r.want - have) + "f8.0)";
    Run_Model::Write_Screen_Line(
        m, flipping ? (set.Inuc != 0 ? " WARNING: For flipping ratio data the program expect to read 6 final real numbers"
                                     : " WARNING: For flipping ratio data the program expect to read 5 final real numbers")
                    : (r.jtyp == -1 ? " WARNING: For integrated intensity data the program expect to read 4 final real numbers"
                                    : " WARNING: For integrated intensity data the program expect to read 3 final real numbers"));
    Run_Model::Write_Screen_Line(m, " WARNING: The format has been changed accordingly to: " + set.Format);
  }
  if (set.UB_mat == 1) {
    const auto& u = r.ph.UB_Matrix;
    out << " -> Orientation Matrix (UB): ";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) out << std::string(29, ' ');
      for (int j = 0; j < 3; ++j) out << fio::write_F(u[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 9, 5);
      out << '\n';
    }
  }
  // Parsing waits until the format has its final width, since the reflection lines are read with
  // this object.
  r.fmt = fio::Format::parse(set.Format);
  if (!r.fmt.ok()) return r.failed(" Error in the format item of the integrated intensity file: " + set.Format + r.f.where());
  return true;
}

// The result is always true, so the k-vector step can end with this call whether or not it had
// vectors to read. A limit up to 0.001 counts as no limit.
bool report_dmin(Int_Reading& r) {
  if (r.pp.Dlim > 0.001f)
    r.out << " => Only reflections with d > dmin: " << fio::write_F(r.pp.Dlim, 7, 4) << " Angstroms are considered\n";
  return true;
}

// The count and the lines of the propagation vectors, compared with the phase's.
bool read_propagation_vectors(Int_Reading& r) {
  auto& f = r.f;
  auto& l = r.l;
  r.nvk = std::max(0, r.ph.Nvk);
  const int nvk = r.nvk;
  if (nvk == 0) return report_dmin(r);
  int count = 0;
  if (!f.next_data(l) || fio::read_list(l, {&count}).status > 0) return r.failed(" Error reading the k-vectors!! " + f.where());
  // The count must agree exactly, because the vector number on each reflection line indexes the
  // phase's own list.
  if (count != nvk) return r.failed(" Wrong number of k-vectors!! " + f.where());
  for (int v = 1; v <= nvk; ++v) {
    int idx = v;
    float k[3]{};
    if (!f.next_data(l) || fio::read_list(l, {&idx, &k[0], &k[1], &k[2]}).status != 0)
      return r.failed(" Error reading the k-vectors!! " + f.where());
    const auto& kv = r.ph.Kvec[static_cast<std::size_t>(v - 1)];
    // A component that differs by 1e-4 or more gives a warning and no error. The vector from the
    // file is then dropped, and the phase's vector is used for the satellites.
    if (std::abs(k[0] - kv[0]) >= 1e-4f || std::abs(k[1] - kv[1]) >= 1e-4f || std::abs(k[2] - kv[2]) >= 1e-4f)
      Run_Model::Write_Screen_Line(r.m, " Difference between read and supplied K-vectors: " + std::to_string(idx));
  }
  return report_dmin(r);
}

// One reflection line as read: indices, vector number, observation, sigma,
// domain and the extra reals.
struct Line_Values {
  int h = 0, k = 0, q = 0, n = 0, dom = 0;
  float obs = 0.0f, sig = 0.0f;
  // Six is the largest number of extra reals: the 8 wanted for flipping ratios with nuclear
  // structure factors, less observation and sigma. A kind that needs more must enlarge this array
  // too.
  std::array<float, 6> e{};
};

// The row's factors by the kind of data: powder cluster multiplicity and Lp,
// Laue TOF factors, flipping-ratio geometry, or the extra reals as given;
// then the angular terms of the extinction models.
bool row_factors(Int_Reading& r, const Line_Values& v, float s, Reflection_Row& row) {
  auto& set = r.set;
  const auto& e = v.e;
  const float V = r.ph.Cell_Rec.Cell_Vol;
  const bool laue_tof = r.jtyp == -1;
  // These two take the first extra reals in addition to whatever the branches below make of them.
  if (r.pp.Irf == -4) row.ASFA = e[0], row.BSFA = e[1];
  if (r.powder) {
    row.ICOD = 1;
    // With propagation vectors the domain column of a cluster line is its multiplicity; without
    // them the multiplicity comes from the space group.
    if (r.nvk > 0) row.MLT = v.dom;
    if (set.iPow == 2) {
      if (r.nvk == 0) row.MLT = RU::Hkl_MultI({v.h, v.k, v.q}, r.ph.SpG, true);
      // s is sin(theta)/lambda, so the product is sin(theta). A square above 1 cannot be reached
      // at this wavelength, and would make the cosine below the root of a negative number.
      const float s2 = (set.Lambda * s) * (set.Lambda * s);
      if (s2 > 1.0f)
        return r.failed(" Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:" +
                        fio::write_F(v.h, 6, 2) + fio::write_F(v.k, 6, 2) + fio::write_F(v.q, 6, 2) + r.f.where());
      row.REFS[0] = static_cast<float>(row.MLT) *
                    Cluster_Lp_Factor(r.jtyp, set.Xray[0], set.Xray[1], set.Xray[2], s2, std::sqrt(1.0f - s2));
    } else {
      row.REFS[0] = 1.0f;
    }
  } else if (laue_tof) {
    row.REFS[4] = e[0];
    if (r.nvk == 0) row.REFS[5] = e[2];
    const float st = std::sin(0.5f * e[1] * 3.1415927f / 180.0f);
    // The value is 1000 e[3] e[0]^4 / (V^2 sin^2(theta)), with e[1] as 2theta in degrees. For e[3]
    // = 0.1, e[0] = 2, V = 100 and e[1] = 60 that is 1600 / 2500 = 0.64. A zero cell volume or
    // angle gives 0 instead of a division by zero.
    row.REFS[0] = V > 0.0f && st != 0.0f ? e[3] * 1000.0f * std::pow(e[0], 4.0f) / (V * V * st * st) : 0.0f;
    // The angular terms of the Becker-Coppens models at the reflection's 2theta.
    const float c2 = std::cos(e[1] * 3.1415927f / 180.0f);
    if (r.ph.Ext_Model == 2) row.REFS[1] = BC_Gauss_A(c2), row.REFS[2] = BC_Gauss_B(c2);
    if (r.ph.Ext_Model == 3) row.REFS[1] = BC_Lorentz_A(c2), row.REFS[2] = BC_Lorentz_B(c2);
  } else if (r.flipping && r.nvk == 0) {
    // With propagation vectors the extra reals are those of single-crystal
    // lines (below).  With Inuc the nuclear structure factor (real, imaginary) comes before
    // the three extinction terms; q = sin^2(gamma) first without UB.
    const std::size_t f0 = set.UB_mat == 1 ? 0 : 1, x0 = f0 + (set.Inuc != 0 ? 2 : 0);
    // f0 skips the leading q value when there is no UB matrix, and x0 also skips the two nuclear
    // parts. In the longest case, no UB and Inuc set, they are 1 and 3, so e[0] to e[5] are all
    // used.
    if (set.UB_mat != 1) row.GAM = e[0];
    if (set.Inuc != 0) row.REFS[4] = e[f0], row.REFS[5] = e[f0 + 1];
    row.REFS[0] = e[x0], row.REFS[1] = e[x0 + 1], row.REFS[2] = e[x0 + 2];
    if (set.UB_mat == 1) {
      const auto& u = r.ph.UB_Matrix;
      float x[3]{};
      // Turns the indices into Cartesian components with the UB matrix. GAM is then 1 minus the
      // squared share of the third component: (3, 0, 4) gives 1 - 16/25 = 0.36, and a zero vector
      // gives 0.
      for (int i = 0; i < 3; ++i)
        x[i] = u[static_cast<std::size_t>(i)][0] * static_cast<float>(v.h) + u[static_cast<std::size_t>(i)][1] * static_cast<float>(v.k) +
               u[static_cast<std::size_t>(i)][2] * static_cast<float>(v.q);
      const float r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
      row.GAM = r2 > 0.0f ? 1.0f - x[2] * x[2] / r2 : 0.0f;
    }
  } else {
    row.REFS[0] = e[0], row.REFS[1] = e[1], row.REFS[2] = e[2];
  }
  // The angular terms of the extinction models of monochromatic data.
  if (r.nvk == 0 && !r.powder && !laue_tof && set.Iext >= 1 && set.Iext <= 4) {
    // Values of 0 and 1 are left out because sin(2theta) is zero there and would divide REFS[0].
    // Such rows keep the reals from the file.
    const float st = set.Lambda * s;
    if (st > 0.0f && st < 1.0f) {
      const float th = std::asin(st), c2 = std::cos(2.0f * th);
      // Replaces the real read from the file. With a wavelength of 1, V = 100 and theta = 30
      // degrees the term is 2000 / (10000 * 0.866) = 0.231.
      row.REFS[0] = V > 0.0f ? 2000.0f * set.Lambda * set.Lambda * set.Lambda / (V * V * std::sin(2.0f * th)) : 0.0f;
      // Iext counts differently from Ext_Model: the Gaussian form is 1 here and 2 in the
      // time-of-flight branch, the Lorentzian 2 here and 3 there. Values 3 and 4 change REFS[0]
      // alone.
      if (set.Iext == 1) row.REFS[1] = BC_Gauss_A(c2), row.REFS[2] = BC_Gauss_B(c2);
      if (set.Iext == 2) row.REFS[1] = BC_Lorentz_A(c2), row.REFS[2] = BC_Lorentz_B(c2);
    }
  }
  return true;
}

// The sums of the statistics over an observed row (Obs >= RMub sigma).
void count_observed(Int_Reading& r, const Reflection_Row& row, float obs, float sig) {
  // Only a zero code excludes. A negative code marks a row kept for its magnetic part, and that
  // row is counted.
  if (row.ICOD == 0) return;
  auto& set = r.set;
  const float rmub = r.pp.Rmub;
  // A flipping ratio of 1 carries no signal, so its distance from 1 is tested: R = 1.3 with sigma
  // 0.1 and a factor of 2 passes, as 0.3 >= 0.2.
  const bool pass = r.flipping ? std::abs(obs - 1.0f) >= rmub * sig : obs >= rmub * sig;
  if (!pass) return;
  ++set.Nobs;
  const double o = r.flipping ? std::abs(obs - 1.0f) : obs;
  set.SumF2 += o;
  // The division relies on store_reflection having replaced a vanishing sigma before this call.
  set.SumF2w += (o / sig) * (o / sig);
  // A plain sum at this stage; finish_observations turns it into the mean.
  set.MeanVar += static_cast<double>(sig) * sig;
  // For F data the observation is still the amplitude, because squaring comes after the last line
  // is read. For F^2 data a negative intensity adds 0 to the sum of F.
  const double F = r.flipping ? o : (set.Itypdata == 1 ? obs : std::sqrt(std::max(0.0f, obs)));
  set.SumF += F;
  // Fundamentals and satellites of a phase with propagation vectors.
  if (r.nvk > 0 && !r.flipping) {
    const bool sat = row.IHKL != 0;
    ++(sat ? set.Nobs_Sat : set.Nobs_Fund);
    (sat ? set.SumF2_Sat : set.SumF2_Fund) += o;
    (sat ? set.SumF2w_Sat : set.SumF2w_Fund) += (o / sig) * (o / sig);
    (sat ? set.SumF_Sat : set.SumF_Fund) += F;
  }
}

// One reflection line into a row of the table; false with the error set.
bool store_reflection(Int_Reading& r, Line_Values v, Run_Model::Pattern_Reflections& tab) {
  auto& set = r.set;
  auto& ph = r.ph;
  auto& pat = r.pat;
  const int nvk = r.nvk;
  ++set.Lines;
  if (v.n < 0 || v.n > nvk) return r.failed(" Propagation vector number outside 0 to Nvk:" + fio::write_I(v.n, 4) + r.f.where());
  std::array<float, 3> hv{static_cast<float>(v.h), static_cast<float>(v.k), static_cast<float>(v.q)};
  // Vector number 0 is a fundamental reflection and keeps its integer indices; number n adds the
  // phase's vector n - 1 of the 0-based list.
  if (v.n > 0)
    for (int c = 0; c < 3; ++c) hv[static_cast<std::size_t>(c)] += ph.Kvec[static_cast<std::size_t>(v.n - 1)][static_cast<std::size_t>(c)];
  // s equals 1/(2d), so the limit test compares Dlim with d = 0.5/s: s = 0.625 is d = 0.8, which a
  // limit of 1.0 drops. Such a line is counted but gets no row.
  const float s = RU::Hs_R(hv, ph.Cell_Rec);
  // Reflections beyond the phase's d limit are not stored.
  if (r.pp.Dlim > 0.001f && s > 0.0f && r.pp.Dlim > 0.5f / s) {
    ++set.Beyond_Dmin;
    return true;
  }
  // The limit covers the whole pattern, so rows of earlier phases use up part of it. Zero or less
  // means no limit.
  if (r.stored + static_cast<int>(r.first) >= r.MaxREFLX && r.MaxREFLX > 0) {
    r.out << " -> Too many reflections!!! More than :" << fio::write_I(r.MaxREFLX, 4) << '\n';
    return r.failed(" Too many reflections, more than :" + std::to_string(r.MaxREFLX) + r.f.where());
  }
  Reflection_Row row;
  row.H = {v.h, v.k, v.q};
  row.H_Eff = hv;
  row.Phase = r.phase;
  row.IHKL = v.n;
  row.Component = 1;
  int dom = v.dom;
  // For clusters a blank or zero domain means 1 and a negative one excludes. For single crystals
  // anything outside 1 to 24 ends as 0, which excludes.
  if (r.powder) dom = dom == 0 ? 1 : (dom < 0 ? 0 : dom);
  else if (dom < 0 || dom > 24) dom = 0;
  if (dom == 0) ++set.Excluded_Domain;
  row.ICOD = dom;
  row.SPEC_REF = dom;  // the domain of the lambda/2 companion, kept when the main row is excluded
  const int jbt = std::abs(ph.Jbt);
  // Clears the row's code and leaves SPEC_REF alone. The row itself is still stored, so the
  // listing and the table keep the reflection.
  const auto forbidden = [&] {
    r.out << " -> Reflection: (" << fio::write_I(v.h, 4) << fio::write_I(v.k, 4) << fio::write_I(v.q, 4) << ")  of domain "
          << fio::write_I(dom, 2) << " is forbidden (excluded)\n";
    row.ICOD = 0;
  };
  if (nvk == 0 && ph.Shub_Group != 0) {
    // A Shubnikov group: nuclear and magnetic (2) unless one part is absent;
    // a reflection absent only for the nuclear part is kept for its magnetic one.
    const RU::IVec3 h{v.h, v.k, v.q};
    const auto& g = ph.MSpG;
    row.IHKL = 2;
    const int nlat = std::min<int>(g.Num_Lat, static_cast<int>(g.Latt_trans.size()));
    // The centring test makes sense only with at least two lattice points, and the count is held
    // to the translations actually present.
    if (dom != 0 && g.Num_Lat >= 2 && RU::Hkl_Lat_Absent(h, g.Latt_trans, nlat)) forbidden();
    const bool nuc = RU::Hkl_Absent_Sh(h, g), mag = RU::MHkl_Absent(h, g);
    // The negative sign records that the nuclear part is absent, while the magnitude still gives
    // the domain.
    if (nuc && !mag) row.IHKL = 1, row.ICOD = -dom;
    else if (!nuc && mag) row.IHKL = 0;
    // Rows that came with domain 0 are already counted as such and must not be counted again as
    // absent.
    if (dom != 0 && row.ICOD == 0) ++set.Excluded_Absent;
  } else if (nvk == 0 && (jbt == 0 || jbt == 4 || jbt == 10) && dom != 0 && RU::Hkl_AbsentI({v.h, v.k, v.q}, ph.SpG)) {
    // Absent in the group: kept for the magnetic part of a magnetic phase.
    if (ph.Mag_Below == 1 || ph.MagMat != 0) {
      row.ICOD = -dom;
    } else {
      forbidden();
      ++set.Excluded_Absent;
    }
  }
  // A negative F cannot be squared into an observation: excluded.
  if (set.Itypdata == 1 && v.obs < 0.0f && row.ICOD != 0) {
    row.ICOD = 0;
    ++set.Excluded_Negative;
  }
  // A vanishing (or negative) sigma gets a fixed value.
  if (v.sig < 1e-8f) v.sig = nvk == 0 ? 2.0f : 0.001f;
  row.FOBS = v.obs;
  row.SIGM = v.sig;
  // Slot 3 is free for s: none of the branches of row_factors writes to it.
  row.REFS[3] = s;
  v.dom = dom;
  if (!row_factors(r, v, s, row)) return false;
  // Follows row_factors because that call can still change the row's code, on which the counting
  // depends.
  count_observed(r, row, v.obs, v.sig);
  if (nvk == 0 && pat.Int) {
    // These limits are kept in s, not in degrees. The first row of phase 1 starts them and every
    // later row or phase can only widen them, so phase 1 has to come first.
    if (r.stored == 0 && r.phase == 1) pat.Thmin = pat.Thmax = s;
    pat.Thmin = std::min(pat.Thmin, s), pat.Thmax = std::max(pat.Thmax, s);
  }
  tab.Rows.push_back(row);
  ++r.stored;
  return true;
}

// The reflection lines up to "0 0 0" (or the end of the file), behind the
// rows of the earlier phases.
bool read_reflections(Int_Reading& r) {
  auto& tab = table_of(r.m, r.pattern);
  // Removes the rows of this phase and of all later ones, so reading a phase again replaces its
  // rows and does not add to them.
  tab.Rows.resize(static_cast<std::size_t>(tab.First_Row(r.phase)));
  // The count stays 0 until the loop has ended normally. If a line fails, rows already added are
  // not claimed by this phase.
  tab.NREF[static_cast<std::size_t>(r.phase - 1)] = 0;
  r.first = tab.Rows.size();
  const int nE = r.want - 2;  // extra reals after Obs and sigma
  auto& l = r.l;
  while (r.f.next(l)) {
    const std::string t = text::strip(l);
    if (t.empty() || l[0] == '!' || l[0] == '#') continue;
    Line_Values v;
    // The order of the targets must match the order of fields in the format: indices, vector
    // number when the phase has vectors, observation, sigma, domain, extra reals.
    std::vector<fio::Target> tg{&v.h, &v.k, &v.q};
    if (r.nvk > 0) tg.push_back(&v.n);
    tg.push_back(&v.obs);
    tg.push_back(&v.sig);
    tg.push_back(&v.dom);
    for (int i = 0; i < nE; ++i) tg.push_back(&v.e[static_cast<std::size_t>(i)]);
    const auto rr = r.fmt.read({l}, tg);
    if (rr.status > 0) return r.failed(" Error reading a reflection of the integrated intensity file: " + rr.message + r.f.where());
    // A satellite of the origin also has indices 0 0 0, but its vector number is not 0, so it does
    // not end the list.
    if (v.h == 0 && v.k == 0 && v.q == 0 && v.n == 0) break;
    if (!store_reflection(r, v, tab)) return false;
  }
  r.set.Nref = r.stored;
  tab.NREF[static_cast<std::size_t>(r.phase - 1)] = r.stored;
  // A later phase may bring no reflection when the pattern has intensities
  // already; the rows of phases fitted to a profile are not such.
  bool earlier = false;
  for (int n = 1; n < r.phase; ++n)
    earlier = earlier || (tab.Nref(n) > 0 && std::abs(r.m.In_Pattern(n, r.pattern).Irf) == 4);
  // An empty list is accepted only when rows precede this phase and some earlier phase with |Irf|
  // = 4 has reflections. The usual cause otherwise is a format that does not fit the columns,
  // hence the advice printed here.
  if (r.stored == 0 && (r.first == 0 || !earlier)) {
    Run_Model::Write_Screen_Line(r.m, " No reflection read: Probably the format given in the INT file is wrong");
    Run_Model::Write_Screen_Line(r.m, " The used format is: " + r.set.Format);
    Run_Model::Write_Screen_Line(
        r.m, " Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
    Run_Model::Write_Screen_Line(
        r.m, " In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
    return r.failed(" Zero reflections!! " + r.f.where());
  }
  return true;
}

// F data squared into F^2 and sigma(F^2) = 2 F sigma(F) (0 for F = 0:
// floored); the variance floor; the sums again over F^2; the mean variance.
void finish_observations(Int_Reading& r, std::ostream& floor_line) {
  auto& set = r.set;
  auto& tab = table_of(r.m, r.pattern);
  const float rmub = r.pp.Rmub;
  if (set.Itypdata == 1) {
    for (std::size_t i = r.first; i < tab.Rows.size(); ++i) {
      auto& w = tab.Rows[i];
      if (w.FOBS < 0.0f) continue;
      // Sigma is converted first because it needs the amplitude that the next line overwrites. F =
      // 10 with sigma 0.5 becomes F^2 = 100 with sigma 10.
      w.SIGM = 2.0f * w.FOBS * w.SIGM;
      w.FOBS = w.FOBS * w.FOBS;
    }
  }
  // Must come after the squaring, so that the median is one of F^2 variances, and before the sums
  // below, which divide by sigma squared.
  Set_Variance_Floor(set, tab.Rows, r.first, floor_line);
  if (set.Itypdata == 1) {
    // The F^2 sums again over the converted reflections; the weight is that
    // of the cycles (unit weight: 1 here, divided by the mean variance below).
    set.SumF2 = set.SumF2w = set.MeanVar = 0.0;
    // SumF, its two parts and Nobs are not reset: they were gathered from the amplitudes and are
    // not added to again below.
    set.SumF2_Fund = set.SumF2_Sat = set.SumF2w_Fund = set.SumF2w_Sat = 0.0;
    for (std::size_t i = r.first; i < tab.Rows.size(); ++i) {
      auto& w = tab.Rows[i];
      if (w.FOBS < 0.0f) continue;
      if (w.ICOD != 0 && w.FOBS >= rmub * w.SIGM) {
        set.SumF2 += w.FOBS;
        set.MeanVar += static_cast<double>(w.SIGM) * w.SIGM;
        double v = r.pat.Iwg == 1 ? 1.0 : static_cast<double>(w.SIGM) * w.SIGM;
        // The scale is applied to the variance only when Rmuc asks for it and the scale itself
        // exceeds 0.1, which also keeps the divisor away from zero.
        if (r.pp.Rmuc > 0.9f && set.Variance_Scale > 0.1f) v *= set.Variance_Scale;
        const double fw = static_cast<double>(w.FOBS) * w.FOBS / v;
        set.SumF2w += fw;
        if (r.nvk > 0) {
          (w.IHKL != 0 ? set.SumF2_Sat : set.SumF2_Fund) += w.FOBS;
          (w.IHKL != 0 ? set.SumF2w_Sat : set.SumF2w_Fund) += fw;
        }
      }
    }
  }
  // The sum of variances becomes their mean over the observed rows. Without an observed row it is
  // 1, so later divisions by it stay defined.
  set.MeanVar = set.Nobs > 0 ? set.MeanVar / set.Nobs : 1.0;
  if (r.pat.Iwg == 1 && set.MeanVar > 0.0) {
    set.SumF2w /= set.MeanVar;
    if (r.nvk > 0) set.SumF2w_Fund /= set.MeanVar, set.SumF2w_Sat /= set.MeanVar;
  }
  // Reached only when every earlier step has succeeded.
  set.Read = true;
}

// The counts, sums and weighting scheme in the listing.
void report_statistics(Int_Reading& r, const std::string& floor_line) {
  const auto& set = r.set;
  auto& out = r.out;
  Write_Threshold_Line(out, r.pp.Rmub);
  out << " -> Nobserv (I>n*sigma): " << fio::write_I(set.Nobs, 6) << " -> Total Number of reflections: "
      << fio::write_I(r.stored, 10) << '\n';
  // Excluded rows are still in the table, so they are taken off the stored count. No row is in two
  // of the excluded counts, because each test asks that the row is not yet excluded. Lines beyond
  // the d limit appear only in the number read.
  out << " -> Lines read: " << fio::write_I(set.Lines, 8) << "  kept: " << fio::write_I(r.stored - set.Excluded_Absent - set.Excluded_Domain - set.Excluded_Negative, 8)
      << "  excluded: forbidden " << fio::write_I(set.Excluded_Absent, 6) << ", domain 0 " << fio::write_I(set.Excluded_Domain, 6)
      << ", negative F " << fio::write_I(set.Excluded_Negative, 6) << '\n' << floor_line;
  Write_Sums_And_Weighting(out, set, r.pat.Iwg);
}

}  // namespace

void Write_Threshold_Line(std::ostream& out, float rmub) {
  // F4.1 as long as the factor fits (RMub -100, all reflections, does not).
  const std::string n_sigma = fio::write_F(rmub, 4, 1);
  out << " -> Reflections included only when F2>"
      << (n_sigma.find('*') == std::string::npos ? n_sigma : text::strip(fio::write_F(rmub, 12, 1))) << "* sF2\n";
}

// Expects MeanVar to be the finished mean, not the running sum, since it is printed as such for
// unit weights.
void Write_Sums_And_Weighting(std::ostream& out, const Run_Model::Integrated_Set& set, int iwg) {
  out << " -> SumF:" << fio::write_F(set.SumF, 12, 1) << " SumF2:" << fio::write_F(set.SumF2, 12, 1)
      << " SumF2w:" << fio::write_F(set.SumF2w, 12, 1) << "\n\n => Weighting Scheme:\n";
  if (iwg == 1)
    out << " => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance\n    Mean Variance for unit Weighting:"
        << fio::write_F(set.MeanVar, 12, 1) << "\n\n";
  else if (iwg == 2)
    out << " => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)\n\n";
  else
    out << " => Conventional weight: w(H)=1.0/Variance(GobsH)\n\n";
}

void Read_Integrated_Data(Control_File_Model& m, int pattern, int phase, int MaxREFLX, std::ostream* listing) {
  auto& pp = m.In_Pattern(phase, pattern);
  // Starts from an empty set, so counts of an earlier reading do not carry over. This comes before
  // Int_Reading takes its reference to the set.
  pp.Int_Set = Run_Model::Integrated_Set{};
  // Takes the output when no listing is wanted. It must outlive r, which holds a reference to it.
  std::ostringstream none;
  Int_Reading r(m, pattern, phase, MaxREFLX, listing ? *listing : none);
  if (!open_intensity_file(r) || !read_header(r)) return;
  report_header(r);
  // The order matters: the format check needs the data kind fixed by the steps before it, and the
  // reflections need the parsed format and the number of vectors. Each || stops the chain at the
  // first failure.
  if (!read_xray_and_ub(r) || !check_data_kind_and_format(r) || !read_propagation_vectors(r) || !read_reflections(r)) return;
  // The floor line is produced before the statistics are printed but belongs in the middle of
  // them, so it waits in its own stream.
  std::ostringstream floor_line;
  finish_observations(r, floor_line);
  report_statistics(r, floor_line.str());
}

void Set_Variance_Floor(Run_Model::Integrated_Set& set, std::vector<Reflection_Row>& rows, std::size_t first, std::ostream& out) {
  std::vector<float> v;
  // Zero sigmas are left out, since they would pull the median down. The variances are copies, so
  // the partial sort below does not disturb the rows.
  for (std::size_t i = first; i < rows.size(); ++i)
    if (rows[i].SIGM > 0.0f) v.push_back(rows[i].SIGM * rows[i].SIGM);
  float median = 1.0f;
  if (!v.empty()) {
    // For an even number of values this is the upper of the two middle ones: variances 1, 4, 9 and
    // 16 give 9, a floor of 0.09 and a sigma of 0.3.
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    median = *mid;
  }
  // Without any positive sigma the median stays 1 and the floor is 0.01. The value 1 is used if
  // squaring very small sigmas gave zero.
  set.Var_Floor = median > 0.0f ? 0.01f * median : 1.0f;
  set.Floored = 0;
  const float sigma = std::sqrt(set.Var_Floor);
  // The negated test also catches a sigma that is not a number.
  for (std::size_t i = first; i < rows.size(); ++i)
    if (!(rows[i].SIGM > 0.0f)) rows[i].SIGM = sigma, ++set.Floored;
  out << " -> Reflections of sigma 0 given the variance floor (0.01 of the median sigma^2) "
      << fio::write_E(set.Var_Floor, 11, 4) << ": " << fio::write_I(set.Floored, 6) << '\n';
}

void Generate_Reflections_Dmin(Control_File_Model& m, int phase, int MaxREFLX, std::ostream* listing) {
  auto& ph = m.Phase(phase);
  auto& pat = m.Pattern(1);
  auto& pp = m.In_Pattern(phase, 1);
  auto& set = pp.Int_Set;
  set = Run_Model::Integrated_Set{};
  // The phase's own wavelength comes first; the pattern's is used when the phase has none.
  const float lambda = pp.SX_Lambda > 0.0f ? pp.SX_Lambda : pat.Lambda[0];
  set.Lambda = lambda;
  set.Itypdata = pp.itypd, set.iPow = pp.ipow;
  std::ostringstream none;
  std::ostream& out = listing ? *listing : none;
  constexpr float deg = 3.1415927f / 180.0f;
  // The lower bound of 0.001 corresponds to d = 500 Angstroms. It keeps s_min above zero, by which
  // the listing divides to get the largest d.
  const float s_min = std::max(std::sin(0.5f * pat.Thmin * deg) / lambda, 0.001f);
  // 2theta is held to 180 degrees, because the sine of theta would fall again beyond that and
  // shrink the range. A wavelength of 1.54 and a limit of 120 degrees give 0.866 / 1.54 = 0.562,
  // or d down to 0.89.
  float s_max = std::sin(0.5f * std::min(pat.Thmax, 180.0f) * deg) / lambda;
  if (pp.Dlim > 0.001f) {
    out << " => Generation of reflections limited by user to d > dmin: " << fio::write_F(pp.Dlim, 14, 6) << " Angstroms\n";
    // The stricter of the two limits wins: a d limit of 1.0 holds s to 0.5, whatever the angle
    // allows.
    s_max = std::min(s_max, 0.5f / pp.Dlim);
  }
  // The phase's own symbol when it has one, else its group.
  RU::Space_Group_Type sg = ph.SpG;
  if (ph.Isy != 0) {
    TELK_Crystallographic_Symmetry::Init_Err_Symm();
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(text::strip(ph.SpG_Symbol), sg);
    if (TELK_Crystallographic_Symmetry::Symm_Error_Flag)
      return fail(m, " Space group " + text::strip(ph.SpG_Symbol) + ": " + TELK_Crystallographic_Symmetry::Symm_Error_Text);
  }
  out << "\n => Laue symmetry " << text::fit(sg.Laue_Class, 5) << " will be used to generate HKL for pattern# "
      << fio::write_I(1, 3) << '\n';
  const int cap = RU::Get_MaxNumRef(s_max, ph.Cell_Rec.Cell_Vol, s_min, sg.General_Multip) + 100;
  // The array is sized before the call that fills it, from the estimate plus 100 and with no fewer
  // than 1000 places. n_gen tells how many of them are used.
  std::vector<RU::Reflect_Type> gen(static_cast<std::size_t>(std::max(cap, 1000)));
  int n_gen = 0;
  RU::Hkl_Gen(ph.Cell_Rec, sg, true, s_min, s_max, n_gen, gen);
  out << " => Reflections generated between S(1/d)min:" << fio::write_F(2.0f * s_min, 8, 4) << " A-1 and S(1/d)max:"
      << fio::write_F(2.0f * s_max, 8, 4) << " A-1\n =>                                    dmax:"
      << fio::write_F(0.5f / s_min, 8, 4) << " A   and      dmin:" << fio::write_F(0.5f / s_max, 8, 4)
      << " A\n => The number of primary reflections generated is: " << fio::write_I(n_gen, 6)
      << "\n => The maximum sinTheta/Lambda (gen.ref.) is: " << fio::write_F(s_max, 10, 4)
      << "\n => The wavelength used for getting limits is: " << fio::write_F(lambda, 10, 4) << '\n';
  auto& tab = table_of(m, 1);
  const int r0 = tab.First_Row(phase);
  tab.Rows.resize(static_cast<std::size_t>(r0));
  // A list that does not fit stops the run rather than being cut silently.
  const int row_limit = MaxREFLX > 0 ? MaxREFLX - r0 : std::numeric_limits<int>::max();
  const int nvk = std::min<int>(std::max(ph.Nvk, 0), static_cast<int>(ph.Kvec.size()));
  std::vector<RU::Vec3> satellites;
  int n = 0;
  const auto add_row = [&](const std::array<int, 3>& h, const RU::Vec3& hp, int ivk, int mult, float s) {
    Reflection_Row row;
    row.H = h;
    row.H_Eff = hp;
    row.Phase = phase;
    row.IHKL = ivk;
    row.MLT = mult;
    row.REFS[Run_Model::Refs_Slot::Stl] = s;
    const float sl = s * lambda;
    // Gives 2theta in degrees: s = 0.25 at a wavelength of 2 gives 60. A reflection that this
    // wavelength cannot reach is placed at 180, since the arcsine is undefined there.
    row.REFS[Run_Model::Refs_Slot::Position] = std::abs(sl) <= 1.0f ? 2.0f * std::asin(sl) / deg : 180.0f;
    row.GAM = 1.0f;
    if (ph.UB_mat) {
      const auto& u = ph.UB_Matrix;
      float x[3]{};
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) x[a] += u[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] * hp[static_cast<std::size_t>(b)];
      const float r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
      row.GAM = r2 > 0.0f ? 1.0f - x[2] * x[2] / r2 : 0.0f;
    }
    // A sigma of 0.1 is a variance of 0.01, the value given to MeanVar at the end; the two must
    // agree.
    row.SIGM = 0.1f;
    row.ICOD = row.SPEC_REF = 1;
    tab.Rows.push_back(row);
    ++n;
    // Despite the name, fundamentals are recorded here as well, so a satellite is compared with
    // every row added before it.
    if (nvk > 0) satellites.push_back(hp);
  };
  // Compares the whole vector, propagation vector included, with all recorded ones under the
  // group's symmetry. The work grows with the square of the number of rows, which is why it is
  // confined to phases with vectors.
  const auto listed = [&](const RU::Vec3& hp) {
    for (auto q = satellites.rbegin(); q != satellites.rend(); ++q)
      if (RU::Hkl_EquivR(hp, *q, sg)) return true;
    return false;
  };
  bool origin_done = false;
  for (int i = 0; i < n_gen; ++i) {
    const auto& g = gen[static_cast<std::size_t>(i)];
    // The satellites of the origin, once, before the first record.
    if (!origin_done && nvk > 0) {
      origin_done = true;
      for (int j = 1; j <= nvk; ++j) {
        const auto& k = ph.Kvec[static_cast<std::size_t>(j - 1)];
        // A zero vector would put a row at the origin itself.
        if (std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) < 1e-5f) continue;
        if (n >= row_limit) return fail(m, " Too many reflections, more than :" + std::to_string(MaxREFLX));
        add_row({0, 0, 0}, k, j, ph.K_Equiv_Flag == "Y" ? 1 : 2, RU::Hs_R(k, ph.Cell_Rec));
      }
    }
    const bool zero_index = g.H[0] == 0 || g.H[1] == 0 || g.H[2] == 0;
    // Each generated reflection stands for its opposite too, but h + k and -h + k differ as
    // satellites. The second pass adds those of -h when an index is zero, and equivalent ones are
    // dropped by the listed test.
    for (int pass = 1; pass <= (nvk > 0 && zero_index ? 2 : 1); ++pass) {
      const int sign = pass == 1 ? 1 : -1;
      // Number 0 is the fundamental reflection. It is left out for Irf = -1, and in the second
      // pass, where it would repeat the first.
      const int jfirst = pass == 1 && pp.Irf != -1 ? 0 : 1;
      for (int j = jfirst; j <= nvk; ++j) {
        RU::Vec3 hp{static_cast<float>(sign * g.H[0]), static_cast<float>(sign * g.H[1]), static_cast<float>(sign * g.H[2])};
        if (j > 0)
          for (int q = 0; q < 3; ++q) hp[static_cast<std::size_t>(q)] += ph.Kvec[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(q)];
        if (nvk > 0 && !satellites.empty() && listed(hp)) continue;
        const float s = RU::Hs_R(hp, ph.Cell_Rec);
        // Tested again after the propagation vector is added, because a satellite can fall outside
        // limits that its fundamental meets.
        if (s > s_max || s < s_min) continue;
        if (n >= row_limit) return fail(m, " Too many reflections, more than :" + std::to_string(MaxREFLX));
        add_row({sign * g.H[0], sign * g.H[1], sign * g.H[2]}, hp, j, g.Mult, s);
      }
    }
  }
  if (static_cast<int>(tab.NREF.size()) < phase) tab.NREF.resize(static_cast<std::size_t>(phase), 0);
  tab.NREF[static_cast<std::size_t>(phase - 1)] = n;
  Reflection_Lists::Sort_Pattern_Reflections(m, 1, phase);
  set.Nref = set.Nobs = n;
  // There are no observations to add up, so these sums hold s_max and carry no statistical
  // meaning.
  set.SumF = set.SumF2 = set.SumF2w = s_max;
  set.MeanVar = 0.01;
  set.Var_Floor = 0.0001f;
  set.Read = true;
  set.File = "(generated)";
  out << " => The final number of reflections is: " << fio::write_I(n, 6) << '\n';
}

bool Write_Calculated_Int_File(const Control_File_Model& m, int pattern, int phase, const std::string& path,
                               const std::vector<float>& calc, std::string& why) {
  // A pattern without a table has nothing to write; this counts as success and leaves no file.
  if (static_cast<int>(m.Reflections.size()) < pattern) return true;
  const auto& tab = m.Reflections[static_cast<std::size_t>(pattern - 1)];
  const auto& ph = m.Phase(phase);
  const auto& pp = m.In_Pattern(phase, pattern);
  const bool kv = ph.Nvk > 0;
  std::string t = text::rtrim(m.Title) + "\n";
  // The layout is that of read_reflections: indices, vector number with k-vectors, value, sigma,
  // domain and reals, so the file can serve as input again.
  t += kv ? "(4i4,2f13.4,i3,4f8.4)\n" : "(3i4,2f13.4,i3,4f8.4)\n";
  const float lambda = pp.Int_Set.Lambda > 0.0f ? pp.Int_Set.Lambda : pp.SX_Lambda;
  if (ph.UB_mat) {
    t += "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n";
    // The 1 at the end is the sixth item of the parameter line, which makes read_header expect the
    // three matrix rows that follow.
    t += fio::write_F(lambda, 8, 4) + fio::write_I(pp.itypd, 8) + fio::write_I(pp.ipow, 8) + fio::write_F(m.Polarp, 10, 5) +
         fio::write_F(m.Polarm, 10, 5) + fio::write_I(1, 5) + "\n";
    for (const auto& r : ph.UB_Matrix) t += fio::write_F(r[0], 9, 4) + fio::write_F(r[1], 9, 4) + fio::write_F(r[2], 9, 4) + "\n";
  } else {
    t += "!  Lambda  Itypdata  iPow \n" + fio::write_F(lambda, 8, 4) + fio::write_I(pp.itypd, 8) + fio::write_I(pp.ipow, 8) + "\n";
  }
  if (kv) {
    // Count first, then one numbered line per vector, as read_propagation_vectors expects them.
    t += fio::write_I(ph.Nvk, 5) + "\n";
    for (int v = 1; v <= ph.Nvk; ++v) {
      const auto& k = ph.Kvec[static_cast<std::size_t>(v - 1)];
      t += fio::write_I(v, 5) + fio::write_F(k[0], 10, 5) + fio::write_F(k[1], 10, 5) + fio::write_F(k[2], 10, 5) + "\n";
    }
    t += "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n";
  } else {
    t += "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n";
  }
  // From the last reflection of the phase back to the first.
  const int first = tab.First_Row(phase), n = tab.Nref(phase);
  // With no reflections the start lies below first and the loop does not run.
  for (int r = first + n - 1; r >= first; --r) {
    const auto& row = tab.Rows[static_cast<std::size_t>(r)];
    const auto q = static_cast<std::size_t>(r);
    t += fio::write_I(row.H[0], 4) + fio::write_I(row.H[1], 4) + fio::write_I(row.H[2], 4);
    if (kv) t += fio::write_I(row.IHKL, 4);
    // calc is indexed by row of the whole pattern, not of the phase, and a row beyond its end is
    // written as 0. Sigma 0.1 and domain 1 are the same on every line.
    t += fio::write_F(q < calc.size() ? calc[q] : 0.0f, 13, 4) + fio::write_F(0.1, 13, 4) + fio::write_I(1, 3) +
         fio::write_F(row.CORR, 8, 4) + fio::write_F(row.GAM, 8, 4);
    // A satellite: the two further reals of the declared format, then its
    // scattering vector h+kx, k+ky, l+kz after the fields read back.
    if (kv) {
      t += fio::write_F(0.0, 8, 4) + fio::write_F(0.0, 8, 4) + "    ";
      for (std::size_t a = 0; a < 3; ++a)
        t += fio::write_F(static_cast<float>(row.H[a]) +
                              (row.IHKL >= 1 && row.IHKL <= ph.Nvk ? ph.Kvec[static_cast<std::size_t>(row.IHKL - 1)][a] : 0.0f),
                          9, 4);
    }
    t += "\n";
  }
  // The zero indices end the list for read_reflections.
  t += "   0   0   0\n";
  std::string error;
  // The whole text is built first and handed over in one call, and why is filled only if that call
  // fails.
  if (!platform::replace_file(path, t, &error)) {
    why = " => Error opening file: " + path + (error.empty() ? "" : " (" + error + ")");
    return false;
  }
  return true;
}

}  // namespace Intensity_File
