/*
 * Drives the space-group test from a dialog, with the settings in P.s as the shared state.
 * Sorvinel_Main sets up the kit, the message service and the symmetry tables, splits the command
 * line, opens the window and hands over to Run_Group_Test_Dialog. That reads the keyword file if
 * one was named, copies the settings into the fields and then answers messages in a loop. Run
 * copies the fields back into the settings before the test starts, while Browse fills fields from
 * what it finds in a picked file. Dialog_Sorvinel has to be selected before its fields are read or
 * written.
 */
#include "tools/sorvinel/sorvinel_window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/tables/symmetry_tables.h"
#include "platform/os.h"
#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"

namespace TELK_Sorvinel {

namespace {

// The position of a letter gives its List_System entry, counted from 1: 'M' is entry 1, 'T' entry
// 3 and 'C' entry 6. Put_Test_Settings and Get_Test_Settings both rely on this order, so it must
// change together with the menu.
constexpr char kLetters[] = "MOTRHC";

// Keeps s.powder and the enabled fields in step, so that only the limits used for this kind of
// data can be edited. The caller selects the dialog first.
void Single_Crystal_State(Group_Test_Settings& s) {
  s.powder = false;
  wkit::WDialogFieldState(Field_Sigma, wkit::FieldState::Enabled);
  wkit::WDialogFieldState(Field_Max_Angle, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Field_Width, wkit::FieldState::Disabled);
}

// The counterpart for powder data. It leaves s.list_format alone, so the last single-crystal
// layout stays stored.
void Powder_State(Group_Test_Settings& s) {
  s.powder = true;
  wkit::WDialogFieldState(Field_Sigma, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Field_Max_Angle, wkit::FieldState::Enabled);
  wkit::WDialogFieldState(Field_Width, wkit::FieldState::Enabled);
}

// The text window's closing lines, when it was opened.
bool g_text_window_used = false;

}  // namespace

// Splits the first argument into directory, code and input file, and makes that directory the
// current one. For example, "/data/job.tkr" gives "/data/", "job" and "job.tkr", while a plain
// "job" gives the same file name through the default extension. With no argument input_file stays
// empty, and the dialog then starts without reading a keyword file.
void Get_Group_Test_Command_Line(Sorvinel_Program& P, const std::vector<std::string>& args) {
  auto& s = P.s;
  s.input_file.clear();
  s.code.clear();
  s.work_directory = platform::current_directory();
  if (args.empty() || args[0].empty()) return;
  std::string name = args[0];
  std::size_t sep = name.find_last_of("/\\");
  if (sep != std::string::npos) {
    // The separator is kept, so a file in the root directory gives "/" and not an empty path.
    s.work_directory = name.substr(0, sep + 1);
    platform::change_directory(s.work_directory);
    name = name.substr(sep + 1);
  }
  // The first dot ends the code: "a.b.tkr" gives the code "a" but keeps the whole name as input
  // file.
  std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    s.code = name.substr(0, dot);
    s.input_file = name;
  } else {
    s.code = name;
    s.input_file = name + ".tkr";
  }
}

void Put_Test_Settings(Sorvinel_Program& P) {
  auto& s = P.s;
  wkit::WDialogSelect(Dialog_Sorvinel);
  wkit::WDialogPutString(Field_Code, s.code);
  wkit::WDialogPutString(Field_Title, s.title);
  std::string cell;
  // With no length above 0.1 the cell counts as not given, and the field is left blank instead of
  // showing zeros.
  if (std::any_of(s.cell_lengths.begin(), s.cell_lengths.end(), [](float v) { return v > 0.1f; })) {
    for (float v : s.cell_lengths) cell += fortran_io::write_F(v, 8, 4);
    for (float v : s.cell_angles) cell += fortran_io::write_F(v, 8, 3);
  }
  wkit::WDialogPutString(Field_Cell, cell);
  if (s.wavelength > 0.05f) wkit::WDialogPutReal(Field_Lambda, s.wavelength, "(f12.4)");
  // strchr also finds the terminating zero of kLetters, so a zero letter has to be ruled out
  // separately or it would select entry 7.
  if (const char* p = std::strchr(kLetters, s.system_letter); p && s.system_letter != '\0')
    wkit::WDialogPutOption(List_System, static_cast<int>(p - kLetters) + 1);
  wkit::WDialogPutCheckBox(Check_Centred, s.centred_answer == 'y' || s.centred_answer == 'Y');
  wkit::WDialogPutString(Field_File, s.reflection_file);
  // List_Format entries 1 to 3 stand for list_format 0 to 2, and entry 4 for powder.
  // Single_Crystal_State clears s.powder, so the powder block below is reached only with a
  // list_format outside 0 to 2.
  if (s.list_format >= 0 && s.list_format <= 2) {
    wkit::WDialogPutOption(List_Format, s.list_format + 1);
    Single_Crystal_State(s);
    wkit::WDialogPutReal(Field_Sigma, s.sigma_factor, "(f4.2)");
  }
  if (s.powder) {
    wkit::WDialogPutOption(List_Format, 4);
    Powder_State(s);
    wkit::WDialogPutReal(Field_Max_Angle, s.maximum_angle, "(f12.4)");
    wkit::WDialogPutReal(Field_Width, s.width_factor, "(f12.4)");
  }
  wkit::WDialogPutReal(Field_Threshold, s.threshold, "(f8.2)");
}

