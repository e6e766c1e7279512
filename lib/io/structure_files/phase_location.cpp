// How many phases a CIF or control file holds and where they are.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "lib/io/structure_files/cif_document.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
using namespace detail;

namespace {

// Finds how many phases a CIF or control file holds and fills, for each, a name and a pair of
// first and last line, counted from 1. Locate_File_Phases chooses the format by the extension. The
// CIF path searches the whole text in place, either fresh from the file or from the source kept
// with a parsed document, while the control-file path works on split lines and on the count that
// pcr_phase_count finds. The outputs are blanked but not shortened at the start, so nphase, and
// not the size of the vectors, tells how many entries are valid. Errors and caught exceptions end
// in the module error.
void clear_outputs(int& nphase, std::vector<std::string>& names, std::vector<std::array<int, 2>>& phase_lines) {
  nphase = 0;
  for (auto& n : names) n.clear();
  for (auto& p : phase_lines) p = {0, 0};
}

// The file's lines as the line reader gives them (a last line without its
// line end counts), read at once; a carriage return before the end of a line
// is dropped, and one more before it.
bool read_file(const std::string& filename, std::vector<std::string>& text) {
  const std::string name = text::rtrim(filename, detail::blanks);
  su::Init_Err_String();
  text.clear();
  std::string all;
  if (read_whole_file(name, all)) {
    text.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    std::size_t start = 0;
    // Text that ends in a line end gives no extra empty line: "a\nb\n" and "a\nb" both give two
    // lines.
    while (start < all.size()) {
      std::size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      std::size_t stop = end;
      for (int k = 0; k < 2 && stop > start && all[stop - 1] == '\r'; ++k) --stop;
      text.emplace_back(all, start, stop - start);
      start = end + 1;
    }
  }
  // An unreadable file and an empty one end in the same message.
  if (text.empty()) {
    set_error("No lines were readen for " + name + " !!");
    return false;
  }
  return true;
}

void add_phase(int& nphase, std::vector<std::string>& names, std::vector<std::array<int, 2>>& phase_lines,
               const std::string& name, int first) {
  const auto k = static_cast<std::size_t>(nphase);
  // The vectors grow only when they are too short, so entries the caller had beyond the phases
  // found stay in place, blanked.
  if (names.size() <= k) names.resize(k + 1);
  if (phase_lines.size() <= k) phase_lines.resize(k + 1, {0, 0});
  names[k] = name;
  // The last line is not known yet; 0 stands for that until the finder fills it in.
  phase_lines[k] = {first, 0};
  ++nphase;
}

// Line ends in all[from, to).
int line_ends(std::string_view all, std::size_t from, std::size_t to) {
  int n = 0;
  // Jumps from one line end to the next; the length shrinks with p and is 0 once p reaches the end
  // of the range, which stops the search.
  for (const char* p = all.data() + from; const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(all.data() + to - p));
       p = static_cast<const char*>(nl) + 1)
    ++n;
  return n;
}

// The data blocks of a CIF text, as the line reader splits it into lines.
void cif_phases(std::string_view all, int& nphase, std::vector<std::string>& names,
                std::vector<std::array<int, 2>>& phase_lines) {
  // Only a line that begins with "data_" (after blanks and tabs) is looked
  // at: the text is searched for the word, not split into lines.
  std::size_t counted = 0;  // line ends counted up to here
  // Line ends before the position in counted. Each stretch of text is counted once and added, so
  // the cost does not grow with the number of blocks.
  int ends = 0;
  const auto next_word = [all](std::size_t from) {
    while (from + 5 <= all.size()) {
      // The length leaves out the last four characters, where a five-letter word cannot start.
      // With 10 characters and from at 0 it covers positions 0 to 5, and a word at 5 just fits.
      const void* d = std::memchr(all.data() + from, 'd', all.size() - from - 4);
      if (!d) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(d) - all.data());
      if (all.compare(at, 5, "data_") == 0) return at;
      from = at + 1;
    }
    return std::string_view::npos;
  };
  for (std::size_t at = next_word(0); at != std::string_view::npos; at = next_word(at + 5)) {
    std::size_t begin = at;
    while (begin > 0 && (all[begin - 1] == ' ' || all[begin - 1] == '\t')) --begin;
    // Something other than blanks and tabs stands before the word on its line, so it is part of a
    // value or a comment and starts no block.
    if (begin > 0 && all[begin - 1] != '\n') continue;
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    // the line without trailing blanks, tabs and returns
    std::string_view l = all.substr(at, end - at);
    l = l.substr(0, l.find_last_not_of(" \t\r") + 1);
    // Such a block is no phase. Nothing is closed here either, so when it follows a phase, its
    // lines are counted to that phase.
    if (l.find("data_global") != std::string::npos) continue;
    ends += line_ends(all, counted, begin);
    // Has to move together with ends, or the same line ends would be counted again for the next
    // block.
    counted = begin;
    const int i = ends + 1;
    if (nphase > 0) phase_lines[static_cast<std::size_t>(nphase - 1)][1] = i - 1;
    add_phase(nphase, names, phase_lines, text::rtrim(l.substr(5), detail::blanks), i);
  }
  // the lines of the text (a last line without its line end counts)
  ends += line_ends(all, counted, all.size());
  // A last line without a line end still counts: "a\nb" has one line end and two lines, "a\nb\n"
  // has two of each.
  const int lines = ends + (all.empty() || all.back() == '\n' ? 0 : 1);
  if (nphase > 0 && phase_lines[static_cast<std::size_t>(nphase - 1)][1] == 0)
    phase_lines[static_cast<std::size_t>(nphase - 1)][1] = lines;
}

