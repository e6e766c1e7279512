// Numbered runs of the instrument database: dialogs 180 and 182, the
// retrieval program's input file, loading runs and the header viewer.
#include "plot/readers/plot_numors.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/io/instrument_data/instrument_data.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"

namespace cardomex {

namespace {

namespace ID = TELK_Instrument_Data;
using wkit::DialogField;
using wkit::FieldKind;

// Turns what the user picks into run numbers, and these into plotted profiles or a header listing.
// Register_Numor_Dialogs supplies the two dialogs that Choose_Instrument and Select_Powder_Numors
// load and drive through run_dialog. Open_Instrument_Numors starts from a range of numbers and
// Open_Numor_File from picked files, and both end in Load_Numors, which replaces the current
// profiles; View_Numor_Header reads picked files and shows their headers instead. The file-picking
// routes share the instrument word kept in Plot_State, and the readers report failure through the
// error flag in ID, which has to be checked before another read.
constexpr int Chooser = 180, Powder = 182;
// The instrument chooser's lists.
constexpr int Group_List = 1642, Type_List = 1643, Name_List = 1644;
// The powder instrument and its numors, and the retrieval program's input.
constexpr int Instrument_List = 1664, Data_Directory = 1659, Browse_Data = 1660, First_Numor = 1661, Last_Numor = 1662,
              Uncompressed = 1663, Compressed = 1021, Only_Input_File = 1680, Save_Input_File = 1667,
              Input_File_Name = 1670, Output_Directory = 1679, Browse_Output = 1678, Monitor = 1668, Xy_Sigma = 1669,
              Inst5_Format = 1023, Prepend_Code = 1675, Code_File = 1676, Append_Temperature = 1677, Each_Numor = 1673,
              Add_Blocks = 1682, Add_All = 1683, Add_By_Temperature = 1684, Block_Size = 1671,
              Temperature_Interval = 1672;

// Groups, types and instruments of the chooser.  The powder and
// single-crystal names are the layout words the raw-data readers know; the
// sixth powder instrument has no run reader, its runs are taken through the
// retrieval program's input file.
struct Instrument_Type {
  const char* type;
  std::vector<std::string> names;
};
// Each group needs at least one type, because the chooser shows types[0] as soon as a group is
// selected.
struct Instrument_Group {
  const char* group;
  std::vector<Instrument_Type> types;
};
const std::vector<Instrument_Group>& groups() {
  // Built once, on the first call, and kept until the program ends, so the references that
  // powder_instruments and others take into it stay valid.
  static const std::vector<Instrument_Group> g{
      {"Diffraction (DIF)",
       {{"Powder Diffractometers",
         {ID::Instrm_Word("PL1"), ID::Instrm_Word("PL2"), ID::Instrm_Word("PL3"), ID::Instrm_Word("PL4"),
          ID::Instrm_Word("PL5"), ID::Instrm_Word("PL6")}},
        {"Single-crystal Diffractometers",
         {ID::Instrm_Word("SL1"), ID::Instrm_Word("SL2"), ID::Instrm_Word("SL3"), ID::Instrm_Word("SL4")}}}},
      {"Large Scale Structures (LSS)",
       {{"Large-scale structure Diffractometers", {"LD1", "LD2", "LD3"}}, {"Reflectometers", {"RF1", "RF2", "RF3"}}}},
      {"Time of Flight (TOF / HR)",
       {{"Time of Flight Spectrometers", {"TF1", "TF2", "TF3"}},
        {"High-resolution Spectometers", {"HR1", "HR2", "HR3"}}}},
      {"Triple Axis (TAS)", {{"Three-axis Spectrometers", {"TA1", "TA2", "TA3"}}}}};
  return g;
}
// Found by position: the first type of the first group must remain the powder instruments, and its
// second type the single-crystal ones, or the header viewer picks the wrong reader.
const std::vector<std::string>& powder_instruments() { return groups()[0].types[0].names; }
bool is_powder(const std::string& w) {
  const auto& p = powder_instruments();
  return std::find(p.begin(), p.end(), w) != p.end();
}
bool is_single_crystal(const std::string& w) {
  const auto& s = groups()[0].types[1].names;
  return std::find(s.begin(), s.end(), w) != s.end();
}

// Keeps the table's order, so menu entry n stands for index n - 1.
std::vector<std::string> names_of(const std::vector<Instrument_Type>& types) {
  std::vector<std::string> v;
  for (const auto& t : types) v.emplace_back(t.type);
  return v;
}
std::vector<std::string> group_names() {
  std::vector<std::string> v;
  for (const auto& g : groups()) v.emplace_back(g.group);
  return v;
}

// Menu entries count from 1. The lower bound keeps entry - 1 a valid start for an index; callers
// clamp the upper end to their own list.
int menu_entry(int field) {
  int e = 1;
  std::string t;
  wkit::WDialogGetMenu(field, e, t);
  return std::max(e, 1);
}
bool ticked(int field) {
  int on = 0;
  return wkit::WDialogGetCheckBox(field, on) && on != 0;
}
std::string text_of(int field) {
  std::string t;
  wkit::WDialogGetString(field, t);
  return text::strip(t);
}
// A field without its trailing blanks; leading blanks stay.
std::string trimmed_text_of(int field) {
  std::string t;
  wkit::WDialogGetString(field, t);
  return text::rtrim(t);
}

// A dialog's own loop: its buttons and field changes until OK or Cancel.
template <class On_Button, class On_Field>
int run_dialog(int dialog, On_Button on_button, On_Field on_field) {
  // The dialog does not block other windows, so the loop below has to sort out which messages
  // belong to it.
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // Closing the main window, window 0, ends the dialog as a cancel, so callers have one way out
    // to handle.
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) return Cancel_Button;
    if (m.value2 != dialog) continue;
    // The field calls name no dialog, so this one is selected before a handler reads or writes its
    // fields.
    wkit::WDialogSelect(dialog);
    if (m.kind == wkit::MessageKind::PushButton) {
      if (m.value1 == Ok_Button || m.value1 == Cancel_Button) return m.value1;
      on_button(m.value1);
    } else if (m.kind == wkit::MessageKind::FieldChanged) {
      on_field(m.value1);
    }
  }
}

