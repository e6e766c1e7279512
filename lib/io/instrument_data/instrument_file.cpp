// The current instrument: its definition file and the frame images.
#include <algorithm>
#include <fstream>

#include "lib/io/instrument_data/instrument_data.h"
#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Instrument_Data {

namespace {

using detail::set_error;

// motors() indexes the name, limit and offset arrays by a count it does not check, so NUM_ANG and
// NUM_DISP are held to these bounds first. Neither bound may exceed the arrays it guards.
constexpr int kMaxAng = 15;
constexpr int kMaxDisp = 10;

// Free-format reals from the text; true when all were read.
bool reals(std::string_view text, std::span<float> out) {
  return fortran_io::read_list_reals(text, out).status == 0;
}

// The reader's working state over one file.
struct InstrumentReader {
  // One stream feeds both the keyword loop and the handlers. A handler that needs further lines
  // (motors, UBMAT, DET_ALPHAS) takes them with next(), and the loop resumes after the last one
  // taken.
  std::ifstream in;
  std::string name;
  // The size used for DET_ALPHAS and for the default efficiencies. It stays 32 x 32 until DIM_XY
  // is read, so DIM_XY must stand before DET_ALPHAS.
  int nh = 32, nv = 32;
  // Counts given by this file, kept apart from Num_Ang and Num_Disp, which can still hold values
  // from an earlier read. They start at zero, so a limits keyword needs its count keyword above
  // it.
  int num_ang = 0, num_disp = 0;
  bool have_ub = false, have_setting = false, have_alphas = false, have_wave = false;
  Mat3 ub{}, setting{};
  float wave = 0.0f;

