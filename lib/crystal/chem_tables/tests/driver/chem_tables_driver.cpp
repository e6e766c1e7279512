// Prints every table of the chemical-tables module, one row a line, for the
// reference comparisons (floats with nine significant digits).
#include <cstdio>
#include <string>

#include "lib/crystal/chem_tables/chem_tables.h"

using namespace TELK_Scattering_Chemical_Tables;

namespace {

// Trailing padding is cut so that a printed row splits cleanly at blanks. For an all-blank text
// find_last_not_of gives npos, npos + 1 wraps to 0, and the empty result becomes "-", which keeps
// later columns in place.
std::string word(const std::string& s) {
  std::string out = s.substr(0, s.find_last_not_of(' ') + 1);
  return out.empty() ? "-" : out;
}

// Positions are printed 1-based, as the tables number them. Nine significant digits are enough to
// get the same float back when the text is read again.
void mag(const char* name, const std::vector<Mag_Form_Coeff_Type>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::printf("MAG %s %zu %s", name, i + 1, word(table[i].Code).c_str());
    for (float c : table[i].Coeffs) std::printf(" %.9g", c);
    std::printf("\n");
  }
}

}  // namespace

int main() {
  // The four Set_* calls must come before the loops: an absent table has size 0, and its loop
  // would print nothing without any error.
  Set_Chem_Info();
  Set_Anomalous_Info();
  Set_Xray_Form_Info();
  Set_Magnetic_Form_Info();
  for (std::size_t i = 0; i < Chem_Info.size(); ++i) {
    const Chem_Info_Type& r = Chem_Info[i];
    std::printf("CHEM %zu %s %d %.9g %.9g %.9g %.9g", i + 1, word(r.Symbol).c_str(), r.Z, r.Atomic_Mass,
                r.Covalent_Radius, r.Waals_Radius, r.Atomic_Volume);
    for (int s : r.Oxidation_States) std::printf(" %d", s);
    for (float x : r.Ionic_Radii) std::printf(" %.9g", x);
    std::printf(" %.9g %.9g %.9g\n", r.Fermi_Length, r.Incoherent_Xsection, r.Absorption_Xsection);
  }
  for (std::size_t i = 0; i < Anomalous_Disp.size(); ++i) {
    std::printf("DISP %zu %s", i + 1, word(Anomalous_Disp[i].Symbol).c_str());
    for (float x : Anomalous_Disp[i].Disp_Real) std::printf(" %.9g", x);
    for (float x : Anomalous_Disp[i].Disp_Imag) std::printf(" %.9g", x);
    std::printf("\n");
  }
  // The name tells the four tables apart, since position 1 occurs in each of them.
  mag("j0", Mag_Form_J0);
  mag("j2", Mag_Form_J2);
  mag("j4", Mag_Form_J4);
  mag("j6", Mag_Form_J6);
  for (std::size_t i = 0; i < Xray_Form.size(); ++i) {
    const Xray_Form_Type& e = Xray_Form[i];
    std::printf("XRAY %zu %s %d", i + 1, word(e.Symbol).c_str(), e.Z);
    for (float x : e.a) std::printf(" %.9g", x);
    for (float x : e.b) std::printf(" %.9g", x);
    std::printf(" %.9g\n", e.c);
  }
  return 0;
}
