/*
 * Carries the calculator's dialogue over one input and one output stream. Each answer passes
 * through read_text, which throws End_Of_Input when no line is left, so callers need no end test;
 * pause lends the streams to the message library and makes the same check afterwards. read_ints
 * and read_reals only parse text that was already read.
 */
#include <iostream>
#include <string>
#include <vector>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/messages/console_screen.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/calculator/calculator.h"

namespace TELK_Calculator {

namespace C = TELK_Messages::Console;

Console::Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

void Console::line(const std::string& s) { out_ << s << '\n'; }
void Console::free(const std::string& s) { out_ << ' ' << s << '\n'; }
void Console::prompt(const std::string& s) {
  out_ << s;
  out_.flush();
}

std::string Console::read_text(std::size_t width) {
  std::string answer;
  if (!std::getline(in_, answer)) throw End_Of_Input{};
  // Drops the carriage return of files with CRLF line ends, which would otherwise stay in the
  // answer.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  for (char& c : answer)
    if (c == '\t') c = ' ';
  return width == 0 ? answer : text::fit(answer, width);
}

std::string Console::ask(const std::string& prompt_text, std::size_t width) {
  prompt(prompt_text);
  return text::strip(read_text(width));
}

int Console::read_count(const std::string& prompt_text) {
  prompt(prompt_text);
  while (true) {
    const std::string t = text::strip(read_text());
    if (t.empty()) continue;
    int n = 0;
    const auto r = fortran_io::read_list(t, {&n});
    if (r.status == 0) return n;
    line(" -> The answer must be a whole number ... retry!");
    prompt(prompt_text);
  }
}

std::optional<float> Console::read_real_direct() {
  while (true) {
    const std::string t = text::strip(read_text());
    if (t.empty()) continue;
    float v = 0.0f;
    const auto r = fortran_io::read_list(t, {&v});
    if (r.status == 0) return v;
    return std::nullopt;
  }
}

void Console::pause(const std::string& text) {
  C::Set_Console(&out_, &in_);
  C::Pause_Message(text);
  // The library's console is a shared setting, so it is reset before the throw below can leave the
  // function.
  C::Set_Console(nullptr, nullptr);
  if (in_.fail()) throw End_Of_Input{};
}

void Console::clear() {
  out_.flush();
  // Only the real standard output is cleared; another stream, such as a string stream, receives no
  // screen control.
  if (&out_ == &std::cout) C::Clear_Screen();
}

namespace {
bool read_values(const std::string& text, int n, const std::vector<fortran_io::Target>& targets) {
  const auto r = fortran_io::read_list(text::strip(text), targets);
  // Status alone is not enough: the number of values read must also be n.
  return r.status == 0 && r.count == n;
}
}  // namespace

bool read_ints(const std::string& text, int n, std::vector<int>& v) {
  v.assign(static_cast<std::size_t>(n), 0);
  std::vector<fortran_io::Target> t;
  // The targets point into v, so v must have its final size before this loop.
  for (int& x : v) t.emplace_back(&x);
  return read_values(text, n, t);
}

bool read_reals(const std::string& text, int n, std::vector<float>& v) {
  v.assign(static_cast<std::size_t>(n), 0.0f);
  std::vector<fortran_io::Target> t;
  for (float& x : v) t.emplace_back(&x);
  return read_values(text, n, t);
}

}  // namespace TELK_Calculator
