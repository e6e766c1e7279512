// Symmetry operators of a phase and its magnetic, displacement and basis
// blocks: the operator table (rotation indices and translations) and the
// structure-factor factors.
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;
namespace CS = TELK_Crystallographic_Symmetry;
using Run_Model::IMat3;
using Run_Model::Phase_Record;
using Run_Model::Vec3;

namespace {

// Builds the table of symmetry operators of a phase, a rotation index and a translation each,
// together with the indices of their displacement and magnetic matrices. Read_Phase_Symmetry takes
// the operators from the space group (Isy 0) or lets read_count_line and read_operator read them
// from the file; it then looks up the rotations, drops repeats by lattice centring and rebuilds
// the group from the operator texts. Block carries the state of one phase between the helpers. The
// lattice, the hexagonal flag and the error flag live in the symmetry library as shared state, so
// the order of Latsym, search and Init_Err_Symm calls matters.
struct Work_Op {
  int idx = 0;
  Vec3 t{};
};

// State of one phase while its symmetry is read. It refers to the reader and the phase record,
// which must outlive it, and starts afresh for each phase.
struct Block {
  Block(Reader& rd, int number, Phase_Record& phase) : r(rd), n(number), ph(phase) {}
  Reader& r;
  int n;
  Phase_Record& ph;
  bool magnetic = false;
  bool basis = false;  // a basis-function phase
  bool complex_reps = false;
  int rt = 0;          // representations of the earlier phases
  // Part of the rotation table searched for the operators: 1 to 24, or 25 to 36 with hexagonal
  // axes.
  int range_lo = 1, range_hi = 24;
  bool generators = false;
  bool sign_mode = false;  // Shubnikov lines: the moment part read as a sign from now on
  int lines = 0;           // free lines of the current operator, for the counter
  // Operator texts in reading order, kept for the group builder; ops below holds the operators
  // left after repeats are dropped.
  std::vector<std::string> op_text;
  std::vector<Work_Op> ops;
};

void error(int n, const std::string& text, int w = 2) { set_error(100, {text + I(n, w)}); }

// A free line: read whole, "!" lines skipped, stored as the next Sym_Lines.
bool free_line(Block& b, std::string& l) {
  for (;;) {
    if (fortran_io::read_line(b.r.unit, l) != 0) {
      whole_line_error("the symmetry operators of phase" + I(b.n, 3));
      return false;
    }
    consume(b.r, l);
    // Skipped "!" lines are counted too, so that the line number in later messages stays right.
    ++b.lines;
    if (!l.empty() && l[0] == '!') continue;
    if (static_cast<int>(b.ph.Sym_Lines.size()) >= Run_Model::N_SYM_LINES) {
      error(b.n, " Too many lines in the symmetry block of phase ", 3);
      return false;
    }
    b.ph.Sym_Lines.push_back(l.substr(0, 256));
    return true;
  }
}

// A count line the phase cannot use: error 100 naming the line.
bool bad_count(Block& b, const std::string& text) {
  set_error(100, {text + I(b.n, 2), " => Please check your input file " + text::rtrim(b.r.m.Job_Code) + ".pcr at line: " +
                                        I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

// Reads the counts, whose layout depends on Jbt and Isy, checks them against the table sizes
// before anything is stored by them, and sets the structure-factor factors and the lattice state
// for the operators that follow.
bool read_count_line(Block& b, int& N) {
  Phase_Record& ph = b.ph;
  if (std::abs(ph.Jbt) == 15) {
    if (!read_data(b.r, "iiiii", {&N, &ph.Cen, &ph.Laue, &ph.DepMat, &ph.MagMat})) return false;
    // Their count line has no N_Bas, and basis lines replace the matrices the
    // displacement and moment waves need.
    if (ph.Isy == -2)
      return bad_count(b, " A modulated phase takes magnetic matrices, not basis functions (Isy -2): give them with Isy 1"
                          " or -1. Phase: ");
    // A Shubnikov line holds the operator and its magnetic matrix only.
    if (ph.Isy == 2 && ph.DepMat != 0)
      return bad_count(b, " Shubnikov lines (Isy 2) hold no displacement matrices: give DepMat 0, or the matrices with"
                          " Isy 1 or -1. Phase: ");
  } else if (ph.Isy == -2) {
    if (!read_data(b.r, "iiiii", {&N, &ph.Cen, &ph.Laue, &ph.MagMat, &ph.N_Bas})) return false;
    if (ph.N_Bas > Run_Model::NBASIS) {
      limit_error(" Too many basis functions (at most 12) in phase " + I(b.n, 2));
      return false;
    }
    // The moment line of a crystal-and-magnetic atom holds C1..C6; its betas follow.
    if (std::abs(ph.Jbt) == 10 && ph.N_Bas > 6)
      return bad_count(b, " Too many basis functions (at most 6) in the crystal-and-magnetic phase ");
    std::vector<Target> t;
    for (int j = 0; j < ph.N_Bas; ++j) t.push_back(&ph.Coef_Imag[static_cast<std::size_t>(j)]);
    if (!read_data(b.r, "iiiiiiiiiiii", t)) return false;
  } else {
    if (!read_data(b.r, "iiii", {&N, &ph.Cen, &ph.Laue, &ph.MagMat})) return false;
  }
  if (N < 0 || N > Run_Model::N_EQ) {
    limit_error(" Number of symmetry operators outside 0 to 384 in phase " + I(b.n, 2));
    return false;
  }
  if (ph.Cen <= 0) ph.Cen = 1;
  // Each Shubnikov line brings its own magnetic part, so there is exactly one matrix an operator.
  if (ph.Isy == 2) {
    ph.MagMat = 1;
  } else if (b.basis) {
    // A negative MagMat marks complex representations: basis_lines then reads a second, imaginary
    // line after the real one.
    b.complex_reps = ph.MagMat < 0;
    // The representations of all phases share one list. If the earlier phases have MagMat 2 and
    // -1, rt is 3 and this phase starts at the fourth entry.
    for (int p = 1; p < b.n; ++p) b.rt += std::abs(b.r.m.Phase(p).MagMat);
    b.r.m.N_Irreps_Total = b.rt + std::abs(ph.MagMat);
    if (b.r.m.N_Irreps_Total > Run_Model::NIREPS) {
      error(b.n, " Too many irreducible representations. Phase: ", 3);
      return false;
    }
  }
  if (std::abs(ph.Jbt) != 15) ph.DepMat = 0;
  // A basis-function phase counts representations here; at most 8 a phase.
  if (b.basis ? ph.MagMat > Run_Model::NMAGM : std::abs(ph.MagMat) > Run_Model::NMAGM) {
    error(b.n, " Too many magnetic rotation matrices in phase ");
    return false;
  }
  if (ph.DepMat > Run_Model::NMAGM) {
    error(b.n, " Too many atomic shifts rotation matrices in phase ");
    return false;
  }
  ph.Nsym = N;
  // The centring count must be copied before Latsym("P") below replaces the lattice. With Cen 2
  // and two lattice points, Fac_SF is 4 and Fac_SF2 is 16 without magnetic matrices, but 2 and 4
  // with them.
  CS::Latsym(b.ph.SpG_Symbol);
  const int nl = CS::Lattice_Count;
  // Without magnetic matrices Cen enters the factor and the centring
  // points are not kept; with them the factor is the centring count alone.
  if (ph.MagMat == 0) {
    const int f = ph.Cen * nl;
    ph.Fac_SF = static_cast<float>(f);
    ph.Fac_SF2 = f * f;
    CS::Latsym("P");
  } else {
    ph.Fac_SF = static_cast<float>(nl);
    ph.Fac_SF2 = nl * nl;
  }
  CS::Hexa = ph.Laue >= 8 && ph.Laue <= 12;
  return true;
}


// "IIIIIIIIIF": a matrix row by row and its phase.
bool matrix_line(Block& b, IMat3& mat, float& phase) {
  auto& x = mat;
  return read_data(b.r, "IIIIIIIIIF",
                   {&x[0][0], &x[0][1], &x[0][2], &x[1][0], &x[1][1], &x[1][2], &x[2][0], &x[2][1], &x[2][2], &phase});
}

// A magnetic matrix that is no rotation of the table keeps the index 0
// (no moment through it): the search's message goes to the screen and the
// reading goes on.
void report_search(Block& b) {
  if (!CS::Symm_Error_Flag) return;
  Run_Model::Write_Screen_Line(b.r.m, CS::Symm_Error_Text);
  // Clears the message once it is shown; otherwise it would be written again for the next matrix.
  CS::Init_Err_Symm();
}

// Returns the index of the matrix within lo to hi, or 0 if the search sets none.
int search(const IMat3& mat, int lo, int hi) {
  int idx = 0;
  CS::SearchOp(mat, lo, hi, idx);
  return idx;
}

// Reads the basis vectors of operator i: a line for each representation, or two when they are
// complex. The first four characters of a line are skipped, and N_Bas functions need 3 * N_Bas
// numbers, 12 for four functions.
bool basis_lines(Block& b, int i) {
  Control_File_Model& m = b.r.m;
  Phase_Record& ph = b.ph;
  if (static_cast<int>(m.Irreps.size()) < b.rt + std::abs(ph.MagMat))
    m.Irreps.resize(static_cast<std::size_t>(b.rt + std::abs(ph.MagMat)));
  for (int rep = 1; rep <= std::abs(ph.MagMat); ++rep) {
    Run_Model::Irrep_Basis& ir = m.Irreps[static_cast<std::size_t>(b.rt + rep - 1)];
    for (int part = 0; part < (b.complex_reps ? 2 : 1); ++part) {
      auto& table = part == 0 ? ir.Bas_Real : ir.Bas_Imag;
      if (static_cast<int>(table.size()) < i) table.resize(static_cast<std::size_t>(i));
      std::string l;
      if (!free_line(b, l)) return false;
      std::vector<Target> t;
      auto& vecs = table[static_cast<std::size_t>(i - 1)];
      for (int j = 0; j < ph.N_Bas; ++j)
        for (int c = 0; c < 3; ++c) t.push_back(&vecs[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)]);
      if (!free_read(l.size() > 4 ? l.substr(4, 252) : "", t)) {
        error(b.n, part == 0 ? " Error Reading BASR! ...less Basis Functions than asked. Phase: "
                             : " Error Reading BASI! ...less Basis Functions than asked. Phase: ");
        return false;
      }
    }
  }
  return true;
}

// The Shubnikov form of an operator line: operator, time inversion or moment part.
bool shubnikov_line(Block& b, std::string l, IMat3& R, Vec3& t, IMat3& M) {
  if (const auto bang = l.find('!'); bang != std::string::npos && bang > 0) l.erase(bang);
  const auto w = text::words_of(l);
  if (w.size() < 2 || w.size() > 4) {
    set_error(100, {" Error in Shubnikov operator: " + text::strip(l) + ", for phase: " + I(b.n, 2)});
    return false;
  }
  auto with_sign = [&](int s) {
    // Moments transform as axial vectors, so the rotation is multiplied by its determinant as well
    // as by the time-reversal sign. For the mirror diag(1, 1, -1) with sign +1 the determinant is
    // -1 and M becomes diag(-1, -1, 1). R must already be read when this runs.
    const int det = TELK_Math_3D::Determ_A_I(R);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) M[i][j] = det * s * R[i][j];
  };
  if (w.size() == 2) {
    // In the two-word form the sign follows the last comma: "-x,y,-z,-1" splits into the operator
    // "-x,y,-z" and the sign -1.
    const auto comma = w[1].rfind(',');
    const std::string op = comma == std::string::npos ? w[1] : w[1].substr(0, comma);
    b.op_text.push_back(op);
    CS::Read_Xsym(op, 1, R, t);
    int s = 0;
    if (comma == std::string::npos || !free_read(w[1].substr(comma + 1), {&s})) {
      set_error(100, {" Error Reading the time inversion part of the operator: " + text::strip(w[1]) +
                      "  for phase: " + I(b.n, 2)});
      return false;
    }
    with_sign(s);
    return true;
  }
  b.op_text.push_back(w[1]);
  CS::Read_Xsym(w[1], 1, R, t);
  std::string mom = w[2];
  const std::string up = text::upper(mom);
  const bool uvw = up.find('U') != std::string::npos, mxyz = up.find("MX") != std::string::npos;
  // A third word without U or MX is a sign. Once one such line is met, the remaining lines of the
  // phase are read the same way.
  if (b.sign_mode || (!uvw && !mxyz)) {
    b.sign_mode = true;
    int s = 0;
    free_read(mom, {&s});
    with_sign(s);
    return true;
  }
  // Rewrites the moment in the u, v, w letters that the matrix reader is given: "mx,-my,mz"
  // becomes "u,-v,w".
  if (mxyz) {
    std::string q;
    for (char c : mom) {
      const char u = text::upper_char(c);
      if (u == 'M') continue;
      q += u == 'X' ? 'u' : u == 'Y' ? 'v' : u == 'Z' ? 'w' : c;
    }
    mom = SU::Pack_String(q);
  }
  float phase = 0.0f;
  // A zero phase is appended to complete the text; the phase read back is not used, and the caller
  // sets 0.
  CS::Read_Msymm(text::rtrim(mom) + ",0.0", M, phase);
  return true;
}

// Gets operator i as rotation and translation and stores its matrices. Isy 0 copies it from the
// space group without reading, Isy 1 reads numbers, and the other forms read text lines through
// free_line.
bool read_operator(Block& b, int i, int N, IMat3& R, Vec3& t) {
  Phase_Record& ph = b.ph;
  Run_Model::Operator_Matrices& om = ph.Op_Matrices[static_cast<std::size_t>(i - 1)];
  b.lines = 0;
  if (ph.Isy == 0) {
    const auto& op = ph.SpG.SymOp[static_cast<std::size_t>(i - 1)];
    R = op.Rot;
    t = op.Tr;
    return true;
  }
  if (ph.Isy == 1) {
    if (!read_data(b.r, "iiifiiifiiif",
                   {&R[0][0], &R[0][1], &R[0][2], &t[0], &R[1][0], &R[1][1], &R[1][2], &t[1], &R[2][0], &R[2][1],
                    &R[2][2], &t[2]}))
      return false;
    std::string s;
    // Numeric operators are turned into text as well, because the group is later built from texts
    // whichever form the file uses.
    CS::Get_SymSymbI(R, t, s);
    b.op_text.push_back(s);
    for (int k = 0; k < ph.DepMat; ++k) {
      IMat3 d{};
      if (!matrix_line(b, d, om.Dep_Phase[static_cast<std::size_t>(k)])) return false;
      // The matrices are searched in the whole table, 1 to 36, and not just in the range chosen
      // for the operators.
      om.Dep_Rot[static_cast<std::size_t>(k)] = search(d, 1, 36);
    }
    if (b.magnetic)
      for (int k = 0; k < ph.MagMat; ++k) {
        IMat3 mm{};
        if (!matrix_line(b, mm, om.Mag_Phase[static_cast<std::size_t>(k)])) return false;
        om.Mag_Rot[static_cast<std::size_t>(k)] = search(mm, 1, 36);
        report_search(b);
      }
    return true;
  }
  std::string l;
  if (!free_line(b, l)) return false;
  l = left(l);
  // Only the first operator line can announce generators; the group builder then gets "GEN" in
  // place of "FIX".
  if (i == 1 && (l.compare(0, 3, "gen") == 0 || l.compare(0, 3, "GEN") == 0)) b.generators = true;
  if (ph.Isy == 2) {
    IMat3 M{};
    if (!shubnikov_line(b, l, R, t, M)) return false;
    om.Mag_Phase[0] = 0.0f;
    om.Mag_Rot[0] = search(M, 1, 36);
    report_search(b);
    SU::Inc_LineNum(b.lines);
    return true;
  }
  // The first five characters are a label. Offset 5 here and position 6 in the next call are the
  // same place, counted from 0 and from 1.
  b.op_text.push_back(l.size() > 5 ? l.substr(5) : "");
  CS::Read_Xsym(l, 6, R, t);
  if (b.basis) {
    if (!basis_lines(b, i)) return false;
  } else {
    auto matrices = [&](int count, auto& rot, auto& phase, bool report) {
      for (int k = 0; k < count; ++k) {
        std::string ml;
        if (!free_line(b, ml)) return false;
        IMat3 mm{};
        CS::Read_Msymm(ml, mm, phase[static_cast<std::size_t>(k)]);
        rot[static_cast<std::size_t>(k)] = search(mm, 1, 36);
        if (report) report_search(b);
      }
      return true;
    };
    // The displacement matrices stand before the magnetic ones in the file, so this order must
    // stay.
    if (!matrices(ph.DepMat, om.Dep_Rot, om.Dep_Phase, false)) return false;
    if (b.magnetic && !matrices(ph.MagMat, om.Mag_Rot, om.Mag_Phase, true)) return false;
  }
  SU::Inc_LineNum(b.lines);
  (void)N;
  return true;
}

// Tells whether a kept operator with the same rotation, moved by a centring vector, gives this
// translation. With (0.5, 0, 0) kept and centring (0.5, 0.5, 0.5), the sum 1.0 wraps to 0, so (0,
// 0.5, 0.5) is a repeat. One wrap is enough only for translations from 0 up to 1. The loop starts
// at vector 1, so entry 0 is not tried.
bool duplicate(const Block& b, int idx, const Vec3& t) {
  const int nl = CS::Lattice_Count;
  for (const Work_Op& o : b.ops) {
    if (o.idx != idx) continue;
    for (int l = 1; l < nl; ++l) {
      float sum = 0.0f;
      for (int c = 0; c < 3; ++c) {
        float u = o.t[static_cast<std::size_t>(c)] + CS::Lattice_Vectors[static_cast<std::size_t>(l)][static_cast<std::size_t>(c)];
        if (u >= 1.0f) u -= 1.0f;
        sum += std::abs(u - t[static_cast<std::size_t>(c)]);
      }
      if (sum < 1e-4f) return true;
    }
  }
  return false;
}

// The time-reversal signs of a magnetic phase given by a symbol: Nsym signs,
// one more for a centric set, all read whatever their number.
bool time_reversal(Reader& r, int n) {
  Phase_Record& ph = r.m.Phase(n);
  ph.MagMat = 1;
  const int nt = ph.Nsym + (ph.Cen != 1 ? 1 : 0);
  ph.Time_Rev.assign(static_cast<std::size_t>(nt), 0);
  std::vector<Target> t;
  for (auto& v : ph.Time_Rev) t.push_back(&v);
  if (!read_data(r, std::string(static_cast<std::size_t>(std::max(nt, Run_Model::N_TIME_REV)), 'i'), t)) return false;
  // The signs start at 0, so one that was not given is caught here as well as a typed zero.
  for (int v : ph.Time_Rev)
    if (v == 0) {
      set_error(100, {" Error Reading time reversal symbols! ...please provide +1 or -1 for the first " + I(nt, 2) +
                      " symmetry operators"});
      return false;
    }
  // Makes room for a second set of Nsym operators, filled below when the last sign is -1.
  if (static_cast<int>(ph.Op_Matrices.size()) < 2 * ph.Nsym) ph.Op_Matrices.resize(static_cast<std::size_t>(2 * ph.Nsym));
  for (int i = 0; i < ph.Nsym; ++i) {
    const int idx = ph.Op_Rot[static_cast<std::size_t>(i)];
    const auto& base = CS::Rot_Ref_Table[static_cast<std::size_t>(std::abs(idx) - 1)];
    // A negative index means the table rotation with all signs reversed, which flips the
    // determinant of a 3 by 3 matrix.
    const int det = TELK_Math_3D::Determ_A_I(base) * (idx < 0 ? -1 : 1);
    int mag = ph.Time_Rev[static_cast<std::size_t>(i)] * idx;
    // The axial rule expressed in indices: index -5 with a table determinant of +1 and sign +1 has
    // determinant -1, so the moment uses index 5.
    if (det < 0) mag = -mag;
    ph.Op_Matrices[static_cast<std::size_t>(i)].Mag_Rot[0] = mag;
    ph.Op_Matrices[static_cast<std::size_t>(i)].Mag_Phase[0] = 0.0f;
  }
  // The second half mirrors the first with opposite index: with Nsym 4, the fifth entry is minus
  // the first.
  if (ph.Time_Rev.back() == -1)
    for (int i = ph.Nsym; i < 2 * ph.Nsym; ++i) {
      ph.Op_Matrices[static_cast<std::size_t>(i)].Mag_Rot[0] = -ph.Op_Matrices[static_cast<std::size_t>(i - ph.Nsym)].Mag_Rot[0];
      ph.Op_Matrices[static_cast<std::size_t>(i)].Mag_Phase[0] = 0.0f;
    }
  return true;
}

}  // namespace

void Read_Phase_Symmetry(Reader& r, int n, const std::string& symbol) {
  Control_File_Model& m = r.m;
  Phase_Record& ph = m.Phase(n);
  const int a = std::abs(ph.Jbt);
  Block b(r, n, ph);
  b.magnetic = a == 1 || a == 5 || a == 10 || a == 15;
  b.basis = ph.Isy == -2 && (b.magnetic || a == 15);
  // Drops the lattice left by an earlier phase before this one sets its own.
  CS::Latsym("P");
  int N = 0;
  if (ph.Isy == 0) {
    N = ph.SpG.General_Multip;
    std::string laue = ph.SpG.Laue_Class;
    ph.Laue = CS::Get_Laue_Num(laue);
    ph.Cen = std::max(1, ph.SpG.Centred);
    CS::Latsym(symbol);
    CS::Hexa = ph.SpG.Hexagonal_Axes;
    const int f = ph.Cen * CS::Lattice_Count;
    ph.Fac_SF = static_cast<float>(f);
    ph.Fac_SF2 = f * f;
    if (N > static_cast<int>(ph.SpG.SymOp.size())) N = static_cast<int>(ph.SpG.SymOp.size());
  } else if (!read_count_line(b, N)) {
    return;
  }
  // Has to follow the branches above, which set Hexa from the space group or from the Laue number.
  if (CS::Hexa) b.range_lo = 25, b.range_hi = 36;
  // Sized for all N operators at once, since read_operator refers to entry i - 1 directly.
  ph.Op_Matrices.assign(static_cast<std::size_t>(N), {});
  for (int i = 1; i <= N; ++i) {
    IMat3 R{};
    Vec3 t{};
    if (!read_operator(b, i, N, R, t)) return;
    CS::Init_Err_Symm();
    const int idx = search(R, b.range_lo, b.range_hi);
    // Unlike a magnetic matrix, an operator whose rotation is not in the table ends the reading of
    // the phase.
    if (idx == 0) {
      set_error(100, {" Rotation of symmetry operator" + I(i, 4) + " not in the table of rotations. Phase: " + I(n, 2)});
      return;
    }
    // Shubnikov operators (Isy 2) are kept even when they differ only by a centring vector.
    if (i > 1 && CS::Lattice_Count > 1 && duplicate(b, idx, t) && ph.Isy != 2) continue;
    b.ops.push_back({idx, t});
  }
  if (ph.Isy != 0) {
    CS::Init_Err_Symm();
    std::vector<std::string> texts = b.op_text;
    CS::Set_SpaceGroup(symbol, ph.SpG, texts, static_cast<int>(texts.size()), b.generators ? "GEN" : "FIX");
    if (!b.generators) ph.User_Ops = -1;
    if (CS::Symm_Error_Flag) {
      set_error(100, {" Error building the group of the operators of phase" + I(n, 3), " " + CS::Symm_Error_Text});
      return;
    }
  }
  ph.N_SymLines = static_cast<int>(ph.Sym_Lines.size());
  ph.Op_Rot.clear();
  ph.Op_Tr.clear();
  for (const Work_Op& o : b.ops) {
    // Cen 2 already counts the centre in the factor, so the operators with negative index are left
    // out to avoid counting them twice.
    if (ph.Isy == 0 && ph.Cen == 2 && o.idx < 0) continue;
    ph.Op_Rot.push_back(o.idx);
    ph.Op_Tr.push_back(o.t);
  }
  // Replaces the number given in the file by the number kept. time_reversal relies on this count
  // and on Op_Rot, so it has to come last.
  ph.Nsym = static_cast<int>(ph.Op_Rot.size());
  if ((a == 10 || a == 15) && ph.Isy == 0 && ph.Mag_Below == 1) time_reversal(r, n);
}

}  // namespace Pcr_Reader::detail
