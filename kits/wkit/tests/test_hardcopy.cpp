// The hardcopy layer: devices and options, the options dialog under a
// script, pages written whole by device, printed text files, the printer
// through lp, and the error boxes of devices that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

// Set during static initialisation, before main runs and so before a test can create the Qt
// application, which reads the platform name at that point. SetUp asserts the result, so no test
// body runs if the variable could not be set.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// Binary mode keeps the bytes exactly as written. A file that cannot be opened gives an empty
// string, so a caller sees a failed comparison and no exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Pages of a PDF: its page objects ("/Type /Page", not "/Type /Pages").
int pdf_pages(const std::string& pdf) { return count(pdf, "/Type /Page\n") + count(pdf, "/Type /Page ") + count(pdf, "/Type /Page/"); }

// Gives each test a selected child window and a scratch directory. The hardcopy state lives in
// wkit, outside the fixture, so TearDown has to put it back for the next test.
class Hardcopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    wkit::clear_error();
    // The process number keeps test processes running side by side out of each other's files.
    dir = fs::temp_directory_path() / ("telk_wkit_hardcopy_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 160, 120, "hardcopy");
    ASSERT_GT(win, 0);
    ASSERT_TRUE(wkit::WindowSelect(win));
    // The units match the 160 by 120 window, so one unit is one pixel with y upwards. The pixel
    // probe in draw_page depends on this.
    ASSERT_TRUE(wkit::IGrUnits(0, 0, 160, 120));
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT can leave a page open. It is dropped here, before the
    // window and the directory go.
    if (wkit::hardcopy_active()) wkit::hardcopy_close('X');
    wkit::end_script();
    // Option values outlast a test, so the two that tests change are set back to fixed values.
    wkit::hardcopy_option(5, 1);
    wkit::hardcopy_option(101, 60);
    wkit::WindowCloseChild(win);
    fs::remove_all(dir);
  }
  // A red square drawn on the hardcopy's page; the window stays white.
  void draw_page() {
    // A failed ASSERT leaves this helper alone; the calling test carries on with its own checks.
    ASSERT_TRUE(wkit::hardcopy_open());
    wkit::IGrColourN(0x0000ff);
    wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
    ASSERT_TRUE(wkit::IGrRectangle(20, 20, 80, 80));
    wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
    ASSERT_TRUE(wkit::WGrTextString(20, 100, "Telkora 1.0"));
    // Row 70 counted from the top is y = 120 - 70 = 50, the middle of the square from 20 to 80.
    // The pixel would be red if the drawing had gone to the window.
    EXPECT_EQ(wkit::picture_pixel(win, 50, 70), 0xffffff);
  }
  fs::path dir;
  int win = 0;
};

TEST_F(Hardcopy, DeviceCodesAndOptions) {
  wkit::HardcopyDevice d{};
  for (int code : {2, 3, 6, 8, 9, 10, 11, 12}) EXPECT_TRUE(wkit::hardcopy_device_of(code, d)) << code;
  EXPECT_FALSE(wkit::hardcopy_device_of(4, d));
  EXPECT_TRUE(wkit::hardcopy_option(5, 2));
  EXPECT_EQ(wkit::hardcopy_option(5), 2);
  // A refused value gives false, and an option number that is not known reads as -1.
  EXPECT_FALSE(wkit::hardcopy_option(5, 3));
  EXPECT_FALSE(wkit::hardcopy_option(101, 0));
  EXPECT_EQ(wkit::hardcopy_option(77), -1);
}

