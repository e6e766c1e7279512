// TELK_Simulated_Annealing: minimisation of any cost function of up to 80
// real parameters by simulated annealing, with one configuration or up to 30
// side by side, and the random-direction local optimiser.
//
// Conventions of the interface:
// - Parameter i of the records (counted from 1) is element i-1; entries past
//   npar are 0 (Code 1, Name blank).
// - The cost routine receives the 80-entry vector (it reads entries
//   0..npar-1 and must not change them) and sets the cost; lower is better.
// - Listing lines go to the caller's stream; console lines through the
//   console's Write_Scroll_Text.  Routines never throw: they set
//   Annealing_Error and Annealing_Error_Message (at most 150 characters).
// - The random stream is the library's seeded uniform stream, so one seed
//   repeats a run bit for bit; seed 0 takes one from the clock, kept in
//   Seed_Used for the listing.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lib/io/structure_files/structure_files.h"

namespace TELK_Simulated_Annealing {

inline constexpr int Max_Par = 80;
inline constexpr int Max_Conf = 30;

using Vec80 = std::array<float, Max_Par>;
using Cost_Function = std::function<void(const Vec80&, float&)>;
// The scene-file hook: called with the best configuration and its cost.
using Scene_Writer = std::function<void(const Vec80&, float)>;

extern bool Annealing_Error;
extern std::string Annealing_Error_Message;
extern int Seed_Used;

struct Annealing_Conditions {
  float T_ini = 5.0f;
  float anneal = 0.9f;
  float min_acc = 0.01f;
  float cost_thresh = 0.0f;
  int init_conf = 0;
  int nalgor = 0;
  int nm_cycl = 0;
  int num_temps = 1;
  int num_therm = 0;
  int num_conf = 1;
  std::string cost_name = " Unnamed Cost Function";  // 60
  int seed_val = 0;
};

struct Annealing_State_Vector {
  int npar = 0;
  std::array<int, Max_Par> Code{};
  std::array<int, Max_Par> BCond{};
  Vec80 Value{};
  Vec80 Step{};
  Vec80 Low_lim{};
  Vec80 High_Lim{};
  Vec80 BestConf{};
  float best_cost = 0.0f;
  std::array<std::string, Max_Par> Name;  // 15, right-adjusted
};

struct Annealing_Multi_State_Vector {
  int npar = 0;
  int nconf = 0;
  std::array<int, Max_Par> Code{};
  std::array<int, Max_Par> BCond{};
  std::array<Vec80, Max_Conf> Value{};  // Value[j][i]: parameter i of configuration j
  std::array<Vec80, Max_Conf> Step{};
  std::array<float, Max_Conf> cost{};
  Vec80 Low_lim{};
  Vec80 High_Lim{};
  Vec80 BestConf{};
  Vec80 sigma{};
  std::array<std::string, Max_Par> Name;
};

// The free parameters as the refinement codes hold them: limits[i] is
// {lower, upper, step} of parameter i+1.
struct Parameter_Description {
  int npar = 0;
  std::vector<int> bcond;
  std::vector<std::array<float, 3>> limits;
  std::vector<std::string> names;
  std::vector<float> values;
  std::vector<int> codes;  // empty: every parameter varied
};

void Read_Annealing_Conditions(const TELK_Structure_Files::Line_List_Type& file_list, Annealing_Conditions& c);
void Setup_State_Vector(const Parameter_Description& p, Annealing_State_Vector& v);
void Setup_Multi_State_Vector(const Parameter_Description& p, int nconf, Annealing_Multi_State_Vector& v);
void Check_State_Vector(Annealing_Conditions& c, Annealing_State_Vector& v);
void Check_Multi_State_Vector(Annealing_Conditions& c, Annealing_Multi_State_Vector& v);
void Seed_Random_Generator(int seed);
// Fixed limits clamp; periodic values are wrapped by one range each way.
void Apply_Boundary_Conditions(int n, float* values, const float* low, const float* high, const int* bcond);

// Local optimiser: x (in/out) and its cost f (out).  Returns the number of
// trial evaluations made.
int Random_Direction_Search(const Cost_Function& cost, int npar, Vec80& x, float& f, const Vec80& Low_lim,
                            const Vec80& High_Lim, const std::array<int, Max_Par>& BCond);

void Simanneal_Gen(const Cost_Function& cost, Annealing_Conditions& c, Annealing_State_Vector& v, std::ostream& ipr,
                   const std::optional<std::string>& fileav = std::nullopt, const Scene_Writer* scene = nullptr);
void SimAnneal_MultiConf(const Cost_Function& cost, Annealing_Conditions& c, Annealing_Multi_State_Vector& v,
                         std::ostream& ipr, const std::optional<std::string>& fileav = std::nullopt,
                         const Scene_Writer* scene = nullptr);
void SimAnneal_MultiConf_LocalOpt(const Cost_Function& cost, Annealing_Conditions& c,
                                  Annealing_Multi_State_Vector& v, std::ostream& ipr,
                                  const std::optional<std::string>& fileav = std::nullopt,
                                  const Scene_Writer* scene = nullptr);

// ---- Reports
void Write_Annealing_Conditions(std::ostream& ipr, const Annealing_Conditions& c);
void Write_State_Vector(std::ostream& ipr, const Annealing_State_Vector& v, const std::string& title);
void Write_Multi_State_Vector(std::ostream& ipr, const Annealing_Multi_State_Vector& v, const std::string& title,
                              bool with_costs = false);

}  // namespace TELK_Simulated_Annealing
