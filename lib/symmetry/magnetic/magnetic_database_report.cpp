// TELK_Magnetic_Database: the report of one database group and its text and
// binary listings.
#include <cstdint>
#include <iostream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Magnetic_Database {

// When true, position() writes the moment part with mx, my, mz instead of u, v, w. The flag is
// read at every call, so it governs the report, the text listing and the binary listing alike, and
// has to be set before any of them is written.
bool Mxmymz_Operators = false;

namespace {

namespace cs = TELK_Crystallographic_Symmetry;
using fortran_io::write_A;
using fortran_io::write_I;

// Gives exactly w characters: a longer text is cut and a shorter one is filled with blanks. The
// fixed-length binary records and the column layout of the symbols rest on this.
std::string padded(const std::string& s, std::size_t w) {
  std::string t = s.substr(0, std::min(w, s.size()));
  t.resize(w, ' ');
  return t;
}
// Translations are kept as integer numerators over one denominator. The cast comes before the
// division, so (1,0,2) over 4 gives (0.25, 0, 0.5) and not whole numbers; den must not be zero.
Vec3 fraction(const IVec3& v, int den) {
  return {static_cast<float>(v[0]) / den, static_cast<float>(v[1]) / den, static_cast<float>(v[2]) / den};
}

bool usable(int k) {
  // The order of the tests matters: the range, the allocation and the table size are settled
  // before entry k - 1 is touched. An entry with magnetic_type 0 counts as not loaded.
  if (k < 1 || k > Magnetic_Group_Count || !magnetic_db_allocated ||
      magnetic_groups.size() != static_cast<std::size_t>(Magnetic_Group_Count) ||
      magnetic_groups[k - 1].magnetic_type == 0) {
    // The error state is only set here, never cleared on success, so an earlier error stays
    // visible after a good call.
    err_magnetic_db = true;
    err_magnetic_db_mess = "Bad Magnetic Space Group Number " + std::to_string(k) +
                           " or magnetic data base not loaded";
    return false;
  }
  return true;
}

// Views of one description of a group.
struct Desc {
  // The members are references into a group entry, so a Desc must not outlive that entry or a
  // resizing of the table. The operator and Wyckoff counts are not here: they are taken from the
  // entry and hold for both descriptions.
  const std::vector<int>& op_point;
  const std::vector<IVec3>& op_trans;
  const std::vector<int>& op_den;
  const std::vector<int>& op_time;
  int lattice_count;
  const std::vector<IVec3>& lattice_vec;
  const std::vector<int>& lattice_den;
  const std::vector<std::vector<IVec3>>& w_trans;
  const std::vector<std::vector<int>>& w_den;
  const std::vector<std::vector<IMat3>>& w_xyz;
  const std::vector<std::vector<IMat3>>& w_mom;
};
Desc bns_desc(const Magnetic_Group_Entry& g) {
  // The initialisers follow the member order of Desc. Several neighbours share a type, so swapping
  // two of them would still compile and would mix up, for instance, the rotations and the moment
  // matrices.
  return {g.bns_op_point,      g.bns_op_trans,    g.bns_op_den,      g.bns_op_time,
          g.bns_lattice_count, g.bns_lattice_vec, g.bns_lattice_den, g.bns_wyckoff_trans,
          g.bns_wyckoff_den,   g.bns_wyckoff_xyz, g.bns_wyckoff_mom};
}
Desc og_desc(const Magnetic_Group_Entry& g) {
  return {g.og_op_point,      g.og_op_trans,    g.og_op_den,      g.og_op_time,
          g.og_lattice_count, g.og_lattice_vec, g.og_lattice_den, g.og_wyckoff_trans,
          g.og_wyckoff_den,   g.og_wyckoff_xyz, g.og_wyckoff_mom};
}

std::string seitz(const Desc& d, int i) {
  std::string s;
  cs::Get_Seitz_Symbol(d.op_point[i], d.op_time[i], fraction(d.op_trans[i], d.op_den[i]), s);
  return s;
}
std::string translation(const Desc& d, int j) {
  std::string s;
  cs::Get_Transl_Symbol(fraction(d.lattice_vec[j], d.lattice_den[j]), s);
  return s;
}
std::string position(const IMat3& r, const IMat3& m, const Vec3& t) {
  std::string s;
  cs::Get_Shubnikov_Operator_Symbol(r, m, t, s);
  if (Mxmymz_Operators) {
    // Only the text after the semicolon is rewritten, which leaves the coordinate part alone.
    // There "u,-v,w" becomes "mx,-my,mz"; a symbol without a semicolon is returned unchanged apart
    // from trailing blanks.
    const std::size_t semi = s.find(';');
    if (semi != std::string::npos) {
      std::string mom;
      for (char c : s.substr(semi + 1)) {
        if (c == 'u') mom += "mx";
        else if (c == 'v') mom += "my";
        else if (c == 'w') mom += "mz";
        else mom += c;
      }
      s = s.substr(0, semi + 1) + mom;
    }
  }
  return text::rtrim(s);
}
std::string og_bns_text(const Magnetic_Group_Entry& g) {
  std::string s;
  cs::Get_Trasfm_Symbol(g.og_bns_matrix, fraction(g.og_bns_origin, g.og_bns_den), s);
  // At most 30 characters are kept and trailing blanks are dropped, so the length of the result
  // varies from group to group.
  return text::rtrim(s.substr(0, std::min<std::size_t>(30, s.size())));
}

// A text right-justified in w columns; a longer one whole, after a blank, so
// that a long operator of a new setting is never cut.
std::string field(const std::string& text, std::size_t w) {
  return text.size() > w ? " " + text : write_A(text, static_cast<int>(w));
}

// The report writer: an entry leaves its line open, a line ends it.
struct Out {
  std::ostream& os;
  void line(const std::string& s) { os << s << '\n'; }
  void entry(const std::string& s) { os << s; }
  // Ends whatever row is open. After a row that is already closed it yields a line of two blanks
  // instead.
  void e2() { line("  "); }
  void block(const std::string& sep, const std::string& title) {
    os << '\n' << sep << '\n' << title << '\n' << sep << "\n\n";
  }
};

const std::string Sep_Com = "   ------------------------- ";
const std::string Sep_Bns = "   ----------------------------------- ";
const std::string Sep_Og = "   ------------------------------- ";
const std::string Sep_N = "   ----------------------------------------------------------- ";
const std::string Sep_N_Og = "   --------------------------------------------------------- ";

// Lists four operators to a row. With 6 operators the closing e2() ends the row holding the last
// two; with 8 the second row is already closed, and the same call adds a blank line.
void operators(Out& o, const Magnetic_Group_Entry& g, const Desc& d) {
  for (int i = 0; i < g.operator_count; ++i) {
    o.entry("   #" + write_I(i + 1, 3) + ": " + field(text::rtrim(seitz(d, i)), 25));
    if ((i + 1) % 4 == 0) o.e2();
  }
  o.e2();
}

// In a file each translation has its own line with its three components in decimals. On the
// console they go four to a row, and an incomplete row is left open: the caller has to follow with
// e2(), as write_magnetic_data does in each case.
void translations(Out& o, const Desc& d, bool file) {
  for (int j = 0; j < d.lattice_count; ++j) {
    const std::string head = "   #" + write_I(j + 1, 3) + ": " + field(text::rtrim(translation(d, j)), 20);
    if (file) {
      const Vec3 v = fraction(d.lattice_vec[j], d.lattice_den[j]);
      std::string l = head + "    ";
      for (float x : v) l += fortran_io::write_F(x, 8, 4);
      o.line(l);
    } else {
      o.entry(head);
      if ((j + 1) % 4 == 0) o.e2();
    }
  }
}

// A change of axes: P holds the new axes as columns, Pi is its inverse and p the new origin. While
// on is false the matrices are zero and must not be applied.
struct Setting {
  bool on = false;
  RMat3 P{}, Pi{};
  Vec3 p{};
};

// Writes every Wyckoff site with its positions. Without a setting the stored matrices are printed
// as they are; with one, each position (R, M, t) is first carried over to the new axes. The og
// flag changes both the treatment of translations and the file layout.
void sites(Out& o, const Magnetic_Group_Entry& g, const Desc& d, bool file, bool og, const Setting& st) {
  for (int s = 0; s < g.wyckoff_count; ++s) {
    o.e2();
    o.line("   Wyckoff site #" + write_I(s + 1, 3) + ": " + write_I(g.wyckoff_pos_count[s], 4) +
           write_I(g.wyckoff_mult[s], 4) + std::string(1, g.wyckoff_letter[s]));
    for (int q = 0; q < g.wyckoff_pos_count[s]; ++q) {
      IMat3 R = d.w_xyz[s][q], M = d.w_mom[s][q];
      Vec3 t = fraction(d.w_trans[s][q], d.w_den[s][q]);
      if (st.on) {
        // Computes P^-1 A P and rounds each element to the nearest integer, so that an element of
        // 0.9999 from the floating-point inverse becomes 1 and is not truncated to 0. The result
        // is exact only if the new axes give whole-number matrices.
        auto conj = [&](const IMat3& A) {
          IMat3 r{};
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
              double v = 0;
              for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) v += double(st.Pi[i][a]) * A[a][b] * st.P[b][j];
              r[i][j] = static_cast<int>(fortran_io::nint(v));
            }
          return r;
        };
        // The origin shift gives u = t + (R - I) p. For an inversion with t = 0 and p =
        // (0.25,0,0), u[0] is (-1 - 1) * 0.25 = -0.5. This needs R on the old axes, so it must
        // come before R is replaced below.
        Vec3 u{};
        for (int i = 0; i < 3; ++i) {
          u[i] = t[i];
          for (int j = 0; j < 3; ++j) u[i] += (R[i][j] - (i == j ? 1.0f : 0.0f)) * st.p[j];
        }
        Vec3 tn{};
        for (int i = 0; i < 3; ++i) tn[i] = st.Pi[i][0] * u[0] + st.Pi[i][1] * u[1] + st.Pi[i][2] * u[2];
        // Only BNS translations are reduced by lattice translations. In the OG description of a
        // type 4 group a whole cell translation can carry time inversion, so dropping it could
        // turn the operator into another one.
        if (!og) tn = TELK_Math_General::Modulo_Lat(tn);
        R = conj(d.w_xyz[s][q]);
        M = conj(d.w_mom[s][q]);
        t = tn;
      }
      const std::string text = position(R, M, t);
      // The three layouts differ: OG positions in a file are right-justified in 35 columns, BNS
      // positions in a file are written as they are, and console output puts three positions to a
      // row.
      if (file) {
        if (og) {
          o.line("   #" + write_I(q + 1, 3) + ": " + field(text, 35));
        } else {
          o.line("   #" + write_I(q + 1, 3) + ": " + text);
        }
      } else {
        o.entry("   #" + write_I(q + 1, 3) + ": " + field(text, 35));
        if ((q + 1) % 3 == 0) o.e2();
      }
    }
  }
}

