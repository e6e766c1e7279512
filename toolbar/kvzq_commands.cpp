// The command dispatcher, the current file and its file-type menu, the
// manuals and links, and the commands on the working directory.
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "toolbar/kvzq_state.h"
#include "toolbar/kvzq_tables.h"

namespace Kvzq {
namespace {

using text::strip;

// The program of a row on this platform and whether it is a console one.
void row_program(const Toolbar_State& T, const Program_Row& r, std::string& program, bool& console) {
  const bool windows = T.Platform == "WIND";
  program = windows ? r.program : r.program_elsewhere;
  console = windows ? r.console : r.console_elsewhere;
}

// The first extension, in list order, whose file exists gives the single argument: code abc with
// {".pcr", ".cif"} passes abc.pcr when it is there, otherwise abc.cif. With no code or no match
// the program still starts, without a file.
void Run_On_Current_File(Toolbar_State& T, const std::string& program, const std::vector<std::string>& extensions,
                         bool console, bool refresh) {
  std::vector<std::string> args;
  const std::string code = strip(T.Current_Code);
  if (!code.empty())
    for (const std::string& e : extensions)
      if (platform::file_exists(code + e)) {
        args.push_back(code + e);
        break;
      }
  Run_Program(T, program, 0, args, console);
  // The start above does not carry the Wait flag, so the menu shows the files as they are just
  // after the start, not after the program has done its work.
  if (refresh) Update_File_Type_Menu();
}

// The chosen path made the current file; the type as the caller cut it.
void take_chosen_file(Toolbar_State& T, const std::string& path, bool split_at_last) {
  // A path without a separator has no folder part to take, so the whole state stays as it was.
  const auto a = path.find_last_of(T.Separator);
  if (a == std::string::npos) return;
  T.Working_Directory = path.substr(0, a + 1);
  T.Current_File = path.substr(a + 1);
  // For run.1.pcr the last dot gives code run.1 and type PCR, while the first dot gives code run
  // and type 1.PCR. Without a dot the npos length makes the whole name the code.
  const auto dot = split_at_last ? T.Current_File.rfind('.') : T.Current_File.find('.');
  T.Current_Code = T.Current_File.substr(0, dot);
  // The type holds at most five characters in upper case, so an extension of six letters loses its
  // last one.
  T.Current_Type = dot == std::string::npos ? std::string() : text::upper(T.Current_File.substr(dot + 1, 5));
  Show_Working_Directory(T);
  Show_Current_File(T);
}

// A name that does not exist is taken after a Yes to the creation question
// (nothing is created); a No leaves the folder as it was.
bool choose_file(const std::string& filter, std::string& chosen) {
  const std::string title = "Select Zandrovi Suite Files";
  // The selector may move the process to another directory. Only the No answer goes back to this
  // one; after an accepted choice the process stays where the selector left it.
  const std::string here = platform::current_directory();
  chosen.clear();
  if (!wkit::WSelectFile(filter, wkit::SelectOption::None, chosen, title)) return false;
  if (platform::file_exists(chosen) ||
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1, chosen + " does not exist. Create it?",
                        title) == 1)
    return true;
  platform::change_directory(here);
  return false;
}

}  // namespace

// The menu is a snapshot: an item is on when the count for its pattern is at least 1. Callers run
// this again after a change of directory or a program start, or the items would show an old state.
void Update_File_Type_Menu() {
  for (const File_Kind_Pattern& p : File_Kind_Patterns())
    wkit::WMenuSetState(p.item, wkit::MenuState::Enabled, wkit::IOsDirCount("", p.pattern) >= 1 ? 1 : 0);
  // An error left by the counting or the menu calls would otherwise be taken for that of a later
  // action.
  wkit::clear_error();
}

void Search_Suite_Files(Toolbar_State& T) {
  std::string chosen;
  if (!choose_file("Input Control Files (*.pcr)|*.pcr|Strafex Input Files (*.kwep)|*.kwep|General Input Files "
                   "(*.tkr)|*.tkr|Cristallographic Information Files (*.cif)|*.cif|Input Kirenza Files "
                   "(*.smb)|*.smb|Quendal Input Files (*.inp)|*.inp|General Output Information (*.out)|*.out|",
                   chosen))
    return;
  take_chosen_file(T, chosen, true);
}

// The type is cut at the first dot here, where Search_Suite_Files cuts at the last one. A
// cancelled selector leaves the state unchanged.
void Select_Current_File(Toolbar_State& T, const std::string& filter) {
  std::string chosen;
  if (choose_file(filter, chosen)) take_chosen_file(T, chosen, false);
}

void Clear_Current_File(Toolbar_State& T) {
  T.Current_Code.clear();
  T.Current_Type.clear();
  Show_Current_File(T);
}

