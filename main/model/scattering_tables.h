// Run_Model: the chemical species of each pattern and the species of every
// atom, as the scattering set-up fills them and the kernels read them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Run_Model {

// One species: symbol, the 60 coefficient slots (X-ray: a1 b1 a2 b2 a3 b3 a4
// b4 c, f(0), Z), a user table's abscissae, and the anomalous terms (the
// Fermi length in Dfp for neutrons).
struct Species_Form {
  std::string Spe_Symb;  // 4 characters
  std::array<float, 60> Form_Coef{};
  std::array<float, 60> Form_Sinl{};
  int Form_Npts = 0, Form_Kind = 0;
  float Dfp = 0.0f, Dfpp = 0.0f;
  bool operator==(const Species_Form&) const = default;
};

struct Species_Form_Table {
  int Nspe = 0;
  std::vector<Species_Form> Species;  // Species[s - 1]
  bool operator==(const Species_Form_Table&) const = default;
};

struct Scattering_Tables {
  std::vector<Species_Form_Table> Pattern;            // [pattern - 1]
  std::vector<std::vector<std::array<int, 2>>> Atom;  // Atom_Species: [pattern - 1][atom - 1] {nuclear, magnetic}
};

}  // namespace Run_Model
