// The control-file writer: the model as a control file that the reader reads
// back to the same model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/control/model.h"
#include "tools/stacking-faults/control/printf_text.h"
#include "tools/stacking-faults/control/writer_steps.h"

namespace Strafex_Control {

namespace {

// Short names for the formatters; the widths in their format strings set the columns of the
// control file.
constexpr auto f = Printf_Real;
constexpr auto i_ = Printf_Int;

// Integers n to a line in columns of width w; an empty list gives one empty line.
void int_list(std::string& t, const std::vector<int>& v, std::size_t count, int per_line, const char* fmt) {
  if (count == 0) t += "\n";
  // The last number and a full line share one test, so 50 numbers at 25 to a line end in one line
  // break, not two. The list must hold at least count numbers.
  for (std::size_t k = 0; k < count; ++k) {
    t += i_(fmt, v[k]);
    if (k % per_line == static_cast<std::size_t>(per_line - 1) || k + 1 == count) t += "\n";
  }
}

// The code word of a parameter number and its multiplier.
double code_word(int p, double mult) { return (mult < 0 ? -1.0 : 1.0) * (10.0 * p + std::abs(mult)); }

}  // namespace

// Replaces each multiplier by its code word, ten times the parameter number plus the size of the
// multiplier, with the multiplier's sign on the whole. Parameter 3 with 0.5 gives 30.5, and with
// -0.5 gives -30.5. The result overwrites the multiplier, so a model must be encoded once only: a
// second pass would turn 30.5 into 60.5.
void Encode_Stacking_Codes(Stacking_Model_Type& m) {
  for (int k = 0; k < m.Global_Count; ++k) m.Global_Codes[k] = code_word(m.Global_Numbers[k], m.Global_Codes[k]);
  // Atoms belong to distinct layers and transitions to pairs of layer types, hence the different
  // loop limits. Looping over types here could encode a shared layer twice.
  for (int d = 0; d < m.N_Distinct_Layers; ++d)
    for (auto& a : m.atoms[d])
      for (int k = 0; k < 5; ++k) a.codes[k] = code_word(a.numbers[k], a.codes[k]);
  for (int i = 0; i < m.N_Layer_Types; ++i)
    for (int j = 0; j < m.N_Layer_Types; ++j)
      for (int k = 0; k < 10; ++k)
        m.Transition_Codes[i][j][k] = code_word(m.Transition_Numbers[i][j][k], m.Transition_Codes[i][j][k]);
}

namespace detail {

// Appends the title, radiation, wavelengths, aberrations and peak profile, with a line of codes
// beneath each set of refinable values. It expects Global_Codes to be encoded already and reads
// them by fixed place: 1 to 3 for the aberrations, 4 to 7 for u, v, w and x, 8 for Dg and 9 for
// Dl. On false, t keeps the text added so far.
bool Kwep_Instrument_Text(const Stacking_Model_Type& m, std::string& t, std::string& error) {
  const auto& c = m.Global_Codes;
  t += "TITLE\n" + m.Title + "\n  \nINSTRUMENTAL  AND  SIZE  BROADENING\n!type of radiation\n";
  t += m.Radiation == 0 ? " Radiation      X-RAY\n" : m.Radiation == 1 ? " Radiation      NEUTRON\n" : " Radiation      ELECTRON\n";
  t += "!               lambda1    lambda2   ratio \n";
  t += " Wavelength  " + f("%10.4f", m.Lambda1) + f("%10.4f", m.Lambda2) + f("%10.4f", m.Ratio) + "\n";
  t += "!instrumental aberrations      zero      sycos     sysin\n";
  t += " Aberrations               " + f("%10.4f", m.zero_shift) + f("%10.4f", m.sycos) + f("%10.4f", m.sysin) + "\n";
  t += std::string(25, ' ') + f("%10.2f", c[1]) + f("%10.2f", c[2]) + f("%10.2f", c[3]) + "\n";
  const std::string uvwx = f("%12.6f", m.u) + f("%12.6f", m.v) + f("%12.6f", m.w) + f("%12.6f", m.x);
  // The three profile labels below are all 16 characters long, so this indent sets each code under
  // its value.
  const std::string codes_uvwx = std::string(16, ' ') + f("%12.2f", c[4]) + f("%12.2f", c[5]) + f("%12.2f", c[6]) +
                                 f("%12.2f", c[7]);
  const std::string trim = m.Trim_Origin ? " TRIM" : "";
  if (m.Profile_Kind == 3) {
    t += "!instr. broadening       u           v           w           x         Dg         Dl\n";
    t += " Pseudo-Voigt   " + uvwx + f("%11.2f", m.Dg) + f("%11.2f", m.Dl) + trim + "\n";
    t += codes_uvwx + f("%11.2f", c[8]) + f("%11.2f", c[9]) + "\n";
  } else if (m.Profile_Kind == 4) {
    t += "!instr. broadening       u           v           w           x         Dg\n";
    t += "    Gaussian    " + uvwx + f("%11.2f", m.Dg) + trim + "\n";
    t += codes_uvwx + f("%11.2f", c[8]) + "\n";
  } else if (m.Profile_Kind == 5) {
    t += "!instr. broadening       u           v           w           x         Dl\n";
    t += "   Lorentzian   " + uvwx + f("%11.2f", m.Dl) + trim + "\n";
    t += codes_uvwx + f("%11.2f", c[9]) + "\n";
  } else {
    error = "ERROR writing *.kewp file: Problem with instrumental parameters!";
    return false;
  }
  return true;
}

}  // namespace detail

namespace {

// The average cell, its group and the scene commands that open the structural section.
void kwep_average_cell(const Stacking_Model_Type& m, std::string& t) {
  if (m.Calc_Average_Cell) {
    // The last entry of Average_Stack is neither counted nor written: five entries give a count of
    // 4 and four numbers. The test for empty keeps the unsigned size from wrapping round at 0 - 1.
    const std::size_t n = m.Average_Stack.empty() ? 0 : m.Average_Stack.size() - 1;
    t += "\n!    Layers to be stacked to calculate the average cell \nCalcAverCell " + i_("%2d", static_cast<int>(n)) + "\n";
    int_list(t, m.Average_Stack, n, 25, "%3d");
  }
  if (m.Average_Cell_Given) {
    t += "\n!    Average cell parameters (for Bragg positions in PRF file) \nAverCell ";
    for (double v : m.average_cell) t += f("%12.5f", v);
    t += "\n";
  }
  if (m.Average_Spg_Given)
    t += "\n!    Average Space Group (for Bragg positions in PRF file) \nSpGR " + m.Average_Spg_Symbol + "\n\n";
  if (!m.Scene_Commands.empty()) {
    t += "\n!    Lumidor commands \n\n";
    for (const auto& s : m.Scene_Commands) t += "YKVX_CMD  " + text::rtrim(s) + "\n";
    t += " \n";
  }
}

// Cell, Laue symmetry, number of layer types and layer width.
void kwep_cell(const Stacking_Model_Type& m, std::string& t) {
  const auto& c = m.Global_Codes;
  t += "!         a            b            c          gamma \n";
  // The angle is taken from cell_gamma in radians and turned into degrees, so 2.0943951 is written
  // as 120.00; cell_gamma_deg is not used here.
  t += " Cell  " + f("%12.6f", m.cell_a) + f("%12.6f", m.cell_b) + f("%12.6f", m.cell_c) +
       f("%12.2f", m.cell_gamma * 57.29577951308232) + "\n";
  t += std::string(7, ' ') + f("%12.2f", c[10]) + f("%12.2f", c[11]) + f("%12.2f", c[12]) + f("%12.2f", c[13]) + "\n";
  // Cut or padded to 12 characters, so that the tolerance after it starts in a fixed column.
  std::string symm = m.Laue_Symbol.substr(0, std::min<std::size_t>(12, m.Laue_Symbol.size()));
  symm.resize(12, ' ');
  // The tolerance is held as a fraction and written as a percentage: 0.01 becomes 1.0000.
  t += "!Laue symmetry\n Symm  " + symm + f("%10.4f", m.Symmetry_Tolerance * 100.0) + "\n";
  t += "!number of layer types\n NLAYERS  " + i_("%2d", m.N_Layer_Types) + "\n!layer width\n";
  // Only a finite width has a line of codes; places 14 and 15 are left out of the file for an
  // infinite one.
  if (m.Finite_Width)
    t += " Lwidth" + f("%10.2f", m.width_a) + f("%10.2f", m.width_b) + "\n" + f("%10.2f", c[14]) + f("%10.2f", c[15]) + "\n";
  else
    t += " Lwidth  Infinite\n";
}

// Each layer type: its symmetry and atoms, or the type it equals.
void kwep_layers(const Stacking_Model_Type& m, std::string& t) {
  // Counts the distinct layers and moves on only after a type with atoms of its own. The atom
  // lists must therefore be in the order in which such types appear: if type 2 equals type 1, type
  // 3 takes m.atoms[1].
  int d = 0;
  for (int j = 0; j < m.N_Layer_Types; ++j) {
    t += "  \n";
    if (m.Own_Atoms[j] != 0) {
      t += " LAYER" + i_("%6d", j + 1) + "\n!Layer symmetry   \n";
      std::string sym = m.Layer_Symmetry[d] == 1 ? "CentroSymmetric" : "None";
      sym.resize(80, ' ');
      t += " LSYM   " + sym + "\n\n!Atom name   number   x         y         z         Biso      Occ  \n";
      for (const auto& a : m.atoms[d]) {
        // The tag, a four-character name and the number fill 19 columns, the indent of the next
        // line, so the five codes stand under x, y, z, Biso and Occ. A name of another length
        // would shift the values away from their codes.
        t += " Atom " + a.name + i_("%9d", a.number) + f("%10.5f", a.pos[0]) + f("%10.5f", a.pos[1]) +
             f("%10.5f", a.pos[2]) + f("%10.5f", a.Biso) + f("%10.5f", a.occ) + "\n" + std::string(19, ' ');
        for (double v : a.codes) t += f("%10.2f", v);
        t += "\n";
      }
      ++d;
    } else {
      // The width follows the number of this type and serves for both numbers, so type 12 equal to
      // type 3 gives "LAYER 12 =  3". Equal_To is printed as it stands and so counts from 1,
      // unlike j.
      const char* w = j + 1 <= 9 ? "%2d" : "%3d";
      t += " LAYER" + i_(w, j + 1) + " =" + i_(w, m.Equal_To[j]) + "\n";
    }
  }
}

}  // namespace

namespace detail {

// Appends the stacking section. Under explicit stacking the flags are tried in the order
// semirandom, specific, random, and the first one set decides what is written. Under recursive
// stacking the number of layers and its code, place 16, appear only when the thickness is finite.
void Kwep_Stacking_Text(const Stacking_Model_Type& m, std::string& t) {
  t += "  \n STACKING\n!stacking type\n";
  if (m.Explicit_Stacking) {
    t += " EXPLICIT \n";
    if (m.Semirandom_Sequence) {
      t += "!number of layers\n SEMIRANDOM " + f("%6.1f", m.Layer_Count) + "\n SEQ";
      for (int v : m.Sequence_Run) t += i_("%5d", v);
      t += "\n";
    } else if (m.Specific_Sequence) {
      t += " SPECIFIC\n";
      // Layer_Count is a real number, so it is rounded, and a negative one counts as 0, before it
      // serves as a length. Layer_Sequence must hold at least that many entries; 0 gives one empty
      // line.
      const long n = std::max(0L, std::lround(m.Layer_Count));
      int_list(t, m.Layer_Sequence, static_cast<std::size_t>(n), 25, "%2d");
    } else if (m.Random_Sequence) {
      t += "!number of layers\n RANDOM " + f("%6.1f", m.Layer_Count) + "\n";
    }
  } else {
    t += " RECURSIVE\n!number of layers\n";
    if (m.Infinite_Thickness) t += " INFINITE\n";
    else t += f("%6.1f", m.Layer_Count) + "\n" + f("%6.1f", m.Global_Codes[16]) + "\n";
  }
}

}  // namespace detail

namespace {

// The transition of each pair of layer types, then the tables given.
void kwep_transitions(const Stacking_Model_Type& m, std::string& t) {
  t += "  \n TRANSITIONS\n";
  const int n = m.N_Layer_Types;
  for (int i = 0; i < n; ++i) {
    t += "  \n  \n";
    for (int j = 0; j < n; ++j) {
      // The ten codes follow the order of the values: 0 for the probability, 1 to 3 for the
      // vector, 4 to 9 for the six FW terms.
      const auto& tc = m.Transition_Codes[i][j];
      const auto& v = m.Transition_Vector[i][j];
      const auto& fw = m.FW[i][j];
      t += "!layer " + i_("%2d", i + 1) + " to layer " + i_("%2d", j + 1) + "\n";
      t += "LT " + f("%12.6f", m.Alpha[i][j]) + f("%12.6f", v[0]) + f("%12.6f", v[1]) + f("%12.6f", v[2]) + "\n";
      // The first width of 15 is the three characters of the row label plus a column of 12, which
      // keeps codes under values.
      t += f("%15.2f", tc[0]) + f("%12.2f", tc[1]) + f("%12.2f", tc[2]) + f("%12.2f", tc[3]) + "\n";
      t += "FW ";
      for (double x : fw) t += f("%12.6f", x);
      t += "\n" + f("%15.2f", tc[4]);
      for (int k = 5; k < 10; ++k) t += f("%12.2f", tc[k]);
      t += "\n";
    }
  }
  t += "  \n";
  const char* KINDS[10] = {"A", "B", "C", "ALPHA", "FW11", "FW22", "FW33", "FW12", "FW13", "FW23"};
  for (int k = 0; k < 10; ++k) {
    // The tables repeat values already written pair by pair above, so leaving one out loses no
    // numbers.
    if (!m.Table_Given[k]) continue;
    t += std::string(" TABLE ") + KINDS[k] + "\n! \\TO" + i_("%3d", 1);
    for (int j = 2; j <= n; ++j) t += i_("%10d", j);
    t += k < 3 ? "\n!FROM\\ \n" : "\n!FROM\\\n";
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        // The table number picks the source: 0 to 2 are vector components, 3 is the probability,
        // and 4 to 9 are FW terms 0 to 5. Table 7, FW12, thus reads FW[i][j][3]. The order of
        // KINDS must match this choice.
        const double v = k < 3 ? m.Transition_Vector[i][j][k] : k == 3 ? m.Alpha[i][j] : m.FW[i][j][k - 4];
        t += f("%10.6f", v);
      }
      t += "\n";
    }
  }
}