bool Is_File_Type_Command(int command) {
  for (const File_Type_Item& f : File_Type_Items())
    if (f.command == command) return true;
  return false;
}

// The loop does not stop at a match, so it relies on the table holding a command once; a second
// row would open a second selector.
void File_Type_Command(Toolbar_State& T, int command) {
  for (const File_Type_Item& f : File_Type_Items())
    if (f.command == command) Select_Current_File(T, f.filter);
}

bool Is_Help_Command(int command) {
  for (const Help_Item& h : Help_Items())
    if (h.command == command) return true;
  return false;
}

namespace {

// The file a Help item opens (blank for a web address).
std::string help_path(const Toolbar_State& T, const Help_Item& h) {
  const bool mac = T.Platform == "MACO", linux = T.Platform == "LINU";
  const std::string sep(1, T.Separator), name = h.name;
  // The suite, help and docs directories are joined to names without a separator between them, so
  // they must already end in one.
  const std::string calculator = T.Suite_Directory + "Html" + sep + Calculator_Folder + sep;
  switch (h.rule) {
    case Help_Rule::Help_File:
    case Help_Rule::Help_File_B: return T.Help_Directory + name + (mac || linux ? ".html" : ".chm");
    case Help_Rule::Pdf:
    case Help_Rule::Pdf_B:
    case Help_Rule::Text: return T.Docs_Directory + name;
    case Help_Rule::Calculator_News:
    case Help_Rule::Calculator_Html: return calculator + name;
    // The ovrin manual lies beside the help folder, in the suite directory.
    case Help_Rule::Html:
      return h.command == 40050 ? T.Suite_Directory + name + sep + "index.htm" : T.Docs_Directory + name;
    case Help_Rule::Browser: return {};
  }
  return {};
}

}  // namespace

void Help_Command(Toolbar_State& T, int command) {
  const Help_Item* h = nullptr;
  for (const Help_Item& i : Help_Items())
    if (i.command == command) h = &i;
  if (!h) return;
  const bool mac = T.Platform == "MACO", linux = T.Platform == "LINU";
  const std::string path = help_path(T, *h);
  // The help of an outside program is there only once that program is installed.
  if (h->outside && !platform::file_exists(path)) {
    Error_Message("The help file " + path + " belongs to " + h->outside +
                  ", a program outside the suite: it is there once " + h->outside + " is installed with its help.");
    wkit::clear_error();
    return;
  }
  switch (h->rule) {
    // On Linux this rule goes to the desktop's opener, while Help_File below goes to the kit's own
    // help viewer. Both names end in .html there.
    case Help_Rule::Help_File_B:
      if (mac || linux) Open_Document(T, path);
      else wkit::WHelpFile(path);
      break;
    case Help_Rule::Pdf_B: Open_Document(T, path); break;
    case Help_Rule::Text:
    case Help_Rule::Calculator_News: Edit_File(T, path); break;
    case Help_Rule::Help_File:
    case Help_Rule::Pdf:
    case Help_Rule::Html:
    case Help_Rule::Calculator_Html:
      if (mac) Open_Document(T, path);
      else wkit::WHelpFile(path);
      break;
    case Help_Rule::Browser: Open_Browser(T, h->name); break;
  }
  wkit::clear_error();
}

void Select_Working_Directory(Toolbar_State& T) {
  std::string dir = T.Working_Directory;
  const bool ok = wkit::WSelectDir(wkit::SelectOption::None, dir, "");
  if (!ok) return;
  dir = strip(dir);
  // The process moves first and the state follows only on success, so a refused folder changes
  // neither the shown directory nor the settings.
  if (!platform::change_directory(dir)) {
    Error_Message("The folder " + dir + " cannot be made the working directory.");
    return;
  }
  // Other code appends names straight to this string, so it must end in the separator: /home/a
  // becomes /home/a/, and a path that already ends in one is kept.
  T.Working_Directory = dir.empty() || dir.back() != T.Separator ? dir + T.Separator : dir;
  // The patterns are counted anew because the process now stands in another folder.
  Update_File_Type_Menu();
  Show_Working_Directory(T);
  Write_Settings(T, "");
}

void Edit_Results(Toolbar_State& T) {
  const std::string code = strip(T.Current_Code);
  if (code.empty()) return;
  // The working directory shown stays the one programs run in.
  std::string chosen;
  const std::string here = platform::current_directory();
  // Code abc gives the filter abc*.*, so abc.out and abc_1.prf are both offered.
  const bool ok = wkit::WSelectFile("Results Files|" + code + "*.*|", wkit::SelectOption::MustExist, chosen,
                                    "Select Results Files");
  platform::change_directory(here);
  if (ok) Edit_File(T, chosen);
}

