#include "platform/os.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string errno_text(int e) { return std::strerror(e); }

// Permission bits for a new file: those of the file it replaces, else the
// usual 0666 less the umask.
mode_t mode_for(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> v;
  v.reserve(argv.size() + 1);
  for (const auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

int decode_wait_status(int status, std::string& how) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    how = "killed by signal " + std::to_string(WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  how = "ended abnormally";
  return -1;
}

// What this process has written so far comes before what the program writes.
void flush_output() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

}  // namespace

// ---- Environment

std::optional<std::string> get_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

bool set_env(const std::string& name, const std::string& value, std::string* error) {
  if (name.empty() || name.find('=') != std::string::npos) {
    set_error(error, "invalid environment variable name '" + name + "'");
    return false;
  }
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    set_error(error, "cannot set " + name + ": " + errno_text(errno));
    return false;
  }
  return true;
}

// ---- Directories and files

std::string current_directory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

bool change_directory(const std::string& path, std::string* error) {
  if (::chdir(path.c_str()) != 0) {
    set_error(error, "cannot change directory to '" + path + "': " + errno_text(errno));
    return false;
  }
  return true;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string text_file_fault(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be read";
  bool blank = true;
  long long offset = 0;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    const std::streamsize n = in.gcount();
    for (std::streamsize k = 0; k < n; ++k, ++offset) {
      const unsigned char c = static_cast<unsigned char>(buf[k]);
      // tab, line feed, vertical tab, page feed, carriage return; ^Z ends old DOS files
      const bool space = c == ' ' || (c >= 9 && c <= 13);
      if (c < 32 && !space && c != 26)
        return "is not a text file (byte " + std::to_string(c) + " at offset " + std::to_string(offset) + ")";
      blank = blank && (space || c == 26);
    }
  }
  if (in.bad()) return "cannot be read";
  return blank ? "is empty" : "";
}

