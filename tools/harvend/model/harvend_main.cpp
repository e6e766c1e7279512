// The run: command line, listing, input file, pair kinds, then either the
// calculation of G(r) of phase 1 or the comparison of every active pattern
// with its observed data; result files and the closing lines.
#include <cmath>
#include <iostream>
#include <sstream>

#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/vesta_scene.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "lib/maths/strings/string_utilities.h"
#include "platform/os.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using text::ltrim;
using text::rtrim;
using text::upper;

using fortran_io::write_F;
using fortran_io::write_I;


// For lines that belong on the screen and in the listing alike. Lun is held in memory; its text
// reaches the disk when write_listing runs at the end.
void both(Run& r, const std::string& line) {
  *r.Out << line << '\n';
  r.Lun << line << '\n';
}

void write_listing(Run& r) {
  if (r.Listing_File.empty()) return;
  std::string error;
  if (!platform::replace_file(r.Listing_File, r.Lun.str(), &error))
    *r.Out << " => Error writing the listing " << r.Listing_File << " " << error << '\n';
}

// Calculation-mode grid of pattern 1.
void calculation_grid(Run& r) {
  // Limits too small to be meant as given are replaced: with none set, Rmax becomes 20, Rmin 0.1
  // and Dr 0.01, which makes 1990 steps and n = 1991 points, both ends included.
  PDF_Pattern& p = r.M.Pattern[0];
  if (p.Rmax < 1.01f) p.Rmax = 20.0f;
  p.Rmin = std::max(p.Rmin, 0.1f);
  if (p.Dr < 0.005f) p.Dr = 0.01f;
  const int n = static_cast<int>(fortran_io::nint((p.Rmax - p.Rmin) / p.Dr)) + 1;
  r.M.Patt_Active[0] = true;
  Allocate_PDF_Pattern(p, n);
  for (int i = 0; i < n; ++i) p.R[static_cast<std::size_t>(i)] = p.Rmin + static_cast<float>(i) * p.Dr;
  // A calculation has no data file, so the names of the results are built from Out_Code.
  p.Pdf_File = r.Out_Code;
  r.M.Phase[0].Pair_Out = true;
  r.M.Phase[0].Pair_File = r.Out_Code + "_pairs.lst";
}

// Calculates G(r) of phase 1 on the grid that pattern 1 already has, so calculation_grid or the
// reading of the data has to come first. refinement_mode comes here too when nothing is to be
// fitted.
void calculation_mode(Run& r, bool from_command_line) {
  PDF_Model& m = r.M;
  PDF_Pattern& p = m.Pattern[0];
  Build_Pairs_PDF(m, 0, 0, p, r.Out);
  if (m.N_Zero_Width > 0)
    both(r, " => " + std::to_string(m.N_Zero_Width) + " pairs of zero width (no displacement) were skipped");
  // Without data the calculated curve also serves as the observed one, so the profile shows no
  // difference. When refinement_mode calls, Gobs holds measured values and is left alone.
  if (from_command_line) p.Gobs = p.Gcalc;
  *r.Out << " => Writing pairs-file in " << rtrim(m.Phase[0].Pair_File) << '\n';
  Write_Pairs_File(r, 0, 0, m.Phase[0].Pair_File);
  // This is what sets calcp apart from calc: the p asks for the calculated curve in a file of its
  // own.
  if (r.Mode_Word.find('p') != std::string::npos) {
    std::string name = text::strip(p.Pdf_File);
    const auto dot = name.rfind('.');
    name = (dot == std::string::npos ? name : name.substr(0, dot)) + "_cmp_gr.dat";
    *r.Out << " => Writing calculated PDF in file: " << name << '\n';
    Write_Gcalc_File(p, name);
  }
}

