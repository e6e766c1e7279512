// The reflection file (.hkl, switch Hkl) and the Fourier reflection file
// (.fou, switch Fou) of a pattern, written phase after phase during the
// final reflection pass.
//
//   Result_File f;
//   if (f.Open(m, unit, name, "The reflection file")) {
//     Write_Hkl_Phase(f, m, p, ph, pass);   // each contributing phase
//     f.Close(m);                            // renames the temporary file
//   }
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "main/outputs/reflection_pass.h"

namespace Final_Outputs {

// A result file on a unit: written to a temporary file, renamed on Close.
// A file that cannot be opened or closed gives a listing line and the job
// goes on (the old file is kept).  Lines with a value too wide for its
// field are counted and reported on Close, by reflection.
class Result_File {
 public:
  bool Open(Control_File_Model& m, int unit, const std::string& name, const std::string& what);
  bool Is_Open() const { return out_ != nullptr; }
  std::ostream& Out() { return *out_; }
  const std::string& Name() const { return name_; }
  // Writes a reflection line; asterisks in it are reported as a value too
  // wide for its field, naming the reflection.
  void Reflection_Line(const std::string& line, const std::array<int, 3>& h);
  void Close(Control_File_Model& m);

 private:
  int unit_ = 0;
  std::ostream* out_ = nullptr;
  std::string name_, what_;
  std::vector<std::string> wide_;
  int wide_count_ = 0;
};

// Header and reflection lines of phase ph in the .hkl layout of the
// pattern's Hkl (1 to 5, -2, -3).
void Write_Hkl_Phase(Result_File& f, const Control_File_Model& m, int p, int ph, const Phase_Pass& pass);

// Header and reflection lines of phase ph in the .fou layout of the
// pattern's Fou.  Fou ±7 writes Fo^2 and its sigma (the F^2 data of a
// density-map engine).
void Write_Fou_Phase(Result_File& f, const Control_File_Model& m, int p, int ph, const Phase_Pass& pass);

// Magnetic phases and phases with propagation vectors.
bool Magnetic_Reflections(const Control_File_Model& m, int ph);

// Whether the .hkl (or, with `fou`, the .fou) layout of pattern p gives the
// whole structure factor of phase ph: the layouts built on the parts A and B
// give a magnetic phase's nuclear parts only.
bool Layout_Carries(const Control_File_Model& m, int p, int ph, bool fou);

}  // namespace Final_Outputs