bool directory_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> files_with_extension(const std::string& directory, const std::string& extension) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension().string() == extension && file_exists(p.string())) names.push_back(p.filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool make_directory(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (directory_exists(path)) return true;
  set_error(error, "cannot make directory '" + path + "': " +
                       (ec ? ec.message() : std::string("not a directory")));
  return false;
}

std::string file_name_part(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string folder_part(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string file_stem(const std::string& path) {
  const std::string name = file_name_part(path);
  return name.substr(0, name.find_last_of('.'));
}

std::string file_extension(const std::string& path) {
  const std::string name = file_name_part(path);
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

PathSplit split_path(const std::string& path) {
#ifdef _WIN32
  const auto sep = path.find_last_of("/\\");
#else
  const auto sep = path.find_last_of('/');
#endif
  if (sep == std::string::npos) return {std::string(), path};
  return {path.substr(0, sep + 1), path.substr(sep + 1)};
}

std::string unknown_option(const std::vector<std::string>& args, const std::vector<std::string>& options) {
  for (const std::string& a : args) {
    if (a.empty() || a[0] != '-') continue;
    if (std::find(options.begin(), options.end(), a) != options.end()) continue;
    // A negative number is a value ("-1", "-.5"), not an option.
    if (a.size() > 1 && (std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.')) continue;
    return a;
  }
  return {};
}

std::string unknown_option_line(const std::string& program, const std::string& argument) {
  return program + ": unknown option " + argument;
}

std::string path_before_first_dot(const std::string& path) {
  const PathSplit p = split_path(path);
  return p.folder + p.name.substr(0, p.name.find('.'));
}

bool delete_file(const std::string& path, std::string* error) {
  if (::unlink(path.c_str()) != 0) {
    set_error(error, "cannot delete '" + path + "': " + errno_text(errno));
    return false;
  }
  return true;
}

namespace {

// The faults a test asks for ("<step>[:<n>]", several joined by ","): the
// n-th call (the first) of each step named fails.  Read from
// TELK_COMMIT_FAULT once, or set by set_commit_faults; the calls are
// counted under one lock.
class Fault_Plan {
 public:
  explicit Fault_Plan(const char* spec) { set(spec ? spec : ""); }
  void set(const std::string& spec) {
    const std::lock_guard<std::mutex> guard(lock_);
    faults_.clear(), calls_.clear();
    for (std::size_t a = 0; a < spec.size();) {
      const std::size_t b = std::min(spec.find(',', a), spec.size());
      const std::string item = spec.substr(a, b - a);
      a = b + 1;
      const auto colon = item.find(':');
      if (colon == 0 || item.empty()) continue;
      faults_.push_back({item.substr(0, colon), colon == std::string::npos ? 1 : std::atoi(item.c_str() + colon + 1)});
    }
  }
  // Counts a call of step: true when a fault is asked for at this one.
  bool fails(const char* step) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (faults_.empty()) return false;
    auto it = std::find_if(calls_.begin(), calls_.end(), [&](const auto& c) { return c.first == step; });
    if (it == calls_.end()) it = calls_.insert(calls_.end(), {step, 0});
    const int n = ++it->second;
    return std::any_of(faults_.begin(), faults_.end(), [&](const auto& f) { return f.first == step && f.second == n; });
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<std::string, int>> faults_, calls_;
};

Fault_Plan& fault_plan() {
  static Fault_Plan plan(std::getenv("TELK_COMMIT_FAULT"));
  return plan;
}

// The system calls of the commit's steps.  Each returns what the call
// returned, or a failure (EIO) where a test asks for a fault at its step:
// a call that only moves bytes (write, fsync) is made first; one that
// changes names (create, link, rename, unlink) is not made, as a failed
// one changes nothing.
int failed_io() {
  errno = EIO;
  return -1;
}

ssize_t write_at(const char* step, int fd, const void* buf, std::size_t n) {
  const ssize_t w = ::write(fd, buf, n);
  return step && fault_plan().fails(step) ? failed_io() : w;
}

int fsync_at(const char* step, int fd) {
  const int r = ::fsync(fd);
  return fault_plan().fails(step) ? failed_io() : r;
}

int link_at(const char* step, const std::string& from, const std::string& to) {
  return fault_plan().fails(step) ? failed_io() : ::link(from.c_str(), to.c_str());
}

int rename_at(const char* step, const std::string& from, const std::string& to) {
  return fault_plan().fails(step) ? failed_io() : ::rename(from.c_str(), to.c_str());
}

int unlink_at(const char* step, const std::string& path) {
  return fault_plan().fails(step) ? failed_io() : ::unlink(path.c_str());
}

int mkstemps_at(const char* step, std::string& name, int suffix) {
  return fault_plan().fails(step) ? failed_io() : ::mkstemps(name.data(), suffix);
}

// The file that a write to path changes: its symbolic links followed (a
// dangling link gives the name it holds).
std::string written_file(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || n >= static_cast<ssize_t>(link.size())) return p;
    link.resize(static_cast<std::size_t>(n));
    p = link[0] == '/' ? link : split_path(p).folder + link;
  }
  return p;
}

// Eight hex digits of the host name: a leftover of another host sharing the
// folder is never taken for one of a process gone here.
const std::string& host_tag() {
  static const std::string tag = [] {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(h));
    return std::string(hex);
  }();
  return tag;
}

struct Temp_Name {
  std::string target;  // the name the temporary file stands beside
  long pid = 0;
  std::string host;
  bool earlier = false;  // ".old": an earlier copy kept by a commit
};

// The parts of one of our temporary names, or nothing for any other name.
std::optional<Temp_Name> parse_temp_name(const std::string& name) {
  const auto mark = name.rfind(".~");
  if (mark == std::string::npos || mark == 0) return std::nullopt;
  const std::string rest = name.substr(mark + 2);  // <pid>-<host>-<six>.tmp
  const auto dash1 = rest.find('-');
  if (dash1 == std::string::npos || dash1 == 0 || dash1 > 10) return std::nullopt;
  if (rest.size() != dash1 + 1 + 8 + 1 + 6 + 4 || rest[dash1 + 9] != '-') return std::nullopt;
  Temp_Name t;
  for (std::size_t k = 0; k < dash1; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(rest[k]))) return std::nullopt;
    t.pid = t.pid * 10 + (rest[k] - '0');
  }
  t.host = rest.substr(dash1 + 1, 8);
  for (char c : t.host)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  for (char c : rest.substr(dash1 + 10, 6))
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  const std::string end = rest.substr(rest.size() - 4);
  if (end != ".tmp" && end != ".old") return std::nullopt;
  t.earlier = end == ".old";
  t.target = name.substr(0, mark);
  return t;
}

bool same_bytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// Removes the temporary files of processes of this host that are gone; an
// earlier copy only when it is the file in place (a hard link of it, or the
// same bytes): else it may be the only copy left of an earlier file.
void remove_leftovers(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto t = parse_temp_name(name);
    if (!t || t->host != host_tag() || t->pid == static_cast<long>(::getpid())) continue;
    if (t->pid <= 0 || ::kill(static_cast<pid_t>(t->pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = it->path().string();
    struct stat st, in_place;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (t->earlier) {
      const std::string target = split_path(path).folder + t->target;
      if (::stat(target.c_str(), &in_place) != 0) continue;
      const bool same = (in_place.st_dev == st.st_dev && in_place.st_ino == st.st_ino) ||
                        (in_place.st_size == st.st_size && same_bytes(path, target));
      if (!same) continue;
    }
    ::unlink(path.c_str());
  }
}

// Before every temporary file a file-size limit becomes a write error; once
// per folder and process, the leftovers there go.
void prepare_folder(const std::string& folder) {
  static std::mutex lock;
  static std::vector<std::string> done;
  std::error_code ec;
  const std::string key = std::filesystem::absolute(folder.empty() ? "." : folder, ec).lexically_normal().string();
  struct sigaction old {};
  if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
  const std::lock_guard<std::mutex> guard(lock);
  if (std::find(done.begin(), done.end(), key) != done.end()) return;
  done.push_back(key);
  remove_leftovers(folder);
}

}  // namespace

Temp_File create_temp_file(const std::string& target, std::string* error) {
  Temp_File t;
  std::string real = written_file(target);
  struct stat st;
  if (::stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A device or a pipe is written into, not renamed over: its bytes wait
    // in the system's temporary folder (its own folder may be /dev).
    std::error_code ec;
    const std::string tmp = std::filesystem::temp_directory_path(ec).string();
    real = (ec || tmp.empty() ? std::string("/tmp") : tmp) + "/" + split_path(real).name;
  }
  prepare_folder(split_path(real).folder);
  std::string name = real + ".~" + std::to_string(::getpid()) + "-" + host_tag() + "-XXXXXX.tmp";
  auto fail = [&](int e) {
    const std::string why = "cannot write '" + target + "': " + errno_text(e);
    set_error(error, why);
    fail_result_set(why);
    return t;
  };
  // Registered at once: an interrupt from the file's creation on removes it.
  const Interrupts_Held held;
  const int fd = mkstemps_at("create", name, 4);
  if (fd < 0) return fail(errno);
  t.slot = register_temp_file(name);
  ::fchmod(fd, mode_for(real));
  ::close(fd);
  t.path = name;
  return t;
}

std::string write_fault(const std::string& file) {
  struct stat st;
  struct rlimit lim;
  if (::stat(file.c_str(), &st) == 0 && ::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(st.st_size) >= static_cast<unsigned long long>(lim.rlim_cur))
    return "the file-size limit of " + std::to_string(static_cast<unsigned long long>(lim.rlim_cur)) +
           " bytes is reached";
  const std::string folder = split_path(written_file(file)).folder;
  struct statvfs fs;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_bavail == 0) return "the disk is full";
  return {};
}

FileVersion file_version(const std::string& path) {
  FileVersion v;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return v;
  v.device = static_cast<unsigned long long>(st.st_dev);
  v.inode = static_cast<unsigned long long>(st.st_ino);
  v.size = static_cast<long long>(st.st_size);
  v.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return v;
}

bool replace_file(const std::string& path, const std::function<bool(std::ostream&)>& writer,
                  std::string* error) {
  try {
    const Temp_File t = create_temp_file(path, error);
    if (t.path.empty()) return false;
    struct Registered {
      int slot = -1;
      ~Registered() { release_temp_file(slot); }
    } registered{t.slot};
    bool ok = false, stream_ok = false;
    {
      std::ofstream out(t.path, std::ios::binary | std::ios::trunc);
      if (out) {
        ok = writer(out);
        out.flush();
        stream_ok = out.good();
        out.close();
        stream_ok = stream_ok && !out.fail();
        ok = ok && stream_ok;
      }
    }
    if (!ok) {
      const std::string fault = stream_ok ? std::string() : write_fault(t.path);
      ::unlink(t.path.c_str());
      set_error(error, "writing '" + path + "' failed" + (fault.empty() ? "" : " (" + fault + ")") +
                           "; the file was left as it was");
      // A file of a run that could not be written: none of the run's replaces its old copy.
      if (!stream_ok) fail_result_set("writing '" + path + "' failed" + (fault.empty() ? "" : " (" + fault + ")"));
      return false;
    }
    if (result_set_open()) {
      enter_in_result_set(t.path, registered.slot, path);
      registered.slot = -1;
      return true;
    }
    registered.slot = -1;
    return commit_temp_file(t.path, t.slot, path, error);
  } catch (const std::exception& ex) {
    set_error(error, "writing '" + path + "' failed: " + ex.what());
    return false;
  }
}

Scratch_File::Scratch_File(const std::string& path, const std::string& contents) {
  {
    const Temp_File t = create_temp_file(path, &error_);
    if (t.path.empty()) {
      error_ = "cannot write a temporary file beside '" + path + "': " + error_;
      return;
    }
    path_ = t.path;
    slot_ = t.slot;
  }
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  ok_ = !out.fail();
  if (!ok_) error_ = "writing a temporary file beside '" + path + "' failed";
}

Scratch_File::~Scratch_File() {
  if (path_.empty()) return;
  const Interrupts_Held held;
  ::unlink(path_.c_str());
  release_temp_file(slot_);
}

bool replace_file(const std::string& path, const std::string& contents, std::string* error) {
  return replace_file(
      path, [&](std::ostream& out) { return static_cast<bool>(out << contents); }, error);
}

bool copy_file(const std::string& from, const std::string& to, std::string* error) {
  std::ifstream in(from, std::ios::binary);
  if (!in || directory_exists(from)) {
    set_error(error, "cannot read '" + from + "'");
    return false;
  }
  bool read_ok = true;
  bool ok = replace_file(
      to,
      [&](std::ostream& out) {
        char buf[65536];
        while (in) {
          in.read(buf, sizeof buf);
          if (in.gcount() > 0) out.write(buf, in.gcount());
        }
        read_ok = in.eof() && !in.bad();
        return read_ok && out.good();
      },
      error);
  if (!ok && !read_ok) set_error(error, "reading '" + from + "' failed; '" + to + "' was left as it was");
  return ok;
}

// ---- Interrupts

namespace {

constexpr int Interrupt_Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Written only outside the handler; the handler reads a name only after its
// flag is set, and a name is never changed while its flag is set.  A run's
// result set holds one slot per file until it is renamed.
constexpr int Temp_Slots = 512;
char temp_names[Temp_Slots][PATH_MAX];
volatile std::sig_atomic_t temp_used[Temp_Slots];

// Every entry runs the whole loop before the default action is put back: a
// second signal (a forwarded copy, say) taken by another thread meanwhile runs
// it again rather than ending the process before the loop is through.
extern "C" void remove_temp_files_and_reraise(int sig) {
  const int saved = errno;
  for (int k = 0; k < Temp_Slots; ++k)
    if (temp_used[k]) ::unlink(temp_names[k]);
  std::signal(sig, SIG_DFL);
  // The signal is blocked while its handler runs: let the re-raised one in.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  std::raise(sig);
  errno = saved;
}

int held_depth = 0;
sigset_t held_saved;

}  // namespace

Interrupts_Held::Interrupts_Held() {
  if (held_depth++ > 0) return;
  sigset_t block;
  sigemptyset(&block);
  for (int sig : Interrupt_Signals) sigaddset(&block, sig);
  ::sigprocmask(SIG_BLOCK, &block, &held_saved);
}

Interrupts_Held::~Interrupts_Held() {
  if (--held_depth > 0) return;
  ::sigprocmask(SIG_SETMASK, &held_saved, nullptr);
}

int register_temp_file(const std::string& path) {
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).string();
  if (ec || full.size() >= PATH_MAX) return -1;
  for (int k = 0; k < Temp_Slots; ++k) {
    if (temp_used[k]) continue;
    std::memcpy(temp_names[k], full.c_str(), full.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temp_used[k] = 1;
    return k;
  }
  return -1;
}

void release_temp_file(int slot) {
  if (slot >= 0 && slot < Temp_Slots) temp_used[slot] = 0;
}

void remove_temp_files_on_interrupt() {
  // A write past the file-size limit then fails as a write error and is reported.
  std::signal(SIGXFSZ, SIG_IGN);
  for (int sig : Interrupt_Signals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = remove_temp_files_and_reraise;
    ::sigemptyset(&sa.sa_mask);
    // The other signals wait while the handler unlinks.
    for (int other : Interrupt_Signals) ::sigaddset(&sa.sa_mask, other);
    sa.sa_flags = 0;
    ::sigaction(sig, &sa, nullptr);
  }
}

// ---- Result sets

namespace {

struct Set_Entry {
  std::string target, temp;
  int slot = -1;
};

struct Result_Set {
  int depth = 0;
  int id = 0;
  std::vector<Set_Entry> entries;  // in the order they were completed
  std::string failure;             // the first file of the set that could not be written
};

Result_Set& result_set() {
  static Result_Set s;
  return s;
}

// Removes entry k's temporary file unless another entry still uses it.
void drop_entry(std::vector<Set_Entry>& e, std::size_t k, bool unlink_temp) {
  const Interrupts_Held held;
  if (unlink_temp) ::unlink(e[k].temp.c_str());
  release_temp_file(e[k].slot);
  e.erase(e.begin() + static_cast<std::ptrdiff_t>(k));
}

std::size_t find_entry(const std::vector<Set_Entry>& e, const std::string& target) {
  for (std::size_t k = 0; k < e.size(); ++k)
    if (e[k].target == target) return k;
  return e.size();
}

std::vector<std::string>& commit_notes() {
  static std::vector<std::string> notes;
  return notes;
}

// One file of a commit.
struct Commit_File {
  std::string target, temp;
  std::string real;        // the file it changes: target with its links followed
  bool in_place = false;   // a device or a pipe: written into, not renamed over
  bool existed = false;    // a regular file was there
  std::string earlier;     // the earlier copy kept while the renames run
  bool renamed = false;
  static Commit_File of(const std::string& target, const std::string& temp) {
    Commit_File f;
    f.target = target, f.temp = temp;
    return f;
  }
};

std::string earlier_name(const std::string& temp) {
  const std::size_t n = temp.size();
  return n > 4 && temp.compare(n - 4, 4, ".tmp") == 0 ? temp.substr(0, n - 4) + ".old" : temp + ".old";
}

// Every byte of `in` written to `out`, through interrupted calls: 0, or the
// errno of the read or write that failed (EIO for a write that wrote
// nothing).  `fault` names the step a test may make fail at each write.
int pump_bytes(int in, int out, const char* fault = nullptr) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? 0 : errno;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write_at(fault, out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
  }
}

// A copy of `from` as `to` (a new file), saved to disk (`step` names its
// saving).
bool copy_bytes(const std::string& from, const std::string& to, mode_t mode, const char* step) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  bool ok = out >= 0 && pump_bytes(in, out) == 0;
  ok = ok && fsync_at(step, out) == 0;
  if (out >= 0) ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok && out >= 0) ::unlink(to.c_str());
  return ok;
}