TEST_F(Hardcopy, TheOptionsDialogIsAnsweredByTheScript) {
  const std::string ps = (dir / "filename.ps").string();
  // Dialogs take these answers in order, one each: a path, "-" to clear the name, empty text to
  // cancel, and a name for the text-file dialog.
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Selector, 0, 0, ps),
                    wkit::script_step(wkit::ScriptStep::Kind::Selector, 0, 0, "-"),
                    wkit::script_step(wkit::ScriptStep::Kind::Selector, 0, 0, ""),
                    wkit::script_step(wkit::ScriptStep::Kind::Selector, 0, 0, "listing.pdf")});
  ASSERT_TRUE(wkit::hardcopy_select(wkit::HardcopyDevice::PostScript));
  std::string file = "filename.ps";
  ASSERT_TRUE(wkit::WHardcopyOptions(file));
  EXPECT_EQ(file, ps);
  EXPECT_EQ(wkit::hardcopy_file(), ps);
  ASSERT_TRUE(wkit::WHardcopyOptions(file));  // the name cleared
  EXPECT_EQ(file, "");
  EXPECT_FALSE(wkit::WHardcopyOptions(file));  // cancelled
  // The exit button is 2 after a cancelled dialog and 1 after an accepted one.
  EXPECT_EQ(wkit::dialog_exit_button(), 2);
  // The text-file dialog prints: the printer device with that name.
  ASSERT_TRUE(wkit::WHardcopyOptionsText(file));
  EXPECT_EQ(wkit::hardcopy_file(), "listing.pdf");
  EXPECT_EQ(wkit::dialog_exit_button(), 1);
  EXPECT_FALSE(wkit::script_failed());
}

TEST_F(Hardcopy, PagesAreWrittenByDeviceAndTheScreenIsLeftAsItWas) {
  struct Case {
    wkit::HardcopyDevice device;
    const char* name;
    const char* starts;
  };
  // The extension decides the format within a device: Raster writes BMP or PNG, Printer writes PDF
  // or PostScript, and PostScript turns to EPSF under .eps.
  const Case cases[] = {{wkit::HardcopyDevice::PostScript, "filename.ps", "%!PS-Adobe-3.0\n"},
                        {wkit::HardcopyDevice::PostScript, "plot.eps", "%!PS-Adobe-3.0 EPSF"},
                        {wkit::HardcopyDevice::Svg, "plot.svg", "<?xml"},
                        {wkit::HardcopyDevice::Raster, "plot.bmp", "BM"},
                        {wkit::HardcopyDevice::Raster, "plot.png", "\x89PNG"},
                        {wkit::HardcopyDevice::Dxf, "plot.dxf", "0\nSECTION"},
                        {wkit::HardcopyDevice::HpGl, "plot.hpgl", "IN;"},
                        {wkit::HardcopyDevice::Printer, "plot.pdf", "%PDF"},
                        {wkit::HardcopyDevice::Printer, "print.ps", "%!PS"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(wkit::hardcopy_select(c.device));
    ASSERT_TRUE(wkit::hardcopy_file((dir / c.name).string()));
    draw_page();
    ASSERT_TRUE(wkit::hardcopy_close('S')) << c.name << ": " << wkit::error_text();
    const std::string bytes = slurp(dir / c.name);
    // Cutting from position 0 cannot throw, so an empty or short file fails the comparison and its
    // name is printed.
    EXPECT_EQ(bytes.substr(0, std::string(c.starts).size()), c.starts) << c.name;
  }
  EXPECT_EQ(pdf_pages(slurp(dir / "plot.pdf")), 1);
  // The metafile is SVG under the .svg name; a page closed without 'S' is dropped.
  ASSERT_TRUE(wkit::hardcopy_select(wkit::HardcopyDevice::Metafile));
  ASSERT_TRUE(wkit::hardcopy_file((dir / "meta.emf").string()));
  draw_page();
  // Closing without an argument keeps the page, unlike the 'X' used for dropped.svg below.
  ASSERT_TRUE(wkit::hardcopy_close());
  EXPECT_TRUE(fs::exists(dir / "meta.svg"));
  ASSERT_TRUE(wkit::hardcopy_select(wkit::HardcopyDevice::Svg));
  ASSERT_TRUE(wkit::hardcopy_file((dir / "dropped.svg").string()));
  draw_page();
  ASSERT_TRUE(wkit::hardcopy_close('X'));
  EXPECT_FALSE(fs::exists(dir / "dropped.svg"));
  EXPECT_FALSE(wkit::hardcopy_close());  // none open
}

TEST_F(Hardcopy, DevicesThatCannotBeWrittenGiveAnErrorBoxAndLeaveNothing) {
  // One answer for each error box, in order: the empty name, the directory that does not exist,
  // and the missing text file. A box with no answer left would fail the script, which is checked
  // at the end.
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "no file name"),
                    wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "plot.ps"),
                    wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "missing.txt")});
  ASSERT_TRUE(wkit::hardcopy_select(wkit::HardcopyDevice::PostScript));
  // An empty name is accepted here and refused when the page is opened.
  ASSERT_TRUE(wkit::hardcopy_file(""));
  EXPECT_FALSE(wkit::hardcopy_open());
  EXPECT_FALSE(wkit::hardcopy_active());
  // Opening and drawing succeed although the directory does not exist; the error appears at the
  // close, which must not create the directory either.
  ASSERT_TRUE(wkit::hardcopy_file((dir / "none" / "plot.ps").string()));
  draw_page();
  EXPECT_FALSE(wkit::hardcopy_close());
  EXPECT_NE(wkit::error_text().find("plot.ps"), std::string::npos) << wkit::error_text();
  EXPECT_FALSE(fs::exists(dir / "none"));
  ASSERT_TRUE(wkit::hardcopy_file((dir / "out.pdf").string()));
  EXPECT_FALSE(wkit::IGrHardcopyTextFile((dir / "missing.txt").string()));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

