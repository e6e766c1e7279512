// The banner, the echo of the model into the listing and output names.
#include <cmath>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_F;
using fortran_io::write_G;
using fortran_io::write_I;

void WRITE_BANNER(Engine& e, std::ostream* unit) {
  // A null unit sends the banner to the listing.
  std::ostream& o = unit ? *unit : *e.out;
  const std::string bar = " ______________________________________________________";
  const std::string blank(55, ' ');
  o << bar << '\n' << blank << '\n';
  o << "               _______ Strafex 2016 _______             \n";
  o << bar << '\n' << bar << '\n' << blank << '\n';
  o << "        A computer program based on Nolvexa for         \n";
  o << "          refining faulted layered structures          \n";
  o << blank << '\n';
  o << "     diffraction by faulted stackings of layers        \n";
  o << blank << '\n';
  o << "                   [version: July. 2016]                \n";
  o << bar << "\n\n\n";
}

// Builds an output name from in_name without its extension. The suffix has to bring its own dot.
// With replace an existing file of that name is accepted; otherwise the first free number from 1
// to 999 goes before the suffix. If all are taken, ok is false and out_name is unchanged.
void MAKE_OUT_FILENAME(Engine& e, const std::string& in_name, std::string& out_name, const std::string& suffix,
                       bool& ok, bool replace) {
  ok = false;
  const std::string name = text::rtrim(in_name);
  const auto dot = name.find_last_of('.');
  const auto sep = name.find_last_of('/');
  // A dot counts as the start of an extension only after the last slash: "runs/model.dat" gives
  // "runs/model", while "runs.v2/model" is kept whole.
  const std::string base = (dot == std::string::npos || (sep != std::string::npos && dot < sep)) ? name : name.substr(0, dot);
  const std::string suf = text::rtrim(suffix);
  if (replace) {
    out_name = base + suf;
    ok = true;
    return;
  }
  for (int n = 1; n <= 999; ++n) {
    const std::string cand = base + std::to_string(n) + suf;
    if (!platform::file_exists(cand)) {
      out_name = cand;
      ok = true;
      return;
    }
  }
  *e.out << " => ERROR: the names " << base << "1" << suf << " to " << base << "999" << suf << " are all taken\n";
}

// Cuts at the first dot, unlike MAKE_OUT_FILENAME, which cuts at the last: "a.b.dat" with "out"
// gives "a.out". Without a dot the name ends at its first blank, and only without either is it
// limited to 30 characters. The dot before ext is added here.
std::string SET_EXTENSION(const std::string& name, const std::string& ext) {
  std::string stem;
  const auto dot = name.find('.');
  const auto blank = name.find(' ');
  if (dot != std::string::npos) stem = name.substr(0, dot);
  else if (blank != std::string::npos) stem = name.substr(0, blank);
  else stem = name.size() <= 30 ? name : name.substr(0, 30);
  return stem + "." + ext.substr(0, TELK_String_Utilities::Length_To_Blank(ext));
}