// A compressed run decoded into the scratch folder; the copy's path, or
// blank with the box shown.
std::string scratch_copy(Plot_State& S, const std::string& path, const std::string& name) {
  // The caller owns the returned copy and deletes it after reading. A blank path means the user
  // has already been told, so callers add no message.
  if (!ID::Scratch_Dir_Exists || text::strip(ID::Scratch_Dir).empty()) {
    Info_Box(S, "Information Message", "No temporary directory was found in your system");
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out, why;
  // The first reason found is kept: a missing file skips decompression, and the general text is
  // used when the decoder gives no reason of its own.
  if (!platform::file_exists(path)) why = "cannot be read";
  else if (!ID::Decompress_Numor_Data({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out, why) &&
           why.empty())
    why = "cannot be decompressed";
  // Drops the two-character ending, so "012345.Z" becomes "012345"; callers must pass a name that
  // has it. The folder is joined as it stands, without adding a separator.
  const std::string copy = ID::Scratch_Dir + name.substr(0, name.size() - 2);
  if (why.empty() && !platform::replace_file(copy, out, &why)) why = "cannot write " + copy + ": " + why;
  if (!why.empty()) {
    Error_Message(S, "ERROR Opening file: " + path + "\r" + why);
    return {};
  }
  return copy;
}

// Pattern checks of a loaded run: the message, or blank.
std::string implausible(const Diffraction_Pattern& p, const std::string& path) {
  // Written as a negated less-than so that NaN limits are refused as well as equal or reversed
  // ones.
  if (!(p.x_min < p.x_max)) return "ERROR Opening file: " + path + "\rxmin value >= xmax value";
  if (p.npts < 1) return "ERROR in file: " + path + "\rnpts<1";
  // Comes after the npts test, which keeps the index npts - 1 from going below zero. A pattern
  // with one point compares x with itself and is refused here.
  if (!(p.x.front() < p.x[static_cast<std::size_t>(p.npts - 1)]))
    return "ERROR Opening file: " + path + "\rx(1)>=x(npts)";
  return {};
}

}  // namespace

// Names are padded to six digits: 1234 gives "001234", or "001234.Z" when compressed. Longer
// numbers are not cut.
std::string Numor_File_Name(int numor, bool compressed) {
  std::string n = std::to_string(numor);
  if (n.size() < 6) n.insert(0, 6 - n.size(), '0');
  return compressed ? n + ".Z" : n;
}

// The reverse of Numor_File_Name, with 0 for a name that is no run. The first six characters
// decide, so "012345.Z" gives 12345, while "123.Z" gives 0 because the point falls inside them.
int Numor_Of_Name(const std::string& name) {
  const std::string f = name.substr(0, std::min<std::size_t>(name.size(), 6));
  long long v = 0;
  // Signs, points and letters are refused before the numeric read, so it sees digits and blanks
  // alone.
  for (char c : f)
    if (c != ' ' && (c < '0' || c > '9')) return 0;
  if (!fortran_io::read_I(f, v) || v < 1 || v > 999999) return 0;
  return static_cast<int>(v);
}

// first and last are written only when a run is found; on false they keep the caller's values.
// Names such as "000120", "000118" and "notes.txt" give 118 and 120.
bool Numor_Range_Of_Folder(const std::string& folder, int& first, int& last) {
  // Every entry of the folder, by the first six characters of its name.
  bool any = false;
  // With the error code, an unreadable folder ends the scan instead of throwing, and whatever was
  // found before that still counts.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const int v = Numor_Of_Name(it->path().filename().string());
    if (v < 1) continue;
    first = any ? std::min(first, v) : v;
    last = any ? std::max(last, v) : v;
    any = true;
  }
  return any;
}

