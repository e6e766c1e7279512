// The command line and the settings file ovrin.set.
#include <algorithm>

#include "editor/app/ovrin_state.h"
#include "platform/settings.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

// "Tools Defined = command Text= menu text"; without "Text=" the command is
// also the text.
User_Tool_Record tool_from_line(const platform::Settings_Line& l) {
  // Splits at the first "Text=". The value "calc -x Text= My tool" gives the command "calc -x" and
  // the menu text "My tool".
  User_Tool_Record t;
  const std::string after = l.value;
  const auto at = after.find("Text=");
  if (at == std::string::npos) {
    t.Tool_Command = text::rtrim(after, " \r");
    // Without "Text=" only the menu text is cut to 20 characters; the command keeps its full
    // length.
    t.Tool_Text = text::rtrim(text::ltrim(after.substr(0, 20)), " \r");
  } else {
    t.Tool_Command = text::rtrim(text::ltrim(after.substr(0, at)), " \r");
    // The 5 steps over "Text=" itself. Leading blanks go before the cut, so they do not use up any
    // of the 20 characters.
    t.Tool_Text = text::rtrim(text::ltrim(after.substr(at + 5)).substr(0, 20), " \r");
  }
  return t;
}

}  // namespace

std::string Code_From_Argument(const std::string& argument) {
  std::string s = argument;
  const auto sep = s.find_last_of("/\\");
  if (sep != std::string::npos) s = s.substr(sep + 1);
  // The folder is already gone, so a dot in a folder name does no harm. The first dot counts:
  // "/run.1/lab6.v2.pcr" gives "lab6".
  const auto dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

std::string Code_Of_Chosen_Name(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  const auto dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder, so "/run.1/lab6" comes back whole. Unlike
  // Code_From_Argument, this keeps the folder and cuts at the last dot: "/data/lab6.v2.pcr" gives
  // "/data/lab6.v2".
  return dot == std::string::npos || (sep != std::string::npos && dot < sep) ? path : path.substr(0, dot);
}

void Read_Command_Line(Editor_State& E, const std::vector<std::string>& args) {
  if (!args.empty()) E.Pcr_Code = Code_From_Argument(args[0]);
}

// Needs Platform_Word, Path_Separator and the suite or home folder to be set already. On WIND
// without a suite folder the bare name is used, relative to the current folder.
std::string Settings_File_Name(const Editor_State& E) {
  if (E.Platform_Word == "WIND")
    return E.Suite_Directory.empty() ? "ovrin.set" : E.Suite_Directory + E.Path_Separator + "ovrin.set";
  return E.Home_Directory + E.Path_Separator + ".qmx" + E.Path_Separator + "ovrin.set";
}

void Read_Settings(Editor_State& E) {
  E.Suite_Directory = text::rtrim(platform::get_env("ZANDROVI").value_or(""), " \r").substr(0, 80);
  E.Home_Directory = platform::get_env("HOME").value_or("");
#ifdef _WIN32
  E.Platform_Word = "WIND", E.Path_Separator = "\\";
#else
  E.Platform_Word = "UNIX", E.Path_Separator = "/";
#endif
  // Everything the file may set is emptied first, so a key missing from the file does not keep its
  // value from an earlier reading.
  E.Editor_Command.clear(), E.Main_Program_Command.clear(), E.Browser_Command.clear();
  E.Last_Directory.clear(), E.Help_Directory.clear();
  E.Tool_Count = 0;
  E.User_Tool = {};
  E.Settings_File = Settings_File_Name(E);
  std::vector<platform::Settings_Line> lines;
  if (platform::read_settings_file(E.Settings_File, lines, 80)) {
    for (const auto& l : lines) {
      // The five-letter keys are the beginnings of the names Write_Settings puts out, such as
      // "Edito" for "Editor"; a key renamed there must be changed here too.
      if (platform::settings_key_is(l, "Edito")) E.Editor_Command = l.value;
      else if (platform::settings_key_is(l, "Zandr")) E.Main_Program_Command = l.value;
      else if (platform::settings_key_is(l, "Brows")) E.Browser_Command = l.value;
      else if (platform::settings_key_is(l, "LastD")) E.Last_Directory = l.value;
      else if (platform::settings_key_is(l, "Tools") && l.has_value) {
        // The test comes before the index is used, which keeps it within the array of ten.
        // Write_Settings puts the tools last, so in a file it wrote no other key follows them.
        if (E.Tool_Count == 10) break;  // an eleventh tool ends the reading
        E.User_Tool[static_cast<std::size_t>(E.Tool_Count++)] = tool_from_line(l);
      }
    }
  } else {
    // The default command is for a settings file that could not be read; a file that was read but
    // lacks the key leaves the command empty.
    E.Main_Program_Command = E.Platform_Word == "WIND" ? "wzdvk" : "zdvk";
  }
  E.Help_Directory = E.Suite_Directory + E.Path_Separator + "ovrin_htman" + E.Path_Separator;
}

bool Write_Settings(Editor_State& E, std::string* why) {
  E.Settings_File = Settings_File_Name(E);
  if (E.Platform_Word != "WIND") {
    const std::string dir = E.Home_Directory + E.Path_Separator + ".qmx";
    // The folder is made when it is missing, and a failure returns before any settings are
    // written, with the reason in why.
    if (!platform::directory_exists(dir) && !platform::make_directory(dir, why)) return false;
  }
  if (text::rtrim(E.Main_Program_Command, " \r").empty()) E.Main_Program_Command = "wzdvk";
  // The state changes along with the file: Selector_Start and the run command's selector use this
  // folder from now on.
  E.Last_Directory = platform::current_directory();
  using platform::settings_blank, platform::settings_comment, platform::settings_key;
  std::vector<platform::Settings_Item> items = {
      settings_comment("! External ASCII Editor for Ovrin"), settings_key("Editor", E.Editor_Command), settings_blank(),
      settings_comment("! Executable Zandrovi program"), settings_key("Zandrovi", E.Main_Program_Command),
      settings_blank()};
  if (E.Platform_Word != "WIND")
    items.insert(items.end(), {settings_comment("! Browser for Linux version"),
                               settings_key("Browser", E.Browser_Command), settings_blank()});
  items.insert(items.end(), {settings_comment("! Last Directory Worked"), settings_key("LastDirectory", E.Last_Directory),
                             settings_blank(), settings_comment("! External Programs")});
  for (int i = 0; i < E.Tool_Count; ++i) {
    const auto& t = E.User_Tool[static_cast<std::size_t>(i)];
    // Puts together the form tool_from_line takes apart, with "Text=" between command and menu
    // text, so both must keep the same marker.
    items.push_back(settings_key("Tools Defined", text::rtrim(t.Tool_Command, " \r") + " Text= " + text::rtrim(t.Tool_Text, " \r")));
  }
  items.push_back(settings_blank());
  return platform::write_settings_file(E.Settings_File, items, why);
}

}  // namespace Ovrin