// G(r) of every active pattern: the sum of its phases.
void calculate_patterns(Run& r) {
  PDF_Model& m = r.M;
  for (int k = 0; k < m.N_Patt; ++k) {
    PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
    if (!m.Patt_Active[static_cast<std::size_t>(k)] || p.Npts < 1) continue;
    // Gcalc holds the part of a single phase after each call, so the sum is built in a separate
    // array and put back when the last phase is done. A pattern that is inactive or has no points
    // keeps the Gcalc it had.
    std::vector<float> total(static_cast<std::size_t>(p.Npts), 0.0f);
    for (int f = 0; f < m.N_Phases; ++f) {
      Build_Pairs_PDF(m, k, f, p, nullptr);
      for (std::size_t i = 0; i < total.size(); ++i) total[i] += p.Gcalc[i];
    }
    p.Gcalc = total;
  }
}

// The restraint kinds that a NOREST_DIST or NOREST_ANGL line of a phase
// turns off, on the screen and in the listing.
void switched_off_restraints(Run& r) {
  // These flags are indexed by phase number from 1, unlike Phase, Pattern and A, which start at 0;
  // the loop therefore runs from 1 and also stops at Max_Phases. A phase with both directives gets
  // three messages: one for each and one for the pair.
  const PDF_Model& m = r.M;
  for (int i = 1; i <= m.N_Phases && i <= Max_Phases; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    if (!m.Restr_Given[e]) continue;
    auto say = [&](const std::string& text) {
      *r.Out << text << write_I(i, 2) << '\n';
      r.Lun << '\n' << text << write_I(i, 2) << '\n';
    };
    if (m.No_Rest_Dist[e]) say(" => Distance restraints not applied because NOREST_DIST directive has been found for phase:");
    if (m.No_Rest_Angl[e]) say(" => Angle restraints not applied because NOREST_ANGL directive has been found for phase:");
    if (m.No_Rest_Dist[e] && m.No_Rest_Angl[e])
      say(" => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have been found for phase:");
  }
}

// The fit, once per global iteration, until Chi2 stops falling or the
// iterations given by GLOBAL_ITERATIONS are done; the correlations and the
// final table of the last fit go to the listing.
void global_iterations(Run& r, const std::vector<Fit_Parameter>& params, const Fit_Conditions& cond, int points, int nrest) {
  PDF_Model& m = r.M;
  // The start value is far above a usual Chi2, so that the first fit counts as a fall and a second
  // one can follow.
  float previous = 1.0e9f, chi2 = 0.0f;
  std::string summary;
  for (int iteration = 1;; ++iteration) {
    const std::string line = " => Applying Levenberg-Marquardt Fit procedure to" + write_I(points, 6) + " G(r) points and " +
                             write_I(nrest, 6) + " restraints for GLOBAL ITERATION: " + write_I(iteration, 4);
    *r.Out << line << '\n';
    r.Lun << '\n' << line << "\n\n";
    std::string info;
    // Made anew for each iteration, so the summary that goes to the listing after the loop comes
    // from the last fit and not from all of them.
    std::ostringstream last;
    // An error of the least-squares module is shown and the loop goes on.
    if (!Refine_Gr(m, params, cond, chi2, info, &r.Lun, r.Out, &last)) {
      both(r, " => " + rtrim(TELK_Optimization_LSQ::Err_LSQ_Mess));
    } else {
      // Fitted and Chi2 change on success alone. They are what run later uses to decide whether
      // the refined input file gets a Chi2, so a failed last iteration leaves the value of the one
      // before.
      r.Fitted = true;
      r.Chi2 = chi2;
    }
    summary = last.str();
    both(r, " -> Current Value of Chi2: " + fortran_io::write_G(chi2, 12, 5) + "    Number of calculated Gaussians: " +
                write_I(m.N_Gauss, 10));
    both(r, " => " + rtrim(info));
    // Written as a negation so that a NaN stops the loop as well. With values of 5.0, 3.2 and 3.2
    // the third iteration is the last, since 3.2 is not below 3.2. The test comes after the fit,
    // so one fit is made even if Global_Iterations is 0.
    const bool stop = !(chi2 < previous) || iteration >= m.Global_Iterations;
    previous = chi2;
    if (stop) break;
  }
  r.Lun << summary;
}

