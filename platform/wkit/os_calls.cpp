// The kit's operating-system calls, passed on to platform/os.
#include "platform/os.h"
#include "platform/wkit/kit_state.h"

namespace wkit {

using namespace detail;

namespace {
// Puts a platform result into the kit's form: a failure is recorded as "what: why" and the flag is
// handed back for the caller to return. Success does not clear an error recorded earlier.
bool done(bool ok, const std::string& what, const std::string& why) {
  if (!ok) set_error(what + ": " + why);
  return ok;
}
}  // namespace

// An unset variable empties `value` and gives false; one set to nothing also leaves it empty but
// gives true. Neither records an error.
bool IOsVariable(const std::string& name, std::string& value) {
  const auto v = platform::get_env(name);
  value = v.value_or("");
  return v.has_value();
}

std::string IOsDirName() { return platform::current_directory(); }

bool IOsDirChange(const std::string& dir) {
  std::string why;
  return done(platform::change_directory(dir, &why), "IOsDirChange", why);
}

bool IOsCopyFile(const std::string& from, const std::string& to) {
  std::string why;
  return done(platform::copy_file(from, to, &why), "IOsCopyFile", why);
}

bool IOsDeleteFile(const std::string& path) {
  std::string why;
  return done(platform::delete_file(path, &why), "IOsDeleteFile", why);
}

bool IOsCommand(const std::vector<std::string>& argv, CommandOption options, int* exit_status) {
  // The size is tested first because argv[0] does not exist in an empty list.
  if (argv.empty() || argv[0].empty()) return done(false, "IOsCommand", "no program named");
  const bool wait = has_option(options, CommandOption::Wait);
  const platform::RunResult r = wait ? platform::run_program(argv) : platform::start_program(argv);
  // Written before the outcome is judged, so the caller gets a status for a failed run too.
  if (exit_status) *exit_status = r.exit_status;
  return done(r.ok, "IOsCommand " + argv[0], r.error);
}

}  // namespace wkit
