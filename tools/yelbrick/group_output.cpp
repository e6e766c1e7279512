// Grouping of the numors of a command and the pattern files written from
// each group.
#include <algorithm>
#include <cmath>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/yelbrick/yelbrick.h"

namespace TELK_Yelbrick {

namespace ID = TELK_Instrument_Data;
namespace PF = TELK_Pattern_Files;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// Fixed width with leading zeros, as Fortran's I6.6: 1234 becomes 001234.
std::string six(int n) { return write_I(n, 6, 6); }

// The group of each numor and the number of groups; false when the
// program has ended (numors outside every temperature window, no group).
template <class Numor>
bool group_numors(Retrieval_Run& run, const std::vector<Numor>& num, int k, std::vector<int>& group, int& ngroups) {
  // Groups are numbered from 1 and 0 means "in no group". The options are tried in order: no
  // adding, blocks of add_count, everything in one, then temperature windows. On a false return
  // run.finish has already been called, so the caller only has to leave.
  auto& o = run.opt;
  group.assign(static_cast<std::size_t>(k), 0);
  std::vector<float> temperature(static_cast<std::size_t>(k), 0.0f);
  ngroups = 0;
  if (!o.add) {
    for (int i = 0; i < k; ++i) group[static_cast<std::size_t>(i)] = i + 1;
    ngroups = k;
  } else if (o.add_count >= 1) {
    // Integer division fills the blocks in order. Seven numors in blocks of 3 get 1,1,1,2,2,2,3,
    // but ngroups is 7 / 3 = 2, so the seventh lies beyond the last group written.
    for (int i = 0; i < k; ++i) group[static_cast<std::size_t>(i)] = 1 + i / o.add_count;
    ngroups = k / o.add_count;
    run.note(" => Number of files to be created by adding: " + write_I(o.add_count, 6) + " numors at a time:" +
             write_I(ngroups, 6));
    // Starts at the first numor after the complete blocks, index 6 in a run of seven by threes.
    for (int i = ngroups * o.add_count; i < k; ++i)
      run.note(" => Numor " + six(num[static_cast<std::size_t>(i)].Numor) +
               " is not written: it belongs to an incomplete block of " + std::to_string(o.add_count));
  } else if (o.add_dtemp <= 0.0f) {
    std::fill(group.begin(), group.end(), 1);
    ngroups = 1;
    run.note(" => All Numors have been added in a single file");
  } else {
    const float dT = o.add_dtemp;
    run.note("");
    run.note(" => Adding numors by dT range: " + write_F(dT, 8, 4) + " K");
    run.note("");
    // Reads the first numor unconditionally, so this branch needs k to be at least 1.
    float tmin = num[0].Conditions[2], tmax = tmin;
    for (int i = 0; i < k; ++i) {
      tmin = std::min(tmin, num[static_cast<std::size_t>(i)].Conditions[2]);
      tmax = std::max(tmax, num[static_cast<std::size_t>(i)].Conditions[2]);
    }
    // Open windows |T - c| < dT: a temperature exactly on an edge is in none.
    int g = 1;
    // Centres lie 2 dT apart, starting at the lowest temperature. For 10 to 13 K and dT = 1 they
    // are 10 and 12; 14 is refused because 15 < 15 fails. So 10.5 falls in the first window and
    // 12.5 in the second, while 11 and 13 sit on edges and stay in group 0.
    for (int w = 0;; ++w) {
      const float c = tmin + 2.0f * static_cast<float>(w) * dT;
      if (!(c + dT < tmax + 2.0f * dT)) break;
      bool took = false;
      for (int i = 0; i < k; ++i) {
        const float T = num[static_cast<std::size_t>(i)].Conditions[2];
        if (std::fabs(T - c) < dT) {
          group[static_cast<std::size_t>(i)] = g;
          temperature[static_cast<std::size_t>(i)] = T;
          took = true;
        }
      }
      // The number advances only when a window took something, which keeps groups free of gaps: 10
      // K and 16 K with dT = 1 become groups 1 and 2 in spite of the empty windows between.
      if (took) ++g;
    }
    // g is the next free number, so the count is one less.
    ngroups = g - 1;
    for (int i = 0; i < k; ++i)
      run.note("      Numor: " + six(num[static_cast<std::size_t>(i)].Numor) + "  Interval: " +
               write_I(group[static_cast<std::size_t>(i)], 5) + " Temperature(K): " +
               write_F(temperature[static_cast<std::size_t>(i)], 8, 3));
    // One numor left over stops the whole command, even if the other groups are complete; the list
    // shows it with interval 0.
    if (std::count(group.begin(), group.end(), 0) > 0) {
      run.error("Some Numors weren't selected to be added in a particular range");
      run.note("");
      run.note(" => WARNING! Some Numors weren't selected to be added in a particular range (check the following list!)");
      for (int i = 0; i < k; ++i)
        run.both("    Numor: " + six(num[static_cast<std::size_t>(i)].Numor) + "  Interval: " +
                 write_I(group[static_cast<std::size_t>(i)], 5));
      run.finish(1);
      return false;
    }
  }
  // Happens when there are fewer numors than one block needs, such as 2 numors with add_count 3.
  if (ngroups == 0) {
    run.error("No complete block of " + std::to_string(o.add_count) + " numors among the " + std::to_string(k) +
              " read: no file written");
    run.finish(1);
    return false;
  }
  const std::string cpu = " => CPU-time for copying-reading data: " +
                          write_F(platform::cpu_time() - run.t_command, 8, 2) + " seconds";
  run.say(cpu);
  run.note("");
  run.note(cpu);
  run.note("");
  return true;
}

// The numors of one group added into pat in the way of the instrument's
// kind; failure through the instrument-data error state.
void add_group(Retrieval_Run& run, Instrument_Kind kind, const std::vector<ID::Powder_Numor_Type>& num, int k,
               const std::vector<bool>& active, PF::Diffraction_Pattern& pat, const ID::Calibration_Detector_Type* cal) {
  const auto& o = run.opt;
  // Monitor (positive) or time (negative) normalisation for every kind.
  const float norm = o.norm_signed;
  // This kind has its own integration and returns here, so none of the Add_Options below apply to
  // it.
  if (kind == Instrument_Kind::vertical_cells) {
    if (cal) Write_Calibration_Image(run, *cal);
    Integrate_2D_Powder_Detector(run, num, k, active, o.excl_det, pat, o.norm_value > 0.01f ? &norm : nullptr,
                                 &o.vert_percent, cal);
    return;
  }
  ID::Add_Options add;
  // At 0.01 or less no normalisation is passed. The size is tested on norm_value, while the signed
  // value is what is handed over.
  if (o.norm_value > 0.01f) add.Norm = &norm;
  add.Cal = cal;
  const int bank = o.det_number;
  // A single detector is chosen only for this kind and a positive number; otherwise Bank keeps its
  // default.
  if (kind == Instrument_Kind::scan_detectors && bank > 0) add.Bank = &bank;
  // The two uses of a calibration exclude each other: with cal_angles set, permute_alphas has no
  // effect.
  if (kind == Instrument_Kind::banana && cal) {
    add.Use_Cal_Positions = o.cal_angles;
    add.Use_Cal_Order = !o.cal_angles && o.permute_alphas;
  }
  ID::Add_Numors(num, k, active, pat, add);
}

// The kind of the run's instrument, from its first six letters.
Instrument_Kind instrument_kind(const Retrieval_Run& run) {
  // The map is searched with the stripped, upper-case name cut to six letters, so its keys must
  // have that form. A name that is not found gives unknown, which the callers treat as an error.
  const auto it = run.instruments.find(text::upper(text::strip(run.opt.instrument)).substr(0, 6));
  return it == run.instruments.end() ? Instrument_Kind::unknown : it->second.kind;
}

}  // namespace

