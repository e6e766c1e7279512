// Second half of the control file: instrument and background blocks of the
// patterns, the phases, limits, the section of Cry and the linear restraints.
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/reader/reader_state.h"

namespace Pcr_Reader::detail {

namespace SU = TELK_String_Utilities;
using Run_Model::Pattern_Record;

namespace {

// A pair of lines: six values into Glb(i..i+5), six codes into Glb_Code.
bool read_glb_pair(Reader& r, Pattern_Record& p, int i) {
  // The index i counts from 1 as in the control file's numbering while the arrays count from 0, so
  // i = 14 fills elements 13 to 18 of both. The line of codes must directly follow the line of
  // values.
  float* v = &p.Glb[static_cast<std::size_t>(i - 1)];
  float* c = &p.Glb_Code[static_cast<std::size_t>(i - 1)];
  return read_data(r, "ffffff", {v, v + 1, v + 2, v + 3, v + 4, v + 5}) &&
         read_data(r, "ffffff", {c, c + 1, c + 2, c + 3, c + 4, c + 5});
}

// A Chebyshev pair: as read_glb_pair, with the words of the values kept
// (Cheb_Text) for the digits beyond single precision.
bool read_chebyshev_pair(Reader& r, Pattern_Record& p, int i) {
  float* v = &p.Glb[static_cast<std::size_t>(i - 1)];
  float* c = &p.Glb_Code[static_cast<std::size_t>(i - 1)];
  if (!read_data(r, "ffffff", {v, v + 1, v + 2, v + 3, v + 4, v + 5})) return false;
  // Pair 14 fills texts 0 to 5, pair 20 texts 6 to 11, pair 26 texts 12 to 17 and pair 32 texts 18
  // to 23. The words are cut from r.line between the two reads, because at this point it has to
  // hold the values and not the codes.
  std::size_t k = static_cast<std::size_t>(i - 14), at = 0;
  const std::string& l = r.line;
  for (int n = 0; n < 6; ++n, ++k) {
    at = l.find_first_not_of(" \t,", at);
    // Once the line runs out, at stays npos and the remaining texts become empty. A word that ends
    // the line has end equal to npos, and substr then takes everything that is left.
    const std::size_t end = at == std::string::npos ? at : l.find_first_of(" \t,", at);
    p.Cheb_Text[k] = at == std::string::npos ? std::string() : l.substr(at, end - at);
    at = end;
  }
  return read_data(r, "ffffff", {c, c + 1, c + 2, c + 3, c + 4, c + 5});
}

// The look-ahead of an optional background pair: a line beginning with "!"
// in its first column is consumed and the pair is absent.
bool optional_pair_present(Reader& r, bool& present) {
  std::string l;
  if (read_whole(r, l, false) != 0) {
    whole_line_error("the background coefficients");
    return false;
  }
  // An empty line counts as present. A present line is stepped back over so that the pair reader
  // meets it again, while a "!" line is used up here and stands for the whole pair, values and
  // codes.
  present = l.empty() || l[0] != '!';
  if (present) step_back(r);
  else consume(r, l);
  return true;
}

// Reads up to four groups of lines in file order, the later ones depending on Uni, Npr and MORE.
// Each code is stored before its keywords are applied, so a keyword acts on what the file gave.
bool read_instrument(Reader& r, int k) {
  Pattern_Record& p = r.m.Pattern(k);
  auto& g = p.Glb;
  auto& c = p.Glb_Code;
  // Values and codes alternate on this line, and the fourth couple goes to slot 8. Slots 3 to 7
  // are filled by the two extra lines read for Npr 10.
  if (!read_data(r, "ffffffffi", {&g[0], &c[0], &g[1], &c[1], &g[2], &c[2], &g[8], &c[8], &p.MORE})) return false;
  switch_code(p, "zero", c[0]);
  switch_code(p, "sycos", c[1]);
  // Slots 1 and 2 each answer to two keywords, one for either use of the slot.
  switch_code(p, "dtt1", c[1]);
  switch_code(p, "sysin", c[2]);
  switch_code(p, "dtt2", c[2]);
  if (p.Uni == 1 || p.Uni == 2) {
    p.Dtt1_Eff = g[1] + p.Dtt1_i;
    p.Dtt2_Eff = g[2] + p.Dtt2_i;
    // The replacement comes before the test below, so that a value taken from TwoThetaBank_i is
    // converted in the same way as one from the line.
    if (p.Res == 1 || p.Res == 5 || p.Res == 6) g[8] = p.TwoThetaBank_i;
    // Twice a sine cannot exceed 2, so a larger number must be an angle: 90 gives TwoTheta_Bank 90
    // and g[8] = 2 sin 45 = 1.414. A smaller number is taken as the sine form already, and 1.0
    // gives a bank angle of 60.
    if (g[8] > 2.0f) {
      p.TwoTheta_Bank = g[8];
      g[8] = 2.0f * TELK_Math_General::Sind_sp(g[8] / 2.0f);
    } else {
      p.TwoTheta_Bank = 2.0f * TELK_Math_General::Asind_sp(g[8] / 2.0f);
    }
    // Whatever code the file gave for slot 8 is dropped here for these two units.
    c[8] = 0.0f;
    // This must follow the conversion, as it divides by the sine form: g[8] = 1.414 gives about
    // 8.77. The lower bound on g[8] keeps the division away from zero, and the result goes into
    // both the slot and its effective value.
    if (p.Uni == 2 && p.Res == 0 && p.Dtt1_Eff <= 1.0e-6f && g[8] >= 0.001f) p.Dtt1_Eff = g[1] = 12.398419f / g[8];
    if (p.Npr == 10) {
      if (!read_data(r, "fffff", {&g[3], &g[4], &g[5], &g[6], &g[7]}) ||
          !read_data(r, "fffff", {&c[3], &c[4], &c[5], &c[6], &c[7]}))
        return false;
      switch_code(p, "Zt", c[3]);
      switch_code(p, "dtt1t", c[4]);
      switch_code(p, "dtt2t", c[5]);
      switch_code(p, "xcross", c[6]);
      switch_code(p, "width", c[7]);
      p.Dtt1t_Eff = g[4] + p.Dtt1t_i;
      p.Dtt2t_Eff = g[5] + p.Dtt2t_i;
    }
  }
  // MORE acts as two switches: 1 asks for this line, 2 for the background profiles below, and 3
  // for both in that order.
  if (p.MORE == 1 || p.MORE == 3) {
    if (!read_data(r, "ffffff", {&g[9], &c[9], &g[10], &c[10], &g[11], &c[11]})) return false;
    const char* keys[] = {"P0", "Cp", "Tau"};
    for (int i = 0; i < 3; ++i) switch_code(p, keys[i], c[static_cast<std::size_t>(9 + i)]);
    // Applied after the keywords, so Microabs on the FIX line wins over any code set for these
    // three slots.
    if (p.Fix_Flag && p.Fix_Line.find("Microabs") != std::string::npos) c[9] = c[10] = c[11] = 0.0f;
  }
  // Cleared even when no profiles are read, so that names from an earlier read cannot remain.
  p.Add_Back_File.fill(std::string());
  if (p.MORE == 2 || p.MORE == 3) {
    int n = 0;
    std::array<float, 10> v{};
    if (!read_data(r, "iffffffffff", {&n, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]}))
      return false;
    // The count is tested before anything is stored from slot 290 on. With n = 3 slots 290 to 292
    // are filled, and further numbers on the line are ignored.
    if (n > Run_Model::N_ADD_BACK) {
      set_error(100, {" Too many profiles contributing to background of pattern# " + I(k, 3)});
      return false;
    }
    p.N_Add_Back = n;
    for (int i = 0; i < n; ++i) g[static_cast<std::size_t>(290 + i)] = v[static_cast<std::size_t>(i)];
    std::array<float, 10> cc{};
    if (!read_data(r, "ffffffffff", {&cc[0], &cc[1], &cc[2], &cc[3], &cc[4], &cc[5], &cc[6], &cc[7], &cc[8], &cc[9]}))
      return false;
    for (int i = 0; i < n; ++i) {
      float& code = c[static_cast<std::size_t>(290 + i)];
      code = cc[static_cast<std::size_t>(i)];
      switch_code(p, "add_back", code);
    }
    std::string l;
    if (read_whole(r, l, false) != 0) {
      whole_line_error("the background-profile codes");
      return false;
    }
    // The file names are optional and announced by a line containing "Codes". Any other line
    // already belongs to the next block and is given back.
    if (l.find("Codes") != std::string::npos) {
      consume(r, l);
      std::vector<Target> t;
      for (int i = 0; i < n; ++i) t.push_back(&p.Add_Back_File[static_cast<std::size_t>(i)]);
      if (!read_data(r, "9999999999", t)) return false;
    } else {
      step_back(r);
    }
  }
  return true;
}

bool read_background(Reader& r, int k) {
  Pattern_Record& p = r.m.Pattern(k);
  auto& g = p.Glb;
  auto& c = p.Glb_Code;
  // check_pattern_switches split the number into size and sign, and the product restores it: 5 and
  // -1 give -5. Types of 2 and above, or -6 and below, had their points read by
  // read_background_points and fall to the default case.
  const int nba = p.Nba * p.Nba_Sign;
  bool present = true;
  switch (nba) {
    case 0:
      if (!read_glb_pair(r, p, 14)) return false;
      break;
    case 1:
      // The defaults are set before the read, and the floor on g[13] is applied after it, so a
      // zero or negative g[13] ends up as 1.
      g[13] = 1.0f;
      g[14] = g[15] = g[16] = 0.0f;
      c[13] = c[14] = c[15] = c[16] = 0.0f;
      if (!read_data(r, "ffff", {&g[13], &g[14], &g[15], &g[16]}) ||
          !read_data(r, "ffff", {&c[13], &c[14], &c[15], &c[16]}))
        return false;
      if (g[13] < 1.0e-10f) g[13] = 1.0f;
      break;
    case -1: {
      if (!read_glb_pair(r, p, 14) || !read_glb_pair(r, p, 26)) return false;
      float* v = &g[31];
      if (!read_data(r, "ffffff", {v, v + 1, v + 2, v + 3, v + 4, v + 5})) return false;
      // Zero, negative and tiny values are all replaced by 1, and this is done before the codes
      // are read.
      for (int i = 0; i < 6; ++i)
        if (v[i] < 1.0e-5f) v[i] = 1.0f;
      float* cc = &c[31];
      if (!read_data(r, "ffffff", {cc, cc + 1, cc + 2, cc + 3, cc + 4, cc + 5})) return false;
      break;
    }
    case -2:
      if (!read_data(r, "f", {&p.Window_Fourier})) return false;
      // A window of zero is accepted; only a negative one stops the reading.
      if (p.Window_Fourier < 0.0f) {
        limit_error(" Negative window for Fourier filtering (FWINDOW =" + fortran_io::write_F(p.Window_Fourier, 10, 2) +
                    ") -> Pattern#" + I(k, 3) + " in " + text::rtrim(r.m.Job_Code) + ".pcr");
        return false;
      }
      break;
    case -3:
      if (!read_glb_pair(r, p, 14) || !read_glb_pair(r, p, 20)) return false;
      break;
    case -4:
      if (!read_glb_pair(r, p, 14) || !read_glb_pair(r, p, 20)) return false;
      if (!optional_pair_present(r, present)) return false;
      if (present && !read_glb_pair(r, p, 26)) return false;
      break;
    case -5:
      // An absent optional pair writes no texts, so all of them are emptied first.
      p.Cheb_Text.fill(std::string());
      if (!read_chebyshev_pair(r, p, 14) || !read_chebyshev_pair(r, p, 20)) return false;
      // Each optional pair has its own look-ahead: a "!" line in place of pair 26 does not stop
      // pair 32 from being looked for.
      for (int first : {26, 32}) {
        if (!optional_pair_present(r, present)) return false;
        if (present && !read_chebyshev_pair(r, p, first)) return false;
      }
      break;
    default:
      break;
  }
  if (nba == 0 || nba == -1 || nba == -3 || nba == -4 || nba == -5) {
    int n = 0;
    // VARY is handled before FIX, so a coefficient named by both ends up fixed.
    for (const auto* line : {&p.Vary_Line, &p.Fix_Line}) {
      const bool vary = line == &p.Vary_Line;
      if (!(vary ? p.Vary_Flag : p.Fix_Flag) || !keyword_count(*line, "back_", n)) continue;
      // Checked before the loop, which writes up to c[12 + n]. For example, back_6 covers i = 14
      // to 19, that is elements 13 to 18.
      if (13 + n > Run_Model::NGL) {
        set_error(100, {" The keyword back_" + std::to_string(n) + " names more background coefficients than the " +
                        std::to_string(Run_Model::NGL - 13) + " of a pattern -> Pattern#" + I(k, 3)});
        return false;
      }
      for (int i = 14; i <= 13 + n; ++i) {
        float& code = c[static_cast<std::size_t>(i - 1)];
        if (!vary) code = 0.0f;
        else if (std::abs(code) < 0.001f) code = 1.0f;
      }
    }
  }
  return true;
}

// Two kinds of index are in use: ILI, DVX, VX and JPOUT go by the order of the limit lines, while
// VLIM1, VLIM2, NAMPAR and NUMPAR go by parameter number. Everything by parameter number is
// cleared first up to N_Refined.
bool read_limits(Reader& r) {
  Control_File_Model& m = r.m;
  auto& a = m.Arrays;
  const int maxp = m.Dims.MaxPARAM;
  if (m.Nre > maxp) {
    limit_error(" Too many limit lines (MaxPARAM =" + I(maxp, 6) + "): Nre =" + I(m.Nre, 6));
    return false;
  }
  for (int i = 1; i <= std::min(m.N_Refined, maxp); ++i) {
    a.NUMPAR[static_cast<std::size_t>(i - 1)] = 0;
    a.VLIM1[static_cast<std::size_t>(i - 1)] = a.VLIM2[static_cast<std::size_t>(i - 1)] = 0.0f;
  }
  for (int k = 1; k <= m.Nre; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    int ili = 0;
    float v1 = 0, v2 = 0;
    std::string name;
    if (!read_data(r, "ifffi8", {&ili, &v1, &v2, &a.DVX[kk], &a.JPOUT[kk], &name})) return false;
    // The number is about to serve as an index, so it must be in range before the limits are
    // stored. If two lines name the same parameter, the later one sets its limits and name.
    if (ili < 1 || ili > maxp) {
      set_error(100, {" Parameter number of a limit line outside 1 to MaxPARAM (" + I(maxp, 6) + "):" + I(ili, 8),
                      " => Please check your input file at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
      return false;
    }
    a.ILI[kk] = ili;
    const std::size_t p = static_cast<std::size_t>(ili - 1);
    a.VLIM1[p] = v1;
    a.VLIM2[p] = v2;
    a.NAMPAR[p] = text::fit(name, 20);
    a.NUMPAR[p] = 1;
    // The sign of the step is a switch: -0.05 is stored as 0.05 with VX set to 1.
    if (a.DVX[kk] < 0.0f) {
      a.DVX[kk] = -a.DVX[kk];
      a.VX[kk] = 1.0f;
    }
  }
  return true;
}

// Relies on read_limits having filled ILI. Limits on parameters 3 and 7 give 7, and no limit lines
// give 0.
int largest_limit(const Control_File_Model& m) {
  int n = 0;
  for (int k = 1; k <= m.Nre; ++k) n = std::max(n, m.Arrays.ILI[static_cast<std::size_t>(k - 1)]);
  return n;
}

// The value of Cry decides which lines are expected; values not handled here use up no line. When
// Ipr of pattern 1 is -1 or -2, the searches also load its spr file as their last step.
bool read_cry_section(Reader& r) {
  Control_File_Model& m = r.m;
  const int ipr = m.Pattern(1).Ipr;
  const bool spr = ipr == -1 || ipr == -2;
  if (m.Cry == 2) {
    m.N_Refined = largest_limit(m);
    if (!read_data(r, "iiii", {&m.NCyclM, &m.Nsolu, &m.Num_Ref, &m.Nscalef})) return false;
    // Monte Carlo draws are costed on the profile points as the annealing's are.
    return !spr || Read_Spr_File(r, 1);
  }
  if (m.Cry == -2) return !spr || Read_Spr_File(r, 1);
  if (std::abs(m.Cry) == 3) {
    m.N_Refined = largest_limit(m);
    if (!read_data(r, "fffiiii", {&m.T_ini, &m.Anneal, &m.Accept, &m.NumTemps, &m.NumThCyc, &m.InitConf,
                                  &m.Seed_Random[0]}))
      return false;
    // The line holds a single seed, which is copied to the whole array.
    m.Seed_Random.fill(m.Seed_Random[0]);
    // The sign of Accept selects the cost and has to be taken before abs removes it: -0.01 sets
    // Chi2_Cost and leaves 0.01.
    m.Chi2_Cost = m.Accept < 0.0f;
    m.Accept = std::abs(m.Accept);
    if (!read_data(r, "iiiii", {&m.NCyclM, &m.Nsolu, &m.Num_Ref, &m.Nscalef, &m.NAlgor})) return false;
    if (!read_data(r, "iiiii", {&m.ISwap, &m.Var_Real_Imag})) return false;
    // The format that reads the coefficients below has twelve items, which is the reason for this
    // bound.
    if (m.Var_Real_Imag > 12) {
      limit_error(" Too many real/imaginary coefficients (at most 12): Var_Real_Imag =" + I(m.Var_Real_Imag, 4));
      return false;
    }
    if (m.Var_Real_Imag != 0 && m.Phase(1).Isy == -2) {
      std::vector<Target> t;
      for (int i = 0; i < std::max(m.Var_Real_Imag, 0); ++i) t.push_back(&m.Real_Imag_Coef[static_cast<std::size_t>(i)]);
      if (!read_data(r, "iiiiiiiiiiii", t)) return false;
    }
    return !spr || Read_Spr_File(r, 1);
  }
  if (m.Cry == 4) {
    auto& pp = m.In_Pattern(1, 1);
    int ub = 0;
    if (!read_data(r, "fiiffi", {&pp.SX_Lambda, &pp.itypd, &pp.ipow, &m.Polarp, &m.Polarm, &ub})) return false;
    // A non-zero flag means that three more lines follow, one for each row of the matrix.
    if (ub != 0) {
      auto& u = m.Phase(1).UB_Matrix;
      for (auto& row : u)
        if (!read_data(r, "fff", {&row[0], &row[1], &row[2]})) return false;
      m.Phase(1).UB_mat = true;
    }
  }
  return true;
}

bool read_linear_restraints(Reader& r) {
  Control_File_Model& m = r.m;
  // The list is rebuilt on every call; with NLI zero or negative it stays empty and no line is
  // read.
  m.Linear_Restraints.assign(static_cast<std::size_t>(std::max(m.NLI, 0)), {});
  auto fail = [&]() {
    set_error(100, {" Error reading the" + I(m.NLI, 3) + " linear restraints# "});
    return false;
  };
  for (auto& lr : m.Linear_Restraints) {
    if (!read_data(r, "8iff", {&lr.LR_Ident, &lr.LR_Ncoef, &lr.LR_Value, &lr.LR_Sigma})) return fail();
    const std::string where = " => Please check your input file " + text::rtrim(m.Job_Code) + ".pcr at line: ";
    if (lr.LR_Ncoef > Run_Model::N_LR_COEF) {
      set_error(100, {" Too many coefficients in a linear restraint (at most 10):" + I(lr.LR_Ncoef, 4),
                      " => Please check your input file at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
      return false;
    }
    if (lr.LR_Ncoef < 1) {
      set_error(100, {" Linear restraint " + text::rtrim(lr.LR_Ident) + " has no coefficient:" + I(lr.LR_Ncoef, 4),
                      where + I(SU::FindFMT_LineNum, 6) + " !"});
      return false;
    }
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(lr.LR_Sigma > 0.0f)) {
      set_error(100, {" The sigma of linear restraint " + text::rtrim(lr.LR_Ident) + " is not positive",
                      where + I(SU::FindFMT_LineNum, 6) + " !"});
      return false;
    }
    // Both lists get their final size before pointers to their elements are collected; resizing
    // them later would leave those pointers dangling.
    lr.LR_Coef.assign(static_cast<std::size_t>(lr.LR_Ncoef), 0.0f);
    lr.LR_Par.assign(static_cast<std::size_t>(lr.LR_Ncoef), 0);
    std::vector<Target> t;
    for (int j = 0; j < lr.LR_Ncoef; ++j) {
      t.push_back(&lr.LR_Coef[static_cast<std::size_t>(j)]);
      t.push_back(&lr.LR_Par[static_cast<std::size_t>(j)]);
    }
    // Coefficients and parameter numbers alternate, so three coefficients give six targets out of
    // the twenty items of the format. Parameter number 0 passes the check that follows, a negative
    // one does not.
    if (!read_data(r, "fifififififififififi", t)) return fail();
    // With automatic numbering the parameter count is known only after the codes.
    for (int p : lr.LR_Par)
      if (p < 0 || (!m.Aut && p > m.N_Refined)) {
        set_error(100, {" Linear restraint " + text::rtrim(lr.LR_Ident) + " names parameter" + I(p, 4) +
                            ", not one of the" + I(m.N_Refined, 4) + " refined parameters",
                        where + I(SU::FindFMT_LineNum, 6) + " !"});
        return false;
      }
  }
  return true;
}

}  // namespace

// Follows the order of the file: parameter count, pattern blocks, phases, limits, section of Cry,
// restraints. It returns nothing, so the caller has to look at ok() to learn of a failure.
void Read_Pattern_Blocks(Reader& r) {
  Control_File_Model& m = r.m;
  if (!read_data(r, "i", {&m.N_Refined})) return;
  m.N_Refined_Line = SU::FindFMT_LineNum;
  // One pattern whose Job is neither 0, 1 nor 4 in size is enough to set the count to zero for the
  // whole run.
  for (int k = 1; k <= m.Npatt; ++k) {
    const int j = std::abs(m.Pattern(k).Job);
    if (j > 1 && j != 4) m.N_Refined = 0;
  }
  if (m.Cry == 0) {
    for (int k = 1; k <= m.Npatt; ++k) {
      // A pattern marked Int has neither an instrument nor a background block in the file.
      if (m.Pattern(k).Int) continue;
      if (!read_instrument(r, k) || !read_background(r, k)) return;
    }
  } else if (m.Cry == 4) {
    // Clearing Nre also makes the limit lines be skipped further down.
    m.N_Refined = m.Nre = 0;
  }
  m.Soft_Cons_Flag = 0;
  m.Int_Data_Flag = 0;
  for (auto& row : m.in_pattern)
    for (auto& pp : row) pp.Nref_Phase = 0;
  for (int n = 1; n <= m.Nph; ++n) {
    m.Phase(n).N_Form_Obj = 0;
    int nat = 0;
    Read_Phase_Header(r, n, nat);
    if (!ok()) return;
    const int jbt = std::abs(m.Phase(n).Jbt);
    // Jbt and Nat are looked at only after the header has been read. Atom lines are left out for
    // size 3, and for size 2 when there are no atoms.
    if (!(jbt == 3 || (jbt == 2 && m.Phase(n).Nat == 0))) {
      Read_Atom_Lines(r, n);
      if (!ok()) return;
    }
    Read_Phase_Profile(r, n);
    if (!ok()) return;
    Read_Soft_Constraints(r, n);
    if (!ok()) return;
  }
  // The limits come first because the section of Cry may derive N_Refined from them, and the
  // restraints come last because their parameter numbers are checked against that count.
  if (m.Nre != 0 && !read_limits(r)) return;
  if (!read_cry_section(r)) return;
  read_linear_restraints(r);
}

}  // namespace Pcr_Reader::detail
