// sulvenor: run sequence, control file, dialogue, listing header.
#include <fstream>
#include <iostream>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "lib/symmetry/spacegroups/sg_settings.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/sulvenor/sulvenor.h"

namespace TELK_Sulvenor {

namespace fio = fortran_io;

namespace {

// Runs one data reduction from settings to written files. Run_Sulvenor fills run.set from either
// the control file or the dialogue, then passes a single run record through reading, ordering,
// listing, group set-up, averaging and summary. The output text gathers in string buffers of that
// record and reaches the disk only after the last step. The order matters: the listing header also
// scales the intensities and transforms the propagation vector, which the group step then uses.
// Errors leave any depth by exception, Reduction_Stop after a message or this End_Of_Input when
// the keyboard stream ends, and Run_Sulvenor turns both into an exit status.
struct End_Of_Input {};

// A line that does not reach past `col` gives an empty string, where substr alone would throw for
// a column beyond the end. Callers take the empty result as "not given".
std::string left_adjusted_from(const std::string& line, std::size_t col) {
  return line.size() > col ? text::strip(line.substr(col)) : std::string();
}

// Free-format values from column `col` (0-based); every target must be read.
bool read_values(const std::string& line, std::size_t col, const std::vector<fio::Target>& targets) {
  // A keyword alone on its line leaves an empty list here instead of an out_of_range exception
  // from substr.
  const std::string rest = line.size() > col ? line.substr(col) : std::string();
  return fio::read_list(rest, targets).status == 0;
}

}  // namespace

void Reduction_Run::say(const std::string& line) { screen << line << '\n'; }

// Does not return. The exception unwinds to Run_Sulvenor, which returns its status, 1 unless set
// otherwise, so callers need no code path after a stop.
void Reduction_Run::stop(const std::string& line) {
  say(line);
  throw Reduction_Stop{};
}

// An empty answer (just Enter) is returned as an empty string and each caller decides what it
// means. Only a failed read, with no characters left, throws.
std::string Reduction_Run::ask(const std::string& prompt) {
  // The prompt has no line end, so it is flushed by hand to be visible before the wait for input.
  screen << prompt << std::flush;
  std::string answer;
  if (!std::getline(keys, answer)) throw End_Of_Input{};
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer;
}

// Reads the whole file first, then takes three fixed lines (title, input name, output code) and
// after them keyword lines in free order. An unknown keyword is skipped silently, and a repeated
// one overwrites the earlier value. Errors in the values end the run through stop().
void Read_Reduction_Control(Reduction_Run& run) {
  Reduction_Settings& s = run.set;
  const std::string path = s.control_name + ".red";
  std::ifstream f(path);
  // The error number is the constant 2, not a code taken from the stream.
  if (!f) run.stop(" => (1)File: " + path + " not found! (Err:" + fio::write_I(2, 5) + ")");
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) {
    // Files with CRLF line ends leave a '\r' on each line. The title is stored unstripped, so it
    // would carry that character along.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  // Must come before the fixed lines are indexed, as lines[0] to lines[2] are used without further
  // checks.
  if (lines.size() < 3) run.stop(" => Error in " + path + ": the title, input-file and output-code lines are needed");
  s.title = lines[0];
  s.input_name = left_adjusted_from(lines[1], 6);
  s.output_code = left_adjusted_from(lines[2], 6);
  run.say(" => Name of the input file: " + s.input_name);
  run.say(" => Code of the output file: " + s.output_code);
  if (s.input_name.empty()) run.stop(" => Error in " + path + ", line 2: no input file name");
  if (s.output_code.empty()) run.stop(" => Error in " + path + ", line 3: no output code");

  const auto bad = [&](std::size_t i, const std::string& key) {
    run.stop(" => Error in " + path + ", line " + std::to_string(i + 1) + ": cannot read the values of " + key + ": " +
             text::strip(lines[i]));
  };
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!l.empty() && l[0] == '!') continue;
    // Five characters decide, in either case: "statistics" and "STATI" both match. For most
    // keywords with values the list starts right after these five, so letters beyond them would be
    // read as part of the values.
    std::string key = TELK_String_Utilities::U_Case(l.substr(0, std::min<std::size_t>(5, l.size())));
    // Padding lets a bare four-letter keyword match: "twin" becomes "TWIN ". A fifth letter still
    // counts, so "TWINS" is not taken for it.
    key.resize(5, ' ');
    if (key == "KVEC ") {
      if (!read_values(l, 5, {&s.kvec[0], &s.kvec[1], &s.kvec[2]})) run.stop(" => Error reading the propagation vector");
      s.kvec_given = true;
    } else if (key == "TRANS") {
      auto& t = s.trans;
      if (!read_values(l, 6, {&t[0][0], &t[0][1], &t[0][2], &t[1][0], &t[1][1], &t[1][2], &t[2][0], &t[2][1], &t[2][2]}))
        bad(i, "TRANS");
      s.trans_given = true;
    } else if (key == "SCALE") {
      if (!read_values(l, 5, {&s.scale})) bad(i, "SCALE");
      s.scale_given = true;
    } else if (key == "STATI") {
      s.stati = true;
    } else if (key == "SPGR ") {
      // Cut to 20 characters. An empty symbol is accepted here and stops the run later, in
      // Set_Run_Group.
      s.spg_symbol = left_adjusted_from(l, 5).substr(0, 20);
    } else if (key == "EPSIL") {
      if (!read_values(l, 5, {&s.epsilon})) bad(i, "EPSIL");
      s.epsilon_given = true;
    } else if (key == "NFRDL") {
      s.friedel = false;
    } else if (key == "CELL ") {
      Vec3 c{}, a{};
      if (!read_values(l, 5, {&c[0], &c[1], &c[2], &a[0], &a[1], &a[2]})) bad(i, "CELL");
      // The error state belongs to the module and not to this call, so it is reset before the cell
      // is set and tested after.
      TELK_Crystal_Metrics::Init_Err_Crys();
      TELK_Crystal_Metrics::Set_Crystal_Cell(c, a, s.cell);
      // Written as a negated comparison so that a NaN volume is refused along with zero and
      // negative ones.
      if (TELK_Crystal_Metrics::Crys_Err_Flag || !(s.cell.Cell_Vol > 0.0f))
        run.stop(" => Error in " + path + ", line " + std::to_string(i + 1) + ": the cell is not valid: " + text::strip(l));
      s.cell_given = true;
    } else if (key == "WAVE ") {
      if (!read_values(l, 5, {&s.lambda}) || !(s.lambda > 0.0f)) bad(i, "WAVE");
      s.wave_given = true;
    } else if (key == "HKL_T") {
      if (!read_values(l, 5, {&s.format_code})) bad(i, "HKL_T");
    } else if (key == "WARN ") {
      if (!read_values(l, 5, {&s.warn})) bad(i, "WARN");
    } else if (key == "POWDE") {
      s.powder = true;
    } else if (key == "TWIN ") {
      std::string why;
      // The twin commands are consumed by their own reader, starting on the line after TWIN.
      // Without a closing TWIN_end it reads to the end of the file, and no later keyword is seen
      // by this loop.
      const int next = Read_Twin_Law(run.twin, lines, i + 1, path, why);
      if (next < 0) run.stop(why);
      s.twin = true;
      // Copies the wavelength as known at this moment, so WAVE has to stand above the TWIN block
      // for its value to be used with the UB matrix.
      if (run.twin.ubm_given) run.twin.lambda = s.lambda;
      // `next` is the first line after the block and the loop adds one itself. With TWIN_end at
      // index 10, next is 11, i becomes 10 and the loop goes on at 11.
      i = static_cast<std::size_t>(next) - 1;
    } else if (key == "DOMAI") {
      s.domains = true;
    }
  }
}

