// The simulation modes and their pattern files.
#include <cmath>
#include <cstdio>
#include <ostream>

#include "lib/maths/random/random_deviates.h"
#include "platform/os.h"
#include "tools/stacking-faults/strafex.h"

namespace Strafex {

namespace {

// A failure is reported on run.out and returned as false; clearing run.Run_Ok is left to the
// caller.
bool write_file(Run& run, const std::string& name, const std::string& text) {
  std::string error;
  if (platform::replace_file(name, text, &error)) return true;
  *run.out << " => ERROR writing " << name << ": " << error << '\n';
  return false;
}

}  // namespace

std::string Powder_File_Text(const std::string& name, float th2_min, float step, float th2_max,
                             const std::vector<float>& values) {
  std::string t = " ! " + name + "\n";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12.4f%12.4f%12.4f\n", th2_min, step, th2_max);
  t += buf;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%14.2f", values[i]);
    t += buf;
    // Joining the two tests gives one line break where a full row is also the last: 16 values make
    // two rows, with no blank third.
    if (i % 8 == 7 || i + 1 == values.size()) t += '\n';
  }
  return t;
}

void Simulate_Powder(Run& run) {
  auto& e = run.engine;
  auto& m = run.model;
  *run.out << " => Calculating powder diffraction pattern\n";
  const std::string name = Output_File(run, ".dat");
  bool ok = true;
  // The engine has to finish first, since the point count, the intensities and the angular step
  // used below are read from its state.
  Strafex_Engine::GOSPEC(e, run.Input_File, name, ok);
  if (!ok) {
    run.Run_Ok = false;
    return;
  }
  // The engine's count: it may have enlarged the step to fit its arrays.
  const int n = e.n_points;
  std::string seeds;
  for (int s : TELK_Random_Deviates::get_random_seeds()) seeds += " " + std::to_string(s);
  run.listing << " => Seeds of the counting noise:" << seeds << '\n';
  std::vector<float> values(n);
  for (int i = 0; i < n; ++i) {
    // The noise-free count is the mean of a Poisson draw, so the file holds whole counts.
    // Background 100, scale 2 and intensity 50 give a mean of 200.
    const double mean = m.Bckg_Level + m.Scale_Factor * e.brd_spc[i];
    int deviate = 0;
    TELK_Random_Deviates::random_Poisson(static_cast<float>(mean), deviate);
    values[i] = static_cast<float>(deviate);
  }
  // The engine steps in theta and in radians, the file in 2theta and degrees: d_theta 0.0001
  // becomes about 0.01146. A single point has no spacing, so the model's own step and upper limit
  // go into the header.
  const float step = n > 1 ? static_cast<float>(2.0 * e.d_theta * e.rad_to_deg) : m.Step_Deg;
  // Derived from the real step and count so that the header agrees with the number of values: from
  // 10 in steps of 0.02, 4501 points end at 100.
  const float last = static_cast<float>(m.Th2_Min_Deg + step * (n - 1));
  *run.out << " => Writing the calculated Powder Pattern file: " << name << '\n';
  if (!write_file(run, name, Powder_File_Text(name, m.Th2_Min_Deg, step, n > 1 ? last : m.Th2_Max_Deg, values)))
    run.Run_Ok = false;
}

void Simulate_Streak(Run& run) {
  auto& e = run.engine;
  auto& m = run.model;
  *run.out << " => Calculating intensity along a streak\n";
  const std::string name = Output_File(run, ".dat");
  bool ok = true;
  Strafex_Engine::CALC_BROADENED_SPECTRUM(e, run.Input_File, name, ok);
  if (!ok) {
    run.Run_Ok = false;
    return;
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "! Title:  Streak: (%3d,%3d )  ", m.h_streak[0], m.k_streak[0]);
  std::string t = buf + m.Title + "\n";
  t += "! Legend_X  Reciprocal Lattice Units (r.l.u.)\n";
  t += "! Legend_Y  Log(Intensity) (arb. units)\n";
  t += "! Scattering variable: r.l.u.\n";
  std::snprintf(buf, sizeof buf, "     h = %4d  k = %4d", m.h_streak[0], m.k_streak[0]);
  t += "! " + name + buf + "\n";
  std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f\n", m.l0_streak[0], m.dl_streak[0], m.l1_streak[0]);
  t += buf;
  const int n = m.N_Points;
  for (int i = 0; i < n; ++i) {
    const double src = m.Unbroaden ? e.spec[i] : e.brd_spc[i];
    // The floor of 13 equals log10(1e-7) + 20, so the curve stays continuous there and a zero
    // intensity never reaches the logarithm.
    const double v = m.Logarithm ? (src >= 1e-7 ? std::log10(src) + 20.0 : 13.0) : 100000.0 * src;
    std::snprintf(buf, sizeof buf, "%16.5f", v);
    t += buf;
    if (i % 8 == 7 || i + 1 == n) t += '\n';
  }
  *run.out << " => Writing the STREAK calculated pattern file: " << name << '\n';
  if (!write_file(run, name, t)) run.Run_Ok = false;
}

void Simulate_Sadp(Run& run) {
  std::string name;
  bool ok = true;
  // No text is built or written here after the engine call; just its ok flag is carried over to
  // Run_Ok.
  Strafex_Engine::OPEN_SADP_FILE(run.engine, run.Input_File, name, ok);
  if (!ok) run.Run_Ok = false;
}

}  // namespace Strafex
