// Magnetic space group from the magnetic-group lines of a control file.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/magnetic/magnetic_structures_detail.h"

namespace TELK_Magnetic_Symmetry {

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace SU = TELK_String_Utilities;
using namespace mstruct_detail;

// Working texts of the module.
std::string mgl_line;
// These texts are shared by the functions below and overwritten by each read, so reads have to run
// one at a time. Nothing in them is meant to survive from one group to the next.
std::string mgl_mode;
std::string mgl_ident;
std::string mgl_setting;
std::string mgl_parent;

IMat3 negated(const IMat3& m) {
  IMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = -m[i][j];
  return r;
}

// The matrix is first written as an x,y,z symbol with zero translation, then its letters are
// exchanged. The 40 extra blanks give the longer mx,my,mz form room, because the exchange returns
// a text of the same length as its input.
std::string moment_text(const IMat3& m, bool mxmymz) {
  std::string s;
  CS::Get_SymSymbI(m, Vec3{}, s);
  return text::rtrim(Xyz_To_Moment_Symbol(s + std::string(40, ' '), mxmymz), mstruct_detail::blanks);
}

// Fills slot n and moves n on. The tables do not grow here, so size_operator_tables must have made
// room. The symbol is built from the reduced translation and thus agrees with the stored one; the
// moment text follows g.MxMyMz, which the operators read earlier have set.
void append_operator(Magnetic_Space_Group_Type& g, int& n, const IMat3& r, const Vec3& t, const IMat3& m,
                     float phas) {
  const std::size_t k = static_cast<std::size_t>(n);
  g.SymOp[k].Rot = r;
  g.SymOp[k].Tr = TELK_Math_General::Modulo_Lat(t);
  g.MSymOp[k].Rot = m;
  g.MSymOp[k].Phas = phas;
  std::string s;
  CS::Get_SymSymbI(r, g.SymOp[k].Tr, s);
  g.SymopSymb[k] = s;
  g.MSymopSymb[k] = moment_text(m, g.MxMyMz);
  ++n;
}

// Expects four lines at fixed places: symbol, transformation from standard, parent group,
// transformation from parent. The first two are required; the last two are used only if their
// keywords are found there. The collected texts are then handed to Set_Magnetic_Space_Group, which
// sets up g.
void read_database_form(std::span<const std::string> lines, int n_ini, int n_end,
                        Magnetic_Space_Group_Type& g) {
  auto line_at = [&](int i) -> std::string {
    // A line outside the range reads as empty, so a short block ends in one of the messages below
    // or in a skipped item, not in an access beyond the lines.
    if (i < n_ini || i > n_end || i < 1 || static_cast<std::size_t>(i) > lines.size()) return {};
    return working_line(lines[static_cast<std::size_t>(i - 1)]);
  };
  mgl_line = line_at(n_ini);
  if (!contains(mgl_line, "Magnetic Space")) {
    set_error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  mgl_ident = cut(first_word(mgl_line), 20);

  mgl_line = line_at(n_ini + 1);
  // Columns count from 1, and 0 means not found.
  const std::size_t kpos = col_of(mgl_line, "Transform from standard:");
  if (kpos == 0) {
    set_error(" The transformation from standard is needed even if it is: a,b,c;0,0,0 ");
    return;
  }
  // With a marker, the setting runs from column 26 to just before it. This takes the keyword to
  // start in column 1: 24 characters, then one blank. Without a marker, the first word after the
  // keyword is used, wherever the keyword stands.
  const std::size_t c = col_of(mgl_line, "<--");
  if (c > 0)
    mgl_setting = cols(mgl_line, 26, c - 1);
  else
    mgl_setting = first_word(mgl_line.substr(kpos - 1 + 24));

  mgl_parent.clear();
  mgl_line = line_at(n_ini + 2);
  const std::size_t d = col_of(mgl_line, "IT_number:");
  if (contains(mgl_line, "Parent space group:") && d > 0) {
    // The keyword "Parent space group:" fills 19 columns, so the symbol begins at column 20. The
    // number after "IT_number:" (10 characters) is added only if a marker closes it; otherwise the
    // symbol stands alone.
    mgl_parent = text::ltrim(cols(mgl_line, 20, d - 1), mstruct_detail::blanks);
    mgl_parent = text::rtrim(mgl_parent, mstruct_detail::blanks) + " ";
    const std::size_t c2 = col_of(mgl_line, "<--");
    if (c2 > d + 10) mgl_parent += cols(mgl_line, d + 10, c2 - 1);
    mgl_parent = text::rtrim(mgl_parent, mstruct_detail::blanks);
  }
  mgl_line = line_at(n_ini + 3);
  if (contains(mgl_line, "Transform from Parent:")) {
    const std::size_t c3 = col_of(mgl_line, "<--");
    // The transformation is appended after two blanks, behind the parent symbol and number if
    // there are any. If nothing was collected, the trimming leaves an empty text.
    mgl_parent += "  ";
    if (c3 > 23) mgl_parent += cols(mgl_line, 23, c3 - 1);
    mgl_parent = text::rtrim(mgl_parent, mstruct_detail::blanks);
  }
  const std::string setting = text::rtrim(mgl_setting, mstruct_detail::blanks);
  // A blank parent text is passed as a null pointer, so that no parent is given rather than an
  // empty one.
  if (text::strip(mgl_parent, mstruct_detail::blanks).empty())
    Set_Magnetic_Space_Group(mgl_ident, setting, g, nullptr, std::nullopt, false);
  else
    Set_Magnetic_Space_Group(mgl_ident, setting, g, &mgl_parent, std::nullopt, false);
}

// The lines n_ini..n_end of the explicit form (1-based), as working lines.
struct Form_Lines {
  // A view of the caller's lines, which must stay alive during the read. Neither at() nor raw()
  // checks its index: callers keep it within n_ini..n_end, and the public entry has already
  // limited n_end to the number of lines.
  std::span<const std::string> lines;
  int n_ini, n_end;
  std::string at(int i) const { return working_line(lines[static_cast<std::size_t>(i - 1)]); }
  // The line as written, for messages.
  std::string raw(int i) const { return text::rtrim(lines[static_cast<std::size_t>(i - 1)], mstruct_detail::blanks); }
};

// The counts line: operators, centrosymmetry, centrings, anti-centrings; p
// the line after it.
struct Form_Counts {
  // An nsym of 0 also stands for counts not yet found. The cursor p is set by read_counts and
  // advanced by each block of lattice vectors, so it ends at the place where the search for
  // operators starts.
  int nsym = 0, cen = 0, n_clat = 0, n_ant = 0;
  int p = 0;
};

// Symbol, "number:" and the number, the marker comment.
bool read_symbol_line(const Form_Lines& L, Magnetic_Space_Group_Type& g) {
  mgl_line = L.at(L.n_ini);
  const std::size_t a = col_of(mgl_line, "Magnetic Space");
  if (a == 0) {
    set_error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return false;
  }
  const std::size_t n = col_of(mgl_line, "number:");
  if (n > 0) {
    g.BNS_symb = cut(text::rtrim(cols(mgl_line, 1, n - 1), mstruct_detail::blanks), 34);
    // The number lies between "number:" (7 characters) and the marker "<--", whose three columns
    // come right before "Magnetic Space". With n = 10 and a = 24 it is read from columns 17 to 20.
    // If a is below n + 11 no column is left, and the number stays empty.
    g.BNS_num = (a < n + 11) ? std::string() : cut(text::rtrim(cols(mgl_line, n + 7, a - 4), mstruct_detail::blanks), 15);
  } else {
    const std::size_t m = col_of(mgl_line, "<--");
    // Without a number the symbol ends before the marker or, if there is none, before the words
    // "Magnetic Space".
    g.BNS_symb = cut(text::rtrim(cols(mgl_line, 1, (m > 0 ? m : a) - 1), mstruct_detail::blanks), 34);
  }
  return true;
}

// The transformation and parent items of one keyword line.
void read_keyword_items(const std::string& line, Magnetic_Space_Group_Type& g) {
  // The tests are independent, so one line may hold several items. Each added offset is the length
  // of its keyword, 22 here, and text beyond column 132 is not read.
  if (std::size_t c = col_of(line, "Transform to standard:"); c > 0)
    g.trn_to_standard = cut(text::strip(cols(line, c + 22, 132), mstruct_detail::blanks), 40);
  if (std::size_t c = col_of(line, "Parent Space Group:"); c > 0) {
    const std::size_t d = col_of(line, "IT_number:");
    if (d > c) {
      g.Parent_spg = cut(text::strip(cols(line, c + 19, d - 1), mstruct_detail::blanks), 20);
      int num = 0;
      // A number that cannot be read is stored as 0 and raises no error.
      g.Parent_num = read_ints(cols(line, d + 10, 132), {&num}) ? num : 0;
    } else {
      g.Parent_spg = cut(text::strip(cols(line, c + 19, 132), mstruct_detail::blanks), 20);
    }
  }
  if (std::size_t c = col_of(line, "Transform from Parent:"); c > 0)
    g.trn_from_parent = cut(text::strip(cols(line, c + 22, 132), mstruct_detail::blanks), 40);
}

// Keyword lines up to the one naming "N_Clat", then the counts below it;
// false (error set) when the counts line is missing, unreadable or wrong.
bool read_counts(const Form_Lines& L, Magnetic_Space_Group_Type& g, Form_Counts& c) {
  // The search stops at the first line naming "N_Clat", so the transformation and parent items
  // must stand on that line or above it to be taken.
  for (int i = L.n_ini + 1; i <= L.n_end; ++i) {
    mgl_line = L.at(i);
    read_keyword_items(mgl_line, g);
    if (contains(mgl_line, "N_Clat")) {
      if (i + 1 > L.n_end) {
        set_error(" The line of the counts Nsym, Cen, N_Clat, N_Ant is missing in the PCR file! ");
        return false;
      }
      if (!read_ints(L.at(i + 1), {&c.nsym, &c.cen, &c.n_clat, &c.n_ant})) {
        set_error(" Error reading the counts Nsym, Cen, N_Clat, N_Ant in line: " + L.at(i + 1));
        return false;
      }
      // The counts are on line i + 1; the vectors or operators can start on the one after.
      c.p = i + 2;
      break;
    }
  }
  // Catches both a block without an "N_Clat" line and a written count of zero, before the range
  // test below.
  if (c.nsym == 0) {
    set_error(" The number of symmetry operators is not provided in the PCR file! ");
    return false;
  }
  // Negative counts would become huge sizes when the tables are allocated. For Cen, 0 and 1 have
  // the same effect later, and 2 asks for the inversion to be added.
  if (c.nsym < 0 || c.n_clat < 0 || c.n_ant < 0 || c.cen < 0 || c.cen > 2) {
    set_error(" Wrong counts Nsym, Cen, N_Clat, N_Ant in the PCR file: " + std::to_string(c.nsym) + " " +
              std::to_string(c.cen) + " " + std::to_string(c.n_clat) + " " + std::to_string(c.n_ant));
    return false;
  }
  return true;
}

// The group's counts and operator tables sized for the full expansion.
void size_operator_tables(const Form_Counts& c, Magnetic_Space_Group_Type& g) {
  g.Num_aLat = 0;
  // Entry 0 stays the zero translation, which is why the size and Num_Lat are one more than the
  // count in the file.
  g.Latt_trans.assign(static_cast<std::size_t>(c.n_clat + 1), Vec3{});
  g.Num_Lat = c.n_clat + 1;
  if (c.n_ant >= 1) {
    g.aLatt_trans.assign(static_cast<std::size_t>(c.n_ant), Vec3{});
    g.Num_aLat = c.n_ant;
    // Anti-centrings combine a translation with time inversion, which makes the group type 4.
    g.MagType = 4;
  }
  g.Centred = c.cen > 1 ? c.cen : 1;
  g.NumOps = c.nsym;
  // The full number of operators: 4 operators with Cen 2, one centring and two anti-centrings give
  // 2 * 4 * (2 + 2) = 32. expand_operators fills exactly this many slots, so the two must be
  // changed together.
  g.Multip = g.Centred * c.nsym * (g.Num_Lat + g.Num_aLat);
  const std::size_t mult = static_cast<std::size_t>(g.Multip);
  g.SymopSymb.assign(mult, std::string());
  g.SymOp.assign(mult, Sym_Oper_Type{});
  g.MSymopSymb.assign(mult, std::string());
  g.MSymOp.assign(mult, MSym_Oper_Type{});
}

// The count vectors below the first line from p holding key, into dest from
// first on; p moves past them.  False (error set) when they are not there.
bool read_lattice_vectors(const Form_Lines& L, const char* key, const std::string& missing, int count,
                          std::vector<Vec3>& dest, std::size_t first, int& p) {
  int found = 0;
  // The search may pass over other lines before the key, but the vectors must then follow
  // directly: a comment or blank line among them is not skipped.
  for (int i = p; i <= L.n_end; ++i)
    if (contains(L.at(i), key)) {
      found = i;
      break;
    }
  if (found == 0) {
    set_error(missing);
    return false;
  }
  for (int j = 1; j <= count; ++j) {
    const int i = found + j;
    Vec3 v{};
    if (i > L.n_end) {
      set_error(std::string(" Only ") + std::to_string(j - 1) + " of " + std::to_string(count) +
                " vectors follow the line '" + key + "' in the PCR file! ");
      return false;
    }
    if (!read_floats(L.at(i), {&v[0], &v[1], &v[2]})) {
      set_error(" Error reading a lattice vector in line: " + L.at(i));
      return false;
    }
    // dest must already be sized. The centrings use first = 1 so that the zero translation in
    // entry 0 is kept; the anti-centrings start at 0.
    dest[first + static_cast<std::size_t>(j - 1)] = v;
  }
  p = found + count + 1;
  return true;
}

std::string strip_comment(const std::string& s) {
  std::size_t e = s.find('!');
  return text::rtrim(e == std::string::npos ? s : s.substr(0, e), mstruct_detail::blanks);
}

// How the operator lines are written, told by the first of them: the number
// of words (2: "x,y,z,t"; 3: x,y,z and moment; 4: and the time inversion)
// and the letters of the moment part.
struct Operator_Form {
  // The count includes the operator's own number at the start of the line: 2 is the number and
  // "x,y,z,t", and 4 is the number, coordinates, moment and time inversion.
  int words = 0;
  bool u_flag = false, mx_flag = false;
};

// Only the first line that is not a comment is examined, and its form is then applied to all
// operator lines. Mixed forms within one block are therefore not supported. An empty line in that
// place has no words and ends in an error.
bool read_operator_form(const Form_Lines& L, int p, Operator_Form& form) {
  for (int i = p; i <= L.n_end; ++i) {
    mgl_line = L.at(i);
    if (!mgl_line.empty() && mgl_line[0] == '!') continue;
    const std::string l = strip_comment(mgl_line);
    std::array<std::string, 10> words;
    int nw = 0;
    SU::Getword(l, words, nw);
    if (nw < 2 || nw > 4) {
      set_error(" Error in Shubnikov operator: " + l);
      return false;
    }
    form.words = nw;
    // Found anywhere in the line, these letters select how the moment text is read; with neither
    // of them, the moment rotation is calculated from the time inversion.
    form.u_flag = contains(l, "u") || contains(l, "U");
    form.mx_flag = contains(l, "mx") || contains(l, "MX");
    break;
  }
  if (form.words == 0) {
    set_error(" No symmetry operator follows the counts in the PCR file! ");
    return false;
  }
  return true;
}

// The texts of one operator line after its number: x,y,z, the moment part
// and the time inversion (has_tr when written).  False (error set) when the
// form asks for a time inversion that cannot be read.
struct Operator_Words {
  std::string xyz, mom;
  int tr = 0;
  bool has_tr = false;
};

bool read_operator_words(const std::string& rest, int form, const std::string& raw, Operator_Words& o) {
  std::array<std::string, 10> words;
  int nw = 0;
  SU::Getword(rest, words, nw);
  if (form == 2) {
    const std::string w = nw >= 1 ? words[0] : std::string();
    // In this form the time inversion follows the last comma: "x,y,z,-1" splits into "x,y,z" and
    // -1.
    const std::size_t lc = w.rfind(',');
    o.xyz = lc == std::string::npos ? w : w.substr(0, lc);
    o.has_tr = lc != std::string::npos && read_ints(w.substr(lc + 1), {&o.tr});
  } else {
    o.xyz = nw >= 1 ? words[0] : std::string();
    o.mom = nw >= 2 ? words[1] : std::string();
    // Three words carry no time inversion, which is no error at this point; has_tr stays false,
    // and moment_rotation then needs a moment text in letters.
    if (form != 4) return true;
    o.has_tr = nw >= 3 && read_ints(words[2], {&o.tr});
  }
  if (!o.has_tr) set_error(" Error reading the time inversion in line: " + raw);
  return o.has_tr;
}

// The rotation of the moment: from its u,v,w or mx,my,mz text, else det(R) R
// times the time inversion.  False (error set) when neither is given.
bool moment_rotation(const Operator_Form& form, const Operator_Words& o, const IMat3& r, const std::string& raw,
                     IMat3& m) {
  float phase = 0.0f;
  if (form.u_flag) {
    // The text read by Read_Msymm has a phase at its end, so a zero one is added; the phase
    // returned is not used.
    CS::Read_Msymm(text::rtrim(o.mom, mstruct_detail::blanks) + ",0.0", m, phase);
  } else if (form.mx_flag) {
    std::string s = text::rtrim(o.mom, mstruct_detail::blanks);
    for (char& ch : s) {
      // Each m is blanked and the blanks are then packed, so "mx,-my,mz" becomes "u,-v,w" and can
      // be read like the other notation.
      if (ch == 'm' || ch == 'M') ch = ' ';
      else if (ch == 'x' || ch == 'X') ch = 'u';
      else if (ch == 'y' || ch == 'Y') ch = 'v';
      else if (ch == 'z' || ch == 'Z') ch = 'w';
    }
    CS::Read_Msymm(text::rtrim(SU::Pack_String(s), mstruct_detail::blanks) + ",0.0", m, phase);
  } else {
    if (!o.has_tr) {
      set_error(" The time inversion of the operator is not given in line: " + raw);
      return false;
    }
    // A magnetic moment is an axial vector, hence the determinant. For the mirror x,y,-z with time
    // inversion +1, f is -1 and the moment goes to -u,-v,w; with -1 the matrix equals the rotation
    // itself.
    const int f = TELK_Math_3D::Determ_A_I(r) * o.tr;
    for (int a1 = 0; a1 < 3; ++a1)
      for (int a2 = 0; a2 < 3; ++a2) m[a1][a2] = f * r[a1][a2];
  }
  return true;
}

// Operator k from its words: the moment text rewritten in the notation
// asked for (mx,my,mz for a magnetic CIF), the time inversion of the symbol.
bool store_operator(const Operator_Form& form, const Operator_Words& o, bool mcif, const std::string& raw,
                    std::size_t k, Magnetic_Space_Group_Type& g) {
  // The moment text and the phase set here are provisional: both are replaced below by those
  // obtained from the matrices. The coordinate text stays as written in the file.
  g.SymopSymb[k] = o.xyz;
  g.MSymopSymb[k] = o.mom;
  g.MSymOp[k].Phas = static_cast<float>(o.tr);
  IMat3 r{};
  Vec3 t{};
  CS::Read_Xsym(o.xyz, 1, r, t);
  g.SymOp[k].Rot = r;
  // The translation is kept as read; only the operators added by the expansion are reduced.
  g.SymOp[k].Tr = t;
  IMat3 m{};
  if (!moment_rotation(form, o, r, raw, m)) return false;
  g.MSymOp[k].Rot = m;

  std::string symb;
  int invt = 1;
  CS::Get_Shubnikov_Operator_Symbol(r, m, t, symb, mcif, &invt);
  if (mcif) {
    // This notation separates coordinates and moment by blanks, so the moment is the second word.
    // In the other one it stands between the semicolon and the closing bracket: "(x,y,z;u,v,w)"
    // gives "u,v,w".
    std::array<std::string, 10> sw;
    int ns = 0;
    SU::Getword(symb, sw, ns);
    g.MSymopSymb[k] = ns >= 2 ? sw[1] : std::string();
    // The expansion reads this flag when it writes the moment texts of the added operators, so it
    // has to be set before then.
    g.MxMyMz = true;
  } else {
    const std::size_t a1 = symb.find(';');
    const std::size_t a2 = symb.find(')');
    g.MSymopSymb[k] =
        (a1 != std::string::npos && a2 != std::string::npos && a2 > a1) ? symb.substr(a1 + 1, a2 - a1 - 1)
                                                                          : std::string();
    g.MxMyMz = false;
  }
  g.MSymOp[k].Phas = static_cast<float>(invt);
  return true;
}

// The nsym operator lines from p (comment lines skipped, later lines
// ignored); false (error set) on a bad line or too few of them.
bool read_operators(const Form_Lines& L, int p, int nsym, const Operator_Form& form, bool mcif,
                    Magnetic_Space_Group_Type& g) {
  int k = 0;
  for (int i = p; i <= L.n_end; ++i) {
    const std::string full = L.at(i);
    if (!full.empty() && full[0] == '!') continue;
    // The first word is the operator's number. It is dropped unread: the order of the lines
    // decides the slot.
    const std::string rest = after_first_word(strip_comment(full));
    // Once nsym operators are stored, a further line ends the loop before it is parsed, so its
    // contents cannot cause an error.
    if (k + 1 > nsym) break;
    Operator_Words o;
    if (!read_operator_words(rest, form.words, L.raw(i), o)) return false;
    if (!store_operator(form, o, mcif, L.raw(i), static_cast<std::size_t>(k), g)) return false;
    ++k;
  }
  if (k < nsym) {
    set_error(" Only " + std::to_string(k) + " of the " + std::to_string(nsym) +
              " symmetry operators are given in the PCR file! ");
    return false;
  }
  return true;
}

// Expansion of the nsym operators: inversion, centrings, anti-centrings.
void expand_operators(int nsym, int cen, Magnetic_Space_Group_Type& g) {
  // The next free slot; append_operator moves it on.
  int last = nsym;
  if (cen == 2)
    for (std::size_t j = 0; j < static_cast<std::size_t>(nsym); ++j) {
      const Sym_Oper_Type so = g.SymOp[j];
      const MSym_Oper_Type mo = g.MSymOp[j];
      // An axial vector is unchanged by inversion, so the moment rotation and the phase are copied
      // while rotation and translation change sign.
      append_operator(g, last, negated(so.Rot), Vec3{-so.Tr[0], -so.Tr[1], -so.Tr[2]}, mo.Rot, mo.Phas);
    }
  // Fixes the number of operators before any translation is added. Both loops below combine only
  // these with the vectors, so products of a centring and an anti-centring are not formed: the
  // anti-centring list must name each such vector itself.
  const std::size_t m0 = static_cast<std::size_t>(last);
  // Starts at 1 because entry 0 is the zero translation and would repeat the operators already
  // present.
  for (std::size_t c = 1; c < g.Latt_trans.size(); ++c)
    for (std::size_t j = 0; j < m0; ++j) {
      const Sym_Oper_Type so = g.SymOp[j];
      const MSym_Oper_Type mo = g.MSymOp[j];
      const Vec3& v = g.Latt_trans[c];
      append_operator(g, last, so.Rot, Vec3{so.Tr[0] + v[0], so.Tr[1] + v[1], so.Tr[2] + v[2]}, mo.Rot, mo.Phas);
    }
  for (std::size_t c = 0; c < g.aLatt_trans.size(); ++c)
    for (std::size_t j = 0; j < m0; ++j) {
      const Sym_Oper_Type so = g.SymOp[j];
      const MSym_Oper_Type mo = g.MSymOp[j];
      const Vec3& v = g.aLatt_trans[c];
      // Time inversion reverses the moment, so its rotation and the phase change sign, while the
      // rotation of the coordinates stays the same.
      append_operator(g, last, so.Rot, Vec3{so.Tr[0] + v[0], so.Tr[1] + v[1], so.Tr[2] + v[2]}, negated(mo.Rot),
                      -mo.Phas);
    }
}

// Each step relies on the one before: the counts size the tables, the vectors move the cursor on
// to the operators, and the first operator fixes the form. A step that fails has set the error and
// ends the read, leaving g partly filled.
void read_explicit_form(std::span<const std::string> lines, int n_ini, int n_end, Magnetic_Space_Group_Type& g,
                        const std::string* xyz_type) {
  const Form_Lines L{lines, n_ini, n_end};
  Form_Counts c;
  if (!read_symbol_line(L, g) || !read_counts(L, g, c)) return;
  size_operator_tables(c, g);
  // The vectors must be read in this order. "Centring vectors" is also contained in "Anti-Centring
  // vectors", so the centring block has to come first in the file for the search to stop at the
  // right line.
  if (c.n_clat >= 1 && !read_lattice_vectors(L, "Centring vectors",
                                             " 'Centring vectors' line is not provided in the PCR file! ",
                                             c.n_clat, g.Latt_trans, 1, c.p))
    return;
  if (c.n_ant >= 1 && !read_lattice_vectors(L, "Anti-Centring vectors",
                                            " 'Anti-Centring vectors' line is not provided in the PCR file! ",
                                            c.n_ant, g.aLatt_trans, 0, c.p))
    return;
  Operator_Form form;
  if (!read_operator_form(L, c.p, form)) return;
  // Xyz_Type counts only by being given or not: its text is not looked at. When given, the moments
  // are stored in u,v,w form even if the file writes mx,my,mz.
  const bool mcif = form.mx_flag && xyz_type == nullptr;
  if (!read_operators(L, c.p, c.nsym, form, mcif, g)) return;
  expand_operators(c.nsym, c.cen, g);
}

}  // namespace

std::string Xyz_To_Moment_Symbol(const std::string& Symb, bool MxMyMz) {
  const std::string src = text::rtrim(Symb, mstruct_detail::blanks);
  std::string out;
  for (char ch : src) {
    if (ch == ' ') continue;
    if (ch == 'x') out += MxMyMz ? "mx" : "u";
    else if (ch == 'y') out += MxMyMz ? "my" : "v";
    else if (ch == 'z') out += MxMyMz ? "mz" : "w";
    else out += ch;
  }
  // The result has the length of the input, blanks included, and is cut if it has outgrown it:
  // "x,y,z" would give only "mx,my". Callers wanting the long form must pass trailing blanks.
  out.resize(Symb.size(), ' ');
  return out;
}

void Read_Magnetic_Space_Group(std::span<const std::string> Lines, int N_Ini, int N_End,
                               Magnetic_Space_Group_Type& MGp, const std::string& Mode,
                               const std::string* Xyz_Type) {
  // The group and the error state are reset first, so nothing from an earlier read remains, even
  // if this one fails at once.
  MGp = Magnetic_Space_Group_Type{};
  Init_Magnetic_Space_Group(MGp);
  Init_Err_MagSym();
  // An end beyond the text is drawn back to the last line; an empty range is then reported as a
  // missing symbol.
  if (N_End > static_cast<int>(Lines.size())) N_End = static_cast<int>(Lines.size());
  if (N_Ini < 1 || N_Ini > N_End) {
    set_error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  try {
    mgl_mode = text::rtrim(cut(SU::L_Case(Mode), 8), mstruct_detail::blanks);
    // A line with the transformation from standard switches to the database form whatever mode was
    // asked for. The comparison ignores case here, whereas the reader of that form looks for its
    // keywords as spelled.
    if (mgl_mode != "database")
      for (int i = N_Ini; i <= N_End; ++i)
        if (contains(SU::L_Case(working_line(Lines[static_cast<std::size_t>(i - 1)])),
                     "transform from standard:")) {
          mgl_mode = "database";
          break;
        }
    if (mgl_mode == "pcr") {
      read_explicit_form(Lines, N_Ini, N_End, MGp, Xyz_Type);
    } else if (mgl_mode == "tkr") {
      std::cout << " => TKR file not yet implemented!" << '\n';
    } else if (mgl_mode == "database") {
      read_database_form(Lines, N_Ini, N_End, MGp);
    }
  } catch (const std::exception& e) {
    // Standard exceptions raised while reading become the module's error message, so a caller has
    // to check the error state after the call. The group may then be partly filled.
    set_error(std::string(" Error reading the magnetic space group: ") + e.what());
  }
}

}  // namespace TELK_Magnetic_Symmetry
