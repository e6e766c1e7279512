// TELK_Scattering_Chemical_Tables: the element table, the anomalous-dispersion
// table with the tube targets, the magnetic form-factor tables and the X-ray
// form-factor coefficients.
//
// Each table is module state: absent (empty) until its Set_* routine creates
// and fills it, absent again after its Remove_* routine.  Row n of a table as
// the tables number them (1-based; a position kept in a record, such as a
// magnetic atom's form-factor position) is element n-1 of the vector.  Texts
// are kept blank-padded to their record widths ("H ", "fe+3", "FE3 ").  None
// of these routines reports an error; a look-up that finds nothing gives its
// default value.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace TELK_Scattering_Chemical_Tables {

// ---- Element table: 108 rows, elements 1-105 by atomic number, then BS
// (boron-11), ZE (zero scatterer) and D (deuterium).
struct Chem_Info_Type {
  std::string Symbol;                     // 2 characters, upper case
  std::string Name;                       // 12 characters
  int Z = 0;
  float Atomic_Mass = 0.0f;               // g/mol
  float Covalent_Radius = 0.0f;           // angstrom
  float Waals_Radius = 0.0f;              // angstrom
  float Atomic_Volume = 0.0f;             // cm^3/mol
  std::array<int, 5> Oxidation_States{};
  std::array<float, 5> Ionic_Radii{};     // angstrom, slot k for state k
  float Fermi_Length = 0.0f;              // 10^-12 cm
  float Incoherent_Xsection = 0.0f;       // barn
  float Absorption_Xsection = 0.0f;       // barn
};

inline constexpr int Num_Chem_Info = 108;
extern std::vector<Chem_Info_Type> Chem_Info;

void Set_Chem_Info();
void Remove_Chem_Info();

// The symbol's first two characters are read (blank-padded when shorter).
void Get_Atomic_Mass(const std::string& symbol, float& mass);
void Get_Atomic_Volume(const std::string& symbol, float& volume);
void Get_Covalent_Radius(const std::string& symbol, float& radius);
void Get_Scattering_Length(const std::string& symbol, float& b);
// The same coherent neutron length (fm) under the pair-distribution program's name.
void Get_Fermi_Length(const std::string& symbol, float& b);
void Get_Incoherent_Xsection(const std::string& symbol, float& u);
void Get_Absorption_Xsection(const std::string& symbol, float& u);
void Get_Ionic_Radius(const std::string& symbol, int state, float& radius);

// Chemical symbol of a label ("  fe3+" -> "Fe", "O2-" -> "O "); z, when
// given, receives the atomic number of the row with that symbol and is left
// as it was when no row has it.
void Get_Chem_Symbol(const std::string& label, std::string& symbol, int* z = nullptr);

// ---- Anomalous dispersion: 98 entries, entry n for atomic number n (1-97),
// entry 98 the null scatterer "ze"; columns Cr, Fe, Cu, Mo, Ag K-alpha.
struct Anomalous_Disp_Type {
  std::string Symbol;                     // 2 characters, lower case
  std::array<float, 5> Disp_Real{};       // f'
  std::array<float, 5> Disp_Imag{};       // f''
};

struct Tube_Target_Type {
  std::string Target;                     // 2 characters, upper case
  std::array<float, 2> K_Alpha{};         // K-alpha1, K-alpha2 (angstrom)
  float K_Beta = 0.0f;                    // angstrom
};

inline constexpr int Num_Anomalous_Disp = 98;
extern std::vector<Anomalous_Disp_Type> Anomalous_Disp;
// CR, FE, CU, MO, AG (the five dispersion columns), CO, NI.
extern const std::array<Tube_Target_Type, 7> Tube_Targets;

void Set_Anomalous_Info();
void Remove_Anomalous_Info();

// ---- Magnetic form factors: <j0> 119 entries, <j2> and <j4> 97 (aligned with
// <j0> entries 1-97), <j6> 39 (entry p-58 for <j0> entry p, p = 59..97).
struct Mag_Form_Coeff_Type {
  std::string Code;                       // 4 characters, upper case
  std::array<float, 7> Coeffs{};          // A, a, B, b, C, c, D
};

inline constexpr int Num_Mag_Form_J0 = 119;
inline constexpr int Num_Mag_Form_J2 = 97;
inline constexpr int Num_Mag_Form_J4 = 97;
inline constexpr int Num_Mag_Form_J6 = 39;
extern std::vector<Mag_Form_Coeff_Type> Mag_Form_J0;
extern std::vector<Mag_Form_Coeff_Type> Mag_Form_J2;
extern std::vector<Mag_Form_Coeff_Type> Mag_Form_J4;
extern std::vector<Mag_Form_Coeff_Type> Mag_Form_J6;

void Set_Magnetic_Form_Info();
void Remove_Magnetic_Form_Info();

// ---- X-ray form factors: 214 entries, f(s) = sum a_k exp(-b_k s^2) + c.
struct Xray_Form_Type {
  std::string Symbol;                     // 4 characters, lower case ("fe+3")
  int Z = 0;
  std::array<float, 4> a{};
  std::array<float, 4> b{};
  float c = 0.0f;
};

inline constexpr int Num_Xray_Form = 214;
extern std::vector<Xray_Form_Type> Xray_Form;

void Set_Xray_Form_Info();
void Remove_Xray_Form_Info();

}  // namespace TELK_Scattering_Chemical_Tables
