// Module data of TELK_Refinement_Codes: error state, tables, the parameter
// list and the restraint arrays with their allocation and removal routines.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes_detail.h"

namespace TELK_Refinement_Codes {

bool Err_RefCodes = false;
std::string Err_RefCodes_Mess;

int Refinable_Count = 0;
int Refinable_Capacity = 0;
int Constraint_Count = 0;
std::vector<float> Refinable_Values;
std::vector<std::string> Refinable_Names;
std::vector<std::array<float, 3>> Refinable_Bounds;
std::vector<int> Refinable_Conditions;
std::vector<int> Refinable_Owners;
std::vector<float> Refinable_Shifts;
std::vector<float> Refinable_Sigmas;

std::vector<Restraint_Distance_Type> Distance_Restraints;
std::vector<Restraint_Angle_Type> Angle_Restraints;
std::vector<Restraint_Torsion_Type> Torsion_Restraints;
int Distance_Restraint_Count = 0;
int Angle_Restraint_Count = 0;
int Torsion_Restraint_Count = 0;

const std::array<std::string, 21> Atom_Code_Names = {
    "X_",  "Y_",  "Z_",  "B_",     "Occ_", "B11_", "B22_", "B33_",  "B12_",  "B13_", "B23_",
    "Bns_", "Xc_", "Yc_", "Zc_", "Theta_", "Phi_", "Chi_", "Th_L_", "Th_T_", "Th_S_"};

const std::array<std::string, 25> Magnetic_Code_Names = {
    "Rx_",  "Ry_",  "Rz_",  "Ix_",  "Iy_",  "Iz_",  "Rm_",  "Rphi_", "Rth_",  "Im_",   "Iphi_", "Ith_", "MagPh_",
    "C1_",  "C2_",  "C3_",  "C4_",  "C5_",  "C6_",  "C7_",  "C8_",   "C9_",   "C10_",  "C11_",  "C12_"};

const std::array<std::string, 8> Code_Options = {"XYZ ", "OCC ", "BIS ", "BAN ", "ALL ", "CEN ", "ORI ", "THE "};

const std::array<std::string, 4> Magnetic_Code_Options = {"Rxyz", "Ixyz", "Mxyz", "Magd"};

const std::array<std::string, 87> NonAtomic_Code_Names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell",   "Up",     "Vp",
    "Wp",     "Xp",     "Yp",     "Xfract", "Size",    "Gsize",  "Strain",  "LStrain", "Qbroad", "Qdamp",
    "delta1", "delta2", "Lratio", "Sharpf", "Sratio",  "Zero",   "Diff1",   "Diff2",  "eta",    "sig2",
    "sig1",   "sig0",   "gamm2",  "gamm1",  "gamm0",   "alph0",  "alph1",   "beta0",  "beta1",  "kappa",
    "Bover",  "Abs1",   "Abs2",   "Extinct", "BCExt1", "BCExt2", "Ext11",   "Ext22",  "Ext33",  "Ext12",
    "Ext13",  "Ext23",  "S400",   "S040",   "S004",    "S220",   "S202",    "S022",   "S211",   "S121",
    "S112",   "S310",   "S301",   "S130",   "S103",    "S013",   "S031",    "Sizh2",  "Sizk2",  "Sizl2",
    "Siz2hk", "Siz2hl", "Siz2kl", "kx",     "ky",      "kz",     "bkg",     "bkg_",   "kx_",    "ky_",
    "kz_",    "Sc_",    "sycos",  "sysin",  "Dom_",    "sycos_", "sysin_"};

void Init_Err_Refinement_Codes() {
  Err_RefCodes = false;
  Err_RefCodes_Mess.clear();
}