void pcr_phases(const std::vector<std::string>& text, int& nphase, std::vector<std::string>& names,
                std::vector<std::array<int, 2>>& phase_lines) {
  const int n = static_cast<int>(text.size());
  // Entries the caller passed in start as the whole file, and keep that range when no phase count
  // is found.
  for (auto& p : phase_lines) p = {1, n};
  const int announced = pcr_phase_count(text);
  if (announced <= 0) {
    set_error(" No Phase information was found in this PCR file. Please, check it! ");
    return;
  }
  // The first line after a mark that is not a comment starts the phase and is also its name; a
  // blank line there gives an empty name.
  bool after_mark = false;
  for (int i = 1; i <= n && nphase < announced; ++i) {
    const std::string l = text::strip(text[static_cast<std::size_t>(i - 1)], detail::blanks);
    if (!after_mark) {
      if (l.find("Data for PHASE") != std::string::npos) after_mark = true;
      continue;
    }
    if (!l.empty() && l[0] == '!') continue;
    add_phase(nphase, names, phase_lines, l, i);
    // Provisional: the phase runs to the end of the file until the loop at the end cuts it short.
    phase_lines[static_cast<std::size_t>(nphase - 1)][1] = n;
    after_mark = false;
  }
  // The phases found so far stay in the outputs beside the error.
  if (nphase < announced) {
    set_error(" Locating Phases failed in this PCR. Please, check it!");
    return;
  }
  // Each phase but the last ends just before the next one begins. Starts at 40 and 95 in a file of
  // 200 lines give 40 to 94 and 95 to 200. The next phase's mark and comments therefore belong to
  // the earlier range.
  for (int k = 0; k + 1 < nphase; ++k)
    phase_lines[static_cast<std::size_t>(k)][1] = phase_lines[static_cast<std::size_t>(k + 1)][0] - 1;
}

}  // namespace

namespace detail {
int pcr_phase_count(const std::vector<std::string>& text) {
  const int n = static_cast<int>(text.size());
  auto usable = [](const std::string& l) { return !l.empty() && l[0] != '!'; };
  std::array<float, 30> v{};
  std::array<int, 30> iv{};
  int nv = 0;
  // Two layouts keep the count in different places; a line with "NPATT " that is not a comment
  // tells them apart. The whole text is checked before either is read.
  bool newer = false;
  for (const auto& raw : text) {
    const std::string l = text::strip(raw, detail::blanks);
    if (usable(l) && raw.find("NPATT ") != std::string::npos) {
      newer = true;
      break;
    }
  }
  if (newer) {
    // Stops one short of the end because the numbers stand on the line below the header: text[i]
    // is the line after line i.
    for (int i = 1; i < n; ++i) {
      if (!starts_with(text::strip(text[static_cast<std::size_t>(i - 1)], detail::blanks), "!Nph")) continue;
      su::GETNUM(text[static_cast<std::size_t>(i)], v, iv, nv);
      // A line with fewer than two numbers does not end the search; a later "!Nph" header can
      // still give the count.
      if (nv > 1) return iv[0];
    }
    return 0;
  }
  // The first line is passed over. The first later line with at least four numbers decides, and
  // its third is the count: "0 5 2 0" gives 2.
  for (int i = 2; i <= n; ++i) {
    const std::string l = text::strip(text[static_cast<std::size_t>(i - 1)], detail::blanks);
    if (!usable(l)) continue;
    su::GETNUM(l, v, iv, nv);
    if (nv > 3) return iv[2];
  }
  // 0 means that no count was found; both callers turn 0 or less into their own error.
  return 0;
}
}  // namespace detail

