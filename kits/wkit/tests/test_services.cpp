// The kit's command texts, folders, text conversions, help files and
// clipboard.  Outside programs are stubs on PATH that record their arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Set during static initialisation because Qt reads this variable when the application object is
// built, and a later change would have no effect. Tests that depend on it assert the stored
// result.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// A file that cannot be opened gives an empty string, so a missing file shows up as a text
// mismatch in the caller.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (at most five seconds) for a file a started program writes.
std::string wait_for(const fs::path& p) {
  // 500 tries of 10 ms make the five seconds. Running out of time is not reported here: slurp then
  // returns an empty string and the caller's comparison fails.
  for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return slurp(p);
}

// A folder of stubs put first on PATH: each named program writes its
// arguments, one a line, to <stubs>/<name>.args; a stub "sh" leaves
// <stubs>/sh.ran, which no test may find.
class Stubs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    // Saved before PATH is changed, so TearDown can put it back. The fallback covers an
    // environment with no PATH at all.
    old_path = platform::get_env("PATH").value_or("/usr/bin:/bin");
    // The stub folder comes first, so a stub wins over an installed program of the same name,
    // while other programs can still be found.
    ASSERT_TRUE(platform::set_env("PATH", dir.path.string() + ":" + old_path));
    // Catches a shell looked up on PATH. The stubs themselves start through the absolute /bin/sh
    // in their first line, so they do not set off this trap.
    stub("sh", ": > \"$0.ran\"; exit 99");
    wkit::clear_error();
    // Reading the service error also resets it, so a code left by an earlier test cannot be taken
    // for one from this test.
    wkit::take_service_error();
  }
  // The shell check runs here because the temporary folder, a member of the fixture, still exists
  // at this point. The browser and viewer settings outlive the fixture and are reset for the next
  // test.
  void TearDown() override {
    platform::set_env("PATH", old_path);
    EXPECT_FALSE(fs::exists(dir.path / "sh.ran")) << "a shell was started";
    wkit::help_browser("");
    wkit::help_pdf_viewer("");
  }
  // The script writes its arguments to a .part file and then renames it, so wait_for, which only
  // looks for the final name, cannot read a half-written list. The mv has an absolute path because
  // one test leaves nothing but the stubs on PATH. The tail runs last, so the arguments are
  // recorded even when it exits with an error.
  void stub(const std::string& name, const std::string& tail = "exit 0") {
    const fs::path p = dir.path / name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\n"
                        "/bin/mv \"$0.args.part\" \"$0.args\"\n"
                     << tail << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string args(const std::string& name) { return wait_for(dir.path / (name + ".args")); }
  test_support::TempDir dir{"telk_wkit_services"};
  std::string old_path;
};

