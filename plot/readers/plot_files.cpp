// The profile list and the files it is filled from: profile result files,
// data files by extension, the command-line file, the recent files.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "kits/wkit/wkit.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/calc/plot_ops_ids.h"
#include "plot/shell/plot_rootcmds.h"
#include "plot/shell/plot_state.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace PF = TELK_Pattern_Files;

void Clear_All_Profiles(Plot_State& S) {
  S.ProfilePat.clear();
  S.ProfilePRF.clear();
  S.Selection_Marks.clear();
  S.nperfiles = 0;
  S.Xspace = {};
  S.Ops.Profile_Shown.clear();
  S.Ops.Profile_ShowYcal.assign(2000, 0);
  S.Ops.PRF_ShowYcal = S.Ops.PRF_ShowDiff = S.Ops.PRF_ShowRefl = true;
  // HKL Gen goes with the profiles: its dialog and its marks.
  S.Ops.HklGen_List.clear();
  if (S.Ops.Hkl_Open) wkit::WDialogUnload(Hklgen_Dialog::Id);
  S.Ops.Hkl_Open = S.Ops.Hkl_Running = false;
  S.ProfilePRFactive = 0;
  S.ProfilePRFloaded = false;
  S.MoveMode = 0;
  S.Raw_Efficiency_Correction = false;
  S.Background_Points.clear();
  S.Insert_Peak = S.Delete_Peak = S.Insert_Point = S.Delete_Point = false;
  S.Ops.Last_Shift_X = S.Ops.Last_Shift_Y = 0;
  S.Prefs.QV_Flag = true;
  Clear_Root_Extras();
  wkit::status_bar_text(0, 3, " ");
  wkit::status_bar_text(0, 4, " ");
  TELK_Messages::Close_Scroll_Window();
}

bool Append_Profile(Plot_State& S, Diffraction_Pattern pat, PRF_Reflections refl) {
  if (S.nperfiles + 1 > MaxProfiles) {
    Error_Message(S, "The maximum number of profiles has been attained!");
    return false;
  }
  // A pattern whose arrays are longer than its points keeps the leading ones.
  const auto n = static_cast<std::size_t>(std::max(pat.npts, 0));
  if (pat.x.size() != n) {
    auto cut = [n](auto& v) {
      if (v.size() > n) v.resize(n);
    };
    cut(pat.x), cut(pat.y), cut(pat.sigma), cut(pat.status), cut(pat.y_calc), cut(pat.background),
        cut(pat.contributions);
  }
  S.ProfilePat.push_back(std::move(pat));
  S.ProfilePRF.push_back(std::move(refl));
  S.nperfiles = static_cast<int>(S.ProfilePat.size());
  S.Selection_Marks.resize(static_cast<std::size_t>(S.nperfiles), 1);
  return true;
}

void Swap_Diffraction_Pattern(Diffraction_Pattern& a, Diffraction_Pattern& b) { std::swap(a, b); }

void Swap_Prf_Reflections(PRF_Reflections& a, PRF_Reflections& b) { std::swap(a, b); }

void Sort_Profile_List(Plot_State& S, int order, std::vector<float>& keys) {
  if (order != 1 && order != 2) return;
  const int n = std::min<int>(S.nperfiles, static_cast<int>(keys.size()));
  for (int pass = 0; pass < n; ++pass)
    for (int j = 0; j + 1 < n; ++j) {
      const auto a = static_cast<std::size_t>(j), b = a + 1;
      if ((order == 1 && keys[a] > keys[b]) || (order == 2 && keys[b] > keys[a])) {
        Swap_Diffraction_Pattern(S.ProfilePat[a], S.ProfilePat[b]);
        Swap_Prf_Reflections(S.ProfilePRF[a], S.ProfilePRF[b]);
        std::swap(S.Selection_Marks[a], S.Selection_Marks[b]);
        std::swap(keys[a], keys[b]);
      }
    }
}