// Copies the fields into P.s one by one, so a refused read leaves the settings already taken over
// changed. Read errors are collected in bad and reported once at the end; a wrong cell returns at
// once.
bool Get_Test_Settings(Sorvinel_Program& P) {
  auto& s = P.s;
  s.error_flag = 0;
  wkit::WDialogSelect(Dialog_Sorvinel);
  // Drops an error left by earlier field calls, so that check() judges only the reads below.
  wkit::take_dialog_error();
  bool bad = false;
  auto check = [&] { bad = bad || wkit::take_dialog_error() != wkit::DialogError::None; };
  std::string text;
  wkit::WDialogGetString(Field_Code, text);
  s.code = text::strip(text);
  wkit::WDialogGetString(Field_Title, text);
  s.title = text::strip(text);
  wkit::WDialogGetString(Field_Cell, text);
  check();
  std::vector<float> v(10);
  std::vector<int> iv(10);
  int n = 0;
  TELK_String_Utilities::GETNUM(text, v, iv, n);
  // Exactly three lengths and three angles are required, for single-crystal data as well.
  if (n != 6) {
    TELK_Messages::Error_Message("Bad Cell Parameters!");
    s.error_flag = 1;
    return false;
  }
  s.cell_lengths = {v[0], v[1], v[2]};
  s.cell_angles = {v[3], v[4], v[5]};
  double r = 0;
  wkit::WDialogGetReal(Field_Lambda, r);
  check();
  s.wavelength = static_cast<float>(r);
  int on = 0;
  wkit::WDialogGetCheckBox(Check_Centred, on);
  s.centred_answer = on ? 'Y' : 'N';
  s.test_centred = on != 0;
  int entry = 0;
  wkit::WDialogGetMenu(List_System, entry, text);
  check();
  // Without a valid entry the letter becomes a blank, which Check_Run_Settings refuses as an
  // undefined system.
  s.system_letter = entry >= 1 && entry <= 6 ? kLetters[entry - 1] : ' ';
  wkit::WDialogGetString(Field_File, text);
  s.reflection_file = text::strip(text);
  wkit::WDialogGetReal(Field_Threshold, r);
  check();
  s.threshold = static_cast<float>(r);
  wkit::WDialogGetMenu(List_Format, entry, text);
  check();
  if (entry >= 1 && entry <= 3) {
    s.list_format = entry - 1;
    s.powder = false;
    wkit::WDialogGetReal(Field_Sigma, r);
    check();
    // This branch leaves the powder limits as they were, just as the other one leaves sigma_factor
    // and list_format.
    s.sigma_factor = static_cast<float>(r);
  } else {
    s.powder = true;
    wkit::WDialogGetReal(Field_Max_Angle, r);
    check();
    s.maximum_angle = static_cast<float>(r);
    wkit::WDialogGetReal(Field_Width, r);
    check();
    s.width_factor = static_cast<float>(r);
  }
  if (bad || s.reflection_file.empty()) {
    TELK_Messages::Warning_Message("Please, Check your Input Information. Try again!");
    s.error_flag = 1;
    return false;
  }
  return true;
}

void Browse_Reflection_File(Sorvinel_Program& P) {
  auto& s = P.s;
  std::string chosen;
  if (!wkit::WSelectFile("Reflections File|*.hkl;*.cif|", wkit::SelectOption::MustExist, chosen,
                         "Load Reflections File"))
    return;
  // A file that holds no reflections leaves the dialog as it was.
  if (const std::string fault = platform::text_file_fault(chosen); !fault.empty()) {
    TELK_Messages::Error_Message("The file " + chosen + " " + fault);
    return;
  }
  wkit::WDialogSelect(Dialog_Sorvinel);
  wkit::WDialogPutString(Field_File, chosen);
  // The field shows the full path, which Get_Test_Settings reads back on Run; the inspection below
  // gets the bare name.
  s.reflection_file = text::strip(platform::file_name_part(chosen));
  // Lower case lets ".CIF" count as a CIF too.
  const std::string lower = TELK_String_Utilities::L_Case(chosen);
  std::size_t dot = lower.rfind('.');
  s.cif_selected = dot != std::string::npos && lower.substr(dot) == ".cif";
  std::string code;
  wkit::WDialogGetString(Field_Code, code);
  // A code already typed is kept. Otherwise it comes from the lower-case name up to its first dot,
  // so "Data.Run2.HKL" gives "data".
  if (text::strip(code).empty()) {
    std::string base = platform::file_name_part(lower);
    s.code = base.substr(0, base.find('.'));
    wkit::WDialogPutString(Field_Code, s.code);
  }
  Reflection_File_Findings f = Inspect_Reflection_File(s.reflection_file, s.cif_selected, s.wavelength);
  switch (f.kind) {
    case File_Kind::Powder:
      wkit::WDialogPutOption(List_Format, 4);
      Powder_State(s);
      wkit::WDialogPutReal(Field_Max_Angle, s.maximum_angle, "(f12.4)");
      wkit::WDialogPutReal(Field_Width, s.width_factor, "(f12.4)");
      wkit::WDialogPutReal(Field_Threshold, s.threshold, "(f8.2)");
      break;
    case File_Kind::Single_Crystal:
      wkit::WDialogPutOption(List_Format, 1);
      Single_Crystal_State(s);
      wkit::WDialogPutReal(Field_Sigma, s.sigma_factor, "(f4.2)");
      wkit::WDialogPutReal(Field_Threshold, s.threshold, "(f8.2)");
      break;
    case File_Kind::CIF:
      wkit::WDialogPutOption(List_Format, 3);
      s.powder = false;
      break;
    // The format list stays as it is, but a wavelength, cell or system that was found is still
    // filled in below.
    case File_Kind::None: break;
  }
  if (f.has_wavelength) {
    s.wavelength = f.wavelength;
    wkit::WDialogPutReal(Field_Lambda, f.wavelength, f.wavelength_format);
  }
  if (f.has_cell) {
    std::string c = f.cell_text;
    while (!c.empty() && c.back() == ' ') c.pop_back();
    wkit::WDialogPutString(Field_Cell, c);
  }
  // Entry 0 means that no system was recognised, and the present choice stays.
  if (f.system_entry > 0) wkit::WDialogPutOption(List_System, f.system_entry);
}