// Blanks and tabs part the words, and double quotes group text and are dropped. Quotes inside a
// word join on to it, so a"b c"d is the single word ab cd. Apostrophes, semicolons, pipes and
// backquotes are ordinary characters.
TEST(CommandText, SplitsLikeACommandLineWithoutAShell) {
  struct Case {
    std::string text;
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases = {
      {"gkirenza", {"gkirenza"}},
      {"\"wzdvk\"  abc", {"wzdvk", "abc"}},
      {"\"/opt/my suite/wzdvk\"  \"my code\" data", {"/opt/my suite/wzdvk", "my code", "data"}},
      {"gedit -s \"a b.pcr\"", {"gedit", "-s", "a b.pcr"}},
      {"tool it's; rm -rf ~ $(id) `id` | cat", {"tool", "it's;", "rm", "-rf", "~", "$(id)", "`id`", "|", "cat"}},
      {"tool \"\" x", {"tool", "", "x"}},
      {"tool a\"b c\"d", {"tool", "ab cd"}},
      {"  \ttool\targ  ", {"tool", "arg"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv;
    std::string why;
    EXPECT_TRUE(wkit::split_command_line(c.text, argv, why)) << c.text << ": " << why;
    EXPECT_EQ(argv, c.argv) << c.text;
  }
  // Nothing, only blanks, an unclosed quote and an empty program name are refused. An empty word
  // is refused only in first place: tool "" x passes above with three words. On refusal argv stays
  // empty and a reason is given.
  for (const std::string bad : {"", "   ", "tool \"open", "\"\" x"}) {
    std::vector<std::string> argv;
    std::string why;
    EXPECT_FALSE(wkit::split_command_line(bad, argv, why)) << bad;
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(argv.empty());
  }
}

TEST_F(Stubs, CommandTextsReachTheProgramWordForWord) {
  stub("recorder", "exit 4");
  // Starts at a value the stub does not return, so a status that was never written cannot pass for
  // the expected 4.
  int status = -1;
  ASSERT_TRUE(wkit::IOsCommand(wkit::CommandText("recorder \"my file; rm -rf x\" \"'$(touch pwned)'\" \"it's\""),
                               wkit::CommandOption::Wait, &status));
  EXPECT_EQ(status, 4);
  // Three quoted pieces give three lines. A shell would have split at the semicolon or run the
  // touch instead.
  EXPECT_EQ(args("recorder"), "my file; rm -rf x\n'$(touch pwned)'\nit's\n");
  EXPECT_FALSE(fs::exists("pwned"));

  // Without waiting: the program runs on by itself.
  fs::remove(dir.path / "recorder.args");
  // The first run's args file has been removed, so args() must wait for the file of this run and
  // cannot return the old text.
  ASSERT_TRUE(wkit::IOsCommand(wkit::CommandText("recorder later"), wkit::CommandOption::None));
  EXPECT_EQ(args("recorder"), "later\n");

  // A console of its own: the terminal gets the program and its words.
  stub("x-terminal-emulator");
  // No stub is made for zdvk: the terminal stub only records the words it is given, here -e, the
  // program and its one argument.
  ASSERT_TRUE(wkit::IOsCommand(wkit::CommandText("zdvk \"my code\""),
                               wkit::CommandOption::Console | wkit::CommandOption::Wait));
  EXPECT_EQ(args("x-terminal-emulator"), "-e\nzdvk\nmy code\n");
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::None);
}

TEST_F(Stubs, ACommandThatCannotStartGivesCode13) {
  // An unknown program, an unclosed quote and a blank line fail at different stages but must all
  // give the same service error.
  for (const std::string line : {"no-such-program-here arg", "\"unclosed", "   "}) {
    int status = 0;
    wkit::clear_error();
    EXPECT_FALSE(wkit::IOsCommand(wkit::CommandText(line), wkit::CommandOption::Wait, &status)) << line;
    EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::CommandNotStarted) << line;
    // Pins the number behind the name, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(wkit::ServiceError::CommandNotStarted), 13);
    EXPECT_TRUE(wkit::error_flag());
    EXPECT_NE(wkit::error_text().find("IOsCommand"), std::string::npos);
  }
  // The loop clears the error text on each pass, so this is the message for the last case, the
  // blank line.
  EXPECT_NE(wkit::error_text().find("no program"), std::string::npos);
  // Without Wait there is no exit status to look at, yet a program that cannot be found must still
  // be reported by the call itself.
  EXPECT_FALSE(wkit::IOsCommand(wkit::CommandText("no-such-program-here"), wkit::CommandOption::None));
  EXPECT_NE(wkit::error_text().find("no-such-program-here"), std::string::npos);
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::CommandNotStarted);
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::None);  // read once
}