namespace {
using Phase_Finder = void (*)(const std::vector<std::string>&, int&, std::vector<std::string>&,
                              std::vector<std::array<int, 2>>&);

// Reads the file and lets `find` locate its phases.
void locate_phases(const std::string& filename, Phase_Finder find, int& nphase, std::vector<std::string>& names,
                   std::vector<std::array<int, 2>>& phase_lines) {
  // Flag and outputs are reset before the file is opened, so a failed read leaves no phases from
  // an earlier call.
  Init_Err_XtalFile();
  clear_outputs(nphase, names, phase_lines);
  try {
    std::vector<std::string> text;
    if (!read_file(filename, text)) return;
    find(text, nphase, names, phase_lines);
  } catch (const std::exception& ex) {
    set_error(std::string("Locating the phases of ") + text::rtrim(filename, detail::blanks) + ": " + ex.what());
  }
}
}  // namespace

void Locate_CIF_Phases(const std::string& filename, int& nphase, std::vector<std::string>& names,
                       std::vector<std::array<int, 2>>& phase_lines) {
  Init_Err_XtalFile();
  clear_outputs(nphase, names, phase_lines);
  try {
    const std::string name = text::rtrim(filename, detail::blanks);
    su::Init_Err_String();
    // The text stays in one piece, since cif_phases works out line numbers itself and needs no
    // vector of lines.
    std::string all;
    if (!read_whole_file(name, all)) {
      set_error("No lines were readen for " + name + " !!");
      return;
    }
    cif_phases(all, nphase, names, phase_lines);
  } catch (const std::exception& ex) {
    set_error(std::string("Locating the phases of ") + text::rtrim(filename, detail::blanks) + ": " + ex.what());
  }
}

void detail::locate_cif_phases(const CIF_File& f, int& nphase, std::vector<std::string>& names,
                               std::vector<std::array<int, 2>>& phase_lines) {
  Init_Err_XtalFile();
  clear_outputs(nphase, names, phase_lines);
  // Null when read_cif_file failed or has not run on f.
  if (!f.doc) {
    set_error("No lines were readen for " + text::rtrim(f.name, detail::blanks) + " !!");
    return;
  }
  try {
    // Uses the text kept with the document, so the file is not read again. doc->ok is not asked
    // for, so blocks are listed even when the syntax is bad.
    cif_phases(f.doc->source, nphase, names, phase_lines);
  } catch (const std::exception& ex) {
    set_error(std::string("Locating the phases of ") + text::rtrim(f.name, detail::blanks) + ": " + ex.what());
  }
}

void Locate_PCR_Phases(const std::string& filename, int& nphase, std::vector<std::string>& names,
                       std::vector<std::array<int, 2>>& phase_lines) {
  locate_phases(filename, pcr_phases, nphase, names, phase_lines);
}

void Locate_File_Phases(const std::string& filename, int& nphase, std::vector<std::string>& names,
                        std::vector<std::array<int, 2>>& phase_lines) {
  // Needed here although the locators do the same, because the two error exits below do not reach
  // them.
  Init_Err_XtalFile();
  clear_outputs(nphase, names, phase_lines);
  const std::string name = text::rtrim(filename, detail::blanks);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    set_error("No extension was found in the name of the file!");
    return;
  }
  // Three characters after the last dot are compared in upper case, so "a.cif" and "a.CIF" take
  // the same path.
  const std::string ext = upper(name.substr(dot + 1, 3));
  if (ext == "CIF") {
    Locate_CIF_Phases(filename, nphase, names, phase_lines);
  } else if (ext == "PCR") {
    Locate_PCR_Phases(filename, nphase, names, phase_lines);
  } else {
    set_error("Extension for this file not valid!");
  }
}

}  // namespace TELK_Structure_Files
