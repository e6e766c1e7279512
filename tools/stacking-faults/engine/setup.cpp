// Layer preparation, scattering-factor data, stacking probabilities and layer
// sequences, and the set-up driver.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>

#include "lib/maths/general/lu_double.h"
#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/engine/engine.h"

namespace Strafex_Engine {

using fortran_io::write_F;
using fortran_io::write_G;
using fortran_io::write_I;

long long nint_half_away(double x) { return fortran_io::nint(x); }
int N_Layers_Of(const Engine& e) { return static_cast<int>(nint_half_away(e.l_cnt)); }

// Runs before anything else in Prepare_Engine, because the later steps index fixed-size tables
// with these numbers without checking them again. The order inside matters too: each count is
// verified before it bounds a loop.
bool Check_Capacities(Engine& e) {
  auto& o = *e.out;
  if (e.n_layers < 1 || e.n_layers > MAX_LAYERS) {
    o << " => ERROR: " << e.n_layers << " layer types; between 1 and " << MAX_LAYERS << " are allowed\n";
    return false;
  }
  if (e.n_unique_layers < 1 || e.n_unique_layers > e.n_layers) {
    o << " => ERROR: " << e.n_unique_layers << " unique layers; between 1 and the " << e.n_layers
      << " layer types are allowed\n";
    return false;
  }
  for (int u = 0; u < e.n_unique_layers; ++u)
    if (e.l_atom_count[u] < 0 || e.l_atom_count[u] > MAX_ATOMS) {
      o << " => ERROR: layer " << u + 1 << " holds " << e.l_atom_count[u] << " atoms; at most " << MAX_ATOMS
        << " are allowed\n";
      return false;
    }
  // l_unique counts from 0, whereas the messages and layer_sequence count layers from 1.
  for (int i = 0; i < e.n_layers; ++i)
    if (e.l_unique[i] < 0 || e.l_unique[i] >= e.n_unique_layers) {
      o << " => ERROR: layer type " << i + 1 << " refers to unique layer " << e.l_unique[i] + 1 << " of "
        << e.n_unique_layers << '\n';
      return false;
    }
  if (e.explicit_stacking) {
    const int n = N_Layers_Of(e);
    if (n < 1 || n > MAX_SEQ) {
      o << " => ERROR: a sequence of " << n << " layers; between 1 and " << MAX_SEQ << " are allowed\n";
      return false;
    }
    // Zero is accepted here: it marks a position that GETLAY fills with a random layer.
    for (int p = 0; p < n; ++p)
      if (e.layer_sequence[p] < 0 || e.layer_sequence[p] > e.n_layers) {
        o << " => ERROR: sequence position " << p + 1 << " holds layer " << e.layer_sequence[p] << " of "
          << e.n_layers << '\n';
        return false;
      }
  }
  return true;
}

// ---------------------------------------------------------------- geometry

void SET_RECIP_CONSTANTS(Engine& e) {
  // Coefficients of 1/d**2 = h*h*rcp_aa + k*k*rcp_bb + l*l*rcp_cc + h*k*rcp_ab, for a stacking
  // axis perpendicular to a and b. cell_gamma is in radians and its sine must not be zero. With a
  // = b = 1 and gamma = 120 degrees, rcp_aa, rcp_bb and rcp_ab are all 1.3333, so (1,1,0) gives 4
  // and (1,-1,0) gives 1.3333.
  const double s = std::sin(e.cell_gamma), c = std::cos(e.cell_gamma);
  e.rcp_aa = 1.0 / ((e.cell_a * s) * (e.cell_a * s));
  e.rcp_bb = 1.0 / ((e.cell_b * s) * (e.cell_b * s));
  e.rcp_cc = 1.0 / (e.cell_c * e.cell_c);
  e.rcp_ab = -2.0 * c / (e.cell_a * e.cell_b * s * s);
  e.rcp_sqrt_ab = std::sqrt(e.rcp_aa * e.rcp_bb);
  e.rcp_sqrt_bc = std::sqrt(e.rcp_bb * e.rcp_cc);
  e.rcp_sqrt_ca = std::sqrt(e.rcp_aa * e.rcp_cc);
}

double WRAP_FRACTION(double x) {
  double y = 1.0 + x - std::trunc(x);
  y = y - std::trunc(y);
  return (1.0 - y < 1e-5) ? 0.0 : y;
}

// Tells whether q is a whole multiple of p to within one part in a thousand. A p of zero takes the
// value of q, which makes the first nonzero q the reference for later calls. With p = 0.25, q =
// 0.75 passes and q = 0.6 fails, its ratio being 2.4. A negative ratio never passes, since the
// bound is then below zero. A q of zero clears flag.
bool CHK_RATIO(double& p, double q, int& flag) {
  if (q == 0.0) {
    flag = 0;
    return false;
  }
  if (p == 0.0) {
    p = q;
    return true;
  }
  const double t = q / p;
  return std::fabs(static_cast<double>(nint_half_away(t)) - t) <= 0.001 * t;
}

// Turns fractional positions into phase angles, once only: pos_scaled stops a second call from
// multiplying again. Code that needs fractions, such as CHK_OVERLAP, has to run before this.
void SCALE_LAYER_ATOMS(Engine& e) {
  if (e.pos_scaled) return;
  for (int u = 0; u < e.n_unique_layers; ++u)
    for (int k = 0; k < e.l_atom_count[u]; ++k)
      for (double& x : e.atoms[u][k].pos) x *= e.two_pi;
  e.pos_scaled = true;
}

// Only warns and never stops the run. Positions must still be fractions of the cell, as they are
// multiplied by the cell edges to get distances.
void CHK_OVERLAP(Engine& e) {
  auto& o = *e.out;
  o << " => Checking for conflicts in atomic positions . . .\n";
  int count = 0;
  for (int u = 0; u < e.n_unique_layers; ++u) {
    const int c = e.l_atom_count[u];
    std::vector<std::array<double, 3>> list;
    list.reserve(2 * c);
    for (int k = 0; k < c; ++k) {
      const auto& p = e.atoms[u][k].pos;
      list.push_back({WRAP_FRACTION(p[0]), WRAP_FRACTION(p[1]), p[2]});
    }
    // The inverted copies follow the c originals, so entry m >= c is the image of atom m - c.
    if (e.l_symm[u] == CENTRO)
      for (int k = 0; k < c; ++k) {
        const auto& p = e.atoms[u][k].pos;
        list.push_back({WRAP_FRACTION(-p[0]), WRAP_FRACTION(-p[1]), -p[2]});
      }
    // k runs over the originals alone, since two images lie exactly as far apart as their
    // originals. m = k + c compares an atom with its own image, so an atom close to the centre
    // passes only with an occupancy up to about one half.
    for (int k = 0; k < c; ++k)
      for (int m = k + 1; m < static_cast<int>(list.size()); ++m) {
        if (std::fabs(list[k][0] - list[m][0]) * e.cell_a > 0.1 || std::fabs(list[k][1] - list[m][1]) * e.cell_b > 0.1 ||
            std::fabs(list[k][2] - list[m][2]) * e.cell_c > 0.1)
          continue;
        const bool image = m >= c;
        const int q = image ? m - c : m;
        const double occ = e.atoms[u][k].occ + e.atoms[u][q].occ;
        // Atoms may share a site as long as it is not overfilled: 0.5 + 0.5 passes, 0.6 + 0.6 is
        // reported.
        if (occ - 1.0 <= 1e-4) continue;
        const auto& A = e.atoms[u][k];
        const auto& B = e.atoms[u][q];
        o << " WARNING: Atom " << B.name << " (number " << write_I(B.number, 3) << ") and atom " << A.name
          << " (number " << write_I(A.number, 3) << ")\n";
        o << "          " << (image ? "(inverted) are too close in layer" : "are too close in layer") << ' '
          << write_I(u + 1, 2) << '\n';
        o << " Their combined occupancy is " << write_G(occ, 12, 5) << '\n';
        // The 101st warning ends the whole check, including the comparison of layers below.
        if (++count > 100) {
          o << "  => WARNING: Number of errors exceeds " << write_I(100, 5) << '\n';
          return;
        }
      }
  }
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j) {
      if (i == j || !e.trans_exists[i][j]) continue;
      // Distance from the top of layer i to the bottom of the layer j stacked on it. An offset of
      // 0.5, a top of 0.3, a bottom of -0.25 and cell_c = 10 give -0.5, which is reported.
      // Overlaps of less than 0.1 are tolerated.
      const double gap = (e.R_ij[i][j][2] - e.l_top_z[e.l_unique[i]] + e.l_bottom_z[e.l_unique[j]]) * e.cell_c;
      if (gap <= -0.1)
        o << " WARNING: Atoms from layer" << write_I(j + 1, 3) << " extend into layer" << write_I(i + 1, 3) << '\n';
    }
  if (count == 0) o << " => No overlap of atoms has been detected\n";
}