bool sync_path(const std::string& path, int flags, const char* step) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync_at(step, fd) == 0;
  const int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

// The temporary file's bytes written into a device or a pipe.  A pipe that
// no program reads is refused rather than waited on; a reader that leaves
// gives a write error, not SIGPIPE.
std::string write_in_place(const Commit_File& f) {
  const int out = ::open(f.real.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (out < 0) {
    const int e = errno;
    if (e == ENXIO) return "cannot write into '" + f.target + "': no program reads that pipe";
    return "cannot write into '" + f.target + "': " + errno_text(e);
  }
  ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old);
  const int in = ::open(f.temp.c_str(), O_RDONLY | O_CLOEXEC);
  int e = in < 0 ? errno : pump_bytes(in, out, "inplace");
  if (in >= 0) ::close(in);
  if (::close(out) != 0 && e == 0) e = errno;
  ::sigaction(SIGPIPE, &old, nullptr);
  return e == 0 ? std::string() : "cannot write into '" + f.target + "': " + errno_text(e);
}

// Checks every target before anything changes: why one cannot be replaced,
// or "".  Notes a target whose other names the rename leaves behind.
std::string check_targets(std::vector<Commit_File>& files, std::vector<std::string>& notes) {
  for (Commit_File& f : files) {
    struct stat tmp, st;
    if (::lstat(f.temp.c_str(), &tmp) != 0 || !S_ISREG(tmp.st_mode))
      return "cannot replace '" + f.target + "': its new copy is missing";
    f.real = written_file(f.target);
    if (::stat(f.real.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) return "cannot replace '" + f.target + "': " + errno_text(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      f.in_place = true;
      continue;
    }
    f.existed = true;
    if (st.st_nlink > 1)
      notes.push_back("'" + f.target + "' had " + std::to_string(st.st_nlink) +
                      " names (hard links): it is now a file of its own, and its other " +
                      (st.st_nlink > 2 ? "names keep" : "name keeps") + " the earlier content");
  }
  return {};
}

std::string sync_new_copies(const std::vector<Commit_File>& files) {
  for (const Commit_File& f : files) {
    if (f.in_place) continue;
    if (!sync_path(f.temp, O_RDONLY, "sync"))
      return "cannot replace '" + f.target + "': its new copy cannot be saved to disk: " + errno_text(errno);
  }
  return {};
}

// A hard link of every earlier file, else a copy of it: what a failed step
// puts back.
std::string keep_earlier_copies(std::vector<Commit_File>& files) {
  for (Commit_File& f : files) {
    if (!f.existed) continue;
    const std::string name = earlier_name(f.temp);
    ::unlink(name.c_str());
    const bool linked = link_at("link", f.real, name) == 0;
    if (!linked && !copy_bytes(f.real, name, mode_for(f.real), "copy"))
      return "cannot replace '" + f.target + "': no copy of the earlier file can be kept: " + errno_text(errno);
    f.earlier = name;
  }
  return {};
}

std::string rename_new_copies(std::vector<Commit_File>& files) {
  for (Commit_File& f : files) {
    if (f.in_place) continue;
    if (rename_at("rename", f.temp, f.real) != 0)
      return "cannot replace '" + f.target + "': " + errno_text(errno);
    f.renamed = true;
  }
  return {};
}

std::string sync_folders(const std::vector<Commit_File>& files) {
  std::vector<std::string> done;
  for (const Commit_File& f : files) {
    const std::string folder = split_path(f.real).folder;
    if (f.in_place || std::find(done.begin(), done.end(), folder) != done.end()) continue;
    done.push_back(folder);
    if (!sync_path(folder, O_RDONLY | O_DIRECTORY, "dirsync"))
      return "cannot replace '" + f.target + "': its folder cannot be saved to disk: " + errno_text(errno);
  }
  return {};
}

// Puts back the earlier files of those renamed (a target that was new is
// removed).  What cannot be put back is added to why, with where its
// earlier copy stays.
void put_back(std::vector<Commit_File>& files, std::string& why) {
  for (auto k = files.size(); k-- > 0;) {
    Commit_File& f = files[k];
    if (!f.renamed) continue;
    if (f.existed) {
      if (rename_at("restore", f.earlier, f.real) == 0) {
        f.earlier.clear();
        continue;
      }
      why += "; '" + f.target + "' cannot be put back (" + errno_text(errno) + "): its earlier content is in '" +
             f.earlier + "'";
      f.earlier.clear();  // kept
    } else if (unlink_at("restore", f.real) != 0) {
      why += "; the new '" + f.target + "' cannot be removed (" + errno_text(errno) + ")";
    }
  }
}

// The steps of a commit; the interrupts are held back from the earlier
// copies on.  "" when every file is in place.
std::string commit_files(std::vector<Commit_File>& files) {
  std::vector<std::string> notes;
  std::string why = check_targets(files, notes);
  if (why.empty()) why = sync_new_copies(files);
  for (const Commit_File& f : files)
    if (why.empty() && f.in_place) why = write_in_place(f);
  if (!why.empty()) return why;
  const Interrupts_Held held;
  why = keep_earlier_copies(files);
  if (why.empty()) why = rename_new_copies(files);
  if (why.empty()) why = sync_folders(files);
  if (!why.empty()) put_back(files, why);
  for (const Commit_File& f : files) {
    if (!f.earlier.empty()) ::unlink(f.earlier.c_str());
    if (f.in_place) ::unlink(f.temp.c_str());
  }
  if (why.empty()) commit_notes().insert(commit_notes().end(), notes.begin(), notes.end());
  return why;
}

}  // namespace