// Builds the options in a fixed order from the dialog's choices. Runs 1234 to 1240 are written in
// fields of eight and stripped in front, giving "-num 1234    1240".
std::string Yelbrick_Command_Line(const Yelbrick_Options& o) {
  std::string c = "-ins " + o.Instrument;
  c += " -dir \"" + text::rtrim(o.Data_Directory) + "\"";
  c += " -num " + text::strip(fortran_io::write_I(o.First, 8) + fortran_io::write_I(o.Last, 8));
  // A monitor of 99 or less leaves normalization out; 10000 gives "-nor 10000.00".
  if (o.Monitor > 99) c += " -nor " + text::strip(fortran_io::write_F(o.Monitor, 12, 2));
  c += o.XY_Sigma ? " -fmt 1" : " -fmt 2";
  if (o.With_Code) c += " -cod \"" + text::rtrim(o.Code) + "\"";
  if (o.With_Temperature) c += " -lab T";
  // Mode 1, each run on its own, adds no option. A block of 5 gives "-add N 5" and an interval of
  // 0.5 gives "-add T 0.500". Mode 3 ends in a blank, which is trimmed when the line is written to
  // its file.
  if (o.Adding_Mode == 2) c += " -add N " + text::strip(fortran_io::write_I(o.Block, 4));
  else if (o.Adding_Mode == 4) c += " -add T " + text::strip(fortran_io::write_F(o.Interval, 8, 3));
  else if (o.Adding_Mode == 3) c += " -add ";
  return c.substr(0, std::min<std::size_t>(c.size(), 1024));
}