// The restraints of every phase with their values after the fit.
void write_restraints(Run& r) {
  const PDF_Model& m = r.M;
  for (std::size_t f = 0; f < m.Restraints.size(); ++f) {
    if (m.Restraints[f].empty()) continue;
    r.Lun << "\n => Restraints of phase " << write_I(static_cast<int>(f) + 1, 2)
          << ":   Atoms                      Target  Calculated     Sigma\n";
    const auto& at = m.A[f].Atoms;
    for (const auto& x : m.Restraints[f]) {
      std::string names;
      // Atoms holds positions that count from 0 in the atom list of the same phase. Each label
      // takes 9 characters, so the three atoms of an angle fill the column of 27.
      for (int k = 0; k < x.N_Atoms; ++k) names += text::fit(rtrim(at[static_cast<std::size_t>(x.Atoms[static_cast<std::size_t>(k)])].Label), 9);
      r.Lun << "      " << text::fit(names, 27) << write_F(x.Target, 10, 4) << write_F(x.Calculated, 12, 4)
            << write_F(x.Sigma, 10, 4) << '\n';
    }
  }
}

// Reads the data of every pattern, then the codes, conditions and restraints, and ends in one of
// three ways: a plain calculation of phase 1, a calculation of all active patterns, or the fit.
// The last two go on to the table of parameters and the agreement factors; the first returns
// early.
void refinement_mode(Run& r) {
  PDF_Model& m = r.M;
  for (int k = 0; k < m.N_Patt; ++k) {
    PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
    // The format word is compared in capitals, so pdfgui and PDFgui are the same. It selects the
    // message here; the reading itself is done by Read_Observed_Data.
    const std::string fmt = [&] {
      std::string u = p.Pdf_Format;
      for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return u;
    }();
    if (fmt == "PDFGUI") *r.Out << " => Reading the data G(r) (PDF_GUI format) file \n";
    else if (fmt == "XYSIGMA") *r.Out << " => Reading the data G(r) (XYSIGMA) file \n";
    else *r.Out << " => Reading the data G(r) (ascii format) file \n";
    std::string error;
    if (!Read_Observed_Data(r, p, k, error)) Abort_Run("Error reading the PDF experimental data file: " + rtrim(p.Pdf_File) + " (" + error + ")");
    *r.Out << " => Data is limited to range: " << write_F(p.Rmin, 8, 3) << write_F(p.Rmax, 8, 3) << " for refinement\n";
  }
  bool fit = false;
  std::string code_error;
  std::ostringstream parameter_list, echo;
  Set_Cell_Angle_Tables(m);
  // fit comes back through the argument list and tells whether a refinement was asked for. That
  // differs from having parameters: fit can be true with an empty params, which is handled further
  // down.
  const std::vector<Fit_Parameter> params = Read_Fit_Parameters(m, fit, &code_error, &parameter_list, &echo);
  // A faulty code line is shown; the codes read before it are kept.
  if (!code_error.empty()) *r.Out << code_error;
  // The conditions, the instructions read and the parameter list are listed
  // whether a fit follows or not.
  std::string info;
  Fit_Conditions cond;
  if (!Read_Fit_Conditions(m.Tkr_Lines, cond, info)) Stop_With_Message("Error in the lsq_conditions block of " + r.Code + ".tkr, " + info);
  Write_Fit_Conditions(r.Lun, cond, static_cast<int>(params.size()));
  r.Lun << echo.str() << parameter_list.str();
  // Without a GVARY or lsq_conditions line nothing is fitted: phase 1 is
  // calculated on the observed grid of pattern 1, as in calculation mode.
  if (!fit) {
    *r.Out << " => NO parameter to refine!, putting refinement=.false.\n";
    r.Lun << "\n => NO parameter to refine!, Just a calculation will be performed to compare with experiment ...\n";
    // Clearing the flag also changes what run does afterwards: the CIF file, the scene and the
    // refined input file are skipped.
    r.Refinement = false;
    m.Phase[0].Pair_Out = true;
    m.Phase[0].Pair_File = r.Out_Code + "_pairs.lst";
    calculation_mode(r, false);
    return;
  }
  for (int k = 0; k < m.N_Patt; ++k)
    if (!m.Patt_Active[static_cast<std::size_t>(k)]) {
      both(r, " => Refinement of G(r) not applied because PATT_NOACTIVE directive has been found for pattern:" + write_I(k + 1, 2));
    }
  if (!Read_Pdf_Restraints(m, info)) Stop_With_Message("Error in the restraints of " + r.Code + ".tkr, " + info);
  // Inactive patterns do not count. Zero points is no error, because the restraints alone can
  // still drive the fit.
  int points = 0;
  for (int k = 0; k < m.N_Patt; ++k)
    if (m.Patt_Active[static_cast<std::size_t>(k)]) points += m.Pattern[static_cast<std::size_t>(k)].Npts;
  if (points == 0) r.Lun << " => Refinement to be performed ONLY on RESTRAINTS\n";
  switched_off_restraints(r);
  int nrest = 0;
  for (const auto& list : m.Restraints) nrest += static_cast<int>(list.size());
  *r.Out << " => Total number of restraints: " << write_I(nrest, 6) << '\n';
  both(r, " => Total number of free parameters: " + write_I(static_cast<int>(params.size()), 4));
  if (m.Just_Calc) {
    *r.Out << " => Levenberg-Marquardt Fit not applied because the keyword JUST_CALC has been provided\n";
    // JUST_CALC and an empty parameter list need the curves all the same, since the agreement
    // factors below and the profile files read Gcalc of every active pattern.
    calculate_patterns(r);
  } else if (params.empty()) {
    *r.Out << " => Levenberg-Marquardt Fit not applied because there are no free parameters\n";
    calculate_patterns(r);
  } else {
    global_iterations(r, params, cond, points, nrest);
  }
  write_restraints(r);
  // Each parameter is printed with its standard deviation. Atom parameters have their own access
  // functions; the others are read from the pattern, the phase or the cell that the fit has
  // updated.
  for (const auto& q : params) {
    std::string v;
    if (Is_Atom_Kind(q.Kind)) {
      TELK_String_Utilities::SetNum_Std(Fit_Value(m, q), Fit_Std(m, q), v);
      both(r, "    " + Fit_Parameter_Name(q) + ": " + text::strip(v));
      continue;
    }
    const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(q.Pattern)];
    const PDF_Phase& ph = m.Phase[static_cast<std::size_t>(q.Phase)];
    switch (q.Kind) {
      case Fit_Kind::Scale: TELK_String_Utilities::SetNum_Std(p.Scalef, p.Scalef_Std, v); break;
      case Fit_Kind::Qdamp: TELK_String_Utilities::SetNum_Std(p.Qdamp, p.Qdamp_Std, v); break;
      case Fit_Kind::Qbroad: TELK_String_Utilities::SetNum_Std(p.Qbroad, p.Qbroad_Std, v); break;
      case Fit_Kind::Fraction: TELK_String_Utilities::SetNum_Std(ph.Xfract, ph.Xfract_Std, v); break;
      case Fit_Kind::Delta1: TELK_String_Utilities::SetNum_Std(ph.Delta1, ph.Delta1_Std, v); break;
      case Fit_Kind::Delta2: TELK_String_Utilities::SetNum_Std(ph.Delta2, ph.Delta2_Std, v); break;
      case Fit_Kind::Size: TELK_String_Utilities::SetNum_Std(ph.Size, ph.Size_Std, v); break;
      case Fit_Kind::Sharpf: TELK_String_Utilities::SetNum_Std(ph.Sharpf, ph.Sharpf_Std, v); break;
      default: {
        // The kinds from Cell_A on are used as numbers: 0 to 2 are the three lengths and 3 to 5
        // the three angles, so Cell_A + 4 gives Cell_Ang[1]. The six have to stay consecutive in
        // Fit_Kind, and a new kind that is not a cell parameter needs a case of its own above.
        const int c = static_cast<int>(q.Kind) - static_cast<int>(Fit_Kind::Cell_A);
        const Cell_Type& cell = m.Cell_Read[static_cast<std::size_t>(q.Phase)];
        if (c < 3) TELK_String_Utilities::SetNum_Std(cell.Cell_Len[static_cast<std::size_t>(c)], cell.Len_Sigma[static_cast<std::size_t>(c)], v);
        else TELK_String_Utilities::SetNum_Std(cell.Cell_Ang[static_cast<std::size_t>(c - 3)], cell.Ang_Sigma[static_cast<std::size_t>(c - 3)], v);
      }
    }
    both(r, "    " + Fit_Parameter_Name(q) + ": " + text::strip(v));
  }
  // Sums over the points of all active patterns together. Observed values 2 and -1 against
  // calculated 1.5 and -1 give R = 100 * 0.5 / 3 = 16.67 %. Chi2 is the mean of the squared
  // differences over sigma squared, divided by the number of points and not reduced by the number
  // of parameters.
  double num = 0.0, den = 0.0, chi = 0.0;
  long long np = 0;
  for (int k = 0; k < m.N_Patt; ++k) {
    const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
    if (!m.Patt_Active[static_cast<std::size_t>(k)]) continue;
    for (int i = 0; i < p.Npts; ++i) {
      const std::size_t e = static_cast<std::size_t>(i);
      const double d = p.Gobs[e] - p.Gcalc[e];
      num += std::fabs(d);
      den += std::fabs(p.Gobs[e]);
      chi += d * d / (static_cast<double>(p.Sigma[e]) * p.Sigma[e]);
      ++np;
    }
  }
  if (np > 0)
    both(r, " => R-factor: " + write_F(den > 0 ? 100.0 * num / den : 0.0, 10, 4) + " %   Chi2: " +
                fortran_io::write_G(chi / static_cast<double>(np), 12, 5));
}