// ---------------------------------------------------------------- scattering data

std::string Sf_File_Path(const std::string& suite_dir) {
  // Without a folder the bare name is used, which resolves against the working directory.
  if (suite_dir.empty()) return "data.sfc";
  if (suite_dir.back() == '/') return suite_dir + "data.sfc";
  return suite_dir + "/data.sfc";
}

namespace {

std::string cut_path(const Engine& e) { return e.sf_file.substr(0, TELK_String_Utilities::Length_To_Blank(e.sf_file)); }

// Key for comparing atom names: exactly four characters, blank-padded and in upper case, so "h"
// becomes "H   ". Names from the model and from the data file both pass through it.
std::string first4_upper(const std::string& line) {
  std::string s = line.substr(0, std::min<std::size_t>(4, line.size()));
  s.resize(4, ' ');
  TELK_String_Utilities::Ucase(s);
  return s;
}

// "Legal atom types are: " and the names of the file, ten a line.
void list_types(Engine& e) {
  auto& o = *e.out;
  std::ifstream f(e.sf_file);
  if (!f) return;
  o << " Legal atom types are: \n";
  std::string line, row;
  bool started = false;
  int count = 0;
  while (std::getline(f, line)) {
    // Everything ahead of the hydrogen line is treated as heading and skipped.
    if (!started) {
      if (line.size() >= 4 && line.compare(0, 4, "H   ") == 0) started = true;
      else continue;
    }
    std::string name = line.substr(0, std::min<std::size_t>(4, line.size()));
    name.resize(4, ' ');
    row += "'" + name + "' ";
    if (++count % 10 == 0) {
      o << "  " << row << '\n';
      row.clear();
    }
  }
  if (!row.empty()) o << "  " << row << '\n';
}

bool read_fixed(const std::string& line, std::size_t col, std::size_t w, double& v) {
  // A line that ends before the column yields an empty field here, because substr would throw for
  // a start beyond the end.
  std::string f = col < line.size() ? line.substr(col, w) : std::string();
  return fortran_io::read_F(f, 6, v);
}

}  // namespace

