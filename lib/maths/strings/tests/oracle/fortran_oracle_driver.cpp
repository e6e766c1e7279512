// Prints the case table of the gfortran oracle through fortran_io, line for
// line as fortran_oracle.f90 prints it through gfortran.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace fio = fortran_io;

namespace {

// Printing the bit pattern makes the comparison exact: a difference in the last bit, or between 0
// and -0, shows up where decimal text could hide it. 1.0 prints as 3FF0000000000000, and as
// 3F800000 in the float overload.
void print_bits(double v) {
  unsigned long long u;
  std::memcpy(&u, &v, sizeof u);
  std::printf("%016llX\n", u);
}
void print_bits(float v) {
  unsigned u;
  std::memcpy(&u, &v, sizeof u);
  std::printf("%08X\n", u);
}

void report(const fio::ListReadResult& r, char t, int n, const std::vector<double>& d, const std::vector<float>& s,
            const std::vector<long long>& iv, const std::vector<int>& i4, const std::vector<std::string>& a,
            const std::vector<bool>& l) {
  // A failed read prints one word and no values, so targets filled before the failure do not reach
  // the output.
  if (r.status > 0) {
    std::printf("ERR\n");
    return;
  }
  if (r.status < 0) {
    std::printf("EOF\n");
    return;
  }
  for (int j = 0; j < n; ++j) {
    switch (t) {
      case 'D': print_bits(d[j]); break;
      case 'S': print_bits(s[j]); break;
      case 'I': std::printf("%lld\n", iv[j]); break;
      case 'J': std::printf("%d\n", i4[j]); break;
      case 'A': std::printf("[%s]\n", text::rtrim(a[j]).c_str()); break;
      case 'L': std::printf("%c\n", l[j] ? 'T' : 'F'); break;
      default: break;
    }
  }
  // The mixed kinds print a fixed set of four values and ignore n. The loop above prints nothing
  // for them.
  if (t == 'M') {
    std::printf("%lld\n", iv[0]);
    print_bits(d[0]);
    std::printf("[%s]\n", text::rtrim(a[0]).c_str());
    std::printf("%lld\n", iv[1]);
  } else if (t == 'N') {
    std::printf("%d\n", i4[0]);
    print_bits(d[0]);
    std::printf("[%s]\n", text::rtrim(a[0]).c_str());
    std::printf("%c\n", l[0] ? 'T' : 'F');
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fortran_oracle_driver cases.txt\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Removes the carriage return left by files with CRLF line ends, which would otherwise become
    // part of the data.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (text::rtrim(line).empty() || line[0] == '!') continue;
    std::printf("case: %s\n", text::rtrim(line).c_str());
    // A case line has a two-letter kind, one separating character, a count, '|', a format, '|' and
    // the data. "RI 2|(2I3)|  1  2" gives n = 2, the format "(2I3)" and data with its blanks
    // intact. Later '|' characters belong to the data.
    const std::string kind = line.substr(0, 2);
    std::string rest = line.substr(3);
    std::size_t p = rest.find('|');
    // The count must not exceed 60, the size of the arrays below that the targets point into.
    const int n = std::stoi(rest.substr(0, p));
    rest = rest.substr(p + 1);
    p = rest.find('|');
    const std::string fmt = rest.substr(0, p);
    const std::string data = rest.substr(p + 1);
    const fio::Format f = fio::Format::parse(fmt);
    // Kinds starting with 'L' do not use the format, so it may be invalid for them. The 'O' kinds
    // still need a valid one, although their output does not use it.
    if (kind[0] != 'L' && !f.ok()) {
      std::printf("format error: %s\n", f.error().c_str());
      continue;
    }
    // The presets make a skipped item visible: a target that the read leaves alone prints as -999
    // or "unset".
    std::vector<double> d(60, -999.0);
    std::vector<float> s(60, -999.0f);
    std::vector<long long> iv(60, -999);
    std::vector<int> i4(60, -999);
    std::vector<std::string> a(60, "unset");
    std::vector<bool> l(60, false);
    // Logical targets need the address of a real bool, which std::vector<bool> cannot give. The
    // read fills this array and the values are copied to l before report.
    bool lb[60] = {};
    std::vector<fio::Target> t;
    std::vector<fio::Value> vals;
    const char k0 = kind[0], k1 = kind[1];
    // The write kinds first load their values from the data by a list-directed read. 'W' then
    // writes them through the format and 'O' in list form. For 'M' the order is a text, an
    // integer, then n doubles.
    if (k0 == 'W' || k0 == 'O') {
      if (k1 == 'M') {
        t.push_back(&a[0]);
        t.push_back(&iv[0]);
      }
      for (int j = 0; j < n; ++j) {
        switch (k1) {
          case 'D':
          case 'M': t.push_back(&d[j]); break;
          case 'S': t.push_back(&s[j]); break;
          case 'I': t.push_back(&iv[j]); break;
          case 'A': t.push_back(&a[j]); break;
          case 'L': t.push_back(&lb[j]); break;
          default: break;
        }
      }
      const auto r = fio::read_list(data, t);
      if (r.status != 0) {
        std::printf("bad case data: %s\n", r.message.c_str());
        continue;
      }
      // The values must be pushed in the order of the targets above, since the format consumes
      // them in sequence.
      if (k1 == 'M') {
        vals.push_back(a[0]);
        vals.push_back(iv[0]);
      }
      for (int j = 0; j < n; ++j) {
        switch (k1) {
          case 'D':
          case 'M': vals.push_back(d[j]); break;
          case 'S': vals.push_back(s[j]); break;
          case 'I': vals.push_back(iv[j]); break;
          case 'A': vals.push_back(a[j]); break;
          case 'L': vals.push_back(lb[j]); break;
          default: break;
        }
      }
      if (k0 == 'O') {
        // Narrows each integer to 32 bits before list output, while the stored type stays long
        // long.
        if (k1 == 'I')
          for (auto& v : vals) v = static_cast<long long>(static_cast<int>(std::get<long long>(v)));
        if (k1 == 'M') vals.push_back(a[0]);
        std::printf("%s\n", fio::write_list(vals).c_str());
      } else {
        for (const auto& rec : f.write(vals)) std::printf("%s\n", rec.c_str());
      }
      continue;
    }
    // Reads: fixed RM is i8 d a i8, list LM is i4 d a l
    if (kind == "RM") {
      t = {&iv[0], &d[0], &a[0], &iv[1]};
    } else if (kind == "LM") {
      t = {&i4[0], &d[0], &a[0], &lb[0]};
    } else {
      for (int j = 0; j < n; ++j) {
        switch (k1) {
          case 'D': t.push_back(&d[j]); break;
          case 'S': t.push_back(&s[j]); break;
          // List reads put integers into 32-bit variables and formatted reads into 64-bit ones.
          // The kind passed to report has to follow this choice.
          case 'I': t.push_back(k0 == 'L' ? fio::Target(&i4[j]) : fio::Target(&iv[j])); break;
          case 'A': t.push_back(&a[j]); break;
          case 'L': t.push_back(&lb[j]); break;
          default: break;
        }
      }
    }
    fio::ListReadResult r;
    if (k0 == 'R') {
      std::vector<std::string> recs;
      std::size_t from = 0;
      for (;;) {
        // '~' separates the records of a formatted read: "12~34" gives two records, and a trailing
        // '~' adds an empty one.
        const std::size_t q = data.find('~', from);
        recs.push_back(data.substr(from, q == std::string::npos ? std::string::npos : q - from));
        if (q == std::string::npos) break;
        from = q + 1;
      }
      r = f.read(recs, t);
    } else {
      r = fio::read_list(data, t);
    }
    for (int j = 0; j < 60; ++j) l[j] = lb[j];
    // report must look at the array that was filled. Without this change an LI case would print
    // the -999 presets of iv instead of the values in i4.
    char rt = k1;
    if (kind == "LI") rt = 'J';
    if (kind == "LM") rt = 'N';
    report(r, rt, n, d, s, iv, i4, a, l);
  }
  return 0;
}