void Load_Pattern_From_List(const Plot_State& S, Diffraction_Pattern& pat) {
  if (S.nperfiles < 1) return;
  const auto& src = S.ProfilePat[static_cast<std::size_t>(S.nperfiles - 1)];
  const auto m = static_cast<std::size_t>(std::max(pat.npts, 0));
  auto cut = [m](const std::vector<float>& from, std::vector<float>& to) {
    if (to.empty()) return;
    std::vector<float> t(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(m, from.size())));
    to = std::move(t);
  };
  cut(src.x, pat.x);
  cut(src.y, pat.y);
  cut(src.y_calc, pat.y_calc);
}

void Add_Recent_File(Plot_State& S, const std::string& name) {
  // Kept with its folder, so that the entry opens from any working directory.
  // An entry holds 200 characters, as the list file keeps them.
  std::string path = name.empty() || name[0] == '/' ? name : platform::current_directory() + "/" + name;
  path = text::rtrim(path.substr(0, std::min<std::size_t>(path.size(), 200)));
  auto& R = S.Config.Recent_Files;
  // The last place that holds the name exchanges with the first.
  for (std::size_t u = R.size(); u-- > 0;)
    if (text::rtrim(R[u]) == path) {
      std::swap(R[0], R[u]);
      return;
    }
  for (std::size_t u = R.size() - 1; u > 0; --u) R[u] = R[u - 1];
  R[0] = path;
}

void Open_Prf_File(Plot_State& S, const std::string& given, bool& error, std::string& message) {
  std::string name = text::rtrim(given);
  // A selector result ends in a double NUL; a NUL left inside separates
  // several chosen names.
  const auto nul = name.find('\0');
  if (nul != std::string::npos && nul + 2 == name.size()) name.resize(nul);
  if (name.find('\0') != std::string::npos) {
    error = true;
    message = "Trying to select more than one file!";
    return;
  }
  // The new profile takes a place of its own before it may replace the shown one.
  if (S.nperfiles >= MaxProfiles) {
    error = true;
    message = "The maximum number of profiles has been attained!";
    return;
  }
  Diffraction_Pattern pat;
  PRF_Reflections refl;
  // A file that cannot be read: the reader's own message.
  TELK_Profile_Files::Read_Prf_File(name, pat, refl, error, message);
  if (error) return;
  const bool replacing = S.ProfilePRFloaded && S.ProfilePRFactive >= 1 && S.ProfilePRFactive <= S.nperfiles;
  if (replacing) {
    // One profile result at a time: the new one replaces it, or is dropped.
    auto& shown = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)];
    const std::string question = "The main window contain a PRF profile:\n\n" + text::rtrim(shown.File_Name) +
                                 "\n\nDo you want overwrite this profile?";
    if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Exclamation, 2, question, "Warning") == 1) {
      if (!Accept_Profile_File(S, pat, refl, S.nperfiles == 1, message)) {
        error = true;
        return;
      }
      S.ProfilePat[static_cast<std::size_t>(S.ProfilePRFactive - 1)] = std::move(pat);
      shown = std::move(refl);
    }
  } else if (!Accept_Profile_File(S, pat, refl, S.nperfiles == 0, message)) {
    error = true;
    return;
  } else if (!Append_Profile(S, std::move(pat), std::move(refl))) {
    error = true;
    message = "Cancelled";
    return;
  }
  Add_Recent_File(S, name);
  if (S.ProfilePRFactive == 0) S.ProfilePRFactive = S.nperfiles;
  S.ProfilePRFloaded = true;
}

std::string Recent_Files_Path(const Plot_State& S) {
  const std::string dir = text::rtrim(S.Config.Start_Directory);
  return dir.empty() ? std::string() : dir + S.Config.Path_Separator + S.Config.Recent_Files_File_Name;
}

bool Read_Recent_Files(Plot_State& S, std::string& /*message*/) {
  const std::string path = Recent_Files_Path(S);
  if (path.empty() || !platform::file_exists(path)) return true;
  PF::Pattern_Unit unit;
  // A file that cannot be read leaves the list as it was, unreported.
  if (!unit.open(path)) return true;
  std::string line;
  // Five lines of 200 characters, each taken as written: what lies beyond is not read.
  for (int i = 0; i < 5 && unit.read(line); ++i)
    S.Config.Recent_Files[static_cast<std::size_t>(i)] = plot_files::file_text(text::rtrim(line.substr(0, 200)));
  return true;
}