// Returns 2 when the data file cannot be opened and 0 otherwise. The stream is only a test, as
// list_types opens the file for itself.
int ATOMS(Engine& e) {
  std::ifstream f(e.sf_file);
  if (!f) return 2;
  list_types(e);
  return 0;
}

// Works in two passes. The first numbers the distinct atom names of the model and stores that
// number in each atom; the second reads the file and puts the data under the same numbers.
bool READ_SF_DATA(Engine& e) {
  auto& o = *e.out;
  o << " => Reading scattering factor datafile'" << cut_path(e) << "'. . .\n";
  std::array<bool, MAX_TYPES> found{};
  for (auto& t : e.type_name) t = "    ";
  int nt = 0;
  for (int u = 0; u < e.n_unique_layers; ++u)
    for (int k = 0; k < e.l_atom_count[u]; ++k) {
      std::string name = first4_upper(e.atoms[u][k].name);
      int t = -1;
      for (int q = 0; q < nt; ++q)
        if (e.type_name[q] == name) t = q;
      if (t < 0) {
        // Checked before a new name is stored, since type_name and found hold MAX_TYPES entries.
        if (nt == MAX_TYPES) {
          o << " => There are too many types of atoms in layer " << write_I(u + 1, 2) << '\n';
          o << " => Atoms recorded so far are:\n";
          for (int q = 0; q < MAX_TYPES; ++q)
            o << "       Atom type " << write_I(q + 1, 2) << "   " << e.type_name[q] << '\n';
          o << " => Maximum number of types allowed is " << write_I(MAX_TYPES, 2) << '\n';
          return false;
        }
        e.type_name[nt] = name;
        t = nt++;
      }
      e.atoms[u][k].type = t;
    }
  e.n_atom_types = nt;

  std::ifstream f(e.sf_file);
  if (!f) {
    const std::string name = cut_path(e);
    std::string folder = platform::folder_part(name);
    if (folder.empty()) folder = platform::current_directory();
    o << " => Scattering factor file '" << platform::file_name_part(name) << "' not found in the folder " << folder
      << " (the folder of ZANDROVI, or the working directory when ZANDROVI is not set)\n";
    return false;
  }
  std::string line;
  int nfound = 0;
  // Reading stops once every type has its data, so the rest of the file is not examined.
  while (nfound < nt && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string key = first4_upper(line);
    int t = -1;
    // A type already found is not matched again, so the first of several lines with the same name
    // counts.
    for (int q = 0; q < nt; ++q)
      if (e.type_name[q] == key && !found[q]) t = q;
    if (t < 0) continue;
    found[t] = true;
    ++nfound;
    bool good = true;
    std::array<double, 9> c{};
    // Fixed columns, counted from 0: the name in 0 to 3, nine fields of 11 from 4 to 102, the
    // neutron value in 103 to 113 and the atomic number in 114 to 116. X-rays need the nine
    // fields, neutrons the single value and electrons all of them; a field that is not needed is
    // not read and cannot cause an error.
    if (e.radiation_type != NEUTRON)
      for (int q = 0; q < 9; ++q) good = good && read_fixed(line, 4 + 11 * q, 11, c[q]);
    double b = 0.0;
    if (e.radiation_type != X_RAY) good = good && read_fixed(line, 103, 11, b);
    long long z = 0;
    if (e.radiation_type == ELECTRON) {
      std::string zf = line.size() > 114 ? line.substr(114, 3) : std::string();
      good = good && fortran_io::read_I(zf, z);
      if (good && z <= 0) good = false;  // the atomic number must be given for electrons
    }
    if (!good) {
      o << " => ERROR reading scattering factor data.\n";
      return false;
    }
    if (e.radiation_type == X_RAY) e.xray_sf[t] = c;
    else if (e.radiation_type == NEUTRON) e.neutron_sf[t] = b;
    else {
      e.xray_sf[t] = c;
      e.type_Z[t] = static_cast<int>(z);
    }
  }
  if (f.bad()) {
    o << " => Scattering factor file '" << cut_path(e) << "' DEFECTIVE.\n";
    return false;
  }
  f.close();
  bool missing = false;
  // Every missing type is reported before the function fails, so one run shows them all.
  for (int q = 0; q < nt; ++q)
    if (!found[q]) {
      o << " => ERROR: Data for atom '" << e.type_name[q] << "' NOT FOUND IN FILE '" << cut_path(e) << "'";
      for (int u = 0; u < e.n_unique_layers; ++u)
        for (int k = 0; k < e.l_atom_count[u]; ++k)
          if (e.atoms[u][k].type == q) {
            o << " (atom " << e.atoms[u][k].number << " of layer " << u + 1 << ")";
            // Ends the outer loop along with the break, so only the first atom of the type is
            // named.
            u = e.n_unique_layers;
            break;
          }
      o << '\n';
      list_types(e);
      missing = true;
    }
  if (missing) return false;
  o << " => Scattering factor data read in.\n";
  return true;
}