// Writes one pattern file per group of powder numors. A group that cannot be added or written is
// counted in files_failed and the loop goes on, whereas a grouping failure or an unknown
// instrument ends the command before any pattern is written.
void Group_And_Write(Retrieval_Run& run, std::vector<ID::Powder_Numor_Type>& num, int k) {
  auto& o = run.opt;
  std::vector<int> group;
  int ngroups = 0;
  if (!group_numors(run, num, k, group, ngroups)) return;

  const Instrument_Kind kind = instrument_kind(run);
  if (kind == Instrument_Kind::unknown) {
    // Nothing is written: the run must not end as a success.
    TELK_Messages::Console::Info_Message("Not yet implemented (instrument " + text::strip(o.instrument) + ")", &run.con);
    run.finish(1);
    return;
  }

  const std::string code = text::strip(o.code);
  std::vector<std::string> buffer;
  // From six groups on, the file names are also collected in a list. It is announced here but
  // written only after the loop.
  const bool with_buffer = ngroups >= 6;
  if (with_buffer) {
    run.note("");
    run.note(" => The buffer file: " + code + ".buf  has been created");
    run.note("");
  }
  std::string previous_label;
  // One flag per numor, reset for each group; this is how add_group learns which of the k numors
  // to take.
  std::vector<bool> active(static_cast<std::size_t>(k), false);
  PF::Diffraction_Pattern pat;
  for (int g = 1; g <= ngroups; ++g) {
    // The first member of the group stands for it: its numor and temperature go into the label.
    int first = -1;
    for (int i = 0; i < k; ++i) {
      active[static_cast<std::size_t>(i)] = group[static_cast<std::size_t>(i)] == g;
      if (first < 0 && active[static_cast<std::size_t>(i)]) first = i;
    }
    if (first < 0) continue;
    const auto& head = num[static_cast<std::size_t>(first)];
    std::string label;
    if (o.temp_label) {
      label = code + "_" + six(head.Numor) + "_" + write_F(head.Conditions[2], 6, 1) + "K";
      // Keeps the decimal point out of the name, and packing then removes the padding: numor 1234
      // at 12.34 K gives code_001234_12p3K. The extension is added later, so its own dot is not
      // touched.
      if (const auto dot = label.find('.'); dot != std::string::npos) label[dot] = 'p';
      label = text::rtrim(TELK_String_Utilities::Pack_String(label));
      if (label == previous_label) label += "p";
      previous_label = label;
    } else if (!o.add) {
      label = code + "_" + six(head.Numor);
    } else {
      // Added files are named by group number, since they hold several numors.
      label = code + "_" + write_I(g, 4, 4);
    }
    if (o.det_number > 0) label += "_Det_" + write_I(o.det_number, 3, 3);
    label += o.out_format == 1 ? ".xys" : ".dat";

    ID::Calibration_Detector_Type cal;
    bool cal_loaded = false;
    if (!text::strip(o.cal_file).empty()) {
      // The tube-pair calibration is read under its own site word.
      ID::Read_Calibration_File(o.cal_file,
                                kind == Instrument_Kind::vertical_cells ? ID::Instrm_Word("CAL_TUBES") : o.instrument,
                                cal);
      if (ID::Err_Instrument_Data) {
        run.error(ID::Err_Instrument_Data_Mess);
      } else {
        // Set only after a clean read; otherwise add_group receives a null pointer in place of the
        // calibration.
        cal_loaded = true;
        if (kind == Instrument_Kind::banana) {
          run.say(" => Calibration file: " + text::strip(o.cal_file));
          run.note("");
          run.note(" => Calibration file: " + text::strip(o.cal_file));
        }
      }
    }
    add_group(run, kind, num, k, active, pat, cal_loaded ? &cal : nullptr);
    // The pattern is not usable after a failed addition, so neither the shift nor the writing is
    // reached and the label stays out of the buffer list.
    if (ID::Err_Instrument_Data) {
      run.error(ID::Err_Instrument_Data_Mess + " (file " + label + " not written)");
      ++run.files_failed;
      continue;
    }
    run.both(" => Writing file: " + label);
    if (with_buffer) buffer.push_back(label);
    // The points and both limits move together, and before the limits are used below, so the range
    // written matches the shifted data.
    for (int i = 0; i < pat.npts; ++i) pat.x[static_cast<std::size_t>(i)] += o.zero_shift;
    pat.x_min += o.zero_shift;
    pat.x_max += o.zero_shift;
    // Limits not given are those of the shifted pattern.
    if (!o.xmin_given) o.xmin = pat.x_min;
    if (!o.xmax_given) o.xmax = pat.x_max;
    switch (o.out_format) {
      case 0: PF::Write_Pattern_Free(label, pat, &o.excl_cell, o.xmin, o.xmax); break;
      case 2: PF::Write_Pattern_FL2(label, pat, &o.excl_cell, o.xmin, o.xmax); break;
      // Format 1 comes here, as does any value other than 0 and 2.
      default: PF::Write_Pattern_XYSigma(label, pat, &o.excl_cell, o.xmin, o.xmax); break;
    }
    if (PF::ERR_Patt) {
      run.error(PF::ERR_Patt_Mess);
      ++run.files_failed;
    }
  }
  if (with_buffer) {
    std::string text;
    for (const auto& l : buffer) text += l + "\n";
    std::string err;
    // A failure here is reported but does not add to files_failed, which counts pattern files.
    if (!platform::replace_file(code + ".buf", text, &err)) run.error("The buffer file " + code + ".buf: " + err);
  }
}