void set_commit_faults(const std::string& spec) { fault_plan().set(spec); }

void begin_result_set() {
  Result_Set& s = result_set();
  if (s.depth++ == 0) ++s.id, s.failure.clear();
}

void fail_result_set(const std::string& why) {
  Result_Set& s = result_set();
  if (s.depth > 0 && s.failure.empty()) s.failure = why;
}

bool result_set_open() { return result_set().depth > 0; }

int result_set_id() { return result_set().id; }

void enter_in_result_set(const std::string& temp, int slot, const std::string& target) {
  auto& e = result_set().entries;
  if (const std::size_t k = find_entry(e, target); k < e.size()) drop_entry(e, k, e[k].temp != temp);
  e.push_back({target, temp, slot});
}

std::string result_set_temp(const std::string& target) {
  if (!result_set_open()) return {};
  const auto& e = result_set().entries;
  const std::size_t k = find_entry(e, target);
  return k < e.size() ? e[k].temp : std::string();
}

void leave_result_set(const std::string& target) {
  auto& e = result_set().entries;
  if (const std::size_t k = find_entry(e, target); k < e.size()) drop_entry(e, k, false);
}

void keep_in_result_set(const std::vector<std::string>& targets) {
  auto& e = result_set().entries;
  for (std::size_t k = e.size(); k-- > 0;)
    if (std::find(targets.begin(), targets.end(), e[k].target) == targets.end()) drop_entry(e, k, true);
}

