// sulvenor: single-crystal data reduction (console).
//
// One settings record and one run record for the program; the steps of the
// run are functions over the run record, every console line goes through
// Reduction_Run::say.  The three files are built in memory and written whole
// at the end, so a failed run leaves the older files.
#pragma once

#include <array>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "tools/sulvenor/twin_law.h"

namespace TELK_Sulvenor {

using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using TELK_Crystal_Metrics::Cell_Type;
using TELK_Crystallographic_Symmetry::Space_Group_Type;

struct Reduction_Settings {
  std::string title;
  std::string input_name;
  std::string output_code;
  std::string control_name;  // without ".red"
  bool control_mode = false;
  int format_code = 1;
  Vec3 kvec{};
  bool kvec_given = false;
  Mat3 trans{};
  bool trans_given = false;
  float scale = 1.0f;
  bool scale_given = false;
  bool stati = false;
  std::string spg_symbol;
  float epsilon = 0.01f;
  bool epsilon_given = false;
  bool friedel = true;
  Cell_Type cell;
  bool cell_given = false;
  float lambda = 0.0f;
  bool wave_given = false;
  float warn = 0.25f;
  bool powder = false;
  bool twin = false;
  bool domains = false;
  bool real_indices = false;
};

struct Observed_Reflection {
  int numor = 0;
  Vec3 h{};
  float intensity = 0.0f;
  float sigma = 0.0f;
  std::array<float, 4> angles{};  // angle 1 is the sort key
  // Code 7: Cod, then Lambda, Twotheta, Absorpt., Tbar; ivk with k.
  int cod = 0;
  std::array<float, 4> further{};
  int ivk = 0;
};

struct Reflection_Group {
  int ini = 0, fin = 0, neqv = 0;  // positions from 1
  IVec3 h{};                       // integer head indices (with k: of its arm)
  int iv = 0;                      // arm of the star of k, 0 for none
  float mean = 0.0f, sigma = 0.0f;
  int dubious = 0;
  std::vector<int> members;  // positions from 1
};

// A stop of the run: the message lines are already on the screen.
struct Reduction_Stop {
  int status = 1;
};

struct Reduction_Run {
  Reduction_Run(std::ostream& screen_, std::istream& keys_) : screen(screen_), keys(keys_) {}
  std::ostream& screen;
  std::istream& keys;
  Reduction_Settings set;
  std::vector<Observed_Reflection> obs;
  std::vector<Reflection_Group> groups;
  Space_Group_Type sg;
  TELK_Propagation_Vectors::Group_K_Type gk;
  Twin_Law twin;
  Space_Group_Type twin_sg;  // the domains' group (TWIN_spg)
  int twin_rejected = 0;
  double twin_rejected_sum = 0;
  std::ostringstream out, intf, rej;
  std::string format_layout;  // code 5: the layout used
  std::string header7;        // code 7: the input header, copied to the .int file
  std::string layout7;        // code 7: the layout of the .int lines, closed by ",a)"
  bool derived_layout = false;
  std::string last_line;
  int absences = 0;
  int obs_with_equivalents = 0;
  double sum_a = 0, sum_b = 0, sum_d = 0, sum_s = 0, sum_sigma = 0;

  void say(const std::string& line);
  // Message lines on the screen, then the stop.
  [[noreturn]] void stop(const std::string& line);
  // One answer from the keyboard; end of input ends the run cleanly.
  std::string ask(const std::string& prompt);
};

// The whole program: arguments without the program name.
int Run_Sulvenor(const std::vector<std::string>& args, std::ostream& screen, std::istream& keys);

// Steps of the run.
void Read_Reduction_Control(Reduction_Run& run);
void Ask_Run_Settings(Reduction_Run& run);
void Read_Observations(Reduction_Run& run, std::istream& input);
void Order_Observations(Reduction_Run& run);
void Write_Listing_Header(Reduction_Run& run);
void Set_Run_Group(Reduction_Run& run);
void Average_Equivalents(Reduction_Run& run);
void Average_Domains(Reduction_Run& run);
void Write_Twin_Reflections(Reduction_Run& run);
void Write_Reduced_Int(Reduction_Run& run);
void Write_Reduction_Summary(Reduction_Run& run);

inline constexpr const char* kDubious[2] = {"                      ", " <- Dubious reflection"};

}  // namespace TELK_Sulvenor