bool Write_Recent_Files(const Plot_State& S) {
  const std::string path = Recent_Files_Path(S);
  if (path.empty()) return false;
  std::string body;
  for (const auto& e : S.Config.Recent_Files) body += text::rtrim(e) + "\n";
  return plot_files::replace_text_file(path, body);
}

int Data_Format_Of_Extension(const std::string& extension) {
  const std::string e = text::upper(extension.substr(0, 10));
  if (e == ".CSV" || e == ".UDF" || e == ".JCP" || e == ".XRDML") return 12;
  if (e == ".XY" || e == ".XYS" || e == ".XYE") return 9;
  if (e == ".UXD") return 8;
  if (e == ".SIM") return 1;
  return 0;
}

namespace {

}  // namespace

// The format dialog: the format of the files; 0 when cancelled.
int Ask_Data_Format() {
  static const int buttons[] = {Format_Dialog::Free,
                                Format_Dialog::Two_Axis,
                                Format_Dialog::Nls,
                                Format_Dialog::Multidetector,
                                Format_Dialog::High_Resolution,
                                Format_Dialog::Old_High_Resolution,
                                Format_Dialog::Dmc,
                                Format_Dialog::Socabim,
                                Format_Dialog::Xysigma,
                                Format_Dialog::Gsas,
                                Format_Dialog::Gsas_Tof,
                                Format_Dialog::Panalytical,
                                Format_Dialog::Time_Variable,
                                Format_Dialog::Isis};
  if (!wkit::WDialogLoad(Format_Dialog::Id)) return 0;
  wkit::WDialogPutRadioButton(Format_Dialog::Free);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  int code = 0;
  if (wkit::dialog_exit_button() != Cancel_Button) {
    int on = 0;
    wkit::WDialogGetRadioButton(Format_Dialog::Free, on);
    for (int i = 0; i < 14; ++i)
      if (buttons[i] == on) code = i + 1;
  }
  wkit::WDialogUnload(Format_Dialog::Id);
  return code;
}

namespace {

// False when the file cannot be read (the opening ends there); a profile
// that does not fit the others' space is dropped alone and the next file is
// read.
bool load_one(Plot_State& S, const std::string& path, int code) {
  Diffraction_Pattern pat;
  std::string why;
  if (!Read_Data_File(path, code, pat, why)) {
    Error_Message(S, why);
    return false;
  }
  PRF_Reflections refl;
  refl.File_Name = platform::file_name_part(path);
  // Kept with its folder from the root, so that a saved buffer file finds it.
  refl.Directory = platform::folder_part(path);
  if (refl.Directory.empty() || refl.Directory[0] != '/')
    refl.Directory = platform::current_directory() + "/" + refl.Directory;
  while (refl.Directory.size() > 1 && refl.Directory.back() == '/') refl.Directory.pop_back();
  // A single file with a calculated pattern among its first points (place
  // 20 at most) is a refinement's result: its calculated curve is drawn.
  double calc = 0;
  for (std::size_t k = 1; k < 10 && k < pat.y_calc.size() && static_cast<int>(k) < pat.npts; ++k) calc += pat.y_calc[k];
  const bool rietv = S.nperfiles + 1 <= 20 && calc > 1.0e-4;
  refl.Kind = rietv ? "RIETV" : "DATA";
  refl.Instrument_Name = text::rtrim(Data_Format_Words()[static_cast<std::size_t>(code - 1)]);  // the format word
  refl.Num_Phases = 1;
  if (!Append_Profile(S, std::move(pat), std::move(refl))) return false;
  if (!Accept_New_Profiles(S, 1)) return true;
  if (rietv) S.Ops.Profile_ShowYcal[static_cast<std::size_t>(S.nperfiles - 1)] = 1;
  Add_Recent_File(S, path);
  return true;
}

}  // namespace