// ---------------------------------------------------------------- probabilities

namespace {

// Closed sets of layer types: classes that no transition leaves.  A chain with
// more than one has no unique stationary probabilities.
int closed_sets(const Engine& e) {
  const int n = e.n_layers;
  Layer_Table<bool> reach{};
  for (int i = 0; i < n; ++i) {
    reach[i][i] = true;
    for (int j = 0; j < n; ++j)
      if (e.alpha_ij[i][j] > 0.0) reach[i][j] = true;
  }
  // Transitive closure: afterwards reach[i][j] holds if j can follow i after any number of steps.
  // The intermediate layer k must stay the outermost loop, or longer chains would be missed.
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      if (reach[i][k])
        for (int j = 0; j < n; ++j)
          if (reach[k][j]) reach[i][j] = true;
  std::array<bool, MAX_LAYERS> counted{};
  int sets = 0;
  for (int i = 0; i < n; ++i) {
    if (counted[i]) continue;
    // A class is closed when everything it reaches can return to it. With transitions 1 to 2, 2 to
    // 1 and 3 to 1, the set {1, 2} is closed and layer 3 is merely passed through, so the count is
    // 1.
    bool closed = true;
    for (int j = 0; j < n; ++j)
      if (reach[i][j] && !reach[j][i]) closed = false;
    if (!closed) continue;
    ++sets;
    for (int j = 0; j < n; ++j)
      if (reach[i][j]) counted[j] = true;
  }
  return sets;
}

void singular_message(Engine& e) { *e.out << " => ERROR: Stacking probabilities give a singular matrix in GET_G\n"; }

}  // namespace