// Interactive counterpart of the control file, covering only names, propagation vector, index
// matrix and format code; other settings keep their defaults. An unreadable list of numbers
// repeats its question. The space group is asked for later, by Set_Run_Group.
void Ask_Run_Settings(Reduction_Run& run) {
  Reduction_Settings& s = run.set;
  s.title = " Data reduction on the file: ";
  s.input_name = text::strip(run.ask(" => Give the name of the input file: "));
  s.output_code = text::strip(run.ask(" => Give the code of the output file (xx for xx.out,xx.int): "));
  // Only a leading y or Y means yes; an empty answer or anything else means no.
  const auto yes = [](const std::string& a) {
    const std::string t = text::strip(a);
    return !t.empty() && (t[0] == 'y' || t[0] == 'Y');
  };
  if (yes(run.ask(" => Is there a propagation vector?:"))) {
    for (;;) {
      const std::string a = run.ask(" => Give the propagation vector: ");
      if (fio::read_list(a, {&s.kvec[0], &s.kvec[1], &s.kvec[2]}).status == 0) break;
      run.say(" => Error reading the propagation vector");
    }
    // Reached only through the break after a complete read, so the flag vouches for all three
    // components.
    s.kvec_given = true;
  }
  if (yes(run.ask(" => Do you want to change the indexation?:"))) {
    auto& t = s.trans;
    for (;;) {
      const std::string a = run.ask(" => Give the transformation matrix (by rows):");
      if (fio::read_list(a, {&t[0][0], &t[0][1], &t[0][2], &t[1][0], &t[1][1], &t[1][2], &t[2][0], &t[2][1], &t[2][2]})
              .status == 0)
        break;
      run.say(" => Error reading the matrix: give nine numbers");
    }
    s.trans_given = true;
  }
  for (;;) {
    const std::string a =
        run.ask(" => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): ");
    if (fio::read_list(a, {&s.format_code}).status == 0) break;
    run.say(" => Error reading the format code: give an integer");
  }
  if (s.input_name.empty()) run.stop(" => No input file given");
  if (s.output_code.empty()) run.stop(" => No output code given");
}

