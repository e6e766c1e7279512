// The table of numbered units: 5 and 6 are standard input and output.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/fortran_io_detail.h"
#include "platform/os.h"

namespace fortran_io {

namespace {

struct Unit {
  std::unique_ptr<std::ifstream> in;
  std::unique_ptr<std::ofstream> out;
  std::string path;
  std::string temp;  // Replace: the file written until close
  int temp_slot = -1;  // its entry among the files an interrupt removes
  int set_id = 0;      // the result set it belongs to (0: none)
  std::vector<std::streamoff> starts;  // start of every line read, for backspace
  std::streamoff next = 0;             // offset of the next line (kept here: tellg costs a seek per line)

  Unit() = default;
  // A moved-from unit keeps no interrupt slot, so that its end releases none.
  Unit(Unit&& o) noexcept { *this = std::move(o); }
  Unit& operator=(Unit&& o) noexcept {
    if (this == &o) return *this;
    finish(nullptr);
    in = std::move(o.in), out = std::move(o.out);
    path = std::move(o.path), temp = std::move(o.temp);
    temp_slot = std::exchange(o.temp_slot, -1);
    set_id = std::exchange(o.set_id, 0);
    starts = std::move(o.starts);
    next = o.next;
    o.temp.clear();
    return *this;
  }
  // A unit still open at normal exit is closed then, as Fortran does.
  ~Unit() { finish(nullptr); }

  bool finish(std::string* message) {
    bool ok = true;
    if (out) {
      out->flush();
      std::string failure;  // the write error with its cause, when the system shows one
      if (!*out) {
        ok = false;
        const std::string fault = platform::write_fault(temp.empty() ? path : temp);
        failure = "write error on " + path + (fault.empty() ? "" : " (" + fault + ")");
        if (message) *message = detail::cut_message(failure);
      }
      out->close();
      out.reset();
      if (!temp.empty()) {
        std::error_code ec;
        const bool in_set = set_id != 0 && platform::result_set_open() && platform::result_set_id() == set_id;
        if (ok && in_set) {
          platform::enter_in_result_set(temp, temp_slot, path);
          temp_slot = -1;
        } else if (ok && set_id == 0) {
          std::string why;
          ok = platform::commit_temp_file(temp, temp_slot, path, &why);
          temp_slot = -1;
          if (!ok && message) *message = detail::cut_message(why);
        } else {
          // Failed, or of a set already renamed or given up: never renamed alone.
          if (!ok && in_set) platform::fail_result_set(failure);
          std::filesystem::remove(temp, ec);
        }
        temp.clear();
      }
    }
    platform::release_temp_file(temp_slot);
    temp_slot = -1;
    in.reset();
    return ok;
  }
};

std::map<int, Unit>& units() {
  static std::map<int, Unit> table;
  return table;
}

}  // namespace

bool unit_is_open(int unit) {
  if (unit == 5 || unit == 6) return true;
  return units().count(unit) != 0;
}

int unit_of_file(const std::string& path) {
  std::error_code ec;
  for (const auto& [n, u] : units())
    if (u.path == path || std::filesystem::equivalent(u.path, path, ec)) return n;
  return 0;
}

bool open_unit(int unit, const std::string& path, UnitMode mode, std::string* message) {
  try {
    close_unit(unit);
    Unit u;
    u.path = path;
    const bool in_set = platform::result_set_open();
    if (mode == UnitMode::Read) {
      // A file this run has already written is read as written.
      const std::string written = platform::result_set_temp(path);
      u.in = std::make_unique<std::ifstream>(written.empty() ? path : written, std::ios::in | std::ios::binary);
      if (!u.in->is_open()) {
        if (message) *message = detail::cut_message("cannot open file for reading: " + path);
        return false;
      }
      units()[unit] = std::move(u);
    } else {
      // In a result set an appended file is written to a copy too.
      const bool temporary = mode == UnitMode::Replace || (mode == UnitMode::Append && in_set);
      const std::string pending = platform::result_set_temp(path);
      if (in_set && temporary) u.set_id = platform::result_set_id();
      const platform::Interrupts_Held held;
      if (temporary && pending.empty()) {
        std::string why;
        const platform::Temp_File t = platform::create_temp_file(path, &why);
        if (t.path.empty()) {
          if (message) *message = detail::cut_message("cannot open file for writing: " + path + " (" + why + ")");
          return false;
        }
        u.temp = t.path;
        u.temp_slot = t.slot;
      } else if (temporary) {
        // Registered before the file is opened again, so that no interrupt leaves it.
        u.temp = pending;
        u.temp_slot = platform::register_temp_file(u.temp);
        platform::leave_result_set(path);
      }
      bool copied = false;
      if (mode == UnitMode::Append && in_set && pending.empty() && platform::file_exists(path)) {
        std::error_code ec;
        copied = std::filesystem::copy_file(path, u.temp, std::filesystem::copy_options::overwrite_existing, ec);
      }
      const bool append = mode == UnitMode::Append && (!temporary || !pending.empty() || copied);
      const auto flags = std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc);
      u.out = std::make_unique<std::ofstream>(u.temp.empty() ? path : u.temp, flags);
      if (!u.out->is_open()) {
        if (message) *message = detail::cut_message("cannot open file for writing: " + path);
        // A file of the run that cannot be written: none of the set replaces its old copy.
        if (in_set) platform::fail_result_set("cannot open file for writing: " + path);
        u.out.reset();
        std::error_code ec;
        if (!u.temp.empty()) std::filesystem::remove(u.temp, ec);
        platform::release_temp_file(u.temp_slot);
        u.temp_slot = -1;
        u.temp.clear();
        return false;
      }
      // Moved in whole: the slot stays with the unit placed in the table.
      Unit& placed = units()[unit];
      placed = std::move(u);
    }
    if (message) message->clear();
    return true;
  } catch (const std::exception& ex) {
    if (message) *message = detail::cut_message("cannot open " + path + ": " + ex.what());
    return false;
  }
}

