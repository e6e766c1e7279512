// The irreps block of a representation input file from the database, and
// the console dialogue that writes such blocks into smb_file.smb.
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "platform/os.h"
#include "tools/representations/pir_database.h"

namespace TELK_Pir_Data {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace PV = TELK_Propagation_Vectors;
using fortran_io::write_F;
using fortran_io::write_I;

using detail::fail;

// Record numbers start at 1, so record 10 sits at index 9. The index is not checked: n has to come
// from a range given by sg_record_range, and pir_data_read must have filled pir_store beforehand.
const Pir_Record& record(int n) { return pir_store.records[static_cast<std::size_t>(n - 1)]; }

// The records chosen for k in the range of group n, and what the block is
// made of.
struct Selection {
  int group = 0;
  std::vector<int> chosen;             // record numbers
  // Runs parallel to chosen, as dims and mats do: index j means the same record in the four
  // vectors.
  std::vector<Kparams> kr;             // each record's first k-vector at k
  std::vector<int> dims;               // as written
  int n_ops = 0;
  std::vector<Opmatrix> ops;           // of the first chosen record
  std::vector<std::string> op_texts;
  std::vector<std::vector<Matrix<double>>> mats;  // [j][g], full dimension
};

std::string group_name(int n) { return std::to_string(n) + " (" + sg_symbol_table[static_cast<std::size_t>(n - 1)] + ")"; }

// Steps 4-5: the range, the group of k and the records of its star.  False
// with a message when the range of the group is not known.
bool select_records(int n, const std::string& spg_text, const std::array<float, 3>& k, Selection& sel,
                    PV::Group_K_Type& Gk) {
  int first = 0, last = 0;
  if (!sg_record_range(n, first, last))
    return fail("Error in pir_data_write_irreps: the records of space group " + group_name(n) +
                " are not indexed: only groups 1-12 and 226-230 can be taken from the database");
  CS::Init_Err_Symm();
  CS::Space_Group_Type SpG;
  CS::Set_SpaceGroup(text::strip(spg_text), SpG);
  if (CS::Symm_Error_Flag || SpG.SymOp.empty())
    return fail("Error in pir_data_write_irreps: the space group " + text::strip(spg_text) +
                " could not be built: " + CS::Symm_Error_Text);
  PV::Set_Group_K(k, SpG, Gk);
  sel.group = n;
  const Kparams p{k[0], k[1], k[2]};
  const double tol = static_cast<double>(0.001f);
  for (int ir = first; ir <= last; ++ir) {
    const Pir_Record& r = record(ir);
    if (r.n_kvectors < 1 || r.star_arms != Gk.Num_Arms) continue;
    const auto kr = pir_data_kvector(ir, 1, p);
    // The three absolute differences are summed and no lattice translation is taken off. For k =
    // (0.5,0,0), a record giving (0.5,0,0) is kept and one giving (-0.5,0,0) is skipped, the sum
    // being 1 against a tolerance of 0.001.
    if (std::fabs(kr[0] - p[0]) + std::fabs(kr[1] - p[1]) + std::fabs(kr[2] - p[2]) > tol) continue;
    sel.chosen.push_back(ir);
    sel.kr.push_back({kr[0], kr[1], kr[2]});
  }
  // An empty selection is no error here; both callers test chosen before make_block, which reads
  // chosen.front().
  return true;
}

// Steps 6 and 9: the dimensions written and every matrix.  Each chosen
// record gets the matrices of the operators of the first one, so records
// listing the operators in another order still make one block.
bool make_block(Selection& sel, const PV::Group_K_Type& Gk, bool extended) {
  const int first = sel.chosen.front();
  sel.n_ops = record(first).n_operators;
  // E divides the full dimension. With Num_Arms = 4 and -k in the star but not equivalent to k, E
  // becomes 2, and an irrep of dimension 8 is written with dimension 4. Without the extended
  // option E stays 1 and the full dimension is written. The max guards against a halving of 1 to
  // 0, after which the remainder below would divide by zero.
  int E = 1;
  if (extended) {
    E = Gk.Num_Arms;
    if (!Gk.Equiv_Minus_K && Gk.Minus_K_In_Star) E /= 2;
    E = std::max(E, 1);
  }
  for (int ir : sel.chosen) {
    const Pir_Record& r = record(ir);
    // The matrices of each record are later built from the operators of the first one, so a record
    // with another operator count cannot join the block.
    if (r.n_operators != sel.n_ops)
      return fail("Error in pir_data_write_irreps: record " + std::to_string(ir) + " of space group " +
                  group_name(sel.group) + " lists " + std::to_string(r.n_operators) + " operators, record " +
                  std::to_string(first) + " " + std::to_string(sel.n_ops));
    if (r.dimension % E != 0)
      return fail("Error in pir_data_write_irreps: the dimension " + std::to_string(r.dimension) + " of irrep " +
                  text::strip(r.ir_label) + " (record " + std::to_string(ir) + ") is not a multiple of " +
                  std::to_string(E) + ", the arms of the extended little group");
    sel.dims.push_back(r.dimension / E);
  }
  for (int g = 1; g <= sel.n_ops; ++g) {
    Opmatrix M{};
    if (!pir_data_unpack_operatormatrix(first, g, M)) return false;
    // Tested before the divisions below, since an integer division by zero is undefined in C++.
    if (M[3][3] == 0)
      return fail("Error in pir_data_write_irreps: operator " + std::to_string(g) + " of record " +
                  std::to_string(first) + " has the denominator 0");
    CS::IMat3 R{};
    CS::Vec3 t{};
    for (int i = 0; i < 3; ++i) {
      // The matrix holds integers over the common denominator M[3][3]. With a denominator of 2, a
      // rotation entry 2 becomes 1 by integer division, while a translation entry 1 has to go
      // through float to become 0.5.
      for (int j = 0; j < 3; ++j) R[i][j] = M[i][j] / M[3][3];
      t[i] = static_cast<float>(M[i][3]) / static_cast<float>(M[3][3]);
    }
    std::string s;
    CS::Get_SymSymbI(R, t, s);
    sel.ops.push_back(M);
    sel.op_texts.push_back(text::rtrim(text::fit(s, 40)));
  }
  sel.mats.assign(sel.chosen.size(), {});
  for (std::size_t j = 0; j < sel.chosen.size(); ++j)
    for (const Opmatrix& M : sel.ops) {
      // Asked for at the full dimension even when dims[j] is smaller: write_matrices judges
      // integrality on the whole matrix and the dialogue prints it whole.
      Matrix<double> m;
      if (!pir_data_get_irmatrix(sel.chosen[j], sel.kr[j], M, m, record(sel.chosen[j]).dimension)) return false;
      sel.mats[j].push_back(std::move(m));
    }
  return true;
}

std::string comment_line(const std::string& spg_text) {
  return "! Put the number of operators, irreps and dimensions of each irrep   " + text::rtrim(spg_text);
}

std::string header_line(const Selection& sel, bool extended) {
  std::string h = std::string(extended ? "EXTENDED_LITTLE_GROUP " : "FULL_GROUP_IR ") + write_I(sel.n_ops, 4) +
                  write_I(static_cast<long long>(sel.chosen.size()), 4);
  for (int d : sel.dims) h += write_I(d, 3);
  return h;
}

// The operator lines and the irrep lines (matrices row by row).
void write_matrices(std::ostream& o, const Selection& sel) {
  for (int g = 0; g < sel.n_ops; ++g) {
    o << "SG_SYMM: " << sel.op_texts[static_cast<std::size_t>(g)] << '\n';
    for (std::size_t j = 0; j < sel.chosen.size(); ++j) {
      const Pir_Record& r = record(sel.chosen[j]);
      const Matrix<double>& m = sel.mats[j][static_cast<std::size_t>(g)];
      TELK_Math_General::Matrix<float> f(r.dimension, r.dimension);
      for (int a = 0; a < r.dimension; ++a)
        for (int b = 0; b < r.dimension; ++b) f(a, b) = static_cast<float>(m(a, b));
      // Decided on the full matrix, also when just its top left block of dims[j] rows and columns
      // is written: one fractional entry outside that block turns the line to F10.5 fields.
      const bool integral = TELK_Math_General::ZbelongM(f);
      std::string line = text::remove_blanks("IRREPR#" + write_I(static_cast<long long>(j + 1), 2) + " (" +
                                             text::fit(r.ir_label, 8) + "):") +
                         "  ";
      const int d = sel.dims[j];
      for (int a = 0; a < d; ++a)
        for (int b = 0; b < d; ++b)
          line += integral ? write_I(static_cast<long long>(std::lround(f(a, b))), 3) : write_F(f(a, b), 10, 5);
      o << line << '\n';
    }
  }
}

}  // namespace

