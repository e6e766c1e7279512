// TELK_Magnetic_Database: the binary cache magnetic_data.bin, a byte image of
// the tables in the read order of magnetic_data.txt (32-bit little-endian
// integers, fixed-width blank-padded texts, nothing aligned).
#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "platform/os.h"

namespace TELK_Magnetic_Database {

namespace {

// Saves the loaded tables as one byte stream and restores them from it. Writer and Reader are
// mirror images, and so are the two description routines and the two public functions; the stream
// has no version mark or field tags, so a change of order or width on one side must be made on the
// other. Reading fills local tables first and moves on to the module tables only after the last
// byte is accounted for. A short read is remembered by the Reader, which lets callers check at a
// few points instead of after each value.
const char* const Cache_Name = "magnetic_data.bin";

// Replaces an earlier message; nothing in the cache code clears the flag.
void set_error(const std::string& text) {
  err_magnetic_db = true;
  err_magnetic_db_mess = text.substr(0, 256);
}

class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}
  // Goes through an unsigned value and shifts, so the bytes don't depend on the machine's own
  // order: 258 is written as 02 01 00 00 and -1 as ff ff ff ff.
  void i(int v) {
    const auto u = static_cast<std::uint32_t>(v);
    const char b[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                       static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    out_.write(b, 4);
  }
  // Writes exactly width bytes: longer texts are cut, shorter ones padded with blanks. "abc" at
  // width 8 is followed by five blanks.
  void text(const std::string& s, std::size_t width) {
    std::string t = s.substr(0, std::min(width, s.size()));
    t.resize(width, ' ');
    out_.write(t.data(), static_cast<std::streamsize>(width));
  }
  void matrix(const IMat3& m) {  // column by column
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) i(m[r][c]);
  }
  void vec(const IVec3& v) {
    for (int x : v) i(x);
  }

 private:
  std::ostream& out_;
};

// Walks through data by reference, so the string must outlive it. Once ok_ is false it stays
// false.
class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  bool ok() const { return ok_; }
  std::size_t offset() const { return pos_; }
  int i() {
    if (pos_ + 4 > data_.size()) return short_read();
    std::uint32_t u = 0;
    // Starts at the highest byte: 02 01 00 00 builds up as 0, 0, 1, 258. The cast to unsigned char
    // matters for bytes from 0x80 up, which would otherwise be sign-extended and spoil the upper
    // bits.
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(data_[pos_ + k]);
    pos_ += 4;
    return static_cast<int>(u);
  }
  // Undoes the padding of Writer::text, so a blank field comes back as an empty string, just as a
  // short read does; ok() tells the two apart.
  std::string text(std::size_t width) {
    if (pos_ + width > data_.size()) {
      short_read();
      return {};
    }
    std::string t = data_.substr(pos_, width);
    pos_ += width;
    const std::size_t e = t.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : t.substr(0, e + 1);
  }
  IMat3 matrix() {
    IMat3 m{};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m[r][c] = i();
    return m;
  }
  // The braces guarantee evaluation from left to right. As arguments of an ordinary function call,
  // the three reads could run in any order and mix up the components.
  IVec3 vec() { return {i(), i(), i()}; }
  // A count checked against its bounds; false (and no further reads) when
  // it is outside them.
  bool count(int& n, int lo, int hi) {
    // Tests ok_ as well as the range, because a short read returns 0, which is a legal value for
    // counts that may be 0.
    n = i();
    if (ok_ && (n < lo || n > hi)) ok_ = false;
    return ok_;
  }

 private:
  // Moving to the end makes the following reads fail too, so a stray few bytes are not taken for a
  // later, narrower field.
  int short_read() {
    ok_ = false;
    pos_ = data_.size();
    return 0;
  }
  const std::string& data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Writes the BNS or the OG arrays, with the operator and site counts common to both. The arrays
// must hold as many entries as those counts say. A position takes 22 integers, or 88 bytes, so a
// site with two positions takes 4 + 4 + 1 + 176 = 185 bytes; the single letter byte is what leaves
// later integers unaligned.
void write_description(Writer& w, const Magnetic_Group_Entry& g, bool og) {
  const auto& op_point = og ? g.og_op_point : g.bns_op_point;
  const auto& op_trans = og ? g.og_op_trans : g.bns_op_trans;
  const auto& op_den = og ? g.og_op_den : g.bns_op_den;
  const auto& op_time = og ? g.og_op_time : g.bns_op_time;
  const int m = og ? g.og_lattice_count : g.bns_lattice_count;
  const auto& lvec = og ? g.og_lattice_vec : g.bns_lattice_vec;
  const auto& lden = og ? g.og_lattice_den : g.bns_lattice_den;
  const auto& wt = og ? g.og_wyckoff_trans : g.bns_wyckoff_trans;
  const auto& wd = og ? g.og_wyckoff_den : g.bns_wyckoff_den;
  const auto& wx = og ? g.og_wyckoff_xyz : g.bns_wyckoff_xyz;
  const auto& wm = og ? g.og_wyckoff_mom : g.bns_wyckoff_mom;
  w.i(g.operator_count);
  for (int i = 0; i < g.operator_count; ++i) {
    w.i(op_point[i]);
    w.vec(op_trans[i]);
    w.i(op_den[i]);
    w.i(op_time[i]);
  }
  w.i(m);
  for (int j = 0; j < m; ++j) {
    w.vec(lvec[j]);
    w.i(lden[j]);
  }
  w.i(g.wyckoff_count);
  for (int s = 0; s < g.wyckoff_count; ++s) {
    w.i(g.wyckoff_pos_count[s]);
    w.i(g.wyckoff_mult[s]);
    w.text(std::string(1, g.wyckoff_letter[s]), 1);
    for (int q = 0; q < g.wyckoff_pos_count[s]; ++q) {
      w.vec(wt[s][q]);
      w.i(wd[s][q]);
      w.matrix(wx[s][q]);
      w.matrix(wm[s][q]);
    }
  }
}

