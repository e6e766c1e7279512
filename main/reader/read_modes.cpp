// Symmetry-mode blocks of a phase (types +-6): the polarisation vectors
// (V_MODES), the amplitude line with its selection list (A_MODES), the
// optional Max_Amplitude line and the amplitudes, which become phase
// parameters 97 + e of pattern 1.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;

namespace {

// Amplitude e sits in slot 97 + e, so the largest e allowed lands exactly on slot MPAR.
constexpr int max_amplitudes = Run_Model::MPAR - 97;  // 1703

std::string at_line(const Reader& r, int line) {
  return " => Please check your input file " + text::rtrim(r.m.Job_Code) + ".pcr at line: " + I(line, 6) + " !";
}

// Always returns false, so a caller can report and leave in one statement. Without a positive line
// number the line last read is named.
bool line_error(Reader& r, const std::string& what, int line = 0) {
  set_error(100, {" " + what, at_line(r, line > 0 ? line : SU::FindFMT_LineNum)});
  return false;
}

// The whole-word integers of the line after its first two words (the
// keyword and the count), up to a comment.
bool list_values(const std::string& line, std::vector<int>& v) {
  std::string body = line.substr(0, line.find('!'));
  std::istringstream in(body);
  std::string w;
  int k = 0;
  while (in >> w) {
    // Skips the keyword and the count, which read_data has already taken from the same line.
    if (k++ < 2) continue;
    std::size_t used = 0;
    try {
      const long long x = std::stoll(w, &used);
      // stoll stops at the first character that is not a digit, so "3.5" would pass as 3 without
      // the check on `used`. The range check keeps the cast to int exact.
      if (used != w.size() || x < -1000000 || x > 1000000) return false;
      v.push_back(static_cast<int>(x));
    } catch (...) {
      return false;
    }
  }
  return true;
}

// The vectors of a phase after the first take the room of the phase before,
// so that phase must have at least as many (`room` < 0: the first phase).
bool read_vectors(Reader& r, std::vector<Run_Model::Mode_Vector>& out, bool magnetic, int room) {
  std::string key;
  int n = 0;
  if (!read_data(r, "8i", {&key, &n})) return false;
  // A magnetic block may be empty, but an ordinary one needs at least one vector.
  if (n < 0 || (!magnetic && n < 1)) {
    set_error(100, {" Number of vector modes equal to ZERO ! ", at_line(r, SU::FindFMT_LineNum)});
    return false;
  }
  if (room >= 0 && room < n) {
    set_error(100, {" Allocation problem: The first phase must have the highest number of modes! ",
                    " Change the order of phases in order to have N_vector_modes(Phase-1) > N_vector_modes(Phase-n) "});
    return false;
  }
  out.assign(static_cast<std::size_t>(n), {});
  for (int m = 1; m <= n; ++m) {
    auto& v = out[static_cast<std::size_t>(m - 1)];
    if (!read_data(r, "i6cffff", {&v.Nm, &v.Atm, &v.Irrep, &v.V[0], &v.V[1], &v.V[2], &v.Coeff})) {
      add_error_line(SU::FindFMT_Status, magnetic ? " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. # " + I(m, 4)
                                                  : " Is the number of given polarisation vectors correct? Reading pol.vec. # " + I(m, 4));
      return false;
    }
    v.Atm = text::fit(text::strip(v.Atm), 6);
    // Kept so that a wrong mode number, which can only be found once the amplitudes are counted,
    // is reported at the vector's own line.
    v.Line = SU::FindFMT_LineNum;
  }
  return true;
}

// The A_MODES list decoded into one state per amplitude.
bool decode_states(Reader& r, int n, const std::vector<int>& list, std::vector<int>& st) {
  st.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  const bool all_zero = std::all_of(list.begin(), list.end(), [](int v) { return v == 0; });
  // An empty list also counts as all zero, so list[0] is reached only when there is an entry.
  const int E = all_zero ? -3 : list[0];
  if (std::abs(E) < 3) {
    // States past the end of the list stay 0: with n = 4 the list "1 2" gives 1 2 0 0.
    std::copy(list.begin(), list.end(), st.begin());
    return true;
  }
  if (E == n) return std::fill(st.begin(), st.end(), 1), true;
  if (E == -n) return true;
  // From here -1 marks an amplitude that the list does not name.
  std::fill(st.begin(), st.end(), -1);
  if (E < 2) return true;
  if (E + 1 > static_cast<int>(list.size()))
    return line_error(r, "The A_MODES list announces" + I(E, 4) + " entries but holds" +
                             I(static_cast<long long>(list.size()) - 1, 4));
  // With n = 10 the list "3 2 -5 7" gives state 1 to amplitudes 2 and 7, state 0 to amplitude 5
  // and -1 to the rest. A zero entry changes nothing, and a later entry overrides an earlier one
  // for the same amplitude.
  for (int j = 1; j <= E; ++j) {
    const int v = list[static_cast<std::size_t>(j)];
    if (std::abs(v) > n)
      return line_error(r, "The A_MODES list names amplitude" + I(std::abs(v), 5) + " of" + I(n, 5));
    if (v > 0) st[static_cast<std::size_t>(v - 1)] = 1;
    if (v < 0) st[static_cast<std::size_t>(-v - 1)] = 0;
  }
  return true;
}

// The optional Max_Amplitude line; otherwise the line is read again.
bool max_amplitude_line(Reader& r, float& value, bool& given) {
  std::string l;
  const int e = read_whole(r, l, false);
  if (e != 0) {
    whole_line_error("the amplitudes of the symmetry modes");
    return false;
  }
  // The keyword is sought in any case, but only within the first 80 characters.
  const std::string low = text::lower(l.substr(0, 80));
  const auto k = low.find("max_amplitude");
  if (k == std::string::npos) {
    given = false;
    step_back(r);
    return true;
  }
  consume(r, l);
  given = true;
  // The limit stays 2.0 when the keyword is not followed by a readable number. The number is read
  // into a local first, so a failed reading cannot disturb the default.
  value = 2.0f;
  float v = 0.0f;
  if (free_read(low.substr(k + 13), {&v})) value = v;
  return true;
}

// Reads `count` amplitudes numbered from first + 1. The caller must already have reserved the
// slots and sized Further_Name up to first + count, as both are written by index.
bool read_amplitudes(Reader& r, int n, int first, int count, Run_Model::Phase_Record& ph,
                     Run_Model::Slot_Table& slots, bool magnetic) {
  for (int i = 1; i <= count; ++i) {
    const int e = first + i;
    if (e > max_amplitudes) {
      set_error(100, {" Too many amplitudes ! Maximum number: " + I(max_amplitudes, 5),
                      at_line(r, SU::FindFMT_LineNum + 1)});
      return false;
    }
    std::string name;
    float value = 0.0f, code = 0.0f;
    if (!read_data(r, "eff", {&name, &value, &code})) {
      add_error_line(SU::FindFMT_Status, magnetic ? " Is the number of given magnetic amplitudes correct? Reading amplitude # " + I(i, 4)
                                                  : " Is the number of given amplitudes correct? Reading amplitude # " + I(i, 4));
      return false;
    }
    ph.Further_Name[static_cast<std::size_t>(e - 1)] = text::strip(name);
    slots.Par(97 + e) = value;
    slots.Code(97 + e) = code;
    // One magnetic amplitude with both a value and a code that are not near zero is enough to set
    // the mark for the whole phase.
    if (magnetic && std::abs(value) > 0.001f && std::abs(code) > 0.001f) ph.Modes.Mag_Refined = -1;
  }
  (void)n;
  return true;
}

}  // namespace

