// cardomex's files in the Latin-1 code page: each kind written by its writer
// holds one byte a character on disk and reads back to the same texts; the
// same file in UTF-8, as earlier versions wrote it, reads the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/session_fixture.h"
#include "plot-classic/writers/plot_file.h"
#include "plot-classic/writers/text_files.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const std::string ring = "\xC3\x85", degree = "\xC2\xB0";  // in the program: UTF-8

// A kind of file: fill the state, write the file, read it into a fresh state
// and give the texts that must come back.
struct Kind {
  const char* name;
  std::function<void(Cardomex&)> fill;
  std::function<bool(Cardomex&, const fs::path&)> write;
  std::function<bool(Cardomex&, const fs::path&)> read;
  std::function<std::string(const Cardomex&)> texts;
};

class CodePage : public cardomex_tests::Session_Folder {
 protected:
  void SetUp() override { open_folder("cardomex_code_page_", ""); }
  std::vector<Kind> kinds() {
    return {
        {"plot graphics file",
         [](Cardomex& c) {
           c.title = "Ni " + ring + " at 20" + degree;
           c.x_legend = "2 Theta (deg.)";
           c.y_legend = "d (" + ring + ")";
         },
         [](Cardomex& c, const fs::path& p) {
           c.program_directory = p.parent_path().string() + "/";
           return save_as_pgf(c, "last");
         },
         [](Cardomex& c, const fs::path& p) {
           c.current_file = p.string();
           lecture_fichier_pgf(c);
           return c.data_read_ok;
         },
         [](const Cardomex& c) {
           return text::rtrim(c.title) + "|" + text::rtrim(c.x_legend) + "|" + text::rtrim(c.y_legend);
         }},
        {"settings file",
         [](Cardomex& c) { c.fonts[Font_X_Grad] = {"S" + ring + "ra " + degree, 9, true, false, false, true, 0}; },
         [](Cardomex& c, const fs::path& p) {
           std::string why;
           return write_cardomex_set(c, p.string(), why);
         },
         [](Cardomex& c, const fs::path& p) {
           c.settings_file_name = p.string();
           read_cardomex_set(c, true);
           return true;
         },
         [](const Cardomex& c) { return c.fonts[Font_X_Grad].face; }},
    };
  }
  Cardomex filled(const Kind& k) {
    std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
    Cardomex c = run();
    c.current_file = (dir / "p.xy").string();
    c.current_format = 1;
    lecture_fichier(c);
    EXPECT_TRUE(c.data_read_ok);
    k.fill(c);
    return c;
  }
};

TEST_F(CodePage, EachKindOnDiskInLatin1AndReadBack) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    Cardomex c = filled(k);
    const fs::path file = dir / "last.pgf";
    fs::remove(file);
    ASSERT_TRUE(k.write(c, file));
    const std::string disk = cardomex_tests::file_text(file);
    EXPECT_NE(disk.find('\xC5'), std::string::npos) << "the ring one byte 0xC5";
    EXPECT_NE(disk.find('\xB0'), std::string::npos) << "the degree sign one byte 0xB0";
    EXPECT_EQ(disk.find("\xC3\x85"), std::string::npos) << "no UTF-8 on disk";
    Cardomex r = run();
    ASSERT_TRUE(k.read(r, file));
    EXPECT_EQ(k.texts(r), k.texts(c));
    // the same file as the earlier versions wrote it, in UTF-8
    std::ofstream(file, std::ios::binary) << cardomex_files::file_text(disk);
    Cardomex u = run();
    ASSERT_TRUE(k.read(u, file));
    EXPECT_EQ(k.texts(u), k.texts(c));
  }
}

// The 2theta legend of a plot graphics file is the six bytes "2q (" 0xB0 ")".
TEST_F(CodePage, PlotGraphicsTwoThetaLegendIsSixBytes) {
  Cardomex c = filled(kinds()[0]);
  ASSERT_TRUE(save_as_pgf(c, "last"));
  EXPECT_NE(cardomex_tests::file_text(dir / "last.pgf").find("# X LEGEND TEXT   : 2q (\xB0)\n"), std::string::npos);
}

}  // namespace
