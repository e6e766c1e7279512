#include "main/model/seq_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

namespace SU = TELK_String_Utilities;

bool block_start(const std::string& line) {
  const std::string t = text::lower(text::strip(line));
  return t.compare(0, 7, "new_ref") == 0;
}

// The one number after a keyword in lines [a, b] (from 1); false unless exactly one.
bool one_value(const Seq_File& f, int a, int b, const std::string& key, float& v, int* at = nullptr) {
  std::array<float, 4> vet{};
  std::array<int, 4> ivet{};
  int iv = 0, line = a;
  SU::Read_Key_Value(f.Lines, line, b, key, vet, ivet, iv);
  if (at) *at = line;
  if (iv != 1) return false;
  v = vet[0];
  return true;
}

// Line number (from 1) of the GLOBAL_CHI_2 line of a block, 0 when it has none.
int chi2_line(const Seq_File& f, int block) {
  const auto& b = f.Seq_Blocks[static_cast<std::size_t>(block - 1)];
  for (int l = b[0]; l <= b[1]; ++l)
    if (text::upper(text::strip(f.Lines[static_cast<std::size_t>(l - 1)])).compare(0, 12, "GLOBAL_CHI_2") == 0) return l;
  return 0;
}

// The lines of the file (a closing CR dropped) and its blocks, each from
// its "NEW_REF..." line (any case, blanks before it) to the next.
void Seq_Lines_Of(const std::string& text, Seq_File& f) {
  f = Seq_File{};
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    f.Lines.push_back(l);
  }
  const int n = static_cast<int>(f.Lines.size());
  for (int i = 1; i <= n; ++i)
    if (block_start(f.Lines[static_cast<std::size_t>(i - 1)])) f.Seq_Blocks.push_back({i, n});
  for (std::size_t b = 0; b + 1 < f.Seq_Blocks.size(); ++b) f.Seq_Blocks[b][1] = f.Seq_Blocks[b + 1][0] - 1;
}

bool Read_Seq_Lines(const std::string& path, Seq_File& f) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return f = Seq_File{}, false;
  std::ostringstream s;
  s << in.rdbuf();
  Seq_Lines_Of(s.str(), f);
  return true;
}

}  // namespace

std::vector<std::string> Seq_Words(const std::string& line) { return text::words_of(line); }

namespace {

// A parameter line; files written before the number and the name were
// separated hold them as one word ("    12Cell_A_ph1"), split here.
std::vector<std::string> parameter_words(const std::string& line) {
  auto w = Seq_Words(line);
  if (w.size() == 3 && !w[0].empty() && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
    std::size_t d = 0;
    while (d < w[0].size() && std::isdigit(static_cast<unsigned char>(w[0][d]))) ++d;
    if (d < w[0].size() && d <= 6 && line.find_first_not_of(' ') + d == 6) {
      w.insert(w.begin() + 1, w[0].substr(d));
      w[0].resize(d);
    }
  }
  return w;
}

// The header and the quantities of the lines read; false with the message.
bool seq_header(Seq_File& f, std::string& message) {
  if (f.Lines.empty()) return message = "No lines could be read", false;
  for (auto& l : f.Lines)
    if (l.size() > 132) l.resize(132);
  if (f.Seq_Blocks.empty()) return message = "No Sequential Blocks was found!", false;
  const int a = f.Seq_Blocks[0][0], e = f.Seq_Blocks[0][1];
  // The title: the rest of the first line of the block that holds
  // NEW_REFINEMENT, after the word that holds it.
  int at = a;
  SU::Read_Key_Str(f.Lines, at, e, "NEW_REFINEMENT", f.Title);
  float v = 0;
  if (!one_value(f, a, e, "NUMPAR", v)) return message = "Error reading the number of Parameters!", false;
  f.NumPar = static_cast<int>(v);
  if (!one_value(f, a, e, "N_PATT", v)) return message = "Error reading the number of Patterns!", false;
  f.NPatt = static_cast<int>(v);
  if (!one_value(f, a, e, "NPHASE", v)) return message = "Error reading the number of Phases!", false;
  f.Seq_NPhase = static_cast<int>(v);
  f.Seq_Names = {"Temperature", "Global Chi**2"};
  const int chi = chi2_line(f, 1);
  const auto line_at = [&](int l) { return l >= 1 && l <= e ? f.Lines[static_cast<std::size_t>(l - 1)] : std::string(); };
  for (int k = 1; k <= 3; ++k) {
    // Four words are taken: what follows the fourth is not looked at.
    const auto w = Seq_Words(line_at(chi < 1 ? 0 : chi + k));
    if (w.size() < 4) return message = "Error reading the Phase Parameters!\rline " + std::to_string(chi + k), false;
    f.Seq_Names.push_back(w[1].substr(0, w[1].find(':')));
  }
  for (int k = 1; k <= f.NumPar; ++k) {
    const int l = chi + 3 * f.Seq_NPhase + k;
    const auto w = parameter_words(line_at(l));
    if (w.size() != 4) return message = "Error reading the Plot Parameters!\rline " + std::to_string(l), false;
    f.Seq_Names.push_back(w[1]);
  }
  message.clear();
  return true;
}

}  // namespace