namespace detail {

void set_error(const std::string& message) {
  Err_RefCodes = true;
  Err_RefCodes_Mess = message.substr(0, 150);
}

namespace {
void resize_list(std::size_t n) {
  Refinable_Values.resize(n, 0.0f);
  Refinable_Names.resize(n);
  Refinable_Bounds.resize(n, {0.0f, 0.0f, 0.0f});
  Refinable_Conditions.resize(n, 0);
  Refinable_Owners.resize(n, 0);
  Refinable_Shifts.resize(n, 0.0f);
  Refinable_Sigmas.resize(n, 0.0f);
  Refinable_Capacity = static_cast<int>(n);
}
}  // namespace

int add_refinable(float value, const std::string& name, float lower, float upper, float step, int condition,
                  int owner) {
  const int n = Refinable_Count + 1;
  if (n > Refinable_Capacity) resize_list(static_cast<std::size_t>(std::max(n, 2 * Refinable_Capacity)));
  Refinable_Count = n;
  const auto i = static_cast<std::size_t>(n - 1);
  Refinable_Values[i] = value;
  Refinable_Names[i] = text::rtrim(name).substr(0, 20);
  Refinable_Bounds[i] = {lower, upper, step};
  Refinable_Conditions[i] = condition;
  Refinable_Owners[i] = owner;
  return n;
}

std::string instruction_line(const std::string& raw) {
  std::string line = text::ltrim(raw).substr(0, 132);
  if (line.empty() || line[0] == '!') return {};
  const auto bang = line.find('!');
  if (bang != std::string::npos) line.resize(bang);
  return text::rtrim(line);
}

std::vector<float> numbers_of(const std::string& text, std::vector<int>* integers) {
  const std::size_t room = text.size() / 2 + 2;
  std::vector<float> v(room);
  std::vector<int> iv(room);
  int n = 0;
  TELK_String_Utilities::GETNUM(text, v, iv, n);
  v.resize(static_cast<std::size_t>(std::max(n, 0)));
  iv.resize(v.size());
  if (integers) *integers = iv;
  return v;
}

bool single_number(const std::string& word, float& value) {
  const std::vector<float> v = numbers_of(word);
  if (v.size() != 1) return false;
  value = v[0];
  return true;
}

void take_number(Bounds& b, int position, float value) {
  switch (position) {
    case 1: b.lower = b.upper = value; break;
    case 2: b.upper = value; break;
    case 3: b.step = value; break;
    // A condition is a small whole number: one past int's reach is none.
    case 4: b.condition = std::fabs(value) < 2.0e9f ? static_cast<int>(value) : 0; break;
    default: break;
  }
}

std::vector<NameWord> name_words(const std::string& text) {
  std::vector<NameWord> names;
  int position = 0;
  for (const std::string& w : text::words_of(text)) {
    float v = 0.0f;
    if (!single_number(w, v)) {
      names.push_back({w, Bounds{}});
      position = 0;
    } else if (!names.empty()) {
      take_number(names.back().bounds, ++position, v);
    }
  }
  return names;
}

bool number_bounds(const std::string& text, Bounds& b) {
  const std::vector<float> v = numbers_of(text);
  if (v.empty() || v.size() > 4) return false;
  b = Bounds{};
  for (std::size_t k = 0; k < v.size(); ++k) take_number(b, static_cast<int>(k) + 1, v[k]);
  return true;
}

std::vector<std::string> equal_words(const std::string& text, char marker) {
  std::vector<std::string> words = text::words_of(text);
  if (words.size() < 2) {
    set_error("EQUAL keyword needs two labels: " + text::rtrim(text));
    return {};
  }
  if (words[0].find(marker) == std::string::npos) {
    set_error("The name " + words[0] + " does not fit any known code-name of Telkora ");
    return {};
  }
  return words;
}

bool fix_or_vary(int atom, int count, const std::string& mode, bool& fix) {
  if (atom < 1 || atom > count) return fail("Number of atom no defined");
  fix = mode == "fix";
  return fix || mode == "var";
}

bool selected_indexes(int option, bool fix, int code_index, int max_index, int max_option,
                      std::vector<int> (*of_option)(int), std::vector<int>& indexes) {
  if (option < 0 || (option == 0 && code_index < 0)) return false;
  if (option == 0) {
    if (code_index == 0) return fail("Option not defined");
    if (code_index > max_index)
      return fail(fix ? "Option not defined for this type of variable " : "Option Not defined by this type of variables");
    indexes = {code_index};
    return true;
  }
  if (option >= max_option)
    return fail(fix ? "Incompatible information for this type of variable "
                    : "Option Not defined by this type of variables");
  indexes = of_option(option);
  return true;
}

int code_option(const std::string& piece) {
  static const std::array<std::string, 8> keys = {"xyz ", "occ ", "biso", "bani", "all ", "cent", "orie", "ther"};
  const std::string key = text::lower(text::fit(piece, 4));
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (key == keys[k]) return static_cast<int>(k) + 1;
  return 0;
}

float take_factor(const std::vector<std::string>& words, std::size_t& j, float fallback) {
  float f = fallback;
  if (j + 1 < words.size() && single_number(words[j + 1], f)) {
    j += 2;
    return f;
  }
  j += 1;
  return fallback;
}

void split_code_label(const std::string& word, std::string& code_name, std::string& label) {
  const auto us = word.find('_');
  if (us == std::string::npos) {
    code_name.clear();
    label = text::rtrim(word.substr(0, 6));
    return;
  }
  code_name = word.substr(0, us + 1);
  label = text::rtrim(word.substr(us + 1, 6));
}

bool same_label(const std::string& a, const std::string& b) { return text::upper(text::rtrim(a)) == text::upper(text::rtrim(b)); }

int atom_code_index(const std::string& code_name) {
  for (std::size_t k = 0; k < Atom_Code_Names.size(); ++k)
    if (same_label(Atom_Code_Names[k], code_name)) return static_cast<int>(k) + 1;
  return 0;
}

std::vector<std::string> split_at_positions(const std::string& text, std::vector<int> positions) {
  std::vector<int> found;
  for (int p : positions)
    if (p > 0) found.push_back(p);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::string> pieces;
  if (found.empty()) {
    pieces.push_back(text::strip(text));
    return pieces;
  }
  if (found.front() > 1) pieces.push_back(text::strip(text.substr(0, static_cast<std::size_t>(found.front() - 1))));
  for (std::size_t k = 0; k < found.size(); ++k) {
    const auto from = static_cast<std::size_t>(found[k] - 1);
    const std::size_t to = k + 1 < found.size() ? static_cast<std::size_t>(found[k + 1] - 1) : text.size();
    pieces.push_back(text::strip(text.substr(from, to - from)));
  }
  return pieces;
}

std::string param_name(const std::string& code_name, const std::string& label) {
  return (text::rtrim(code_name) + text::strip(label)).substr(0, 20);
}

}  // namespace detail