namespace {

std::string field(const std::string& s, int w) {
  std::string t = s;
  // The resize works both ways: short text is padded with blanks and longer text is cut to w, so
  // the columns keep their width.
  t.resize(static_cast<std::size_t>(w), ' ');
  return t;
}

// Composition of unique layer u: occupancy per type, doubled when centrosymmetric.
std::array<double, MAX_TYPES> composition(const Engine& e, int u) {
  std::array<double, MAX_TYPES> c{};
  for (int k = 0; k < e.l_atom_count[u]; ++k) {
    const auto& a = e.atoms[u][k];
    // A centrosymmetric layer lists one atom of each pair, so an occupancy of 0.5 counts as 1.0.
    // Several atoms of the same type add up in one entry.
    c[a.type] += (e.l_symm[u] == CENTRO ? 2.0 : 1.0) * a.occ;
  }
  return c;
}

void dump_atoms(Engine& e, int u, std::ostream& o) {
  // Positions may already be stored multiplied by 2 pi; dividing that out again prints the
  // relative coordinate, so a stored 1.5708 appears as 0.25.
  const double back = e.pos_scaled ? 1.0 / e.two_pi : 1.0;
  for (int k = 0; k < e.l_atom_count[u]; ++k) {
    const auto& a = e.atoms[u][k];
    o << "  \n";
    o << " ATOM number" << write_I(a.number, 3) << " in layer" << write_I(u + 1, 2) << " is '" << field(a.name, 4) << "'\n";
    o << "    x_rel        y_rel        z_rel          DW          Occ\n";
    o << ' ' << write_G(a.pos[0] * back, 13, 5) << write_G(a.pos[1] * back, 13, 5) << write_G(a.pos[2] * back, 13, 5)
      << write_G(a.Biso, 13, 5) << write_G(a.occ, 13, 5) << '\n';
    const auto& c = e.xray_sf[a.type];
    // Writes the nine coefficients as a line of five and a line of four. The flag appends the
    // atomic number to the second line, which only the electron listing asks for.
    auto coeffs = [&](bool z) {
      for (int q = 0; q < 5; ++q) o << write_G(c[q], 13, 5);
      o << '\n';
      for (int q = 5; q < 9; ++q) o << write_G(c[q], 13, 5);
      if (z) o << write_I(e.type_Z[a.type], 4);
      o << '\n';
    };
    if (e.radiation_type == X_RAY) {
      o << " X-ray scattering factor data Ai, Bi\n";
      coeffs(false);
    } else if (e.radiation_type == NEUTRON) {
      o << " Neutron scattering factor data\n" << write_G(e.neutron_sf[a.type], 13, 5) << '\n';
    } else if (e.radiation_type == ELECTRON) {
      o << " Electron scattering factor data Ai, Bi and Z\n";
      coeffs(true);
    } else {
      *e.out << " ERROR: Illegal radiation type in DUMP\n";
    }
  }
}

void dump_calculation(Engine& e, std::ostream& o) {
  // Blank lines keep the blank column up to here; from here on lines start
  // in column 1.
  o << "  \n  \n CALCULATION  \n";
  // Only the values 0, 3 and 4 have a layout here. Another value puts a message in the main
  // listing, and the dump goes on without a calculation block.
  switch (e.calculation_type) {
    case 0:
      o << " SIMULATION\n";
      // Simulation type 3 is the powder pattern; every other value is written as a selected area
      // pattern.
      if (e.simulation_type == 3) {
        o << " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level\n";
        o << "POWDER" << write_F(e.th2_min, 10, 4) << write_F(e.th2_max, 10, 4) << write_F(e.d_theta, 10, 4)
          << "    ScaleF " << write_G(e.Scale_Factor, 14, 5) << "   Bckg_Level " << write_F(e.Bckg_Level, 10, 4) << '\n';
      } else {
        o << " !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness\n";
        o << "SADP" << write_I(e.i_plane, 7) << write_F(e.l_upper, 11, 4) << write_I(e.loglin, 7)
          << write_F(e.brightness, 10, 4) << '\n';
      }
      break;
    case 3:
      o << " LOCAL_OPTIMIZER   " << field(e.lopt_name, 20) << '\n';
      o << " MXFUN  " << write_I(e.lopt_mxfun, 4) << '\n' << " EPS  " << write_F(e.lopt_eps, 10, 4) << '\n';
      o << " IOUT  " << write_I(e.lopt_iout, 2) << '\n' << " ACC  " << write_F(e.lopt_acc, 10, 7) << '\n';
      break;
    case 4:
      o << " LMA\n";
      if (e.lma_boxp_on) o << " BOXP    " << write_F(e.lma_boxp, 5, 2) << '\n';
      o << " CORRMAX    " << write_I(e.lma_corrmax, 4) << '\n' << " MAXFUN     " << write_I(e.lma_maxfun, 4) << '\n';
      o << " TOL     " << write_F(e.lma_tol, 10, 4) << '\n' << " Nprint     " << write_I(e.lma_nprint, 2) << '\n';
      break;
    default:
      *e.out << " ERROR writing *.dmp file: Problem with calculation section\n";
  }
  o << " \n \n";
  // Measured data belong to the two refinement modes, so a simulation has no such section.
  if (e.calculation_type == 3 || e.calculation_type == 4) {
    o << "  \n EXPERIMENTAL\n FILE  " << field(e.exp_file, 20) << '\n';
    if (!e.excluded_regions.empty()) {
      // The number of regions goes on the keyword line, followed by one line per region with its
      // two limits.
      o << " EXCLUDED_REGIONS  " << write_I(static_cast<long long>(e.excluded_regions.size()), 2) << '\n';
      for (const auto& r : e.excluded_regions) o << write_F(r[0], 10, 4) << write_F(r[1], 10, 4) << '\n';
    }
    o << " FFORMAT  " << field(e.exp_format, 20) << '\n';
  }
}

}  // namespace