bool close_unit(int unit, std::string* message) {
  try {
    if (message) message->clear();
    auto& t = units();
    auto it = t.find(unit);
    if (it == t.end()) return true;
    const bool ok = it->second.finish(message);
    t.erase(it);
    return ok;
  } catch (const std::exception& ex) {
    if (message) *message = detail::cut_message(std::string("close: ") + ex.what());
    return false;
  }
}

void close_unit(int unit) { close_unit(unit, nullptr); }

int read_line(int unit, std::string& line) {
  try {
    std::istream* in = nullptr;
    Unit* u = nullptr;
    auto& t = units();
    auto it = t.find(unit);
    if (it != t.end()) {
      u = &it->second;
      in = u->in.get();
    } else if (unit == 5) {
      in = &std::cin;
    }
    if (!in) return 1;
    line.clear();
    if (!std::getline(*in, line)) return in->bad() ? 1 : -1;
    if (u) {
      u->starts.push_back(u->next);
      u->next += static_cast<std::streamoff>(line.size()) + (in->eof() ? 0 : 1);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

bool backspace_unit(int unit) {
  try {
    auto& t = units();
    auto it = t.find(unit);
    if (it == t.end() || !it->second.in || it->second.starts.empty()) return false;
    Unit& u = it->second;
    u.in->clear();
    u.in->seekg(u.starts.back());
    u.next = u.starts.back();
    u.starts.pop_back();
    return static_cast<bool>(*u.in);
  } catch (const std::exception&) {
    return false;
  }
}

bool rewind_unit(int unit) {
  try {
    auto& t = units();
    auto it = t.find(unit);
    if (it == t.end() || !it->second.in) return false;
    Unit& u = it->second;
    u.in->clear();
    u.in->seekg(0);
    u.next = 0;
    u.starts.clear();
    return static_cast<bool>(*u.in);
  } catch (const std::exception&) {
    return false;
  }
}

std::ostream* unit_stream(int unit) {
  auto& t = units();
  auto it = t.find(unit);
  if (it != t.end()) return it->second.out.get();
  if (unit == 6) return &std::cout;
  return nullptr;
}

}  // namespace fortran_io