bool commit_result_set(const std::vector<std::string>& last, std::string* error) {
  Result_Set& s = result_set();
  if (s.depth == 0 || --s.depth > 0) return true;
  std::vector<Set_Entry> order;
  for (int pass = 0; pass < 2; ++pass)
    for (const Set_Entry& x : s.entries) {
      const bool is_last = std::find(last.begin(), last.end(), x.target) != last.end();
      if (is_last == (pass == 1)) order.push_back(x);
    }
  std::string why = s.failure;
  if (why.empty()) {
    std::vector<Commit_File> files;
    for (const Set_Entry& x : order) files.push_back(Commit_File::of(x.target, x.temp));
    why = commit_files(files);
  }
  const Interrupts_Held held;
  if (!why.empty()) {
    set_error(error, why);
    for (const Set_Entry& x : order) ::unlink(x.temp.c_str());
  }
  for (const Set_Entry& x : order) release_temp_file(x.slot);
  s.entries.clear();
  return why.empty();
}

bool commit_temp_file(const std::string& temp, int slot, const std::string& target, std::string* error) {
  std::vector<Commit_File> files{Commit_File::of(target, temp)};
  const std::string why = commit_files(files);
  const Interrupts_Held held;
  if (!why.empty()) {
    set_error(error, why);
    ::unlink(temp.c_str());
  }
  release_temp_file(slot);
  return why.empty();
}

