/*
 * Builds the text of a powder CIF block for each pattern and writes the blocks out, those with the
 * same file name together in one file. Write_Pattern_Cif_Files chooses file and block names and
 * collects all texts before it opens a file; Pattern_Cif_Block turns one pattern into text and
 * touches no file. Within a block the order is fixed: hand-filled items, radiation, agreement
 * factors, ranges, profile points, then reflections. The unit code Uni steers the range items, the
 * column heading and the abscissa values, and these must stay in step.
 */
#include "main/outputs/pattern_cif.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/final_outputs.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace fio = fortran_io;
using Run_Model::Control_File_Model;

namespace {

// Collects the lines of one block. W fills a line with blanks up to width w; the width it asks for
// is never below the length of the text, so a longer line is not cut.
struct Block_Text {
  std::ostringstream o;
  void L(const std::string& s) { o << s << '\n'; }
  void W(const std::string& s, std::size_t w) { L(text::fit(s, std::max(w, s.size()))); }
};

// Same widening as W, for a label that is followed by a value on the same line.
std::string pad(const std::string& s, std::size_t w) { return text::fit(s, std::max(w, s.size())); }

// Both ends of a region count as excluded. The number of regions is held to the shorter of the two
// limit arrays, so a larger Nex cannot index past them, and Nex of 0 or less excludes nothing.
bool excluded(const Run_Model::Pattern_Record& pat, float x) {
  const int n = std::min<int>(pat.Nex, static_cast<int>(std::min(pat.Excl_Low.size(), pat.Excl_High.size())));
  for (int i = 0; i < n; ++i)
    if (x >= pat.Excl_Low[static_cast<std::size_t>(i)] && x <= pat.Excl_High[static_cast<std::size_t>(i)]) return true;
  return false;
}

// The instrument and specimen items that the user completes by hand; rows
// end with a blank line unless marked.
void template_rows(Block_Text& c) {
  static const std::vector<std::vector<std::string>> rows = {
      {"#" + std::string(78, '='), "# 9. INSTRUMENT CHARACTERIZATION"},
      {"_exptl_special_details", "; ?", ";"},
      {"# if regions of the data are excluded, the reason(s) are supplied here:", "_pd_proc_info_excluded_regions", "; ?",
       ";"},
      {"# The following item is used to identify the equipment used to record",
       "# the powder pattern when the diffractogram was measured at a laboratory",
       "# other than the authors' home institution, e.g. when neutron or synchrotron", "# radiation is used."},
      {"_pd_instr_location", "; ?", ";", ""},  // no blank line after it
      {"_pd_calibration_special_details           # description of the method used",
       "                                          # to calibrate the instrument", "; ?", ";"},
      {"_diffrn_ambient_temperature    ?", "_diffrn_source                 ?", "_diffrn_source_target          ?",
       "_diffrn_source_type            ?", "_diffrn_measurement_device_type ?", "_diffrn_detector               ?",
       "_diffrn_detector_type          ?  # make or model of detector"},
      {"_pd_meas_scan_method           ?  # options are 'step', 'cont',", "                                  # 'tof', 'fixed' or",
       "                                  # 'disp' (= dispersive)", "_pd_meas_special_details", ";  ?", ";"},
      {"# The following two items identify the program(s) used (if appropriate).", "_computing_data_collection        ?",
       "_computing_data_reduction         ?"},
      {"# Describe any processing performed on the data, prior to refinement.",
       "# For example: a manual Lp correction or a precomputed absorption correction",
       "_pd_proc_info_data_reduction      ?"},
      {"# The following item is used for angular dispersive measurements only."},
      {"_diffrn_radiation_monochromator   ?"},
      {"# The following items are used to define the size of the instrument.",
       "# Not all distances are appropriate for all instrument types."},
      {"_pd_instr_dist_src/mono           ?", "_pd_instr_dist_mono/spec          ?", "_pd_instr_dist_src/spec           ?",
       "_pd_instr_dist_spec/anal          ?", "_pd_instr_dist_anal/detc          ?", "_pd_instr_dist_spec/detc          ?"},
      {"# 10. Specimen size and mounting information"},
      {"# The next three fields give the specimen dimensions in mm.  The equatorial",
       "# plane contains the incident and diffracted beam."},
      {"_pd_spec_size_axial               ?       # perpendicular to", "                                          # equatorial plane"},
      {"_pd_spec_size_equat               ?       # parallel to", "                                          # scattering vector",
       "                                          # in transmission"},
      {"_pd_spec_size_thick               ?       # parallel to", "                                          # scattering vector",
       "                                          # in reflection"},
      {"_pd_spec_mounting                         # This field should be",
       "                                          # used to give details of the",
       "                                          # container.", "; ?", ";"},
      {"_pd_spec_mount_mode               ?       # options are 'reflection'",
       "                                          # or 'transmission'"},
      {"_pd_spec_shape                    ?       # options are 'cylinder'",
       "                                          # 'flat_sheet' or 'irregular'"},
  };
  for (const auto& row : rows) {
    // The mark is an empty last string. The loop below skips it as text, so it only suppresses the
    // blank line after the row.
    const bool no_blank = !row.empty() && row.back().empty();
    for (const auto& l : row)
      if (!l.empty()) c.W(l, 92);
    if (!no_blank) c.W("", 92);
  }
}

}  // namespace