void Open_Terminal(Toolbar_State& T) {
  std::vector<std::string> argv = Program_Words(T.Terminal_Program);
  if (argv.empty()) return;
  // The terminal does not go through Run_Program, so a bare name is not looked for in the suite
  // directory, and the console prefix is not put before it.
  if (!platform::program_on_path(argv[0]) && !platform::file_exists(argv[0])) {
    Error_Message("The program " + argv[0] + " (the terminal) is not installed: it is not on the PATH.");
    return;
  }
  // The entry is made before the start, so Started also holds the attempts that fail.
  T.Started.push_back(argv);
  const platform::RunResult r = platform::start_program(argv, T.Working_Directory);
  if (!r.ok) Error_Message("The program " + argv[0] + " cannot be started: " + r.error);
}

void Open_File_Manager(Toolbar_State& T) {
  if (strip(T.File_Manager).empty()) return;
  // The folder is handed over as an argument; Run_Program strips it and would drop it if it were
  // blank.
  Run_Program(T, T.File_Manager, 0, {T.Working_Directory});
}

void Run_External_Program(Toolbar_State& T, int entry) {
  // Entries count from 0. With two external programs set, entry 2 (command 40114) does nothing and
  // shows no box.
  if (entry < 0 || entry >= T.External_Program_Count) return;
  Run_Program(T, T.External_Programs[entry].Path, 0);
}

void Process_Command(Toolbar_State& T, int command) {
  if (command < 40003 || command > 40137) return;
  // The order decides who gets a command: first the program rows, then the switch, then the file
  // types and last the Help items. A number given a program row no longer reaches its case below.
  if (const Program_Row* r = Program_Row_Of(command)) {
    std::string program;
    bool console = false;
    row_program(T, *r, program, console);
    // This command starts only when the file lies in the suite directory itself; a copy on the
    // PATH does not count. The check must stay before the general start, which would search the
    // PATH too.
    if (command == 40119) {
      const std::string file = T.Suite_Directory + (T.Platform == "WIND" ? "novrin.exe" : "novrin");
      if (!platform::file_exists(file)) {
        Info_Message("Sorry, this version of Ovrin is not implemented yet!");
        return;
      }
    }
    Run_On_Current_File(T, program, r->extensions, console, r->refresh);
    return;
  }
  // With a code the starters below look for its result files; without one the program is started
  // bare.
  const bool code = !strip(T.Current_Code).empty();
  switch (command) {
    case 40104: Run_Main_Program(T); return;
    case 40108:  // built for every platform here
      if (code) Run_Cardomex(T, true);
      else Run_Program(T, "cardomex");
      return;
    case 40111:
      if (code) Run_Cardomex_2006(T, true);
      else Run_Program(T, "cardomex-2006");
      return;
    case 40107:
      if (code) Run_Lumidor(T, true);
      else Run_Program(T, "lumidor");
      return;
    case 40105:
      if (code) Run_Tandimor(T, true);
      else Run_Program(T, "tandimor");
      return;
    case 40116:
      if (code) Run_Vesta(T, true);
      else if (!strip(T.Vesta_Path).empty()) Run_Program(T, T.Vesta_Path);
      else Error_Message("VESTA is not set: give its program in the Settings (key VESTA of kvzq.set).");
      return;
    case 40003: Edit_File(T, T.Current_File); return;
    case 40005:
      Search_Suite_Files(T);
      // The settings are written after a cancelled selector too, with the state as it was.
      Write_Settings(T, "");
      return;
    case 40055:
      Clear_Current_File(T);
      Update_File_Type_Menu();
      return;
    // Only the request is recorded here; nothing is closed or written at this point.
    case 40009: T.Exit_Requested = 1; return;
    case 40010: Settings_Dialog(T); return;
    case 40071: Dimensions_Dialog(T); return;
    case 40070: Run_Script_Dialog(T); return;
    case 40014: About_Box(); return;
    case 40043: Select_Working_Directory(T); return;
    case 40011: Open_Terminal(T); return;
    case 40122: Open_File_Manager(T); return;
    case 40136: Edit_Results(T); return;
    // The command numbers do not follow the entries: 40117, 40112 and 40114 stand for entries 0, 1
    // and 2.
    case 40117: Run_External_Program(T, 0); return;
    case 40112: Run_External_Program(T, 1); return;
    case 40114: Run_External_Program(T, 2); return;
    default: break;
  }
  if (Is_File_Type_Command(command)) File_Type_Command(T, command);
  else if (Is_Help_Command(command)) Help_Command(T, command);
}

}  // namespace Kvzq