// ---- Restraint arrays

namespace {

// Atom groups on one restraint line after its keyword ("AFIX", "DFIX",
// "TFIX"); -1 when the line is not of that keyword.
int restraint_groups(const std::string& raw, const std::string& keyword) {
  std::string line = text::ltrim(raw).substr(0, 132);
  if (text::upper(line.substr(0, 4)) != keyword) return -1;
  TELK_String_Utilities::Cutst(line);
  const int w = static_cast<int>(text::words_of(line).size());
  if (keyword == "AFIX") return w / 3;
  if (keyword == "TFIX") return w / 4;
  if (w == 0) return 0;
  return w % 2 == 1 ? w / 2 : w / 2 - 1;
}

template <class R>
void size_restraints(std::vector<R>& array, int total) {
  array.assign(static_cast<std::size_t>(std::max(total, 0)), R{});
}

void release_restraints() {
  Distance_Restraints.clear();
  Angle_Restraints.clear();
  Torsion_Restraints.clear();
  Distance_Restraint_Count = Angle_Restraint_Count = Torsion_Restraint_Count = 0;
}

const std::array<std::string, 3> kRestraintKeys = {"AFIX", "DFIX", "TFIX"};

void allocate_from_totals(const std::array<int, 3>& totals) {
  size_restraints(Angle_Restraints, totals[0]);
  size_restraints(Distance_Restraints, totals[1]);
  size_restraints(Torsion_Restraints, totals[2]);
}

}  // namespace

void Allocate_Restraint_Arrays(const Line_List_Type& lines) {
  try {
    release_restraints();
    const int n = std::min(lines.nlines, static_cast<int>(lines.line.size()));
    if (n <= 0) return;
    std::array<int, 3> totals{};
    for (std::size_t k = 0; k < kRestraintKeys.size(); ++k)
      for (int i = 0; i < n; ++i) totals[k] += std::max(0, restraint_groups(lines.line[static_cast<std::size_t>(i)], kRestraintKeys[k]));
    allocate_from_totals(totals);
  } catch (const std::exception&) {
    release_restraints();
    detail::set_error("Not enough memory for the restraint arrays");
  }
}