TEST_F(Hardcopy, TextFilesArePrintedInPagesOfTheirLines) {
  {
    // The enclosing block closes the stream, so the whole listing is on disk before it is printed.
    std::ofstream out(dir / "listing.txt");
    for (int i = 1; i <= 130; ++i) out << "line " << i << " (a) \\ b\n";
  }
  // With 60 lines a page, 130 lines fill pages of 60, 60 and 10, hence three pages in both
  // formats.
  ASSERT_TRUE(wkit::hardcopy_option(101, 60));
  ASSERT_TRUE(wkit::hardcopy_file((dir / "listing.pdf").string()));
  ASSERT_TRUE(wkit::IGrHardcopyTextFile((dir / "listing.txt").string()));
  EXPECT_EQ(pdf_pages(slurp(dir / "listing.pdf")), 3);
  ASSERT_TRUE(wkit::hardcopy_file((dir / "listing.ps").string()));
  ASSERT_TRUE(wkit::IGrHardcopyTextFile((dir / "listing.txt").string()));
  const std::string ps = slurp(dir / "listing.ps");
  EXPECT_NE(ps.find("%%Page: 3 3"), std::string::npos);
  EXPECT_EQ(ps.find("%%Page: 4 4"), std::string::npos);
  // Parentheses delimit PostScript strings and the backslash escapes within them, so each of these
  // in the text must come out with a backslash before it.
  EXPECT_NE(ps.find("(line 130 \\(a\\) \\\\ b) show"), std::string::npos);
}

TEST_F(Hardcopy, TheSystemPrinterGetsAPdfThroughLp) {
  // A stub lp that keeps what it was given; the temporary file goes afterwards.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  {
    std::ofstream lp(bin / "lp");
    // The stub writes one argument to a line in argv and copies its first argument to printed.pdf,
    // since the file it is handed is gone after the close.
    lp << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "argv").string() << "'\ncp \"$1\" '"
       << (dir / "printed.pdf").string() << "'\n";
  }
  ::chmod((bin / "lp").c_str(), 0755);
  const std::string path = platform::get_env("PATH").value_or("/usr/bin:/bin");
  // The stub's directory comes first, so it is found ahead of an installed lp.
  ASSERT_TRUE(platform::set_env("PATH", bin.string() + ":" + path));
  ASSERT_TRUE(wkit::hardcopy_select(wkit::HardcopyDevice::Printer));
  // For the printer device an empty name means the system printer, where the PostScript device
  // refuses it.
  ASSERT_TRUE(wkit::hardcopy_file(""));
  draw_page();
  const bool printed = wkit::hardcopy_close();
  // PATH is put back before the result is asserted, so a failed print does not leave the stub in
  // place for later tests.
  platform::set_env("PATH", path);
  ASSERT_TRUE(printed) << wkit::error_text();
  const std::string argv = slurp(dir / "argv");
  EXPECT_NE(argv.find(".pdf\n"), std::string::npos) << argv;
  EXPECT_EQ(count(argv, "\n"), 1);  // one argument: the file
  // The path is the recorded line without its newline; the temporary file must be gone once the
  // close returns.
  EXPECT_FALSE(fs::exists(argv.substr(0, argv.size() - 1)));
  EXPECT_EQ(slurp(dir / "printed.pdf").substr(0, 4), "%PDF");
}

}  // namespace
