// TELK_Magnetic_Database: tables and the loader of magnetic_data.txt.
#include "lib/symmetry/magnetic/magnetic_database.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string_view>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Magnetic_Database {

// Parses the text database into the module tables and keeps a copy of the result for later loads.
// read_magnetic_data clears the error state, finds the path and hands it to load_file, which runs
// one Text_Reader forward over the text: point operators first, then the groups in file order.
// Point operators go straight into the module tables, while groups are built in a local vector and
// assigned after the last one has parsed. A failed read leaves its message in the reader, and
// load_file turns it into the module's error state.
bool magnetic_db_allocated = false;
bool err_magnetic_db = false;
std::string err_magnetic_db_mess;
std::string magnetic_db_dir;
std::string magnetic_db_file;

std::array<std::string, 48> point_symbol;
std::array<std::string, 48> point_xyz;
std::array<IMat3, 48> point_matrix{};
std::array<std::string, 24> point_symbol_hex;
std::array<std::string, 24> point_xyz_hex;
std::array<IMat3, 24> point_matrix_hex{};
std::vector<Magnetic_Group_Entry> magnetic_groups;

namespace {

// Sets the flag and replaces the text, so the last message wins. Nothing here clears the flag;
// read_magnetic_data does that at its start.
void set_error(const std::string& text) {
  err_magnetic_db = true;
  err_magnetic_db_mess = text.substr(0, 256);
}

// A text value cut to its field width (trailing blanks are not kept).
std::string fit(const std::string& s, std::size_t width) { return text::rtrim(s.substr(0, std::min(width, s.size()))); }

// Reads of the database text: each read starts on a new line, takes values
// from as many lines as it needs and drops the rest of its last line.
class Text_Reader {
 public:
  // Holds a reference, and the lines it cuts are views into the same string, so the text must
  // outlive the reader.
  explicit Text_Reader(const std::string& text) : text_(text) {}

  int line_number() const { return line_no_; }
  const std::string& error() const { return error_; }

  // Skips lines beginning with '#' (the header of a generated file).
  void skip_comment_lines() {
    while (pos_ < text_.size() && text_[pos_] == '#') {
      std::string_view l;
      next_line(l);
    }
  }

  // A negative status is taken as "values still missing": the next line is appended after a blank
  // and the whole joined text is read again from its first value. The blank keeps the last number
  // of one line from fusing with the first of the next. Reading more than one line therefore
  // refills targets already set.
  bool read(const std::vector<fortran_io::Target>& targets, const char* what) {
    std::string_view line;
    if (!next_line(line)) return fail(std::string("end of file while reading ") + what);
    if (targets.empty()) return true;  // a read of nothing still takes its line
    fortran_io::ListReadResult r = fortran_io::read_list(line, targets);
    if (r.status < 0) {
      std::string joined(line);
      while (r.status < 0) {
        if (!next_line(line)) return fail(std::string("end of file while reading ") + what);
        joined += ' ';
        joined.append(line);
        r = fortran_io::read_list(joined, targets);
      }
    }
    if (r.status > 0) return fail(std::string("bad value in ") + what + " (" + r.message + ")");
    return true;
  }

  // Returns false so that a caller can write "return rd.fail(...)". The number is that of the last
  // line taken, which for a value list spread over several lines is the line where reading
  // stopped, not where the list began.
  bool fail(const std::string& what) {
    error_ = "line " + std::to_string(line_no_) + ": " + what;
    return false;
  }