// The calculation section and the flags after it; false on a run mode that has none.
bool kwep_calculation(const Stacking_Model_Type& m, std::string& t, std::string& error) {
  // One block per run mode, then the flags that apply to all of them. A mode without a block sets
  // error and returns false, with the section heading already in t.
  t += " CALCULATION  \n";
  if (m.Run_Mode == LOCAL_OPTIMIZER) {
    std::string method = m.Local_Optimizer.Method;
    method.resize(20, ' ');
    t += " LOCAL_OPTIMIZER   " + method + "\n MXFUN  " + i_("%4d", m.Local_Optimizer.Mxfun) + "\n EPS  " +
         f("%10.4f", m.Local_Optimizer.Eps) + "\n IOUT  " + i_("%2d", m.Local_Optimizer.Iout) + "\n ACC  " +
         f("%10.7f", m.Local_Optimizer.Acc) + "\n";
  } else if (m.Run_Mode == LMA) {
    t += " LMA\n Corrmax    " + i_("%4d", m.corrmax) + "\n Maxfun     " + i_("%4d", m.maxfun) + "\n Tol     " +
         fortran_io::write_G(m.tol, 14, 6) + "\n Nprint     " + i_("%2d", m.nprint) + "\n";
  } else if (m.Run_Mode == SIMULATION) {
    t += " SIMULATION\n";
    if (m.Calculation_Type == STREAK) {
      t += " !Streak calculation: adapt_quad, h_streak, k_streak, l0_streak, l1_streak, dl_streak\n";
      // Reads the first entry of each streak list, so none of the five may be empty in this mode.
      t += "STREAK" + i_("%2d", m.adapt_quad) + i_("%4d", m.h_streak[0]) + i_("%4d", m.k_streak[0]) +
           f("%12.6f", m.l0_streak[0]) + f("%12.6f", m.l1_streak[0]) + f("%12.6f", m.dl_streak[0]) + "\n";
    } else if (m.Calculation_Type == POWDER) {
      t += " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level\n";
      // The range comes from the fields held in degrees, the ones the template fills in.
      t += "POWDER" + f("%10.4f", m.Th2_Min_Deg) + f("%10.4f", m.Th2_Max_Deg) + f("%10.4f", m.Step_Deg) +
           "    ScaleF " + fortran_io::write_G(m.Scale_Factor, 14, 5) + "   Bckg_Level " + f("%10.4f", m.Bckg_Level) + "\n";
    } else if (m.Calculation_Type == SADP) {
      t += " !Selected Area Diffraction Pattern: i_plane, l_upper, loglin, brightness\n";
      t += "SADP" + i_("%2d", m.i_plane) + f("%10.4f", m.l_upper) + i_("%2d", m.loglin) + f("%10.4f", m.brightness) + "\n";
    } else {
      t += "Strafex cannot found what to write here. Please, provide CALCULATION section by yourself\n";
    }
  } else {
    error = "ERROR writing *.kewp file: Problem with calculation section";
    return false;
  }
  if (m.Replace_Files) t += "\n Replace_Files\n";
  if (m.Unbroaden) t += " Unbroaden\n";
  if (m.Logarithm) t += " Logarithm\n";
  return true;
}