// Reads what write_description wrote, checking each count before anything is sized by it. For the
// OG block g must already hold the BNS counts, which are compared and not replaced by different
// ones.
bool read_description(Reader& r, Magnetic_Group_Entry& g, bool og) {
  int n = 0;
  if (!r.count(n, 1, Max_Magnetic_Operators)) return false;
  if (og && n != g.operator_count) return false;
  g.operator_count = n;
  auto& op_point = og ? g.og_op_point : g.bns_op_point;
  auto& op_trans = og ? g.og_op_trans : g.bns_op_trans;
  auto& op_den = og ? g.og_op_den : g.bns_op_den;
  auto& op_time = og ? g.og_op_time : g.bns_op_time;
  op_point.resize(n);
  op_trans.resize(n);
  op_den.resize(n);
  op_time.resize(n);
  for (int i = 0; i < n; ++i) {
    op_point[i] = r.i();
    op_trans[i] = r.vec();
    op_den[i] = r.i();
    op_time[i] = r.i();
    // A short read yields 0, so this test also ends the loop at the first operator beyond the end
    // of the data.
    if (op_point[i] < 1 || op_point[i] > 48 || op_den[i] == 0) return false;
  }
  int m = 0;
  if (!r.count(m, 0, Max_Magnetic_Lattice)) return false;
  (og ? g.og_lattice_count : g.bns_lattice_count) = m;
  auto& lvec = og ? g.og_lattice_vec : g.bns_lattice_vec;
  auto& lden = og ? g.og_lattice_den : g.bns_lattice_den;
  lvec.resize(m);
  lden.resize(m);
  for (int j = 0; j < m; ++j) {
    lvec[j] = r.vec();
    lden[j] = r.i();
    if (lden[j] == 0) return false;
  }
  int w = 0;
  if (!r.count(w, 0, Max_Wyckoff_Sites)) return false;
  if (og && w != g.wyckoff_count) return false;
  g.wyckoff_count = w;
  // The sizes are unchanged in the OG pass, so the BNS position counts and multiplicities are
  // still there for the comparison below.
  g.wyckoff_pos_count.resize(w);
  g.wyckoff_mult.resize(w);
  g.wyckoff_letter.resize(w, ' ');
  auto& wt = og ? g.og_wyckoff_trans : g.bns_wyckoff_trans;
  auto& wd = og ? g.og_wyckoff_den : g.bns_wyckoff_den;
  auto& wx = og ? g.og_wyckoff_xyz : g.bns_wyckoff_xyz;
  auto& wm = og ? g.og_wyckoff_mom : g.bns_wyckoff_mom;
  wt.assign(w, {});
  wd.assign(w, {});
  wx.assign(w, {});
  wm.assign(w, {});
  for (int s = 0; s < w; ++s) {
    int p = 0;
    if (!r.count(p, 1, Max_Wyckoff_Positions)) return false;
    const int mult = r.i();
    const std::string letter = r.text(1);
    if (og && (p != g.wyckoff_pos_count[s] || mult != g.wyckoff_mult[s])) return false;
    g.wyckoff_pos_count[s] = p;
    g.wyckoff_mult[s] = mult;
    // Reader::text strips blanks, so a blank letter arrives empty and is put back here.
    g.wyckoff_letter[s] = letter.empty() ? ' ' : letter[0];
    wt[s].resize(p);
    wd[s].resize(p);
    wx[s].resize(p);
    wm[s].resize(p);
    for (int q = 0; q < p; ++q) {
      wt[s][q] = r.vec();
      wd[s][q] = r.i();
      wx[s][q] = r.matrix();
      wm[s][q] = r.matrix();
      if (wd[s][q] == 0) return false;
    }
  }
  // Catches data that end inside the last position's matrices, after its denominator has passed
  // the test.
  return r.ok();
}

}  // namespace

