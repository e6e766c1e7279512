#include "lib/io/structure_writers/vesta_file.h"

#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Structure_Files {

bool Write_Vesta_File(const std::string& Filename, const Vesta_File_Type& V, std::string* error) {
  using fortran_io::write_I;
  return platform::replace_file(
      Filename,
      [&](std::ostream& o) {
        o << "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n";
        o << "  " << text::strip(V.Title) << "\n \n";
        o << "IMPORT_STRUCTURE\n" << V.Structure_File << "\n \n";
        if (!V.Density_File.empty()) o << "IMPORT_DENSITY 1\n+1.000000E+000 " << V.Density_File << "\n \n";
        o << "BOUND\n";
        const std::string bound = text::rtrim(V.Bound);
        if (bound.find_first_not_of(' ') == std::string::npos)
          o << "    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n";
        else
          o << bound << "\n";
        o << "  0   0   0   0  0\nSBOND\n";
        for (std::size_t l = 0; l < V.Bonds.size(); ++l) {
          o << write_I(static_cast<long long>(l + 1), 3) << "  " << text::strip(V.Bonds[l].Rule);
          for (int v : {0, 1, V.Bonds[l].Polyhedra ? 1 : 0, 0, 1}) o << write_I(v, 3);
          o << "\n";
        }
        o << "  0 0 0 0\n \nSTYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\n";
        o << "POLYS  " << (V.Polyhedra ? 1 : 0) << "\n";
        return true;
      },
      error);
}

}  // namespace TELK_Structure_Files
