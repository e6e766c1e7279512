/*
 * Handles the line input and error reporting shared by the control-file reader. A data line goes
 * through FindFMT, which builds a format from the field pattern, and is then decoded with that
 * format into the caller's targets. Lines read whole bypass FindFMT, so they are counted here.
 * Status, messages and line counter are global to the format reader, not part of Reader.
 */
#include "main/reader/reader_state.h"

#include <cmath>

#include "lib/maths/strings/text_helpers.h"

namespace Pcr_Reader::detail {

namespace fio = fortran_io;
namespace SU = TELK_String_Utilities;

void set_error(int code, std::initializer_list<std::string> lines) {
  SU::FindFMT_Status = code;
  SU::FindFMT_Message.nlines = 0;
  // The texts are emptied along with the count, so nothing of an earlier, longer message stays
  // behind a shorter one.
  for (auto& t : SU::FindFMT_Message.txt) t.clear();
  for (const std::string& l : lines) add_error_line(code, l);
}

void add_error_line(int code, const std::string& line) {
  SU::FindFMT_Status = code;
  auto& msg = SU::FindFMT_Message;
  // With the block full the text is dropped, but the code is already set, so the error still
  // counts.
  if (msg.nlines >= static_cast<int>(msg.txt.size())) return;
  msg.txt[static_cast<std::size_t>(msg.nlines)] = line.substr(0, 132);
  ++msg.nlines;
}

std::string I(long long v, int w) { return fio::write_I(v, w); }

void limit_error(const std::string& text) {
  set_error(100, {text, " => Please check your input file at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
}

namespace {

// The items of the line FindFMT accepted, read with the format it built.
bool read_items(Reader& r, const std::vector<Target>& targets) {
  const fio::Format f = fio::Format::parse(r.fmt);
  const auto res = f.read({r.line}, targets);
  if (f.ok() && res.status <= 0) return true;
  set_error(100, {" Error decoding the line: " + text::rtrim(r.line),
                  " => Please check your input file at line: " + I(SU::FindFMT_LineNum, 6) + " !"});
  return false;
}

}  // namespace

bool decode_text(Reader& r, const std::string& text, const std::string& fields, const std::vector<Target>& targets) {
  r.line = text;
  SU::FindFMT(0, r.line, fields, r.fmt);
  return ok() && read_items(r, targets);
}

bool read_data(Reader& r, const std::string& fields, const std::vector<Target>& targets) {
  SU::FindFMT(r.unit, r.line, fields, r.fmt, r.echo);
  if (!ok()) {
    // The text is appended, so lines FindFMT left stay in front. The counter already includes the
    // line that was not there: a 20-line file ends with it at 21, and 20 is printed.
    if (SU::FindFMT_Status == -1)
      add_error_line(-1, " => Unexpected end of the control file after line: " + I(SU::FindFMT_LineNum - 1, 6));
    return false;
  }
  return read_items(r, targets);
}

int read_whole(Reader& r, std::string& line, bool echo) {
  const int e = fio::read_line(r.unit, line);
  if (e != 0) return e;
  SU::Inc_LineNum(1);
  if (echo) consume(r, line);
  return 0;
}

void consume(Reader& r, const std::string& line) {
  if (r.echo) *r.echo << text::rtrim(line) << '\n';
}

void step_back(Reader& r) {
  if (fio::backspace_unit(r.unit)) SU::Inc_LineNum(-1);
}

void whole_line_error(const std::string& what) {
  set_error(100, {" End of file or read error in the control file reading " + what,
                  " => Please check your input file at line: " + I(SU::FindFMT_LineNum + 1, 6) + " !"});
}

bool free_read(const std::string& text, const std::vector<Target>& targets) {
  return fio::read_list(text, targets).status == 0;
}

void switch_code(const Run_Model::Pattern_Record& p, const std::string& keyword, float& code) {
  // A code already set, such as 21.0, passes VARY unchanged, while FIX clears it whatever its
  // value.
  if (p.Vary_Flag && p.Vary_Line.find(keyword) != std::string::npos && std::abs(code) < 0.001f) code = 1.0f;
  if (p.Fix_Flag && p.Fix_Line.find(keyword) != std::string::npos) code = 0.0f;
}

bool keyword_count(const std::string& line, const std::string& keyword, int& n) {
  const auto pos = line.find(keyword);
  if (pos == std::string::npos) return false;
  return free_read(line.substr(pos + keyword.size()), {&n});
}

std::string left(const std::string& s) { return text::ltrim(s); }

}  // namespace Pcr_Reader::detail
