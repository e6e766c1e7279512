// Strafex_Engine: diffraction by faulted stackings of layers.  One Engine
// object holds the whole state (model, derived flags, work arrays, results)
// and is passed by reference to every routine.
//
// Conventions of the interface:
// - Arrays are 0-based: layer type i (1..n_layers in messages and files) is
//   index i-1.  Transition tables are indexed [from][to]: alpha_ij[i][j] is
//   the probability that layer type j follows layer type i.
// - A routine that can fail writes its lines on e.out and returns false (or
//   sets its ok argument false); nothing throws.
// - Angles inside the engine are radians; profile widths degrees 2theta.
// - Spectrum point p (1-based in the formulas) is spec[p-1].
#pragma once

#include <array>
#include <complex>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace Strafex_Engine {

using cd = std::complex<double>;

inline constexpr int MAX_LAYERS = 20;
inline constexpr int MAX_ATOMS = 200;
inline constexpr int MAX_TYPES = 20;
inline constexpr int MAX_SEQ = 5000;
inline constexpr int MAX_SPEC = 200001;
inline constexpr int MAX_BIN = 10;

inline constexpr int X_RAY = 0, NEUTRON = 1, ELECTRON = 2;
inline constexpr int CENTRO = 1;
inline constexpr int NONE = 0, PV_GAUSS = 1, PV_LORENTZ = 2, PSEUDO_VOIGT = 3, GAUSSIAN = 4, LORENTZIAN = 5;

template <class T>
using Layer_Table = std::array<std::array<T, MAX_LAYERS>, MAX_LAYERS>;  // [from][to]
using CMat = Layer_Table<cd>;                                           // T[i][j]: i -> j

struct Layer_Atom {
  std::string name = "    ";  // 4 characters, names the atom type
  int number = 0;             // number in the control file
  int type = 0;               // 0-based index into the type tables
  std::array<double, 3> pos{};  // fractions; times 2 pi once scaled
  double Biso = 0.0;
  double occ = 1.0;
};

struct Streak {
  int h = 0, k = 0;
  float l0 = 0.0f, l1 = 0.0f;
  double dl = 0.0;
};

struct Reflection {
  int h = 0, k = 0, l = 0;
  float two_theta = 0.0f;  // degrees
};

struct Engine {
  // ---- Console
  std::ostream* out = &std::cout;
  std::istream* in = &std::cin;

  // ---- Constants
  double pi = 3.14159265358979323846;
  double two_pi = 2.0 * 3.14159265358979323846;
  double deg_to_rad = 3.14159265358979323846 / 180.0;
  double rad_to_deg = 180.0 / 3.14159265358979323846;

  // ---- Counts and title
  int n_layers = 0, n_unique_layers = 0, n_atom_types = 0;
  std::string title;

  // ---- Cell and reciprocal constants
  double cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;
  double rcp_aa = 0, rcp_bb = 0, rcp_cc = 0, rcp_ab = 0;
  double rcp_sqrt_ab = 0, rcp_sqrt_bc = 0, rcp_sqrt_ca = 0;

  // ---- Radiation and scattering tables
  int radiation_type = X_RAY;
  double lambda = 0, lambda2 = 0, ratio = 0;
  std::string sf_file;
  std::array<std::string, MAX_TYPES> type_name{};
  std::array<std::array<double, 9>, MAX_TYPES> xray_sf{};
  std::array<double, MAX_TYPES> neutron_sf{};
  std::array<int, MAX_TYPES> type_Z{};

  // ---- Unique layers and their atoms
  std::array<int, MAX_LAYERS> l_atom_count{};
  std::array<int, MAX_LAYERS> l_symm{};
  std::array<double, MAX_LAYERS> l_top_z{}, l_bottom_z{};
  std::array<std::array<Layer_Atom, MAX_ATOMS>, MAX_LAYERS> atoms{};
  bool pos_scaled = false;  // atom_pos holds 2 pi times the fractions

  // ---- Layer types
  std::array<int, MAX_LAYERS> l_unique{};  // 0-based unique layer of each type
  std::array<double, MAX_LAYERS> l_exist_prob{};

  // ---- Transitions [from][to]
  Layer_Table<double> alpha_ij{};
  Layer_Table<std::array<double, 3>> R_ij{};
  Layer_Table<double> FW_11{}, FW_22{}, FW_33{}, FW_12{}, FW_31{}, FW_23{};
  Layer_Table<double> alpha_scale{};
  Layer_Table<bool> trans_exists{};

