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
  int n = 0, itype = 0;
  std::array<int, 6> systems{};  // JC, JT, JH, JO, JM, JTR
  float amax = 25, bmax = 25, cmax = 25, volmin = 0, volmax = 2500, bemin = 90, bemax = 125;
  float wave = 1.540598f, poimol = 0, dens = 0, delden = 0, eps = 0, fom = 10;
  int n_imp = 0, zero_search = 0, zero_refinement = 0, mx06_option = 0;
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
  int nobser = 0;
  float tol = 0.3f;
  int nsol = 0, idat = 0, ind = 0, k_vt = 0;
  float a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0, wavelength = 0;
  int iamax = 0, ibmax = 0, icmax = 0, ntrials = 0, csystem = 0;
  std::array<float, 6> delta{};
  int lattice_type = 0, harmonics = 0;
  std::array<int, 8> conditions{};
  float kx_min = 0, kx_max = 1, ky_min = 0, ky_max = 1, kz_min = 0, kz_max = 1;
  int ndiv_a = 0, ndiv_b = 0, ndiv_c = 0;
  float r_admis = 0;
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
  std::string title, tolerance = "0.3", k_range = "0.0  0.5   0.0  0.5   0.0  0.5", k_div = "100  100  100",
                     wavelength;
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
