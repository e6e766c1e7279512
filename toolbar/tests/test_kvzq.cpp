// The toolbar driven through the kit's script, offscreen, on copies of the
// examples: its settings file, command line, dimensions file, current file,
// and every menu item and button that starts a program.  Outside programs
// (and the windowed programs, whose windows the display test checks) are
// stand-ins on the PATH that record their argument vector; the console
// programs of the suite run for real behind a console prefix that records
// their argument vector and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "main/model/control_model.h"
#include "main/model/run_arrays.h"
#include "platform/os.h"
#include "toolbar/kvzq_state.h"
#include "toolbar/kvzq_tables.h"

namespace fs = std::filesystem;

namespace {

// Drives the toolbar by scripts of menu choices, field entries and box answers, then checks its
// state, its windows and the logs that the started programs leave. Each test gets a scratch folder
// with its own home, suite, program folder and log folder. The usual path is settings, open, then
// one or more drive calls, after which record, finished or args_of wait for the logs, since
// programs run on their own. The platform name is set while statics are initialised, before any
// test can open a window.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// A file that is missing or cannot be opened reads as an empty text. The loop in finished depends
// on this while a log is not there yet. Binary mode keeps line ends as written, so whole files can
// be compared.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A final line end adds no empty line: "a\nb\n" gives two lines. The line counts in the dimensions
// test depend on that.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Programs that stand in for outside programs and for the windowed programs.
const char* const kStubs[] = {"wzdvk",  "ovrin",  "sorvinel", "vesmaran", "gkirenza", "tandimor", "cardomex-2006",
                              "lumidor", "brastel", "orbivue", "wsulvenor", "marbix06", "treor90", "qorvex",
                              "krystalk", "VESTA",  "xterm",   "gnome-open", "xdg-open", "firefox", "myedit",
                              "quendal", "novrin", "cardomex"};

// Fixture that gives each test a private world and restores the process afterwards. Environment
// variables and the current folder belong to the whole process, so tests of this fixture cannot
// run at the same time in threads of one process.
class KvzqToolbar : public ::testing::Test {
 protected:
  fs::path dir, work, suite, bin, logs;
  // These four are filled when the fixture object is made, before SetUp changes anything. A
  // variable that was not set is remembered as an empty text.
  std::string old_dir = platform::current_directory();
  std::string old_home = platform::get_env("HOME").value_or("");
  std::string old_path = platform::get_env("PATH").value_or("");
  std::string old_suite = platform::get_env("ZANDROVI").value_or("");
  // A new state for each test, as the test framework makes a new fixture object every time.
  Kvzq::Toolbar_State T;