// Finds how often each layer type occurs in a long random stack and stores it in l_exist_prob,
// from which GETLAY draws the first layer. These are the stationary probabilities of the chain
// described by alpha_ij.
bool GET_G(Engine& e) {
  auto& o = *e.out;
  const int n = e.n_layers;
  if (n > TELK_Math_General::MAX_LU) {
    o << " Matrix too large for LUDCMP\n";
    singular_message(e);
    return false;
  }
  for (int r = 0; r < n; ++r) {
    double S = 0.0;
    for (int j = 0; j < n; ++j) S += e.alpha_ij[r][j];
    // Written as a negation so that a sum that is not a number is refused too.
    if (!(S > 0.0)) {
      o << " => ERROR: The probabilities of leaving layer " << r + 1 << " sum to " << S << " in GET_G\n";
      return false;
    }
  }
  // A layer followed only by itself absorbs the stack. All such layers share the probability
  // equally, 0.5 each for two of them, and the others get zero. This has to precede the test for
  // closed sets, which would count each of them as a set and refuse the model.
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (e.alpha_ij[i][i] == 1.0) ++m;
  if (m > 0) {
    for (int i = 0; i < n; ++i) e.l_exist_prob[i] = e.alpha_ij[i][i] == 1.0 ? 1.0 / m : 0.0;
    return true;
  }
  const int sets = closed_sets(e);
  if (sets > 1) {
    singular_message(e);
    o << " => The layer types form " << sets << " closed sets that never reach each other\n";
    return false;
  }
  std::array<double, MAX_LAYERS * MAX_LAYERS> a{};
  // Column-major access with stride MAX_LAYERS, the same stride that is passed to LUDCMP and
  // LU_SOLVE.
  auto A = [&](int r, int c) -> double& { return a[r + c * MAX_LAYERS]; };
  // Row r balances layer r: the sum of each layer's probability times its transition into r, minus
  // the probability of r, is zero. For rows (0.5, 0.5) and (1, 0) this gives -0.5 g1 + g2 = 0, and
  // with g1 + g2 = 1 the result is 2/3 and 1/3.
  for (int r = 0; r < n - 1; ++r) {
    double S = 0.0;
    for (int j = 0; j < n; ++j) S += e.alpha_ij[r][j];
    e.l_exist_prob[r] = 0.0;
    for (int c = 0; c < n; ++c) A(r, c) = e.alpha_ij[c][r] / S;
    A(r, r) -= 1.0;
  }
  // The balance equations depend on one another, so the last one is replaced by the condition that
  // the probabilities sum to 1. Without it the matrix would be singular.
  e.l_exist_prob[n - 1] = 1.0;
  for (int c = 0; c < n; ++c) A(n - 1, c) = 1.0;
  std::array<int, MAX_LAYERS> indx{};
  std::array<double, TELK_Math_General::MAX_LU> scale{};
  double det = 0.0;
  int zero = 0;
  if (!TELK_Math_General::LUDCMP(a.data(), indx.data(), n, MAX_LAYERS, det, scale, o, &zero)) {
    singular_message(e);
    return false;
  }
  if (zero > 0) {
    singular_message(e);
    return false;
  }
  TELK_Math_General::LU_SOLVE(a.data(), indx.data(), e.l_exist_prob.data(), n, MAX_LAYERS);
  return true;
}