std::string name20(std::string n) {
  // Pads a short name to 20 columns; a longer one is kept whole, since cutting it would name
  // another file.
  n.resize(std::max<std::size_t>(20, n.size()), ' ');
  return n;
}

// The observed data: the pattern or streak files, excluded regions and format.
void kwep_experimental_files(const Stacking_Model_Type& m, std::string& t) {
  const auto& c = m.Global_Codes;
  t += "  \n EXPERIMENTAL\n!Filename                    Scale factor     code\n";
  if (m.Exp_Streak) {
    t += "EXPSTREAK" + i_("%4d", static_cast<int>(m.Streak_File.size())) + f("%30.10f", m.Scale_Factor) +
         f("%12.5f", c[0]) + "\n";
    for (std::size_t s = 0; s < m.Streak_File.size(); ++s) {
      std::string n = m.Streak_File[s];
      // At least 31 columns, and one more than the name when it is long, so a blank parts it from
      // the index that follows: a name of 40 characters takes 41. The h and k lists must be as
      // long as the list of files.
      n.resize(std::max<std::size_t>(31, n.size() + 1), ' ');
      t += n + i_("%4d", m.h_streak[s]) + i_("%4d", m.k_streak[s]) + "\n";
    }
  } else {
    t += " File  " + name20(m.Data_File) + fortran_io::write_G(m.Scale_Factor, 14, 6) + f("%9.2f", c[0]) + "\n";
  }
  if (!m.Excluded.empty()) {
    t += " Excluded_Regions  " + i_("%2d", static_cast<int>(m.Excluded.size())) + "\n";
    for (const auto& e : m.Excluded) t += f("%10.4f", e[0]) + f("%10.4f", e[1]) + "\n";
  }
  t += " Fformat  " + m.File_Format + "\n";
}

