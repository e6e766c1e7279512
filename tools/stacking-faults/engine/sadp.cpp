// Selected-area diffraction patterns: one plane of reciprocal space through
// the stacking axis, integrated over steps of l, as a raw big-endian image.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_F;
using fortran_io::write_G;
using fortran_io::write_I;

namespace {

// Squared reciprocal length of one index step along each view: (h,0), (0,k), (h,h) and (h,-h). The
// default of 0.0 would be a divisor in GETSAD, which therefore rejects views outside 1 to 4 before
// calling this.
double plane_q(const Engine& e, int plane) {
  switch (plane) {
    case 1: return e.rcp_aa;
    case 2: return e.rcp_bb;
    case 3: return e.rcp_aa + e.rcp_bb + e.rcp_ab;
    case 4: return e.rcp_aa + e.rcp_bb - e.rcp_ab;
    default: return 0.0;
  }
}

std::string cut(const std::string& s) { return s.substr(0, TELK_String_Utilities::Length_To_Blank(s)); }

}  // namespace

// Fills e.spec row by row, one row per in-plane index, then derives e.sadp_scale from its peaks.
// Both l_upper and hk_lim are results as well: WRTSAD_Image needs the values left here. ok is only
// ever cleared, so the caller must pass it in as true.
void GETSAD(Engine& e, const Integrator& integrator, int i_plane, double& l_upper, int& hk_lim,
            const std::string& input_name, bool& ok) {
  auto& o = *e.out;
  const double Q = e.rcp_cc * l_upper * l_upper;
  if (Q <= 0.0) {
    o << " ERROR: Illegal value in GETSAD: 1/d**2 = " << write_G(Q, 12, 5) << '\n';
    ok = false;
    return;
  }
  // With 1/d = 2 sin(theta) / lambda, 4 / lambda**2 is the largest 1/d**2 that can diffract. The
  // bound is pulled back to just below it.
  if (Q > 4.0 / (e.lambda * e.lambda)) {
    o << " Upper bound exceeds 180 degrees!\n";
    l_upper = 2.0 / (e.lambda * std::sqrt(e.rcp_cc)) - 1e-10;
    o << " Upper bound reduced to " << write_G(l_upper, 12, 5) << '\n';
  }
  if (i_plane < 1 || i_plane > 4) {
    o << " ERROR: Illegal view value in GETSAD" << write_I(i_plane, 3) << '\n';
    ok = false;
    return;
  }
  // The in-plane index that lies as far from the origin as l_upper does. If rcp_cc is 4 times the
  // plane's value and l_upper is 10, hk_lim becomes 20.
  hk_lim = static_cast<int>(std::sqrt(e.rcp_cc / plane_q(e, i_plane)) * l_upper);
  const double dl = l_upper * 0.0078125;
  // Half a step comes off so that the steps are centred on multiples of dl. For l_upper = 128, dl
  // is 1 and l_upper becomes 127.5: the full row runs over centres -127 to 127 in 255 steps, the
  // mirrored row over centres 0 to 127 in 128 steps.
  l_upper -= dl / 2.0;
  e.sadp_size = e.l_mirror ? 128 : 256;
  const double l_start = e.l_mirror ? -dl / 2.0 : -l_upper;
  // Keeps whole rows within e.spec: 1562 rows of 128 and 781 rows of 256 both take 199936 entries.
  if (static_cast<long>(hk_lim + 1) * e.sadp_size > MAX_SPEC) hk_lim = e.l_mirror ? 1561 : 780;
  // Progress is listed every m steps. l_upper / dl is 127.5 by now, so m is nint(6.375) = 6.
  const long long m = std::max<long long>(1, nint_half_away(l_upper / (20.0 * dl)));
  const int steps = e.l_mirror ? 128 : 255;
  int cnt = 0, origin = -1;
  const double limit = 4.0 / (e.lambda * e.lambda);
  for (int i = 0; i <= hk_lim; ++i) {
    const int h = i_plane == 2 ? 0 : i;
    const int k = i_plane == 1 ? 0 : i_plane == 2 ? i : i_plane == 3 ? i : -i;
    o << " h = " << write_I(h, 3) << " k = " << write_I(k, 3) << "          '" << cut(input_name) << "'\n";
    Row_Preparation(e, h, k);
    // A full row has 255 steps, so a leading zero pads it to 256 entries and puts l = 0 at entry
    // 128, counted from 0.
    if (!e.l_mirror) e.spec[cnt++] = 0.0;
    for (int j = 0; j < steps; ++j) {
      const double l = l_start + j * dl, l_end = l + dl;
      double v = 0.0;
      // The step around the origin is not integrated. Its slot is remembered and filled from its
      // neighbours after the loops, when both of them are known.
      if (i == 0 && std::fabs(l_end) <= dl + 1e-10) {
        origin = cnt;
      } else if (Q2_Of(e, h, k, l_end) > limit) {
        v = 0.0;
      } else {
        bool iok = true;
        v = integrator(h, k, l, l_end, iok);
        if (!iok) {
          o << " ERROR in GETSAD at h = " << write_I(h, 3) << ", k = " << write_I(k, 3) << ", l = " << write_F(l, 10, 5)
            << '\n';
          ok = false;
          return;
        }
        // Polarisation factor (1 + cos(2 theta)**2) / 2, taken at the middle of the step. For s =
        // 0.5, theta is 30 degrees and the factor 0.625. The min keeps asin defined when the
        // middle lies slightly beyond the limit that was tested at l_end.
        if (e.radiation_type == X_RAY) {
          const double s = 0.5 * e.lambda * std::sqrt(Q2_Of(e, h, k, l + dl / 2.0));
          const double c = std::cos(2.0 * std::asin(std::min(1.0, s)));
          v *= 0.5 * (1.0 + c * c);
        }
      }
      if (cnt >= MAX_SPEC) {
        o << " ERROR in GETSAD: spectrum array overflow at h = " << write_I(h, 3) << ", k = " << write_I(k, 3)
          << ", l = " << write_F(l, 10, 5) << '\n';
        ok = false;
        return;
      }
      e.spec[cnt++] = v;
      if (j % m == 0) {
        if (e.loglin == 0)
          o << " l = " << write_G(l, 12, 5) << " log(intensity) = " << write_G(1.0 + v > 0.0 ? std::log(1.0 + v) : 0.0, 12, 5)
            << '\n';
        else
          o << " l = " << write_G(l, 12, 5) << " intensity = " << write_G(v, 12, 5) << '\n';
      }
    }
  }
  if (cnt < 2) {
    o << " Error in GETSAD: loop counter is too small. cnt = " << write_I(cnt, 3) << '\n';
    ok = false;
    return;
  }
  // The factor 1.0001 lifts a positive origin just above its neighbours, so the strict comparisons
  // of the peak search below still see a maximum there.
  if (origin >= 0) {
    if (e.l_mirror) e.spec[origin] = 1.0001 * e.spec[origin + 1];
    else e.spec[origin] = 1.0001 * std::max(e.spec[origin - 1], e.spec[origin + 1]);
  }
  const int size = e.sadp_size;
  // The logarithm replaces the intensities in place, so both the peak search and WRTSAD_Image work
  // on the converted values. Adding 1 maps zero intensity to zero.
  if (e.loglin == 0)
    for (int q = 0; q < (hk_lim + 1) * size; ++q) e.spec[q] = 1.0 + e.spec[q] > 0.0 ? std::log(1.0 + e.spec[q]) : 0.0;
  // Finds the two highest local maxima. Peaks of 50, 900 and 200 leave largest = 900 and second =
  // 200. The linear scale uses the second, so the strongest peak saturates instead of darkening
  // the rest; the logarithmic scale uses the largest.
  double largest = 0.0, second = 0.0;
  for (int i = 0; i <= hk_lim; ++i) {
    const double* r = &e.spec[static_cast<std::size_t>(i) * size];
    for (int q = 0; q < size - 1; ++q) {
      const bool cand = q == 0 ? r[0] > r[1] : (r[q] > r[q - 1] && r[q] > r[q + 1]);
      if (i == 0 && e.l_mirror && q == 0) {
        largest = std::max(largest, r[0]);
        continue;
      }
      if (!cand) continue;
      if (r[q] > largest) {
        second = largest;
        largest = r[q];
      } else {
        second = std::max(second, r[q]);
      }
    }
  }
  const double peak = e.loglin == 0 ? largest : second;
  if (peak <= 0.0) {
    o << " ERROR in intensity scaling in GETSAD. 'SCALE FACTOR' = " << write_G(peak, 12, 5) << '\n';
    ok = false;
    return;
  }
  // Maps the chosen peak to (sadp_max - 1) * brightness. Anything that ends up above sadp_max is
  // clipped when the image is built.
  e.sadp_scale = (e.sadp_max - 1) * e.brightness / peak;
}