void size_report(Run& r) {
  bool any = false;
  for (const auto& ph : r.M.Phase) any = any || ph.Size > 0.1f;
  if (any) r.Lun << "\n\n   INFORMATION ABOUT SIZE OF NANOCRYSTALS FOR THE DIFFERENT PHASES\n   " << std::string(63, '=') << '\n';
  for (int i = 0; i < r.M.N_Phases; ++i) {
    const PDF_Phase& ph = r.M.Phase[static_cast<std::size_t>(i)];
    if (ph.Size < 0.1f) continue;
    // The refined value is a scale, not the mean. With Sph_N = 3 the factor is 4, so a value of 20
    // gives a mean diameter of 80 and a width of 80 / sqrt(4) = 40. The deviations are multiplied
    // by the same factors.
    const float f = static_cast<float>(ph.Sph_N + 1);
    std::string a, b, c;
    TELK_String_Utilities::SetNum_Std(ph.Size, ph.Size_Std, a);
    TELK_String_Utilities::SetNum_Std(ph.Size * f, ph.Size_Std * f, b);
    TELK_String_Utilities::SetNum_Std(ph.Size * f / std::sqrt(f), ph.Size_Std * f / std::sqrt(f), c);
    r.Lun << " => Phase number " << write_I(i + 1, 3) << '\n'
          << "         Refined  D-value: " << text::strip(a) << " Angstroms\n"
          << "         Average diameter: " << text::strip(b) << " Angstroms\n"
          << "    Width of distribution: " << text::strip(c) << " Angstroms\n\n\n";
  }
}