void Allocate_Restraint_Arrays_Range(std::span<const Line_List_Type> lists, std::vector<int>& distance_lines,
                                     std::vector<int>& angle_lines, std::vector<int>& torsion_lines) {
  try {
    release_restraints();
    distance_lines.assign(lists.size(), 0);
    angle_lines.assign(lists.size(), 0);
    torsion_lines.assign(lists.size(), 0);
    if (lists.empty()) return;
    std::array<int, 3> totals{};
    std::array<std::vector<int>*, 3> per_list = {&angle_lines, &distance_lines, &torsion_lines};
    for (std::size_t l = 0; l < lists.size(); ++l) {
      const int n = std::min(lists[l].nlines, static_cast<int>(lists[l].line.size()));
      for (std::size_t k = 0; k < kRestraintKeys.size(); ++k)
        for (int i = 0; i < n; ++i) {
          const int g = restraint_groups(lists[l].line[static_cast<std::size_t>(i)], kRestraintKeys[k]);
          if (g < 0) continue;
          ++(*per_list[k])[l];
          totals[k] += g;
        }
    }
    allocate_from_totals(totals);
  } catch (const std::exception&) {
    release_restraints();
    detail::set_error("Not enough memory for the restraint arrays");
  }
}

// ---- Parameter list

void Allocate_Refinable_Parameters(int n) {
  try {
    Refinable_Values.clear();
    Refinable_Names.clear();
    Refinable_Bounds.clear();
    Refinable_Conditions.clear();
    Refinable_Owners.clear();
    Refinable_Shifts.clear();
    Refinable_Sigmas.clear();
    Refinable_Capacity = 0;
    if (n <= 0) return;
    Refinable_Values.assign(static_cast<std::size_t>(n), 0.0f);
    Refinable_Names.assign(static_cast<std::size_t>(n), std::string());
    Refinable_Bounds.assign(static_cast<std::size_t>(n), {0.0f, 0.0f, 0.0f});
    Refinable_Conditions.assign(static_cast<std::size_t>(n), 0);
    Refinable_Owners.assign(static_cast<std::size_t>(n), 0);
    Refinable_Shifts.assign(static_cast<std::size_t>(n), 0.0f);
    Refinable_Sigmas.assign(static_cast<std::size_t>(n), 0.0f);
    Refinable_Capacity = n;
  } catch (const std::exception&) {
    Allocate_Refinable_Parameters(0);
    detail::set_error("Not enough memory for the refinable parameters");
  }
}

// The shifts and sigmas stay where they are: the fit that fills them again
// follows the reading of the codes.
void Remove_Refinable_Parameter(int n) {
  const int c = Refinable_Count;
  if (n < 1 || n > c) return;
  for (int j = n; j < c; ++j) {
    const auto to = static_cast<std::size_t>(j - 1);
    const auto from = static_cast<std::size_t>(j);
    Refinable_Values[to] = Refinable_Values[from];
    Refinable_Names[to] = Refinable_Names[from];
    Refinable_Bounds[to] = Refinable_Bounds[from];
    Refinable_Conditions[to] = Refinable_Conditions[from];
    Refinable_Owners[to] = Refinable_Owners[from];
  }
  const auto last = static_cast<std::size_t>(c - 1);
  Refinable_Values[last] = 0.0f;
  Refinable_Names[last].clear();
  Refinable_Bounds[last] = {0.0f, 0.0f, 0.0f};
  Refinable_Conditions[last] = 0;
  Refinable_Owners[last] = 0;
  Refinable_Count = c - 1;
}

void Remove_Domain_Parameter(int n, Magnetic_Domain_Set_Type& domains) {
  if (n < 1) return;
  const int nc = domains.Chirality ? 2 : 1;
  const int nd = std::clamp(domains.N_Domains, 0, TELK_Magnetic_Symmetry::Max_Domains);
  bool found = false;
  for (int d = 0; d < nd; ++d)
    for (int c = 0; c < nc; ++c)
      detail::drop_code(domains.Population_Code[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)],
                        domains.Population_Mult[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)], n, found);
  if (found) Remove_Refinable_Parameter(n);
}

}  // namespace TELK_Refinement_Codes
