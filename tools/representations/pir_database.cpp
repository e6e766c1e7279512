// The database store: reading PIR_data.txt, unpacking, the constants and the
// compact copy.
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/representations/pir_database.h"

namespace TELK_Pir_Data {

// Turns the text database into compact bytes and back. Each record keeps 1-based start positions
// into shared stores for k-vectors, operators and matrices, and a matrix element is kept as the
// index of a constant. pir_data_read empties the store, then loops over headers, with Item_Reader
// supplying values and read_record appending bytes and filing the finished record. The unpacking
// functions only follow positions, so a read must come first. Errors travel through the shared
// Err_Pir pair, set by fail and cleared when a read or a copy starts.
bool Err_Pir = false;
std::string Err_Pir_Mess;
Pir_Store pir_store;

void Init_Err_Pir() {
  Err_Pir = false;
  Err_Pir_Mess.clear();
}

// An element's stored byte is its position here plus one. The closest two values, 0.6830127 and
// 0.7071068, are 0.024 apart, far more than the 0.0001 tolerance of pir_data_constant, so at most
// one entry can match.
const std::array<double, Num_Constants> pir_constants = {
    0.0, 1.0, -1.0, 0.5, -0.5, 0.25, -0.25,
    static_cast<double>(0.8660254f), -static_cast<double>(0.8660254f),
    static_cast<double>(0.7071068f), -static_cast<double>(0.7071068f),
    static_cast<double>(0.4330127f), -static_cast<double>(0.4330127f),
    static_cast<double>(0.6830127f), -static_cast<double>(0.6830127f),
    static_cast<double>(0.1830127f), -static_cast<double>(0.1830127f)};

namespace detail {

bool fail(const std::string& m) {
  Err_Pir = true;
  Err_Pir_Mess = m;
  return false;
}

}  // namespace detail

namespace {

using detail::fail;

// One list-directed read of the file: starts on a new line and goes on over
// as many lines as its values need; the rest of its last line is skipped.
class Item_Reader {
 public:
  Item_Reader(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {}
  enum Status { Ok, End, Bad };
  Status read(const std::vector<fortran_io::Target>& targets) {
    return read_lines(targets.size(), [&](const std::string& line, std::size_t done) {
      const std::vector<fortran_io::Target> rest(targets.begin() + static_cast<std::ptrdiff_t>(done), targets.end());
      return fortran_io::read_list(line, rest);
    });
  }
  Status read_reals(std::span<float> out) {
    return read_lines(out.size(), [&](const std::string& line, std::size_t done) {
      auto r = fortran_io::read_list_reals(line, out.subspan(done));
      if (r.status > 0 && r.message.empty()) r.message = "a number expected: " + text::strip(line);
      return r;
    });
  }
  bool skip_line() {
    std::string line;
    if (!std::getline(in_, line)) return false;
    ++line_;
    return true;
  }
  std::string where() const { return file_ + ", line " + std::to_string(line_) + ": "; }
  const std::string& message() const { return message_; }

 private:
  // n values from as many lines as they take; read_some fills from value
  // done on one line.
  template <class Read_Some>
  Status read_lines(std::size_t n, Read_Some read_some) {
    // done counts values already stored. For 16 integers with 10 on the first line, the second
    // pass asks for the remaining 6. With n = 0 no line is consumed and Ok is returned.
    std::size_t done = 0;
    std::string line;
    while (done < n) {
      if (!std::getline(in_, line)) return End;
      ++line_;
      // The file is opened in binary mode, so a CRLF ending leaves its carriage return on the
      // line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const fortran_io::ListReadResult r = read_some(line, done);
      if (r.status > 0) {
        message_ = r.message;
        return Bad;
      }
      done += static_cast<std::size_t>(r.count);
      if (r.status == 0) break;
    }
    return Ok;
  }
  std::istream& in_;
  std::string file_;
  int line_ = 0;
  std::string message_;
};

// n integers in -128..127 appended to a byte store.
bool read_bytes(Item_Reader& rd, int n, std::vector<std::int8_t>& store, const std::string& what) {
  // Values are read as int and range-checked before narrowing, since 200 put straight into a
  // signed byte would turn into -56.
  std::vector<int> v(static_cast<std::size_t>(n));
  std::vector<fortran_io::Target> t;
  for (int& x : v) t.emplace_back(&x);
  const auto st = rd.read(t);
  if (st != Item_Reader::Ok)
    return fail("Error in pir_data_read: " + rd.where() + std::to_string(n) + " integers of " + what + " expected" +
                (st == Item_Reader::End ? " before the end of the file" : ": " + rd.message()));
  for (int x : v) {
    if (x < -128 || x > 127)
      return fail("Error in pir_data_read: " + rd.where() + "the integer " + std::to_string(x) + " of " + what +
                  " lies outside -128..127");
    store.push_back(static_cast<std::int8_t>(x));
  }
  return true;
}

// The bytes go to the shared stores at once, but the record is filed only when all its operators
// have been read. A repeated record number replaces the earlier entry, whose bytes stay behind
// unreferenced.
bool read_record(Item_Reader& rd, int irnumber, Pir_Record rec) {
  Pir_Store& S = pir_store;
  const std::string head = "record " + std::to_string(irnumber);
  if (irnumber < 1 || irnumber > Max_Records)
    return fail("Error in pir_data_read: " + rd.where() + "the record number " + std::to_string(irnumber) +
                " lies outside 1-" + std::to_string(Max_Records));
  // A dimension up to 48 limits a matrix to 2304 values. A header with no operators may have
  // dimension 0 and no k-vectors, the form pir_data_write_copy gives to an empty record.
  if (rec.dimension < 0 || rec.dimension > Max_Dimension || rec.n_operators < 0 ||
      rec.n_operators > Max_Dimension || rec.n_kvectors < 0 ||
      (rec.n_operators > 0 && (rec.dimension < 1 || rec.n_kvectors < 1 || rec.n_kvectors > rec.dimension)))
    return fail("Error in pir_data_read: " + rd.where() + head + ": a dimension 1-48, 1-48 operators and 1 to " +
                "dimension k-vectors expected");
  rec.sg_symbol = text::fit(rec.sg_symbol, 10);
  rec.ir_label = text::fit(rec.ir_label, 8);
  // Taken before the bytes are appended, so it points at the first of them: two k-vectors in an
  // empty store start at 1 and add 32 bytes, and the next record starts at 33.
  rec.k_position = static_cast<int>(S.kvector_store.size()) + 1;
  if (rec.n_kvectors > 0 && !read_bytes(rd, 16 * rec.n_kvectors, S.kvector_store, "the k-vectors of " + head))
    return false;
  // An entry is four groups of three numerators and a denominator: the constant part, then the
  // coefficients of the three parameters. The flag must be settled before the operators are read,
  // because it decides whether a translation line follows each of them.
  rec.k_fixed = true;
  if (rec.n_kvectors > 0) {
    const std::int8_t* k = &S.kvector_store[static_cast<std::size_t>(rec.k_position - 1)];
    for (int g = 1; g < 4; ++g)
      for (int i = 0; i < 3; ++i)
        if (k[4 * g + i] != 0) rec.k_fixed = false;
  }
  const int dd = rec.dimension * rec.dimension;
  std::vector<float> values(static_cast<std::size_t>(dd));
  for (int op = 1; op <= rec.n_operators; ++op) {
    const std::string what = "operator " + std::to_string(op) + " of " + head;
    rec.op_position.push_back(static_cast<int>(S.operator_store.size()) + 1);
    if (!read_bytes(rd, 16, S.operator_store, what)) return false;
    // With a fixed k this stays all zero, denominator included, so it is not a usable translation
    // and must not be added to one.
    Tvector tv{0, 0, 0, 0};
    if (!rec.k_fixed) {
      std::vector<fortran_io::Target> t;
      for (int& x : tv) t.emplace_back(&x);
      const auto st = rd.read(t);
      if (st != Item_Reader::Ok)
        return fail("Error in pir_data_read: " + rd.where() + "the translation 4-vector of " + what + " expected" +
                    (st == Item_Reader::End ? " before the end of the file" : ": " + rd.message()));
    }
    rec.op_tvector.push_back(tv);
    rec.mat_position.push_back(static_cast<int>(S.matrix_store.size()) + 1);
    const auto st = rd.read_reals(values);
    if (st != Item_Reader::Ok)
      return fail("Error in pir_data_read: " + rd.where() + std::to_string(dd) + " matrix elements of " + what +
                  " expected" + (st == Item_Reader::End ? " before the end of the file" : ": " + rd.message()));
    // Each value is replaced by a one-byte constant index: 0.8660 in the file differs from
    // 0.8660254 by about 0.000025 and is stored as 8. A value that matches no constant fails the
    // whole read.
    for (float v : values) {
      int index = 0;
      double x = v;
      if (!pir_data_constant(0, index, x))
        return fail(Err_Pir_Mess + " " + rd.where() + "the element " + fortran_io::write_F(x, 12, 7) + " of " + what);
      S.matrix_store.push_back(static_cast<std::uint8_t>(index));
    }
  }
  S.records[static_cast<std::size_t>(irnumber - 1)] = std::move(rec);
  return true;
}

bool valid_record(const char* routine, int irnumber, int opnumber) {
  if (irnumber < 1 || irnumber > static_cast<int>(pir_store.records.size()))
    return fail(std::string("Error in ") + routine + ": invalid value of irnumber");
  const Pir_Record& r = pir_store.records[static_cast<std::size_t>(irnumber - 1)];
  if (opnumber < 1 || opnumber > r.n_operators)
    return fail(std::string("Error in ") + routine + ": invalid value of opnumber");
  return true;
}

// The matrix text of the copy: every element begins with a blank.
std::string matrix_text(int irnumber, int op) {
  const Pir_Record& r = pir_store.records[static_cast<std::size_t>(irnumber - 1)];
  Matrix<double> m;
  irr_data_unpack_irmatrix_pointoperator(irnumber, op, m, r.dimension);
  std::string s;
  for (int i = 0; i < r.dimension; ++i)
    for (int j = 0; j < r.dimension; ++j) {
      // Five decimals are enough for the way back: 0.8660254 is rounded to 0.86603, well within
      // the 0.0001 that pir_data_constant allows.
      const double x = m(i, j);
      if (std::fabs(x) < 0.0001) s += " 0";
      else if (std::fabs(x - 1) < 0.0001) s += " 1";
      else if (std::fabs(x + 1) < 0.0001) s += " -1";
      else s += " " + text::remove_blanks(fortran_io::write_F(x, 10, 5));
    }
  return s;
}

// Cuts only at blanks, so no number is split and read_lines can join the pieces again. The
// remainder keeps its leading blank; if that is the only one found, at position 0, a cut would
// remove nothing and the loop would not end.
void write_cut(std::ostream& o, std::string s) {
  while (s.size() > 80) {
    const auto p = s.rfind(' ', 80);
    if (p == 0 || p == std::string::npos) break;
    o << s.substr(0, p) << '\n';
    s.erase(0, p);
  }
  o << s << '\n';
}

}  // namespace

bool pir_data_constant(int mode, int& index, double& x) {
  if (mode == 1) {
    if (index < 1 || index > Num_Constants) return fail("Error in pir_data_constant: invalid value of index");
    x = pir_constants[static_cast<std::size_t>(index - 1)];
    return true;
  }
  for (int i = 0; i < Num_Constants; ++i)
    if (std::fabs(pir_constants[static_cast<std::size_t>(i)] - x) <= 0.0001) {
      index = i + 1;
      return true;
    }
  return fail("Error in pir_data_constant: value of x not found.");
}

bool pir_data_read(const std::string& directory) {
  Init_Err_Pir();
  std::string dir = text::rtrim(directory);
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const std::string file = dir + "PIR_data.txt";
  Pir_Store& S = pir_store;
  // The old contents go before the file is opened, so a failed open leaves Max_Records empty
  // records rather than the earlier database.
  S = Pir_Store{};
  S.records.assign(Max_Records, Pir_Record{});
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("Error in pir_data_read: the database " + file + " cannot be opened");
  S.file = file;
  Item_Reader rd(in, file);
  // Three heading lines precede the records, the same number that pir_data_write_copy writes. A
  // file that ends within them gives an empty store and success.
  for (int i = 0; i < 3; ++i)
    if (!rd.skip_line()) return true;
  for (;;) {
    int irnumber = 0;
    Pir_Record rec;
    const auto st = rd.read({&irnumber, &rec.aux_number, &rec.sg_symbol, &rec.ir_label, &rec.dimension, &rec.ir_type,
                             &rec.star_arms, &rec.n_kvectors, &rec.n_operators});
    if (st != Item_Reader::Ok) return true;
    if (!read_record(rd, irnumber, std::move(rec))) {
      const std::string m = Err_Pir_Mess;
      // The failed record may have appended part of its bytes, so everything is dropped, complete
      // earlier records included.
      S = Pir_Store{};
      S.records.assign(Max_Records, Pir_Record{});
      return fail(m);
    }
  }
}

bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Opmatrix& M) {
  if (!valid_record("pir_data_unpack_operatormatrix", irnumber, opnumber)) return false;
  const Pir_Record& r = pir_store.records[static_cast<std::size_t>(irnumber - 1)];
  const std::int8_t* p = &pir_store.operator_store[static_cast<std::size_t>(r.op_position[opnumber - 1] - 1)];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) M[i][j] = p[4 * i + j];
  return true;
}

bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, Matrix<double>& matrix, int nr) {
  if (!valid_record("irr_data_unpack_irmatrix_pointoperator", irnumber, opnumber)) return false;
  const Pir_Record& r = pir_store.records[static_cast<std::size_t>(irnumber - 1)];
  if (nr < r.dimension) return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
  // A matrix of the right size is not cleared, so a caller that needs zeros outside the D x D
  // block must pass it zeroed, as pir_data_get_irmatrix does with P.
  if (matrix.rows() != nr || matrix.cols() != nr) matrix.assign(nr, nr, 0.0);
  const std::uint8_t* p = &pir_store.matrix_store[static_cast<std::size_t>(r.mat_position[opnumber - 1] - 1)];
  for (int i = 0; i < r.dimension; ++i)
    for (int j = 0; j < r.dimension; ++j) matrix(i, j) = pir_constants[p[i * r.dimension + j] - 1u];
  return true;
}

std::array<double, 3> pir_data_kvector(int irnumber, int m, const Kparams& p) {
  std::array<double, 3> k{0, 0, 0};
  if (irnumber < 1 || irnumber > static_cast<int>(pir_store.records.size())) return k;
  const Pir_Record& r = pir_store.records[static_cast<std::size_t>(irnumber - 1)];
  if (m < 1 || m > r.n_kvectors) return k;
  const std::int8_t* s = &pir_store.kvector_store[static_cast<std::size_t>(r.k_position - 1 + 16 * (m - 1))];
  // Group 0 is the constant part; groups 1 to 3 are scaled by alpha, beta and gamma. Groups 0 0 1
  // 2 and 1 0 0 2 with alpha = 0.3, and zeros in the others, give (0.15, 0, 0.5).
  for (int g = 0; g < 4; ++g) {
    const double den = s[4 * g + 3] == 0 ? 1.0 : s[4 * g + 3];
    const double f = g == 0 ? 1.0 : p[static_cast<std::size_t>(g - 1)];
    for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(i)] += f * s[4 * g + i] / den;
  }
  return k;
}

