// The table of numbered units: 5 and 6 are standard input and output.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <system_error>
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
  std::vector<std::streamoff> starts;  // start of every line read, for backspace
  std::streamoff next = 0;             // offset of the next line (kept here: tellg costs a seek per line)

  Unit() = default;
  Unit(Unit&&) = default;
  Unit& operator=(Unit&&) = default;
  // A unit still open at normal exit is closed then, as Fortran does.
  ~Unit() { finish(nullptr); }

  bool finish(std::string* message) {
    bool ok = true;
    if (out) {
      out->flush();
      if (!*out) {
        ok = false;
        if (message) *message = detail::cut_message("write error on " + (temp.empty() ? path : temp));
      }
      out->close();
      out.reset();
      if (!temp.empty()) {
        std::error_code ec;
        if (ok) std::filesystem::rename(temp, path, ec);
        if (!ok || ec) {
          if (ok && message) *message = detail::cut_message("cannot replace " + path + ": " + ec.message());
          ok = false;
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

bool open_unit(int unit, const std::string& path, UnitMode mode, std::string* message) {
  try {
    close_unit(unit);
    Unit u;
    u.path = path;
    if (mode == UnitMode::Read) {
      u.in = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
      if (!u.in->is_open()) {
        if (message) *message = detail::cut_message("cannot open file for reading: " + path);
        return false;
      }
    } else {
      if (mode == UnitMode::Replace) u.temp = path + ".tmp";
      const auto flags = std::ios::out | std::ios::binary | (mode == UnitMode::Append ? std::ios::app : std::ios::trunc);
      u.out = std::make_unique<std::ofstream>(u.temp.empty() ? path : u.temp, flags);
      if (!u.out->is_open()) {
        if (message) *message = detail::cut_message("cannot open file for writing: " + path);
        u.out.reset();
        u.temp.clear();
        return false;
      }
    }
    Unit& placed = units()[unit] = std::move(u);
    // Registered once in place, so that no moved-from copy releases it.
    if (!placed.temp.empty()) placed.temp_slot = platform::register_temp_file(placed.temp);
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