// Requires the full set of groups, since the reader expects exactly that number and the file
// doesn't state it.
void write_magnetic_cache() {
  if (!magnetic_db_allocated || magnetic_groups.size() != static_cast<std::size_t>(Magnetic_Group_Count)) {
    set_error("The magnetic data base is not loaded: " + std::string(Cache_Name) + " not written");
    return;
  }
  std::string error;
  const bool done = platform::replace_file(
      Cache_Name,
      [](std::ostream& out) {
        Writer w(out);
        for (int i = 0; i < 48; ++i) {
          // The running number keeps the record in step with the text file's; the reader steps
          // over it without using it.
          w.i(i + 1);
          w.text(point_symbol[i], 8);
          w.text(point_xyz[i], 10);
          w.matrix(point_matrix[i]);
        }
        for (int i = 0; i < 24; ++i) {
          w.i(i + 1);
          w.text(point_symbol_hex[i], 8);
          w.text(point_xyz_hex[i], 10);
          w.matrix(point_matrix_hex[i]);
        }
        for (const Magnetic_Group_Entry& g : magnetic_groups) {
          w.i(g.bns_number_parts[0]);
          w.i(g.bns_number_parts[1]);
          w.text(g.bns_number, 12);
          w.text(g.bns_symbol, 14);
          for (int x : g.og_number_parts) w.i(x);
          w.text(g.og_number, 12);
          w.text(g.og_symbol, 14);
          // Written ahead of the transformation because the reader learns from it whether that and
          // a second description follow.
          w.i(g.magnetic_type);
          if (g.magnetic_type == 4) {
            w.matrix(g.og_bns_matrix);
            w.vec(g.og_bns_origin);
            w.i(g.og_bns_den);
          }
          write_description(w, g, false);
          if (g.magnetic_type == 4) write_description(w, g, true);
        }
        // Hands the stream state to replace_file, so a failed write is reported as a failure.
        return static_cast<bool>(out);
      },
      &error);
  if (!done) set_error("Error writing " + std::string(Cache_Name) + ": " + error);
}

// Success leaves err_magnetic_db as it was, so the flag tells the outcome only if it was clear
// before the call.
void read_magnetic_cache() {
  try {
    std::ifstream in(Cache_Name, std::ios::binary);
    if (!in) {
      set_error("Error opening the binary data base " + std::string(Cache_Name));
      return;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    Reader r(data);
    std::array<std::string, 48> sym, xyz;
    std::array<IMat3, 48> mat{};
    std::array<std::string, 24> sym_h, xyz_h;
    std::array<IMat3, 24> mat_h{};
    // Each record takes 4 + 8 + 10 + 36 = 58 bytes, so the 72 point operators fill 4176 bytes and
    // the first group starts at that offset.
    for (int i = 0; i < 48; ++i) {
      r.i();
      sym[i] = r.text(8);
      xyz[i] = r.text(10);
      mat[i] = r.matrix();
    }
    for (int i = 0; i < 24; ++i) {
      r.i();
      sym_h[i] = r.text(8);
      xyz_h[i] = r.text(10);
      mat_h[i] = r.matrix();
    }
    std::vector<Magnetic_Group_Entry> groups(Magnetic_Group_Count);
    for (int k = 0; k < Magnetic_Group_Count; ++k) {
      Magnetic_Group_Entry& g = groups[k];
      // Also picks up a short read among the point operators, which are not checked in their own
      // loops; such a file is reported at group 1.
      bool good = r.ok();
      if (good) {
        g.bns_number_parts = {r.i(), r.i()};
        g.bns_number = r.text(12);
        g.bns_symbol = r.text(14);
        g.og_number_parts = {r.i(), r.i(), r.i()};
        g.og_number = r.text(12);
        g.og_symbol = r.text(14);
        good = r.count(g.magnetic_type, 1, 4);
      }
      if (good && g.magnetic_type == 4) {
        g.og_bns_matrix = r.matrix();
        g.og_bns_origin = r.vec();
        g.og_bns_den = r.i();
      }
      good = good && read_description(r, g, false);
      if (good && g.magnetic_type == 4) good = read_description(r, g, true);
      if (!good) {
        set_error("The binary data base " + std::string(Cache_Name) + " is damaged or short (group " +
                  std::to_string(k + 1) + ", byte " + std::to_string(r.offset()) + ")");
        return;
      }
    }
    // Bytes left over mean the file was not written in this layout, even though its values passed
    // the checks.
    if (r.offset() != data.size()) {
      set_error("The binary data base " + std::string(Cache_Name) + " has bytes after the last group");
      return;
    }
    // Needed after a release, or when nothing was loaded yet, to mark the tables as allocated; the
    // assignments below then replace its default entries.
    allocate_magnetic_tables();
    point_symbol = sym;
    point_xyz = xyz;
    point_matrix = mat;
    point_symbol_hex = sym_h;
    point_xyz_hex = xyz_h;
    point_matrix_hex = mat_h;
    magnetic_groups = std::move(groups);
    // Without this, a later read_magnetic_data could take the tables for the parsed text file and
    // return without copying.
    detail::tables_changed();
  } catch (const std::exception& e) {
    set_error(std::string("Error reading ") + Cache_Name + ": " + e.what());
  }
}

}  // namespace TELK_Magnetic_Database
