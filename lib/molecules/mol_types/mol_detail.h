// Helpers shared by the molecule module's sources.
#pragma once

#include <string>
#include <utility>

#include "lib/molecules/mol_types/molecules.h"

namespace TELK_Molecules::detail {

// Sets the module's error with a message (trailing blanks dropped, cut to 150).
void set_error(const std::string& m);

// The error state as a routine found it: a routine clears it, runs, and puts
// it back when it has not failed itself, so that an earlier failure neither
// makes it fail nor is lost.
class Keep_Error_State {
 public:
  Keep_Error_State() : flag_(Err_Molec), mess_(std::move(Err_Molec_Mess)) { Init_Err_Molec(); }
  ~Keep_Error_State() {
    if (!Err_Molec) {
      Err_Molec = flag_;
      Err_Molec_Mess = std::move(mess_);
    }
  }
  Keep_Error_State(const Keep_Error_State&) = delete;
  Keep_Error_State& operator=(const Keep_Error_State&) = delete;

 private:
  bool flag_;
  std::string mess_;
};

// The emptied output of a conversion: no atoms, texts empty, numbers zero.
void empty_molecule(Molecule_Type& m);

// Angle p-vertex-q and torsion p-a-b-c in degrees, as the Z-matrix measures them.
float angle_at(const Vec3& p, const Vec3& vertex, const Vec3& q);
float torsion(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

// A stored line of a molecule block as the reader takes it: left-adjusted,
// cut to 150 characters (before adjusting when from a unit, after when from
// lines) and at its first "!". False for a comment line.
bool clean_block_line(const std::string& raw, bool from_unit, std::string& out);

// Connectivity cn of atom a (1-based) names no earlier atom where it must.
bool bad_connectivity(const IVec3& cn, int a);

}  // namespace TELK_Molecules::detail
