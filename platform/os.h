// Operating-system services used by the library and the programs.
// Functions that can fail return false (or a result with ok == false) and,
// when given an error text, put a one-line explanation into it.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---- Environment
// Value of an environment variable, or nothing when it is not set.
std::optional<std::string> get_env(const std::string& name);
// Sets (or replaces) an environment variable of this process.
bool set_env(const std::string& name, const std::string& value, std::string* error = nullptr);

// ---- Directories and files
std::string current_directory();
bool change_directory(const std::string& path, std::string* error = nullptr);
bool file_exists(const std::string& path);       // an existing regular file (or link to one)
bool directory_exists(const std::string& path);  // an existing directory (or link to one)
// The names (without folder) of the regular files of a directory whose
// extension is `extension` (".prf"; compared exactly), sorted by name.
std::vector<std::string> files_with_extension(const std::string& directory, const std::string& extension);
// Makes the directory and any missing parents; true when it exists afterwards.
bool make_directory(const std::string& path, std::string* error = nullptr);
// Deletes a file; false when it did not exist or could not be removed.
bool delete_file(const std::string& path, std::string* error = nullptr);
// Copies a file: the copy is written to a temporary file beside the target
// and renamed over it, so the target is never left half-written.
bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr);
// Replaces a file whole: the writer fills a temporary file beside the target,
// which is renamed over it only when the writer returns true and every write
// succeeded.  Otherwise the temporary file is removed and the target is left
// as it was.  The commit is that of a result set of one file (below): a link
// is written through, a device or a pipe is written into.
bool replace_file(const std::string& path, const std::function<bool(std::ostream&)>& writer,
                  std::string* error = nullptr);
