// The option reader of yelbrick, its help screen and the instrument table.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/yelbrick/options_steps.h"
#include "tools/yelbrick/yelbrick.h"

namespace TELK_Yelbrick {

namespace su = TELK_String_Utilities;

namespace {

// Turns the command text into the fields of run.opt, and supplies the instrument table and the
// help screen. Read_Options resets the options, has Option_Segments cut the text at its option
// dashes, and gives the segments in turn to read_one_option, which passes the word and its numbers
// to the handler for that group. Handlers return 0 to go on and 1 to stop, and the first 1 ends
// the reading; check_required_options runs last. The -ins handler looks the name up in
// run.instruments, so that table has to be loaded before the options are read.
constexpr int kMaxWords = 50;
// Limit on the numbers after one option; read_one_option reports anything above it as an error.
constexpr int kMaxNumbers = 100;

// The numbers of a text: their count, -1 when a word is no number, -2 when
// there are more than kMaxNumbers.
int numbers_of(const std::string& text, std::vector<float>& v, std::vector<int>& iv) {
  // One slot beyond the limit lets a count of 101 be told from a full 100. Both vectors are
  // zero-filled at this fixed length, so a caller may index the first elements whatever the count
  // turns out to be.
  v.assign(kMaxNumbers + 1, 0.0f);
  iv.assign(kMaxNumbers + 1, 0);
  int n = 0;
  su::GETNUM(text, std::span<float>(v), std::span<int>(iv), n);
  // The kind of failure is known only from the message text, so this search depends on the wording
  // "More numbers" in the string library.
  if (su::Err_String) return su::Err_String_Message.find("More numbers") != std::string::npos ? -2 : -1;
  if (n > kMaxNumbers) return -2;
  return n;
}

// Takes off one quote at each end, matched or not, and the blanks outside and inside them. Blanks
// within the name stay, which is how a folder with a space in it can be given.
std::string unquote(const std::string& s) {
  std::string t = text::strip(s);
  if (!t.empty() && t.front() == '"') t.erase(0, 1);
  if (!t.empty() && t.back() == '"') t.pop_back();
  return text::strip(t);
}

// Used only when the instrument file yields no valid entry; the two sources are never merged.
const char* const kBuiltInKinds[][2] = {
    {"PL1", "detector_bank"}, {"PL2", "banana"},  {"PL3", "vertical_cells"},      {"PL4", "scan_detectors"},
    {"PL5", "banana"},        {"SL1", "single_crystal_small"}, {"SL2", "single_crystal_small"},
    {"SL3", "single_crystal_small"}, {"SL4", "single_crystal_large"}};

}  // namespace

// Ignores case. An unrecognised word gives unknown, which Load_Instrument_Kinds uses to drop the
// entry.
Instrument_Kind Kind_From_Word(const std::string& word) {
  const std::string w = text::lower(word);
  if (w == "banana") return Instrument_Kind::banana;
  if (w == "detector_bank") return Instrument_Kind::detector_bank;
  if (w == "vertical_cells") return Instrument_Kind::vertical_cells;
  if (w == "scan_detectors") return Instrument_Kind::scan_detectors;
  if (w == "single_crystal_small") return Instrument_Kind::single_crystal_small;
  if (w == "single_crystal_large") return Instrument_Kind::single_crystal_large;
  return Instrument_Kind::unknown;
}

// Reads name and kind pairs from a file below the ZANDROVI folder and falls back on the built-in
// list. One valid line in the file is enough to replace that whole list. When a name occurs twice,
// the later line wins.
std::map<std::string, Instrument_Entry> Load_Instrument_Kinds() {
  std::map<std::string, Instrument_Entry> table;
  auto add = [&](const std::string& name, const std::string& kind) {
    Instrument_Entry e;
    e.kind = Kind_From_Word(kind);
    if (e.kind == Instrument_Kind::unknown) return;
    e.powder = e.kind != Instrument_Kind::single_crystal_small && e.kind != Instrument_Kind::single_crystal_large;
    // Keys are upper case and at most six characters, the same form the -ins handler builds for
    // its lookup.
    table[text::upper(name).substr(0, 6)] = e;
  };
  const std::string dir = platform::get_env("ZANDROVI").value_or("");
  if (!dir.empty()) {
    std::string path = dir;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    // A file that cannot be opened needs no test: the loop then reads nothing and the table stays
    // empty.
    std::ifstream in(path + "Docs/retrieval_instruments.txt");
    for (std::string l; std::getline(in, l);) {
      const auto w = text::words_of(text::strip(l, " \t\r"));
      // Lines starting with "!" or "#" are comments, and words after the second are ignored.
      if (w.size() >= 2 && w[0][0] != '!' && w[0][0] != '#') add(w[0], w[1]);
    }
  }
  if (table.empty())
    for (const auto& [name, kind] : kBuiltInKinds) add(name, kind);
  return table;
}

// Gives the listed fields their defaults at the start of each Read_Options call. Fields not
// listed, such as zero_shift, xmin, the exclusion flags and the UB matrix, keep the value they had
// before.
void Reset_Options(Retrieval_Options& o) {
  o.instrument.clear();
  // Stays true when -ins names an instrument that is not in the table.
  o.powder = true;
  o.n_blocks = 0;
  o.num_first.fill(0);
  o.num_last.fill(0);
  o.num_step = 1;
  o.skip_multiples = false;
  o.skip_modulus = 0;
  o.data_dir.clear();
  o.verbose = false;
  o.add = false;
  o.add_dtemp = 0.0f;
  o.cal_file.clear();
  // Code 1 is the XYSigma format, the default named in the help; format_given tells this default
  // from an explicit -fmt 1.
  o.out_format = 1;
  o.format_given = false;
  o.year = o.cycle = 0;
  o.year_cycle = false;
  o.code.clear();
  o.norm_value = -1.0f;
  o.temp_label = false;
  o.det_number = 0;
  o.info_only = false;
}

namespace {

// Reads three lines of three numbers and, if present, a wavelength on a fourth line. A failure is
// reported but gives no status, so the remaining options are still read.
void read_ub_file(Retrieval_Run& run, const std::string& name) {
  auto& o = run.opt;
  o.ub_file = name.substr(0, 80);
  std::ifstream in(o.ub_file);
  if (!platform::file_exists(o.ub_file) || !in) {
    run.error("  The UB-matrix file does not exist!, Numor UB-matrix will be used ... ");
    return;
  }
  TELK_Instrument_Data::Mat3 ub{};
  // The rows go to a local matrix that is copied only when all three are complete, so a broken
  // file never leaves ub_matrix half replaced.
  for (auto& row : ub) {
    std::string line;
    std::array<float, 3> r{};
    // Only a positive status counts as a read failure; a line with too few numbers is caught by
    // the count.
    if (!std::getline(in, line) || fortran_io::read_list_reals(line, std::span<float>(r)).status > 0 ||
        fortran_io::read_list_reals(line, std::span<float>(r)).count < 3) {
      run.error("  Error reading the UB-matrix!, Numor UB-matrix will be used ... ");
      o.ub_from_file = false;
      return;
    }
    row = r;
  }
  o.ub_matrix = ub;
  std::string line;
  std::array<float, 1> w{};
  // The wavelength is optional: without a readable one the matrix is still accepted and
  // ub_wavelength_read is not set.
  if (std::getline(in, line)) {
    const auto r = fortran_io::read_list_reals(line, std::span<float>(w));
    if (r.status <= 0 && r.count >= 1) {
      o.ub_wavelength = w[0];
      o.ub_wavelength_read = true;
    }
  }
  o.ub_from_file = true;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. A new option needs an entry here as well as a branch in read_one_option.
const std::vector<std::string>& Option_Words() {
  static const std::vector<std::string> words = {
      "-ins", "-num", "-dir", "-mat", "-ver", "-add", "-cal", "-zer", "-ang", "-prm", "-fmt", "-yc", "-dex",
      "-cex", "-cod", "-nor", "-tor", "-xmin", "-xmax", "-per", "-lab", "-det", "-inf", "-fil"};
  return words;
}

namespace detail {

// Fills seg with half-open, 0-based ranges of the text. The result is the number of option dashes,
// 0 when there are none and -1 when there are too many. It can exceed seg.size(), because negative
// numbers are counted before they are joined. Text in front of the first option dash belongs to no
// segment.
int Option_Segments(const std::string& text, std::vector<Option_Segment>& seg) {
  seg.clear();
  std::vector<int> pos(kMaxWords + 1, 0);
  int npos = 0;
  su::Init_Err_String();
  su::Get_Separator_Pos(text, '-', std::span<int>(pos), npos);
  // Only a "-" that begins the line or follows a blank starts an option: one
  // inside a word belongs to it (a folder "run-2", an exponent "1e-3").
  {
    int kept = 0;
    for (int i = 0; i < std::min(npos, static_cast<int>(pos.size())); ++i) {
      const int p = pos[static_cast<std::size_t>(i)];
      // Positions are 1-based, so text[p - 2] is the character before the dash; testing p <= 1
      // first keeps that index from wrapping. In "-dir run-2" the second dash has p = 9 and
      // text[7] is 'n', so it is not kept.
      if (p <= 1 || text[static_cast<std::size_t>(p - 2)] == ' ' || text[static_cast<std::size_t>(p - 2)] == '\t')
        pos[static_cast<std::size_t>(kept++)] = p;
    }
    // When more dashes were found than the array can hold, the kept count covers only part of
    // them. npos then stays above the limit and the next test returns -1.
    if (npos <= static_cast<int>(pos.size())) npos = kept;
  }
  if (su::Err_String || npos > kMaxWords) return -1;
  if (npos == 0) return 0;
  // Segments: from one "-" to the next; a segment that reads as numbers is a
  // negative number (or an exponent) of the one before and joins it.
  std::vector<float> v;
  std::vector<int> iv;
  for (int i = 0; i < npos; ++i) {
    const std::size_t a = static_cast<std::size_t>(pos[static_cast<std::size_t>(i)] - 1);
    const std::size_t b = i + 1 < npos ? static_cast<std::size_t>(pos[static_cast<std::size_t>(i + 1)] - 1) : text.size();
    const std::string s = text.substr(a, b - a);
    // In "-num 10 20 -3" the dashes are at 1 and 12. The piece "-3" reads as a number, so the
    // first range grows from 0..11 to 0..13 and one segment remains, while the function returns 2.
    // The first piece has nothing before it to join.
    if (!seg.empty() && numbers_of(s, v, iv) >= 1) {
      seg.back().b = b;
      continue;
    }
    seg.push_back({a, b});
  }
  return npos;
}

}  // namespace detail

namespace {

// One option of the command line: its word, its name cut and lowered, the
// text after the word and the numbers read from it (count c).
struct Option_Word {
  std::string word, name, arg, whole;
  // It is -1 when the argument contains a word that is no number, which is normal for names and
  // paths. The handlers of numbers refuse it through their own tests on c.
  int c = 0;
  std::vector<float> v;
  std::vector<int> iv;
};

// The count of numbers selects the form: one numor, a range, a range with a step, or from four
// numbers up an even count read as pairs. Three numbers are therefore never taken as blocks.
int read_num_option(Retrieval_Run& run, const Option_Word& w) {
  auto& o = run.opt;
  const int c = w.c;
  const auto& iv = w.iv;
  if (c < 1) return 1;
  if (c == 1) {
    o.n_blocks = 1;
    o.num_first[0] = o.num_last[0] = iv[0];
    o.num_step = 1;
  } else if (c == 2 || c == 3) {
    o.n_blocks = 1;
    // The ends may come in either order: "-num 1250 1200 2" gives first 1200, last 1250 and step
    // 2.
    o.num_first[0] = std::min(iv[0], iv[1]);
    o.num_last[0] = std::max(iv[0], iv[1]);
    o.num_step = 1;
    if (c == 3) {
      if (iv[2] == 0) {
        run.error("The step between numors cannot be 0 (-num " + w.arg + ")");
        return 1;
      }
      if (iv[2] > 0) {
        o.num_step = iv[2];
      } else {
        // A negative third number leaves the step at 1 and skips multiples instead: "-num 1200
        // 1250 -5" sets skip_modulus to 5.
        o.skip_multiples = true;
        o.skip_modulus = -iv[2];
      }
    }
  } else if (c % 2 == 1) {
    // Reached from five numbers up, where an odd count leaves one block without its end.
    run.error("The number of blocks for Numors are wrong!");
    return 1;
  } else if (c <= 2 * kMaxBlocks) {
    // This bound keeps j inside num_first and num_last, which are indexed by block.
    o.n_blocks = c / 2;
    for (int j = 0; j < o.n_blocks; ++j) {
      o.num_first[static_cast<std::size_t>(j)] = std::min(iv[2 * j], iv[2 * j + 1]);
      o.num_last[static_cast<std::size_t>(j)] = std::max(iv[2 * j], iv[2 * j + 1]);
    }
  } else {
    run.error("At most " + std::to_string(kMaxBlocks) + " blocks of numors (" + std::to_string(c) +
              " numbers after -num)");
    return 1;
  }
  // Runs after the forms are stored, so one test covers them all. On failure the bad values stay
  // in run.opt, and the returned 1 is what stops the run.
  for (int j = 0; j < o.n_blocks; ++j)
    if (o.num_first[static_cast<std::size_t>(j)] < 1 || o.num_last[static_cast<std::size_t>(j)] < 1) {
      run.error("Numors numbers are not valid!");
      return 1;
    }
  return 0;
}

// Accepts a bare -add, a T with a temperature tolerance, or an N with a block size. It takes the
// option word by non-const reference because it overwrites the numbers in it.
int read_add_option(Retrieval_Run& run, Option_Word& w) {
  auto& o = run.opt;
  o.add = true;
  if (w.arg.empty()) return 0;
  std::string r = w.arg, first;
  // The letter is cut off first: read_one_option parsed the argument with the letter still in it,
  // so its count is no use here and the rest is parsed again.
  su::Cutst(r, nullptr, &first, nullptr);
  const char ch = text::lower_char(first[0]);
  const int n = numbers_of(text::strip(r), w.v, w.iv);
  if (ch == 't') {
    if (n != 1) {
      run.error("The correct format for 'add' is: -add T dT ");
      return 1;
    }
    // The tolerance has a floor, so "-add T 0" gives 0.01.
    o.add_dtemp = std::max(w.v[0], 0.01f);
  } else if (ch == 'n') {
    if (n != 1) {
      run.error("The correct format for 'add' is: -add N n ");
      return 1;
    }
    // Values below 1 become 1, so the block size is always positive.
    o.add_count = std::max(w.iv[0], 1);
  } else {
    run.error("The correct format for 'add' is: -add T dT  or -add N n");
    return 1;
  }
  return 0;
}

// -ins, -dir, -mat, -cal and -cod: the instrument and the files.
int read_name_option(Retrieval_Run& run, const Option_Word& w) {
  auto& o = run.opt;
  const std::string& arg = w.arg;
  if (w.name == "-ins") {
    if (arg.empty()) return 1;
    // The name is cut to four characters before the lookup, so longer input matches on its first
    // four only.
    o.instrument = text::upper(arg.substr(0, 4));
    const auto it = run.instruments.find(text::upper(o.instrument).substr(0, 6));
    // A name missing from the table is no error here; powder then keeps its current value.
    if (it != run.instruments.end()) o.powder = it->second.powder;
  } else if (w.name == "-dir") {
    std::string p = unquote(arg);
    if (p.empty() || !platform::directory_exists(p)) {
      run.error("  The Directory " + p + "  doesn't exist!");
      return 1;
    }
    // The closing separator lets file names be appended directly to data_dir.
    if (p.back() != '/' && p.back() != '\\') p += '/';
    o.data_dir = p;
  } else if (w.name == "-mat") {
    // Without an argument the file name named in the help is used.
    read_ub_file(run, arg.empty() ? std::string("ubfrom.raf") : arg);
  } else if (w.name == "-cal") {
    const std::string f = unquote(arg);
    if (f.empty() || !platform::file_exists(f)) {
      run.error("  The calibration file is not found in " + f);
      return 1;
    }
    o.cal_file = f;
  } else if (w.name == "-cod") {
    // The cut to 40 characters comes before the quotes are removed, so an opening quote counts
    // towards the length.
    const std::string t = unquote(arg.substr(0, 40));
    if (t.empty()) {
      run.error("The Codefile is empty!");
      return 1;
    }
    o.code = t;
  }
  return 0;
}

// Serves both detectors and cells; w.name selects the flags, the upper bound and the least count,
// two numbers for -dex and one for -cex.
int read_exclusions(Retrieval_Run& run, const Option_Word& w) {
  auto& o = run.opt;
  const bool det = w.name == "-dex";
  if (w.c < (det ? 2 : 1)) return 1;
  const int top = det ? kMaxDetectors : kMaxCells;
  // All numbers are checked before any flag is set, so a refused option changes nothing. The range
  // test also keeps the index below within the flags.
  for (int i = 0; i < w.c; ++i)
    if (w.iv[static_cast<std::size_t>(i)] < 1 || w.iv[static_cast<std::size_t>(i)] > top) {
      run.error(std::string(det ? "Detector" : "Cell") + " number " + std::to_string(w.iv[static_cast<std::size_t>(i)]) +
                " after " + w.word + " is outside 1.." + std::to_string(top));
      return 1;
    }
  auto& flags = det ? o.excl_det : o.excl_cell;
  // Numbers start at 1 and flags at 0, so detector 5 sets flags[4]. Flags are only ever switched
  // on, so repeated options add up.
  for (int i = 0; i < w.c; ++i) flags[static_cast<std::size_t>(w.iv[static_cast<std::size_t>(i)] - 1)] = true;
  return 0;
}

// -zer, -fmt, -yc, -nor/-tor, -xmin/-xmax, -per and -det: the options of numbers.
int read_value_option(Retrieval_Run& run, const Option_Word& w) {
  auto& o = run.opt;
  const std::string& name = w.name;
  const auto& v = w.v;
  const auto& iv = w.iv;
  // False also for a count of -1, so text in place of a number is refused by the same test.
  const bool one = w.c == 1;
  if (name == "-zer") {
    if (!one) return 1;
    o.zero_shift = v[0];
  } else if (name == "-fmt") {
    if (!one) {
      run.error("Code not valid for Output Format!");
      return 1;
    }
    // Comparing the real value with the integer one refuses fractions such as 1.5, which the
    // integer alone would not show.
    if (iv[0] < 0 || iv[0] > 2 || v[0] != static_cast<float>(iv[0])) {
      run.error("Code not valid for Output Format! (" + w.arg + "; the codes are 0, 1 and 2)");
      return 1;
    }
    o.format_given = true;
    o.out_format = iv[0];
  } else if (name == "-yc") {
    if (w.c != 2) return 1;
    o.year = iv[0];
    o.cycle = iv[1];
    // An implausible pair is no error: "-yc 1999 7" stores both numbers but leaves year_cycle
    // false.
    o.year_cycle = o.year >= 1973 && o.cycle >= 1 && o.cycle <= 6;
  } else if (name == "-nor" || name == "-tor") {
    if (!one) {
      run.error("A value for Monitor normalization should be given!");
      return 1;
    }
    o.norm_value = v[0];
    // The sign carries the kind of normalization: "-nor 60" gives 60 for monitor and "-tor 60"
    // gives -60 for time, while norm_value is 60 in both cases.
    o.norm_signed = name == "-nor" ? v[0] : -v[0];
  } else if (name == "-xmin" || name == "-xmax") {
    if (!one) {
      run.error("A value for minimum two-theta should be given!");
      return 1;
    }
    if (name == "-xmin") {
      o.xmin = v[0];
      // The separate flag makes 0 usable as a real limit.
      o.xmin_given = true;
      run.say(" => Minimum Twotheta output: " + fortran_io::write_F(v[0], 8, 3) + " degrees");
    } else {
      o.xmax = v[0];
      o.xmax_given = true;
      run.say(" => Maximum Twotheta output: " + fortran_io::write_F(v[0], 8, 3) + " degrees");
    }
  } else if (name == "-per") {
    if (!one) {
      run.error("The option -per needs the percentage of vertical cells contributing to the integration");
      return 1;
    }
    o.vert_percent = v[0];
  } else if (name == "-det") {
    if (!one) {
      run.error("Need the number of detector!");
      return 1;
    }
    o.det_number = iv[0];
  }
  return 0;
}

// One segment of the command line: its word and numbers, then the option it names.
int read_one_option(Retrieval_Run& run, const std::string& segment, Option_Word& w) {
  auto& o = run.opt;
  std::string rest = text::ltrim(segment);
  w.whole = text::strip(rest);
  w.word.clear();
  // Moves the first word out of rest, so what is left is the argument.
  su::Cutst(rest, nullptr, &w.word, nullptr);
  // Lower-casing makes "-INS" equal to "-ins"; w.word keeps the spelling as typed for messages.
  w.name = text::lower(w.word.substr(0, 10));
  w.arg = text::strip(rest);
  w.c = numbers_of(w.arg, w.v, w.iv);
  // Only too many numbers is an error for every option. A count of -1 is passed on, because
  // arguments such as folder names are not numbers.
  if (w.c == -2) {
    run.error("More than " + std::to_string(kMaxNumbers) + " numbers after " + w.word);
    return 1;
  }
  const std::string& name = w.name;
  if (name == "-ins" || name == "-dir" || name == "-mat" || name == "-cal" || name == "-cod") return read_name_option(run, w);
  if (name == "-num") return read_num_option(run, w);
  if (name == "-add") return read_add_option(run, w);
  if (name == "-dex" || name == "-cex") return read_exclusions(run, w);
  if (name == "-zer" || name == "-fmt" || name == "-yc" || name == "-nor" || name == "-tor" || name == "-xmin" ||
      name == "-xmax" || name == "-per" || name == "-det")
    return read_value_option(run, w);
  // The options that only set a switch ignore any text after the word.
  if (name == "-ver") {
    o.verbose = true;
  } else if (name == "-ang") {
    o.cal_angles = true;
  } else if (name == "-prm") {
    o.permute_alphas = true;
  } else if (name == "-lab") {
    // Only the first letter is looked at, in either case.
    if (w.arg.empty() || text::lower_char(w.arg[0]) != 't') {
      run.error("At the moment the only option is -label T");
      return 1;
    }
    o.temp_label = true;
  } else if (name == "-inf") {
    o.info_only = true;
  } else if (name == "-fil") {
    // handled before the commands run
  } else {
    // An unknown option shows the whole segment, so a stray dash in front of a word can be
    // recognised.
    run.error(" Command line: " + w.whole);
    return 1;
  }
  return 0;
}

// The instrument, the numors and the data folder must be given.
int check_required_options(Retrieval_Run& run) {
  auto& o = run.opt;
  if (o.instrument.empty()) {
    run.error("Instrument name was not provided!");
    return 1;
  }
  if (o.n_blocks < 1) {
    run.error("No numors were written!");
    return 1;
  }
  if (o.data_dir.empty()) {
    run.error("Directory Data for Numors for Windows System have to be written!");
    return 1;
  }
  // Reset_Options clears the code, so an empty one means -cod was not given and the instrument
  // name is used.
  if (o.code.empty()) o.code = text::strip(o.instrument);
  return 0;
}

}  // namespace

// Returns 0 when all options were read and the required ones are present, otherwise 1. After a 1,
// run.opt holds the options read up to the failure and should not be used as a complete set.
int Read_Options(Retrieval_Run& run, const std::string& text_in) {
  Reset_Options(run.opt);
  const std::string text = text::rtrim(text_in);
  std::vector<detail::Option_Segment> seg;
  const int npos = detail::Option_Segments(text, seg);
  if (npos < 0) {
    run.error("More than " + std::to_string(kMaxWords) + " options in the command line");
    return 1;
  }
  // Text without any option dash ends here, including an empty line.
  if (npos == 0) {
    run.error("Not valid arguments on the command line");
    return 1;
  }
  Option_Word w;
  for (const auto& sg : seg)
    if (read_one_option(run, text.substr(sg.a, sg.b - sg.a), w) != 0) return 1;
  return check_required_options(run);
}

// Prints the table line by line through run.say. The limits and defaults quoted in it, such as 5
// blocks of numors, are plain text and not taken from the constants, so a change to those must be
// repeated here.
void Write_Help(Retrieval_Run& run) {
  static const char* const kLines[] = {
      "  ",
      "  YELBRICK PROGRAM",
      "  ================",
      "  Retrieves information on numors from the data base of the institute, or creates corrected",
      "  pattern files from the numors of the powder diffractometers.",
      " ",
      "  The invocation of the program without arguments produces this information.",
      "  The minimal information for running the program is to provide as arguments the name of",
      "  the instrument and the numors.",
      " ",
      "  List of possible arguments",
      "  If '-fil myfile' is provided as argument, the arguments containing the instructions",
      "  are written in myfile. In such a case the list of arguments can be extended over",
      "  several lines if each line ends with an ampersand '&', which is considered as a",
      "  continuation character. The arguments then finish with the first line without &.",
      " ",
      "  Mandatory arguments",
      " ",
      "  -ins   instrument_name     : Instrument name (e.g. PL2, PL4, SL4)",
      "  -num   num1  [num2 [step]] : Numors from num1 to num2 every step numors. ",
      "                               If step < 0 the multiples of |nstep| are skipped",
      "         n1 n2 ... [n9 n10]  : Up to 5 blocks of range in Numors (2 blocks is the minimum)",
      " ",
      "  -dir   pathdir             : The program search the data in directory 'pathdir' ",
      " ",
      "  (Optionals):",
      "  -add                       : Adds all Numors",
      "  -add   [N n ]              : Adds blocks of n Numors between num1 and num2",
      "  -add   [T dT]              : Adds Numors with temperatures within a range of +/- dT ",
      "  -cal   filename            : File name of calibration data for the instrument (including path)",
      "  -zer   zero_shift          : Zero-shift to be applied before writing the data",
      "  -xmin  value               : Minimum 2theta angle for output",
      "  -xmax  value               : Maximum 2theta angle for output",
      "  -ang                       : Angular positions of calibration file are used for a banana detector",
      "  -prm                       : Permutation of alphas according to angular positions is used for a banana detector",
      "  -cod   Codefiles           : Prepends the content of 'codefiles' to the name of the files ",
      "                             : If not given, the instrument name is used for naming the files",
      "  -det   n                   : Create a file with the scan measured by detector n",
      "  -fil   file_instructions   : File containing the directives for run yelbrick program",
      "  -fmt   0|1|2               : 0 Convert the Numors to INSTR=0 ",
      "                             : 1 Convert the Numors to XYSigma Format (this is the default value)",
      "                             : 2 Convert the Numors to INSTR=5 (banana-detector powder instruments)",
      "  -inf                       : The program reads only the headers and produces a file called ",
      "                             : 'info_data_inst.inf', listing relevant info on the given numors",
      "  -lab   T                   : Appends the Temperature(in 0.01K) to the name of the files ",
      "  -nor   value               : Normalization value for Monitor normalization",
      "  -tor   value               : Normalization value for Time normalization",
      "  -dex   n_1  n_2 ...nexcl   : Identification numbers of detectors to be excluded ",
      "  -cex   n_1  n_2 ...nexcel  : Identification numbers of cells to be excluded (banana detector)",
      "  -per   value               : Percentage of vertical cells to add for integration (vertical-cell instrument)",
      "                             : (if not given, Value=100, then all the 128 cells contribute)",
      "                             : Example: -per 31.25 means 128*0.3125=40 central cells contribute",
      "  -yc    year cycle          : Year (four digits) and cycle of the data base of the institute",
      "  -mat  file_name            : The UB matrix (SXtals) is read from file file_name instead of using",
      "                             : that of the NUMOR. If file_name is not given, 'ubfrom.raf' is assumed",
      " ",
      " ",
      "  Examples of use of this program:",
      " ",
      "  yelbrick -ins PL2 -dir /data/pl2 -num 1200 1250 -cod ni -add -fmt 1",
      " ",
      "  yelbrick -ins PL4 -dir /data/pl4 -num 3400 3420 -cod al2o3 -add N 5 -fmt 0",
      " ",
      "  yelbrick -fil myinstr.txt",
      "  where the content of myinstr.txt is formed by the four lines below",
      "  -ins PL5 -dir \"/data/pl5 runs\" &",
      "  -num 51200 51260 -fmt 1 -cod \"nacl\" -tor 60.0 &",
      "  -zer 2.53 -cal \"/data/pl5 runs/calib.cal\" &",
      "  -cex 1 2 3 4 5 6 7 8 1593 1594 1595 1596 1597 1598 1599 1600",
  };
  for (const char* l : kLines) run.say(l);
}

}  // namespace TELK_Yelbrick