 private:
  // Counts lines from 1 and drops a trailing CR, so files with either line ending read alike. A
  // last line without a newline is still delivered: pos_ then lands one past the end, and the next
  // call returns false. An empty line counts as a line and comes back empty.
  bool next_line(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t e = text_.find('\n', pos_);
    if (e == std::string::npos) e = text_.size();
    line = std::string_view(text_).substr(pos_, e - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = e + 1;
    ++line_no_;
    return true;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  int line_no_ = 0;
  std::string error_;
};

// The targets point at the elements of v, so v must not grow or be destroyed while they are in
// use. An empty v gives an empty list, for which Text_Reader::read still consumes one line.
template <class T>
std::vector<fortran_io::Target> targets_of(std::vector<T>& v) {
  std::vector<fortran_io::Target> t;
  t.reserve(v.size());
  for (auto& x : v) t.emplace_back(&x);
  return t;
}

// Matrix from nine values given column by column.
IMat3 matrix_from_columns(const int* v) {
  // Value 3*c + r goes to row r, column c: of the values 1 to 9, the fourth lands in m[0][1] and
  // the second in m[1][0].
  IMat3 m{};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[r][c] = v[3 * c + r];
  return m;
}

// Reads count records of 12 values: running number, two texts and nine matrix elements. It fails
// in two ways: a read error stays in the reader, while a running number other than 1, 2, 3... goes
// directly to set_error. load_file tells the two apart by err_magnetic_db.
bool read_point_operators(Text_Reader& rd, int count, std::string* symbols, std::string* xyz, IMat3* matrices,
                          const char* numbering_message) {
  for (int i = 1; i <= count; ++i) {
    int number = 0;
    std::string sym, txt;
    std::vector<int> m(9, 0);
    std::vector<fortran_io::Target> t{&number, &sym, &txt};
    for (auto& x : m) t.emplace_back(&x);
    if (!rd.read(t, "a point operator")) return false;
    symbols[i - 1] = fit(sym, 8);
    xyz[i - 1] = fit(txt, 10);
    matrices[i - 1] = matrix_from_columns(m.data());
    if (number != i) {
      set_error(numbering_message);
      return false;
    }
  }
  return true;
}

// Points at the arrays of one description, so that read_description serves both BNS and OG. The
// initializers in read_group are positional and several members share a type, so a swapped pair
// would compile and fill the wrong arrays; keep both orders in step.
struct Description {
  std::vector<int>* op_point;
  std::vector<IVec3>* op_trans;
  std::vector<int>* op_den;
  std::vector<int>* op_time;
  int* lattice_count;
  std::vector<IVec3>* lattice_vec;
  std::vector<int>* lattice_den;
  std::vector<std::vector<IVec3>>* w_trans;
  std::vector<std::vector<int>>* w_den;
  std::vector<std::vector<IMat3>>* w_xyz;
  std::vector<std::vector<IMat3>>* w_mom;
};

// Takes a record holding one count and checks it before the caller sizes an array with it, so a
// damaged number can't cause a huge or negative allocation.
bool read_count(Text_Reader& rd, int& n, int lo, int hi, const char* what) {
  n = 0;
  if (!rd.read({&n}, what)) return false;
  if (n < lo || n > hi)
    return rd.fail(std::string(what) + " " + std::to_string(n) + " outside " + std::to_string(lo) + "-" +
                   std::to_string(hi));
  return true;
}

// One description block: operators, lattice vectors, sites and positions.
bool read_description(Text_Reader& rd, Magnetic_Group_Entry& g, const Description& d, bool og) {
  int n = 0;
  if (!read_count(rd, n, 1, Max_Magnetic_Operators, "operator count")) return false;
  // Both descriptions share the operator and site counts in g, so the BNS block has to be read
  // first and the OG block must agree with it.
  if (og && n != g.operator_count) return rd.fail("the OG operator count differs from the BNS one");
  g.operator_count = n;
  // Six values per operator: point operator number, three translation numerators, their common
  // denominator and the time inversion. The values 2 1 1 0 2 -1 mean point operator 2, translation
  // (1/2, 1/2, 0) and time inversion -1. All n operators form one read, so they may run over many
  // lines.
  std::vector<int> v(6 * n, 0);
  if (!rd.read(targets_of(v), "the operators")) return false;
  d.op_point->resize(n);
  d.op_trans->resize(n);
  d.op_den->resize(n);
  d.op_time->resize(n);
  // Space groups 143 to 194 are the trigonal and hexagonal ones, whose operators number into the
  // 24-entry hexagonal table; the others use the 48-entry table. The BNS number decides for the OG
  // block too.
  const int npoint = (g.bns_number_parts[0] >= 143 && g.bns_number_parts[0] <= 194) ? 24 : 48;
  for (int i = 0; i < n; ++i) {
    const int* o = &v[6 * i];
    if (o[0] < 1 || o[0] > npoint) return rd.fail("point operator number " + std::to_string(o[0]) + " out of range");
    if (o[4] == 0) return rd.fail("a translation with denominator 0");
    if (o[5] != 1 && o[5] != -1) return rd.fail("a time inversion other than 1 or -1");
    (*d.op_point)[i] = o[0];
    (*d.op_trans)[i] = {o[1], o[2], o[3]};
    (*d.op_den)[i] = o[4];
    (*d.op_time)[i] = o[5];
  }
  int m = 0;
  if (!read_count(rd, m, 0, Max_Magnetic_Lattice, "lattice-vector count")) return false;
  *d.lattice_count = m;
  // Four values per vector: three numerators and a denominator. With m = 0 the list is empty, but
  // the read still takes the line the file has there; skipping it would shift the reads that
  // follow by one line.
  std::vector<int> lv(4 * m, 0);
  if (!rd.read(targets_of(lv), "the lattice vectors")) return false;
  d.lattice_vec->resize(m);
  d.lattice_den->resize(m);
  for (int j = 0; j < m; ++j) {
    if (lv[4 * j + 3] == 0) return rd.fail("a lattice vector with denominator 0");
    (*d.lattice_vec)[j] = {lv[4 * j], lv[4 * j + 1], lv[4 * j + 2]};
    (*d.lattice_den)[j] = lv[4 * j + 3];
  }
  int w = 0;
  if (!read_count(rd, w, 0, Max_Wyckoff_Sites, "Wyckoff site count")) return false;
  if (og && w != g.wyckoff_count) return rd.fail("the OG Wyckoff site count differs from the BNS one");
  g.wyckoff_count = w;
  // In the OG pass w equals the earlier count, so these resizes keep the BNS values that the site
  // loop compares against. The letters are blanked and filled again, so a type 4 group ends with
  // those of its OG block.
  g.wyckoff_pos_count.resize(w);
  g.wyckoff_mult.resize(w);
  g.wyckoff_letter.assign(w, ' ');
  d.w_trans->assign(w, {});
  d.w_den->assign(w, {});
  d.w_xyz->assign(w, {});
  d.w_mom->assign(w, {});
  // A position has 22 values: numerators at 0-2, denominator at 3, coordinate matrix at 4-12 and
  // moment matrix at 13-21. The target list is built once for all positions, which works because
  // pv is never resized.
  std::vector<int> pv(22, 0);
  std::vector<fortran_io::Target> pt = targets_of(pv);
  for (int s = 0; s < w; ++s) {
    int p = 0, mult = 0;
    std::string letter;
    if (!rd.read({&p, &mult, &letter}, "a Wyckoff site")) return false;
    if (p < 1 || p > Max_Wyckoff_Positions)
      return rd.fail("Wyckoff position count " + std::to_string(p) + " outside 1-96");
    if (mult < 1) return rd.fail("Wyckoff multiplicity " + std::to_string(mult) + " below 1");
    if (og && (p != g.wyckoff_pos_count[s] || mult != g.wyckoff_mult[s]))
      return rd.fail("an OG Wyckoff site differs in its counts from the BNS one");
    g.wyckoff_pos_count[s] = p;
    g.wyckoff_mult[s] = mult;
    g.wyckoff_letter[s] = letter.empty() ? ' ' : letter[0];
    auto& tr = (*d.w_trans)[s];
    auto& dn = (*d.w_den)[s];
    auto& xy = (*d.w_xyz)[s];
    auto& mo = (*d.w_mom)[s];
    tr.resize(p);
    dn.resize(p);
    xy.resize(p);
    mo.resize(p);
    for (int q = 0; q < p; ++q) {
      // Clears the previous position's values, so an element the read leaves unset is 0 and not a
      // leftover.
      std::fill(pv.begin(), pv.end(), 0);
      if (!rd.read(pt, "a Wyckoff position")) return false;
      if (pv[3] == 0) return rd.fail("a Wyckoff position with denominator 0");
      tr[q] = {pv[0], pv[1], pv[2]};
      dn[q] = pv[3];
      xy[q] = matrix_from_columns(&pv[4]);
      mo[q] = matrix_from_columns(&pv[13]);
    }
  }
  return true;
}

// Reads one group in file order: header, type, the OG-BNS transformation for type 4, the BNS block
// and, again for type 4, the OG block. The entry must start out default-constructed, since types 1
// to 3 never touch its OG arrays.
bool read_group(Text_Reader& rd, Magnetic_Group_Entry& g) {
  std::string bnum, bsym, onum, osym;
  if (!rd.read({&g.bns_number_parts[0], &g.bns_number_parts[1], &bnum, &bsym, &g.og_number_parts[0],
                &g.og_number_parts[1], &g.og_number_parts[2], &onum, &osym},
               "a group header"))
    return false;
  g.bns_number = fit(bnum, 12);
  g.bns_symbol = fit(bsym, 14);
  g.og_number = fit(onum, 12);
  g.og_symbol = fit(osym, 14);
  // Checked before the blocks because the first BNS number selects the point operator table there.
  if (g.bns_number_parts[0] < 1 || g.bns_number_parts[0] > 230 || g.bns_number_parts[1] < 1 ||
      g.og_number_parts[0] < 1 || g.og_number_parts[0] > 230 || g.og_number_parts[1] < 1 ||
      g.og_number_parts[2] < 1 || g.og_number_parts[2] > Magnetic_Group_Count)
    return rd.fail("group numbers out of range");
  if (!read_count(rd, g.magnetic_type, 1, 4, "group type")) return false;
  if (g.magnetic_type == 4) {
    // Nine matrix elements, three origin numerators and their denominator.
    std::vector<int> v(13, 0);
    if (!rd.read(targets_of(v), "the OG-BNS transformation")) return false;
    if (v[12] == 0) return rd.fail("an OG-BNS origin with denominator 0");
    // Unlike the point operators, the OG-BNS matrix runs row by row: row i
    // is the i-th BNS basis vector in terms of the OG axes.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) g.og_bns_matrix[r][c] = v[3 * r + c];
    g.og_bns_origin = {v[9], v[10], v[11]};
    g.og_bns_den = v[12];
  }
  Description bns{&g.bns_op_point,      &g.bns_op_trans,    &g.bns_op_den,      &g.bns_op_time,
                  &g.bns_lattice_count, &g.bns_lattice_vec, &g.bns_lattice_den, &g.bns_wyckoff_trans,
                  &g.bns_wyckoff_den,   &g.bns_wyckoff_xyz, &g.bns_wyckoff_mom};
  if (!read_description(rd, g, bns, false)) return false;
  if (g.magnetic_type == 4) {
    Description og{&g.og_op_point,      &g.og_op_trans,    &g.og_op_den,      &g.og_op_time,
                   &g.og_lattice_count, &g.og_lattice_vec, &g.og_lattice_den, &g.og_wyckoff_trans,
                   &g.og_wyckoff_den,   &g.og_wyckoff_xyz, &g.og_wyckoff_mom};
    if (!read_description(rd, g, og, true)) return false;
  }
  return true;
}

// The parsed image of the last file read, kept for the rest of the run.
struct Parsed_Image {
  std::string path;
  std::filesystem::file_time_type time{};
  std::uintmax_t size = 0;
  std::array<std::string, 48> symbol, xyz;
  std::array<IMat3, 48> matrix{};
  std::array<std::string, 24> symbol_hex, xyz_hex;
  std::array<IMat3, 24> matrix_hex{};
  std::vector<Magnetic_Group_Entry> groups;
};
// Independent of the module tables: release_magnetic_tables leaves it in place, so a load after a
// release can still be served from it.
std::unique_ptr<Parsed_Image> image;
// True while the tables hold the image unchanged since it was copied in.
bool tables_hold_image = false;

// Serves the file from the image when path, time and size match, and otherwise parses it. Time and
// size are taken before the text is read, so a file replaced later no longer matches the stored
// values and is parsed again.
void load_file(const std::string& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  const auto size = std::filesystem::file_size(path, ec);
  if (!magnetic_db_allocated) allocate_magnetic_tables();
  if (image && !ec && image->path == path && image->time == time && image->size == size) {
    // Skips even the copy. Code that changes the tables elsewhere must call
    // detail::tables_changed, or its values would survive this load.
    if (tables_hold_image) return;
    point_symbol = image->symbol;
    point_xyz = image->xyz;
    point_matrix = image->matrix;
    point_symbol_hex = image->symbol_hex;
    point_xyz_hex = image->xyz_hex;
    point_matrix_hex = image->matrix_hex;
    magnetic_groups = image->groups;
    tables_hold_image = true;
    return;
  }
  std::string text;
  {
    // Binary mode passes CR characters through on all platforms; Text_Reader strips them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) {
      set_error("     Error reading the data base: " + path);
      return;
    }
    text = ss.str();
  }
  // Must come before the parse, which overwrites the point operator tables as it goes. If the
  // parse fails, the older image is kept, and a later load that matches it copies the tables back
  // in full.
  tables_hold_image = false;
  Text_Reader rd(text);
  rd.skip_comment_lines();
  auto located = [&](const std::string& what) {
    set_error("Error in the data base " + path + ", " + what);
  };
  if (!read_point_operators(rd, 48, point_symbol.data(), point_xyz.data(), point_matrix.data(),
                            "Error in numbering of nonhexagonal point operators") ||
      !read_point_operators(rd, 24, point_symbol_hex.data(), point_xyz_hex.data(), point_matrix_hex.data(),
                            "Error in numbering of hexagonal point operators")) {
    // A numbering error has already set its own message, and the reader's text would be empty
    // then.
    if (!err_magnetic_db) located(rd.error());
    return;
  }
  std::vector<Magnetic_Group_Entry> groups(Magnetic_Group_Count);
  for (int k = 0; k < Magnetic_Group_Count; ++k) {
    if (!read_group(rd, groups[k])) {
      located(rd.error() + " (group " + std::to_string(k + 1) + ")");
      return;
    }
  }
  // The copy has to precede the move of groups into the image further down.
  magnetic_groups = groups;
  auto img = std::make_unique<Parsed_Image>();
  img->path = path;
  img->time = time;
  img->size = size;
  img->symbol = point_symbol;
  img->xyz = point_xyz;
  img->matrix = point_matrix;
  img->symbol_hex = point_symbol_hex;
  img->xyz_hex = point_xyz_hex;
  img->matrix_hex = point_matrix_hex;
  img->groups = std::move(groups);
  if (!ec) {
    image = std::move(img);
    tables_hold_image = true;
  }
}

}  // namespace

namespace detail {
// Gives the cache reader access to a flag that is local to this unit. The image itself stays
// valid, so the next read_magnetic_data of an unchanged file copies it over the cached tables.
void tables_changed() { tables_hold_image = false; }
}  // namespace detail

// Does nothing when already allocated, so loaded groups survive a second call. The point operator
// arrays have a fixed size and need no allocation.
void allocate_magnetic_tables() {
  if (magnetic_db_allocated) return;
  magnetic_groups.assign(Magnetic_Group_Count, Magnetic_Group_Entry{});
  magnetic_db_allocated = true;
}

// Swapping with an empty vector gives the memory back, which clear() would not. The flag is
// dropped so that the next load copies the groups in again instead of returning early.
void release_magnetic_tables() {
  if (!magnetic_db_allocated) return;
  std::vector<Magnetic_Group_Entry>().swap(magnetic_groups);
  magnetic_db_allocated = false;
  tables_hold_image = false;
}

// "/opt/suite" gives "/opt/suite/Docs/magnetic_data.txt", and "C:\suite\" gives
// "C:\suite\Docs\magnetic_data.txt". Trailing blanks go first, since they would hide a closing
// separator. An empty dir would yield a path from the root; read_magnetic_data rejects blank
// values before calling this.
std::string magnetic_data_path(const std::string& dir) {
  std::string d = text::rtrim(dir);
  char sep;
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) {
    sep = d.back();
  } else {
    // The separator the directory itself uses; a bare name takes the system's.
    const bool fwd = d.find('/') != std::string::npos, back = d.find('\\') != std::string::npos;
#ifdef _WIN32
    // A directory that mixes both separators gets the system's one, as a bare name does.
    sep = (fwd && !back) ? '/' : '\\';
#else
    sep = (back && !fwd) ? '\\' : '/';
#endif
    d += sep;
  }
  return d + "Docs" + sep + "magnetic_data.txt";
}