bool replace_file(const std::string& path, const std::string& contents, std::string* error = nullptr);
// What keeps a file from being read as a text input file: "is empty" (no
// byte, or blanks and line ends only), "is not a text file (...)" (a NUL or
// another control byte than tab, line and page ends), "cannot be read"; blank
// when it holds text.  Callers put the file's name before it.
std::string text_file_fault(const std::string& path);
// A temporary file beside `path` that holds `contents` while the object
// lives (removed also on an interrupt): a text read back before it replaces
// a file.  ok() false, with error(), when it could not be written.
class Scratch_File {
 public:
  Scratch_File(const std::string& path, const std::string& contents);
  ~Scratch_File();
  Scratch_File(const Scratch_File&) = delete;
  Scratch_File& operator=(const Scratch_File&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_, error_;
  int slot_ = -1;
  bool ok_ = false;
};

// ---- Temporary files of the commit
// A temporary file is named "<target>.~<pid>-<host>-<six characters>.tmp"
// (the earlier copy that a commit keeps while it renames, ".old" in place of
// ".tmp"), beside the file it replaces: beside the file a symbolic link names
// (for a device or a pipe, which is written into, in the system's temporary
// folder).
// The first temporary file a process makes in a folder removes there those
// that a process of this host, now gone, left (one killed, say); an earlier
// copy goes only when it equals the file in place.  No other file is touched.
// A write past the file-size limit fails as a write error: SIGXFSZ is ignored
// from the first temporary file on (and by remove_temp_files_on_interrupt).
struct Temp_File {
  std::string path;  // "" when it could not be made
  int slot = -1;     // its entry among the files an interrupt removes
};
// Makes an empty temporary file for target, with the permission bits of the
// file it replaces, registered for removal on an interrupt.  In an open result
// set a failure fails the set.
Temp_File create_temp_file(const std::string& target, std::string* error = nullptr);
// Puts a complete temporary file in place of target as a set of one file does
// (below), then releases its slot; on failure it is removed and target is left
// as it was.
bool commit_temp_file(const std::string& temp, int slot, const std::string& target, std::string* error = nullptr);
// Why a file could not be written whole, when the system shows it: "the
// file-size limit of N bytes is reached", "the disk is full", or "".
std::string write_fault(const std::string& file);
// What the commits since the last call had to say beyond success (a target
// with other names, hard links, that keep its earlier content): one line each.
std::vector<std::string> take_commit_notes();
// Tells one version of a file from another (a file saved again, or replaced):
// its device, inode, size and modification time; size -1 when missing.
struct FileVersion {
  unsigned long long device = 0, inode = 0;
  long long size = -1, modified_ns = 0;
  bool operator==(const FileVersion&) const = default;
};
FileVersion file_version(const std::string& path);

// ---- File names (either separator, "/" or "\\")
// The name after the last separator; the folder part up to and including it.
std::string file_name_part(const std::string& path);
std::string folder_part(const std::string& path);
// The name part up to its last "." (the whole name part when it has none),
// and the extension from that "." on (empty when none).
std::string file_stem(const std::string& path);
std::string file_extension(const std::string& path);
// A path split at its last separator of this platform ('/'; on Windows '\\'
// too): the folder up to and including it, and the file name.  A name is
// never cut at a '.' of its folder.
struct PathSplit {
  std::string folder;
  std::string name;
};
PathSplit split_path(const std::string& path);
// The path with its file name cut before the name's first '.' (the whole
// path when the name has none): "run.v2/fe.sat.bak" gives "run.v2/fe".
std::string path_before_first_dot(const std::string& path);

// ---- Command lines
// The first argument that begins with '-' and is not a number nor one of
// the program's options (empty when there is none): programs refuse it
// before they open any file.
std::string unknown_option(const std::vector<std::string>& args, const std::vector<std::string>& options = {});
// The line that refuses it: "<program>: unknown option <argument>".
std::string unknown_option_line(const std::string& program, const std::string& argument);

// ---- Interrupts
// Temporary files of writes in progress.  A file registered here is removed
// when the process is ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT, once the
// handlers are installed; the file it would have replaced is left as it was.
// The handler only unlinks the recorded names and re-raises the signal with
// its default action, so the process still ends by that signal.
// Registration gives a slot (-1 when the table is full or the name is too
// long: the file is then not removed on an interrupt); the name is made
// absolute, so a later change of directory does not matter.
int register_temp_file(const std::string& path);
void release_temp_file(int slot);
// Installs the handlers for those four signals (a signal that is ignored,
// as under nohup, stays ignored) and ignores SIGXFSZ.  Called once by a
// program's main.
void remove_temp_files_on_interrupt();
// Holds the four signals back while it lives (a signal sent meanwhile is
// delivered when the outermost one ends): for steps that must not be cut
// in two.
class Interrupts_Held {
 public:
  Interrupts_Held();
  ~Interrupts_Held();
  Interrupts_Held(const Interrupts_Held&) = delete;
  Interrupts_Held& operator=(const Interrupts_Held&) = delete;
};

// ---- Result sets
// The files of one run replace their old copies together.  While a set is
// open, a complete temporary file (from replace_file, copy_file, or a unit
// of the text utilities' unit table) is kept, still removed on an interrupt,
// and entered in the set under its target instead of being renamed.
// commit_result_set renames them all, the targets named in `last` after the
// others, with the interrupts held back: the user sees the whole earlier set
// or the whole new one.  Its steps: every target is checked (a directory of
// that name cannot be replaced; a symbolic link is followed to the file it
// names); the new copies are saved to disk; a target that is a device or a
// pipe is written into in place (a pipe that no program reads is refused);
// an earlier copy of every other target is kept (a hard link, else a copy);
// the renames; the folders are saved to disk.  A step that fails puts back
// the files already replaced and returns false, every earlier file as it was
// and the new copies removed (a file that cannot be put back is named, with
// where its earlier copy is).  discard_result_set removes them and leaves
// every earlier file as it was.  A set opened when one is open goes on with it.
// For tests, TELK_COMMIT_FAULT="<step>[:<n>]" (several joined by ",") fails
// the n-th (first) call of that step in this process, as an input/output
// error would: create (a temporary file), sync, inplace (a write), link (the
// earlier copy is then copied), copy (its saving), rename, dirsync, restore.
// The variable is read once, at the first step; set_commit_faults replaces
// what it asked for and starts the count again ("" asks for none).
void set_commit_faults(const std::string& spec);
void begin_result_set();
bool result_set_open();
// A file of the open set could not be written (its temporary file could not
// be made or opened, a write error, a full disk): the commit then replaces
// nothing and gives the first such reason.
void fail_result_set(const std::string& why);
// A number that changes with every set begun (0 before the first).
int result_set_id();
// Takes over a complete temporary file and its interrupt slot; a target
// entered again gives up its earlier temporary file.
void enter_in_result_set(const std::string& temp, int slot, const std::string& target);
// The temporary file that holds target's content in the open set, or "".
std::string result_set_temp(const std::string& target);
// Forgets target's entry (its temporary file is then the caller's).
void leave_result_set(const std::string& target);
// Gives up every entry of the open set but those of `targets`.
void keep_in_result_set(const std::vector<std::string>& targets);
bool commit_result_set(const std::vector<std::string>& last, std::string* error = nullptr);
void discard_result_set();

// ---- Time
struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateTime local_date_time();  // the wall clock in local time
// Size in bytes and last-write time (local) of a file; size -1 when missing.
struct FileStamp {
  long long size = -1;
  DateTime written;
};
FileStamp file_stamp(const std::string& path);
double cpu_time();           // CPU seconds used by this process so far

// ---- Processors
// The processors this process may run on (its affinity mask), at least 1.
int available_cpus();

// ---- Programs
// argv[0] is the program, looked up on PATH when it holds no '/'.  The
// arguments reach the program as they are: no shell is involved.
struct RunResult {
  bool ok = false;       // the program was started (and, when waited for, ended)
  int exit_status = -1;  // its exit status; 128 + n when killed by signal n
  std::string error;     // why it could not be started, or how it ended abnormally
};
// True when a program of that name (no '/') is an executable file in a
// folder of PATH.
bool program_on_path(const std::string& program);
// Starts the program and waits for it to end.
RunResult run_program(const std::vector<std::string>& argv);
// The same with the program's standard output written to output_file
// (created or truncated; an empty name leaves the output as it is).
RunResult run_program(const std::vector<std::string>& argv, const std::string& output_file);
// The same with the standard input read from input_file (an empty name
// leaves it as it is): "/dev/null" for a program that must not wait for a
// person at the terminal.
RunResult run_program(const std::vector<std::string>& argv, const std::string& output_file,
                      const std::string& input_file);
// Starts the program and returns at once; the program runs on by itself
// (its own session, never left as a zombie of this process).
RunResult start_program(const std::vector<std::string>& argv);
// The same started in the given folder (blank: the current one).
RunResult start_program(const std::vector<std::string>& argv, const std::string& folder);
// The same, watched for up to grace_ms milliseconds: a program that ends
// within them gives its exit status (a failing opener of documents, say);
// one still running is left to run on, with exit_status 0.
RunResult start_program(const std::vector<std::string>& argv, const std::string& folder, int grace_ms);

// ---- Busy loops
// Long computations call busy_point() in their loops.  A windowed program
// sets a hook that serves its window: it runs on the thread that set it (a
// busy point on another thread does nothing), at most once an interval and
// never inside itself.  Without a hook a busy point tests one flag.  The
// hook must change no number of the computation.
void set_busy_hook(std::function<void()> hook, int interval_ms = 40);
void clear_busy_hook();
void busy_point();

}  // namespace platform