std::vector<unsigned char> WRTSAD_Image(Engine& e, double l_upper, int hk_lim) {
  // Pixels per in-plane index, chosen so that both axes share one scale in reciprocal length.
  const double S = (128.0 / l_upper) * std::sqrt(plane_q(e, e.i_plane) / e.rcp_cc);
  const int size = e.sadp_size;
  std::vector<unsigned char> bytes;
  bytes.reserve(256 * 256 * 2);
  auto value = [&](int i, int entry) {
    // Entries count from 1 here. Entry 0 stands for a blank, which gives empty lines and missing
    // left halves.
    if (entry < 1 || entry > size) return 0.0;
    return std::min(e.spec[static_cast<std::size_t>(i) * size + entry - 1] * e.sadp_scale, static_cast<double>(e.sadp_max));
  };
  auto line = [&](int right, int left) {
    double buf[257] = {};
    for (int i = 0; i <= hk_lim; ++i) {
      // Column 129 is the centre. Offsets up to 127 reach columns 2 to 256, so column 1 stays
      // zero, and larger offsets would run past buf.
      const long long p = nint_half_away(i * S);
      if (p > 127) continue;
      buf[129 + p] = value(i, right);
      buf[129 - p] = value(i, left);
    }
    for (int c = 1; c <= 256; ++c) {
      const long long v = std::max(0LL, nint_half_away(buf[c]));
      if (e.sadp_bits == 16) {
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
      } else {
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
      }
    }
  };
  if (!e.l_mirror) {
    // The left half shows the point (-h, -l): the step centred on -l.
    for (int k = 0; k < 256; ++k) {
      const int r = 256 - k;
      line(r, r >= 2 ? 258 - r : 0);
    }
  } else {
    // Entry 1 is l = 0 and is drawn once: 128 lines down to it, 127 after it and a blank one make
    // 256. The origin falls on the same line as in the full layout.
    for (int r = 128; r >= 1; --r) line(r, r);
    for (int r = 2; r <= 128; ++r) line(r, r);
    line(0, 0);
  }
  return bytes;
}