void Register_Numor_Dialogs() {
  auto f = [](int id, FieldKind k, const std::string& caption, bool same_row = false) {
    return wkit::dialog_field(id, k, caption, 0, same_row);
  };
  // Buttons with the same group number exclude one another; the powder dialog uses groups 1 to 3
  // for compression, output format and adding mode.
  auto radio = [](int id, const std::string& caption, int group, bool same_row = false) {
    DialogField d = wkit::dialog_field(id, FieldKind::RadioButton, caption, 0, same_row);
    d.radio_group = group;
    return d;
  };
  auto list = [](int id, const std::string& caption, std::vector<std::string> options) {
    DialogField d = wkit::dialog_field(id, FieldKind::OptionList, caption);
    d.options = std::move(options);
    // Entry 1 is preselected, in step with the 1-based menu positions.
    d.value = "1";
    return d;
  };
  const auto& g = groups();
  // Opens on the first group and its first type, which must agree with the starting values of
  // group and type in Choose_Instrument.
  wkit::DialogTable chooser{
      Chooser,
      "Zandrovi Institute Instrument",
      {},
      {list(Group_List, "Instrument Group:", group_names()), list(Type_List, "Instrument Type:", names_of(g[0].types)),
       list(Name_List, "Instrument Name:", g[0].types[0].names), f(Ok_Button, FieldKind::PushButton, "OK"),
       f(Cancel_Button, FieldKind::PushButton, "Cancel", true)}};
  DialogField dir = f(Data_Directory, FieldKind::String, "Data Directory");
  dir.width = 50;
  DialogField out =
      f(Output_Directory, FieldKind::String, "Directory for saving input file for Yelbrick and data files");
  out.width = 50;
  DialogField name = f(Input_File_Name, FieldKind::String, "", true);
  name.width = 40;
  name.value = "yelbrick.inp";
  DialogField code = f(Code_File, FieldKind::String, "", true);
  code.width = 20;
  // The defaults given as text here, 10000.00 and 0.500, are repeated as numbers in
  // Select_Powder_Numors, so change both together.
  auto real = [&f](int id, const std::string& caption, const char* value) {
    DialogField d = f(id, FieldKind::Real, caption);
    d.value = value;
    return d;
  };
  auto whole = [&f](int id, const std::string& caption, bool same_row = false) {
    DialogField d = f(id, FieldKind::Integer, caption, same_row);
    d.value = "0";
    return d;
  };
  wkit::DialogTable powder{
      Powder,
      "Zandrovi Institute 2-axes Diffractometer and Numors",
      {},
      {list(Instrument_List, "Instrument Name:", powder_instruments()),
       dir,
       f(Browse_Data, FieldKind::PushButton, ".Browse...", true),
       whole(First_Numor, "Initial Numor"),
       whole(Last_Numor, "Final Numor", true),
       radio(Uncompressed, "Un-Compressed", 1),
       radio(Compressed, "Compressed", 1, true),
       f(Only_Input_File, FieldKind::CheckBox, "Save only the Yelbrick file"),
       f(Save_Input_File, FieldKind::CheckBox, "Save file to run Yelbrick       File Name:"),
       name,
       out,
       f(Browse_Output, FieldKind::PushButton, ".Browse..", true),
       real(Monitor, "Monitor for normalization in Yelbrick", "10000.00"),
       radio(Xy_Sigma, "X,Y, Sigma", 2),
       radio(Inst5_Format, "Inst=5 Format", 2, true),
       f(Prepend_Code, FieldKind::CheckBox, "Prepend a CodeFile to names     Codefile:"),
       code,
       f(Append_Temperature, FieldKind::CheckBox, "Append the Temperature (in 0.01K) to the name of the files"),
       radio(Each_Numor, "Save each Numor independently", 3),
       radio(Add_Blocks, "Add blocks of N Numors", 3),
       radio(Add_All, "Add Numors into a single file", 3),
       radio(Add_By_Temperature, "Adds Numors with temperatures within a range of +/- dT", 3),
       whole(Block_Size, "Number of numors in each block to be added:"),
       real(Temperature_Interval, "Temperature interval to add numors (in K)", "0.500"),
       f(Ok_Button, FieldKind::PushButton, "OK"),
       f(Cancel_Button, FieldKind::PushButton, "Cancel", true)}};
  wkit::register_dialogs({chooser, powder});
}