TEST_F(Stubs, HelpPagesOpenInTheConfiguredTools) {
  const fs::path page = dir.path / "help dir" / "dialog_main's page.htm";
  fs::create_directories(page.parent_path());
  std::ofstream(page) << "<html></html>\n";
  // The upper-case ending matters: this file must reach the PDF viewer below, so endings are
  // matched without regard to case.
  const fs::path manual = dir.path / "help dir" / "manual $(id).PDF";
  std::ofstream(manual) << "%PDF-1.4\n";

  // No browser set: the system's opener gets the page.
  stub("xdg-open");
  ASSERT_TRUE(wkit::WHelpFile(page.string()));
  EXPECT_EQ(args("xdg-open"), page.string() + "\n");

  // A configured tool is split; the page stays one argument.
  stub("browser-stub");
  // The setting becomes three words, the program and two arguments, with the quotes gone from
  // profile A. The page path has a space and an apostrophe and still arrives as one last argument.
  wkit::help_browser("browser-stub --new-window \"profile A\"");
  ASSERT_TRUE(wkit::WHelpFile(page.string(), -1));
  EXPECT_EQ(args("browser-stub"), "--new-window\nprofile A\n" + page.string() + "\n");

  stub("pdf-stub");
  wkit::help_pdf_viewer("pdf-stub");
  ASSERT_TRUE(wkit::WHelpFile(manual.string()));
  EXPECT_EQ(args("pdf-stub"), manual.string() + "\n");

  const fs::path text = dir.path / "readme.txt";
  std::ofstream(text) << "read me\n";
  // Clears the record of the earlier page, which args() would otherwise return at once.
  fs::remove(dir.path / "browser-stub.args");
  ASSERT_TRUE(wkit::WHelpFile(text.string()));
  // A text file goes to the configured browser, although a PDF viewer is set by now as well.
  EXPECT_EQ(args("browser-stub"), "--new-window\nprofile A\n" + text.string() + "\n");
}

// Help button 9 and F1 show the dialog's page (a tab page's own, else its
// dialog's) and leave the dialog open; a scripted run of the table ends it.
TEST_F(Stubs, HelpButtonShowsTheDialogsPage) {
  using K = wkit::ScriptStep::Kind;
  using FK = wkit::FieldKind;
  ASSERT_TRUE(wkit::WInitialise());
  const fs::path folder = dir.path / "help pages $(id)";
  fs::create_directories(folder);
  for (const char* page : {"dialog_general.htm", "dialog_page's two.htm"}) std::ofstream(folder / page) << "<html/>\n";
  // Table 9401 has a help page and two tab pages: 9402 names a page of its own, while 9403 names
  // none and falls back to the one given here.
  wkit::DialogTable main{9401, "Help test", {}, {}, "dialog_general.htm"};
  main.fields = {{.id = 1001, .kind = FK::String, .caption = "Title"},
                 {.id = 1002, .kind = FK::Tabs, .pages = {9402, 9403}},
                 {.id = 1, .kind = FK::PushButton, .caption = "OK"},
                 {.id = 2, .kind = FK::PushButton, .caption = "Cancel"},
                 {.id = 9, .kind = FK::PushButton, .caption = "Help"}};
  // The same id 9 is used on the dialog and on both tab pages, so the script steps tell the
  // buttons apart by their dialog number.
  const wkit::DialogField help_button{.id = 9, .kind = FK::PushButton, .caption = "Help"};
  wkit::DialogTable own{9402, "Own page", {}, {help_button}, "dialog_page's two.htm"};
  wkit::DialogTable plain{9403, "Plain page", {}, {help_button}};
  ASSERT_TRUE(wkit::register_dialogs({main, own, plain}));
  stub("browser-stub");
  wkit::help_browser("browser-stub");
  // The tables give bare file names; the folder set here is put in front of them, as the expected
  // paths below show.
  wkit::help_folder(folder.string());
  // The run generated for Help ends with Esc; the others press OK after help.
  const auto pressed = [&](const wkit::ScriptStep& help, const fs::path& page) {
    fs::remove(dir.path / "browser-stub.args");
    ASSERT_TRUE(wkit::WDialogLoad(9401));
    // Takes the ready-made run for button 9. The next check makes sure that it ends in a key step,
    // because the change below removes that step.
    wkit::TableRun run = wkit::table_run(9401, 9);
    ASSERT_EQ(run.script.back().kind, K::Key);
    const bool generated = help.kind == K::Button && help.dialog == 9401;
    // Swaps the last two steps: the closing key is dropped, the step before it becomes the wanted
    // help step, and OK on 9401 is added. For F1, a run ending in Help, Esc becomes one ending in
    // F1, OK.
    if (!generated) {
      run.script.pop_back();
      run.script.back() = help;
      run.script.push_back(wkit::script_step(K::Button, 1, 9401));
    }
    wkit::set_script(run.script);
    ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    // Esc counts as button 2 and OK as button 1. A 9 here would mean that the help button had
    // closed the dialog.
    EXPECT_EQ(wkit::dialog_exit_button(), generated ? 2 : 1);  // help did not end it
    std::string why;
    EXPECT_TRUE(wkit::check_table_run(run, why)) << why;
    wkit::end_script();
    EXPECT_EQ(args("browser-stub"), page.string() + "\n");
    wkit::WDialogUnload(9401);
  };
  pressed(wkit::script_step(K::Button, 9, 9401), folder / "dialog_general.htm");
  pressed(wkit::script_step(K::Key, 0, 9401, "F1"), folder / "dialog_general.htm");
  pressed(wkit::script_step(K::Button, 9, 9402), folder / "dialog_page's two.htm");
  pressed(wkit::script_step(K::Button, 9, 9403), folder / "dialog_general.htm");

  // A dialog without a page: button 9 ends it for the program to answer.
  ASSERT_TRUE(wkit::register_dialogs({wkit::DialogTable{9404, "No page", {}, {help_button}}}));
  ASSERT_TRUE(wkit::WDialogLoad(9404));
  // F1 is the only step. With no help page it acts as button 9 and ends the modal dialog, so no
  // closing step is needed.
  wkit::set_script({wkit::script_step(K::Key, 0, 9404, "F1")});
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal));
  EXPECT_EQ(wkit::dialog_exit_button(), 9);
  wkit::end_script();
  wkit::WDialogUnload(9404);
  // TearDown does not reset the help folder, so it is done here.
  wkit::help_folder("");
}

