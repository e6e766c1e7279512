// Configuration_Search: the searches for a starting structure that a job
// runs in place of least-squares cycles (|Cry| 3 simulated annealing, |Cry|
// 2 Monte Carlo), against the integrated intensities of the phases with
// |Irf| 4 of pattern 1.
//
// One `Search` object per run holds the settings, the searched parameters of
// each phase with the model places that carry them, one ordered solution
// list per phase and the work of the cost.  The cost is a function of the
// configuration alone: every evaluation computes F^2, the extinction from
// that F^2 and the corrections of the current model through the
// integrated-intensity pass of the cycle (its weights, its rule for weak
// observations and for clusters of overlapping reflections).
//
// A configuration is set through the same place list everywhere: the first
// place of a parameter takes the value, every other place moves by its
// multiplier times the shift of the first.  A rejected move restores the
// saved values of its places exactly.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/cycle/integrated_cycle.h"
#include "main/model/control_model.h"

namespace Configuration_Search {

using Run_Model::Control_File_Model;

// A model place of a searched parameter: an atom slot (Atom > 0, global atom
// number), a phase slot of the pattern (Atom = 0, Domain = 0) or a population
// of the phase's magnetic-domain set (Domain > 0, 1-based, Column 0 or 1).
// A population that changes moves the dependent population (the last one of
// the set) the other way, so that the populations keep their sum.
struct Place {
  int Atom = 0, Slot = 0;
  float Mult = 1.0f;
  int Domain = 0, Column = 0;
};

struct Search_Parameter {
  int Number = 0;  // parameter number (ILI of its limits line)
  int Line = 0;    // limits line k, 1-based
  float Low = 0.0f, High = 0.0f, Step = 0.0f;
  bool Periodic = false;    // JPOUT not 0
  bool Given_Step = false;  // the step had a minus sign in the control file
  std::string Name;         // 20 characters
  std::vector<Place> Places;
  bool Population = false;  // a magnetic-domain population
};

// Ordered list of the best configurations of one phase: Cost[0] the lowest.
struct Solution_List {
  std::vector<float> Cost;
  std::vector<std::vector<float>> Values;  // [position][parameter of the phase]
  std::vector<std::vector<int>> Switches;  // [position][switch]: the real/imaginary indicators
  int Kept = 0;                            // positions that hold a configuration
};

struct Phase_Search {
  int Phase = 0;
  int First = 0, Count = 0;  // 0-based rows of the phase in the pattern
  int Num_Ref = 0;           // rows of the search window (the first ones)
  std::vector<Search_Parameter> Pars;
  // The phase's magnetic-domain set (0 = none) and its dependent population.
  int Dom_Set = 0, Last_Domain = 0, Last_Column = 0;
  // Real/imaginary indicators switched by the annealing (0-based indices
  // into the phase's basis-function indicators).
  std::vector<int> Switches;
  std::vector<int> Scale_Slots;  // the phase slots a renormalising cost scales
  Solution_List List;
  float Final_Cost = 0.0f;
  long long Evaluations = 0;
  double Seconds = 0.0;
};

struct Output {
  std::function<void(const std::string&)> Screen;  // one screen line
  std::ostream* Listing = nullptr;
  std::ostream* Summary = nullptr;
  // The structure-viewer file (Ls2 4, 5) after every sweep; otherwise once
  // a temperature (the console build: nobody watches it between).
  bool Viewer_Every_Sweep = false;
  // With Ls2 4, after each temperature: the pattern's points hold the
  // observations and the calculated values of the current configuration.
  std::function<void(int)> Temperature_Done;
};

struct Search {
  explicit Search(Control_File_Model& model) : m(model) {}
  Control_File_Model& m;
  int Pattern = 1;
  Output Out;
  bool Chi2 = false;
  Integrated_Cycle::Work Work;
  std::vector<Phase_Search> Phases;
  long long Evaluations = 0;  // every evaluation of the run
  std::vector<int> Framed;    // phases whose .snl symmetry header is written
};

// Seeds the uniform stream: a first seed of 0 takes the clock.
void Set_Random_Seed(const std::array<int, 8>& seeds);

// The searched parameters of a phase, its rows and window; false with a
// message for a set-up the search cannot run (no observation, a searched
// domain population, Nsolu outside 1..10, limits in the wrong order).
bool Set_Up_Phase(Search& s, int phase, Phase_Search& p, std::string& why);
// Every phase with Irf 4 in the search pattern, set up in phase order.
bool Set_Up_Phases(Search& s, std::vector<Phase_Search>& phases, std::string& why);

// The cost of the model over the window (or all rows of the phase): R(F^2)
// in per cent, or the reduced chi-squared.  With Nscalef the scale slots are
// first renormalised (observed over calculated sums of the same rows).
// Profile points (Ipr -1 or -2 with a profile-intensity file read): the cost
// is Rp over the points (or their chi-squared) instead.  With plot the
// pattern's points become those of the live plot: one per compared pool
// (Iobs, the pooled Icalc, sin(theta)/lambda), or the profile points.
float Annealing_Cost(Search& s, const Phase_Search& p, bool all_reflections, bool plot = false);
// The RF2 of the Monte Carlo and grid search over the window (or all rows):
// the calculated intensities of unobserved reflections (Fo < Rmub sigma)
// are carried to the next observed one, every calculated intensity counts
// in the sum that scales them to the observed sum u (with Nscalef), and the
// factor w = u / sum Ic is returned in `scale` (1 without Nscalef).
float Montecarlo_Cost(Search& s, const Phase_Search& p, bool all_reflections, float* scale = nullptr);
bool Profile_Mode(const Control_File_Model& m, int pattern);

float Parameter_Value(const Control_File_Model& m, int pattern, int phase, const Search_Parameter& q);
// Sets the parameter's first place to v and moves the others with it.
void Set_Parameter(Control_File_Model& m, int pattern, int phase, const Search_Parameter& q, float v);
// One move: parameter j of the phase from its current value to the trial
// value through its places (undone by restoring the places' saved values).
// A population move is halved while the dependent population would leave
// [0, 1] (at most 30 times, then no move); returns the value applied.
float Annealing_Move(Search& s, const Phase_Search& p, std::size_t j, float current, float trial);
// The populations of the phase's domain set: all of them, and the ones
// searched drawn at random within their limits, the dependent one taking
// what the others leave (draws scaled to sum to the free total).
std::vector<float> Domain_Populations(const Search& s, const Phase_Search& p);
void Set_Domain_Populations(Search& s, const Phase_Search& p, const std::vector<float>& v);
void Random_Populations(Search& s, Phase_Search& p);
// Divides every population of the set by their sum; true when one changed.
bool Normalise_Populations(Search& s, const Phase_Search& p);

// The list operations on the phase's own list.
void Store_Configuration(Search& s, Phase_Search& p, int position, float cost);
// False (model unchanged) when nothing was kept.
bool Load_Best_Configuration(Search& s, Phase_Search& p);
void Random_Configuration(Search& s, Phase_Search& p);
void Set_Configuration(Search& s, const Phase_Search& p, const std::vector<float>& values);
// Solution `position` (1-based) of the phase's list: values and indicators.
void Set_Solution(Search& s, const Phase_Search& p, int position);

// The searches; false with a message when the run cannot go on.
bool Simulated_Annealing_Search(Search& s, std::string& error);
bool Montecarlo_Search(Search& s, std::string& error);
// The body of one magnetic frame of the .snl file: the operator header
// first (`header`), then every magnetic atom of the phase expanded into the
// cell, with the Fourier component of its moment.
void Write_Magnetic_Frame(const Control_File_Model& m, int phase, std::ostream& o, bool header);
// The viewer scene of the current configuration (phases of symmetry modes:
// the displaced positions), for simann.ykvx.
void Write_Current_Structure(const Control_File_Model& m, int phase, std::ostream& o);
// CODE.so1 .. CODE.so9: every phase block with solution n of each phase.
bool Write_Solution_Files(Search& s, std::string& error);

// The search of a job: |Cry| 3 or 2 on pattern 1.
bool Run_Search(Control_File_Model& m, const Output& out, std::string& error);

}  // namespace Configuration_Search
