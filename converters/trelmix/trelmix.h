// Trelmix: each magnetic CIF file (one, or up to 600 named in a buffer file)
// turned into a control-file template of the refinement program: one phase
// holding the nuclear and magnetic structure with its magnetic operators,
// fixed instrument and profile lines, a few of them from inst_pcr.inf.
//
// A file that does not read gets no template (the work records would hold
// another file's structure); it joins the list of bad files.  Templates are
// written whole through a temporary file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace Trelmix {

inline constexpr int Max_Files = 600;

struct Run {
  std::ostream* Out = nullptr;
  std::string Current_Name;  // the file being treated, then its base name
  std::string Mcif_Name;     // the file read
  std::string Pcr_Name;      // the template written
  std::vector<std::string> Bad_Files;
  TELK_Crystal_Metrics::Cell_Type Cell;
  TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type MGp;
  TELK_Atoms::MAtom_List_Type Am;
};

// The whole program: 0 when every file gave its template.
int Trelmix_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

// Names of the file in Current_Name: the magnetic CIF, the template and the base name.
void Derive_Names(Run& r);
// Reads Mcif_Name and writes Pcr_Name; false when the file did not read or
// the template could not be written.
bool Treat_Magnetic_Cif_File(Run& r);

// Instrument values of the template, from inst_pcr.inf in the working folder.
struct Instrument_Settings {
  float Lambda = 1.56f;
  float Thmin = 2.0f, Step = 0.02f, Thmax = 130.0f;
  float U = 0.176002f, V = -0.197806f, W = 0.091452f, X = 0.0f, Y = 0.030076f;
};
Instrument_Settings Read_Instrument_Settings(const std::string& path = "inst_pcr.inf");

// The whole template text for the base name (a file name without folder).
std::string Write_Pcr_Template(const std::string& base, const TELK_Crystal_Metrics::Cell_Type& cell,
                               const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& mgp,
                               const TELK_Atoms::MAtom_List_Type& atoms, const Instrument_Settings& inst);

}  // namespace Trelmix