namespace {

// The position in the table is the format code, so entries must not be reordered: code 4 picks the
// fifth block, the .col file with integer indices. The empty block at position 7 keeps later codes
// in place, as Write_Listing_Header describes code 7 itself.
const std::vector<std::string>& format_block(int code) {
  static const std::vector<std::vector<std::string>> blocks = {
      {" Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)"},
      {" Format of the reflections file =>  FREE format:  h k l intens sigma "},
      {" Reflections from the single-crystal data-collection program (two lines per reflection, .fsq)",
       " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ",
       " For reading the items: Numor, h k l Int Sigma gamma nu phi"},
      {" Data in Zandrovi *.int format           ", " Format of the reflections read in the file ",
       " For reading the items:  h k l Int Sigma angles(1:4)"},
      {" Reflections of a four-circle diffractometer (one line per reflection, .col, integer indices)",
       " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
      {" Reflections of a four-circle diffractometer (one line per reflection, .col, real indices)",
       " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
      {" Reflections of a four-circle diffractometer (.col, real indices, earlier laboratory variant)",
       " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
      {},
      {" Flipping ratios of a polarised-neutron instrument (one line per reflection, .bpbres, real indices)",
       " (Warning: if the orientation of the crytal is not in a  ", "  symmetry direction, use 'P 1' as space group)",
       " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) ",
       " For reading the items: Numor, h k l omega gamma nu R Sigma(R) "},
      {" Reflections of a modified one-line-per-reflection .col file (real indices)",
       " Format of the reflections file =>  (i6,3f10.4,2f10.2,4f8.2) ",
       " For reading the items: Numor, h k l Int Sigma theta omega chi phi"}};
  // Static, like the table, because the function returns a reference that must outlive the call.
  // Codes below 0 or above 9 get this empty block.
  static const std::vector<std::string> none;
  return code >= 0 && code < static_cast<int>(blocks.size()) ? blocks[static_cast<std::size_t>(code)] : none;
}

// With a stream the banner goes only there; with a null pointer it goes to the screen.
void banner(Reduction_Run& run, std::ostream* also) {
  const std::string eq = "       " + std::string(31, '=');
  for (const std::string& l : {eq, std::string("       DATA REDUCTION PROGRAM: Sulvenor"), eq,
                               std::string("       Version: 30-5-2006"), std::string("       ")}) {
    if (also)
      *also << l << '\n';
    else
      run.say(l);
  }
}

}  // namespace

// Changes data as well as printing: it scales the observations and transforms the propagation
// vector in place. It must run once per run, after the reader has filled run.obs and before the
// group set-up and averaging; a second call would apply both changes again.
void Write_Listing_Header(Reduction_Run& run) {
  Reduction_Settings& s = run.set;
  std::ostream& o = run.out;
  banner(run, &o);
  o << (s.control_mode ? " Control file: " + text::strip(s.control_name + ".red") : std::string(" Control file: interactive"))
    << '\n';
  o << " Input   file: " << s.input_name << '\n';
  o << " Output  file: " << s.output_code << ".out\n";
  o << " Reflex  file: " << s.output_code << ".int\n";
  o << " Reject  file: " << s.output_code << ".rej\n\n\n";
  // Code 7 depends on the run: the layout comes from run.format_layout and the item list gains ivk
  // when a propagation vector is given.
  if (s.format_code == 7) {
    o << " Reflections of an instrument recording a wavelength per reflection (main-program layout)\n"
      << " Format of the reflections file => " << run.format_layout << '\n'
      << (s.kvec_given ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "
                       : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar ")
      << "\n\n";
  }
  const auto& block = format_block(s.format_code);
  for (const std::string& l : block) o << l << '\n';
  if (!block.empty()) o << '\n';
  o << " => Number of reflections read: " << fio::write_I(static_cast<long long>(run.obs.size()), 6) << '\n';
  if (s.scale_given) {
    o << " => A scale factor " << fio::write_F(s.scale, 8, 4) << " has been applied to intensities and sigmas \n";
    // One factor for both keeps the ratio of intensity to sigma: 100 with sigma 5 scaled by 0.5
    // becomes 50 with sigma 2.5, still 20 to 1.
    for (Observed_Reflection& r : run.obs) {
      r.intensity *= s.scale;
      r.sigma *= s.scale;
    }
  }
  if (s.real_indices) {
    run.say(" => hkl indices will be treated as real numbers ");
    o << " => hkl indices will be treated as real numbers \n";
  }
  if (s.kvec_given)
    o << " => Input propagation vector: " << fio::write_F(s.kvec[0], 8, 4) << fio::write_F(s.kvec[1], 8, 4)
      << fio::write_F(s.kvec[2], 8, 4) << '\n';
  const std::string stat_line =
      s.stati ? " => Statistical errors are considered for sigmas of average intensisites (propagation error formula)"
              : " => Statistics is NOT considered for sigmas of average intensities: exp. variance weighted with "
                "1/sigmas^2";
  run.say(stat_line);
  o << stat_line << '\n';
  if (s.trans_given) {
    o << " => Input indices trasformed with matrix: \n";
    const char* lead[3] = {"         (Hnew)     (", "         (Knew)  =  (", "         (Lnew)     ("};
    const char* tail[3] = {" )   (Hold)", " )   (Kold)", " )   (Lold)"};
    for (int r = 0; r < 3; ++r) {
      o << lead[r];
      for (int c = 0; c < 3; ++c) o << fio::write_F(s.trans[r][c], 7, 2);
      o << tail[r] << '\n';
    }
    if (s.kvec_given) {
      // The vector follows the same matrix as the indices, new = M old. With a first row of 2 0 0,
      // k = (0.5, 0, 0) becomes (1, 0, 0). The input value was printed above, before it is
      // overwritten here.
      s.kvec = TELK_Math_3D::mat_vec(s.trans, s.kvec);
      o << " => Transformed propagation vector: " << fio::write_F(s.kvec[0], 8, 4) << fio::write_F(s.kvec[1], 8, 4)
        << fio::write_F(s.kvec[2], 8, 4) << '\n';
    }
  }
}

// Sets up the symmetry used by averaging: the crystal's group, the twin law with its optional own
// group, and the group of k. It has to follow Write_Listing_Header, since the k it uses must
// already be transformed.
void Set_Run_Group(Reduction_Run& run) {
  Reduction_Settings& s = run.set;
  if (!s.control_mode) {
    for (;;) {
      s.spg_symbol = text::strip(run.ask(" => Give the symbol (H-M,Hall,number) of the space group: ")).substr(0, 20);
      if (!s.spg_symbol.empty()) break;
      run.say(" => A space-group symbol is needed");
    }
  } else if (s.spg_symbol.empty()) {
    run.stop(" => Error in " + s.control_name + ".red: no space group given (SPGR)");
  }
  run.out << '\n' << " => Input Space Group Symbol: " << s.spg_symbol << '\n';
  TELK_Crystallographic_Symmetry::Init_Err_Symm();
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(s.spg_symbol, run.sg);
  // A group without any operator is refused even if no error was flagged.
  if (TELK_Crystallographic_Symmetry::Symm_Error_Flag || run.sg.Num_Ops < 1)
    run.stop(" => Error in the space group " + s.spg_symbol + ": " + TELK_Crystallographic_Symmetry::Symm_Error_Text);
  TELK_Crystallographic_Symmetry::Write_SpaceGroup(run.sg, &run.out);
  if (s.cell_given) TELK_Crystal_Metrics::Write_Crystal_Cell(s.cell, run.out);
  if (s.twin) {
    std::string why;
    // A missing cell is passed as null, which Set_Twin_Law turns into an error for the twin types
    // that need one.
    if (!Set_Twin_Law(run.twin, run.out, s.cell_given ? &s.cell : nullptr, why)) run.stop(why);
    // The domains' group is kept apart in run.twin_sg, so run.sg stays the group of the crystal.
    if (run.twin.spg_given) {
      TELK_Crystallographic_Symmetry::Init_Err_Symm();
      TELK_Crystallographic_Symmetry::Set_SpaceGroup(run.twin.spg, run.twin_sg);
      if (TELK_Crystallographic_Symmetry::Symm_Error_Flag || run.twin_sg.Num_Ops < 1)
        run.stop(" => Error in the space group of the domains (TWIN_spg) " + run.twin.spg + ": " +
                 TELK_Crystallographic_Symmetry::Symm_Error_Text);
      run.out << "\n     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES\n"
              << "     " << std::string(75, '=') << '\n';
      TELK_Crystallographic_Symmetry::Write_SpaceGroup(run.twin_sg, &run.out);
    }
  }
  // Asked only in the dialogue; a control file says the same with NFRDL. Any answer not starting
  // with n keeps the default, Friedel law obeyed.
  if (!s.control_mode && run.sg.Centred == 1) {
    const std::string a = text::strip(run.ask(" => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): "));
    if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) s.friedel = false;
  }
  if (s.kvec_given) {
    TELK_Propagation_Vectors::Set_Group_K(s.kvec, run.sg, run.gk);
    TELK_Propagation_Vectors::Write_Group_K(run.gk, &run.out);
  }
}

// Returns 0 once all three files are replaced, the stop's status after a reported error, and 1
// when input ends during the dialogue. Exceptions of other types are not caught here.
int Run_Sulvenor(const std::vector<std::string>& args, std::ostream& screen, std::istream& keys) {
  Reduction_Run run(screen, keys);
  Reduction_Settings& s = run.set;
  try {
    if (!args.empty() && !text::strip(args[0]).empty()) {
      const std::string a = text::strip(args[0]);
      // Only the first word of the first argument counts, given without ".red": "job1 extra"
      // selects job1.red. A name without a blank is kept whole, as find then returns npos.
      s.control_name = a.substr(0, a.find(' '));
      s.control_mode = true;
    }
    banner(run, nullptr);
    if (s.control_mode)
      Read_Reduction_Control(run);
    else
      Ask_Run_Settings(run);

    // The tolerance is shared state of the maths module, so it is set once the settings are known
    // and before any reflection is read.
    TELK_Math_General::Set_Epsg(s.epsilon);
    if (s.epsilon_given)
      run.say(" => Epsilon for integer/real comparisons set to: " + fio::write_F(s.epsilon, 8, 4));
    else
      run.say(" => Default value of Epsilon for integer/real comparisons : " + fio::write_F(0.01, 8, 4));

    std::ifstream input(s.input_name);
    if (!input) run.stop(" => (2)File: " + s.input_name + " not found! (err:" + fio::write_I(2, 5) + ")");
    if (!s.scale_given) s.scale = 1.0f;

    Read_Observations(run, input);
    run.say(" => Total number of reflections read: " + fio::write_I(static_cast<long long>(run.obs.size()), 6));
    // At least three reflections are required. The last line read is shown to help find where the
    // reader came to a halt.
    if (run.obs.size() <= 2) {
      run.say(" => The number of reflections is TOO LOW! ... there is a problem!");
      run.stop(" => Last read line: " + text::strip(run.last_line));
    }
    Order_Observations(run);
    run.say(" => Reflections ordered by ascending two-theta O.K.!");
    Write_Listing_Header(run);
    Set_Run_Group(run);
    Average_Equivalents(run);
    Write_Reduced_Int(run);
    Write_Reduction_Summary(run);

    // Written whole: a failure leaves the older files.
    const std::pair<const char*, std::ostringstream*> files[3] = {{".out", &run.out}, {".int", &run.intf},
                                                                 {".rej", &run.rej}};
    // Number shown in the message: 3 for .out, 4 for .int and 5 for .rej, continuing the (1) and
    // (2) of the control and input files.
    int k = 3;
    for (const auto& [ext, text] : files) {
      std::string why;
      // The first failure stops the loop, so the files after it in the list are left untouched.
      // The reason is added only if the platform layer gave one.
      if (!platform::replace_file(s.output_code + ext, text->str(), &why))
        run.stop(" ==> Error:" + fio::write_I(1, 5) + " (" + std::to_string(k) + ")File (replace): " + s.output_code +
                 ext + (why.empty() ? "" : ": " + why));
      ++k;
    }
    run.say(" => Program finished O.K.!, look in output files!");
    run.say("           Output  file: " + s.output_code + ".out");
    run.say("           Reflex  file: " + s.output_code + ".int");
    run.say("           Reject  file: " + s.output_code + ".rej");
    run.say(" ");
    run.screen << "  => Press <cr> to finish ...." << std::flush;
    std::string l;
    // Read directly and not through ask(): the files are already written, and end of input at this
    // point must still count as success instead of raising End_Of_Input.
    std::getline(keys, l);
    run.screen << '\n';
    return 0;
  } catch (const Reduction_Stop& e) {
    // The message is already on the screen, so only the status is passed on.
    return e.status;
  } catch (const End_Of_Input&) {
    run.screen << '\n';
    run.say(" => End of input: the program stops, no file written.");
    return 1;
  }
}

}  // namespace TELK_Sulvenor
