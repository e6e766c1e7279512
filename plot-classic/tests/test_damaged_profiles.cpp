// Profile files whose counts, indices or phases are not numbers of a sane
// size (NaN, 1e30): the read is refused with the file and line, never a
// count or label made of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const fs::path data_dir = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample file with its first `from` replaced by `to`.
std::string changed(const std::string& sample, const std::string& from, const std::string& to) {
  std::string t = text_of(data_dir / sample);
  const auto at = t.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? t : t.replace(at, from.size(), to);
}

struct Case {
  const char* what;
  int format;
  const char* name;
  std::string text;
  const char* message;
};

}  // namespace

TEST(DamagedProfiles, RefusedWithTheirLine) {
  const Case cases[] = {
      {"a fit-profile point count of NaN", 100, "bad.xrf", changed("sample.xrf", "points:     20", "points:    NaN"),
       "! Erroneous format ! (bad.xrf, line 5)"},
      {"a fit-profile peak count of NaN", 100, "bad.xrf", changed("sample.xrf", "peaks :      2", "peaks :    nan"),
       "Error reading line 6: number of peaks (bad.xrf, line 6)"},
      {"a CIF reflection phase of NaN", 105, "bad.cif", changed("sample_pd.cif", "1 1 1 1 3.13582", "1 1 1 nan 3.13582"),
       "Error reading reflections in CIF file (bad.cif, line 370)"},
      {"a CIF reflection index of 1e30", 105, "bad.cif", changed("sample_pd.cif", "2 2 0 1 1.92024", "2 1e30 0 1 1.92024"),
       "Error reading reflections in CIF file (bad.cif, line 371)"},
  };
  const fs::path dir = fs::temp_directory_path() / ("cardomex_damaged_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::ofstream(dir / k.name, std::ios::binary) << k.text;
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.current_file = (dir / k.name).string();
    c.current_format = k.format;
    std::ostringstream err;
    std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
    lecture_rietveld_file(c);
    std::cerr.rdbuf(before);
    EXPECT_FALSE(c.data_read_ok);
    EXPECT_NE(err.str().find(k.message), std::string::npos) << err.str();
  }
  // the sample files themselves read
  for (const auto& [format, name] : {std::pair{100, "sample.xrf"}, std::pair{105, "sample_pd.cif"}}) {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.current_file = (data_dir / name).string();
    c.current_format = format;
    std::ostringstream err;
    std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
    lecture_rietveld_file(c);
    std::cerr.rdbuf(before);
    EXPECT_TRUE(c.data_read_ok) << name << ": " << err.str();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