std::vector<std::string> take_commit_notes() { return std::exchange(commit_notes(), {}); }

void discard_result_set() {
  Result_Set& s = result_set();
  if (s.depth == 0) return;
  s.depth = 0;
  const Interrupts_Held held;
  for (const Set_Entry& x : s.entries) {
    ::unlink(x.temp.c_str());
    release_temp_file(x.slot);
  }
  s.entries.clear();
}

// ---- Time

FileStamp file_stamp(const std::string& path) {
  FileStamp f;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return f;
  f.size = static_cast<long long>(st.st_size);
  struct tm tm;
  ::localtime_r(&st.st_mtime, &tm);
  f.written = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, 0};
  return f;
}

DateTime local_date_time() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  ::localtime_r(&ts.tv_sec, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  d.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return d;
}

double cpu_time() {
  struct timespec ts;
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

int available_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// ---- Programs

namespace {
// False (the error set) without a program; else the output is flushed first.
bool ready_to_start(const std::vector<std::string>& argv, RunResult& r) {
  if (argv.empty() || argv[0].empty()) {
    r.error = "no program given";
    return false;
  }
  flush_output();
  return true;
}
}  // namespace

// ---- Busy loops

namespace {

struct Busy_Hook {
  std::function<void()> hook;
  std::thread::id owner;
  std::chrono::steady_clock::duration interval{};
  std::chrono::steady_clock::time_point last{};
  bool inside = false;
};

std::atomic<bool> busy_hook_set{false};

Busy_Hook& busy_hook() {
  static Busy_Hook h;
  return h;
}

void serve_busy_hook() {
  Busy_Hook& h = busy_hook();
  if (!h.hook || std::this_thread::get_id() != h.owner || h.inside) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - h.last < h.interval) return;
  h.inside = true;
  h.hook();
  h.last = std::chrono::steady_clock::now();
  h.inside = false;
}

}  // namespace