void profile_files(Run& r) {
  const PDF_Model& m = r.M;
  for (int k = 0; k < m.N_Patt; ++k) {
    const PDF_Pattern& p = m.Pattern[static_cast<std::size_t>(k)];
    // Patterns without data or without a calculated G(r) (calculation mode:
    // all but pattern 1) have no profile.
    if (!m.Patt_Active[static_cast<std::size_t>(k)] || p.R.empty() ||
        p.Gcalc.size() < static_cast<std::size_t>(p.Npts))
      continue;
    // A single pattern uses the plain name; with several, the second one ends in _NP02, so the
    // files do not overwrite each other.
    const std::string name = m.N_Patt == 1 ? r.Out_Code : r.Out_Code + "_NP" + write_I(k + 1, 2, 2);
    Write_Prf_File(r, p, name);
  }
}

// The scene of phase 1: its CIF file with the YKVX_CMD display commands.
void Write_Pdf_Vesta_File(Run& r) {
  // The scene refers to the CIF file by name, which is why run writes the CIF first. Just the
  // first N_Ykvx_Cmd entries of the array are in use.
  const std::vector<std::string> cmds(r.M.Ykvx_Cmd.begin(), r.M.Ykvx_Cmd.begin() + r.M.N_Ykvx_Cmd);
  std::string error;
  if (!TELK_Structure_Files::Write_Vesta_Scene(r.Out_Code + ".vesta", r.M.Phase[0].Title, r.Out_Code + ".cif", cmds, &error))
    Stop_With_Message("Error opening the file: " + r.Out_Code + ".vesta " + error);
}