TEST_F(Stubs, DocumentsOpenWithAToolEachFileOneArgument) {
  stub("gedit");
  const std::vector<std::string> files = {"/data/my run.pcr", "it's; rm -rf ~", "$(id).dat"};
  // Only the tool text is split. The file names are passed on whole, so gedit -s with three files
  // makes four arguments, whatever blanks or quotes the names hold.
  ASSERT_TRUE(wkit::open_document("gedit -s", files, wkit::CommandOption::Wait));
  EXPECT_EQ(args("gedit"), "-s\n/data/my run.pcr\nit's; rm -rf ~\n$(id).dat\n");
  stub("xdg-open");
  // A tool text of blanks counts as no tool, and the system's opener gets the file.
  ASSERT_TRUE(wkit::open_document("  ", {"/data/my manual.pdf"}));
  EXPECT_EQ(args("xdg-open"), "/data/my manual.pdf\n");
  wkit::take_service_error();
  EXPECT_FALSE(wkit::open_document("no-such-editor-here", {"a.pcr"}));
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::CommandNotStarted);
  // The gedit stub exists, so it is the unclosed quote that stops this one, with the same code as
  // a missing program.
  EXPECT_FALSE(wkit::open_document("\"gedit", {"a.pcr"}));
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::CommandNotStarted);
}