void set_busy_hook(std::function<void()> hook, int interval_ms) {
  Busy_Hook& h = busy_hook();
  h.hook = std::move(hook);
  h.owner = std::this_thread::get_id();
  h.interval = std::chrono::milliseconds(interval_ms < 1 ? 1 : interval_ms);
  h.last = std::chrono::steady_clock::now();
  busy_hook_set.store(static_cast<bool>(h.hook), std::memory_order_release);
}

void clear_busy_hook() {
  busy_hook_set.store(false, std::memory_order_release);
  busy_hook().hook = nullptr;
}

void busy_point() {
  if (!busy_hook_set.load(std::memory_order_relaxed)) return;
  // the clock is read every 16th point only
  thread_local unsigned count = 0;
  if ((++count & 15u) != 0) return;
  serve_busy_hook();
}


RunResult run_program(const std::vector<std::string>& argv) { return run_program(argv, std::string()); }

RunResult run_program(const std::vector<std::string>& argv, const std::string& output_file) {
  return run_program(argv, output_file, std::string());
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& output_file,
                      const std::string& input_file) {
  RunResult r;
  if (!ready_to_start(argv, r)) return r;
  auto args = c_argv(argv);
  pid_t pid;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!output_file.empty())
    ::posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!input_file.empty()) ::posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
  int e = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (e != 0) {
    r.error = "cannot start program '" + argv[0] + "': " + errno_text(e);
    return r;
  }
  int status = 0;
  pid_t w = 0;
  // with a busy hook set the wait serves it while the program runs
  while (busy_hook_set.load(std::memory_order_relaxed)) {
    w = ::waitpid(pid, &status, WNOHANG);
    if (w < 0 && errno == EINTR) w = 0;
    if (w != 0) break;
    serve_busy_hook();
    ::usleep(5000);
  }
  if (w == 0) do {
      w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
  if (w < 0) {
    r.error = "lost program '" + argv[0] + "': " + errno_text(errno);
    return r;
  }
  std::string how;
  r.exit_status = decode_wait_status(status, how);
  r.ok = true;
  if (!how.empty()) r.error = "program '" + argv[0] + "' " + how;
  return r;
}