void INIT_LAYER_FACTORS(Engine& e) {
  for (int i = 0; i < e.n_layers; ++i)
    for (int j = 0; j < e.n_layers; ++j) e.alpha_scale[i][j] = 0.999;
}

namespace {

// Smallest k whose running sum of w reaches the draw; -1 when none does.
int draw_layer(const Engine& e, const double* w, int stride) {
  double r = TELK_Random_Deviates::uniform_random();
  // Keeps the draw below 1, so weights whose sum falls short of 1 by rounding alone can still
  // reach it.
  if (r >= 1.0) r = 1.0 - 1e-7;
  int k = 0;
  double s = w[0];
  // With weights 0.2, 0.5 and 0.3, a draw of 0.6 passes 0.2, stops at 0.7 and returns 1. The
  // result counts from 0, so callers add 1 before storing it.
  while (s < r) {
    ++k;
    if (k >= e.n_layers) return -1;
    s += w[k * stride];
  }
  return k;
}

void getlay_error(Engine& e, const std::string& text) { *e.out << " ERROR: " << text::rtrim(text) << '\n'; }

}  // namespace

// Fills the zero entries of layer_sequence and uses the given layers as fixed points. Needs
// l_exist_prob from GET_G when the first layer is open.
bool GETLAY(Engine& e) {
  auto& o = *e.out;
  const int N = N_Layers_Of(e);
  o << " => Generating a random sequence of " << fortran_io::write_list({e.l_cnt}) << " layers.\n";
  // The seed is the time of day in milliseconds plus 1, so it is never zero: one and a half
  // seconds after midnight gives 1501. seed_from_clock stays set, so later calls take a new seed
  // instead of reusing the one stored here.
  if (e.random_seed == 0 || e.seed_from_clock) {
    e.seed_from_clock = true;
    const auto t = platform::local_date_time();
    e.random_seed = 1 + (t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.millisecond;
  }
  const int seeds[1] = {e.random_seed};
  TELK_Random_Deviates::set_random_seeds(seeds);
  auto seq = [&](int p) -> int& { return e.layer_sequence[p - 1]; };
  auto from = [&](int prev) { return &e.alpha_ij[prev - 1][0]; };
  int p;
  if (seq(1) == 0) {
    const int k = draw_layer(e, e.l_exist_prob.data(), 1);
    if (k < 0) {
      getlay_error(e, "GETLAY could not generate the first layer.");
      return false;
    }
    seq(1) = k + 1;
    p = 2;
  } else {
    // With a given first layer, generation starts at the first open position. A sequence without
    // open positions is accepted as it stands.
    int q = 2;
    while (q <= N && seq(q) != 0) ++q;
    if (q > N) return true;
    const int k = draw_layer(e, from(seq(q - 1)), 1);
    if (k < 0) {
      getlay_error(e, "GETLAY could not generate layer " + write_I(q, 4) + ".$");
      return false;
    }
    seq(q) = k + 1;
    p = q + 1;
  }
  // p starts at 2 or higher and everything before it is filled, so seq(p - 1) is a valid layer
  // number for choosing a row of alpha_ij.
  while (p <= N) {
    if (seq(p) == 0) {
      const int k = draw_layer(e, from(seq(p - 1)), 1);
      if (k < 0) {
        getlay_error(e, "GETLAY could not generate layer " + write_I(p, 4) + ".$");
        return false;
      }
      seq(p) = k + 1;
      ++p;
    } else if (e.alpha_ij[seq(p - 1) - 1][seq(p) - 1] != 0.0) {
      ++p;
    } else {
      // The given layer cannot follow the one before it. The whole run of given layers moves one
      // place down over that predecessor, and the place freed at its end is drawn next. For 1, 2,
      // 3, 0 with 1 to 2 impossible, p = 2 and end = 3: the sequence becomes 2, 3, 0, 0 and p is
      // 3.
      int end = p;
      while (end + 1 <= N && seq(end + 1) != 0) ++end;
      for (int q = p; q <= end; ++q) seq(q - 1) = seq(q);
      seq(end) = 0;
      p = end;
    }
  }
  return true;
}

// Fills each row of alpha_ij with random values that sum to 1. Once the draws pass 1, the current
// entry takes what is left and the later ones get zero: draws of 0.5, 0.7 and 0.2 for four layers
// give 0.5, 0.5, 0, 0.
bool RANDOM_TRANSITIONS(Engine& e) {
  const int n = e.n_layers;
  for (int i = 0; i < n; ++i) {
    double t = 0.0, s = 0.0;
    for (int j = 0; j < n - 1; ++j) {
      const double r = TELK_Random_Deviates::uniform_random();
      t += r;
      double v;
      if (t > 1.0) v = 1.0 - s;
      else if (std::fabs(t - 1.0) < 1e-6) v = 0.0;
      else v = r;
      e.alpha_ij[i][j] = v;
      s += v;
    }
    e.alpha_ij[i][n - 1] = 1.0 - s;
  }
  return true;
}

// ---------------------------------------------------------------- driver

namespace {

void report_symmetry(Engine& e) {
  auto& o = *e.out;
  o << " => Diffraction point symmetry is " << text::rtrim(e.point_group) << '\n';
  // The tolerance is printed as its reciprocal, so 0.01 reads as one part in 100. It is left out
  // for group 1.
  if (e.sym_group_no != 1)
    o << "    to within a tolerance of one part in "
      << fortran_io::write_I(static_cast<int>(nint_half_away(1.0 / e.sym_tolerance)), 6) << '\n';
}

}  // namespace

namespace {
void wedge_after_symmetry(Engine& e) {
  SET_WEDGE(e);
  Set_Wedge_Angles(e);
}
}  // namespace

// The order of the steps is binding: capacities before any table is used, GET_G before GETLAY,
// which draws from its result, and the overlap check before the positions are scaled. Returns
// false at the first step that fails.
bool Prepare_Engine(Engine& e, const std::string& input_name, std::ostream* listing) {
  if (!Check_Capacities(e)) return false;
  if (!READ_SF_DATA(e)) return false;
  if (!GET_G(e)) return false;
  if (e.generate_sequence && !GETLAY(e)) return false;
  SET_RECIP_CONSTANTS(e);
  INIT_LAYER_FACTORS(e);
  bool ok = true;
  OPTIMZ(e, input_name, ok);
  // The echo follows the optimisation whatever its outcome, so a refused
  // model is documented too; a refused layer sequence ends the run first.
  if (listing && !e.sequence_refused) DUMP(e, input_name, *listing);
  if (!ok) return false;
  CHK_OVERLAP(e);
  SCALE_LAYER_ATOMS(e);
  // The symmetry tests sample intensities: they need the threshold, the
  // bounds and the scaled positions, and the wedge follows from their result.
  const double keep = e.lambda;
  // The symmetry tests run at the threshold wavelength. Both branches restore lambda before they
  // look at ok, so a failure does not leave the engine with the wrong one.
  e.lambda = e.thresh_lambda;
  // -1 asks for the symmetry to be determined; any other number is taken as given and only
  // checked.
  if (e.sym_group_no == -1) {
    e.sym_from_input = false;
    const int code = GET_SYM(e, ok);
    e.lambda = keep;
    if (!ok) return false;
    e.sym_group_no = code;
    report_symmetry(e);
  } else {
    e.sym_from_input = true;
    CHK_SYM(e, ok);
    e.lambda = keep;
    if (!ok) return false;
  }
  e.sym_checked = true;
  wedge_after_symmetry(e);
  // Decides whether GETSAD computes rows for l >= 0 only and mirrors them, or covers both signs of
  // l. It must follow the symmetry step, which may have just set sym_group_no.
  e.l_mirror = !(e.sym_group_no == 1 || e.sym_group_no == 3 || e.sym_group_no == 5 || e.sym_group_no == 6 ||
                 e.sym_group_no == 11);
  return true;
}

}  // namespace Strafex_Engine