bool Read_Data_File(const std::string& path, int code, Diffraction_Pattern& pat, std::string& why) {
  const std::string word = Data_Format_Words()[static_cast<std::size_t>(code - 1)];
  try {
    PF::Read_Pattern(path, pat, word);
  } catch (const std::exception& e) {
    PF::ERR_Patt = true;
    PF::ERR_Patt_Mess = e.what();
  }
  if (PF::ERR_Patt) {
    why = "ERROR in file: " + platform::file_name_part(path) + "\r" + text::strip(PF::ERR_Patt_Mess);
    return false;
  }
  // The checks of a pattern read, in this order (one point has no x range).
  const std::string name = "ERROR Opening file: " + platform::file_name_part(path) + "\r";
  if (!(pat.x_min < pat.x_max)) why = name + "xmin value >= xmax value";
  else if (pat.npts < 1) why = name + "npts<1";
  else if (!(pat.x[0] < pat.x[static_cast<std::size_t>(pat.npts - 1)])) why = name + "x(1)>=x(npts)";
  return why.empty();
}

bool Read_Data_Banks(const std::string& path, std::vector<Diffraction_Pattern>& banks, std::vector<std::string>& why,
                     std::vector<std::string>* per_bank) {
  banks.assign(7, Diffraction_Pattern{});
  why.clear();
  if (per_bank) per_bank->clear();
  int n = 7;
  try {
    PF::Read_Multiple_Patterns(path, banks, n, std::string("ISIS"));
  } catch (const std::exception& e) {
    PF::ERR_Patt = true;
    PF::ERR_Patt_Mess = e.what();
  }
  const std::string name = platform::file_name_part(path);
  if (PF::ERR_Patt) {
    banks.clear();
    why.push_back("ERROR in file: " + name + "\r" + text::strip(PF::ERR_Patt_Mess));
    return false;
  }
  banks.resize(static_cast<std::size_t>(std::clamp(n, 0, 7)));
  // A bank that fails a check is left out (or kept with its message in
  // `per_bank`, blank for one that passes); the others are kept.
  std::vector<Diffraction_Pattern> kept;
  for (auto& b : banks) {
    std::string w;
    if (!(b.x_min < b.x_max)) w = "ERROR Opening file: " + name + "\rxmin value >= xmax value";
    else if (b.npts < 1) w = "ERROR in file: " + name + "\rnpts<1";
    else if (!(b.x[0] < b.x[static_cast<std::size_t>(b.npts - 1)])) w = "ERROR Opening file: " + name + "\rx(1)>=x(npts)";
    if (per_bank) {
      per_bank->push_back(w);
      kept.push_back(std::move(b));
    } else if (!w.empty()) {
      why.push_back(w);
    } else {
      kept.push_back(std::move(b));
    }
  }
  banks = std::move(kept);
  return true;
}