// The block name is used as given; the caller has to make it unique within its file. With st null
// the factors are taken from a default-built statistics set, and the layout of the block stays the
// same.
std::string Pattern_Cif_Block(const Control_File_Model& m, int n, const std::string& block,
                              const Cycle_Statistics::Pattern_Statistics* st) {
  const auto& pat = m.Pattern(n);
  const std::string code = text::rtrim(pat.Dat_Name);
  Block_Text c;
  const std::string bar = "#" + std::string(46, '=');
  c.L(" "), c.L(bar), c.L("# Powder diffraction pattern number " + fio::write_I(n, 3)), c.L(bar), c.L(" ");
  c.L("data_" + block);
  c.L(" ");
  // A question mark is the CIF sign for an unknown value, so the item is present even when the
  // pattern has no name.
  c.L(code.empty() ? "_pd_block_id      ?" : "_pd_block_id    " + code);
  template_rows(c);
  // Radiation and agreement factors.
  c.L("     ");
  // Any other Job value writes no probe item at all.
  switch (pat.Job) {
    case 0:
    case 2: c.L("_diffrn_radiation_probe                x-rays "); break;
    case 1:
    case 3: c.L("_diffrn_radiation_probe                neutrons "); break;
    case 4:
    case -4: c.L("_diffrn_radiation_probe                electrons "); break;
    default: break;
  }
  // Only the first wavelength is given, and only for patterns in 2theta.
  if (pat.Uni == 0) c.L("_diffrn_radiation_wavelength        " + fio::write_F(pat.Lambda[0], 10, 4));
  c.L("     ");
  // This has to be a named object that lives to the end of the function, because the two
  // references below may be bound to it.
  const Cycle_Statistics::Point_Set_Statistics none;
  const auto& all = st ? st->All_Points : none;
  const auto& bragg = st ? st->Bragg_Points : none;
  c.L("#  The following profile R-factors are NOT CORRECTED for background");
  c.L("#  The sum is extended to all non-excluded points.");
  c.L("#  These are the current CIF standard");
  c.L(" ");
  c.L(pad("_pd_proc_ls_prof_R_factor", 35) + fio::write_F(all.Rp, 12, 4));
  c.L(pad("_pd_proc_ls_prof_wR_factor", 35) + fio::write_F(all.Rwp, 12, 4));
  c.L(pad("_pd_proc_ls_prof_wR_expected", 35) + fio::write_F(all.Rexp, 12, 4));
  c.L(" ");
  c.L("#  The following profile R-factors are CORRECTED for background");
  c.L("#  The sum is extended to all non-excluded points.");
  c.L("#  These items are not in the current CIF standard, but are defined above");
  c.L(" ");
  c.L(pad("_pd_proc_ls_prof_cR_factor", 36) + fio::write_F(all.Rp_Conv, 12, 4));
  c.L(pad("_pd_proc_ls_prof_cwR_factor", 36) + fio::write_F(all.Rwp_Conv, 12, 4));
  c.L(pad("_pd_proc_ls_prof_cwR_expected", 36) + fio::write_F(all.Rexp_Conv, 12, 4));
  c.L(" ");
  c.L("#  The following items are not in the CIF standard, but are defined above");
  c.L(" ");
  c.L(pad("_pd_proc_ls_prof_chi2", 32) + fio::write_F(all.Chi2, 12, 4));
  // This is the one factor taken from the Bragg points; those above use all points.
  c.L(pad("_pd_proc_ls_prof_echi2", 32) + fio::write_F(bragg.Chi2, 12, 4));
  // Processing items.
  c.L("  ");
  c.L("_pd_proc_ls_background_function   ");
  c.L(";   Zandrovi Background function number  ");
  c.W(";", 79), c.W("", 79);
  c.W("_exptl_absorpt_process_details", 79);
  c.L(";   Zandrovi Absorption/surface roughness correction    ");
  c.W(" No correction is applied ?.", 79), c.W(";", 79), c.W("", 79);
  c.W("_pd_proc_ls_profile_function", 79), c.W(";", 79), c.W(";", 79);
  c.W("_pd_proc_ls_peak_cutoff 0.00500", 79);
  c.L("_pd_calc_method  \"   Rietveld Refinement\" ");
  c.W("", 79);
  c.L("#---- raw/calc data loop -----   ");
  // The measured range in degrees; time of flight and energy have no range items.
  const float zero = pat.Glb[Glb_Slot::Zero];
  if (pat.Uni == 0) {
    c.L(pad("_pd_meas_2theta_range_min", 26) + fio::write_F(pat.Thmin, 14, 6));
    c.L(pad("_pd_meas_2theta_range_max", 26) + fio::write_F(pat.Thmax, 14, 6));
    c.L(pad("_pd_meas_2theta_range_inc", 26) + fio::write_F(pat.Step, 14, 6));
    // The processed limits are the measured ones less the zero shift: Thmin 10 with a zero of 0.05
    // gives 9.95. A shift does not alter the step, so it is repeated unchanged.
    c.L(pad("_pd_proc_2theta_range_min", 26) + fio::write_F(pat.Thmin - zero, 14, 6));
    c.L(pad("_pd_proc_2theta_range_max", 26) + fio::write_F(pat.Thmax - zero, 14, 6));
    c.L(pad("_pd_proc_2theta_range_inc", 26) + fio::write_F(pat.Step, 14, 6));
  }
  // Profile points.
  c.L(" "), c.L("loop_"), c.L("_pd_proc_point_id");
  // One heading at most is written, and it must match the value chosen by Uni in the point loop.
  // For another Uni there is no heading, and the loop puts blanks there, so the number of values
  // per row still equals the number of headings.
  if (pat.Uni == 0) c.L("_pd_proc_2theta_corrected   ");
  if (pat.Uni == 1) c.L("_pd_proc_d_spacing ");
  if (pat.Uni == 2) c.L("_pd_proc_energy_incident  ");
  c.L("_pd_proc_intensity_total"), c.L("_pd_calc_intensity_total"), c.L("_pd_proc_intensity_bkg_calc"), c.L(" ");
  // Held to the shortest of the five arrays, so that index k is valid in each of them below.
  const int npts = std::min<int>(
      pat.NPTS, static_cast<int>(std::min({pat.TXV.size(), pat.Y.size(), pat.YC.size(), pat.BK.size(), pat.VAR.size()})));
  // Divisor that turns a time of flight into a d spacing. With dtt1 = 5000, x = 10010, a zero of
  // 10 and Zero_i = 0, the point is written at 2.0000. If the sum is 0 the spacing is written as 0
  // instead of dividing by it.
  const float dtt1 = pat.Glb[Glb_Slot::Dtt1] + pat.Dtt1_i;
  int written = 0;
  for (int j = 1; j <= npts; ++j) {
    const auto k = static_cast<std::size_t>(j - 1);
    const float x = pat.TXV[k];
    // The test uses the raw abscissa, before the zero shift. A skipped point keeps its number:
    // with point 3 of 5 excluded the identifiers are 1, 2, 4, 5 and the count written after the
    // loop is 4.
    if (pat.Nex > 0 && excluded(pat, x)) continue;
    std::string obs;
    // The deviation is the square root of VAR; the floor at 0 keeps a negative entry from giving a
    // NaN. SetNum_Std puts value and deviation into one text, which is stripped because the row
    // adds its own separating blanks.
    TELK_String_Utilities::SetNum_Std(pat.Y[k], std::sqrt(std::max(pat.VAR[k], 0.0f)), obs);
    obs = text::strip(obs);
    std::string l = fio::write_I(j, 6) + "   ";
    // The 2theta and energy values are also shifted by the zero; energy is further multiplied by
    // 1000 and gets a wider field for it.
    if (pat.Uni == 0) l += fio::write_F(x - zero, 8, 4);
    else if (pat.Uni == 1) l += fio::write_F(dtt1 != 0.0f ? (x - zero - pat.Zero_i) / dtt1 : 0.0f, 8, 4);
    else if (pat.Uni == 2) l += fio::write_F((x - zero) * 1000.0f, 15, 4);
    else l += std::string(8, ' ');
    l += "   " + obs + ' ' + fio::write_F(pat.YC[k], 18, 4) + fio::write_F(pat.BK[k], 18, 4);
    c.W(l, 132);
    ++written;
  }
  // Written after the loop because the number is known only once the excluded points have been
  // skipped.
  c.L("_pd_proc_number_of_points" + fio::write_I(written, 7));
  c.L(" ");
  // Reflections, all phases in list order.
  c.L("loop_");
  for (const char* h : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                        "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc", "_refln_phase_calc",
                        "_refln_d_spacing"})
    c.W(std::string(6, ' ') + h, 31);
  // The reflection lists may be fewer than the patterns, so the index is checked first.
  if (static_cast<std::size_t>(n) <= m.Reflections.size()) {
    const auto& rows = m.Reflections[static_cast<std::size_t>(n - 1)].Rows;
    for (const auto& r : rows) {
      const float X = r.REFS[1];
      // Both the region test and the range test apply only when the pattern has excluded regions;
      // otherwise the whole list is written.
      if (pat.Nex > 0 && (excluded(pat, X) || X < pat.Thmin - zero || X > pat.Thmax - zero)) continue;
      std::string l;
      // A phase number outside the model counts as Nvk = 0 and is not looked up. Rows with both
      // Nvk and IHKL nonzero print H_Eff with two decimals, since those indices need not be whole;
      // the others print the integer H.
      const int nvk = r.Phase >= 1 && r.Phase <= m.Phase_Count() ? m.Phase(r.Phase).Nvk : 0;
      if (nvk != 0 && r.IHKL != 0)
        for (float h : r.H_Eff) l += fio::write_F(h, 7, 2);
      else
        for (int h : r.H) l += fio::write_I(h, 4);
      // The factor turns radians into degrees, so 1.5708 is written as 90.00. The status is the
      // same letter for each row.
      l += fio::write_I(r.MLT, 3) + fio::write_I(r.Phase, 3) + "  o  " + fio::write_F(r.F2_Meas, 14, 4) +
           fio::write_F(r.FF, 14, 4) + fio::write_F(r.FHASEN * 57.29578f, 8, 2) + fio::write_F(r.REFS[3], 10, 5);
      c.L(l);
    }
  }
  c.L(" ");
  // Each of these lines starts with #, so a CIF reader passes over them whatever characters they
  // hold.
  c.W("# The following lines are used to test the character set of files sent by", 78);
  c.W("# network email or other means. They are not part of the CIF data set.", 78);
  c.W("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78);
  c.L("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  return c.o.str();
}

// Needs np no larger than the number of patterns in the model. The stats may be null or shorter
// than np; patterns without an entry are still written.
void Write_Pattern_Cif_Files(Control_File_Model& m, int np, const std::vector<Cycle_Statistics::Pattern_Statistics>* stats) {
  // File name -> its blocks, in pattern order; block names unique per file.
  std::vector<std::string> order;
  // A map sorts by name, so the list beside it keeps the order in which the files were first met.
  // Texts are gathered here first because each file is opened to be replaced, and a second opening
  // would lose the earlier blocks.
  std::map<std::string, std::string> body;
  std::map<std::string, std::set<std::string>> used;
  for (int n = 1; n <= np; ++n) {
    const auto& pat = m.Pattern(n);
    if (pat.Pat_Flag == 0 || pat.Int) continue;
    const std::string code = text::rtrim(pat.Dat_Name);
    // Patterns without a name share the file named after the job code.
    const std::string name = (code.empty() ? text::rtrim(m.Job_Code) : code) + "_prof.cif";
    std::string block = code.empty() ? "profile" : code;
    // CIF block names are compared without regard to case.
    auto& names = used[name];
    // The pattern number makes a repeated name differ: patterns 1 and 2 both called nac give the
    // blocks nac and nac_pattern2 in one file. The lower-case form is used only for comparing; the
    // block keeps its own spelling.
    if (names.count(text::lower(block))) block += "_pattern" + std::to_string(n);
    names.insert(text::lower(block));
    if (!body.count(name)) order.push_back(name);
    const Cycle_Statistics::Pattern_Statistics* st =
        stats && n <= static_cast<int>(stats->size()) ? &(*stats)[static_cast<std::size_t>(n - 1)] : nullptr;
    body[name] += Pattern_Cif_Block(m, n, block, st);
  }
  for (const auto& name : order) {
    std::string why;
    const int unit = 61;
    // A file that cannot be opened is reported and the others are still tried.
    if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
      Report_Line(m, "The profile CIF " + name + " is not written: " + why);
      continue;
    }
    *fio::unit_stream(unit) << body[name];
    // Closing can fail on its own, so it has its own report. It also frees the unit number, which
    // the next file uses again.
    if (!fio::close_unit(unit, &why)) Report_Line(m, "The profile CIF " + name + " is not written: " + why + " (the old file is kept)");
  }
}

}  // namespace Final_Outputs