  // ---- Derived flags (OPTIMZ)
  std::array<int, MAX_BIN> pow_digits{};
  int pow_top = 0;
  std::array<bool, MAX_LAYERS> uniform_B{};
  Layer_Table<bool> trans_no_fw{};
  bool fw_all_zero = false, fw_uniform = false;
  double fw_avg_11 = 0, fw_avg_22 = 0, fw_avg_33 = 0, fw_avg_12 = 0, fw_avg_23 = 0, fw_avg_31 = 0;
  bool all_centro = false, seq_one_type = false;
  bool sequence_refused = false;  // OPTIMZ refused the explicit sequence: the run ends before the echo

  // ---- Stacking mode and sequence
  bool recursive_stacking = false, infinite_stacking = false, explicit_stacking = false;
  bool generate_sequence = false, random_sequence = false, semirandom_sequence = false;
  float l_cnt = 0.0f;
  std::array<int, MAX_SEQ> layer_sequence{};  // layer types 1..n_layers, 0 = to draw
  int random_seed = 0;      // seed of GETLAY's last draws; 0: taken from the clock
  bool seed_from_clock = false;  // the seed is taken from the clock again at every GETLAY

  // ---- Lateral size, broadening, range
  bool finite_lateral = false;
  double diameter_a = 0, diameter_b = 0;
  int broadening = NONE;
  double fwhm = 0;
  double pv_u = 0, pv_v = 0, pv_w = 0;
  float pv_x = 0, pv_dg = 0, pv_dl = 0;
  float pv_gamma = 0;
  bool ignore_origin = false;
  double th2_min = 0, th2_max = 0, d_theta = 0;

  // ---- Diffraction symmetry
  std::string point_group = "UNKNOWN";
  int sym_group_no = -1;
  double sym_tolerance = 0.01;

  // ---- Control values
  int simulation_type = 3;   // 1 streak, 3 powder, 4 selected-area pattern
  int calculation_type = 0;  // 0 simulation, 3 local optimiser, 4 Levenberg-Marquardt
  int i_plane = 1, loglin = 0;
  double l_upper = 0, brightness = 1;
  bool replace_files = false;
  std::string out_base_name;
  int n_points = 0, eval_count = 0, recalc_spec = 0;
  std::vector<Streak> streaks;
  std::vector<int> streak_first;  // n_streaks + 1 entries, 1-based spectrum indices
  int adapt_quad = 1;
  bool unbroaden = false;
  double Scale_Factor = 1, Bckg_Level = 0;
  // echoed only
  std::string lopt_name;
  int lopt_mxfun = 0, lopt_iout = 0;
  double lopt_eps = 0, lopt_acc = 0;
  bool lma_boxp_on = false;
  double lma_boxp = 0, lma_tol = 0;
  int lma_corrmax = 0, lma_maxfun = 0, lma_nprint = 0;
  std::string exp_file, exp_format;
  std::vector<std::array<double, 2>> excluded_regions;

  // ---- Results of OPTIMZ
  std::array<double, 101> lat_profile{};
  double lat_table_step = 0, lat_00l_width = 0;
  double max_angle = 0;
  int n_trials = 0;
  double sym_max_deviation = 0;
  int h_bnd = 0, k_bnd = 0;
  double l_bnd = 0;
  double intensity_threshold = 0;
  double thresh_lambda = 0;  // the wavelength the bounds were drawn with
  bool l_mirror = false;
  double wedge_start_h = 1, wedge_start_k = 0, wedge_end_h = 1, wedge_end_k = 0;
  double wedge_start = 0, wedge_end = 0;
  double row_multiplicity = 1, edge_factor = 1;
  bool skip_wedge_end = true;
  std::string sym_file_name;

  // ---- Symmetry tests
  bool mirror_hl = false, mirror_kl = false, mirror_diag = false;
  bool sym_from_input = false, sym_dump = false;
  bool sym_checked = false;  // the symmetry step has run: the wedge can be set
  std::array<double, 56> rng_table{};
  bool rng_seeded = false;
  int rng_next = 0, rng_nextp = 0;

  // ---- Work arrays of the interference calculation
  std::array<std::array<double, MAX_ATOMS>, MAX_LAYERS> atom_hk_phase{};
  CMat trans_hk_phase{};  // [from][to]
  CMat trans_hk_term{};   // [from][to]
  double fw_hk_uniform = 1;
  std::array<cd, MAX_LAYERS> layer_ff{};
  CMat trans_matrix{};
  std::array<cd, MAX_LAYERS> layer_wave{};
  cd seq_wave{};
  std::array<CMat, MAX_BIN> pow_table{};
  CMat pow_product{}, trans_matrix_copy{};
  std::array<cd, MAX_LAYERS * MAX_LAYERS> lu_work{};  // GET_S's factorisation, by columns
  std::array<std::array<cd, MAX_LAYERS>, 16> glq_ff{};  // form factors at the 16 abscissas