bool Run_Group_Test_Dialog(Sorvinel_Program& P) {
  auto& s = P.s;
  s.error_flag = 0;
  if (!text::strip(s.input_file).empty()) {
    Read_Group_Test_Input(s);
    if (s.error_flag > 0) return false;
  }
  Put_Test_Settings(P);
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) {
      // Only a request for window 0 ends the dialog; one for another window is passed over.
      if (m.window == 0) return true;
      continue;
    }
    if (m.kind == wkit::MessageKind::PushButton) {
      switch (m.value1) {
        case Button_Run:
          if (Get_Test_Settings(P) && s.error_flag == 0) {
            Group_Test_Report r;
            Run_Group_Test(s, &r);
            g_text_window_used = true;
            // Run_Group_Test's own return value is not used here: unless the report ends the
            // program, the dialog stays open for another run.
            if (r.program_ends) return false;
          }
          break;
        case Button_Browse: Browse_Reflection_File(P); break;
        case Button_Exit:
          if (g_text_window_used) {
            TELK_Messages::Write_Scroll_Text("   ");
            TELK_Messages::Write_Scroll_Text(" Program finished OK!");
            TELK_Messages::Write_Scroll_Text("   ");
          }
          return true;
        case 9:
          // The help path is built on the suite directory, so without one the request does
          // nothing.
          if (!P.suite_directory.empty())
            wkit::WHelpFile(P.windows ? P.suite_directory + "/Help/sorvinel.chm"
                                      : P.suite_directory + "/Html/sorvinel.html");
          break;
        default: break;
      }
    } else if (m.kind == wkit::MessageKind::FieldChanged && m.value1 == List_Format && m.value3 == List_Format) {
      int entry = 0;
      std::string text;
      wkit::WDialogSelect(Dialog_Sorvinel);
      wkit::WDialogGetMenu(List_Format, entry, text);
      // Entry 0, no choice, changes neither the settings nor the fields.
      if (entry >= 1 && entry <= 3) {
        s.list_format = entry - 1;
        Single_Crystal_State(s);
      } else if (entry == 4) {
        Powder_State(s);
      }
    }
  }
}

int Sorvinel_Main(const std::vector<std::string>& args) {
  if (!wkit::WInitialise()) {
    std::cerr << "sorvinel: no display\n";
    return 1;
  }
  Register_Sorvinel_Tables();
  // Static, because the platform keeps its address, also after the early return below when the
  // window cannot be opened.
  static Windowed_Messages::Kit_Messages messages;
  platform::set_message_service(&messages);
  Sorvinel_Program P;
#ifdef _WIN32
  P.windows = true;
#endif
  wkit::IOsVariable("ZANDROVI", P.suite_directory);
  P.suite_directory = text::strip(P.suite_directory);
  TELK_Symmetry_Tables::Set_Spgr_Info();
  Get_Group_Test_Command_Line(P, args);
  if (!wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton, wkit::DefaultPosition,
                        wkit::DefaultPosition, 0, "Sorvinel Program", Dialog_Sorvinel))
    return 1;
  // A refused Run leaves its box behind it; only a keyword file that ends
  // the program makes the run a failure.
  const int status = Run_Group_Test_Dialog(P) ? 0 : 1;
  TELK_Symmetry_Tables::Remove_Spgr_Info();
  // The scroll window is closed while the message service is still registered; the service is
  // taken away only afterwards.
  TELK_Messages::Close_Scroll_Window();
  platform::set_message_service(nullptr);
  wkit::WindowClose();
  return status;
}

}  // namespace TELK_Sorvinel