void WRTSAD(Engine& e, const std::string& output_name, double l_upper, int hk_lim, bool& ok) {
  auto& o = *e.out;
  o << " Writing SADP data to file '" << cut(output_name) << "'. . .\n";
  const auto bytes = WRTSAD_Image(e, l_upper, hk_lim);
  std::string err;
  const bool w = platform::replace_file(
      output_name,
      [&](std::ostream& f) {
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(f);
      },
      &err);
  if (!w) {
    o << " ERROR: problems writing to binary SADP file.\n";
    if (!err.empty()) o << " " << err << '\n';
    ok = false;
    return;
  }
  o << ' ' << write_I(256, 4) << " x " << write_I(256, 4) << " pixels: " << write_I(e.sadp_bits, 2) << " bits deep.\n";
  o << "  (Caution: Because of a compiler-dependent issue\n";
  o << "   the true image width in pixels is found by\n";
  if (e.sadp_bits == 16) o << "   dividing the file size in bytes by 512.\n   The byte-order is big-endian.)\n";
  else o << "   dividing the file size in bytes by 256.)\n";
}

void OPEN_SADP_FILE(Engine& e, const std::string& input_name, std::string& output_name, bool& ok) {
  if (e.replace_files) MAKE_OUT_FILENAME(e, input_name, output_name, ".sadp", ok, true);
  else output_name = text::rtrim(e.out_base_name) + ".sadp";
  if (!ok) return;
  *e.out << " \n";
  // sadp_max has to be set before GETSAD, which scales by it, and before the image is clipped to
  // it.
  if (e.sadp_bits == 16) {
    *e.out << " File will be saved in unsigned 16-bit format.\n";
    e.sadp_max = 32767;
  } else {
    *e.out << " File will be saved in unsigned 8-bit format.\n";
    e.sadp_max = 255;
  }
  // The pattern is computed and scaled first, so a failure leaves no file.
  int hk_lim = 0;
  // e.l_upper is passed by reference and comes back half a step lower, so a further call would
  // start from the reduced bound.
  GETSAD(e, Adaptive(e), e.i_plane, e.l_upper, hk_lim, input_name, ok);
  if (ok) WRTSAD(e, output_name, e.l_upper, hk_lim, ok);
}

// Gaussian broadening of the first n points, with sigma counted in points. Values are first capped
// at sadp_max, except when sigma is zero and the line is left untouched.
void SMUDGE(Engine& e, std::vector<double>& line, int n, double sigma, bool& ok) {
  if (sigma == 0.0) return;
  n = std::min<int>(n, static_cast<int>(line.size()));
  std::vector<double> copy(line.begin(), line.begin() + n);
  for (double& v : copy) v = std::min(v, static_cast<double>(e.sadp_max));
  std::fill(line.begin(), line.begin() + n, 0.0);
  // The kernel is cut at five sigma. For sigma = 1, M is 5 and norm comes to about 2.5066; for
  // sigma = 0.05, M is 0 and the capped line is returned.
  const long long M = std::min<long long>(nint_half_away(5.0 * sigma), n);
  if (M < 0) return;
  std::vector<double> w(M + 1);
  double norm = 1.0;
  for (long long t = 1; t <= M; ++t) {
    w[t] = std::exp(-static_cast<double>(t * t) / (2.0 * sigma * sigma));
    norm += 2.0 * w[t];
  }
  if (norm == 0.0) {
    *e.out << " => ERROR in SMUDGE: Zero normalization constant.\n";
    ok = false;
    return;
  }
  for (int x = 0; x < n; ++x) {
    double s = copy[x];
    for (long long t = 1; t <= M; ++t) {
      // Neighbours outside the line count as zero while norm stays the same, so points near the
      // ends lose some intensity.
      if (x - t >= 0) s += w[t] * copy[x - t];
      if (x + t < n) s += w[t] * copy[x + t];
    }
    line[x] = s / norm;
  }
}

}  // namespace Strafex_Engine
