/*
 * Writes the symmetry-mode part of a phase's listing. One routine prints a block, namely the
 * vectors, the warnings about unknown atom labels and the amplitudes, and a set of texts passed to
 * it makes the block structural or magnetic. Both kinds of amplitude lie in one run of parameter
 * slots, the structural ones first, so the magnetic block is told how many to pass over. Model
 * values are only read; the output goes to the listing, and the label warnings also to the screen.
 */
#include "main/setup/mode_setup_report.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace {

namespace fio = fortran_io;

// The wording that differs between the two kinds of block. The column titles have to fit the
// widths used in vector_line.
struct Block_Texts {
  const char* vectors;
  const char* count;
  const char* columns;
  const char* warning;
  const char* amplitudes;
};

constexpr Block_Texts structural{" ==>  Polarisation Vectors of Symmetry Modes for each atom ",
                                 "      Number of vector modes: ",
                                 " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff",
                                 "  W A R N I N G! The following polarisation vector contribution not applied ",
                                 " ==>   Amplitudes of Symmetry Modes  "};
constexpr Block_Texts magnetic{" ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ",
                               "      Number of magnetic vector modes: ",
                               " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff",
                               "  W A R N I N G! The following basis vector contribution not applied ",
                               " ==>   Amplitudes of Magnetic Symmetry Modes  "};

// The coefficient is left out in the warnings, where the line only has to identify the vector.
std::string vector_line(const Run_Model::Mode_Vector& v, bool with_coeff) {
  std::string l = fio::write_I(v.Nm, 8) + std::string(8, ' ') + text::fit(v.Atm, 6) + std::string(8, ' ') +
                  text::fit(v.Irrep, 14) + "  ";
  for (float c : v.V) fio::append_F(l, c, 10, 6);
  if (with_coeff) fio::append_F(l, v.Coeff, 12, 6);
  return l;
}

void block(Run_Model::Control_File_Model& m, int n, const Block_Texts& t, const std::vector<Run_Model::Mode_Vector>& vs,
           int first, int count) {
  const auto& ph = m.Phase(n);
  const int off = m.Atom_Offset(n);
  W7(" ");
  W7(t.vectors);
  W7(t.count + fio::write_I(static_cast<long long>(vs.size()), 5));
  W7(" ");
  W7(t.columns);
  for (const auto& v : vs) W7(vector_line(v, true));
  // A second pass, so that the table of vectors is not broken up by warnings. Each vector with an
  // unknown label gets its own warning, even when several share that label.
  for (const auto& v : vs) {
    bool found = false;
    // Both labels are brought to six characters before they are compared, so differences in
    // trailing blanks do not matter.
    for (int i = 1; i <= ph.Nat && !found; ++i) found = text::fit(m.Atom(off + i).Atom_Lab, 6) == text::fit(v.Atm, 6);
    if (found) continue;
    W7(" ");
    W7(t.warning);
    W7(vector_line(v, false));
    W7(text::fit("  The atom label " + text::fit(v.Atm, 6) + " is not in the asymmetric unit! ", 55));
    Run_Model::Write_Screen_Line(
        m, text::fit("  W A R N I N G! The atom label " + text::fit(v.Atm, 6) + " is not in the asymmetric unit! ", 70));
  }
  // Amplitudes and codes are taken from the phase's slots in pattern 1.
  const auto& sl = m.In_Pattern(n, 1).Slots;
  W7(" ");
  W7(t.amplitudes);
  W7("       Number of independent modes: " + fio::write_I(count, 5));
  W7(" ");
  W7("   Amplitude_Name         Amplitude_value      Refinement_code     ");
  // Amplitude e sits in slot 97 + e. With 3 structural and 2 magnetic amplitudes the blocks show
  // slots 98 to 100 and 101 to 102.
  for (int e = first + 1; e <= first + count; ++e) {
    // The list of names may be shorter than the number of amplitudes; the name is then left blank.
    const std::string name =
        e <= static_cast<int>(ph.Further_Name.size()) ? ph.Further_Name[static_cast<std::size_t>(e - 1)] : std::string();
    std::string l = std::string(6, ' ') + text::fit(name, 14) + "   ";
    fio::append_F(l, sl.Par(97 + e), 14, 6);
    l += std::string(10, ' ');
    fio::append_F(l, sl.Code(97 + e), 10, 4);
    W7(l);
  }
}

}  // namespace

void Report_Mode_Blocks(Run_Model::Control_File_Model& m, int n) {
  const auto& ph = m.Phase(n);
  if (std::abs(ph.Jbt) != 6) return;
  const auto& md = ph.Modes;
  block(m, n, structural, md.Vectors, 0, md.N_Amp);
  // The number of structural amplitudes is the offset at which the magnetic ones begin.
  if (ph.Jbt == -6) block(m, n, magnetic, md.Mag_Vectors, md.N_Amp, md.N_Mag_Amp);
}

}  // namespace Prelim_Setup