bool pir_data_write_copy(const std::string& path) {
  Init_Err_Pir();
  std::string why;
  const bool ok = platform::replace_file(
      path,
      [](std::ostream& o) {
        using fortran_io::write_I;
        o << "Physically Irreducible Representations of the 230 Crystallographic Space Groups\n"
          << "2011 Version\n"
          << "Compact copy of the database written by the Telkora representation tools\n";
        const auto& S = pir_store;
        // A number without a record gets a header of zeros, which read_record accepts because it
        // has no operators.
        for (int n = 1; n <= Max_Records; ++n) {
          const Pir_Record r = n <= static_cast<int>(S.records.size()) ? S.records[static_cast<std::size_t>(n - 1)]
                                                                       : Pir_Record{};
          o << write_I(n, 5) << write_I(r.aux_number, 4) << " '" << text::fit(r.sg_symbol, 10) << "' '"
            << text::fit(r.ir_label, 8) << "'" << write_I(r.dimension, 3) << write_I(r.ir_type, 3)
            << write_I(r.star_arms, 3) << write_I(r.n_kvectors, 3) << write_I(r.n_operators, 3) << '\n';
          for (int i = 0; i < 16 * r.n_kvectors; ++i) {
            o << write_I(S.kvector_store[static_cast<std::size_t>(r.k_position - 1 + i)], 3);
            // Two k-vectors make 32 integers, on lines of 24 and 8. The next item must start on a
            // new line, as each read does.
            if ((i + 1) % 24 == 0 || i + 1 == 16 * r.n_kvectors) o << '\n';
          }
          for (int op = 1; op <= r.n_operators; ++op) {
            Opmatrix M{};
            pir_data_unpack_operatormatrix(n, op, M);
            for (const auto& row : M)
              for (int x : row) o << write_I(x, 4);
            o << '\n';
            // The same condition as in read_record; a translation line written or left out against
            // it would shift the reads that follow.
            if (!r.k_fixed) {
              for (int x : r.op_tvector[static_cast<std::size_t>(op - 1)]) o << write_I(x, 3);
              o << '\n';
            }
            write_cut(o, matrix_text(n, op));
          }
        }
        return static_cast<bool>(o);
      },
      &why);
  if (!ok) return fail("Error in pir_data_write_copy: " + path + " cannot be written: " + why);
  return true;
}

}  // namespace TELK_Pir_Data
