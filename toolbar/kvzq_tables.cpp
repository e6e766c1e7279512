// Menu 30001, button bar 30101 and dialogs 101, 102, 103 and 108 of the
// toolbar, and the tables they are built from.
#include "toolbar/kvzq_tables.h"

#include <set>
#include <tuple>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "toolbar/kvzq_state.h"

namespace Kvzq {

// Static tables of file kinds, programs and help documents, and the builders that turn them into a
// menu, a button bar and four dialogs. Register_Tables runs the builders, has the kit check what
// they return and registers it; the command numbers in the tables tie a menu item or button to the
// table row behind it. The builders hold no state of their own: the tables are function-local
// statics, built on first use and constant afterwards. Row order matters, since file_menu and
// help_menu list entries in the order they find them.
const std::vector<File_Type_Item>& File_Type_Items() {
  // Rows of one submenu must stay together: file_menu opens a new popup whenever the submenu text
  // differs from that of the row before, so a stray row would produce a second popup of the same
  // name. The filter is a description and its patterns, each closed by a bar, with a semicolon
  // between patterns, as in "Lumidor File|*.ykvx;*.tkr|".
  static const std::vector<File_Type_Item> items = {
      {40035, "Input Control Files of QMX", "TKR (General Input Files)", "General Input File|*.tkr|"},
      {40126, "Input Control Files of QMX", "DIC (Marbix Input Files)", "MarBIX input Files|*.dic|"},
      {40048, "Input Control Files of QMX", "KWEP (Strafex files)", "Strafex input File|*.kwep|"},
      {40051, "Input Control Files of QMX", "YKVX (Lumidor Files)", "Lumidor File|*.ykvx;*.tkr|"},
      {40031, "Input Control Files of QMX", "INP (Quendal Input Files)", "Input Quendal File|*.inp|"},
      {40018, "Input Control Files of QMX", "PCR (Zandrovi Input Control Files)", "Input Control File|*.pcr|"},
      {40037, "Input Control Files of QMX", "RED ( Input Sulvenor Files)", "Input Sulvenor File|*.red|"},
      {40065, "Input Control Files of QMX", "SAT (Input file for qorvex)", "Input file for qorvex|*.sat|"},
      {40033, "Input Control Files of QMX", "SMB (Input Kirenza Files)", "Input Kirenza File|*.smb|"},
      {40019, "Input Data/Intensity Files", "DAT (Input Data Files)", "Input Data File|*.dat|"},
      {40027, "Input Data/Intensity Files", "INT (Integrated Intensity Files)", "Integrated Intensity File|*.int|"},
      {40021, "Input Data/Intensity Files", "SHP (Numerical Profile Files)", "Numerical Profile File|*.shp|"},
      {40059, "Input Data/Intensity Files", "XY, XYS (XY or XYS files, Instr=10)", "XY/XYS File|*.xy; *.xys|"},
      {40029, "Ouput Files of QMX", "ATM (Atom List Files)", "Atom List File|*.atm|"},
      {40017, "Ouput Files of QMX", "BAC (Background Files)", "Background File|*.bac|"},
      {40032, "Ouput Files of QMX", "BSR (Output Kirenza Information)", "Output Kirenza File|*.bsr|"},
      {40036, "Ouput Files of QMX", "BVS ( Bond Valence Information Files)", "Bond Valence Information File|*.bvs|"},
      {40030, "Ouput Files of QMX", "DIS (Geometric Calculations Files)", "Geometric Calculations File|*.dis|"},
      {40023, "Ouput Files of QMX", "MIC (Microstructural Information Files)",
       "Microestructural Information File|*.mic|"},
      {40024, "Ouput Files of QMX", "OUT (General Output Information)", "Output General File|*.out|"},
      {40056, "Ouput Files of QMX", "PKS (Peaks from Fourier Maps)", "Peaks from Fourier Maps|*.pks|"},
      {40052, "Ouput Files of QMX", "PRF (Profile Refinement Files)", "Profile Refinement File|*.prf|"},
      {40066, "Ouput Files of QMX", "SUP (Output File of qorvex)", "qorvex Output File|*.kup|"},
      {40026, "Ouput Files of QMX", "SUB (Profile Output Files)", "Profile Output File|*.sub|"},
      {40028, "Ouput Files of QMX", "SYM (Symmetry Output Files)", "Symmetry Output File|*.sym|"},
      {40034, "Information/tpcr/Correction/IRF Files", "CIF (Crystallographic Information Files)",
       "Crystallographic Information File|*.cif|"},
      {40135, "Information/tpcr/Correction/IRF Files", "mCIF (Magnetic CIF)",
       "Magnetic Crystallographic Information File|*.mcif|"},
      {40022, "Information/tpcr/Correction/IRF Files", "COR (Intensity Correction Files)",
       "Intensity Correction File|*.cor|"},
      {40020, "Information/tpcr/Correction/IRF Files", "IRF  (Instrumental Resolution Files)",
       "Instrumental Resolution File|*.irf|"},
      {40025, "Information/tpcr/Correction/IRF Files", "SUM (Summary Information Files)",
       "Summary Information File|*.sum|"},
      {40131, "Information/tpcr/Correction/IRF Files", "TPCR (Info to be pasted in PCR files)",
       "Info to be Pasted in PCR Files|*.tpcr|"},
      {40039, "Reflections Files", "COL (Reflections Files)", "Reflection File|*.col|"},
      {40042, "Reflections Files", "FOU ( Structure Factors Files)", "Structure Factors File|*.fou|"},
      {40041, "Reflections Files", "FSQ ( Reflections Data Files)", "Reflections Data File|*.fsq|"},
      {40038, "Reflections Files", "HKL ( General Reflections Files)", "General Reflections File|*.hkl|"},
      {40057, "Reflections Files", "MRG (Merged reflection Files)", "Merged reflection File|*.mrg|"},
      {40040, "Reflections Files", "REJ (Rejected Reflections Files )", "Rejected Reflections File|*.rej|"}};
  // The reference stays valid until the program ends, so callers may keep pointers to the rows.
  return items;
}

// Maps a file pattern to the File menu item it enables. The pattern is separate from the selector
// filter of the same item and can be narrower: item 40059 offers *.xy and *.xys in its selector,
// but only a *.xys file enables it.
const std::vector<File_Kind_Pattern>& File_Kind_Patterns() {
  // Each pattern starts with a star and a point. The toolbar tests rely on this: they skip the
  // star to make a file name, so "*.atm" gives "k.atm".
  static const std::vector<File_Kind_Pattern> patterns = {
      {"*.atm", 40029}, {"*.bac", 40017},  {"*.bsr", 40032}, {"*.bvs", 40036}, {"*.tkr", 40035},
      {"*.cif", 40034}, {"*.mcif", 40135}, {"*.col", 40039}, {"*.cor", 40022}, {"*.dat", 40019},
      {"*.dic", 40126}, {"*.xys", 40059},  {"*.dis", 40030}, {"*.kwep", 40048}, {"*.fou", 40042},
      {"*.fsq", 40041}, {"*.ykvx", 40051}, {"*.hkl", 40038}, {"*.inp", 40031}, {"*.int", 40027},
      {"*.irf", 40020}, {"*.mic", 40023}, {"*.mrg", 40057}, {"*.out", 40024}, {"*.pcr", 40018},
      {"*.pks", 40056}, {"*.prf", 40052}, {"*.red", 40037}, {"*.rej", 40040}, {"*.sat", 40065},
      {"*.shp", 40021}, {"*.smb", 40033}, {"*.sub", 40026}, {"*.sum", 40025}, {"*.sup", 40066},
      {"*.sym", 40028}, {"*.tpcr", 40131}};
  return patterns;
}

// One row for each program that is started from a name, two console flags and a list of
// extensions. The order of the extensions is the order of preference: Velmarot lists .buf before
// .cif, so a current code with only a .cif file gets that one. An empty list means that the
// program is started without a file. Programs with rules of their own, such as 40104 or 40108,
// have no row here, and menu_text and button_bar name them instead.
const std::vector<Program_Row>& Program_Rows() {
  // Executables are named in lower case, as the deliverables are built.
  static const std::vector<Program_Row> rows = {
      {40006, "Sulvenor", "Run Sulvenor", "wsulvenor", "wsulvenor", false, false, {".red"}, true},
      {40007, "Sorvinel", "Run Sorvinel", "sorvinel", "sorvinel", false, false, {}, false},
      {40102, "Marbix", "Run MARBIX", "wmarbix06", "marbix06", false, true, {".dic"}, true},
      {40109, "Treor-90", "Run TREOR-90", "wtreor90", "treor90", false, true, {".inp"}, true},
      {40118, "Qorvex", "Run  qorvex", "qorvex", "qorvex", true, true, {".sat"}, true},
      {40067, "Krystalk (Crystallographic Calculator)", "", "krystalk", "krystalk", true, true, {".tkr"}, true},
      {40069, "Obranth", "", "obranth", "obranth", true, true, {".tkr"}, true},
      {40120, "Quistrel", "Run Quistrel", "quistrel", "quistrel", true, true, {".tkr"}, true},
      {40132, "Velmarot", "", "velmarot", "velmarot", true, true, {".buf", ".cif"}, true},
      {40123, "Trelmix", "", "trelmix", "trelmix", true, true, {".mcif"}, true},
      {40124, "Dorvane (Molecules to Rigid Bodies)", "", "dorvane", "dorvane", true, true, {".tkr"}, true},
      {40125, "Pyrvant", "", "pyrvant", "pyrvant", true, true, {}, true},
      {40115, "Orbivue (3D Viewer)", "", "orbivue", "orbivue", false, false, {}, false},
      {40103, "Ovrin", "Run Ovrin", "ovrin", "ovrin", false, false, {".pcr"}, false},
      {40119, "", "Ovrin 2.0", "novrin", "novrin", false, false, {".pcr"}, false},
      {40053, "Strafex", "Run Strafex", "strafex", "strafex", true, true, {".kwep"}, true},
      {40133, "Harvend", "Run the program Harvend", "harvend", "harvend", true, true, {".tkr"}, true},
      {40101, "Tesvalor", "Run Tesvalor", "vesmaran", "vesmaran", false, false, {".tkr"}, true},
      {40110, "Kirenza", "Run Kirenza", "gkirenza", "gkirenza", false, false, {".smb"}, true},
      {40113, "Brastel", "Run Crystallographic Calculator", "brastel", "brastel", false, false, {}, false}};
  return rows;
}

// Searches the rows in order and returns the first with this command. The pointer leads into the
// static table, so it stays valid and must not be freed.
const Program_Row* Program_Row_Of(int command) {
  for (const Program_Row& r : Program_Rows())
    if (r.command == command) return &r;
  // Null is an ordinary answer, for instance for 40003 or 40104, so callers have to test it before
  // use, as button_bar does.
  return nullptr;
}

// Documents of the Help menu, with the rule that says how each is opened. The submenu text decides
// the place: a named submenu under Manuals, blank for the lower part of Manuals itself, "Help" for
// the Help menu directly. A row with any other submenu text would appear nowhere, because
// help_menu looks only for these. The last member is left out for the suite's own documents and is
// then null.
const std::vector<Help_Item>& Help_Items() {
  using R = Help_Rule;
  // The submenu texts must match the names in help_menu letter for letter, including the points of
  // "News...". Unlike the file kinds, rows of one submenu need not be adjacent, because help_menu
  // goes through the whole table for each submenu.
  static const std::vector<Help_Item> items = {
      {40074, "Help Files", "Kirenza", R::Help_File_B, "kirenza"},
      {40046, "Help Files", "Tesvalor", R::Help_File_B, "tesvalor"},
      {40047, "Help Files", "Sulvenor", R::Help_File_B, "sulvenor"},
      {40083, "Help Files", "Sorvinel", R::Help_File, "sorvinel"},
      {40086, "Help Files", "Marbix06", R::Help_File, "marbix06", "Marbix06"},
      {40092, "Help Files", "Ovrin", R::Help_File, "ovrin"},
      {40062, "Help Files", "Quendal", R::Help_File, "quendal"},
      {40090, "Help Files", "Lumidor", R::Help_File, "lumidor"},
      {40077, "PDF Files", "Kirenza", R::Pdf_B, "kirenza.pdf"},
      {40080, "PDF Files", "Tesvalor", R::Pdf_B, "tesvalor.pdf"},
      {40075, "PDF Files", "Sulvenor", R::Pdf, "sulvenor.pdf"},
      {40084, "PDF Files", "Sorvinel", R::Pdf, "sorvinel.pdf"},
      {40087, "PDF Files", "Marbix06", R::Pdf, "marbix06.pdf", "Marbix06"},
      {40093, "PDF Files", "Ovrin", R::Pdf_B, "ovrin.pdf"},
      {40064, "PDF Files", "Strafex", R::Pdf_B, "Strafex_Manual.pdf"},
      {40089, "PDF Files", "Quendal", R::Pdf_B, "quendal.pdf"},
      {40098, "PDF Files", "Zandrovi", R::Pdf, "Zandrovi_Manual.pdf"},
      {40049, "PDF Files", "Zandrovi Flipping Ratios", R::Pdf, "Flipping_Ratios_in_Zandrovi.pdf"},
      {40099, "PDF Files", "Zandrovi TOF", R::Pdf, "TOF_Zandrovi.pdf"},
      {40121, "PDF Files", "Quistrel", R::Pdf, "Quistrel.pdf"},
      {40008, "PDF Files", "Harvend", R::Pdf, "Short_guide_to_Harvend.pdf"},
      {40137, "PDF Files", "PDF Refinements (Math)", R::Pdf, "Computational_aspects_PDF_refinement.pdf"},
      {40091, "PDF Files", "Lumidor", R::Pdf, "Manual_Lumidor.pdf"},
      {40095, "PDF Files", "Cardomex", R::Pdf, "cardomex.pdf"},
      {40079, "Text Files", "Kirenza", R::Text, "kirenza.inf"},
      {40081, "Text Files", "Tesvalor", R::Text, "tesvalor.inf"},
      {40082, "Text Files", "Sulvenor", R::Text, "sulvenor.inf"},
      {40085, "Text Files", "Sorvinel", R::Text, "sorvinel.inf"},
      {40088, "Text Files", "Marbix06", R::Text, "marbix06.inf", "Marbix06"},
      {40054, "Text Files", "Ito15", R::Text, "ito15.inf", "Ito15"},
      {40094, "Text Files", "Qorvex", R::Text, "Qorvex.inf", "Qorvex"},
      {40058, "Text Files", "Quelvane", R::Text, "Quelvane.inf"},
      {40015, "Text Files", "Habrinel", R::Text, "Habrinel.inf"},
      {40073, "Text Files", "Treor90", R::Text, "treor90.inf", "Treor90"},
      {40096, "Text Files", "Cardomex", R::Text, "cardomex.inf"},
      {40061, "News...", "Zandrovi", R::Text, "zdvk.inf"},
      {40097, "News...", "Cardomex", R::Text, "cardomex.new"},
      {40100, "News...", "Krystalk", R::Calculator_News, "krystalk_news.txt", "Krystalk"},
      {40050, "", "Ovrin Manual (HTML)", R::Html, "ovrin_htman"},
      {40072, "", "Krystalk Manual (HTML)", R::Calculator_Html, "krystalk.html", "Krystalk"},
      {40106, "", "Krystalk Web Page", R::Browser, "https://krystalk.example.org/"},
      {40060, "", "Local Zandrovi News (HTML)", R::Html, "Zandrovi_News.htm"},
      {40068, "", "Local Cardomex News (HTML)", R::Html, "cardomex_news.htm"},
      {40016, "Help", "Zandrovi News (Web)", R::Browser, Suite_News_Address},
      {40013, "Help", "Check for Updates", R::Browser, Suite_Download_Address}};
  return items;
}

namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::MenuItem;

// Makes a plain item whose prompt is the same as its text. popup builds on it, so popups carry a
// prompt too.
MenuItem item(int id, const std::string& text) {
  MenuItem m;
  m.id = id;
  m.text = text;
  m.prompt = text;
  return m;
}
// An item becomes a popup by having children. Popups that no code has to address get the id 0; the
// external programs submenu has an id of its own.
MenuItem popup(int id, const std::string& text, std::vector<MenuItem> children) {
  MenuItem m = item(id, text);
  m.children = std::move(children);
  return m;
}

// Finds the text of a Programs menu entry: first in the program table, then in the short list of
// commands that have no row. A command in neither place gives an empty text, so a new entry in the
// order list of programs_menu needs a row or a case here.
const char* menu_text(int command) {
  for (const Program_Row& r : Program_Rows())
    if (r.command == command) return r.menu;
  // Reached only by commands without a row; a case added here for a command that has one would
  // have no effect.
  switch (command) {
    case 40003: return "Editor";
    case 40011: return "Open a terminal";
    case 40122: return "Explorer/File Manager";
    case 40104: return "Zandrovi";
    case 40108: return "Cardomex";
    case 40107: return "Lumidor";
    case 40105: return "Tandimor";
    default: return "";
  }
}

// Builds the File menu from two fixed items, one popup for each run of rows with the same submenu,
// and Exit.
MenuItem file_menu() {
  std::vector<MenuItem> children = {item(40043, "Select Working Directory..."),
                                    item(40055, "Remove current selected file from TB")};
  // Each submenu follows a separator; the last is followed by one too.
  for (const File_Type_Item& f : File_Type_Items()) {
    // The last child is either a plain item, which has no children, or the popup being filled. The
    // first row, 40035, finds the plain item 40055 and opens "Input Control Files of QMX"; 40126
    // finds that popup with the same text and is added to it; 40019 finds another text and opens
    // the next popup.
    if (children.back().children.empty() || children.back().text != f.submenu) {
      children.push_back(wkit::menu_separator());
      // The popup starts empty and gets its first item straight away in the statement after this
      // block, so the test above does not meet an empty popup.
      children.push_back(popup(0, f.submenu, {}));
    }
    // The last child is looked up again here instead of being held in a reference, because the
    // insertions above can move the vector's elements.
    children.back().children.push_back(item(f.command, f.text));
  }
  // Popups bring a separator before them, not after, so the one between the last popup and Exit
  // has to be added here.
  children.push_back(wkit::menu_separator());
  children.push_back(item(40009, "&Exit"));
  return popup(0, "&File", children);
}

// Builds the Programs menu in a fixed order that differs from that of the program table: 40101,
// for instance, comes near the end here. The separators are tied to command numbers, so moving a
// command that ends a group moves its separator as well.
MenuItem programs_menu() {
  // A program added to the table does not appear in the menu until its command is listed here.
  // 40119 is left out because its menu text is blank; it has a button only.
  const int order[] = {40003, 40011, 40122, 40006, 40007, 40102, 40109, 40118, 40067, 40069, 40120,
                       40132, 40123, 40124, 40125, 40115, 40103, 40104, 40053, 40133, 40108, 40107,
                       40105, 40101, 40110, 40113};
  // A separator after each of these items closes a group.
  const std::set<int> group_ends = {40122, 40115, 40107, 40113};
  std::vector<MenuItem> children;
  for (int c : order) {
    children.push_back(item(c, menu_text(c)));
    // 40113 is the last command and also ends a group, which gives the separator before the
    // External Programs popup.
    if (group_ends.count(c)) children.push_back(wkit::menu_separator());
  }
  std::vector<MenuItem> external;
  // The external program items all start with this placeholder; once the user has defined a
  // program, its label takes the place of the text. The items exist from the start, so their ids
  // are known before any program is defined.
  for (int c : External_Program_Items) external.push_back(item(c, "---- Not Defined ----"));
  children.push_back(popup(External_Program_Submenu, "External Programs", external));
  return popup(0, "Programs", children);
}

// Sorts the help rows into their places: four popups and a list of single documents under Manuals,
// and the "Help" rows directly in the Help menu, between Manuals and About.
MenuItem help_menu() {
  std::vector<MenuItem> manuals;
  std::vector<MenuItem> help;
  // The order of these names is the order of the popups. A new submenu has to be added here as
  // well as in the table.
  for (const char* sub : {"Help Files", "PDF Files", "Text Files", "News..."}) {
    std::vector<MenuItem> entries;
    for (const Help_Item& h : Help_Items())
      if (std::string(h.submenu) == sub) entries.push_back(item(h.command, h.text));
    // The comparison needs a std::string on one side; two plain character pointers would be
    // compared by address and not by text. The separator sets the news apart from the three kinds
    // of manuals before it.
    if (std::string(sub) == "News...") manuals.push_back(wkit::menu_separator());
    manuals.push_back(popup(0, sub, entries));
  }
  manuals.push_back(wkit::menu_separator());
  // A second pass over the table, because the documents without a submenu must come after all the
  // popups. The "Help" rows are gathered in the same pass but go one level higher.
  for (const Help_Item& h : Help_Items()) {
    if (std::string(h.submenu).empty()) manuals.push_back(item(h.command, h.text));
    if (std::string(h.submenu) == "Help") help.push_back(item(h.command, h.text));
  }
  std::vector<MenuItem> children = {popup(0, "Manuals", manuals), wkit::menu_separator()};
  children.insert(children.end(), help.begin(), help.end());
  children.push_back(wkit::menu_separator());
  children.push_back(item(40014, "About"));
  return popup(0, "&Help", children);
}

// The menu bar with its resource number. Settings, the dimensions, the script and the results are
// single items on the bar itself, with no popup around them; their ids are handled like those of
// any other item.
wkit::MenuTable main_menu() {
  return {30001,
          {file_menu(), wkit::menu_separator(), programs_menu(), wkit::menu_separator(), item(40010, "Settings"),
           wkit::menu_separator(), item(40071, "ZDVR Dimensions"), item(40070, "Run a Script"),
           item(40136, "Edit Results"), help_menu()}};
}

// Builds the button bar from groups of commands. Every button gets the picture folder passed in,
// so the tables do not depend on where the pictures are installed.
wkit::ToolbarTable button_bar(const std::string& images) {
  // The text beside a command counts only if the command has no row in the program table; the
  // blank ones take the tooltip of their row. So 40006 shows "Run Sulvenor" from its row, while
  // 40105, which has none, shows "Run Tandimor" from here.
  const std::vector<std::vector<std::pair<int, const char*>>> groups = {
      {{40005, "Search Input Files"}, {40003, "Run Editor"}},
      {{40006, ""}, {40007, ""}, {40102, ""}, {40109, ""}, {40118, ""}},
      {{40103, ""}, {40119, ""}, {40104, "Run Zandrovi"}, {40053, ""}, {40120, ""}, {40108, "Run  Cardomex"},
       {40111, "Run Cardomex-2006"}, {40107, "Run Lumidor"}},
      {{40105, "Run Tandimor"}, {40101, ""}, {40110, ""}, {40113, ""}, {40133, ""}},
      {{40116, "Run VESTA"}, {40117, "External Program #1"}, {40112, "External Program #2"},
       {40114, "External Program #3"}},
      {{40013, "Connect to the Zandrovi Web"}}};
  wkit::ToolbarTable t;
  t.resource = 30101;
  t.size = 32;
  for (const auto& group : groups) {
    // Placing the separator before a group, and only if there are buttons already, leaves none at
    // either end of the bar.
    if (!t.buttons.empty()) t.buttons.push_back(wkit::toolbar_separator());
    for (const auto& [id, tip] : group) {
      const Program_Row* row = Program_Row_Of(id);
      // The row wins over the text of the group. A blank text here for a command without a row
      // would give a button with an empty tooltip.
      t.buttons.push_back(wkit::toolbar_button(id, row ? row->tooltip : tip, false, images));
    }
  }
  return t;
}

using wkit::dialog_field;
// An edit field for text with a given width; dialog_field has no width argument, so it is set
// afterwards. The dialogs use it for paths, labels and the console prefix.
DialogField text_field(int id, const std::string& caption, int group, int width, bool same_row = false) {
  DialogField f = dialog_field(id, FieldKind::String, caption, group, same_row);
  f.width = width;
  return f;
}

// Dialog for four whole-number limits and one fraction. The table holds no values, only fields;
// what they show and which values are accepted is decided elsewhere.
wkit::DialogTable dimensions_dialog() {
  wkit::DialogTable t;
  t.resource = Dimensions_Dialog_Id;
  t.title = "Setting the dimensions of Zandrovi Arrays";
  t.groups = {{1, ""}};
  const std::pair<int, const char*> limits[] = {{1048, "Maximum number of data points per pattern"},
                                                {1049, "Maximum number of reflections"},
                                                {1050, "Maximum number of free parameters"},
                                                {1051, "Maximum number of reflections contributing to a point"}};
  for (const auto& [id, caption] : limits) {
    DialogField f = dialog_field(id, FieldKind::Integer, caption, 1);
    f.width = 10;
    t.fields.push_back(f);
  }
  // The fifth value is a Real field and the four limits are Integer fields, which is why it is
  // made outside the loop.
  DialogField share = dialog_field(1052, FieldKind::Real, "Fractional size of the windows reserved for wzdvk", 1);
  share.width = 10;
  t.fields.push_back(share);
  // In these dialogs OK has the id 1 and Cancel the id 2.
  t.fields.push_back(dialog_field(1, FieldKind::PushButton, "OK"));
  t.fields.push_back(dialog_field(2, FieldKind::PushButton, "Cancel"));
  return t;
}

wkit::DialogTable about_dialog() {
  wkit::DialogTable t;
  t.resource = About_Dialog_Id;
  t.title = "About";
  t.groups = {{1, ""}};
  // 1021, 1022 and 1023 are blank labels in the table. 1023 is on the row of the "Version"
  // caption, so a text put into it reads on from that caption.
  t.fields = {dialog_field(1021, FieldKind::Label, "", 1), dialog_field(1022, FieldKind::Label, "", 1),
              dialog_field(1024, FieldKind::Label, "Version", 1), dialog_field(1023, FieldKind::Label, "", 1, true),
              dialog_field(1, FieldKind::PushButton, "OK")};
  return t;
}

// Asks for a program or script. The Browse button stands on the row of the name field, so it is
// clear which field it belongs to.
wkit::DialogTable script_dialog() {
  wkit::DialogTable t;
  t.resource = Script_Dialog_Id;
  t.title = "Running a Script File or a Program";
  t.groups = {{1, ""}};
  t.fields = {text_field(1046, "Name of the Program/Script:", 1, 50),
              dialog_field(1047, FieldKind::PushButton, "Browse", 1, true), dialog_field(1, FieldKind::PushButton, "OK"),
              dialog_field(2, FieldKind::PushButton, "Cancel")};
  return t;
}

// The largest dialog: the programs to run after the main one, paths of general programs, three
// external programs, and window and console options. Field ids need to be distinct only within a
// dialog: 1023 and 1024 are labels in about_dialog and text fields here.
wkit::DialogTable settings_dialog() {
  wkit::DialogTable t;
  t.resource = Settings_Dialog_Id;
  t.title = "Settings for Zandrovi Suite Toolbar";
  // The numbers are group ids, and each field below names its group by one of them. The last group
  // has no title and holds the two options that belong to none of the others.
  t.groups = {{1006, "Zandrovi Suite Programs: control the automatic run of a program after running Zandrovi"},
              {1002, "General Programs"},
              {1004, "External Programs"},
              {1, ""}};
  t.fields = {dialog_field(1011, FieldKind::CheckBox, "Run automatically Quendal", 1006),
              dialog_field(1012, FieldKind::CheckBox, "Run automatically Cardomex-2006", 1006, true),
              dialog_field(1028, FieldKind::CheckBox, "Run automatically Cardomex", 1006, true),
              dialog_field(1029, FieldKind::CheckBox, "Run automatically Lumidor", 1006),
              dialog_field(1031, FieldKind::CheckBox, "Run automatically VESTA", 1006, true),
              dialog_field(1030, FieldKind::CheckBox, "Run Zandrovi Console (zdvk) intead of wzdvk", 1006, true)};
  // Each row gives the path field, its caption and its Browse button. The ids follow no formula,
  // so they are listed in full.
  const std::tuple<int, const char*, int> programs[] = {{1014, "Editor:", 1040},
                                                        {1015, "Browser:", 1041},
                                                        {1001, "PDF Viewer:", 1042},
                                                        {1003, "PS Viewer:", 1043},
                                                        {1053, "VESTA", 1054}};
  for (const auto& [id, caption, button] : programs) {
    t.fields.push_back(text_field(id, caption, 1002, 50));
    t.fields.push_back(dialog_field(button, FieldKind::PushButton, "Browse", 1002, true));
  }
  // Each row gives the path field, the label field, the Browse button and the caption, in that
  // order. The first three are plain integers, so the compiler would not notice two of them
  // exchanged.
  const std::tuple<int, int, int, const char*> rows[] = {{1005, 1019, 1034, "Program 1:"},
                                                         {1020, 1023, 1035, "Program 2:"},
                                                         {1024, 1027, 1036, "Program 3:"}};
  for (const auto& [path, label, button, caption] : rows) {
    t.fields.push_back(text_field(path, caption, 1004, 36));
    DialogField l = text_field(label, "Label Program:", 1004, 20, true);
    // The same placeholder as in the external items of programs_menu, so an undefined program
    // looks alike in the menu and in the dialog.
    l.value = "---- Not Defined ----";
    t.fields.push_back(l);
    t.fields.push_back(dialog_field(button, FieldKind::PushButton, "Browse", 1004, true));
  }
  t.fields.push_back(dialog_field(1032, FieldKind::CheckBox, "Toolbar always on TOP", 1));
  t.fields.push_back(text_field(1045, "Prefix for console programs", 1, 50));
  t.fields.push_back(dialog_field(1, FieldKind::PushButton, "OK"));
  t.fields.push_back(dialog_field(2, FieldKind::PushButton, "Cancel"));
  // The group 0 is written out only because the same-row argument comes after it; the button
  // stands beside Cancel.
  t.fields.push_back(dialog_field(1033, FieldKind::PushButton, "Save settings", 0, true));
  return t;
}

}  // namespace

// Builds, checks and registers the menu, then the button bar, then the dialogs, and stops at the
// first failure. Tables registered before a failure remain registered. The reason in why comes
// from the checks; the registering calls are not given it.
bool Register_Tables(const std::string& image_folder, std::string& why) {
  const wkit::MenuTable menu = main_menu();
  if (!wkit::validate_menu(menu, why) || !wkit::register_menus({menu})) return false;
  const wkit::ToolbarTable bar = button_bar(image_folder);
  if (!wkit::validate_toolbar(bar, why) || !wkit::register_toolbars({bar})) return false;
  const std::vector<wkit::DialogTable> dialogs = {dimensions_dialog(), about_dialog(), script_dialog(),
                                                  settings_dialog()};
  // All four dialogs are checked before any is registered, because they are handed over in a
  // single call.
  for (const wkit::DialogTable& d : dialogs)
    if (!wkit::validate_dialog(d, why)) return false;
  return wkit::register_dialogs(dialogs);
}

}  // namespace Kvzq