  void SetUp() override {
    // The counter separates the tests of one process and the process number separates processes,
    // so several runs can share the temporary folder.
    static int n = 0;
    dir = fs::temp_directory_path() / ("kvzq" + std::to_string(++n) + "_" + std::to_string(::getpid()));
    // Process numbers come round again, so a folder of an earlier run with the same name may still
    // be there.
    fs::remove_all(dir);
    work = dir / "work";
    suite = dir / "suite";
    bin = dir / "bin";
    logs = dir / "logs";
    for (const fs::path& p : {work, suite / "Docs", bin, logs}) fs::create_directories(p);
    // The suite's databases and help pages, beside the test's own documents:
    // folders of links, so that a document the test writes never reaches the suite.
    const fs::path repo = fs::path(TELK_SOURCE_DIR) / "suite";
    for (const auto& e : fs::directory_iterator(repo)) {
      const fs::path to = suite / e.path().filename();
      // Plain files and the Images folder are linked as they are. Any other folder is made anew
      // with one link for each entry, so that tests can add or replace documents in it; through a
      // linked folder those changes would land in the source tree.
      if (!e.is_directory() || e.path().filename() == "Images") {
        fs::create_symlink(e.path(), to);
        continue;
      }
      // Docs exists already from the loop above, and create_directories accepts that.
      fs::create_directories(to);
      for (const auto& f : fs::directory_iterator(e.path())) fs::create_symlink(f.path(), to / f.path().filename());
    }
    for (const char* s : kStubs) fs::copy_file(fs::path(TELK_TEST_DATA_DIR) / "stub.sh", bin / s);
    platform::set_env("HOME", dir.string());
    platform::set_env("ZANDROVI", suite.string());
    platform::set_env("KVZQ_LOG", logs.string());
    platform::set_env("PATH", bin.string() + ":" + KVZQ_PROGRAM_PATH + ":/usr/bin:/bin");
    // The toolbar takes its working folder from the current one unless told otherwise, so each
    // test begins in work.
    fs::current_path(work);
  }
  // Undoes SetUp. The script ends first, so that leftover steps cannot act while the window
  // closes.
  void TearDown() override {
    wkit::end_script();
    if (wkit::window_exists(0)) wkit::WindowClose();
    // The process must leave the scratch folder before that folder is removed.
    fs::current_path(old_dir);
    platform::set_env("HOME", old_home);
    platform::set_env("PATH", old_path);
    platform::set_env("ZANDROVI", old_suite);
    // a program the test started may still be writing its log: try again
    // while files come and go under the folder
    std::error_code ec;
    // The comma operator runs the removal first and then tests its error, so the loop ends at the
    // first removal without one, or after 100 tries of 20 ms, about two seconds. The form with an
    // error code is used because the throwing one would fail the test over a leftover file.
    for (int i = 0; i < 100 && (fs::remove_all(dir, ec), ec); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Copies instead of linking, because programs write beside their input files. Overwriting is
  // allowed since a test may combine several examples that share a file name.
  void copy_example(const std::string& name) {
    for (const auto& e : fs::directory_iterator(fs::path(TELK_SOURCE_DIR) / "examples" / name))
      fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // Replaces the whole content. A link is removed first; otherwise the text would be written
  // through it into the suite's own file.
  void write(const fs::path& p, const std::string& text) {
    if (fs::is_symlink(p)) fs::remove(p);
    std::ofstream(p, std::ios::binary) << text;
  }
  // Settings of the test: the console programs behind the recording prefix.
  void settings(const std::string& extra = "") {
    // HOME is dir, so this is the toolbar's settings file. The extra lines follow the Prefix line,
    // and a second Prefix among them takes effect, as the test of the script dialog without a name
    // shows.
    fs::create_directories(dir / ".qmx");
    write(dir / ".qmx" / "kvzq.set", "  Prefix = " + std::string(TELK_TEST_DATA_DIR) + "/console.sh\n" + extra);
  }
  // Parses the steps and makes them the active script. A failed ASSERT returns only from this
  // function: the caller goes on, without the new script.
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  // The whole program on args with the steps; the script must be followed.
  void run(const std::vector<std::string>& args, const std::string& steps) {
    // The steps have to end the program themselves, with Exit or a confirmed close, because
    // Toolbar_Main returns only when its loop does.
    script(steps);
    EXPECT_EQ(Kvzq::Toolbar_Main(T, args), 0);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  }
  // The toolbar opened once, then steps given to its loop (ending with Exit).
  void open(const std::vector<std::string>& args) {
    // The settings are read first, as a remembered LastDirectory changes the current folder; the
    // command line then has the last word on where the current file is.
    Kvzq::Read_Settings(T);
    Kvzq::Read_Command_Line(T, args);
    ASSERT_TRUE(Kvzq::Open_Main_Window(T));
  }
  // Runs the event loop on the given steps and adds Exit at the end, so that the loop returns. The
  // steps must therefore end with a line break and contain no Exit. The window stays open
  // afterwards, so tests can look at its menu and status bar and call drive again. Empty steps
  // serve to let the loop bring the display up to date.
  void drive(const std::string& steps) {
    script(steps + "menu 40009\n");
    Kvzq::Event_Loop(T);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure() << "\n" << steps;
  }
  // The record of a program (its runs, "run:" first), waited for.
  std::vector<std::string> record(const std::string& program, std::size_t runs = 1, const char* suffix = ".log") {
    const fs::path p = logs / (program + suffix);
    // Waits up to 600 times 50 ms, which is 30 seconds. The programs run beside the test, so the
    // log may not exist yet or be half written.
    for (int k = 0; k < 600; ++k) {
      if (fs::exists(p)) {
        const auto l = lines_of(slurp(p));
        std::size_t n = 0;
        for (const auto& s : l) n += s.rfind("run:", 0) == 0 || s.rfind("exit:", 0) == 0;
        if (n >= runs) return l;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // An empty result means that the program left no record in time. Tests that expect a start
    // check for it.
    return {};
  }
  // The record of a program run through the console prefix, once the prefix
  // has added its exit line after the program's own lines.
  std::vector<std::string> finished(const std::string& program) {
    // record can return as soon as "run:" is there, which is too early to see how a program ended.
    auto log = record(program);
    // Reads the log again until its last line is the exit line, for up to another 30 seconds. The
    // test for an empty log has to come first, because back is undefined on an empty vector. On a
    // timeout the unfinished log is returned, and the caller's check of the last line then fails.
    for (int k = 0; k < 600 && (log.empty() || log.back().rfind("exit:", 0) != 0); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      log = lines_of(slurp(logs / (program + ".log")));
    }
    return log;
  }
  // The arguments of the last run of a stand-in.
  std::vector<std::string> args_of(const std::string& program) {
    // The result is empty both for a run without arguments and for no run at all, so where no
    // arguments are expected the tests check record as well.
    std::vector<std::string> a;
    for (const auto& l : record(program)) {
      // A new run discards the arguments gathered so far, which leaves those of the last one.
      if (l.rfind("run:", 0) == 0) a.clear();
      if (l.rfind("arg:", 0) == 0) a.push_back(l.substr(4));
    }
    return a;
  }
  // Must be called before a program is started a second time; otherwise the old log satisfies
  // record at once and its arguments are taken for the new ones.
  void forget(const std::string& program) { fs::remove(logs / (program + ".log")); }
};

using Args = std::vector<std::string>;

// Reads a settings file full of special cases, writes it, and reads the written file into a second
// state. It then makes the writing fail.
TEST_F(KvzqToolbar, SettingsFileReadWrittenAndReadBack) {
  // Reading the settings moves to the remembered folder, so it has to exist.
  fs::create_directories(dir / "last");
  // The lines cover a key with a comment, a blank editor and browser, a path with blanks, and four
  // external programs where there is room for three.
  settings("r_ykvx  !viewer\n   r_zdvk\neditor = lower\n  Editor = \n  Browser = \n  VESTA = /opt/V E S T A/VESTA\n"
           "  Tools Defined = /t/plot.exe Text= Plotter\n  Tools Defined = /t/a-very-long-program-name-here\n"
           "  Tools Defined Text= OnlyLabel\n  Tools Defined = /t/four Text= Four\n  Behaviour = onTop\n"
           "  LastDirectory = " + (dir / "last").string() + "\n");
  Kvzq::Read_Settings(T);
  EXPECT_TRUE(T.Run_After_Lumidor);
  EXPECT_FALSE(T.Run_After_Cardomex);
  EXPECT_EQ(T.Main_Program, "zdvk");
  // A blank editor stays blank, but a blank browser falls back to firefox.
  EXPECT_EQ(T.Editor_Program, "");
  EXPECT_EQ(T.Browser_Program, "firefox");
  EXPECT_EQ(T.Vesta_Path, "/opt/V E S T A/VESTA");
  // The fourth tool is dropped.
  ASSERT_EQ(T.External_Program_Count, 3);
  EXPECT_EQ(T.External_Programs[0].Path, "/t/plot.exe");
  EXPECT_EQ(T.External_Programs[0].Label, "Plotter");
  // A tool without a text takes its path as the label, cut to 20 characters: "/t/" and the next
  // 17.
  EXPECT_EQ(T.External_Programs[1].Label, "/t/a-very-long-progr");
  // A label without a path still takes up a slot, so the positions of the tools are kept.
  EXPECT_EQ(T.External_Programs[2].Path, "");
  EXPECT_EQ(T.External_Programs[2].Label, "OnlyLabel");
  EXPECT_EQ(T.Toolbar_Behaviour, "onTop");
  // Reading the settings has changed the folder of the process itself, not just a field of the
  // state.
  EXPECT_EQ(platform::current_directory(), (dir / "last").string());
  ASSERT_TRUE(Kvzq::Write_Settings(T, ""));
  const std::string text = slurp(dir / ".qmx" / "kvzq.set");
  EXPECT_NE(text.find("r_ykvx        !Run Lumidor after Zandrovi\n"), std::string::npos);
  EXPECT_NE(text.find("r_zdvk        !Run zdvk (Zandrovi console) instead of wzdvk\n"), std::string::npos);
  EXPECT_NE(text.find("\n  Editor = \n"), std::string::npos);
  // The separating lines hold one blank each.
  EXPECT_NE(text.find("\n \n! External ASCII Editor for the Toolbar\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Tools Defined = /t/plot.exe Text= Plotter\n"), std::string::npos);
  EXPECT_NE(text.find("\n  LastDirectory = " + (dir / "last").string() + "\n"), std::string::npos);
  // A fresh state shows that the values come from the written file and are not left over from T.
  Kvzq::Toolbar_State again;
  Kvzq::Read_Settings(again);
  EXPECT_EQ(again.Vesta_Path, T.Vesta_Path);
  EXPECT_EQ(again.External_Program_Count, 3);
  EXPECT_EQ(again.External_Programs[1].Path, T.External_Programs[1].Path);
  EXPECT_EQ(again.Console_Prefix, T.Console_Prefix);
  EXPECT_TRUE(again.Use_Console_Main_Program);
  // A settings file that cannot be written is named in a box; the state stays.
  fs::remove(dir / ".qmx" / "kvzq.set");
  // A folder in place of the file makes the writing fail for every user; removing write permission
  // would not stop the superuser.
  fs::create_directories(dir / ".qmx" / "kvzq.set");
  script("box 1 kvzq.set\n");
  EXPECT_FALSE(Kvzq::Write_Settings(T, ""));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

// A level of the shown menu: item ids, "[text]" for popups, "|" for separators.
std::string menu_level(const std::vector<wkit::MenuItem>& items) {
  std::string out;
  for (const wkit::MenuItem& m : items) {
    if (!out.empty()) out += ' ';
    // Separators are recognised first, then popups by their children. A popup without children
    // would therefore show as its id and not in brackets.
    out += m.separator ? "|" : !m.children.empty() ? "[" + m.text + "]" : std::to_string(m.id);
  }
  return out;
}
// Returns the children of a popup by reference, so the list passed in must outlive the result. If
// no popup has this text the static empty list is returned, which compares as an empty level.
const std::vector<wkit::MenuItem>& popup_of(const std::vector<wkit::MenuItem>& items, const std::string& text) {
  static const std::vector<wkit::MenuItem> none;
  for (const wkit::MenuItem& m : items)
    if (!m.children.empty() && m.text == text) return m.children;
  return none;
}

TEST_F(KvzqToolbar, MenuSeparatorsAndWholeStatusRow) {
  open({});
  // Held in a variable because help, further down, is a reference into it.
  const std::vector<wkit::MenuItem> bar = wkit::shown_menu();
  EXPECT_EQ(menu_level(bar), "[&File] | [Programs] | 40010 | 40071 40070 40136 [&Help]");
  std::string file = "40043 40055";
  std::string last;
  // Repeats the rule of file_menu on the same table, so new file kinds need no change here; the
  // count of five popups below does have to follow a new submenu.
  for (const Kvzq::File_Type_Item& f : Kvzq::File_Type_Items())
    if (f.submenu != last) file += " | [" + (last = f.submenu) + "]";
  EXPECT_EQ(menu_level(popup_of(bar, "&File")), file + " | 40009");
  EXPECT_EQ(std::count(file.begin(), file.end(), '['), 5);
  EXPECT_EQ(menu_level(popup_of(bar, "Programs")),
            "40003 40011 40122 | 40006 40007 40102 40109 40118 40067 40069 40120 40132 40123 40124 40125 40115 | "
            "40103 40104 40053 40133 40108 40107 | 40105 40101 40110 40113 | [External Programs]");
  const auto& help = popup_of(bar, "&Help");
  EXPECT_EQ(menu_level(help), "[Manuals] | 40016 40013 | 40014");
  EXPECT_EQ(menu_level(popup_of(help, "Manuals")),
            "[Help Files] [PDF Files] [Text Files] | [News...] | 40050 40072 40106 40060 40068");
  // 1024 pixels wide where the screen has room, less where not, every status part whole.
  wkit::status_bar_text(0, 8, "31/12/2026");
  drive("");
  const int screen = wkit::screen_width();
  // On a screen 800 pixels wide the window is 776 wide; from 1048 pixels on it keeps the full
  // 1024. A width of zero or less counts as no known screen.
  EXPECT_EQ(wkit::window_width(0), screen > 0 ? std::min(1024, screen - 24) : 1024);
  for (int part = 1; part <= 8; ++part) EXPECT_TRUE(wkit::status_bar_text_whole(0, part)) << part;
}

// Checks how the command line is split into code, type and folder, then the status bar and the
// enabled items of an opened toolbar.
TEST_F(KvzqToolbar, CommandLineAndStatusBar) {
  fs::create_directories(work / "run1");
  // The name is split at its first point and the type is cut to five characters, so "lab6.new.pcr"
  // gives "lab6" and "new.p". With two arguments the first is taken; with three none is, and the
  // folder stays the current one.
  struct Case {
    Args args;
    std::string code, type, folder;
  } cases[] = {{{(work / "run1" / "lab6.pcr").string()}, "lab6", "pcr", (work / "run1").string() + "/"},
               {{"run1/../run1/lab6.pcr"}, "lab6", "pcr", (work / "run1").string() + "/"},  // a relative folder, whole
               {{"lab6.new.pcr"}, "lab6", "new.p", work.string() + "/"},
               {{"LaB6", "second"}, "LaB6", "", work.string() + "/"},
               {{"a.pcr", "b", "c"}, "", "", work.string() + "/"}};
  for (const Case& c : cases) {
    // A case can change the current folder, and the relative path of the second case is meant to
    // start from work.
    fs::current_path(work);
    Kvzq::Read_Settings(T);
    Kvzq::Read_Command_Line(T, c.args);
    EXPECT_EQ(T.Current_Code, c.code);
    EXPECT_EQ(T.Current_Type, c.type);
    EXPECT_EQ(T.Working_Directory, c.folder);
  }
  // 75 characters is the longest folder name shown whole.
  EXPECT_EQ(Kvzq::Directory_Display(std::string(75, 'a')), std::string(75, 'a'));
  // Eighty characters are brought down to 75: the first five, three points and the last 67.
  const std::string eighty = "/abcd" + std::string(75, 'x');
  EXPECT_EQ(Kvzq::Directory_Display(eighty), "/abcd..." + std::string(67, 'x'));
  copy_example("brucite");
  open({(work / "brucite.pcr").string()});
  for (const auto& [part, want] : std::vector<std::pair<int, std::string>>{
           {1, "Working Directory:"}, {2, work.string() + "/"}, {3, "Code File:"}, {4, "brucite"}, {5, "Type:"},
           {6, "pcr"}, {7, "Date:"}})
    EXPECT_EQ(wkit::status_bar_text(0, part), want) << part;
  // The date always fills ten characters, in the form 31/12/2026.
  EXPECT_EQ(wkit::status_bar_text(0, 8).size(), 10u);
  EXPECT_EQ(wkit::window_title(0), "Zandrovi Suite ToolBar");
  // The file kinds present enable their items: .pcr and .irf here, not .xys for .xy.
  drive("");
  EXPECT_EQ(wkit::WMenuGetState(40018, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(wkit::WMenuGetState(40020, wkit::MenuState::Enabled), 1);
  // The example's data file ends in .xy, and File_Kind_Patterns has only *.xys for this item.
  EXPECT_EQ(wkit::WMenuGetState(40059, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::WMenuGetState(40114, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::menu_string(40117), "---- Not Defined ----");
  fs::create_directories(dir / "pictures");
  wkit::save_window_picture(0, (dir / "pictures" / "toolbar.png").string());
  // The picture lies in the scratch folder and would go with it, so it is copied out when the
  // variable names a folder to keep it in.
  if (const char* keep = std::getenv("KVZQ_PICTURES")) fs::copy_file(dir / "pictures" / "toolbar.png", fs::path(keep) / "toolbar.png", fs::copy_options::overwrite_existing);
}

// Goes through all file-type items with a selector answer for each, then through cancelling, the
// search button, removing the file and names that do not exist.
TEST_F(KvzqToolbar, FileTypeItemsSelectTheCurrentFile) {
  // Makes one file of each kind in work before the toolbar opens; adding one to the pattern skips
  // its star.
  for (const Kvzq::File_Kind_Pattern& p : Kvzq::File_Kind_Patterns()) write(work / ("k" + std::string(p.pattern + 1)), "x\n");
  open({});
  for (const Kvzq::File_Type_Item& f : Kvzq::File_Type_Items()) {
    std::string filter = f.filter;
    // Takes the extension of the first pattern, from after "*." up to the next semicolon or bar:
    // "Lumidor File|*.ykvx;*.tkr|" gives "ykvx". The 2 at the end allows for the two characters
    // skipped at the start.
    const std::string ext = filter.substr(filter.find("*.") + 2, filter.find_first_of(";|", filter.find("*.")) - filter.find("*.") - 2);
    // The extra point shows where the name is split: for "lab6.x.ykvx" the code is "lab6" and the
    // type is what follows.
    const fs::path file = work / ("lab6.x." + ext);
    write(file, "x\n");
    drive("menu " + std::to_string(f.command) + "\nselector " + file.string() + "\n");
    EXPECT_EQ(wkit::last_selector_filter(), f.filter);
    EXPECT_EQ(T.Current_Code, "lab6") << f.command;
    // Five characters are kept, then put in capitals: "x.ykvx" becomes "X.YKV" and "x.dat" becomes
    // "X.DAT".
    std::string type = ("x." + ext).substr(0, 5);
    // toupper is undefined for negative values, and a plain char can be negative, hence the cast.
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(T.Current_Type, type) << f.command;
  }
  // Cancel changes nothing; the search button splits at the last point and saves the settings.
  drive("menu 40018\nselector\n");
  EXPECT_EQ(T.Current_Code, "lab6");
  write(work / "lab6.new.pcr", "x\n");
  // The same kind of name is split differently here: the search button gives "lab6.new" and "PCR",
  // where a file-type item would give "lab6".
  drive("menu 40005\nselector " + (work / "lab6.new.pcr").string() + "\n");
  EXPECT_EQ(T.Current_Code, "lab6.new");
  EXPECT_EQ(T.Current_Type, "PCR");
  EXPECT_TRUE(fs::exists(dir / ".qmx" / "kvzq.set"));
  drive("menu 40055\n");
  EXPECT_EQ(T.Current_Code, "");
  EXPECT_EQ(wkit::status_bar_text(0, 4), "");
  // Only the file is removed from the toolbar; its folder stays.
  EXPECT_EQ(wkit::status_bar_text(0, 2), work.string() + "/");
  // A new name is taken after its creation question, and not created; No keeps the file and folder.
  const fs::path fresh = dir / "fresh";
  fs::create_directories(fresh);
  // The second button answers No, and neither the code nor the folder may change.
  drive("menu 40005\nselector " + (fresh / "new1.pcr").string() + "\nbox 2 does not exist. Create it?\n");
  EXPECT_EQ(T.Current_Code, "");
  EXPECT_EQ(fs::current_path(), work);
  drive("menu 40018\nselector " + (fresh / "new1.pcr").string() + "\nbox 1 new1.pcr does not exist\n");
  EXPECT_EQ(T.Current_Code, "new1");
  EXPECT_FALSE(fs::exists(fresh / "new1.pcr"));
  // The folder follows the chosen name although no file was made.
  EXPECT_EQ(fs::current_path(), fresh);
  platform::change_directory(work.string());
}

// Every program item and button on a current file of the examples.
TEST_F(KvzqToolbar, ProgramItemsStartTheirProgramsOnTheCurrentFile) {
  // Puts the console programs behind the recording prefix; windowed programs are started without
  // it.
  settings();
  copy_example("catio3");
  copy_example("stacking_faults");
  copy_example("zn2dobdc");
  copy_example("representations");
  write(work / "catio3.dic", "x\n");
  write(work / "catio3.inp", "x\n");
  write(work / "catio3.sat", "x\n");
  fs::copy_file(work / "1517474.cif", work / "catio3.cif");
  fs::copy_file(work / "fe.smb", work / "catio3.smb");
  fs::copy_file(work / "reduce.red", work / "catio3.red");
  fs::copy_file(work / "close_packed.kwep", work / "catio3.kwep");
  write(work / "catio3.pcr", "x\n");
  open({"catio3.tkr"});
  // An empty list of arguments means that the program is started bare. The exit status is compared
  // only for console programs of the suite.
  struct Case {
    int command;
    std::string program;
    Args args;
    int exit = 0;
  } windowed[] = {{40006, "wsulvenor", {"catio3.red"}}, {40007, "sorvinel", {}},
                  {40115, "orbivue", {}},               {40103, "ovrin", {"catio3.pcr"}},
                  {40101, "vesmaran", {"catio3.tkr"}},  {40110, "gkirenza", {"catio3.smb"}},
                  {40113, "brastel", {}},               {40111, "cardomex-2006", {}},
                  {40107, "lumidor", {"catio3.tkr"}},   {40105, "tandimor", {"catio3.inp"}},
                  {40108, "cardomex", {}}};
  for (const Case& c : windowed) {
    forget(c.program);
    // With the files here the two plotting items show a box first, and the program still starts,
    // without an argument.
    drive("menu " + std::to_string(c.command) + "\n" + (c.command == 40111 ? "box 1 Cardomex-2006\n" : c.command == 40108 ? "box 1 good file for Cardomex\n" : ""));
    // Tells a bare start from no start at all, which args_of alone cannot do.
    ASSERT_FALSE(record(c.program).empty()) << c.program;
    EXPECT_EQ(args_of(c.program), c.args) << c.command;
  }
  // Console programs through the prefix: the command line, and the suite's own run to their end.
  Case console[] = {{40102, "marbix06", {"catio3.dic"}}, {40109, "treor90", {"catio3.inp"}},
                    {40118, "qorvex", {"catio3.sat"}},   {40067, "krystalk", {"catio3.tkr"}},
                    {40069, "obranth", {"catio3.tkr"}},  {40125, "pyrvant", {}},
                    {40132, "velmarot", {"catio3.cif"}}, {40053, "strafex", {"catio3.kwep"}},
                    {40124, "dorvane", {"catio3.tkr"}, 1}};  // a crystal, not a molecule: refused
  for (const Case& c : console) {
    drive("menu " + std::to_string(c.command) + "\n");
    // The prefix writes the program on the first line, one line for each argument, and the exit
    // status last.
    const auto log = finished(c.program);
    ASSERT_GE(log.size(), 2u) << c.program;
    EXPECT_EQ(log.front().substr(4), platform::file_exists(c.program) ? c.program : log.front().substr(4));
    Args args;
    // The first and the last line are left out, and the four characters of "arg:" are cut off.
    for (std::size_t k = 1; k + 1 < log.size(); ++k) args.push_back(log[k].substr(4));
    EXPECT_EQ(args, c.args) << c.command;
    EXPECT_TRUE(log.front().find("/" + c.program) != std::string::npos || log.front() == "arg:" + c.program)
        << log.front();
    const bool suite_program = log.front().find("/bin/") == std::string::npos;
    if (suite_program) {
      EXPECT_EQ(log.back(), "exit:" + std::to_string(c.exit)) << c.program << "\n" << slurp(logs / (c.program + ".out"));
    }
  }
  // The newer editor is refused while the suite has no novrin program.
  drive("menu 40119\nbox 1 not implemented yet\n");
  EXPECT_FALSE(fs::exists(logs / "novrin.log"));
}

// Checks that each missing program is named in a box and that nothing counts as started.
TEST_F(KvzqToolbar, MissingProgramsAreNamedInABox) {
  platform::set_env("PATH", "/usr/bin:/bin");
  settings();
  // Marbix gets its input file, so the box can only be about the program itself.
  write(work / "abc.dic", "x\n");
  open({"abc.pcr"});
  // 40111 shows two boxes, the first about its data file and the second about the program. VESTA
  // is reported as not set because its path comes from the settings.
  drive("menu 40103\nbox 1 ovrin\nmenu 40102\nbox 1 marbix06\nmenu 40111\nbox 1 Cardomex-2006 not found\nbox 1 cardomex-2006\n"
        "menu 40116\nbox 1 VESTA is not set\n");
  EXPECT_TRUE(T.Started.empty());
}

TEST_F(KvzqToolbar, StartersTryTheirFilesInOrder) {
  // Each case gives the files present and the argument expected. Numbered files are taken only up
  // to the first gap: with mn3_1, mn3_2 and mn3_4 the last is not used, and a plain mn3.inp goes
  // before any numbered one. A code "lab6_new" can fall back to "lab6", as its .prf case shows.
  struct Case {
    std::string code;
    std::vector<std::string> files;
    // A plain function pointer is enough because the lambdas capture nothing; they only fix the
    // second argument. For Run_Tandimor that argument decides whether the program starts without a
    // file, as its last two cases show.
    void (*starter)(Kvzq::Toolbar_State&);
    std::string program;
    Args args;  // empty program: nothing started
  } cases[] = {
      {"lab6", {"lab6.prf", "lab6.dat"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Cardomex_After_Run(t); }, "cardomex", {"lab6.prf"}},
      {"lab6", {"lab6_1.prf"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Cardomex_2006(t, false); }, "cardomex-2006", {"lab6_1.prf"}},
      {"lab6", {"lab6.xys"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Cardomex_After_Run(t); }, "", {}},
      {"lab6_new", {"lab6.prf"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Cardomex_2006(t, false); }, "cardomex-2006", {"lab6.prf"}},
      {"lab6", {"lab6_NP01.prf"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Cardomex_2006(t, false); }, "cardomex-2006", {"lab6_NP01.prf"}},
      {"lab6", {"lab6.vesta", "lab6.cif"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Vesta(t, false); }, "VESTA", {"lab6.vesta"}},
      {"lab6", {"lab62.mcif"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Vesta(t, false); }, "VESTA", {"lab62.mcif"}},
      {"lab6_new", {"lab6.vesta"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Vesta(t, false); }, "VESTA", {"lab6_new.vesta"}},
      {"mn3", {"mn3_1.inp", "mn3_2.inp", "mn3_4.inp"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Quendal_After_Run(t); }, "quendal", {"mn3_1.inp", "mn3_2.inp"}},
      {"mn3", {"mn3.inp", "mn3_1.inp"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Quendal_After_Run(t); }, "quendal", {"mn3.inp"}},
      {"lab6", {}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Lumidor_After_Run(t); }, "", {}},
      {"lab6", {"lab6.bin"}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Tandimor(t, false); }, "tandimor", {"lab6.bin"}},
      {"lab6", {}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Tandimor(t, false); }, "", {}},
      {"lab6", {}, [](Kvzq::Toolbar_State& t) { Kvzq::Run_Tandimor(t, true); }, "tandimor", {}}};
  script("");  // a box would fail the run, not wait
  int n = 0;
  for (const Case& c : cases) {
    // A folder for each case, since the starters search by name and would find the files of the
    // case before.
    const fs::path here = work / std::to_string(++n);
    fs::create_directories(here);
    fs::current_path(here);
    for (const auto& f : c.files) write(here / f, "x\n");
    T.Started.clear();
    T.Current_Code = c.code;
    // No settings file is read in this test, so the path is set by hand.
    T.Vesta_Path = (bin / "VESTA").string();
    c.starter(T);
    Args got;
    // Joins the arguments of all starts, because a starter may start its program more than once.
    // Each start must be of the expected program.
    for (const auto& argv : T.Started) {
      EXPECT_EQ(platform::file_name_part(argv[0]), c.program) << n;
      got.insert(got.end(), argv.begin() + 1, argv.end());
    }
    EXPECT_EQ(got, c.args) << n;
    if (c.program.empty()) {
      EXPECT_TRUE(T.Started.empty()) << n;
    }
  }
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

// The main program on the current code, then the programs of the run-after keys.
TEST_F(KvzqToolbar, RefinementRunAndTheProgramsAfterIt) {
  copy_example("brucite");
  // r_zdvk chooses the console version, which runs behind the prefix and so leaves a log; the
  // other keys ask for four programs after it.
  settings("r_zdvk\nr_quendal\nr_cdmx2006\nr_ykvx\nr_vesta\n  VESTA = " + (bin / "VESTA").string() + "\n");
  // Quendal and VESTA need a file to be started on; these two are made in advance, while the files
  // for the other programs come out of the run.
  write(work / "brucite_1.inp", "x\n");
  write(work / "brucite.cif", "x\n");
  open({"brucite.pcr"});
  // brucite.xy is not among the names tried: the data file is asked for.
  drive("menu 40104\nselector " + (work / "brucite.xy").string() + "\n");
  const auto log = finished("zdvk");
  ASSERT_FALSE(log.empty());
  Args args;
  for (const auto& l : log)
    if (l.rfind("arg:", 0) == 0) args.push_back(l.substr(4));
  // The program itself, the code, the data file and "lprompt".
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(platform::file_name_part(args[0]), "zdvk");
  EXPECT_EQ(Args(args.begin() + 1, args.end()), (Args{"brucite", "brucite.xy", "lprompt"}));
  EXPECT_EQ(log.back(), "exit:0") << slurp(logs / "zdvk.out");
  EXPECT_TRUE(fs::exists(work / "brucite.prf"));
  EXPECT_EQ(T.Data_File, "brucite.xy");
  // The engine (waited for), then the newer plotting program, the structure viewer and VESTA.
  std::vector<std::string> order;
  // The last argument is the file of each program; a program started without any gives only its
  // name and a blank.
  for (const auto& argv : T.Started) order.push_back(platform::file_name_part(argv[0]) + " " + (argv.size() > 1 ? argv.back() : ""));
  ASSERT_EQ(order.size(), 5u);
  // Position 0 is the main program, already checked through its log. The programs after it must
  // follow in this order.
  EXPECT_EQ(order[1], "quendal brucite_1.inp");
  EXPECT_EQ(order[2], "cardomex-2006 brucite.prf");
  EXPECT_EQ(order[3], "lumidor brucite1.ykvx");  // the run's scene file
  EXPECT_EQ(order[4], "VESTA brucite.cif");
  EXPECT_EQ(wkit::WMenuGetState(40052, wkit::MenuState::Enabled), 1);  // the new .prf
  // Cancel in the data-file selector starts nothing.
  T.Started.clear();
  drive("menu 40104\nselector\n");
  // Needs the clearing above, since the starts of the first run are still in the list.
  EXPECT_TRUE(T.Started.empty());
}

// The toolbar looks into the control file to decide whether the main program needs a data file
// named. The cases give the file, a data file lying beside it, and whether the selector must open.
TEST_F(KvzqToolbar, WhetherTheMainProgramIsGivenADataFile) {
  // A job value of 2 or -3 needs no data file and 1 does. With 0 and abc.xrdml present nothing is
  // asked, while abc.acq does not count as a data file. In the case with NPATT on the same line,
  // "! Files => DAT-file:" alone fills the 20 columns.
  struct Case {
    std::string pcr, data_file;
    bool asks;
  } cases[] = {{"COMM x\n! Files => DAT-file: a\nNPATT 1\n", "", false},
               {"COMM x\n!Job Npr\n   2   5\n", "", false},
               {"COMM x\n!Job Npr\n  -3   5\n", "", false},
               {"COMM x\n!Job Npr\n   1   5\n", "", true},
               {"COMM x\n!Job Npr\n   0   5\n", "abc.xrdml", false},
               {"COMM x\n!Job Npr\n   0   5\n", "abc.acq", true},
               // Five lines of 20 columns: NPATT past column 20 and !Job on line 6 are not seen.
               {"COMM x\n! Files => DAT-file: abc   NPATT 1\n", "", true},
               {"COMM x\n!\n!\n!\n!\n!Job Npr\n   2   5\n", "", true},
               {"COMM x\n !Job Npr\n   2   5\n", "", false},
               {"COMM x\n!Job Npr\n   1   5\n!\n!\n!Job\n   3\n", "", false}};
  open({"abc.pcr"});
  for (const Case& c : cases) {
    // Removes the files of the case before, so that only the data file of this one can be found.
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    write(work / "abc.pcr", c.pcr);
    // The name does not belong to the code abc, so this file reaches the main program only when
    // the selector is answered with it.
    write(work / "run7.xy", "x\n");
    if (!c.data_file.empty()) write(work / c.data_file, "x\n");
    forget("wzdvk");
    // Sets the code again, so that each case starts from the same one.
    T.Current_Code = "abc";
    // The selector step is given only where it is expected, so the script itself also tells
    // whether the question came.
    drive("menu 40104\n" + (c.asks ? "selector " + (work / "run7.xy").string() + "\n" : std::string()));
    EXPECT_EQ(args_of("wzdvk"), c.asks ? (Args{"abc", "run7.xy"}) : Args{"abc"}) << c.pcr;
  }
  // Without a control file the code is cleared and the program starts bare.
  fs::remove(work / "abc.pcr");
  forget("wzdvk");
  drive("menu 40104\n");
  EXPECT_EQ(T.Current_Code, "");
  EXPECT_TRUE(args_of("wzdvk").empty());
  // Together with the empty arguments this shows that the program was started, and started bare.
  EXPECT_FALSE(record("wzdvk").empty());
}

// Writes the dimensions file through the dialog and reads it with the main program's own readers,
// so the two sides have to agree on the format. Later parts start from incomplete or damaged
// files.
TEST_F(KvzqToolbar, DimensionsDialogWritesWhatTheMainProgramReads) {
  open({});
  // In the scratch suite, so that no real settings are touched.
  const fs::path dim = suite / "zandrovi.dim";
  // No file: the toolbar's default values; Cancel leaves no file.
  drive("menu 40071\nbutton 2 101\n");
  EXPECT_FALSE(fs::exists(dim));
  // A value the main program refuses is refused; the file is written once all read back.
  drive("menu 40071\nfield 1048 101 0\nbutton 1 101\nbox 1 at least 1\nfield 1048 101 123456\nfield 1052 101 0.5\nbutton 1 101\n");
  // The two limits not typed in keep the toolbar's defaults of 20000, 300 and 2000, which shows
  // that OK writes all values and not only the changed ones.
  const auto v = Run_Model::Read_Dimension_Values(dim.string());
  EXPECT_EQ(v.Dims.MaxPOINT, 123456);
  EXPECT_EQ(v.Dims.MaxREFLX, 20000);
  EXPECT_EQ(v.Dims.MaxPARAM, 300);
  EXPECT_EQ(v.Dims.MaxOVERL, 2000);
  EXPECT_FLOAT_EQ(v.Shorten, 0.5f);
  const auto lines = lines_of(slurp(dim));
  ASSERT_EQ(lines.size(), 5u);
  // Whole numbers are set to the right in seven columns after the equals sign, so 123456 and 300
  // end in the same column.
  EXPECT_EQ(lines[0], "MaxPOINT  = 123456    ! Maximum number of data points per pattern");
  EXPECT_EQ(lines[2], "MaxPARAM  =    300    ! Maximum number of free parameters");
  EXPECT_EQ(lines[3], "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point");
  EXPECT_EQ(lines[4], "shorten   =  0.500    ! Control the size of the window corresponding to the wzdvk program");
  // The main program's own reader takes the same values.
  Run_Model::Control_File_Model m;
  std::ostringstream screen;
  // The reader reports problems to this stream; an empty one means that it accepted every line.
  m.Screen = &screen;
  Run_Model::Read_Dimensions_File(m);
  EXPECT_EQ(m.Dims.MaxPOINT, 123456);
  EXPECT_TRUE(screen.str().empty()) << screen.str();
  // A file of three lines counts as none: OK writes the five default lines.
  write(dim, "MaxPOINT  = 9000 ! a\nMaxREFLX  = 9000 ! b\nMaxPARAM  = 90 ! c\n");
  drive("menu 40071\nbutton 1 101\n");
  // Compares the whole file, so none of the three old lines and comments may be left.
  EXPECT_EQ(slurp(dim),
            "MaxPOINT  =  50000    ! Maximum number of data points per pattern\n"
            "MaxREFLX  =  20000    ! Maximum number of reflections\n"
            "MaxPARAM  =    300    ! Maximum number of free parameters\n"
            "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point\n"
            "shorten   =  0.700    ! Control the size of the window corresponding to the wzdvk program\n");
  // An unreadable line takes its own default; other lines stay as they were.
  write(dim, "MaxPOINT  = 9000     ! a\nMaxREFLX  = 9000     ! b\nMaxPARAM  = many   ! c\n"
             "MaxOVERL  = 900      ! d\n! note\nshorten = 0.4 ! e\n");
  drive("menu 40071\nbutton 1 101\n");
  const auto back = Run_Model::Read_Dimension_Values(dim.string());
  EXPECT_EQ(back.Dims.MaxPOINT, 9000);
  EXPECT_EQ(back.Dims.MaxPARAM, 300);
  const auto six = lines_of(slurp(dim));
  ASSERT_EQ(six.size(), 6u);
  // A line that holds no value is kept in its place.
  EXPECT_EQ(six[4], "! note");
  // The short form "shorten = 0.4" is brought into the usual layout, and its own comment is kept.
  EXPECT_EQ(six[5], "shorten   =  0.400    ! e");
  // Four lines and no "shorten" line: the fraction is shown as 0.7 and written nowhere.
  write(dim, "MaxPOINT  = 9000     ! a\nMaxREFLX  = 9000     ! b\nMaxPARAM  = 90     ! c\nMaxOVERL  = 900      ! d\n");
  drive("menu 40071\nfield 1052 101 0.5\nbutton 1 101\n");
  // Only the value is replaced, in seven columns, and the comment mark keeps its column. In the
  // first line it stays at column 22, so three blanks follow 9000; in the third it was at column
  // 20, which leaves one blank after 90. The 0.5 typed into the dialog appears nowhere.
  EXPECT_EQ(slurp(dim), "MaxPOINT  =   9000   ! a\nMaxREFLX  =   9000   ! b\nMaxPARAM  =     90 ! c\nMaxOVERL  =    900   ! d\n");
}

// Checks which program opens which kind of document: the editor for texts, xdg-open for PDF files,
// the browser for pages.
TEST_F(KvzqToolbar, HelpMenuOpensDocumentsWithTheirPrograms) {
  // The editor carries an option, which must arrive as an argument of its own before the file.
  settings("  Editor = " + (bin / "myedit").string() + " -n\n");
  // These replace links or add files in the scratch suite; write takes care not to follow a link.
  write(suite / "Docs" / "zdvk.inf", "news\n");
  write(suite / "Docs" / "ovrin.pdf", "%PDF\n");
  fs::create_directories(suite / "Html");
  write(suite / "Html" / "sorvinel.html", "<html></html>\n");
  open({});
  drive("menu 40061\n");
  EXPECT_EQ(args_of("myedit"), (Args{"-n", (suite / "Docs" / "zdvk.inf").string()}));
  drive("menu 40093\n");
  EXPECT_EQ(args_of("xdg-open"), (Args{(suite / "Docs" / "ovrin.pdf").string()}));
  // Removes the entry in the scratch suite only, and the box must then name the document.
  fs::remove(suite / "Docs" / "kirenza.pdf");
  drive("menu 40077\nbox 1 kirenza.pdf\n");
  drive("menu 40016\n");
  // No browser is set, so the default firefox is used.
  EXPECT_EQ(args_of("firefox"), (Args{Kvzq::Suite_News_Address}));
  // The next item uses the browser again, and its log must not be the old one.
  forget("firefox");
  drive("menu 40083\n");
  EXPECT_EQ(args_of("firefox"), (Args{(suite / "Html" / "sorvinel.html").string()}));
  // The About dialog has to be closed by its OK button, or the loop could not go on to Exit.
  drive("menu 40014\nbutton 1 102\n");
}

// Every Help item opens a page the suite ships; the help of an outside program
// that is not installed is named as that program's in its box.
TEST_F(KvzqToolbar, EveryHelpItemOpensAShippedPageOrNamesItsOutsideProgram) {
  // A bare program name, which is found through the PATH.
  settings("  Editor = myedit\n");
  open({});
  for (const Kvzq::Help_Item& h : Kvzq::Help_Items()) {
    // Adds the command and text of the item to every failure message inside the loop.
    SCOPED_TRACE(std::to_string(h.command) + " " + h.text);
    // These open web addresses, and there is no shipped page to look for.
    if (h.rule == Kvzq::Help_Rule::Browser) continue;
    if (h.outside) {
      drive("menu " + std::to_string(h.command) + "\nbox 1 belongs to " + h.outside + ", a program outside the suite\n");
      continue;
    }
    using R = Kvzq::Help_Rule;
    // Chosen by the rule of the item: texts and the calculator's news go to the editor, the PDF
    // rules and Help_File_B to xdg-open, and what is left to the browser.
    const std::string opener = h.rule == R::Text || h.rule == R::Calculator_News ? "myedit"
                               : h.rule == R::Pdf || h.rule == R::Pdf_B || h.rule == R::Help_File_B ? "xdg-open"
                                                                                  : "firefox";
    forget(opener);
    drive("menu " + std::to_string(h.command) + "\n");
    const Args a = args_of(opener);
    ASSERT_FALSE(a.empty());
    // The document is the last argument, after any options.
    const fs::path page = a.back();
    // Searching backwards from position 0 can match only at the beginning, so this tests that the
    // page lies inside the suite.
    EXPECT_EQ(page.string().rfind(suite.string(), 0), 0u) << page;
    ASSERT_TRUE(fs::exists(page)) << page;
    // A page made from the README names its program.
    const std::string text = slurp(page);
    // Guards against a page that exists but is empty or a mere stub.
    EXPECT_GT(text.size(), 500u) << page;
  }
}

// Follows one change of the working folder through all that depends on it: the menu, the settings
// file, the results selector, the terminal and the file manager. It ends with a program of the
// user's own.
TEST_F(KvzqToolbar, WorkingDirectoryResultsTerminalFileManagerAndUserPrograms) {
  // The folder and the tool below have a blank in their names, so a path split at blanks would
  // fail here.
  const fs::path other = dir / "data run1";
  fs::create_directories(other);
  write(other / "abc.out", "x\n");
  write(other / "abc1.prf", "x\n");
  fs::copy_file(bin / "krystalk", other / "my tool");
  settings("  Tools Defined = " + (other / "my tool").string() + " Text= Mine\n  Editor = myedit\n");
  open({"abc.pcr"});
  drive("menu 40043\nselector " + other.string() + "\n");
  EXPECT_EQ(wkit::menu_string(40117), "Mine");
  EXPECT_EQ(wkit::WMenuGetState(40117, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(T.Working_Directory, other.string() + "/");
  // The new folder is written to the settings at once, not only when the toolbar closes.
  EXPECT_NE(slurp(dir / ".qmx" / "kvzq.set").find("LastDirectory = " + other.string()), std::string::npos);
  EXPECT_EQ(wkit::WMenuGetState(40024, wkit::MenuState::Enabled), 1);
  drive("menu 40136\nselector " + (other / "abc1.prf").string() + "\n");
  // The filter is built from the current code, so it also offers numbered results such as
  // abc1.prf.
  EXPECT_EQ(wkit::last_selector_filter(), "Results Files|abc*.*|");
  EXPECT_EQ(args_of("myedit"), (Args{(other / "abc1.prf").string()}));
  drive("menu 40011\n");
  ASSERT_FALSE(record("xterm").empty());
  EXPECT_EQ(record("xterm")[1], "pwd:" + other.string());
  drive("menu 40122\n");
  EXPECT_EQ(args_of("gnome-open"), (Args{other.string() + "/"}));
  drive("menu 40117\n");
  EXPECT_EQ(record("my tool").front(), "run:" + (other / "my tool").string());
}

// Fills the settings dialog, saves from within it, and then accepts it with OK.
TEST_F(KvzqToolbar, SettingsDialogAppliesAndSaves) {
  open({});
  // The second external program is left empty on purpose. Saving shows a box and leaves the dialog
  // open, so OK is still needed.
  drive("menu 40010\nfield 1005 108 /p/one\nfield 1019 108 One\nfield 1024 108 /p/three\nfield 1027 108 Three\n"
        "field 1030 108 1\nfield 1032 108 1\nbutton 1033 108\nbox 1 Preferences have been saved in\nbutton 1 108\n");
  EXPECT_EQ(T.External_Program_Count, 2);
  // The gap is closed: the third row of the dialog becomes the second program, the second menu
  // item shows it, and the third item stays disabled.
  EXPECT_EQ(T.External_Programs[1].Path, "/p/three");
  EXPECT_EQ(wkit::menu_string(40112), "Three");
  EXPECT_EQ(wkit::WMenuGetState(40114, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(T.Main_Program, "zdvk");
  const std::string text = slurp(dir / ".qmx" / "kvzq.set");
  EXPECT_NE(text.find("  Behaviour = onTop\n"), std::string::npos);
  EXPECT_NE(text.find("  Tools Defined = /p/three Text= Three\n"), std::string::npos);
  drive("menu 40010\nfield 1030 108 0\nbutton 1 108\n");
  // Clearing the check box brings back the windowed main program.
  EXPECT_EQ(T.Main_Program, "wzdvk");
}

// File names with blanks and quotes must reach a program as one argument, unchanged.
TEST_F(KvzqToolbar, ScriptDialogAndPathsWithBlanksAndQuotes) {
  settings();
  const fs::path odd = work / "a b";
  fs::create_directories(odd);
  write(odd / "my \"odd\" job.pcr", "x\n");
  open({(odd / "my \"odd\" job.pcr").string()});
  drive("menu 40103\n");
  // Only the file name is passed on, because the program is started in the folder of the file.
  EXPECT_EQ(args_of("ovrin"), (Args{"my \"odd\" job.pcr"}));
  fs::copy_file(bin / "krystalk", odd / "run it.sh");
  // Browse puts the chosen path into the name field, and OK then runs it.
  drive("menu 40070\nbutton 1047 103\nselector " + (odd / "run it.sh").string() + "\nbutton 1 103\n");
  const auto log = finished("run it.sh");
  ASSERT_GE(log.size(), 2u);
  // The exit line is written by the prefix, so it shows that the script ran behind it and ended
  // well.
  EXPECT_EQ(log.back(), "exit:0");
  EXPECT_EQ(platform::current_directory(), odd.string());  // the folder of the current file, as shown
}

// "Run a Script" with no name runs the console prefix alone.
TEST_F(KvzqToolbar, ScriptDialogWithoutANameRunsThePrefixAlone) {
  settings("  Prefix = " + (bin / "krystalk").string() + "\n");
  open({});
  drive("menu 40070\nbutton 1 103\n");
  const auto log = record("krystalk");
  // The lines for the run and its folder; a third would be an argument.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "run:" + (bin / "krystalk").string());
}

// A file named without a folder is the one in the folder the toolbar starts
// in, whatever folder the settings remember; with no file named, the
// remembered folder is taken.
TEST_F(KvzqToolbar, ABareFileNameIsInTheFolderItStartsIn) {
  settings();
  const fs::path a = work / "A", b = work / "B";
  for (const fs::path& d : {a, b}) {
    fs::create_directories(d);
    // The same files go into both folders, so the name alone cannot tell which one was taken.
    for (const auto& e : fs::directory_iterator(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite"))
      fs::copy_file(e.path(), d / e.path().filename());
  }
  fs::current_path(a);
  run({"brucite.pcr"}, "menu 40009\n");
  EXPECT_EQ(T.Working_Directory, a.string() + "/");
  fs::current_path(b);
  // A new state, as at a new start of the program; otherwise values of the first run would remain.
  T = Kvzq::Toolbar_State{};
  open({"brucite.pcr"});
  EXPECT_EQ(wkit::status_bar_text(0, 2), b.string() + "/");
  drive("menu 40103\n");
  const auto ovrin = record("ovrin");
  // The started program must also run in that folder, not just see it shown in the status bar.
  EXPECT_NE(std::find(ovrin.begin(), ovrin.end(), "pwd:" + b.string()), ovrin.end()) << slurp(logs / "ovrin.log");
  EXPECT_EQ(args_of("ovrin"), Args{"brucite.pcr"});
  wkit::WindowClose();
  // Makes B the remembered folder, for the start without a file below.
  ASSERT_TRUE(Kvzq::Write_Settings(T, ""));
  // Starts from a third folder, so that B can only come from the settings.
  fs::current_path(work);
  T = Kvzq::Toolbar_State{};
  run({}, "menu 40009\n");
  EXPECT_EQ(T.Working_Directory, b.string() + "/");
}

TEST_F(KvzqToolbar, ClosingAsksAndSavesTheSettings) {
  // The first answer is No and must leave the toolbar running, or the second close would find
  // nothing to close. The second answer is Yes and ends the loop.
  run({}, "close 0\nbox 2 Do you really want to quit\nclose 0\nbox 1 Do you really want to quit\n");
  EXPECT_TRUE(fs::exists(dir / ".qmx" / "kvzq.set"));
}

}  // namespace