// The background: interpolated, Chebyshev, and the background patterns.
void kwep_background(const Stacking_Model_Type& m, std::string& t) {
  const auto& c = m.Global_Codes;
  // The kinds of background are independent flags, so a file may hold several of them at once.
  if (m.Bgr_Inter) t += "!Linear interpolation\n BgrInter    " + m.Background_File + "\n";
  if (m.Bgr_Cheb) {
    t += "!Polynomial  Number of coefficients\n BgrCheb          " + i_("%2d", m.N_Cheb) +
         "\n!Chebychev Polynomial coefficients\n";
    for (int k = 0; k < m.N_Cheb; ++k) {
      t += f("%12.5f", m.Cheb_Coeff[k]);
      // Breaks the line after 24 coefficients and after the last one, so 30 of them take lines of
      // 24 and 6. The codes below are broken in the same way and stay under their coefficients.
      if (k % 24 == 23 || k + 1 == m.N_Cheb) t += "\n";
    }
    for (int k = 0; k < m.N_Cheb; ++k) {
      // Codes of the background follow the fixed places of Global_Codes: first one for each
      // Chebyshev coefficient, then one for each pattern scale. With 6 coefficients, the second
      // pattern uses FIXED_GLOBALS + 6 + 1. Whatever fills Global_Codes must keep to this order.
      t += f("%12.2f", c[FIXED_GLOBALS + k]);
      if (k % 24 == 23 || k + 1 == m.N_Cheb) t += "\n";
    }
  }
  const int nb = static_cast<int>(m.Bgr_Pattern_File.size());
  // The count is written even when it is 0 or when the pattern lines below are switched off.
  t += "!Number of background patterns\n BgrNum " + i_("%2d", nb) + "\n";
  if (m.Bgr_Patt) {
    bool any = false;
    // The heading names the hkl-file column if at least one pattern has such a file. The scale and
    // hkl lists need an entry for each pattern, an empty string where there is no hkl file.
    for (const auto& h : m.Bgr_Hkl_File) any = any || !h.empty();
    t += any ? "!Pattern file           Filename      Scale factor     code        hkl-file\n"
             : "!Pattern file           Filename      Scale factor     code\n";
    for (int k = 0; k < nb; ++k)
      t += " BgrPatt    " + name20(m.Bgr_Pattern_File[k]) + fortran_io::write_G(m.Bgr_Pattern_Scale[k], 18, 5) +
           f("%10.2f", c[FIXED_GLOBALS + m.N_Cheb + k]) + "    " + m.Bgr_Hkl_File[k] + "\n";
  }
}

}  // namespace