void Set_Numor_Directory_Once(Plot_State& S) {
  // The folder is fixed at the first call; later changes of the current directory do not move it.
  if (S.Numor_Directory_Set) return;
  S.Numor_Directory = platform::current_directory();
  // Ends in a slash so that file names can be appended directly.
  if (S.Numor_Directory.empty() || S.Numor_Directory.back() != '/') S.Numor_Directory += '/';
  S.Numor_Directory_Set = true;
}

// Returns the chosen name, or blank when the dialog cannot be loaded or is cancelled.
std::string Choose_Instrument() {
  if (!wkit::WDialogLoad(Chooser)) return {};
  const auto& g = groups();
  int group = 1, type = 1;
  const int b = run_dialog(
      Chooser, [](int) {},
      [&](int field) {
        if (field == Group_List) {
          group = std::clamp(menu_entry(Group_List), 1, static_cast<int>(g.size()));
          // The old type position may not exist in the new group, so both lists below start again
          // from the first type.
          type = 1;
          const auto& types = g[static_cast<std::size_t>(group - 1)].types;
          wkit::WDialogPutMenu(Type_List, names_of(types), 1);
          wkit::WDialogPutMenu(Name_List, types[0].names, 1);
        } else if (field == Type_List) {
          const auto& types = g[static_cast<std::size_t>(group - 1)].types;
          // Clamped to the current group's types, since the result indexes that list.
          type = std::clamp(menu_entry(Type_List), 1, static_cast<int>(types.size()));
          wkit::WDialogPutMenu(Name_List, types[static_cast<std::size_t>(type - 1)].names, 1);
        }
      });
  std::string name;
  if (b == Ok_Button) {
    int e = 1;
    // The name has to be read before the dialog is unloaded below.
    wkit::WDialogGetMenu(Name_List, e, name);
    name = text::strip(name);
  }
  wkit::WDialogUnload(Chooser);
  return name;
}