// The single-crystal overload ends in one volume instead of a file per group. The grouping still
// runs, for its notes and because it can stop the command, but the group numbers are not used
// afterwards.
void Group_And_Write(Retrieval_Run& run, std::vector<ID::SXTAL_Numor_Type>& num, int k) {
  auto& o = run.opt;
  std::vector<int> group;
  int ngroups = 0;
  if (!group_numors(run, num, k, group, ngroups)) return;
  const Instrument_Kind kind = instrument_kind(run);
  if (kind != Instrument_Kind::single_crystal_small && kind != Instrument_Kind::single_crystal_large) {
    TELK_Messages::Console::Info_Message("Not yet implemented (instrument " + text::strip(o.instrument) + ")", &run.con);
    run.finish(1);
    return;
  }
  // The volume takes every numor of the command.
  run.say(" => Now we have to construct I(qh,qk,ql)");
  // The first numor supplies wavelength and orientation for the whole volume, unless the options
  // bring their own.
  const auto& head = num[0];
  // The wavelength from the file needs both flags; with only the matrix read, the numor's
  // wavelength is combined with the file's matrix.
  const float wave = o.ub_from_file && o.ub_wavelength_read ? o.ub_wavelength : head.Wave;
  // Clears the shared error state so that the test below speaks of this orientation alone.
  ID::Init_Err_Instrument_Data();
  ID::Set_Instrm_Orientation(wave, o.ub_from_file ? o.ub_matrix : head.UB);
  if (ID::Err_Instrument_Data) {
    run.error(ID::Err_Instrument_Data_Mess + " (numor " + six(head.Numor) + "): no volume written");
    run.finish(1);
    return;
  }
  // Only the two single-crystal kinds get past the check above, so the else branch means the large
  // detector.
  if (kind == Instrument_Kind::single_crystal_small)
    TELK_Diffractometer_Geometry::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  else
    TELK_Diffractometer_Geometry::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  // Comes last, once the orientation has been accepted and the detector geometry set.
  Build_HKL_Volume(run, num, k);
}

}  // namespace TELK_Yelbrick