bool Seq_Quantity(const Seq_File& f, int q, int block, float& value, float& sigma) {
  value = 0, sigma = 0;
  if (block < 1 || block > static_cast<int>(f.Seq_Blocks.size()) || q < 1 || q > static_cast<int>(f.Seq_Names.size()))
    return false;
  // Lines are found from the block's GLOBAL_CHI_2 line, so that a PARVAL
  // record wrapped over several lines keeps the layout.
  const int chi = chi2_line(f, block);
  const auto& b = f.Seq_Blocks[static_cast<std::size_t>(block - 1)];
  int l = 0;
  if (q == 1) {
    l = b[0] + 4;
  } else if (q == 2) {
    l = chi;
  } else if (q <= 5) {
    l = chi + q - 2;
  } else {
    l = chi + 3 * f.Seq_NPhase + q - 5;
  }
  if (chi < 1 || l < b[0] || l > b[1]) return false;
  const auto w = q >= 6 ? parameter_words(f.Lines[static_cast<std::size_t>(l - 1)])
                        : Seq_Words(f.Lines[static_cast<std::size_t>(l - 1)]);
  const std::size_t at = q == 2 ? 1 : 2;
  if (w.size() <= at) return false;
  char* end = nullptr;
  value = std::strtof(w[at].c_str(), &end);
  if (end == w[at].c_str()) return false;
  if (q >= 3 && w.size() > 3) sigma = std::strtof(w[3].c_str(), nullptr);
  return true;
}

}  // namespace Final_Outputs

// ---- The whole table read back, every phase and every block