TEST_F(Stubs, HelpFilesThatCannotBeShownSayWhichFile) {
  // Only the stubs on PATH: no xchm.
  ASSERT_TRUE(platform::set_env("PATH", dir.path.string()));
  const fs::path chm = dir.path / "manual.chm";
  std::ofstream(chm) << "ITSF";
  const fs::path missing = dir.path / "dialog_gone.htm";
  // One box is expected for each failing WHelpFile call, in this order, and each step carries the
  // file name that belongs to its box.
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "manual.chm"),
                    wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "dialog_gone.htm")});
  EXPECT_FALSE(wkit::WHelpFile(chm.string()));
  EXPECT_NE(wkit::error_text().find("manual.chm"), std::string::npos);
  wkit::clear_error();
  EXPECT_FALSE(wkit::WHelpFile(missing.string()));
  EXPECT_NE(wkit::error_text().find("dialog_gone.htm"), std::string::npos);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();

  // An opener that finds no browser and gives up at once: a box naming the page.
  const fs::path page = dir.path / "kirenza.html";
  std::ofstream(page) << "<html></html>\n";
  // The opener starts but ends with status 3. WHelpFile must notice that early exit and return
  // false, and the status must turn up in the error text.
  stub("xdg-open", "echo 'xdg-open: no method available for opening' >&2; exit 3");
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "kirenza.html cannot be shown")});
  EXPECT_FALSE(wkit::WHelpFile(page.string()));
  EXPECT_NE(wkit::error_text().find("status 3"), std::string::npos) << wkit::error_text();
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::clear_error();

  // xchm, once installed, gets the file.
  stub("xchm");
  // The same file failed above; the stub is the only thing that has changed.
  ASSERT_TRUE(wkit::WHelpFile(chm.string()));
  EXPECT_EQ(args("xchm"), chm.string() + "\n");
}

TEST(Folders, CountListMakeAndInformation) {
  test_support::TempDir dir("telk_wkit_folders");
  const std::string home = platform::current_directory();
  ASSERT_TRUE(platform::change_directory(dir.path.string()));
  // Names that differ only in case stand side by side, so the test needs a file system that keeps
  // them apart.
  for (const char* f : {"abc.pcr", "abc1.pcr", "abc.dat", "abd.pcr", "ABC.PCR", "out/abc2.pcr"}) {
    // out/abc2.pcr has the parent out, while a plain name has an empty parent and uses the current
    // folder instead, as an empty path names no folder to make.
    fs::create_directories(fs::path(f).parent_path().empty() ? "." : fs::path(f).parent_path());
    // Each file holds its own name, which makes abc.dat seven bytes long; the size check further
    // down relies on that.
    std::ofstream(f) << f;
  }
  fs::create_directories("abc9.pcr");  // a folder is not listed
  struct Case {
    std::string dir, pattern;
    std::vector<std::string> names;
  };
  // A blank folder means the current one. A folder written in the pattern comes back in the names,
  // as in out/abc2.pcr, but one given as the first argument does not. The ? stands for exactly one
  // character, so ab?.pcr leaves out abc1.pcr. A missing folder gives an empty list.
  const std::vector<Case> cases = {
      {"", "abc*.pcr", {"abc.pcr", "abc1.pcr"}},
      {" ", "abc*.dat", {"abc.dat"}},
      {"", "ab?.pcr", {"abc.pcr", "abd.pcr"}},
      {"", "out/abc*.pcr", {"out/abc2.pcr"}},
      {dir.path.string(), "*.PCR", {"ABC.PCR"}},
      {"", "none*.pcr", {}},
      {"missing-folder", "*", {}},
  };
  for (const auto& c : cases) {
    // Vectors are compared in sequence, so the order of the names is checked too. The limit of 10
    // is above the size of every expected list.
    EXPECT_EQ(wkit::IOsDirInfo(c.dir, c.pattern, 10), c.names) << c.dir << " " << c.pattern;
    EXPECT_EQ(wkit::IOsDirCount(c.dir, c.pattern), static_cast<int>(c.names.size())) << c.pattern;
  }
  // Three files match, abc.pcr, abc1.pcr and abd.pcr, and the limit of 1 must keep the first in
  // order.
  EXPECT_EQ(wkit::IOsDirInfo("", "*.pcr", 1), std::vector<std::string>{"abc.pcr"});

  ASSERT_TRUE(wkit::IOsDirMake("deep/er/folder"));
  EXPECT_TRUE(wkit::IOsDirExists("deep/er/folder"));
  EXPECT_TRUE(wkit::IOsDirMake("deep/er/folder"));  // already there
  wkit::take_service_error();
  // abc.pcr is a file, so no folder can be made below it. The error text must name the whole path
  // that was asked for.
  EXPECT_FALSE(wkit::IOsDirMake("abc.pcr/sub"));
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::NoFile);
  EXPECT_NE(wkit::error_text().find("abc.pcr/sub"), std::string::npos);
  EXPECT_FALSE(fs::exists("abc.pcr/sub"));
  // The name exists but is a file, and only folders count.
  EXPECT_FALSE(wkit::IOsDirExists("abc.pcr"));

  // Last write in local time.
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 stand for March 2025, which
  // IOsFileInfo must give back as 2025 and 3.
  when.tm_year = 2025 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 14;
  when.tm_hour = 15;
  when.tm_min = 9;
  when.tm_sec = 26;
  // Lets mktime work out whether daylight saving applies on that date; a fixed choice could shift
  // the hour in some time zones.
  when.tm_isdst = -1;
  struct utimbuf times {};
  times.actime = times.modtime = std::mktime(&when);
  ASSERT_EQ(::utime("abc.dat", &times), 0);
  const wkit::FileInfo info = wkit::IOsFileInfo("abc.dat");
  EXPECT_EQ(info.size, 7);
  EXPECT_EQ(std::vector<int>({info.year, info.month, info.day, info.hour, info.minute, info.second}),
            std::vector<int>({2025, 3, 14, 15, 9, 26}));
  // A size of -1 marks both a missing file and a folder.
  EXPECT_EQ(wkit::IOsFileInfo("gone.dat").size, -1);
  EXPECT_EQ(wkit::IOsFileInfo("out").size, -1);
  // The working directory belongs to the whole process, so later tests would otherwise start in
  // this test's folder.
  platform::change_directory(home);
}