// The whole run in order. Problems that end it are thrown as Harvend_Stop and caught in
// Harvend_Main. An empty answer to the question for the code returns quietly, with no listing and
// status 0.
void run(Run& r, const std::vector<std::string>& args) {
  r.T0 = platform::cpu_time();
  Write_Banner(*r.Out);
  if (args.size() >= 3) Stop_With_Message("You need 0, 1 (tkr file) or 2 (tkr file and 'calc' keyword) variables");
  if (args.empty()) {
    *r.Out << " => Code of the file xx.tkr (give xx): " << std::flush;
    std::string line;
    if (!std::getline(*r.In, line) || text::strip(line).empty()) return;
    r.Code = text::strip(line);
  } else {
    r.Code = args[0];
    const auto dot = r.Code.rfind('.');
    const auto sep = r.Code.find_last_of("/\\");
    // A dot counts as the start of an extension only after the last separator: data/quartz.tkr
    // becomes data/quartz, while data.v2/quartz stays whole.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) r.Code = r.Code.substr(0, dot);
  }
  const std::string tkr = r.Code + ".tkr";
  if (!platform::file_exists(tkr)) Abort_Run(" File: " + tkr + " doesn't exist!");
  const auto pn = r.Code.find("_new");
  // A refined file can be refined again under the old names: quartz_new.tkr gives quartz as
  // Out_Code, and the listing is quartz_pdf.out once more.
  r.Out_Code = pn == std::string::npos ? r.Code : r.Code.substr(0, pn);
  r.Listing_File = r.Out_Code + "_pdf.out";
  Write_Banner(r.Lun);
  if (args.size() == 2) {
    r.Mode_Word = args[1];
    // calc is looked for inside the word, so calcp is accepted too; its p is read later by
    // calculation_mode.
    if (r.Mode_Word.find("calc") != std::string::npos) r.Refinement = false;
    else if (r.Mode_Word.find("new") != std::string::npos) r.New_File = true;
    else Stop_With_Message("ERROR! the keyword is wrong. Try again. ");
  }
  if (!Read_Pdf_Tkr_File(r, r.Code, "TKR"))
    Abort_Run("Error reading the TKR file!" + (TELK_Structure_Files::Err_XtalFile ? " " + rtrim(TELK_Structure_Files::Err_XtalFile_Mess) : std::string()));
  Set_Pair_Weights(r.M);
  bool any_sharp = false;
  for (bool b : r.M.Sharpf_Given) any_sharp = any_sharp || b;
  // Sharpened pairs are derived from the restraints, so these are read here, before G(r) is first
  // calculated, whichever mode follows.
  if (any_sharp) {
    std::string error;
    if (!Read_Pdf_Restraints(r.M, error)) Stop_With_Message("Error in the restraints of " + r.Code + ".tkr, " + error);
    Set_Sharpened_Pairs(r.M, r.Out_Code, r.M.Sharp_List_Out);
  }
  const bool from_command_line = !r.Refinement;
  if (!r.Refinement) {
    calculation_grid(r);
    calculation_mode(r, from_command_line);
  } else {
    refinement_mode(r);
  }
  size_report(r);
  profile_files(r);
  // Tested again because refinement_mode may have cleared it. The order matters within the block
  // as well: the scene needs the CIF file.
  if (r.Refinement) {
    TELK_Structure_Files::Write_CIF_Template(r.Out_Code + ".cif", 2, "phase_01", r.M.Cell_Read[0], r.M.SpG[0], r.M.A[0]);
    Write_Pdf_Vesta_File(r);
    // Starting from quartz the result goes to quartz_new.tkr and the input is kept; starting from
    // quartz_new that same file is replaced. Without a successful fit no Chi2 is passed on.
    Write_Refined_Tkr_File(r, r.Code.find("_new") != std::string::npos ? r.Code + ".tkr" : r.Code + "_new.tkr",
                           r.Fitted ? &r.Chi2 : nullptr);
  }
  if (r.New_File) {
    std::string name;
    // Takes the first free name from quartz000.tkr up to quartz999.tkr, so no earlier numbered
    // file is replaced; when none is free, a message takes the place of the file.
    for (int n = 0; n <= 999 && name.empty(); ++n) {
      const std::string c = r.Code + write_I(n, 3, 3) + ".tkr";
      if (!platform::file_exists(c)) name = c;
    }
    if (name.empty()) both(r, " => All the names " + r.Code + "000.tkr to " + r.Code + "999.tkr exist: no numbered file written");
    else Write_Refined_Tkr_File(r, name);
  }
  const float t = static_cast<float>(platform::cpu_time() - r.T0);
  both(r, Cpu_Time_Line(" => CPU-time used for everything: ", t, 4));
  r.Lun << " => Harvend Finished! \n";
  *r.Out << " => Harvend Finished! \n\n => Press <enter> to finish \n";
  // Comes after the last line sent to Lun, since later text would not reach the file, and before
  // the wait for <enter>, so that the listing is there even if the window is closed.
  write_listing(r);
  std::string answer;
  std::getline(*r.In, answer);
}

}  // namespace