namespace Final_Outputs {

namespace {

// "  12Name  v  s" or "12 Name v s": the number, the name (to a blank, comma
// or slash) and the two reals.
bool Numbered_Value(const std::string& line, Seq_Value& v) {
  std::size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  i = line.find_first_not_of(" ,", i);
  if (i == std::string::npos) return false;
  const std::size_t e = std::min(line.find_first_of(" ,/", i), line.size());
  v.Name = line.substr(i, e - i);
  if (v.Name.empty() || v.Name.size() > 64) return false;
  return fio::read_list(line.substr(e), {&v.Value, &v.Sigma}).status == 0;
}

bool Starts(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

Seq_Table seq_table(const Seq_File& f) {
  Seq_Table t;
  const std::vector<std::string>& lines = f.Lines;
  // A block starts at "NEW_REFINEMENT" in the first columns; the head's
  // counts end at the second line whose first word it is.
  std::vector<bool> starts(lines.size(), false), heads(lines.size(), false);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    starts[k] = lines[k].compare(0, 14, "NEW_REFINEMENT") == 0;
    const std::string w = text::ltrim(lines[k]);
    heads[k] = w.compare(0, 14, "NEW_REFINEMENT") == 0 &&
               (w.size() == 14 || std::string(" ,/").find(w[14]) != std::string::npos);
  }
  // k: 0-based line; -1 for the file as a whole.
  const auto fail = [&t](long long k, const std::string& why) {
    t.Error = why;
    t.Error_Line = static_cast<int>(k + 1);
    t.Blocks.clear();
    return t;
  };
  // NUMPAR and NPHASE of the first block.
  int headers = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string l = text::ltrim(lines[k]);
    if (heads[k] && ++headers == 2) break;
    int* target = Starts(l, "NUMPAR") ? &t.Numpar : Starts(l, "NPHASE") ? &t.Nphase : nullptr;
    if (target && fio::read_list(l.substr(6), {target}).status != 0)
      return fail(static_cast<long long>(k), "the number of " + std::string(target == &t.Numpar ? "refined parameters" : "phases") +
                         " cannot be read");
  }
  if (4 * t.Nphase + t.Numpar + 1 < 1) return fail(-1, "Unknown number of refined parameters !!");
  if (t.Nphase <= 0) return fail(-1, "Number of phase not defined !!");
  Seq_Block* b = nullptr;
  int number = 0;
  double parameter = 0.0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (starts[k]) {
      t.Blocks.emplace_back();
      b = &t.Blocks.back();
      const std::size_t key = text::upper(l).find("NEW_REFINEMENT");
      b->Data_File = key == std::string::npos ? std::string() : text::strip(l.substr(key + 14));
    } else if (Starts(l, "PARVAL")) {
      if (fio::read_list(l.substr(6), {&number, &parameter}).status != 0) return fail(static_cast<long long>(k), "Invalid PARVAL line !");
    } else if (Starts(l, "GLOBAL_CHI_2")) {
      if (!b) return fail(static_cast<long long>(k), "GLOBAL_CHI_2 line before any NEW_REFINEMENT line");
      if (fio::read_list(l.substr(12), {&b->Chi2}).status != 0) return fail(static_cast<long long>(k), "Invalid GLOBAL_CHI_2 line !");
      b->Number = number;
      b->Parameter = parameter;
      // a further GLOBAL_CHI_2 line of the block replaces its values
      b->Phase_Lines.clear(), b->Parameters.clear();
      for (int j = 0; j < 3 * t.Nphase + t.Numpar; ++j) {
        if (++k >= lines.size()) {
          if (j >= 3 * t.Nphase) break;  // the last block may be cut in its parameters
          return fail(static_cast<long long>(k) - 1, "the file ends in the phase lines of a block");
        }
        Seq_Value v;
        if (!Numbered_Value(lines[k], v))
          return fail(static_cast<long long>(k), std::string("a ") + (j < 3 * t.Nphase ? "phase" : "parameter") +
                             " line does not hold a number, a name and two reals");
        (j < 3 * t.Nphase ? b->Phase_Lines : b->Parameters).push_back(v);
      }
    }
  }
  return t;
}

// Both readings of the lines: the table first, from the lines as they
// stand, then the header and quantities from the lines cut to 132.
Seq_Reading both_readings(Seq_File&& f) {
  Seq_Reading r;
  r.Table = seq_table(f);
  r.File = std::move(f);
  seq_header(r.File, r.File_Error);
  return r;
}

}  // namespace

Seq_Reading Read_Seq(const std::string& path) {
  Seq_File f;
  if (!Read_Seq_Lines(path, f)) {
    Seq_Reading r;
    r.File_Error = "No lines could be read";
    r.Table.Error = "the file cannot be opened";
    return r;
  }
  return both_readings(std::move(f));
}

Seq_Reading Read_Seq_Text(const std::string& text) {
  Seq_File f;
  Seq_Lines_Of(text, f);
  return both_readings(std::move(f));
}

}  // namespace Final_Outputs
