/*
 * Writes one pattern's background, or its difference curve with or without the background, as
 * chosen by Ppl values 2 to 4. Background_File_Step picks a name, opens the unit, lets
 * Write_Background_File fill the stream and reports failures to the listing and the model. The
 * names are checked against the files the run read its background from, so that an input is not
 * overwritten.
 */
#include "main/outputs/background_files.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/cycle/background.h"
#include "main/cycle/fourier_background.h"
#include "main/data/observed_data.h"
#include "main/job/job.h"
#include "main/model/job_error.h"
#include "main/outputs/final_outputs.h"
#include "platform/os.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace {

namespace fio = fortran_io;

// Ten reals a line, each G14.6 after a blank: free-format readable.
void real_lines(std::ostream& out, const std::vector<float>& v) {
  // Gathers values into l and prints it after each tenth: 25 values give lines of 10, 10 and 5. An
  // empty vector still gives one blank line.
  std::string l;
  for (std::size_t i = 0; i < v.size(); ++i) {
    l += ' ';
    fio::append_G(l, static_cast<double>(v[i]), 14, 6);
    if ((i + 1) % 10 == 0) out << l << '\n', l.clear();
  }
  if (!l.empty() || v.empty()) out << l << '\n';
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code e;
  // Finds the same file under two spellings or through a link. The error-code form does not throw;
  // a failed comparison, as for a missing file, counts as different.
  return std::filesystem::equivalent(a, b, e) && !e;
}

// The files this run read a background from.
std::vector<std::string> background_inputs(const Run_Model::Control_File_Model& m, int n) {
  const Run_Model::Pattern_Record& p = m.Pattern(n);
  std::vector<std::string> v;
  const std::string D = text::rtrim(p.Dat_Name);
  if ((std::abs(p.Nba) == 1 && p.Nba_Sign >= 0) || Fourier_Background::Fourier_Filtered(p)) {
    const std::vector<std::string> tries = Observed_Data::Background_File_Tries(m, n);
    // The first candidate is taken if it exists, otherwise the second without a test.
    v.push_back(platform::file_exists(tries[0]) ? tries[0] : tries[1]);
  }
  if (p.MORE == 2 || p.MORE == 3)
    for (int k = 1; k <= std::min(p.N_Add_Back, Run_Model::N_ADD_BACK); ++k) {
      std::string code = text::strip(p.Add_Back_File[static_cast<std::size_t>(k - 1)]);
      // A blank name stands for the data file's name and the number: data name D and k = 2 give
      // D_2.bac.
      if (code.empty()) code = D + "_" + std::to_string(k);
      v.push_back(code + ".bac");
    }
  return v;
}

bool is_input(const Run_Model::Control_File_Model& m, int n, const std::string& name) {
  for (const auto& f : background_inputs(m, n))
    if (same_file(name, f)) return true;
  return false;
}

}  // namespace