// Builds the whole control file in t, section by section in file order: instrument, structure,
// layers, stacking, transitions, calculation, then the observed data and background. The helpers
// only append, so their order here is the order in the file. They print codes as they find them,
// which is why encoding comes first. On false, error says why and t holds an unfinished text.
bool Kwep_File_Text(const Stacking_Model_Type& model, std::string& t, std::string& error) {
  // The codes encoded in a copy: the model keeps its numbers and multipliers,
  // so that it can be written again.
  Stacking_Model_Type m = model;
  Encode_Stacking_Codes(m);
  t.clear();
  if (!detail::Kwep_Instrument_Text(m, t, error)) return false;
  t += "  \n STRUCTURAL  \n";
  kwep_average_cell(m, t);
  kwep_cell(m, t);
  kwep_layers(m, t);
  detail::Kwep_Stacking_Text(m, t);
  kwep_transitions(m, t);
  if (!kwep_calculation(m, t, error)) return false;
  // A simulation has no observed data to compare with, so its file ends after the calculation
  // section.
  if (m.Run_Mode == SIMULATION) return true;
  kwep_experimental_files(m, t);
  kwep_background(m, t);
  return true;
}

// The text is completed in memory before the file is touched, so a model that cannot be written
// leaves a file of that name as it was. Either failure is reported on out with the file name, and
// the caller gets only false.
bool Write_Kwep_File(const Stacking_Model_Type& m, const std::string& name, std::ostream& out) {
  std::string t, error;
  if (!Kwep_File_Text(m, t, error)) {
    out << " " << error << " (" << name << " not written)\n";
    return false;
  }
  if (!platform::replace_file(name, t, &error)) {
    out << " => ERROR writing " << name << ": " << error << '\n';
    return false;
  }
  return true;
}

}  // namespace Strafex_Control