// A blank Instrument in the result tells the caller that nothing was chosen. Save_Only tells it
// that the input file was the whole request and no run should be loaded.
Powder_Numor_Choice Select_Powder_Numors(Plot_State& S) {
  Powder_Numor_Choice c;
  if (!wkit::WDialogLoad(Powder)) return c;
  // One button of each group is set on every opening, so the later group queries have an answer.
  wkit::WDialogPutRadioButton(Uncompressed);
  wkit::WDialogPutRadioButton(Xy_Sigma);
  wkit::WDialogPutRadioButton(Each_Numor);
  const int b = run_dialog(
      Powder,
      [](int button) {
        std::string folder;
        if (button == Browse_Data) {
          folder = text_of(Data_Directory);
          // Leaving the folder selector without a choice keeps the directory and both numors as
          // they are.
          if (!wkit::WSelectDir(wkit::SelectOption::None, folder, "Select Data Directory")) return;
          wkit::WDialogPutString(Data_Directory, folder);
          int first = 0, last = 0;
          // The range fields are filled from the folder's lowest and highest run; with no run in
          // it they keep their values.
          if (Numor_Range_Of_Folder(folder, first, last)) {
            wkit::WDialogPutInteger(First_Numor, first);
            wkit::WDialogPutInteger(Last_Numor, last);
          }
        } else if (button == Browse_Output) {
          folder = text_of(Output_Directory);
          if (wkit::WSelectDir(wkit::SelectOption::None, folder,
                               "Select Directory to store dat files and Yelbrick input file"))
            wkit::WDialogPutString(Output_Directory, folder);
        }
      },
      [](int) {});
  if (b != 1) {
    wkit::WDialogUnload(Powder);
    return c;
  }
  Yelbrick_Options o;
  int e = 1;
  wkit::WDialogGetMenu(Instrument_List, e, o.Instrument);
  o.Instrument = text::strip(o.Instrument).substr(0, 4);
  o.Data_Directory = trimmed_text_of(Data_Directory);
  wkit::WDialogGetInteger(First_Numor, o.First);
  wkit::WDialogGetInteger(Last_Numor, o.Last);
  // Copied before the range test, so an empty range still returns the instrument and its limits.
  c.Instrument = o.Instrument, c.Data_Directory = o.Data_Directory, c.First = o.First, c.Last = o.Last;
  if (o.Last < o.First) {
    // The instrument stays: the load that follows empties the list and reads no run.
    Info_Box(S, "Information Message", "No Numors for allocating are present!!!");
    wkit::WDialogUnload(Powder);
    return c;
  }
  int radio = 0;
  // Asking through one button returns the identifier of the button set in its group, which is why
  // the result is compared with Compressed.
  wkit::WDialogGetRadioButton(Uncompressed, radio);
  c.Compressed = radio == Compressed;
  bool write = ticked(Save_Input_File);
  // Asking for the file alone also turns writing on, whether or not the save box is ticked.
  if (ticked(Only_Input_File)) c.Save_Only = write = true;
  if (write) {
    double monitor = 10000, interval = 0.5;
    wkit::WDialogGetReal(Monitor, monitor);
    wkit::WDialogGetReal(Temperature_Interval, interval);
    o.Monitor = static_cast<float>(monitor), o.Interval = static_cast<float>(interval);
    wkit::WDialogGetRadioButton(Xy_Sigma, radio);
    o.XY_Sigma = radio != Inst5_Format;
    o.With_Code = ticked(Prepend_Code), o.Code = trimmed_text_of(Code_File).substr(0, 20);  // a field of 20
    o.With_Temperature = ticked(Append_Temperature);
    wkit::WDialogGetRadioButton(Each_Numor, radio);
    // These mode numbers are the ones Yelbrick_Command_Line tests: 2 for blocks, 3 for all in one,
    // 4 by temperature and 1 for separate runs.
    o.Adding_Mode = radio == Add_Blocks ? 2 : radio == Add_All ? 3 : radio == Add_By_Temperature ? 4 : 1;
    wkit::WDialogGetInteger(Block_Size, o.Block);
    const std::string folder = text_of(Output_Directory),
                      name = text_of(Input_File_Name).empty() ? "yelbrick.inp"
                                                              : text::rtrim(text_of(Input_File_Name).substr(0, 40));
    // Without a folder the name is used alone, relative to the current directory; otherwise a
    // slash is added unless one is there, so "out" and "out/" give the same path.
    const std::string path = folder.empty() ? name : folder + (folder.back() == '/' ? "" : "/") + name;
    const std::string line = Yelbrick_Command_Line(o);
    std::string why;
    if (!platform::replace_file(path, text::rtrim(line) + "\n", &why)) {
      Error_Message(S, "The input file for Yelbrick cannot be written: " + path + "\r" + why);
    } else {
      std::string t = "Input File for Yelbrick: " + path + " has been created \r";
      if (!folder.empty()) t += "The directory to store data files is: \r" + folder + "\r";
      Info_Box(S, "Information Message", t + "The written command line is: \r" + line);
    }
  }
  wkit::WDialogUnload(Powder);
  return c;
}