// Takes the blocks in file order: vectors, the A_MODES line, the optional maximum and the
// amplitudes; type -6 adds a magnetic set of vectors and amplitudes. Phases must be read in
// ascending order, because the vector counts of the phase before limit those of this one.
bool Read_Mode_Blocks(Reader& r, int n) {
  auto& ph = r.m.Phase(n);
  auto& md = ph.Modes;
  md = Run_Model::Mode_Description{};
  const bool magnetic = ph.Jbt == -6;
  const Run_Model::Mode_Description* before = n > 1 ? &r.m.Phase(n - 1).Modes : nullptr;
  if (!read_vectors(r, md.Vectors, false, before ? static_cast<int>(before->Vectors.size()) : -1)) return false;
  if (magnetic && !read_vectors(r, md.Mag_Vectors, true, before ? static_cast<int>(before->Mag_Vectors.size()) : -1))
    return false;

  std::string key;
  int N = 0;
  if (!read_data(r, "8i", {&key, &N})) return false;
  // Saved now because later readings move the line counter, and the check of the vectors at the
  // end still refers to this line.
  const int amp_line = SU::FindFMT_LineNum;
  if (N < 0) return line_error(r, "Negative number of mode amplitudes:" + I(N, 6));
  if (N > max_amplitudes)
    return line_error(r, "Too many amplitudes ! Maximum number: " + I(max_amplitudes, 5));
  std::vector<int> list;
  if (!list_values(r.line, list)) return line_error(r, "The A_MODES list holds a value that is not an integer");
  // The line holds at most min(N, 100) switches; values past them are not read.
  if (static_cast<int>(list.size()) > std::min(std::max(N, 0), 100)) list.resize(static_cast<std::size_t>(std::min(std::max(N, 0), 100)));
  // With no amplitudes the list is not decoded and States stays as the reset left it.
  if (N >= 1 && !decode_states(r, N, list, md.States)) return false;
  md.N_Amp = N;
  ph.Furth = N;
  if (!max_amplitude_line(r, ph.Max_Amplitude, ph.Max_Amplitude_Given)) return false;
  auto& slots = r.m.In_Pattern(n, 1).Slots;
  // Must come before read_amplitudes, which writes slots 98 to 97 + N.
  slots.Reserve(97 + N);
  ph.Further_Name.assign(static_cast<std::size_t>(N), std::string());
  if (!read_amplitudes(r, n, 0, N, ph, slots, false)) return false;

  if (magnetic) {
    int M = 0;
    if (!read_data(r, "8i", {&key, &M})) return false;
    if (M < 0) return line_error(r, "Negative number of magnetic mode amplitudes:" + I(M, 6));
    // Both sets share one run of slots, so the limit applies to their sum: 1700 ordinary and 4
    // magnetic amplitudes are refused.
    if (N + M > max_amplitudes) {
      set_error(100, {" Too many amplitudes ! Maximum number: " + I(max_amplitudes, 5), at_line(r, SU::FindFMT_LineNum)});
      return false;
    }
    md.N_Mag_Amp = M;
    ph.Furth = N + M;
    if (!max_amplitude_line(r, md.Max_Mag_Amplitude, md.Max_Mag_Amplitude_Given)) return false;
    slots.Reserve(97 + N + M);
    // resize rather than assign, so that the N names already read survive.
    ph.Further_Name.resize(static_cast<std::size_t>(N + M));
    // Magnetic amplitudes are numbered on from N: with N = 4 the first is number 5 and goes to
    // slot 102.
    if (!read_amplitudes(r, n, N, M, ph, slots, true)) return false;
  }
  ph.Last_Par_Slot = 97 + ph.Furth;

  // Every vector scales an amplitude of its block.
  for (const auto& v : md.Vectors)
    if (v.Nm < 1 || v.Nm > N)
      return line_error(r, "The polarisation vector of atom " + text::strip(v.Atm) + " names mode" + I(v.Nm, 5) +
                               " but the phase has" + I(N, 5) + " amplitudes (A_MODES at line" + I(amp_line, 6) + ")",
                        v.Line);
  // Magnetic mode numbers count from 1 within their own block, so they are compared with N_Mag_Amp
  // and not with the total.
  for (const auto& v : md.Mag_Vectors)
    if (v.Nm < 1 || v.Nm > md.N_Mag_Amp)
      return line_error(r, "The magnetic basis vector of atom " + text::strip(v.Atm) + " names mode" + I(v.Nm, 5) +
                               " but the phase has" + I(md.N_Mag_Amp, 5) + " magnetic amplitudes",
                        v.Line);
  return true;
}

}  // namespace Pcr_Reader::detail