// Splits the symbol at blanks and puts an underscore between the first two adjacent digits from 1
// to 6 in a word, which marks a screw axis. 'P 21/c' gives the words P and 21/c, the second
// becomes 2_1/c, and the result is P2_1/c. Blanks between axes matter, since one underscore is set
// per word: 'P 21 21 21' gives P2_12_12_1.
std::string pir_data_compact_symbol(const std::string& symbol) {
  const std::string s = text::rtrim(symbol);
  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    const auto b = s.find(' ', i);
    words.push_back(s.substr(i, b == std::string::npos ? std::string::npos : b - i).substr(0, 6));
    if (b == std::string::npos) break;
    i = b + 1;
  }
  auto is16 = [](char c) { return c >= '1' && c <= '6'; };
  std::string joined;
  for (std::string& w : words) {
    for (std::size_t c = 0; w.size() >= 2 && c + 1 < w.size(); ++c)
      if (is16(w[c]) && is16(w[c + 1])) {
        w = (w.substr(0, c + 1) + "_" + w.substr(c + 1)).substr(0, 6);
        break;
      }
    joined += w;
  }
  // Ten columns hold the longest symbols of sg_symbol_table, such as P2_12_12_1;
  // pir_data_group_number trims the padding before it compares.
  return text::fit(TELK_String_Utilities::Pack_String(joined.substr(0, 30)), 10);
}