void Load_Numors(Plot_State& S, const std::string& instrument, const std::string& directory,
                 const std::vector<int>& runs, const std::vector<bool>& compressed, bool bare_names) {
  ID::Initialize_Data_Directory();
  // The old profiles go before the first run is read, so an empty list of runs or a failed first
  // read leaves none.
  Clear_All_Profiles(S);
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (std::size_t k = 0; k < runs.size(); ++k) {
    // The flags may be fewer than the runs; a run without one counts as uncompressed.
    const bool z = k < compressed.size() && compressed[k];
    const std::string name = Numor_File_Name(runs[k], z);
    std::string path = dir + name;
    if (z) {
      path = scratch_copy(S, path, name);
      // A run that cannot be unpacked stops the loading, but the profiles already added stay.
      if (path.empty()) return;
    }
    ID::Powder_Numor_Type run;
    ID::Read_Powder_Numor(path, instrument, run);
    // The copy goes before the error test, so neither a failed nor a good read leaves it in the
    // scratch folder.
    if (z) platform::delete_file(path);
    if (ID::Err_Instrument_Data) {
      Error_Message(S, text::rtrim(ID::Err_Instrument_Data_Mess));
      return;
    }
    // Tested for each run, so a long range fills the free places and then stops with the message.
    if (S.nperfiles >= MaxProfiles) {
      Info_Box(S, "Information Message", "The maximum number of profiles has been attained!");
      return;
    }
    Diffraction_Pattern pat;
    // A single run goes through the adding routine as a sum of one, which gives the pattern to be
    // plotted.
    ID::Add_Numors({run}, 1, {true}, pat);
    // The error flag is looked at again because the adding step can fail too; the plausibility
    // checks run when it did not.
    std::string bad = ID::Err_Instrument_Data ? text::strip(ID::Err_Instrument_Data_Mess) : implausible(pat, path);
    if (!bad.empty()) {
      Error_Message(S, bad);
      // A run that reads but gives no usable pattern is skipped and the next one is tried, unlike
      // a failed read, which ends the loop.
      continue;
    }
    PRF_Reflections r;
    r.Kind = "DATA";
    r.Instrument_Name = text::rtrim(run.Instrm).substr(0, std::min<std::size_t>(run.Instrm.size(), 30));
    const std::string plain = Numor_File_Name(runs[k], false);
    // Picked files are labelled with the six-digit name alone, and runs from the range dialog with
    // their path.
    r.File_Name = bare_names ? plain.substr(0, 60) : path;
    if (!Append_Profile(S, std::move(pat), std::move(r)) || !Accept_New_Profiles(S, 1)) return;
    // The recent list gets the name in the data folder, not the scratch copy, which is already
    // deleted.
    Add_Recent_File(S, dir + name);
  }
}

void Open_Instrument_Numors(Plot_State& S) {
  const Powder_Numor_Choice c = Select_Powder_Numors(S);
  // Returning here leaves the current profiles alone, since Load_Numors would clear them.
  if (c.Instrument.empty() || c.Save_Only) return;
  std::vector<int> runs;
  // Both ends count: 100 to 102 gives three runs. A reversed range gives none, and the load then
  // just clears the list.
  for (int n = c.First; n <= c.Last; ++n) runs.push_back(n);
  // The powder dialog's instrument is its own: the stored word stays.
  Load_Numors(S, c.Instrument, c.Data_Directory, runs, std::vector<bool>(runs.size(), c.Compressed), false);
}

namespace {

// The runs picked in the selector, with the instrument; false when cancelled.
bool pick_runs(Plot_State& S, std::vector<std::string>& paths) {
  if (!wkit::WSelectFile("Numor Data File |*.*;*.Z;*|", wkit::SelectOption::MustExist | wkit::SelectOption::Multiple,
                         paths, "Select Numors to open"))
    return false;
  // The instrument is asked for once and then kept in S for later picks. A cancelled chooser
  // leaves it blank, so the next pick asks again.
  if (text::strip(S.Instrument_Word).empty()) S.Instrument_Word = Choose_Instrument();
  return !text::strip(S.Instrument_Word).empty();
}

}  // namespace

