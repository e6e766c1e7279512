// The run of yelbrick: program start and end, the instruction file, and the
// numors of one command found, unpacked and read.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/yelbrick/yelbrick.h"

namespace TELK_Yelbrick {

namespace ID = TELK_Instrument_Data;
using fortran_io::write_F;
using fortran_io::write_I;

// Both streams are held by reference, so they must outlive the run.
Retrieval_Run::Retrieval_Run(std::ostream& console, std::istream& keyboard) : con(console), in(keyboard) {}

void Retrieval_Run::say(const std::string& line) { con << line << '\n'; }
void Retrieval_Run::note(const std::string& line) {
  // A log stream in a failed state, as after an open that did not succeed, drops the line and the
  // run goes on without a log.
  if (log) log << line << '\n';
}
void Retrieval_Run::both(const std::string& line) {
  say(line);
  note(line);
}
void Retrieval_Run::error(const std::string& message) {
  TELK_Messages::Console::Error_Message(message, &con);
  note(" => Message Error: " + text::rtrim(message));
}
// Ends the run by setting a flag, not by leaving: callers must return or break themselves and test
// ended after any call that may come here. Both streams are flushed before the wait for Enter, so
// that the output is complete while the program pauses. A second call would overwrite the status
// of the first.
void Retrieval_Run::finish(int exit_status) {
  con.flush();
  if (log) log.flush();
  TELK_Messages::Console::Press_Enter_To_Finish();
  status = exit_status;
  ended = true;
}

namespace {

// Pads with zeros to six digits, as the Fortran format I6.6 does: 1250 gives "001250". The result
// serves as the file name of a numor as well as in headings.
std::string six(int n) { return write_I(n, 6, 6); }

std::string a_fit(const std::string& s, std::size_t n) { return text::fit(s, n); }

// A compressed numor (".Z" or ".gz") decoded into a scratch file unique to
// the instrument and the numor; blank with a message when none could be.
std::string unpack_numor(Retrieval_Run& run, const std::string& path, const std::string& name, std::string& scratch) {
  // From here on scratch is non-blank only when a file was unpacked there, which the caller then
  // has to delete.
  scratch.clear();
  std::string packed;
  // With both packed forms present the ".Z" one is taken, since the search stops at the first hit.
  for (const char* ext : {".Z", ".gz"})
    if (platform::file_exists(path + ext)) {
      packed = path + ext;
      break;
    }
  // Blank tells the caller that there is no packed file either, and the caller reports the missing
  // numor. The "!" returned further down means that the message is already out, so that one numor
  // does not give two errors.
  if (packed.empty()) return {};
  std::ifstream f(packed, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string out, message;
  // An open that failed leaves the stream failed and the buffer empty. The message set here keeps
  // that empty buffer away from the decoder.
  if (!f.eof() && f.fail()) message = "cannot be read";
  if (message.empty() && !ID::Decompress_Numor_Data(bytes, out, message)) {
    run.error("The Numor " + packed + " cannot be unpacked: " + message);
    return "!";
  }
  if (!message.empty()) {
    run.error("The Numor " + packed + " " + message);
    return "!";
  }
  // Scratch_Dir is read on the next line, so this call has to come first.
  ID::Set_Scratch_Directory();
  scratch = ID::Scratch_Dir + "yelbrick_" + text::lower(text::strip(run.opt.instrument)) + "_" + name;
  std::string err;
  if (!platform::replace_file(scratch, out, &err)) {
    run.error("The Numor " + packed + " cannot be unpacked into " + scratch + ": " + err);
    scratch.clear();
    return "!";
  }
  return scratch;
}

// The numor type selects the reader at compile time; a type other than the powder one goes to the
// single crystal reader. Success is taken from the library's global error flag, so the result must
// be used before another library call can change it.
template <class Numor>
bool read_numor(const std::string& path, const std::string& instrm, Numor& num, bool header_only) {
  if constexpr (std::is_same_v<Numor, ID::Powder_Numor_Type>)
    ID::Read_Powder_Numor(path, instrm, num, header_only);
  else
    ID::Read_SXTAL_Numor(path, instrm, num, header_only);
  return !ID::Err_Instrument_Data;
}

// A numor that failed to read gets number, title and header alone, without the numeric columns.
// Conditions 0, 1 and 2 stand under Tset, Treg and Tsample of the heading in read_numors, so the
// widths here and the heading there have to change together.
std::string info_line(const ID::Powder_Numor_Type& n, bool ok) {
  std::string l = write_I(n.Numor, 8) + "  " + a_fit(n.Title, 32) + "  " + a_fit(n.Header, 32);
  if (!ok) return l;
  return l + write_F(n.Time, 8, 2) + write_F(n.Monitor, 12, 1) + write_F(n.Conditions[0], 8, 2) +
         write_F(n.Conditions[1], 8, 2) + write_F(n.Conditions[2], 8, 2) + write_F(n.Wave, 12, 5);
}

std::string info_line(const ID::SXTAL_Numor_Type& n, bool ok) {
  std::string l = write_I(n.Numor, 8) + "  " + a_fit(n.Title, 32) + "  " + a_fit(n.Header, 32);
  if (!ok) return l;
  // The three values of Hmin, then the three of Hmax, in the order of the heading.
  for (const auto* h : {&n.Hmin, &n.Hmax}) {
    for (float x : *h) l += write_F(x, 8, 2);
    l += "  ";
  }
  for (int i = 0; i < 3; ++i) l += write_F(n.Conditions[static_cast<std::size_t>(i)], 8, 2);
  return l + "  " + write_F(n.Wave, 12, 5);
}

// Walks once from the lowest to the highest number of all blocks and keeps what lies in one of
// them, so a numor in two overlapping blocks is read once. The step counts from the lowest number,
// not from the start of each block: blocks 100-102 and 111-112 with step 2 give 100, 102 and 112.
// A numor that cannot be read is reported and passed over, and k stays equal to the size of the
// list.
template <class Numor>
void read_numors(Retrieval_Run& run, std::vector<Numor>& list, int& k) {
  auto& o = run.opt;
  int first = o.num_first[0], last = o.num_last[0];
  for (int j = 0; j < o.n_blocks; ++j) {
    first = std::min({first, o.num_first[static_cast<std::size_t>(j)], o.num_last[static_cast<std::size_t>(j)]});
    last = std::max({last, o.num_first[static_cast<std::size_t>(j)], o.num_last[static_cast<std::size_t>(j)]});
  }
  const std::string instrm = text::upper(text::strip(o.instrument));
  const std::string inf_name = "info_data_" + text::strip(o.instrument) + ".inf";
  std::vector<std::string> inf;
  if (o.info_only) {
    run.note(" => Information file: " + inf_name);
    if (o.year_cycle) {
      inf.push_back("  INFORMATION ABOUT NUMORS " + six(first) + " TO " + six(last) + " OF CYCLE" + six(o.cycle) +
                    " AND YEAR " + six(o.year) + " FROM " + instrm);
      inf.push_back("  ===================================================================");
    } else {
      inf.push_back("  INFORMATION ABOUT NUMORS " + six(first) + " TO " + six(last) + " FROM " + instrm);
      inf.push_back("  ==============================================================");
    }
    inf.push_back(" ");
    const std::string head =
        o.powder ? "   Numor             Title                          Header                  Time(sec.)  Monitor    "
                   "Tset    Treg  Tsample  Wavelength"
                 : "   Numor          Title                                  Header                 Hmin    Kmin    "
                   "Lmin      Hmax    Kmax    Lmax      Tset    Treg  Tsample   Wavelength";
    inf.push_back(head);
    run.say(head);
  }
  list.clear();
  k = 0;
  for (int n = first; n <= last; n += o.num_step) {
    bool inside = false;
    for (int j = 0; j < o.n_blocks; ++j)
      inside = inside || (n >= o.num_first[static_cast<std::size_t>(j)] && n <= o.num_last[static_cast<std::size_t>(j)]);
    if (!inside) continue;
    // With modulus 3 the numors 1200, 1203, 1206 and so on are left out. The test for a positive
    // modulus also keeps the remainder from dividing by zero.
    if (o.skip_multiples && o.skip_modulus > 0 && n % o.skip_modulus == 0) continue;
    const std::string name = six(n);
    std::string path = o.data_dir + name, scratch;
    if (!platform::file_exists(path)) {
      const std::string p = unpack_numor(run, path, name, scratch);
      if (p.empty()) {
        run.error("The Numor " + path + " doesn't exist");
        continue;
      }
      if (p == "!") continue;
      path = p;
    }
    Numor num;
    // The scratch file is registered before the read and released after the deletion, so it stays
    // registered for as long as it is in use. A slot of -1 means that nothing was unpacked.
    const int slot = scratch.empty() ? -1 : platform::register_temp_file(scratch);
    const bool ok = read_numor(path, instrm, num, o.info_only);
    if (!scratch.empty()) {
      platform::delete_file(scratch);
      if (slot >= 0) platform::release_temp_file(slot);
    }
    if (o.info_only) {
      const std::string l = info_line(num, ok);
      inf.push_back(l);
      run.say(l);
    }
    if (!ok) {
      run.error(ID::Err_Instrument_Data_Mess);
      continue;
    }
    list.push_back(std::move(num));
    ++k;
  }
  // An information run ends here with finish, so Run_Command goes no further and later lines of an
  // instruction file are not processed.
  if (o.info_only) {
    std::string text;
    for (const auto& l : inf) text += l + "\n";
    std::string err;
    if (!platform::replace_file(inf_name, text, &err)) {
      run.error("The information file " + inf_name + " cannot be written: " + err);
      run.finish(1);
      return;
    }
    run.say(" => The information about read Numors are in file: " + inf_name);
    run.finish(0);
  }
}

}  // namespace

void Run_Command(Retrieval_Run& run) {
  auto& o = run.opt;
  if (o.powder) {
    std::vector<ID::Powder_Numor_Type> list;
    int k = 0;
    read_numors(run, list, k);
    // This test must come before the one on k: an information run that read no numor has already
    // finished with status 0, and the branch below would finish it again with 1.
    if (run.ended) return;
    run.note(" => Allocated arrays for: " + write_I(k, 6) + " numors");
    if (k == 0) {
      run.error("No numor of the command could be read");
      run.finish(1);
      return;
    }
    Group_And_Write(run, list, k);
  } else {
    std::vector<ID::SXTAL_Numor_Type> list;
    int k = 0;
    read_numors(run, list, k);
    if (run.ended) return;
    run.note(" => Allocated arrays for: " + write_I(k, 6) + " numors");
    if (k == 0) {
      run.error("No numor of the command could be read");
      run.finish(1);
      return;
    }
    Group_And_Write(run, list, k);
  }
}

namespace {

// One command from the instruction file; blank at its end.
std::string next_command(Retrieval_Run& run, bool& failed) {
  failed = false;
  std::string cmd;
  for (std::string line; ;) {
    // Running out of lines is a failure only when no command has been carried out yet; after that
    // it is the normal end.
    if (!std::getline(run.instr, line)) {
      if (run.commands_done == 0) failed = true;
      return {};
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = text::ltrim(line, " \t");
    // A line that starts with "!" or "#" gives a blank command, which the caller takes as the end
    // of the instructions.
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) return {};
    const auto amp = line.find('&');
    // An "&" continues the command on the next line, and the text behind it is ignored. "-ins PL2
    // &" followed by "-num 5" gives "-ins PL2 -num 5".
    cmd = text::ltrim(text::rtrim(cmd) + " " + text::strip(amp == std::string::npos ? line : line.substr(0, amp)));
    if (amp == std::string::npos) return text::strip(cmd);
  }
}

void program_end(Retrieval_Run& run) {
  const double t = platform::cpu_time() - run.t_start;
  run.say("");
  if (run.files_failed > 0) {
    run.both(" => Program Yelbrick finished with errors: " + std::to_string(run.files_failed) +
             " output file(s) not written, look at the file: yelbrick.log for details");
  } else {
    run.say(" => Program Yelbrick finished normally, look at the file: yelbrick.log for details");
    run.note("");
    run.note(" => Program Yelbrick finished normally");
  }
  run.say(" => Total CPU-time: " + write_F(t, 8, 2) + " seconds");
  run.note(" => Total CPU-time: " + write_F(t, 8, 2) + " seconds");
  run.finish(run.files_failed > 0 ? 1 : 0);
}

}  // namespace

int Run_Yelbrick(const std::vector<std::string>& args, std::ostream& console, std::istream& keyboard) {
  // The message library now points at the caller's streams, so each return below resets it to
  // null; otherwise it would keep pointers to streams that may no longer exist.
  TELK_Messages::Console::Set_Console(&console, &keyboard);
  Retrieval_Run run(console, keyboard);
  run.instruments = Load_Instrument_Kinds();
  std::string text;
  for (const auto& a : args) {
    // An argument with a blank gets its quotes back, since the shell has removed them and the
    // option reader works on one joined text. One that already holds a quote is passed on as it
    // is.
    const bool quote = a.find(' ') != std::string::npos && a.find('"') == std::string::npos;
    text += (text.empty() ? "" : " ") + (quote ? "\"" + a + "\"" : a);
  }
  text = text::strip(text);
  if (text.empty()) {
    Write_Help(run);
    run.finish(0);
    TELK_Messages::Console::Set_Console(nullptr, nullptr);
    return 0;
  }
  // A word that is no option is refused before the log is opened.
  std::vector<std::string> words;
  // Arguments are split again at blanks, as one argument may carry several words, and lowered
  // before the comparison with the known options.
  for (const auto& a : args) {
    std::istringstream in(a);
    for (std::string w; in >> w;) words.push_back(text::lower(w));
  }
  if (const std::string bad = platform::unknown_option(words, Option_Words()); !bad.empty()) {
    std::string known;
    for (const auto& w : Option_Words()) known += " " + w;
    run.error(" Command line: " + bad + " is not an option (the options are" + known + ")");
    run.finish(1);
    TELK_Messages::Console::Set_Console(nullptr, nullptr);
    return 1;
  }
  run.t_start = platform::cpu_time();
  // Text from the first ">" on is cut off: "-num 5 > out.txt" leaves "-num 5".
  if (const auto gt = text.find('>'); gt != std::string::npos) text = text::strip(text.substr(0, gt));
  if (text.find("-fil") != std::string::npos) {
    run.from_file = true;
    // The name comes from the second argument and not from the joined text, so the expected form
    // is -fil followed by the name, which may contain blanks.
    run.opt.instr_file = args.size() >= 2 ? text::strip(args[1]) : std::string();
    if (run.opt.instr_file.empty()) {
      run.say(" Need the name of the file for Instructions!!");
      run.finish(1);
    } else if (!platform::file_exists(run.opt.instr_file)) {
      run.say(" File with instructions to run the program not found!");
      run.finish(1);
    } else {
      run.instr.open(run.opt.instr_file);
      if (!run.instr) {
        run.say(" Problems when try to open the file with instructions to run the program!");
        run.finish(1);
      }
    }
    if (run.ended) {
      TELK_Messages::Console::Set_Console(nullptr, nullptr);
      return run.status;
    }
  }
  // Opening empties the log of an earlier run. The checks above return before this point and leave
  // that log as it was.
  run.log.open(run.log_name, std::ios::trunc);
  run.say("");
  run.say(" => PROGRAM  Yelbric running ... ");
  run.say("");
  run.note(" --------------------------------------------- ");
  run.note("               PROGRAM  Yelbrick               ");
  run.note("    Data retrieval for the diffractometers     ");
  run.note("              Version 1.0 (2026)               ");
  run.note(" --------------------------------------------- ");
  run.note(" => Provided arguments in the command line: ");
  run.note("   " + text);
  // A command line makes one pass, closed by program_end; an instruction file makes one pass for
  // each command until a blank one comes back. An option error ends the whole run with status 1,
  // also in the middle of a file.
  while (!run.ended) {
    std::string cmd = text;
    if (run.from_file) {
      bool failed = false;
      cmd = next_command(run, failed);
      if (failed) {
        run.say(" Problems reading the instructions to run the program!");
        run.finish(1);
        break;
      }
      if (cmd.empty()) {
        run.say(" => Number of processed lines: " + write_I(run.commands_done, 2));
        run.say(" => No more lines in " + run.opt.instr_file + " to process");
        program_end(run);
        break;
      }
    }
    run.note(" => Final command line: ");
    run.note("   " + cmd);
    run.t_command = platform::cpu_time();
    if (Read_Options(run, cmd) != 0) {
      Write_Help(run);
      run.say(" => The input cmdline was: " + cmd);
      run.finish(1);
      break;
    }
    Run_Command(run);
    if (run.ended) break;
    // Counted only after the command came through, as next_command relies on this number to tell
    // an unusable file from a finished one.
    ++run.commands_done;
    if (!run.from_file) program_end(run);
  }
  TELK_Messages::Console::Set_Console(nullptr, nullptr);
  return run.status;
}

}  // namespace TELK_Yelbrick
