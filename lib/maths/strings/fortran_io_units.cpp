// The table of numbered units: 5 and 6 are standard input and output.
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/fortran_io_detail.h"

namespace fortran_io {

namespace {

struct Unit {
  std::unique_ptr<std::ifstream> in;
  std::unique_ptr<std::ofstream> out;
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
    if (mode == UnitMode::Read) {
      u.in = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
      if (!u.in->is_open()) {
        if (message) *message = detail::cut_message("cannot open file for reading: " + path);
        return false;
      }
    } else {
      const auto flags = std::ios::out | std::ios::binary | (mode == UnitMode::Append ? std::ios::app : std::ios::trunc);
      u.out = std::make_unique<std::ofstream>(path, flags);
      if (!u.out->is_open()) {
        if (message) *message = detail::cut_message("cannot open file for writing: " + path);
        return false;
      }
    }
    units()[unit] = std::move(u);
    if (message) message->clear();
    return true;
  } catch (const std::exception& ex) {
    if (message) *message = detail::cut_message("cannot open " + path + ": " + ex.what());
    return false;
  }
}

void close_unit(int unit) {
  try {
    auto& t = units();
    auto it = t.find(unit);
    if (it == t.end()) return;
    if (it->second.out) it->second.out->flush();
    t.erase(it);
  } catch (const std::exception&) {
  }
}

int read_line(int unit, std::string& line) {
  try {
    std::istream* in = nullptr;
    auto& t = units();
    auto it = t.find(unit);
    if (it != t.end()) {
      in = it->second.in.get();
    } else if (unit == 5) {
      in = &std::cin;
    }
    if (!in) return 1;
    line.clear();
    if (!std::getline(*in, line)) {
      if (in->eof() && !in->bad()) return line.empty() ? -1 : 0;
      return 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
  } catch (const std::exception&) {
    return 1;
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