void Open_Numor_File(Plot_State& S) {
  std::vector<std::string> paths;
  if (!pick_runs(S, paths) || paths.empty()) return;
  std::vector<int> runs;
  std::vector<bool> z;
  for (const auto& p : paths) {
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
    // taken as the name.
    const std::string name = p.substr(p.find_last_of('/') + 1);
    const int n = Numor_Of_Name(name);
    // Files whose names hold no run number are passed over without a message. Skipping here,
    // before either list grows, keeps runs and z in step.
    if (n < 1) continue;
    runs.push_back(n);
    z.push_back(name.size() > 2 && (name.ends_with(".Z") || name.ends_with(".z")));
  }
  // The first file's folder serves for all the runs, whose names are rebuilt from their numbers.
  const std::string folder = platform::folder_part(paths.front());
  Load_Numors(S, S.Instrument_Word, folder, runs, z, true);
}

void View_Numor_Header(Plot_State& S) {
  std::vector<std::string> paths;
  if (!pick_runs(S, paths) || paths.empty()) return;
  ID::Initialize_Data_Directory();
  // Cut to four characters before it is compared with the instrument names in the table.
  const std::string word = text::strip(S.Instrument_Word).substr(0, 4);
  std::ostringstream out;
  for (const auto& p : paths) {
    const std::string name = p.substr(p.find_last_of('/') + 1);
    const bool z = name.ends_with(".Z") || name.ends_with(".z");
    const std::string path = z ? scratch_copy(S, p, name) : p;
    // scratch_copy has already shown its reason, so the remaining files still get their turn.
    if (path.empty()) continue;
    if (is_powder(word)) {
      ID::Powder_Numor_Type run;
      ID::Read_Powder_Numor(path, word, run, true);
      if (!ID::Err_Instrument_Data) ID::Write_Numor_Header(run, &out);
    } else if (is_single_crystal(word)) {
      ID::SXTAL_Numor_Type run;
      ID::Read_SXTAL_Numor(path, word, run, true);
      if (!ID::Err_Instrument_Data) ID::Write_SXTAL_Numor_Info(run, &out);
    } else {
      // Each picked run of an instrument without a header reader says so.
      Info_Box(S, "Information Message", "Impossible to read Numor of Instrument " + word);
      if (z) platform::delete_file(path);
      // Skips the error test at the end of the loop, as no read was made for this file and the
      // flag would speak of something else.
      continue;
    }
    if (z) platform::delete_file(path);
    if (ID::Err_Instrument_Data) Error_Message(S, text::rtrim(ID::Err_Instrument_Data_Mess));
  }
  // The listing goes into this folder, so it has to be set before the path is built.
  Set_Numor_Directory_Once(S);
  const std::string listing = S.Numor_Directory + "headerinfo.tmp";
  std::string why;
  // The headers are gathered in memory and written in one go; if that fails, no viewer is opened.
  if (!platform::replace_file(listing, out.str(), &why)) {
    Error_Message(S, "The header listing cannot be written: " + listing + "\r" + why);
    return;
  }
  const int w = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable, 60, 60, 640, 420,
                                      "Internal Viewer Window");
  // A negative number means no window was opened; the listing is then deleted without being shown.
  if (w >= 0) {
    wkit::WindowSelect(w);
    wkit::WEditFile(listing, wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed);
    // The viewer's own loop: it is read until its window closes.
    for (;;) {
      const wkit::Message m = wkit::wait_message();
      if (m.window == w && (m.kind == wkit::MessageKind::CloseRequest ||
                            (m.kind == wkit::MessageKind::PushButton && m.value1 == Cancel_Button)))
        break;
      // Closing the main window ends the viewer too, so the loop cannot outlast it.
      if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    }
    wkit::WindowCloseChild(w);
    // Later window calls act on the selected window, so the main one is selected again once the
    // child is closed.
    wkit::WindowSelect(0);
  }
  // Kept until here because the viewer shows the text from this file.
  platform::delete_file(listing);
}

}  // namespace cardomex
