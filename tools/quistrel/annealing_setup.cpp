// Conditions block, state vectors, their checks, the seed and the limits.
#include <chrono>
#include <cmath>

#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/quistrel/annealing.h"

namespace TELK_Simulated_Annealing {

// Turns the SIM_ANN block of the input and a parameter description into the conditions and state
// vectors of an annealing run, and supplies its seeding and range limits. Reading and set-up fill
// their output; the checks then replace unusable settings by defaults or refuse the run. Failures
// go to the shared flag and message, not to a return value. A check that passes clears both, so a
// caller has to look at the flag after reading and set-up, before it calls the check.
bool Annealing_Error = false;
std::string Annealing_Error_Message;
int Seed_Used = 0;

namespace {

void fail(const std::string& m) {
  Annealing_Error = true;
  Annealing_Error_Message = m.substr(0, 150);
}

// Columns a..b (1-based, inclusive) of s; empty past its end.
std::string cols(const std::string& s, std::size_t a, std::size_t b) {
  // Short lines give less text instead of an exception: for a 10-character line, columns 8..80
  // become substr(7, 3). The start a must be at least 1, since a - 1 is unsigned.
  if (a > s.size()) return {};
  return s.substr(a - 1, std::min(b, s.size()) - a + 1);
}

std::string right_adjusted(const std::string& name) {
  const std::string t = text::rtrim(text::fit(name, 15));
  return std::string(15 - t.size(), ' ') + t;
}

const char* kTemparm =
    " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps num_therm)";
const char* kAlgor =
    " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  nm_cycl   num_therm)";

}  // namespace

// Resets c, finds the first line that starts with SIM_ANN and reads the keywords below it, in any
// order. Keys are compared as exactly seven upper-case characters. TEMPARM and ALGOR_T must both
// be read; the others are optional and do not raise an error.
void Read_Annealing_Conditions(const TELK_Structure_Files::Line_List_Type& file_list, Annealing_Conditions& c) {
  c = Annealing_Conditions{};
  const auto& L = file_list.line;
  const int n = std::min<int>(file_list.nlines, static_cast<int>(L.size()));
  int start = -1;
  for (int i = 0; i < n && start < 0; ++i)
    if (L[static_cast<std::size_t>(i)].compare(0, 7, "SIM_ANN") == 0) start = i;
  if (start < 0) {
    fail(" => No Simulated Annealing conditions in input file ");
    return;
  }
  bool temparm = false, algor = false;
  for (int i = start + 1; i < n; ++i) {
    const std::string buf = L[static_cast<std::size_t>(i)].substr(0, 80);
    const std::string key = buf.substr(0, 7);
    if (key == "COSTNAM") {
      const auto bang = buf.find('!');
      // bang counts from 0 and cols from 1, so column bang is the character just before the '!'.
      // With the '!' at index 11, columns 8 to 11 are taken.
      const std::string t = bang == std::string::npos ? cols(buf, 8, 80) : cols(buf, 8, bang);
      c.cost_name = text::rtrim(text::ltrim(t)).substr(0, 60);
    } else if (key == "THRESHO") {
      if (fortran_io::read_list(cols(buf, 10, 80), {&c.cost_thresh}).status != 0) c.cost_thresh = 25.0f;
    } else if (key == "TEMPARM") {
      // An unreadable required line ends the scan before its flag is set; the tests after the loop
      // turn a flag that is still false into the error.
      if (fortran_io::read_list(cols(buf, 8, 80), {&c.T_ini, &c.anneal, &c.num_temps}).status != 0) break;
      temparm = true;
    } else if (key == "ALGOR_T") {
      if (fortran_io::read_list(cols(buf, 8, 80), {&c.nalgor, &c.num_conf, &c.nm_cycl, &c.num_therm, &c.min_acc})
              .status != 0)
        break;
      algor = true;
    } else if (key == "SEEDVAL") {
      if (fortran_io::read_list(cols(buf, 8, 80), {&c.seed_val}).status != 0) c.seed_val = 0;
    } else if (key == "INITCON") {
      if (text::ltrim(cols(buf, 8, 80)).substr(0, 3) != "RAN") c.init_conf = 1;
    }
  }
  if (!temparm)
    fail(kTemparm);
  else if (!algor)
    fail(kAlgor);
}

namespace {

template <class V>
bool setup_common(const Parameter_Description& p, V& v) {
  // Tested before v is reset, so a refused description leaves v as it was.
  if (p.npar > Max_Par) {
    fail(" => Too many parameters! Simulated Anneling module limited to " + fortran_io::write_I(Max_Par, 4) +
         " parameters");
    return false;
  }
  v = V{};
  v.Code.fill(1);
  v.npar = p.npar;
  for (int i = 0; i < p.npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    v.BCond[k] = p.bcond[k];
    v.Low_lim[k] = p.limits[k][0];
    v.High_Lim[k] = p.limits[k][1];
    v.BestConf[k] = p.values[k];
    v.Name[k] = right_adjusted(p.names[k]);
    if (!p.codes.empty()) v.Code[k] = p.codes[k];
  }
  return true;
}

template <class V>
void check_common(Annealing_Conditions& c, V& v) {
  if (v.npar == 0) {
    fail(" Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
    return;
  }
  if (c.nm_cycl <= 1) {
    fail(" Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL");
    return;
  }
  // At least one cycle must follow thermalisation: nm_cycl=20 with num_therm=20 is refused,
  // num_therm=19 passes. A negative num_therm passes here and becomes 0 below.
  if (c.num_therm >= c.nm_cycl) {
    fail(" Thermalization cycles leave no statistics cycle: PROVIDE num_therm < nm_cycl (num_therm=" +
         std::to_string(c.num_therm) + ", nm_cycl=" + std::to_string(c.nm_cycl) + ")");
    return;
  }
  Annealing_Error = false;
  Annealing_Error_Message.clear();
  if (c.num_temps <= 0) c.num_temps = 1;
  if (c.num_therm < 0) c.num_therm = 0;
  if (c.init_conf < 0) c.init_conf = 0;
  if (c.nalgor < 0) c.nalgor = 0;
  if (c.anneal <= 0.001f) c.anneal = 0.9f;
  if (c.T_ini <= 0.0f) c.T_ini = 5.0f;
  if (c.min_acc <= 0.0f) c.min_acc = 0.01f;
  if (text::strip(c.cost_name).empty()) c.cost_name = "Unnamed Cost_function";
  for (int i = 0; i < v.npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (text::strip(v.Name[k]).empty()) v.Name[k] = text::fit("Par_" + std::to_string(i + 1), 15);
    if (std::fabs(v.High_Lim[k] - v.Low_lim[k]) < 1e-12f) v.Code[k] = 0;
  }
}

}  // namespace

void Setup_State_Vector(const Parameter_Description& p, Annealing_State_Vector& v) {
  if (!setup_common(p, v)) return;
  for (int i = 0; i < p.npar; ++i) {
    const auto k = static_cast<std::size_t>(i);
    v.Value[k] = p.values[k];
    v.Step[k] = p.limits[k][2];
  }
}

void Setup_Multi_State_Vector(const Parameter_Description& p, int nconf, Annealing_Multi_State_Vector& v) {
  // The message spells out 1-30 while the test uses Max_Conf, so a change of the constant needs a
  // change of this text and of the one in Check_Multi_State_Vector.
  if (nconf < 1 || nconf > Max_Conf) {
    fail(" => Wrong number of configurations: " + std::to_string(nconf) +
         "! Simulated Anneling module limited to 1-30 configurations");
    return;
  }
  if (!setup_common(p, v)) return;
  // setup_common replaces the whole of v, so nconf has to be stored after it.
  v.nconf = nconf;
  for (int j = 0; j < nconf; ++j)
    for (int i = 0; i < p.npar; ++i) {
      const auto k = static_cast<std::size_t>(i);
      v.Value[static_cast<std::size_t>(j)][k] = p.values[k];
      v.Step[static_cast<std::size_t>(j)][k] = p.limits[k][2];
    }
}

void Check_State_Vector(Annealing_Conditions& c, Annealing_State_Vector& v) { check_common(c, v); }

void Check_Multi_State_Vector(Annealing_Conditions& c, Annealing_Multi_State_Vector& v) {
  if (v.nconf < 1 || v.nconf > Max_Conf) {
    fail(" => Wrong number of configurations: " + std::to_string(v.nconf) +
         "! Simulated Anneling module limited to 1-30 configurations");
    return;
  }
  check_common(c, v);
}

void Seed_Random_Generator(int seed) {
  if (seed == 0) {
    const auto t = std::chrono::system_clock::now().time_since_epoch().count();
    // Folds the upper clock bits into the lower 31, which keeps the seed non-negative and within
    // int.
    seed = static_cast<int>((t ^ (t >> 31)) & 0x7fffffff);
    // Zero is reserved for the request to use the clock, so a recorded Seed_Used, passed in again,
    // is taken as it stands.
    if (seed == 0) seed = 1;
  }
  Seed_Used = seed;
  const int s[1] = {seed};
  TELK_Random_Deviates::set_random_seeds(s);
}

void Apply_Boundary_Conditions(int n, float* values, const float* low, const float* high, const int* bcond) {
  for (int i = 0; i < n; ++i) {
    float& x = values[i];
    if (bcond[i] == 0) {
      // For limits 0 and 1, a value of 1.25 becomes 1 here, while the periodic branch below turns
      // it into 0.25 and -0.25 into 0.75.
      x = std::min(high[i], std::max(low[i], x));
      continue;
    }
    // One period each way: a periodic value further out is equivalent.
    const float r = high[i] - low[i];
    if (x < low[i]) x += r;
    if (x > high[i]) x -= r;
  }
}

}  // namespace TELK_Simulated_Annealing