  // ---- Spectrum and its companions
  std::vector<double> spec = std::vector<double>(MAX_SPEC, 0.0);
  std::vector<double> brd_spc = std::vector<double>(MAX_SPEC, 0.0);
  std::vector<float> streak_2theta = std::vector<float>(MAX_SPEC, 0.0f);
  std::vector<Reflection> refl;
  // Widths and mixing of the last streak point spread.
  float tch_hg = 0, tch_hl = 0, tch_fwhm = 0, tch_eta = 0;
  bool sharp_stacking = false;
  double lat_hk_width = 0;
  std::vector<double> lat_weights;  // work of SPREAD_LATERAL
  // Transforms of the pseudo-Voigt tail kernels, one per series term, for
  // the near limit and target and source spans they were made for; one set
  // per line (the second line's sources may lie past the range).
  struct Pv_Tail_Kernels {
    std::vector<std::vector<std::complex<float>>> k;
    long limit = -1;
    int targets = -1, sources = -1;
    bool odd = false;
  };
  std::array<Pv_Tail_Kernels, 2> pv_tail;

  // ---- Selected-area pattern
  int sadp_bits = 16, sadp_max = 32767, sadp_size = 256;
  double sadp_scale = 0;

  // ---- Interactive dialogues
  bool input_from_file = false;

  // ---- Intensities evaluated (a count for benchmarks), and where, when asked
  long long n_evaluations = 0;
  std::vector<std::array<double, 3>>* evaluated_points = nullptr;
};

// An integrator of the row (h, k) from l0 to l1 (the row preparation done).
using Integrator = std::function<double(int h, int k, double l0, double l1, bool& ok)>;

// ---- Helpers
long long nint_half_away(double x);
int N_Layers_Of(const Engine& e);     // nint(l_cnt)
bool Check_Capacities(Engine& e);      // counts against the fixed limits, with messages

// ---- Set-up (layer preparation, scattering data, probabilities)
void SET_RECIP_CONSTANTS(Engine& e);
void CHK_OVERLAP(Engine& e);
void SCALE_LAYER_ATOMS(Engine& e);
double WRAP_FRACTION(double x);
bool CHK_RATIO(double& p, double q, int& flag);
bool READ_SF_DATA(Engine& e);
int ATOMS(Engine& e);
std::string Sf_File_Path(const std::string& suite_dir);
bool GET_G(Engine& e);
bool GETLAY(Engine& e);
void INIT_LAYER_FACTORS(Engine& e);
bool RANDOM_TRANSITIONS(Engine& e);

// Set-up steps 3-12 (scattering data, probabilities, sequence, reciprocal
// constants, transition factors, optimisation, echo, overlap check, scaled
// positions) and the diffraction symmetry, which needs the threshold and
// bounds of the optimisation and the scaled positions.  listing may be null.
bool Prepare_Engine(Engine& e, const std::string& input_name, std::ostream* listing);

// ---- Echo, banner, names
void WRITE_BANNER(Engine& e, std::ostream* unit = nullptr);
void DUMP(Engine& e, const std::string& name, std::ostream& unit);
void MAKE_OUT_FILENAME(Engine& e, const std::string& in_name, std::string& out_name, const std::string& suffix,
                       bool& ok, bool replace = false);
std::string SET_EXTENSION(const std::string& name, const std::string& ext);

// ---- Interference calculation
void ATOM_HK_PHASES(Engine& e, int h, int k);
void TRANSITION_HK_TERMS(Engine& e, int h, int k);
void Row_Preparation(Engine& e, int h, int k);  // both of the above
double Q2_Of(const Engine& e, int h, int k, double l);
void LAYER_FORM_FACTORS(Engine& e, std::array<cd, MAX_LAYERS>& f, double Q2, double l);
void TRANSITION_MATRIX(Engine& e, int h, int k, double l);
bool GET_S(Engine& e, const std::array<cd, MAX_LAYERS>& f, std::array<cd, MAX_LAYERS>& s, int h, int k, double l);
bool GET_S2(Engine& e, const std::array<cd, MAX_LAYERS>& f, std::array<cd, MAX_LAYERS>& s, int h, int k, double l);
double INTEN2(Engine& e, const std::array<cd, MAX_LAYERS>& f, int h, int k, double l, bool& ok);
double PNTINT(Engine& e, int h, int k, double l, bool& ok);