TEST(System, KindSeparatorDateAndArguments) {
  EXPECT_EQ(static_cast<int>(wkit::os_kind()), 4);
  EXPECT_EQ(static_cast<int>(wkit::os_flavour()), 14);
  EXPECT_EQ(wkit::os_separator(), '/');
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  const wkit::Date d = wkit::IOsDate();
  EXPECT_EQ(d.year, t.tm_year + 1900);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  const wkit::Time tm = wkit::IOsTime();
  EXPECT_LE(tm.hour, 23);
  // Argument 0 is the path of the running program, so renaming the test program breaks this check.
  EXPECT_NE(wkit::command_argument(0).find("wkit_3d_os_tests"), std::string::npos);
  EXPECT_GE(wkit::command_argument_count(), 0);
  // An index past the end gives empty text.
  EXPECT_EQ(wkit::command_argument(9999), "");
}

TEST(TextConversions, EditDescriptorsAndNumbers) {
  struct Put {
    double value;
    std::string format, text;
  };
  // Fortran edit descriptors, in either case. With (f10.5) the seven characters 3.14159 get three
  // blanks in front. 1234567.00 needs ten characters, so a width of 6 is filled with stars.
  // (g12.5) keeps five significant digits and leaves four blanks at the end: two blanks, 12346.
  // and four more make 12.
  for (const Put& p : std::vector<Put>{{3.14159265, "(f10.5)", "   3.14159"},
                                       {1234567.0, "(f6.2)", "******"},
                                       {-0.5, "(F4.1)", "-0.5"},
                                       {12345.678, "(g12.5)", "  12346.    "},
                                       {8.49, "(F8.2)", "    8.49"}}) {
    std::string text;
    ASSERT_TRUE(wkit::IRealToString(p.value, text, p.format)) << p.format;
    EXPECT_EQ(text, p.text) << p.format;
  }
  std::string text;
  ASSERT_TRUE(wkit::IntegerToString(42, text, "(i5)"));
  EXPECT_EQ(text, "   42");
  // A number too wide for its field still counts as success: six digits in a width of 3 give three
  // stars.
  ASSERT_TRUE(wkit::IntegerToString(123456, text, "(I3)"));
  EXPECT_EQ(text, "***");
  ASSERT_TRUE(wkit::IntegerToString(-7, text, ""));
  EXPECT_EQ(text, "-7");
  wkit::take_service_error();
  // An unknown letter, unlike a field that is too narrow, makes the call fail.
  EXPECT_FALSE(wkit::IRealToString(1, text, "(q3)"));
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::BadFormat);

  struct Read {
    std::string text;
    bool ok;
    double value;
  };
  // The whole text must be one number, with blanks allowed around it. The Fortran exponent letter
  // d is taken, so 1.5d0 is 1.5, but a comma, a second number or a repeat count such as 3*2 is
  // refused.
  for (const Read& r : std::vector<Read>{{" 1.5e3 ", true, 1500},
                                         {"-2", true, -2},
                                         {"1.5d0", true, 1.5},
                                         {".25", true, 0.25},
                                         {"abc", false, 0},
                                         {"", false, 0},
                                         {"1.5 2", false, 0},
                                         {"1,5", false, 0},
                                         {"3*2", false, 0}}) {
    // No case expects 99, so a failed read must really set the value to 0 and not just leave it
    // alone.
    double v = 99;
    wkit::take_service_error();
    EXPECT_EQ(wkit::IStringToReal(r.text, v), r.ok) << r.text;
    EXPECT_DOUBLE_EQ(v, r.value) << r.text;
    EXPECT_EQ(wkit::take_service_error(), r.ok ? wkit::ServiceError::None : wkit::ServiceError::NotANumber) << r.text;
  }
  long long n = 0;
  EXPECT_TRUE(wkit::IStringToInteger(" 17 ", n));
  EXPECT_EQ(n, 17);
  EXPECT_FALSE(wkit::IStringToInteger("1.5", n));
  // The failed read wipes the 17 left by the call before.
  EXPECT_EQ(n, 0);
}

