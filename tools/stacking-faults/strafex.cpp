// The main routine of strafex: input choice, reading, engine preparation,
// the mode, the end lines.
#include "tools/stacking-faults/strafex.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Strafex {

namespace {

using namespace Strafex_Control;

const char* const kUsage =
    " => Usage: strafex file.kwep | strafex file.cif number-of-layer-types layer-thickness\n";

// The file name from its first ".", "" without one.
std::string from_first_dot(const std::string& path) {
  const std::string name = platform::file_name_part(path);
  const auto dot = name.find('.');
  return dot == std::string::npos ? std::string() : text::rtrim(name.substr(dot));
}

void both(Run& run, const std::string& line) {
  *run.out << line << '\n';
  run.listing << line << '\n';
}

}  // namespace

// The file name up to its first "." (empty without one), cut before a
// "_new"; the folder is kept.
std::string Base_Name_Of(const std::string& input_file) {
  const std::string name = platform::file_name_part(input_file);
  const auto dot = name.find('.');
  std::string stem = dot == std::string::npos ? std::string() : name.substr(0, dot);
  const auto p = name.find("_new");
  if (p < stem.size()) stem = stem.substr(0, p);
  return platform::folder_part(input_file) + stem;
}

std::string Output_File(const Run& run, const std::string& ext) {
  return (run.model.Replace_Files ? run.Base_Name : run.Output_Stem) + ext;
}

int Strafex_Main(Run& run) {
  auto& out = *run.out;
  auto& e = run.engine;
  e.out = run.out;
  e.in = run.in;
  TELK_Messages::Console::Set_Console(run.out, run.in);
  const auto dir = platform::get_env("ZANDROVI");
  run.Sf_Data_File = Strafex_Engine::Sf_File_Path(dir ? text::strip(*dir) : std::string());
  e.sf_file = run.Sf_Data_File;
  Strafex_Engine::WRITE_BANNER(e);

  auto finish = [&](int status) {
    out << '\n';  // the prompt stands apart from the last line
    TELK_Messages::Console::Press_Enter_To_Finish();
    TELK_Messages::Console::Set_Console(nullptr, nullptr);
    return status;
  };

  if (const std::string bad = platform::unknown_option(run.arguments); !bad.empty()) {
    out << " => " << platform::unknown_option_line("strafex", bad) << '\n' << kUsage;
    return finish(1);
  }
  if (!run.arguments.empty()) {
    run.Input_File = run.arguments[0];
    if (from_first_dot(run.Input_File) == ".cif") {
      int n = 0;
      double t = 0;
      if (run.arguments.size() < 3 || fortran_io::read_list(run.arguments[1], {&n}).status != 0 ||
          fortran_io::read_list(run.arguments[2], {&t}).status != 0) {
        out << kUsage;
        return finish(1);
      }
      std::string error;
      if (!Template_From_CIF(run.Input_File, n, t, run.model, error)) {
        out << " => " << error << '\n';
        return finish(1);
      }
      out << " => Structure input file is read: " << run.Input_File << '\n';
      Load_Model_Into_Engine(run.model, e);
      const std::string file = platform::file_name_part(run.Input_File);
      const std::string name = platform::folder_part(run.Input_File) + file.substr(0, file.find('.')) + ".kwep";
      if (!Write_Kwep_File(run.model, name, out)) return finish(1);
      out << " => Strafex input file is written: " << name << '\n';
      return finish(0);
    }
  } else {
    out << " => Enter the complete name of the structure input file: " << std::flush;
    std::string line;
    if (!std::getline(*run.in, line)) {
      out << "\n => End of input: no file name given, nothing done\n";
      return finish(0);
    }
    run.Input_File = text::strip(line);
  }
  run.Start_Time = platform::cpu_time();
  run.Base_Name = Base_Name_Of(run.Input_File);

  // The status line and the CPU time, on the console and in the listing.
  auto end_lines = [&] {
    both(run, run.Run_Ok && run.Run_Done ? " => Strafex ended normally...." : " => Strafex was terminated abnormally!");
    const double t = (platform::cpu_time() - run.Start_Time) / 60.0;
    const int minutes = static_cast<int>(t);
    char buf[96];
    std::snprintf(buf, sizeof buf, " => Total CPU-time: %4d minutes and %8.4f seconds", minutes, (t - minutes) * 60.0);
    both(run, buf);
  };

  auto& m = run.model;
  const bool reader_ok = Read_Kwep_File(run.Input_File, m, out);
  if (!reader_ok) {
    // A named reader error ends the run at once; any other refusal goes
    // through the end lines.
    if (m.Reader_Error) {
      out << " => ERROR in " << run.Input_File << ": " << m.Reader_Message << '\n';
    } else {
      run.Run_Ok = false;
      end_lines();
    }
    return finish(1);
  }
  out << " => Structure input file read in\n";

  bool ok = true;
  Strafex_Engine::MAKE_OUT_FILENAME(e, run.Base_Name + ".kwep", run.listing_name, ".out", ok, m.Replace_Files);
  if (!ok) {
    out << " => Strafex was terminated abnormally!\n";
    return finish(1);
  }
  run.Output_Stem = run.listing_name.substr(0, run.listing_name.size() - 4);
  e.out_base_name = Output_File(run, "");
  Strafex_Engine::WRITE_BANNER(e, &run.listing);

  // A refinement needs its data before anything is calculated; the range may
  // come from the pattern.
  if (m.Run_Mode != SIMULATION) run.Run_Ok = Load_Observed_Data(m, run.observed, out);
  if (run.Run_Ok) {
    Load_Model_Into_Engine(m, e);
    run.Run_Ok = Strafex_Engine::Prepare_Engine(e, run.Input_File, &run.listing);
  }
  if (run.Run_Ok) {
    if (m.Run_Mode == SIMULATION) {
      out << " => Start simulation\n";
      switch (m.Calculation_Type) {
        case STREAK: Simulate_Streak(run); break;
        case POWDER: Simulate_Powder(run); break;
        case SADP: Simulate_Sadp(run); break;
        default: out << " => Unknown function type.\n";
      }
    } else if (m.Run_Mode == LMA) {
      Run_Refinement(run);
    } else {
      // Nothing is calculated, which is no failure of the run.
      out << " => Problems reading mode \n";
    }
    // The closing outputs follow whatever the mode did.
    Write_Closing_Outputs(run);
    run.Run_Done = true;
  }

  end_lines();
  std::string error;
  if (!platform::replace_file(run.listing_name, run.listing.str(), &error)) {
    out << " => ERROR writing " << run.listing_name << ": " << error << '\n';
    run.Run_Ok = false;
  }
  return finish(run.Run_Ok && run.Run_Done ? 0 : 1);
}

}  // namespace Strafex