bool Write_Background_File(const Run_Model::Control_File_Model& m, std::ostream& out, int n) {
  const auto& p = m.Pattern(n);
  if (p.Ppl < 2 || p.Ppl > 4) return false;
  // The shortest array limits the count, so the point loops below stay inside all four.
  const int N = std::min<int>({p.NPTS, static_cast<int>(p.TXV.size()), static_cast<int>(p.Y.size()),
                               static_cast<int>(p.YC.size()), static_cast<int>(p.VAR.size())});
  // Both zero shifts are added here and taken off each abscissa written below.
  const float z = p.Glb[Glb_Slot::Zero] + p.Zero_i;
  const std::string dat = text::rtrim(p.Dat_Name), code = text::rtrim(m.Job_Code);
  std::vector<float> b(static_cast<std::size_t>(std::max(N, 0)));
  for (int i = 1; i <= N; ++i) b[static_cast<std::size_t>(i - 1)] = Background_Model::Background_At_Point(m, i, n);
  const auto x = [&](int i) { return p.TXV[static_cast<std::size_t>(i - 1)]; };
  const auto head = [&](const std::string& what, const std::string& name) {
    // With no points the header falls back on the pattern's limits.
    const float first = N > 0 ? x(1) : p.Thmin, last = N > 0 ? x(N) : p.Thmax;
    out << fio::write_F(first - z, 16, 6) << fio::write_F(p.Step, 16, 6) << fio::write_F(last - z, 16, 6) << what
        << name << '\n';
  };
  if (p.Ppl == 4) {
    out << "XYDATA\n";
    out << "Zero-corrected difference pattern + background of:" << code << '\n';
    out << "INTER   1.0  1.0  0" << fio::write_F(p.Step, 14, 6) << '\n';
    out << "TEMP  " << fio::write_F(p.TSAMP, 12, 4) << '\n';
    out << "2Theta/TOF/E(KeV)     Intensity         Sigma\n";
    out << std::string(45, '-') << '\n';
    for (int i = 1; i <= N; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      // YC does not contain the background, so Y - YC still includes it: Y = 120, YC = 90 and a
      // background of 20 give 30 here, but 10 for Ppl 3.
      out << fio::write_F(x(i) - z, 17, 4) << fio::write_F(p.Y[k] - p.YC[k], 14, 2)
          << fio::write_F(std::sqrt(std::max(0.0f, p.VAR[k])), 14, 2) << '\n';
    }
    return static_cast<bool>(out);
  }
  std::vector<float> v = b;
  if (p.Ppl == 3)
    for (int i = 0; i < N; ++i) {
      const auto k = static_cast<std::size_t>(i);
      v[k] = p.Y[k] - b[k] - p.YC[k];
    }
  // With a constant step the header's first, step and last values give the abscissae, so the
  // values stand alone; otherwise each line holds its own pair.
  if (p.Const_Step == 1) {
    if (p.Ppl == 2) head("  Background of: ", dat);
    else head("  Difference of: ", code);
    real_lines(out, v);
  } else {
    out << (p.Ppl == 2 ? "!  Background of: " + dat : "!  Difference pattern for : " + code) << '\n';
    for (int i = 1; i <= N; ++i)
      out << fio::write_F(x(i) - z, 14, 4) << fio::write_F(v[static_cast<std::size_t>(i - 1)], 14, 4) << '\n';
  }
  return static_cast<bool>(out);
}

// Adds _out when the usual name is one of this run's background inputs.
std::string Background_File_Name(const Refinement_Job::Job& job, const Run_Model::Control_File_Model& m, int n) {
  const std::string first = text::rtrim(m.Job_Code) + Refinement_Job::Pattern_Suffix(job, n);
  if (!is_input(m, n, first + ".bac")) return first + ".bac";
  return first + "_out.bac";
}

void Background_File_Step(Refinement_Job::Job& job, Run_Model::Control_File_Model& m, int n) {
  const auto& p = m.Pattern(n);
  // Tested before opening, so that no empty file is made for other Ppl values.
  if (p.Ppl < 2 || p.Ppl > 4) return;
  constexpr int unit = 12;
  const std::string plain = text::rtrim(m.Job_Code) + Refinement_Job::Pattern_Suffix(job, n) + ".bac";
  std::string name = Background_File_Name(job, m, n), why;
  const bool renamed = name != plain;
  bool open = fio::open_unit(unit, name, fio::UnitMode::Replace, &why);
  if (!open) {
    // The data-file name is the second choice, never a background input.
    const std::string second = text::rtrim(p.Dat_Name) + ".bac";
    // On success name takes the second choice, so later messages refer to the file really opened.
    if (!is_input(m, n, second) && fio::open_unit(unit, second, fio::UnitMode::Replace)) open = true, name = second;
  }
  if (!open) {
    Report_Line(m, " => Error opening a BAC-file: " + name);
    Run_Model::Set_Main_Error(m, " => Error opening a BAC-file: " + name);
    return;
  }
  // The renaming notice is skipped when the output went to the data-file name instead.
  if (renamed && name != text::rtrim(p.Dat_Name) + ".bac")
    Report_Line(m, "The file " + name + " is written in place of " + plain + ": the run read its background from " +
                       plain);
  std::ostream* out = fio::unit_stream(unit);
  const bool ok = out && Write_Background_File(m, *out, n);
  // close_unit stands first in the condition so that the unit is closed even when writing failed.
  if (!fio::close_unit(unit, &why) || !ok) {
    Report_Line(m, "The file " + name + " is not written: " + (why.empty() ? std::string("write error") : why) +
                       " (the old file is kept)");
    Run_Model::Set_Main_Error(m, " The file " + name + " is not written");
  }
}

}  // namespace Final_Outputs