TEST(TextConversions, NextRealAndNextWordOffTheFront) {
  // Each successful call takes its item and the separator off the front of line, so the calls
  // below depend on their order: 1.5406, then 2.0, then the words.
  std::string line = " 1.5406, 2.0   CuKa rest";
  double v = 0;
  ASSERT_TRUE(wkit::INextReal(line, v));
  EXPECT_DOUBLE_EQ(v, 1.5406);
  ASSERT_TRUE(wkit::INextReal(line, v));
  EXPECT_DOUBLE_EQ(v, 2.0);
  wkit::take_service_error();
  // The line must stay as it was after the failure, or the next INextString would not find CuKa.
  EXPECT_FALSE(wkit::INextReal(line, v));  // a word: kept
  EXPECT_EQ(v, 0);
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::NotANumber);
  std::string word;
  ASSERT_TRUE(wkit::INextString(line, word));
  EXPECT_EQ(word, "CuKa");
  ASSERT_TRUE(wkit::INextString(line, word));
  EXPECT_EQ(word, "rest");
  // Both words are gone, so nothing is left for either kind of read.
  EXPECT_FALSE(wkit::INextString(line, word));
  EXPECT_FALSE(wkit::INextReal(line, v));
  EXPECT_EQ(wkit::take_service_error(), wkit::ServiceError::NotANumber);
  EXPECT_EQ(wkit::IUpperCase("P 21/c ab"), "P 21/C AB");
  EXPECT_EQ(wkit::ILowerCase("P 21/C"), "p 21/c");
}

TEST(Clipboard, TextGoesThereAndBack) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  // The line break, the leading blanks and the double blank show that the text comes back without
  // being trimmed or folded.
  ASSERT_TRUE(wkit::clipboard_put_text("COMM brucite\n  1.5406  x y"));
  EXPECT_EQ(wkit::clipboard_text(), "COMM brucite\n  1.5406  x y");
}

}  // namespace