  bool next(std::string& line) {
    if (!std::getline(in, line)) return false;
    // getline leaves the carriage return of a CRLF file on the line, where it would end up in the
    // last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // Returns false so that a handler can report and stop in one statement; the tail brings its own
  // comma.
  bool fail(const std::string& tail) {
    set_error("Error in file: " + name + tail);
    return false;
  }

  // Motor lines: name, minimum, maximum, offset.
  template <size_t N, size_t M>
  bool motors(int count, std::array<std::string, N>& names, std::array<std::array<float, 2>, M>& limits,
              std::array<float, M>& offsets, const std::string& tail) {
    // Takes the next lines as they come, without skipping blanks or comments. A bad line ends the
    // read, but the motors before it are already stored.
    for (int j = 0; j < count; ++j) {
      std::string line;
      if (!next(line)) return fail(tail);
      std::string nm;
      float lo = 0, hi = 0, off = 0;
      if (fortran_io::read_list(line, {&nm, &lo, &hi, &off}).status != 0) return fail(tail);
      names[static_cast<std::size_t>(j)] = nm.substr(0, 12);
      limits[static_cast<std::size_t>(j)] = {lo, hi};
      offsets[static_cast<std::size_t>(j)] = off;
    }
    return true;
  }

  bool values_from_lines(std::span<float> out) {
    return detail::reals_over_lines([this](std::string& l) { return next(l); }, out);
  }

  bool keyword(const std::string& key, const std::string& value);
};

// Handles one keyword line and stores its value straight into Current_Instrm. False means the
// error is set and reading must stop. An unknown key falls through to true, so such lines are
// ignored.
bool InstrumentReader::keyword(const std::string& key, const std::string& value) {
  auto& I = Current_Instrm;
  const std::string v = text::ltrim(value);
  if (key == "INFO") {
    I.Instrm_Info = text::rtrim(v.substr(0, 80));
  } else if (key == "NAME") {
    I.Name = text::rtrim(v.substr(0, 12));
  } else if (key == "GEOM") {
    // The text is cut to its 15 characters after the code is taken off, so
    // that the file form of a 15-character geometry reads back whole.
    int code = 0;
    if (fortran_io::read_list(v.substr(0, 15), {&code}).status == 0) I.Geom_Code = code;
    // For "3  Normal beam" the code is 3 and the name is what follows the first blank, stripped to
    // "Normal beam". A value without a blank leaves the name empty.
    const auto b = v.find(' ');
    I.Geom = b == std::string::npos ? std::string() : text::rtrim(text::strip(v.substr(b + 1)).substr(0, 15));
  } else if (key == "BLFR") {
    I.Bl_Frame = text::rtrim(v.substr(0, 6));
  } else if (key == "DIST_UNITS") {
    I.Dist_Units = text::rtrim(v.substr(0, 4));
  } else if (key == "ANGL_UNITS") {
    I.Angl_Units = text::rtrim(v.substr(0, 4));
  } else if (key == "DET_TYPE") {
    I.Det_Type = text::rtrim(v.substr(0, 30));
    // The kind is 2 unless the type names its own: in "flat ipsd 3" the word is found at 5, the
    // rest from 9 is " 3", and the kind becomes 3. The search is case-sensitive and sees only the
    // 30 characters kept.
    I.Det_Kind = 2;
    if (const auto p = I.Det_Type.find("ipsd"); p != std::string::npos) {
      int kind = 0;
      if (fortran_io::read_list(I.Det_Type.substr(p + 4), {&kind}).status != 0)
        return fail(", reading the type of detector (ipsd)");
      I.Det_Kind = kind;
    }
  } else if (key == "DIST_DET") {
    float d = 0;
    if (!reals(v, {&d, 1})) return fail(", reading the distance sample-detector");
    I.Dist_Det = d;
  } else if (key == "WAVE") {
    float w = 0;
    if (!reals(v, {&w, 1})) return fail(", reading the wavelength");
    I.Wave_Min = I.Wave_Max = wave = w;
    have_wave = true;
  } else if (key == "WAVE_LIMITS") {
    std::array<float, 2> w{};
    if (!reals(v, w)) return fail(", reading the wavelength limits");
    I.Wave_Min = w[0];
    I.Wave_Max = w[1];
    // Limits of 0.8 and 1.6 give 1.2. WAVE and WAVE_LIMITS set the same three values, so the later
    // line wins.
    wave = (w[0] + w[1]) * 0.5f;  // the middle of the band
    have_wave = true;
  } else if (key == "DIM_XY") {
    float hs = 0, vs = 0;
    int hp = 0, vp = 0;
    if (fortran_io::read_list(v, {&hs, &vs, &hp, &vp}).status != 0)
      return fail(", reading the dimensions of the detector");
    I.Horiz_Size = hs;
    I.Vert_Size = vs;
    I.Horiz_Pixels = nh = hp;
    I.Vert_Pixels = nv = vp;
  } else if (key == "GAPS_DET") {
    std::array<float, 2> g{};
    if (!reals(v, g)) return fail(", reading the gaps between anodes and between cathodes");
    I.Anode_Gap = g[0];
    I.Cathode_Gap = g[1];
  } else if (key == "UBMAT") {
    // The rows must be the three lines directly below the keyword, with three values on each.
    for (auto& row : ub) {
      std::string line;
      if (!next(line) || !reals(line, row)) return fail(", reading the UB-matrix");
    }
    have_ub = true;
  } else if (key == "SETTING") {
    std::array<float, 9> e{};
    if (!reals(v, e)) return fail(", reading the setting vectors");
    for (int i = 0; i < 3; ++i) {
      I.E1[static_cast<std::size_t>(i)] = e[static_cast<std::size_t>(i)];
      I.E2[static_cast<std::size_t>(i)] = e[static_cast<std::size_t>(3 + i)];
      I.E3[static_cast<std::size_t>(i)] = e[static_cast<std::size_t>(6 + i)];
    }
    // The vectors become the columns of the matrix. With e2 = (0, 0, 1) and e3 = (0, -1, 0), the
    // second row is (0, 0, -1) and the third (0, 1, 0).
    for (int i = 0; i < 3; ++i)
      setting[static_cast<std::size_t>(i)] = {I.E1[static_cast<std::size_t>(i)], I.E2[static_cast<std::size_t>(i)],
                                              I.E3[static_cast<std::size_t>(i)]};
    have_setting = true;
  } else if (key == "NUM_ANG" || key == "NUM_DISP") {
    const bool ang = key == "NUM_ANG";
    int n = 0;
    // An unreadable count is not an error; the line is passed over and the counts stay as they
    // were.
    if (fortran_io::read_list(v, {&n}).status != 0) return true;
    if (n > (ang ? kMaxAng : kMaxDisp))
      return fail(ang ? ", more than 15 angular motors" : ", more than 10 displacement motors");
    (ang ? I.Num_Ang : I.Num_Disp) = n;
    (ang ? num_ang : num_disp) = n;
  } else if (key == "ANG_LIMITS") {
    if (num_ang == 0) return fail(", Number of angular motors missing!");
    return motors(num_ang, I.Ang_Names, I.Ang_Limits, I.Ang_Offsets, ", reading the angular limits");
  } else if (key == "DISP_LIMITS") {
    if (num_disp == 0) return fail(", Number of displacement motors missing!");
    return motors(num_disp, I.Disp_Names, I.Disp_Limits, I.Disp_Offsets, ", reading the displacement limits");
  } else if (key == "DET_OFF") {
    if (!reals(v, I.Det_Offsets)) return fail(", reading the detector offsets");
  } else if (key == "DET_ALPHAS") {
    // A negative size would turn into a huge one in the conversion to size_t below.
    const int h = std::max(nh, 0), w = std::max(nv, 0);
    I.Alphas.assign(h, w, 0.0f);
    std::vector<float> row(static_cast<std::size_t>(h));
    // One pass for each y, holding the values of all x. A row may run over several lines, but the
    // next row starts on a new line.
    for (int y = 0; y < w; ++y) {
      if (!values_from_lines(row)) return fail(", reading the efficiency of 2D-detector");
      for (int x = 0; x < h; ++x) I.Alphas(x, y) = row[static_cast<std::size_t>(x)];
    }
    have_alphas = true;
  }
  return true;
}

}  // namespace

// Fills Current_Instrm keyword by keyword, then sets the orientation and default efficiencies,
// which depend on the whole file. Failures are reported through the module error. A failed keyword
// returns at once: the values stored before it remain, and Current_Instrm_Set is not touched.
void Read_Current_Instrm(const std::string& File_Name) {
  InstrumentReader r;
  r.name = text::strip(File_Name);
  r.in.open(r.name);
  if (!r.in) return set_error("Error opening the file: " + r.name);
  try {
    auto& I = Current_Instrm;
    // These fields get defaults because a file may omit them; other fields keep their earlier
    // values when their keyword is absent.
    I.Wave_Min = I.Wave_Max = 0.5f;
    I.E1 = {1, 0, 0};
    I.E2 = {0, 1, 0};
    I.E3 = {0, 0, 1};
    I.Ang_Limits = {};
    I.Disp_Limits = {};
    I.Det_Offsets = {};
    std::string line;
    while (r.next(line)) {
      const std::string l = text::ltrim(line, " \t");
      if (l.empty() || l[0] == '!' || l[0] == '#') continue;
      const auto b = l.find_first_of(" \t");
      const std::string key = text::upper(l.substr(0, b));
      const std::string value = b == std::string::npos ? std::string() : l.substr(b + 1);
      if (!r.keyword(key, value)) return;
    }
    r.in.close();
    // Done after the loop because WAVE and SETTING may stand below UBMAT.
    if (r.have_ub) {
      // Without a wavelength in the file the orientation takes the shortest.
      const float wave = r.have_wave ? r.wave : I.Wave_Min;
      if (r.have_setting) {
        Set_Instrm_Orientation(wave, r.ub, &r.setting);
      } else {
        Set_Instrm_UB(wave, r.ub);
      }
    }
    // Ones leave the counts unchanged when Get_Frame_Image multiplies by the efficiencies.
    if (!r.have_alphas && I.Geom.find("Laue") == std::string::npos)
      I.Alphas.assign(std::max(r.nh, 0), std::max(r.nv, 0), 1.0f);
    Current_Instrm_Set = true;
  } catch (const std::exception& e) {
    set_error("Error in file: " + r.name + ", " + e.what());
  }
}

// Copies one frame (1-based) from the flat counts into an nh x nv image, using the detector size
// of the current instrument. Every check comes before Image is assigned, so a refused call leaves
// the caller's image as it was.
void Get_Frame_Image(int Frame, int Code, const SXTAL_Numor_Type& Numor, Matrix<float>& Image,
                     const bool* Apply_Efficiency) {
  const int nh = Current_Instrm.Horiz_Pixels, nv = Current_Instrm.Vert_Pixels;
  if (Frame < 1 || Frame > Numor.Counts.cols())
    return set_error("Frame " + std::to_string(Frame) + " is not among the " + std::to_string(Numor.Counts.cols()) +
                     " frames of the numor");
  // The product is formed in long long, as two large int sizes could overflow.
  if (nh <= 0 || nv <= 0 || static_cast<long long>(nh) * nv > Numor.Counts.rows())
    return set_error("The frame holds " + std::to_string(Numor.Counts.rows()) + " counts for a detector of " +
                     std::to_string(nh) + " x " + std::to_string(nv) + " pixels");
  const bool eff = Apply_Efficiency && *Apply_Efficiency;
  if (eff && (Current_Instrm.Alphas.rows() < nh || Current_Instrm.Alphas.cols() < nv))
    return set_error("The detector efficiencies do not cover the image");
  // An unknown code returns without setting an error.
  if (Code < 1 || Code > 4) return;
  Image.assign(nh, nv, 0.0f);
  const int f = Frame - 1;
  for (int y = 1; y <= nv; ++y) {
    for (int x = 1; x <= nh; ++x) {
      int k;
      switch (Code) {
        // Counts run up y within a column, starting from the last column. For 4 x 3 pixels, x=4,
        // y=1 is count 1 and x=1, y=3 is count 12.
        case 3: k = (nh - x) * nv + y; break;
        // Both axes run backwards: for 4 x 3 pixels, x=4, y=3 is count 1 and x=1, y=1 is count 12.
        case 4: k = (nv - y) * nh + nh - x + 1; break;
        // Codes 1 and 2 share the plain order, x fastest.
        default: k = (y - 1) * nh + x;
      }
      Image(x - 1, y - 1) = Numor.Counts(k - 1, f);
    }
  }
  if (eff)
    for (int y = 0; y < nv; ++y)
      for (int x = 0; x < nh; ++x) Image(x, y) *= Current_Instrm.Alphas(x, y);
}

}  // namespace TELK_Instrument_Data
