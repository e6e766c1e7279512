// Prints the blocks of numor files as read by the block layer, as one JSON
// object per file and line: numor_blocks_driver FILE...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lib/io/instrument_data/instrument_data.h"

namespace {

using namespace TELK_Instrument_Data;

std::string quoted(const std::string& s) {
  std::string o = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      o += buf;
    } else {
      o += c;
    }
  }
  return o + "\"";
}

template <class T, class F>
std::string list(const std::vector<T>& v, int n, F item) {
  std::string o = "[";
  for (int i = 0; i < n && i < static_cast<int>(v.size()); ++i) o += (i ? "," : "") + item(v[static_cast<std::size_t>(i)]);
  return o + "]";
}

std::string texts() { return list(Block_Text, N_Text, quoted); }
std::string reals() {
  return list(Block_RVal, N_RVal, [](float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(x));
    return std::string(buf);
  });
}
std::string ints() { return list(Block_IVal, N_IVal, [](int x) { return std::to_string(x); }); }

std::string blocks(const std::vector<std::string>& lines) {
  Err_Instrument_Data = false;
  const int n = static_cast<int>(lines.size());
  Count_Numor_Blocks(lines, n);
  Locate_Numor_Blocks(lines, n);
  auto pos = [](int t) {
    std::vector<std::array<int, 2>> v;
    for (int k = 0; k < Block_Count[static_cast<std::size_t>(t - 1)]; ++k) v.push_back(Block_Pos[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(k)]);
    return v;
  };
  std::string o = "{";
  for (const auto& b : pos(1)) {
    int numor = 0, r3 = 0;
    Read_Block_R(lines, b[0], b[1], numor, r3);
    o += "\"numor\":" + std::to_string(numor) + ",\"r3\":" + std::to_string(r3) + ",";
  }
  o += "\"A\":[";
  bool first = true;
  for (const auto& b : pos(2)) {
    int nc = 0;
    std::string text;
    Read_Block_A(lines, b[0], b[1], nc, text, 1024);
    o += std::string(first ? "" : ",") + "{\"lines\":" + texts() + ",\"text\":" + quoted(text) + "}";
    first = false;
  }
  o += "],\"I\":[";
  first = true;
  for (const auto& b : pos(5)) {
    Read_Block_I(lines, b[0], b[1]);
    o += std::string(first ? "" : ",") + "{\"lines\":" + texts() + ",\"values\":" + ints() + "}";
    first = false;
  }
  // F blocks: those that follow an S block belong to its frame.
  const auto s = pos(3);
  auto frame_of = [&](int header) {
    for (std::size_t k = 0; k < s.size(); ++k)
      if (s[k][1] + 1 == header) return static_cast<int>(k);
    return -1;
  };
  std::vector<std::string> frames(s.size(), "[]");
  o += "],\"F\":[";
  first = true;
  for (const auto& b : pos(4)) {
    Read_Block_F(lines, b[0], b[1]);
    const int k = frame_of(b[0]);
    if (k >= 0) {
      frames[static_cast<std::size_t>(k)] = reals();
      continue;
    }
    o += std::string(first ? "" : ",") + "{\"lines\":" + texts() + ",\"values\":" + reals() + "}";
    first = false;
  }
  o += "],\"S\":[";
  for (std::size_t k = 0; k < s.size(); ++k) {
    int s1 = 0, s2 = 0, s3 = 0, s4 = 0, s6 = 0;
    Read_Block_S(lines, s[k][0], s[k][1], s1, s2, s3, s4, s6);
    o += std::string(k ? "," : "") + "{\"fields\":[" + std::to_string(s1) + "," + std::to_string(s2) + "," +
         std::to_string(s3) + "," + std::to_string(s4) + "," + std::to_string(s6) + "],\"F\":" + frames[k] + "}";
  }
  o += "],\"error\":" + quoted(Err_Instrument_Data ? Err_Instrument_Data_Mess : std::string()) + "}";
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << "cannot open " << argv[i] << "\n";
      return 1;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    std::cout << blocks(lines) << "\n";
  }
  return 0;
}
