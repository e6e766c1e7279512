// Input files of the outside indexing and cell-search programs written from
// the current peak list (indexing_sources.h): the powder-indexing file
// CODE.dic (marbix06), the McMaille file CODE_mcmy.dat, the supercell and
// propagation-vector search files of habrinel and qorvex (.sat).
//
// Each file is made as a text by a routine of its own (so that its layout
// can be checked), then written whole and read back; a dialog keeps its
// values from one opening to the next.  Positions stay in the x space they
// were found in.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "plot-classic/programs/indexing_sources.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// ---- marbix06 (.dic)
struct Marbix_Parameters {
  std::string title;
  int N = 0, ITYPE = 0;
  int JC = 0, JT = 0, JH = 0, JO = 0, JM = 0, JTR = 0;  // the crystal systems tested
  float AMAX = 25, BMAX = 25, CMAX = 25, VOLMIN = 0, VOLMAX = 2500, BEMIN = 90, BEMAX = 125;
  float WAVE = 1.540598f, POIMOL = 0, DENS = 0, DELDEN = 0, EPS = 0, FOM = 10;
  int N_IMP = 0, ZERO_search = 0, ZERO_refinement = 0, MX06_option = 0;
  // JC to JTR in the order of the file
  std::array<int*, 6> systems() { return {&JC, &JT, &JH, &JO, &JM, &JTR}; }
};
Marbix_Parameters& marbix_parameters();
// date: "dd-mm-yyyy  at hh:mm:ss"; doublet: that of the peak search (1
// single peaks, 2 to 5 the Cu, Mo, Co, Fe pairs); ISUP follows the peaks' source.
// The text is in the Latin-1 code page.
std::string marbix_text(const Marbix_Parameters& m, const std::string& short_name, int instrument, int doublet,
                        float wave, const std::string& date, const Peak_List& peaks);
// The indexing program's input file of the current pattern and peak list
// (named after the data file, ".dic"), then the notice; false with a box.
bool write_marbix_file(Cardomex& c);
void dialog_box_marbix06(Cardomex& c);

// ---- McMaille (_mcmy.dat)
std::string mcmaille_text(const std::string& title, float wave, float zero, const Peak_List& peaks);
void dialog_box_mcmaille(Cardomex& c);

// ---- habrinel (.sat)
struct Habrinel_Module {
  std::string title;
  int Nobser = 0;
  float TOL = 0.3f;
  int Nsol = 0, Idat = 0, Ind = 0, K_VT = 0;
  float a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0, Wavelength = 0;
  int IAmax = 0, IBmax = 0, ICmax = 0, NTRIALS = 0, CSYSTEM = 0;
  float delta_A = 0, delta_B = 0, delta_C = 0, delta_ALFA = 0, delta_BETA = 0, delta_GAMMA = 0;
  int Lattice_Type = 0, Harmonics = 0;
  std::array<int, 8> Conditions{};
  float Kx_min = 0, Kx_max = 1, Ky_min = 0, Ky_max = 1, Kz_min = 0, Kz_max = 1;
  int ndiv_a = 0, ndiv_b = 0, ndiv_c = 0;
  float R_admis = 0;
  // delta_A to delta_GAMMA in the order of the file
  std::array<float*, 6> deltas() { return {&delta_A, &delta_B, &delta_C, &delta_ALFA, &delta_BETA, &delta_GAMMA}; }
  std::array<float, 6> deltas() const { return {delta_A, delta_B, delta_C, delta_ALFA, delta_BETA, delta_GAMMA}; }
  std::string heading;
};
Habrinel_Module& habrinel_module();
// 0 when the text holds a number of at least 0.0001, else 1.
int verif_edit_box(const std::string& text);
std::string habrinel_text(const Habrinel_Module& h, const std::vector<float>& positions);
void dialog_box_habrinel(Cardomex& c);
void dialog_box_kvt_0(Cardomex& c);
void dialog_box_kvt_1(Cardomex& c);
void create_sat_file(Cardomex& c);
void save_as_habrinel_file(Cardomex& c);

// ---- qorvex (.sat)
struct Qorvex_Module {
  std::string qorvex_title, tolerance_text = "0.3", k_range_text = "0.0  0.5   0.0  0.5   0.0  0.5",
                            k_div_text = "100  100  100", wavelength_text;
  float wavelength_value = 0, intensity_offset = 0;
  int short_output = 0, long_output = 0, no_output = 0, special_k = 0;
  std::string file;  // the last file written
};
Qorvex_Module& qorvex_module();
// The file's text; its lattice and cell lines are the profile's (prf_space_group, prf_cell).
std::string qorvex_text(const Qorvex_Module& q, const std::string& prf_file, const std::string& space_group,
                        const std::string& cell, const std::string& date, const Peak_List& peaks);
void dialog_box_qorvex(Cardomex& c);
void create_qorvex_file(Cardomex& c);
void save_as_qorvex_file(Cardomex& c);

// The menu commands that save the selected points for these programs (411,
// 414, 415, 416); false for any other identifier.
bool indexing_command(Cardomex& c, int id);

}  // namespace cardomex
