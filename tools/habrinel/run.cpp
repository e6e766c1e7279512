// The program's spine: file names, the search chosen by the input, the report.
#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "tools/habrinel/habrinel.h"

namespace window_module {
namespace {

using fortran_io::write_F;

// The title line is cut from the line of stars: positions 4 to 44 become blanks, which leaves one
// star at each end, and the title goes in at 3 + 13 = 16. The 16 in both places is the length of
// the title and has to change with it.
void banner(const habrinel_var::Window& w) {
  const std::string stars = "   " + std::string(43, '*');
  std::string mid = stars;
  mid.replace(4, 41, std::string(41, ' '));
  mid.replace(3 + (43 - 16) / 2, 16, "PROGRAM HABRINEL");
  for (const auto& l : {stars, mid, stars, std::string("    Super-cells and propagation vectors"),
                        std::string("    Telkora crystallographic suite")})
    w.mess(l);
}

// LastDirectory of the settings file in ZANDROVI's folder; the file is only read.
std::string last_directory() {
  const auto dir = platform::get_env("ZANDROVI");
  // A variable that holds nothing but blanks counts as unset.
  if (!dir || dir->find_first_not_of(' ') == std::string::npos) return {};
  std::string path = *dir;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  std::vector<platform::Settings_Line> lines;
  platform::read_settings_file(path + "kvzq.set", lines, 0, 40);
  std::string last;
  for (const auto& l : lines)
    if (platform::settings_key_is(l, "LastDirectory")) {
      if (l.has_value) last = l.value;
      break;
    }
  // Names of up to three characters, such as a drive root, stay as they are; a longer one without
  // a closing separator gets a slash.
  if (last.size() > 3 && last.back() != '/' && last.back() != '\\') last += '/';
  return last;
}

// Returns 1 so that a caller can pass the result straight on as its exit status. A message that
// already asks for <enter> gets no second prompt.
int wait_and_stop(const habrinel_var::Window& w, std::string message) {
  if (message.find("press <enter>") == std::string::npos) message += " ... press <enter> to close";
  w.mess(message);
  std::string line;
  w.read_line(line);
  return 1;
}

}  // namespace

int habrinel_main(const std::vector<std::string>& args, const Screen& screen) {
  const auto& w = screen.window;
  std::string text;
  // The arguments are joined with blanks, so a name typed without quotes, as in my cell.sat, is
  // still one file name.
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  banner(w);
  std::string input, results;
  if (!text.empty()) {
    // Both quartz and quartz.sat read quartz.sat and write quartz.hbn.
    const auto p = text.rfind(".sat");
    input = p == std::string::npos ? text + ".sat" : text;
    results = (p == std::string::npos ? text : text.substr(0, p)) + ".hbn";
  } else {
    std::string picked;
    if (screen.select_file && screen.select_file(picked, last_directory())) {
      input = picked;
      results = platform::path_before_first_dot(picked) + ".hbn";
    }
  }
  if (!platform::file_exists(input))
    return wait_and_stop(w, " => Warning! ... File: " + input + " not found! ... press <enter> to close");

  habrinel_var::Run run;
  // The report grows in memory and reaches the disk through keep_results, so a run stopped by
  // input_data leaves an earlier results file as it was.
  std::ostringstream out;
  std::string error;
  const double start = platform::cpu_time();
  if (!habrinel_var::input_data(run, input, out, w, error)) return wait_and_stop(w, error);
  // Once the head is written, a search that stops keeps what it wrote.
  auto keep_results = [&]() {
    std::string why;
    if (platform::replace_file(results, out.str(), &why)) return true;
    error = " => Cannot write " + results + ": " + why;
    return false;
  };
  bool ok = true;
  if (run.Kvt == 0) {
    if (!habrinel_var::superlattice(run, out, w, error)) {
      // keep_results overwrites error when the file cannot be written; the copy keeps the reason
      // why the search stopped for the closing message.
      const std::string stop = error;
      if (!keep_results()) w.mess(error);
      return wait_and_stop(w, stop);
    }
  } else if (run.Kvt == 1) {
    habrinel_var::qorvex(run, out, w);
  } else {
    // The run goes on to the times and the results file, which then holds the head alone, but the
    // status becomes 1.
    w.mess(" => Invalid KV parameter!");
    ok = false;
  }
  const float secs = static_cast<float>(platform::cpu_time() - start);
  const float mins = secs * (1.0f / 60), hours = mins * (1.0f / 60);
  const std::string head = "                  Total CPU-Time";
  const std::string s = "             CPU-seconds: " + write_F(secs, 14, 2);
  const std::string m = "             CPU-minutes: " + write_F(mins, 14, 2);
  const std::string h = "             CPU-hours  : " + write_F(hours, 14, 2);
  for (const auto& l : {head, s, m, h, std::string(), head, std::string(), s, m, h, std::string()}) w.mess(l);
  if (!keep_results()) return wait_and_stop(w, error);
  w.mess(" ==> Results stored in the " + results + " file ... press <enter> to close");
  std::string line;
  w.read_line(line);
  return ok ? 0 : 1;
}

}  // namespace window_module