void Open_Data_Files(Plot_State& S, const std::string& name) {
  std::vector<std::string> names;
  if (text::strip(name).empty()) {
    if (!wkit::WSelectFile("Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;"
                           "*.gsa;*.gss;*.sim|",
                           wkit::SelectOption::MustExist | wkit::SelectOption::Multiple, names,
                           "Select data files to open"))
      return;
    // Loaded from the last name chosen to the first.
    std::reverse(names.begin(), names.end());
  } else {
    names.push_back(name);
  }
  if (names.empty()) return;
  // One format for the whole selection: from the extension of the last name chosen.
  int code = Data_Format_Of_Extension(platform::file_extension(names.front()));
  if (code == 0) code = Ask_Data_Format();
  if (code == 0) return;
  S.Data_Format_Code = code;
  const int before = S.nperfiles;
  for (const auto& n : names) {
    if (code == 14) {
      std::vector<Diffraction_Pattern> banks;
      std::vector<std::string> why, checks;
      Read_Data_Banks(n, banks, why, &checks);
      for (const auto& w : why) Error_Message(S, w);
      bool full = false;
      int kept = 0;
      // Bank by bank: the limit, then the bank's checks, then its x space.
      for (std::size_t i = 0; i < banks.size(); ++i) {
        auto& b = banks[i];
        if (S.nperfiles + 1 > MaxProfiles) {
          Error_Message(S, "The maximum number of profiles has been attained!");
          full = true;
          break;
        }
        if (!checks[i].empty()) {
          Error_Message(S, checks[i]);
          continue;
        }
        PRF_Reflections refl;
        refl.File_Name = platform::file_name_part(n);
        refl.Directory = platform::folder_part(n);
        if (refl.Directory.empty() || refl.Directory[0] != '/')
          refl.Directory = platform::current_directory() + "/" + refl.Directory;
        while (refl.Directory.size() > 1 && refl.Directory.back() == '/') refl.Directory.pop_back();
        refl.Kind = "DATA";
        refl.Instrument_Name = text::rtrim(Data_Format_Words()[13]);
        refl.Num_Phases = 1;
        // Each bank checked against the others' space: a refused one goes alone.
        if (Append_Profile(S, std::move(b), std::move(refl)) && Accept_New_Profiles(S, 1)) ++kept;
      }
      if (kept > 0) Add_Recent_File(S, n);
      if (full) break;
      continue;
    }
    if (S.nperfiles + 1 > MaxProfiles) {
      Error_Message(S, "The maximum number of profiles has been attained!");
      break;
    }
    if (!load_one(S, n, code)) return;
  }
  S.Uniform_Profiles = before == 0 && S.nperfiles >= 2;
}

void Open_Command_Line_File(Plot_State& S) {
  const std::string& name = S.Command_Line_File;
  if (text::strip(name).empty()) return;
  platform::change_directory(S.Config.Start_Directory);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    Info_Box(S, "Cardomex-2006", "ERROR: Unkown Data File format");
    return;
  }
  const std::string ext = text::lower(name.substr(dot + 1, 6));
  if (ext == "prf" || ext == "xrf") {
    bool error = false;
    std::string message;
    Open_Prf_File(S, name, error, message);
    if (error && text::strip(message) != "Cancelled") Error_Message(S, message);
    Plot_ReMake(S);
  } else if (ext == "dat" || ext == "xys" || ext == "xy" || ext == "uxd" || ext == "xrdml" || ext == "csv" ||
             ext == "xye" || ext == "udf") {
    Open_Data_Files(S, name);
    Plot_ReMake(S);
  }
  // Any other extension: nothing is loaded.
}

}  // namespace cardomex

