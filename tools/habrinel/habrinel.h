#pragma once
// habrinel: super-cells and propagation vectors that index observed
// superstructure peaks.  The searches are display-free: window lines go to
// a `Window`, the results file to an ostream.  Reals are single precision.
// A fatal input error comes back as a message; nothing is stopped here.
#include <array>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace habrinel_var {

// What the program shows and asks: one line to the window, one answer read.
struct Window {
  std::function<void(const std::string&)> mess;
  // False at end of input.
  std::function<bool(std::string&)> read_line;
};

struct Run {
  std::string title;
  int NOBS = 0, Nsol = 0, Idat = 0, Ind = 0, Kvt = 0;
  float TOL = 0;
  std::array<float, 6> cell{};  // a b c alpha beta gamma
  float Wavelength = 0;
  std::vector<float> Sobs, Serr, tt_obs;
  float Rexp = 0, Smax = 0;
  int IaMax = 0, IbMax = 0, IcMax = 0, NTRIALS = 0, CSYSTEM = 0;
  std::array<float, 6> cell_min{}, cell_max{};
  int Lattice_Type = 0, Harmonics = 0;
  int axe = 0, x_eq_y = 0, z_0 = 0, y_eq_z = 0, x_0 = 0, x_eq_z = 0, y_0 = 0, Conditions = 0;
  float Kxmin = 0, Kxmax = 1, Kymin = 0, Kymax = 1, Kzmin = 0, Kzmax = 1;
  int ndiv_a = 0, ndiv_b = 0, ndiv_c = 0;
  float R_admis = 0;
};

struct Reflection {
  int h, k, l;
  float s;
};

// Reads the input file's lines and writes the head of the results file.
// Returns false with `error` set (file, line and what was wrong).
bool input_data(Run& run, const std::string& file, std::ostream& out, const Window& w, std::string& error);

// Reflections of a cell (a b c alpha beta gamma) with s <= smax; `Ind` 1
// triclinic, 2 monoclinic, 3 orthorhombic halves of reciprocal space.
std::vector<Reflection> genh(const std::array<float, 6>& cell, float smax, int Ind);

// Lattice points of a centring (1 P, 2 R hexagonal, 3 F, 4 I, 5 C) within
// |h| <= hmax, |k| <= kmax, |l| <= lmax.
std::vector<std::array<int, 3>> parents(int Lattice_Type, int hmax, int kmax, int lmax);

// Returns false with `error` set when the search cannot report (no solution).
bool superlattice(Run& run, std::ostream& out, const Window& w, std::string& error);
struct KSolution {
  std::array<float, 3> k;
  float R;
};
struct KScan {
  std::vector<KSolution> best;  // ascending R
  long long visited = 0, accepted = 0, solutions = 0;
};

// The propagation-vector search; returns its best list and counters.
KScan qorvex(Run& run, std::ostream& out, const Window& w);

}  // namespace habrinel_var

namespace window_module {

// The person's side of a run: window lines, typed lines, the file selector.
struct Screen {
  habrinel_var::Window window;
  // The chosen path, or nothing when cancelled.
  std::function<bool(std::string& path, const std::string& start_folder)> select_file;
};

// One run from start to the wait for Enter; the exit status (0 after a
// normal end).  The results file is written whole at the end of a good run.
int habrinel_main(const std::vector<std::string>& args, const Screen& screen);

}  // namespace window_module