// Reports through err_magnetic_db only: standard exceptions from the steps below are turned into
// messages, so callers test the flag and need no try block.
void read_magnetic_data() {
  err_magnetic_db = false;
  err_magnetic_db_mess.clear();
  try {
    magnetic_db_dir = platform::get_env("ZANDROVI").value_or("");
    if (text::rtrim(magnetic_db_dir).empty()) {
      set_error(std::string(" => The ZANDROVI environment variable is not defined! ") + "\r\n" +
                "    This is needed for localizing the data base: magnetic_data.txt" + "\r\n" +
                "    that should be within the %ZANDROVI%/Docs directory");
      return;
    }
    magnetic_db_file = magnetic_data_path(magnetic_db_dir);
    {
      // Opened and closed in its own scope, so a missing file gets its own message before
      // load_file allocates any tables.
      std::ifstream probe(magnetic_db_file);
      if (!probe) {
        set_error("     Error opening the data base: " + magnetic_db_file);
        return;
      }
    }
    load_file(magnetic_db_file);
  } catch (const std::bad_alloc&) {
    set_error("Not enough memory for the magnetic space-group data base");
  } catch (const std::exception& e) {
    set_error(std::string("Error reading the magnetic space-group data base: ") + e.what());
  }
}

}  // namespace TELK_Magnetic_Database
