// Record types of the space-group reference tables and the constant data
// behind them (defined in the generated *_data.cpp files).
#pragma once

#include <array>
#include <string_view>

namespace TELK_Symmetry_Tables {

// One space-group setting.  Texts are stored without their trailing blanks.
struct Spgr_Info_Type {
  int NumSpg;
  std::string_view HM;             // 12 characters at most
  std::string_view Hall;           // 16 characters at most
  int Laue;
  int Pg;
  std::array<int, 6> Asu;          // xmin ymin zmin xmax ymax zmax in 1/24
  std::string_view Table_Setting;  // 5 characters at most
};

// Transformations from the International Tables setting to four conventions.
struct System_Equiv_Type {
  std::string_view Schoenflies;  // 6
  std::string_view ML;           // 17
  std::string_view KO;           // 18
  std::string_view BC;           // 32
  std::string_view ZA;           // 18
};

// Special Wyckoff positions of one setting; Orbit_Text[k-1] is letter k.
// Texts after the Num_Orbits-th are empty (blank).
struct Wyckoff_Info_Type {
  std::string_view HM_Symbol;  // 12 characters at most
  int Num_Orbits;
  std::array<std::string_view, 26> Orbit_Text;
};

namespace detail {
extern const std::array<std::string_view, 230> IT_Gen_Data;  // 120 characters each
extern const std::array<Spgr_Info_Type, 612> Spgr_Info_Data;
extern const std::array<System_Equiv_Type, 230> System_Equiv_Data;
extern const std::array<Wyckoff_Info_Type, 273> Wyckoff_Info_Data;
}  // namespace detail

}  // namespace TELK_Symmetry_Tables