// Writes a record in the layout of Fortran sequential unformatted files: the byte count as four
// little-endian bytes, the data, and the count again. One integer thus takes 4 + 4 + 4 = 12 bytes.
// The stream should be open in binary mode, or line-end translation may alter the bytes.
void write_record(std::ostream& out, const std::string& bytes) {
  auto len = [&](std::uint32_t n) {
    const char b[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
    out.write(b, 4);
  };
  len(static_cast<std::uint32_t>(bytes.size()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  len(static_cast<std::uint32_t>(bytes.size()));
}
std::string int_bytes(int v) {
  // The unsigned copy keeps the shifts well defined for negative values, and taking the bytes by
  // shifting makes the result independent of the byte order of the machine: 300 gives 44, 1, 0, 0.
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff), static_cast<char>((u >> 16) & 0xff),
          static_cast<char>((u >> 24) & 0xff)};
}

}  // namespace

// A null out_unit sends the report to the console in its row layout. A new setting is applied only
// if both matrix and origin are given; direct tells whether they describe the new axes themselves
// or the way back. For type 4, description picks the set of Wyckoff sites to print.
void write_magnetic_data(int group_num, std::ostream* out_unit, const RMat3* setting_matrix,
                         const Vec3* setting_origin, bool direct, const std::string& description) {
  if (!usable(group_num)) return;
  const Magnetic_Group_Entry& g = magnetic_groups[group_num - 1];
  Setting st;
  // The rounded axes serve only the setting text of the heading; the positions are transformed
  // with the unrounded P.
  IMat3 S{};
  if (setting_matrix && setting_origin) {
    // The rows of the setting matrix are the new axes in the old ones (as
    // "b,c,a" reads): P, whose columns they are, and the origin p give the
    // new coordinates P^-1 (x - p).  The inverse transform (Q, q) goes from
    // the new setting back: P = Q^-1, p = -Q^-1 q.
    RMat3 T{}, Ti{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) T[i][j] = (*setting_matrix)[j][i];
    int ifail = 0;
    TELK_Math_3D::Matrix_Inverse(T, Ti, ifail);
    // A singular matrix ends the call before any line of the report has gone out.
    if (ifail != 0) {
      std::cout << " => Inversion Matrix Failed in: write_magnetic_data!" << '\n';
      return;
    }
    st.on = true;
    const Vec3& q = *setting_origin;
    if (direct) {
      st.P = T;
      st.Pi = Ti;
      st.p = q;
    } else {
      // Here the given matrix is already P^-1. With T = diag(0.5,1,1) and q = (0.25,0,0), P is
      // diag(2,1,1) and p becomes (-0.5,0,0).
      st.P = Ti;
      st.Pi = T;
      for (int i = 0; i < 3; ++i) st.p[i] = -(Ti[i][0] * q[0] + Ti[i][1] * q[1] + Ti[i][2] * q[2]);
    }
    // The setting written as its axes: the rows of the transposed P.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) S[i][j] = static_cast<int>(fortran_io::nint(st.P[j][i]));
  }
  std::string word = "BNS";
  // Groups of other types keep "BNS", so their single description always gets its sites. For type
  // 4 the first three characters decide, in upper case: "BNS" and "OG" select a set of sites, and
  // anything else selects none.
  if (g.magnetic_type == 4) word = text::rtrim(padded(description, 3));
  const bool file = out_unit != nullptr;
  Out o{file ? *out_unit : std::cout};
  const bool t4 = g.magnetic_type == 4;
  const Desc bns = bns_desc(g);

  // Label, number and blank take 4 + 12 + 1 = 17 columns, which leaves 17 for the symbol; a longer
  // one is cut so that the OG field starts at a fixed column.
  const std::string bns_field =
      padded("BNS:" + padded(g.bns_number, 12) + " " + text::rtrim(g.bns_symbol), 34);
  const std::string og_field = padded(" OG:" + padded(g.og_number, 12) + " " + text::rtrim(g.og_symbol), 34);
  o.line(" ");
  o.line("");
  o.line(" Group Ordering Number (BNS): " + write_I(group_num, 4));
  o.line("         Magnetic Group type: " + write_I(g.magnetic_type, 4));
  o.line("      Magnetic Group Symbols: " + bns_field + og_field);

  std::string setting_text;
  if (st.on) {
    cs::Get_Trasfm_Symbol(S, st.p, setting_text, true);
    setting_text = text::rtrim(setting_text.substr(0, std::min<std::size_t>(30, setting_text.size())));
  }
  const std::string ntr = "   The operators are transformed from the standard setting to: ";
  // In a new setting only the heading and the transformed sites are written; the operators and
  // lattice translations are listed for the standard setting alone.
  if (st.on) {
    if (word == "BNS") {
      if (t4) {
        o.block(Sep_N, "   Belov-Neronova-Smirnova Description in non-standard setting ");
      } else {
        o.block(Sep_N, "   Common BNS/OG Description in non-standard setting ");
      }
      o.line(ntr + setting_text);
    }
  } else {
    if (t4) o.line("       OG-BNS transformation: " + og_bns_text(g));
    if (t4) {
      o.block(Sep_Bns, "   Belov-Neronova-Smirnova Description ");
      o.line("   Number of BNS operators: " + write_I(g.operator_count, 3));
    } else {
      o.block(Sep_Com, "   Common BNS-OG Description ");
      o.line("   Number of operators: " + write_I(g.operator_count, 3));
    }
    operators(o, g, bns);
    o.line((t4 ? "  Number of BNS lattice translations: " : "  Number of lattice translations: ") +
           write_I(g.bns_lattice_count, 3));
    translations(o, bns, file);
  }
  if (word == "BNS") {
    // Also closes the row that translations() may have left open.
    o.e2();
    o.line((t4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ") +
           write_I(g.wyckoff_count, 3));
    sites(o, g, bns, file, false, st);
  }
  // Only type 4 has a separate OG description; for the other types the common one above is
  // complete.
  if (!t4) return;
  const Desc og = og_desc(g);
  if (!st.on) {
    o.e2();
    o.block(Sep_Og, "   Opechowski-Guccione Description ");
    o.line("   Number of OG operators: " + write_I(g.operator_count, 3));
    operators(o, g, og);
    o.line("  Number of OG lattice translations: " + write_I(g.og_lattice_count, 3));
    translations(o, og, file);
  } else if (word == "OG") {
    o.block(Sep_N_Og, "   Opechowski-Guccione Description in a non-standard setting ");
    o.line(ntr + setting_text);
  }
  if (word == "OG") {
    o.e2();
    o.line("  Number of OG Wyckoff positions: " + write_I(g.wyckoff_count, 3));
    sites(o, g, og, file, true, st);
  }
  o.e2();
}

// Writes one item per line, with each list preceded by its count, so a reader knows how many lines
// to take. Type 4 adds the OG-BNS transformation after the type line and a second part for the OG
// description.
void write_magnetic_group_txt(int k, std::ostream& out) {
  if (!usable(k)) return;
  const Magnetic_Group_Entry& g = magnetic_groups[k - 1];
  const std::string bns_label = "BNS:" + text::rtrim(g.bns_number) + " " + text::rtrim(g.bns_symbol);
  const std::string og_label = " OG:" + text::rtrim(g.og_number) + " " + text::rtrim(g.og_symbol);
  out << "Group Number:" << write_I(k, 5) << " " << text::rtrim(bns_label) << " " << text::rtrim(og_label) << '\n';
  out << "Group Type:" << write_I(g.magnetic_type, 5) << '\n';
  if (g.magnetic_type == 4) out << og_bns_text(g) << '\n';
  auto part = [&](const Desc& d, bool og) {
    out << (og ? "# Operators (OG) :" : "# Operators:") << write_I(g.operator_count, 4) << '\n';
    for (int i = 0; i < g.operator_count; ++i) out << text::rtrim(seitz(d, i)) << '\n';
    out << (og ? "# Lattice vectors (OG):" : "# Lattice vectors:") << write_I(d.lattice_count, 4) << '\n';
    for (int j = 0; j < d.lattice_count; ++j) out << text::rtrim(translation(d, j)) << '\n';
    out << (og ? "# Wyckoff sites (OG):" : "# Wyckoff sites:") << write_I(g.wyckoff_count, 4) << '\n';
    for (int s = 0; s < g.wyckoff_count; ++s) {
      out << "Wyckoff site #" << write_I(s + 1, 3) << ": " << write_I(g.wyckoff_pos_count[s], 4)
          << write_I(g.wyckoff_mult[s], 4) << g.wyckoff_letter[s] << '\n';
      for (int q = 0; q < g.wyckoff_pos_count[s]; ++q)
        out << position(d.w_xyz[s][q], d.w_mom[s][q], fraction(d.w_trans[s][q], d.w_den[s][q])) << '\n';
    }
  };
  part(bns_desc(g), false);
  if (g.magnetic_type == 4) part(og_desc(g), true);
}

// Follows the order of the text listing, but as records. Symbols are fixed at 34 bytes, operators
// and translations at 30 and positions at 35, with longer texts cut. A reader depends on this
// order and on these lengths.
void write_magnetic_group_bin(int k, std::ostream& out) {
  if (!usable(k)) return;
  const Magnetic_Group_Entry& g = magnetic_groups[k - 1];
  write_record(out, int_bytes(k));
  write_record(out, int_bytes(g.magnetic_type));
  write_record(out, padded("BNS:" + padded(g.bns_number, 12) + " " + text::rtrim(g.bns_symbol), 34));
  write_record(out, padded(" OG:" + padded(g.og_number, 12) + " " + text::rtrim(g.og_symbol), 34));
  // Present only for type 4, so a reader must look at the type record first. This text is not
  // padded: its length has to be taken from the record marker.
  if (g.magnetic_type == 4) write_record(out, og_bns_text(g));
  auto part = [&](const Desc& d) {
    write_record(out, int_bytes(g.operator_count));
    for (int i = 0; i < g.operator_count; ++i) write_record(out, padded(seitz(d, i), 30));
    write_record(out, int_bytes(d.lattice_count));
    for (int j = 0; j < d.lattice_count; ++j) write_record(out, padded(translation(d, j), 30));
    write_record(out, int_bytes(g.wyckoff_count));
    for (int s = 0; s < g.wyckoff_count; ++s) {
      // Each site header is one record of 4 + 4 + 1 = 9 bytes.
      write_record(out, int_bytes(g.wyckoff_pos_count[s]) + int_bytes(g.wyckoff_mult[s]) +
                            std::string(1, g.wyckoff_letter[s]));
      for (int q = 0; q < g.wyckoff_pos_count[s]; ++q)
        write_record(out, padded(position(d.w_xyz[s][q], d.w_mom[s][q], fraction(d.w_trans[s][q], d.w_den[s][q])),
                                 35));
    }
  };
  part(bns_desc(g));
  if (g.magnetic_type == 4) part(og_desc(g));
}

}  // namespace TELK_Magnetic_Database
