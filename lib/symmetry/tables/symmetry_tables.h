// TELK_Symmetry_Tables: the space-group reference tables (generators of the
// 230 groups, the 612 settings, the equivalent settings in four further
// conventions) and the Wyckoff-position table.
//
// The contents are constant data compiled into the library.  A table is
// "allocated" from the first call of its fill routine until its release
// routine; filling an already filled table costs nothing, and since nothing
// can write to the data every fill leaves the same contents.
#pragma once

#include <array>
#include <cstddef>
#include <string>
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

// A read-only table indexed from 1, as the rows are numbered.
template <class T, std::size_t N>
class Table_View {
 public:
  explicit constexpr Table_View(const std::array<T, N>& data) : data_(&data) {}
  bool allocated() const { return allocated_; }
  // Number of rows while allocated, 0 otherwise.
  int size() const { return allocated_ ? static_cast<int>(N) : 0; }
  static constexpr int capacity() { return static_cast<int>(N); }
  // Row i, 1 <= i <= N.
  const T& operator()(int i) const { return (*data_)[static_cast<std::size_t>(i - 1)]; }
  const T* begin() const { return data_->data(); }
  const T* end() const { return data_->data() + (allocated_ ? N : 0); }

 private:
  friend void Set_Spgr_Info();
  friend void Set_System_Equiv();
  friend void Set_Wyckoff_Info();
  friend void Remove_Spgr_Info();
  friend void Remove_System_Equiv();
  friend void Remove_Wyckoff_Info();
  const std::array<T, N>* data_;
  bool allocated_ = false;
};

// Generator table: entry n (1..230) is a 120-character text: the short
// Hermann-Mauguin symbol in columns 1-10, ": " and the generators.
extern bool IT_Gen_Filled;
std::string_view IT_Gen_Table(int n);

extern Table_View<Spgr_Info_Type, 612> Spgr_Info;
extern Table_View<System_Equiv_Type, 230> System_Equiv;
extern Table_View<Wyckoff_Info_Type, 273> Wyckoff_Info;

extern bool Err_Sym_Tables;
extern std::string Err_Sym_Tables_Mess;

// Generators of a space group given by number (1..230) or short symbol.  The
// output receives Len characters: columns 12-120 of the entry, cut or
// blank-filled.  On failure Err_Sym_Tables is set; the output then holds the
// generators of entry 1 when the text was a number, and is left untouched when
// it was taken as a symbol.
void Get_Generators(std::string_view Spg, std::string& Gen, int Len = 130);

void Set_IT_Gen();
void Set_Spgr_Info();
void Set_System_Equiv();
void Set_Wyckoff_Info();
void Remove_Spgr_Info();
void Remove_System_Equiv();
void Remove_Wyckoff_Info();

}  // namespace TELK_Symmetry_Tables