// Echoes the whole model to o in a fixed order: cell, radiation, broadening, layers with their
// atoms, stacking, transitions and the calculation settings. Some messages go to the main listing
// e.out instead. Indices held from 0 are printed from 1.
void DUMP(Engine& e, const std::string& name, std::ostream& o) {
  const std::string dash = " ---------------------------------------------------------------------";
  o << '\n' << dash << '\n' << " Writing input data parameter read in file " << text::rtrim(name) << '\n' << dash << "\n\n";
  o << "TITLE:\n" << field(e.title, 132) << '\n';
  // Right-aligns the label to 40 columns so that the numbers line up: "Number of layers = " has 19
  // characters and gets 21 blanks in front.
  auto count = [&](const std::string& label, int v) {
    std::string l = label;
    o << ' ' << std::string(std::max<std::size_t>(0, 40 - l.size()), ' ') << l << write_I(v, 4) << '\n';
  };
  count("Number of layers = ", e.n_layers);
  count("Number of unique layers = ", e.n_unique_layers);
  count("Number of different atom types = ", e.n_atom_types);
  // The angle is held in radians and is turned into degrees for the listing.
  o << " cell_a,      cell_b,      cell_c,      cell_gamma " << write_F(e.cell_a, 12, 6) << write_F(e.cell_b, 12, 6)
    << write_F(e.cell_c, 12, 6) << write_F(e.cell_gamma * e.rad_to_deg, 12, 2) << '\n';
  if (e.finite_lateral) {
    if (e.diameter_a < 10000) {
      o << " layer characteristic width along a = " << write_F(e.diameter_a, 9, 2) << " Angstroms\n";
      if (e.diameter_b < 10000)
        o << " layer characteristic width along b = " << write_F(e.diameter_b, 9, 2) << " Angstroms\n";
    }
  } else {
    *e.out << " => Layers are to be treated as having infinite lateral width.\n";
    o << " Layers are to be treated as having infinite lateral width.\n";
  }
  // The names are picked by the number in radiation_type, so their order must follow the values 0,
  // 1 and 2. A value outside that range prints blanks and does not index past the table.
  static const char* rad[3] = {"X-RAY ", "NEUTRON ", "ELECTRON "};
  o << " radiation type = "
    << field(e.radiation_type >= 0 && e.radiation_type <= 2 ? rad[e.radiation_type] : "", 80) << '\n';
  o << " Wavelength lambda = " << write_G(e.lambda, 12, 5) << write_G(e.lambda2, 12, 5) << write_G(e.ratio, 12, 5) << '\n';
  o << " Diffraction point group symmetry specified = " << field(e.point_group, 12) << '\n';
  if (e.sym_group_no == -1)
    o << " Tolerance on intensities in symmetry evaluation = +/-" << write_G(100.0 * e.sym_tolerance, 12, 5) << " %\n";
  // Two numbers share each of the names GAUSSIAN and LORENTZIAN: 1 and 2 are followed by a single
  // width, 4 and 5 by u, v and w. Any value not tested here is shown as PSEUDO-VOIGT.
  const char* brd = e.broadening == 0 ? "NONE" : (e.broadening == 1 || e.broadening == 4) ? "GAUSSIAN"
                  : (e.broadening == 2 || e.broadening == 5) ? "LORENTZIAN" : "PSEUDO-VOIGT";
  o << " Instrumental broadening to be simulated = " << field(brd, 80) << '\n';
  if (e.broadening == 1 || e.broadening == 2) {
    o << " Full width half-maximum = " << write_G(e.fwhm, 12, 5) << '\n';
  } else if (e.broadening == 3) {
    o << " Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl\n";
    o << ' ' << std::string(21, ' ') << "  " << write_F(e.pv_u, 7, 3) << "  " << write_F(e.pv_v, 7, 3) << "  "
      << write_F(e.pv_w, 7, 3) << "  " << write_F(e.pv_x, 7, 3) << "    " << write_F(e.pv_dg, 9, 3) << "    "
      << write_F(e.pv_dl, 9, 3) << '\n';
  } else if (e.broadening == 4 || e.broadening == 5) {
    o << (e.broadening == 4 ? " Gaussian parameters:      u,       v,       w\n" : " Lorentzian parameters:    u,       v,       w\n");
    o << ' ' << std::string(21, ' ') << "  " << write_F(e.pv_u, 7, 3) << "  " << write_F(e.pv_v, 7, 3) << "  "
      << write_F(e.pv_w, 7, 3) << '\n';
  }
  if (e.broadening != 0)
    o << (e.ignore_origin ? "   Intensity near origin will be ignored\n" : "   Intensity near origin will be included\n");
  o << "  \n";
  for (int i = 0; i < e.n_layers; ++i) {
    o << " LAYER " << write_I(i + 1, 4) << " is equivalent to fundamental LAYER " << write_I(e.l_unique[i] + 1, 4) << '\n';
    o << "    Existence probability = " << write_G(e.l_exist_prob[i], 12, 5) << '\n';
  }
  o << "  \n";
  for (int u = 0; u < e.n_unique_layers; ++u) {
    o << " fundamental LAYER " << write_I(u + 1, 4) << '\n';
    o << " symmetry = " << field(e.l_symm[u] == CENTRO ? "CENTROSYMMETRIC " : "NONE ", 80) << '\n';
    o << " LAYER composition is:\n";
    const auto c = composition(e, u);
    // The list runs to the highest atom type found in this layer, and unused types below it appear
    // with 0.00: a layer with types 0 and 2 gets three lines. An empty layer leaves top at -1 and
    // prints none.
    int top = -1;
    for (int k = 0; k < e.l_atom_count[u]; ++k) top = std::max(top, e.atoms[u][k].type);
    for (int t = 0; t <= top; ++t) o << std::string(23, ' ') << field(e.type_name[t], 4) << ":" << write_F(c[t], 7, 2) << '\n';
    o << "  \n";
    dump_atoms(e, u, o);
    o << "  \n";
  }
  if (!e.explicit_stacking) {
    // Each layer type weighs the composition of its unique layer.
    std::array<double, MAX_TYPES> total{};
    for (int i = 0; i < e.n_layers; ++i) {
      const auto c = composition(e, e.l_unique[i]);
      // Existence probabilities serve as weights. Two layers at 0.5 each, one with a single atom
      // of type 0 and the other with one of type 0 and two of type 1, give totals of 1 and 1.
      for (int t = 0; t < e.n_atom_types; ++t) total[t] += e.l_exist_prob[i] * c[t];
    }
    // Dividing by the sum turns the totals into fractions of all atoms, so the totals 1 and 1
    // print as 0.5 each. If no atom contributes, the test on sum prints zeros and avoids a
    // division by zero.
    double sum = 0.0;
    for (int t = 0; t < e.n_atom_types; ++t) sum += total[t];
    o << "  \n Average crystal composition is:\n";
    for (int t = 0; t < e.n_atom_types; ++t)
      o << std::string(23, ' ') << field(e.type_name[t], 4) << ":" << write_F(sum > 0 ? total[t] / sum : 0.0, 7, 4) << '\n';
    o << "  \n";
  }
  o << "  \n STACKING\n";
  // Recursive stacking is tested first, so if both flags are set no sequence is printed.
  if (e.recursive_stacking) {
    o << " Stacking is to be treated RECURSIVELY by Strafex.\n";
    if (e.infinite_stacking) o << " Number of layers along the fault direction is INFINITE\n";
    else o << " There are " << write_I(N_Layers_Of(e), 5) << " layers along the fault direction\n";
  } else if (e.explicit_stacking) {
    if (e.random_sequence) o << " Sequencing is defined RANDOMLY by Strafex.\n";
    else if (e.semirandom_sequence) o << " Sequencing is defined SEMIRANDOMLY by Strafex.\n";
    else o << " Sequencing is defined EXPLICITLY by the user.\n";
    const int N = N_Layers_Of(e);
    o << " Sequence for " << write_I(N, 4) << " layers is:\n";
    // Writes 25 layers to a row; the inner limit shortens the last one, so 60 layers give rows of
    // 25, 25 and 10.
    for (int p = 0; p < N; p += 25) {
      o << ' ';
      for (int q = p; q < std::min(N, p + 25); ++q) o << write_I(e.layer_sequence[q], 3);
      o << '\n';
    }
  }
  o << "  \n  \n TRANSITIONS\n Layer stacking probabilities and stacking vectors.\n";
  o << "   i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij\n";
  o << "   -----|-------------------------------------------------\n";
  for (int i = 0; i < e.n_layers; ++i) {
    o << "        |\n";
    // Every pair is printed, including transitions with probability zero, so each block has
    // n_layers rows.
    for (int j = 0; j < e.n_layers; ++j)
      o << ' ' << write_I(i + 1, 3) << write_I(j + 1, 3) << " | " << write_G(e.alpha_ij[i][j], 12, 5) << ' '
        << write_G(e.R_ij[i][j][0], 12, 5) << ' ' << write_G(e.R_ij[i][j][1], 12, 5) << ' '
        << write_G(e.R_ij[i][j][2], 12, 5) << '\n';
  }
  o << "  \n Anisotropic Layer stacking 'UNCERTAINTY' FACTORS.\n";
  o << "   i  j |     C11      C22      C33      C12      C13      C23\n";
  o << "   -----|-------------------------------------------------------\n";
  for (int i = 0; i < e.n_layers; ++i) {
    o << "        |\n";
    // FW_31 fills the column headed C13 and is written before FW_23, which keeps the values in the
    // order of the heading.
    for (int j = 0; j < e.n_layers; ++j)
      o << ' ' << write_I(i + 1, 3) << write_I(j + 1, 3) << " |" << ' ' << write_F(e.FW_11[i][j], 8, 3) << ' '
        << write_F(e.FW_22[i][j], 8, 3) << ' ' << write_F(e.FW_33[i][j], 8, 3) << ' ' << write_F(e.FW_12[i][j], 8, 3)
        << ' ' << write_F(e.FW_31[i][j], 8, 3) << ' ' << write_F(e.FW_23[i][j], 8, 3) << '\n';
  }
  dump_calculation(e, o);
}

}  // namespace Strafex_Engine