// The flag is the sole difference between the two: it selects the closing line in Harvend_Main,
// terminated here and aborted below. Neither returns to its caller.
void Stop_With_Message(const std::string& message) { throw Harvend_Stop{message, false}; }
void Abort_Run(const std::string& message) { throw Harvend_Stop{message, true}; }

void Write_Banner(std::ostream& out) {
  out << "\n\n"
      << std::string(22, ' ') << "------ PROGRAM: Harvend  ------\n"
      << "                    ---- Version 0.7 October 2016 ----\n"
      << "    " << std::string(70, '*') << '\n'
      << "    *       Refinement of PDF patterns from *.TKR and *.GR  files        *\n"
      << "    *              with Restraints on distances and angles               *\n"
      << "    " << std::string(70, '*') << '\n'
      << std::string(16, ' ') << "Pair distribution functions of molecular crystals\n\n";
}

// The unit is chosen from the rounded seconds: 59.4 stays in seconds, 59.6 rounds to 60 and is
// given in minutes, and 3600 is still 60 minutes. The three names have the same length, so the
// lines keep their width.
void Time_Unit(float t, float& factor, std::string& unit) {
  const long long n = fortran_io::nint(t);
  if (n < 60) {
    factor = 1.0f;
    unit = " seconds";
  } else if (n <= 3600) {
    factor = 0.016666668f;
    unit = " minutes";
  } else {
    factor = 0.00027777778f;
    unit = " hours  ";
  }
}

// The unit follows the time while the number keeps its width of 10: 90 seconds with 4 decimals
// reads 1.5000 minutes.
std::string Cpu_Time_Line(const std::string& text, float seconds, int decimals) {
  float factor = 1.0f;
  std::string unit;
  Time_Unit(seconds, factor, unit);
  return text + write_F(seconds * factor, 10, decimals) + unit;
}

// The streams come from the caller, so a run can be fed and read without a terminal. Returns 0
// when run comes back and 1 after a Harvend_Stop; other exceptions pass through to the caller.
int Harvend_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  Run r;
  r.Out = &out;
  r.In = &in;
  try {
    run(r, args);
    return 0;
  } catch (const Harvend_Stop& s) {
    // A stopped run replaces no file, its listing neither.
    out << "\n => " << rtrim(s.Message) << '\n'
        << (s.Aborted ? " => Harvend aborted! " : " => Program terminated! ") << "\n\n => Press <enter> to finish \n";
    std::string answer;
    std::getline(in, answer);
    return 1;
  }
}

}  // namespace Harvend