// Accepts a number or a symbol: '62' is read as an integer, while 'P n m a' fails that read and is
// looked up as Pnma, which is entry 62. The comparison is case-sensitive. Blank text, an unknown
// symbol or a number such as 231 gives 0, which callers take as no group.
int pir_data_group_number(const std::string& spg_text) {
  if (text::strip(spg_text).empty()) return 0;
  int n = 0;
  if (fortran_io::read_list(spg_text, {&n}).status != 0) n = 0;
  if (n == 0) {
    const std::string c = text::rtrim(pir_data_compact_symbol(spg_text));
    for (int g = 0; g < 230; ++g)
      if (c == sg_symbol_table[static_cast<std::size_t>(g)]) n = g + 1;
  }
  return n >= 1 && n <= 230 ? n : 0;
}

// True with written still false means that there was nothing to write: no such group, or no record
// fitting k. False is kept for failures. The caller holds loaded, so the database is read on the
// first call and reused while that flag stays true.
bool pir_data_write_irreps(std::ostream& unit, const std::string& directory, const std::string& spg_text,
                           const std::array<float, 3>& k, bool& loaded, bool& written, bool extended_little_group) {
  Init_Err_Pir();
  written = false;
  if (!loaded) {
    if (!pir_data_read(directory)) return false;
    loaded = true;
  }
  const int n = pir_data_group_number(spg_text);
  if (n == 0) return true;
  Selection sel;
  PV::Group_K_Type Gk;
  if (!select_records(n, spg_text, k, sel, Gk)) return false;
  if (sel.chosen.empty()) return true;
  if (!make_block(sel, Gk, extended_little_group)) return false;
  // Every return above comes before unit is touched, so a failed call leaves no partial block in
  // it.
  std::ostringstream o;
  o << comment_line(spg_text) << '\n' << header_line(sel, extended_little_group) << '\n';
  write_matrices(o, sel);
  unit << o.str();
  written = true;
  return true;
}

