// The SASH block of an atom whose form factor is an expansion in
// spherical (or cubic) harmonics: the type, the number of terms and the
// local axes, then the indices of the terms.
#include <cmath>
#include <string>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;

namespace {

// Reads the harmonics block of one atom: a line with type, number of terms and nine axis
// components, then 36 integers that hold the term indices. Read_Sash_Block fills a local record,
// checks it, and appends it to the model's list only when everything is valid, so a failed block
// leaves no entry. The atom refers to its record by position.
bool sash_error(Reader& r, const std::string& what) {
  set_error(100, {" " + what, " => Please check your input file " + text::rtrim(r.m.Job_Code) +
                                  ".pcr at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

}  // namespace

bool Read_Sash_Block(Reader& r, Run_Model::Atom_Record& a) {
  Run_Model::Sash_Record s;
  std::string type;
  std::array<float, 9> M{};
  if (!read_data(r, "4ifffffffff", {&type, &s.N, &M[0], &M[1], &M[2], &M[3], &M[4], &M[5], &M[6], &M[7], &M[8]}))
    return false;
  const std::string lab = text::strip(a.Atom_Lab);
  if (s.N < 1 || s.N > Run_Model::N_SASH_TERMS)
    return sash_error(r, "The SASH block of atom " + lab + " has" + I(s.N, 4) + " terms: 1 to 12 are allowed");
  float sum = 0.0f;
  for (float v : M) sum += std::fabs(v);
  // The sum is cut to an integer, so components adding up to less than 1 in size count as no axes
  // given, and s.Mat keeps its initial value. A unit matrix sums to 3 and is stored.
  if (static_cast<int>(sum) != 0)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s.Mat[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = M[static_cast<std::size_t>(3 * i + j)];
  s.Type = text::lower(text::strip(type));
  if (s.Type != "ylmp" && s.Type != "klj") {
    set_error(100, {" Error in the type of SASH! allowed types: ylmp or klj ! "});
    return false;
  }
  std::vector<int> v(36, 0);
  std::vector<Target> t;
  for (auto& x : v) t.push_back(&x);
  if (!read_data(r, std::string(36, 'i'), t)) return false;
  // The numbers are packed without gaps: five klj terms use the first 10 of the 36, and twelve
  // ylmp terms use all of them.
  const int per = s.Type == "ylmp" ? 3 : 2;
  for (int j = 0; j < s.N; ++j) {
    auto& term = s.Terms[static_cast<std::size_t>(j)];
    for (int k = 0; k < per; ++k) term[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(per * j + k)];
    // The radial functions are computed up to order 19.
    if (term[0] < 0 || term[0] > Run_Model::SASH_MAX_L || (per == 3 && (term[1] < 0 || term[1] > term[0])))
      return sash_error(r, "The SASH term" + I(j + 1, 3) + " of atom " + lab + " has l =" + I(term[0], 3) + ", m =" +
                               I(term[1], 3) + ": 0 <= l <= 19 and 0 <= m <= l are required");
  }
  r.m.Sash.push_back(s);
  // Taken after the append, so the position counts from 1.
  a.Spc = static_cast<int>(r.m.Sash.size());
  return true;
}

}  // namespace Pcr_Reader::detail
