// Numor records, their lists and the current orientation.
#include "lib/io/instrument_data/instrument_data.h"

#include <cmath>

#include "lib/io/instrument_data/instrument_data_detail.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Instrument_Data {

// One state for the whole module: a later error overwrites an earlier one, so it should be read
// right after the call concerned.
bool Err_Instrument_Data = false;
std::string Err_Instrument_Data_Mess;

Diffractometer_Type Current_Instrm;
bool Current_Instrm_Set = false;
Orientation_Type Current_Orient;

void Init_Err_Instrument_Data() {
  Err_Instrument_Data = false;
  // The cleared message is a single blank, not an empty string, so success is to be tested with
  // the flag.
  Err_Instrument_Data_Mess = " ";
}

namespace detail {

void set_error(const std::string& m) {
  Err_Instrument_Data = true;
  Err_Instrument_Data_Mess = m.substr(0, 150);
}

// Longer lines are cut, but shorter ones are not padded, so code that takes fixed columns must
// allow for a short line. On false, lines is empty.
bool read_numor_lines(const std::string& filename, std::vector<std::string>& lines) {
  lines.clear();
  int n = 0;
  TELK_String_Utilities::Number_Lines(filename, n);
  if (n <= 0) return false;
  lines.assign(static_cast<std::size_t>(n), std::string());
  TELK_String_Utilities::Reading_Lines(filename, n, lines);
  for (auto& l : lines)
    if (l.size() > kNumorLineLength) l.resize(kNumorLineLength);
  return true;
}

// Both numbers count from 1. An absent block k gives {0, 0}, but t is not checked and must lie in
// 1 to 7.
std::array<int, 2> block(int t, int k) {
  const auto& v = Block_Pos[static_cast<std::size_t>(t - 1)];
  if (k < 1 || k > static_cast<int>(v.size())) return {0, 0};
  return v[static_cast<std::size_t>(k - 1)];
}

// Works because real header lines are numbered from 1, which leaves 0 free to mean absent.
bool has_block(int t, int k) { return block(t, k)[0] > 0; }

std::string numor6(int numor) { return fortran_io::write_I(numor, 6, 6); }

}  // namespace detail

namespace {

using detail::set_error;

// Serves both record types through their common member names. The sizes are stored as given even
// when a matrix stays empty, so code that indexes Counts must make sure it was allocated.
template <class Numor>
void allocate_frames(Numor& num, int Num_Pixels, int Num_Angles, int Num_Frames) {
  num.Num_Angles = Num_Angles;
  num.Num_Pixels = Num_Pixels;
  num.Num_Frames = Num_Frames;
  num.Per_Frame_Values = Matrix<float>();
  num.Counts = Matrix<float>();
  // Without frames both matrices stay empty; otherwise each depends on its own row count, so a
  // record can have counts but no per-frame values.
  if (Num_Frames > 0) {
    if (Num_Angles > 0) num.Per_Frame_Values.assign(Num_Angles, Num_Frames, 0.0f);
    if (Num_Pixels > 0) num.Counts.assign(Num_Pixels, Num_Frames, 0.0f);
  }
}

}  // namespace

void Init_Powder_Numor(Powder_Numor_Type& num, int npix, int nang, int nframes) {
  // Assigning a fresh record wipes every field, so the sizes can only be set afterwards.
  num = Powder_Numor_Type{};
  allocate_frames(num, npix, nang, nframes);
}

void Init_SXTAL_Numor(SXTAL_Numor_Type& num, int npix, int nang, int nframes) {
  num = SXTAL_Numor_Type{};
  allocate_frames(num, npix, nang, nframes);
}

void Allocate_Powder_Numors(int N, int Num_Pixels, int Num_Angles, int Num_Frames,
                            std::vector<Powder_Numor_Type>& List) {
  List.clear();
  // A negative N counts as 0, since converting it directly to an unsigned size would ask for a
  // huge list.
  List.resize(static_cast<std::size_t>(N > 0 ? N : 0));
  for (auto& n : List) Init_Powder_Numor(n, Num_Pixels, Num_Angles, Num_Frames);
}

void Allocate_SXTAL_Numors(int N, int Num_Pixels, int Num_Angles, int Num_Frames,
                           std::vector<SXTAL_Numor_Type>& List) {
  List.clear();
  List.resize(static_cast<std::size_t>(N > 0 ? N : 0));
  for (auto& n : List) Init_SXTAL_Numor(n, Num_Pixels, Num_Angles, Num_Frames);
}

void Set_Instrm_Orientation(float Wave, const Mat3& UB, const Mat3* Setting) {
  Mat3 M = UB;
  if (Setting) {
    Current_Orient.Setting = *Setting;
    // The setting multiplies from the left; the order matters because matrix products do not
    // commute.
    M = TELK_Math_3D::mat_mul(*Setting, UB);
  } else {
    Current_Orient.Setting = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  }
  // Testing the product catches a singular UB and a singular setting alike. A refused call leaves
  // the wave, UB and UB_Inv of the earlier orientation in place.
  if (std::fabs(TELK_Math_3D::Determ_A_R(M)) < 1.0e-5f) {
    set_error("Singular UB or Setting Matrix");
    return;
  }
  Current_Orient.Orient_Set = true;
  Current_Orient.Wave = Wave;
  Current_Orient.UB = M;
  // Inverted from the same M that is stored as UB; the two must change together.
  Current_Orient.UB_Inv = TELK_Math_3D::Invert_sp(M);
}

void Set_Instrm_UB(float Wave, const Mat3& UB) { Set_Instrm_Orientation(Wave, UB, nullptr); }

}  // namespace TELK_Instrument_Data