namespace cardomex {

namespace {

// The keywords in any case; the title keeps the case it is written in.
bool header_line(const std::string& line, std::string& title) {
  const std::string t = text::ltrim(line);
  if (t.empty()) return false;
  if (t[0] == '!' || t[0] == '#') return true;
  const std::string u = text::upper(t);
  if (u.rfind("COMMENT", 0) == 0) {
    title = t.size() > 8 ? t.substr(8, 50) : std::string();
    return true;
  }
  if (u.rfind("TITLE", 0) == 0) {
    title = t.size() > 6 ? t.substr(6, 50) : std::string();
    return true;
  }
  return false;
}

}  // namespace

bool Read_Buffer_File(const std::string& path, std::vector<std::string>& files, std::string& title, bool& has_title) {
  files.clear();
  has_title = false;
  PF::Pattern_Unit unit;
  if (!unit.open(path)) return false;
  const std::string dir = platform::folder_part(path);
  std::string line;
  bool header = true;
  while (unit.read(line)) {
    line = plot_files::file_text(text::rtrim(line.substr(0, std::min<std::size_t>(line.size(), 256))));
    std::string t;
    if (header && header_line(line, t)) {
      const std::string u = text::upper(text::ltrim(line));
      if (u.rfind("COMMENT", 0) == 0 || u.rfind("TITLE", 0) == 0) {
        title = text::rtrim(t);
        has_title = true;
      }
      continue;
    }
    header = false;
    if (text::strip(line).empty()) break;  // a blank line ends the list
#ifdef _WIN32
    const auto sep = line.find_last_of("\\/");  // the platform's separator, and '/' that its calls accept
#else
    const auto sep = line.find_last_of('/');
#endif
    // A bare name (or one after a lone leading separator) lies beside the buffer file.
    if (sep == std::string::npos) files.push_back(dir + line);
    else if (sep == 0) files.push_back(dir + line.substr(1));
    else files.push_back(line);
  }
  return true;
}

void Load_Buffer_File(Plot_State& S, const std::string& name) {
  std::string path = text::rtrim(name);
  if (path.empty() && !wkit::WSelectFile("Buffer Data File (*.buf)|*.buf|", wkit::SelectOption::MustExist, path,
                                         "Load Buffer Data File"))
    return;
  if (!platform::file_exists(path) &&
      wkit::WMessageBox(wkit::BoxButtons::OkCancel, wkit::BoxIcon::Exclamation, 1, "File doesn't exist...",
                        "File doesn't exist") == 2)
    return;
  Add_Recent_File(S, path);
  const int code = Ask_Data_Format();
  if (code == 0) return;
  S.Data_Format_Code = code;
  std::vector<std::string> files;
  std::string title;
  bool has_title = false;
  if (!Read_Buffer_File(path, files, title, has_title)) {
    Error_Message(S, "Unable to read buffer file ");
    return;
  }
  if (has_title) S.Prefs.G2D_TitleMulti = title;
  const int before = S.nperfiles;
  for (const auto& f : files) {
    if (S.nperfiles >= MaxProfiles) {
      Error_Message(S, "The maximum number of profiles has been attained!");
      return;  // the series flag is left as it was
    }
    std::printf(" Reading file: %s\n", text::rtrim(f).c_str());
    Diffraction_Pattern pat;
    std::string why;
    if (!Read_Data_File(f, code, pat, why)) {
      // The files of this buffer are given up; the profiles loaded before stay.
      // one header: the name as listed, then the reader's own words
      Error_Message(S, "ERROR Opening file: " + text::rtrim(f) + "\r" + why.substr(why.find('\r') + 1));
      S.ProfilePat.resize(static_cast<std::size_t>(before));
      S.ProfilePRF.resize(static_cast<std::size_t>(before));
      S.Selection_Marks.resize(static_cast<std::size_t>(before));
      S.nperfiles = before;
      S.Uniform_Profiles = false;
      return;
    }
    const auto comm = pat.title.find("COMM");
    if (comm != std::string::npos) pat.title = pat.title.substr(comm + 4);
    PRF_Reflections refl;
    refl.File_Name = platform::file_name_part(f);
    refl.Directory = platform::folder_part(f);
    while (refl.Directory.size() > 1 && refl.Directory.back() == '/') refl.Directory.pop_back();
    refl.Kind = "DATA";
    refl.Num_Phases = 1;
    if (!Append_Profile(S, std::move(pat), std::move(refl))) break;
    // A profile that does not fit the others' space goes alone; loading goes on.
    Accept_New_Profiles(S, 1);
  }
  S.Uniform_Profiles = before == 0 && S.nperfiles >= 2;
}

std::string Buffer_File_Text(const Plot_State& S) {
  std::string body;
  for (int i = 0; i < S.nperfiles; ++i) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(i)];
    if (text::strip(r.Kind) != "DATA") continue;
    const std::string dir = text::rtrim(r.Directory);
    body += (dir.empty() ? std::string() : dir + S.Config.Path_Separator) + text::rtrim(r.File_Name) + "\n";
  }
  return body;
}

void Save_Buffer_File(Plot_State& S) {
  std::string path;
  if (!wkit::WSelectFile("Buffer Data File (*.buf)|*.buf|", wkit::SelectOption::Save, path, "Save Buffer Data File"))
    return;
  path = text::rtrim(path);
  if (path.empty()) return;
  if (platform::file_extension(path).empty()) path += ".buf";
  if (platform::file_exists(path) &&
      wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Stop, 2, "The file exist,\nDo you want overwrite it?",
                        "Over Write BUF file?") != 1)
    return;
  if (!plot_files::replace_text_file(path, Buffer_File_Text(S))) Error_Message(S, "Unable to write buffer file!");
}

}  // namespace cardomex