RunResult start_program(const std::vector<std::string>& argv) { return start_program(argv, std::string()); }

RunResult start_program(const std::vector<std::string>& argv, const std::string& folder) {
  return start_program(argv, folder, 0);
}

RunResult start_program(const std::vector<std::string>& argv, const std::string& folder, int grace_ms) {
  RunResult r;
  if (!ready_to_start(argv, r)) return r;
  auto args = c_argv(argv);
  // The middle process starts the program in a session of its own and ends at
  // once, so the program is adopted by init.  A close-on-exec pipe tells
  // whether the exec succeeded: it closes empty, or carries the errno.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    r.error = "cannot start program '" + argv[0] + "': " + errno_text(errno);
    return r;
  }
  pid_t mid = ::fork();
  if (mid < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    r.error = "cannot start program '" + argv[0] + "': " + errno_text(e);
    return r;
  }
  if (mid == 0) {
    ::close(fds[0]);
    ::setsid();
    pid_t pid = ::fork();
    if (pid < 0) {
      int e = errno;
      [[maybe_unused]] auto n = ::write(fds[1], &e, sizeof e);
      ::_exit(1);
    }
    if (pid == 0) {
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        int e = errno;
        [[maybe_unused]] auto n = ::write(fds[1], &e, sizeof e);
        ::_exit(127);
      }
      ::execvp(args[0], args.data());
      int e = errno;
      [[maybe_unused]] auto n = ::write(fds[1], &e, sizeof e);
      ::_exit(127);
    }
    // The middle process reports how the program ended within the grace
    // time; a program still running is adopted by init when it leaves.
    for (int waited = 0; waited < grace_ms; waited += 20) {
      int st = 0;
      if (::waitpid(pid, &st, WNOHANG) == pid)
        ::_exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0));
      const struct timespec step = {0, 20 * 1000 * 1000};
      ::nanosleep(&step, nullptr);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(mid, &status, 0) < 0 && errno == EINTR) {
  }
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(fds[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    r.error = "cannot start program '" + argv[0] + "': " + errno_text(child_errno);
    return r;
  }
  r.ok = true;
  r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return r;
}

bool program_on_path(const std::string& program) {
  const std::string path = get_env("PATH").value_or("");
  std::size_t a = 0;
  while (a <= path.size()) {
    const std::size_t b = std::min(path.find(':', a), path.size());
    const std::string dir = b > a ? path.substr(a, b - a) : std::string(".");
    if (::access((dir + "/" + program).c_str(), X_OK) == 0 && file_exists(dir + "/" + program)) return true;
    a = b + 1;
  }
  return false;
}

}  // namespace platform