// ---- Complex matrix products and powers
void MATRIX_PRODUCT(CMat& a, const CMat& b, int n);
void MATRIX_SQUARE(CMat& a, const CMat& b, int n);
bool MATRIX_POWER(Engine& e, CMat& m);

// ---- Integration along l
double INTENS(Engine& e, const std::array<cd, MAX_LAYERS>& f, int h, int k, double l, bool& ok);
double GLQ16(Engine& e, int h, int k, double l0, double l1, bool& ok);
double AGLQ16(Engine& e, int h, int k, double l0, double l1, bool& ok);
void POLINT(const double* xa, const cd* ya, int n, double x, cd& y, cd& dy, bool& ok, std::ostream& out);
void APPR_F(Engine& e, std::array<std::array<cd, MAX_LAYERS>, 16>& f, int h, int k, const double* sample_l,
            const std::array<double, 16>& l, int m, const int* sample_index, bool& ok);
Integrator Adaptive(Engine& e);  // AGLQ16 as a callable
Integrator Fixed16(Engine& e);   // GLQ16 as a callable

// ---- Optimisation and symmetry
bool BINPOW(Engine& e, long long n);
bool CHK_SAME_FW(const Engine& e, const Layer_Table<double>& fw, double& mean);
void SET_WEDGE(Engine& e);
void Set_Wedge_Angles(Engine& e);  // angles of the wedge directions from a*
void OPTIMZ(Engine& e, const std::string& input_name, bool& ok);
double UNIFORM_RANDOM(Engine& e, int& seed);
bool THRESH(Engine& e, bool& ok);
bool TST_ROT(Engine& e, int n, int& seed, bool& ok);
bool TST_MIR(Engine& e, int plane, int& seed, bool& ok);
int GET_SYM(Engine& e, bool& ok);
void CHK_SYM(Engine& e, bool& ok);
bool CHK_SHARP(Engine& e, int h, int k, double dl);

// ---- Powder spectrum and its broadening
bool GETSPC(Engine& e, const Integrator& integrator, const std::string& input_name);
void L_STEP(Engine& e, bool& ok);
// Weights 1.. of the one-sided 00l profile, the first n_stored kept in w; the
// result is the sum of all of them.
double Lateral_00l_Weights(double C, double ratio, int n_stored, std::vector<double>& w);
void SPREAD_LATERAL(Engine& e, int h, int k, double l0, double l1, double value, int idx, int n_points,
                    double f = 0.0);
void ADD_REFLECTION(Engine& e, int h, int k, double l);
void SET_HKL_BOUNDS(Engine& e);
void GOSPEC(Engine& e, const std::string& input_name, const std::string& output_name, bool& ok);
bool PV(Engine& e, double& cut_off);
bool GAUSSN(Engine& e, double& cut_off);
bool LORNZN(Engine& e, double& cut_off);
bool FIND_CUT_OFF(Engine& e, double& angle);

// ---- Streaks
void GET_STREAKS(Engine& e, const Integrator& integrator, const std::string& name, bool& ok);
void CALC_BROADENED_SPECTRUM(Engine& e, const std::string& input_name, const std::string& output_name, bool& ok);
void BROADEN_STREAKS(Engine& e, const std::vector<double>& source, const std::vector<float>& angles,
                     std::vector<double>& result, const std::array<double, 6>& widths,
                     const std::vector<int>& segments, int n_segments, bool unbroaden);

// ---- Selected-area patterns
void OPEN_SADP_FILE(Engine& e, const std::string& input_name, std::string& output_name, bool& ok);
void GETSAD(Engine& e, const Integrator& integrator, int i_plane, double& l_upper, int& hk_lim,
            const std::string& input_name, bool& ok);
std::vector<unsigned char> WRTSAD_Image(Engine& e, double l_upper, int hk_lim);  // the file's bytes
void WRTSAD(Engine& e, const std::string& output_name, double l_upper, int hk_lim, bool& ok);
void SMUDGE(Engine& e, std::vector<double>& line, int n, double sigma, bool& ok);

// ---- Interactive dialogues
void POINT(Engine& e, bool& ok);
void INTERVAL_DIALOG(Engine& e, bool& ok);
void INTEGRATE_INTERVAL(Engine& e, const Integrator& integrator, bool& ok);
void SPECTRUM_WRITE_MSG(Engine& e, const std::string& name);

}  // namespace Strafex_Engine