// Returns 0 when input ends, when the group is blank or unknown, or when no record fits k, and 1
// on a failure such as an unreadable propagation vector. Each finished pass adds to smb and
// rewrites the file, so its block stays if a later pass stops.
int pir_data_smb_dialogue(std::istream& in, std::ostream& out) {
  Init_Err_Pir();
  const std::string dir = platform::get_env("ZANDROVI").value_or("");
  if (!pir_data_read(dir)) {
    out << Err_Pir_Mess << '\n';
    return 1;
  }
  std::string smb;  // everything written so far, the file rewritten whole after each pass
  auto save = [&] {
    std::string why;
    if (platform::replace_file("smb_file.smb", smb, &why)) return true;
    out << " => smb_file.smb cannot be written: " << why << '\n';
    return false;
  };
  // Writing the still empty text first shows before the first question whether the file can be
  // written; it also replaces the contents of an earlier run.
  if (!save()) return 1;
  auto stop = [&] {
    out << Err_Pir_Mess << '\n';
    return 1;
  };
  auto end_of_input = [&] {
    out << "\n => End of input: the dialogue ends\n";
    return 0;
  };
  for (;;) {
    out << " => Enter the space Group (HM-symbol or number): " << std::flush;
    std::string line;
    if (!std::getline(in, line)) return end_of_input();
    // getline keeps the carriage return of a CRLF line, which would otherwise become part of the
    // symbol.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string spg_text = line.substr(0, 20);
    const int n = pir_data_group_number(spg_text);
    if (n == 0) return 0;
    const std::string symbol = sg_symbol_table[static_cast<std::size_t>(n - 1)];
    out << "  SPACE GROUP SYMBOL: " << symbol << '\n';
    smb += "  SPACE GROUP SYMBOL: " + symbol + "\n";
    if (!save()) return 1;
    int first = 0, last = 0;
    if (!sg_record_range(n, first, last)) {
      fail("Error in pir_data_smb_dialogue: the records of space group " + group_name(n) +
           " are not indexed: only groups 1-12 and 226-230 can be taken from the database");
      return stop();
    }
    // Three different values that are unlikely as fixed components: where the listed vector shows
    // 0.1230 the component follows the first parameter, whereas 0.5000 is set by the record.
    const Kparams probe{static_cast<double>(0.123f), static_cast<double>(0.456f), static_cast<double>(0.321f)};
    for (int ir = first; ir <= last; ++ir) {
      const Pir_Record& r = record(ir);
      const auto kv = pir_data_kvector(ir, 1, probe);
      out << " Irrep#" << write_I(ir - first + 1, 5) << ": " << text::fit(r.ir_label, 8) << " Dimension: "
          << write_I(r.dimension, 2) << " k-vector: " << write_F(kv[0], 8, 4) << write_F(kv[1], 8, 4)
          << write_F(kv[2], 8, 4) << '\n';
    }
    out << " => Enter the propagation vector: " << std::flush;
    std::string kline;
    std::array<float, 3> k{};
    if (!std::getline(in, kline)) return end_of_input();
    if (fortran_io::read_list(kline, {&k[0], &k[1], &k[2]}).status != 0) {
      out << " => Error reading the propagation vector: three numbers expected\n";
      return 1;
    }
    out << " => Extended Little Group (ELG) or Full Irreps (FI): " << std::flush;
    std::string kind;
    if (!std::getline(in, kind)) return end_of_input();
    // Three characters are kept, so blanks or a carriage return after them do not matter. Answers
    // other than ELG or elg, including an empty one, select the full irreps.
    kind = kind.substr(0, 3);
    const bool extended = kind == "ELG" || kind == "elg";
    Selection sel;
    PV::Group_K_Type Gk;
    if (!select_records(n, spg_text, k, sel, Gk)) return stop();
    if (sel.chosen.empty()) return 0;
    if (!make_block(sel, Gk, extended)) return stop();
    for (std::size_t j = 0; j < sel.chosen.size(); ++j) {
      const int ir = sel.chosen[j];
      const Pir_Record& r = record(ir);
      if (j == 0) {
        out << " => Star of +/-K : \n";
        const Kparams p{k[0], k[1], k[2]};
        for (int m = 1; m <= r.n_kvectors; ++m) {
          const auto kv = pir_data_kvector(ir, m, p);
          out << "    k" << write_I(m, 2) << ": " << write_F(kv[0], 8, 4) << write_F(kv[1], 8, 4)
              << write_F(kv[2], 8, 4) << '\n';
        }
      }
      out << " =>  Irrep(" << text::fit(r.ir_label, 8) << ")\n";
      for (int g = 1; g <= sel.n_ops; ++g) {
        out << write_I(g, 3) << "  " << sel.op_texts[static_cast<std::size_t>(g - 1)] << '\n';
        Matrix<double> P;
        if (!irr_data_unpack_irmatrix_pointoperator(ir, g, P, r.dimension)) return stop();
        out << "        P(R)-matrix:";
        for (int b = 0; b < r.dimension; ++b)
          for (int a = 0; a < r.dimension; ++a) out << write_F(P(a, b), 10, 5);
        out << "\n  D(g={R|v})-matrix:";
        const Matrix<double>& D = sel.mats[j][static_cast<std::size_t>(g - 1)];
        for (int a = 0; a < r.dimension; ++a)
          for (int b = 0; b < r.dimension; ++b) out << write_F(D(a, b), 10, 5);
        out << '\n';
      }
    }
    std::ostringstream o;
    o << comment_line(spg_text) << '\n' << header_line(sel, extended) << '\n';
    write_matrices(o, sel);
    smb += o.str();
    if (!save()) return 1;
  }
}

}  // namespace TELK_Pir_Data
