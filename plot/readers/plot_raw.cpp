// Raw data files of a multidetector powder diffractometer: twelve descriptor
// lines, then the angle and the counts of every detector per step; one
// profile per detector.
#include <algorithm>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/shell/plot_state.h"

namespace cardomex {

namespace PF = TELK_Pattern_Files;

namespace {

// Turns one raw file into a profile per detector and adds them to the plot list.
// Open_Raw_Data_File settles the name and the efficiency choice, Read_Multidetector_File parses
// the whole file into two parallel vectors, and only then are the profiles appended and handed to
// Accept_New_Profiles. A file that cannot be read, or that would overfill the list, therefore
// leaves the list as it was.
std::vector<float> reals(const std::string& line) {
  // Room for one character and one separator per value: "1 2 3" has 5 characters and gets 4 slots.
  // The resize below drops the unused ones.
  std::vector<float> v(line.size() / 2 + 2);
  const auto r = fortran_io::read_list_reals(line, v);
  v.resize(static_cast<std::size_t>(std::max(0, r.count)));
  return v;
}

}  // namespace

// So "run.d70" gives 70, "run.d20" 20 and "run.dat" 50; the count fixes how many values the reader
// demands per line.
int Raw_Detector_Count(const std::string& name) {
  // ".d70" the second instrument, ".d20" the first one's old format,
  // anything else the first instrument (50 detectors); the last match wins.
  int code = 50;
  if (name.find(".d70") != std::string::npos) code = 70;
  if (name.find(".d20") != std::string::npos) code = 20;
  return code;
}

// The profiles are built only after the last line has been read, so a false return leaves both
// vectors empty. `first` serves only to number the titles.
bool Read_Multidetector_File(const std::string& name, int detectors, bool ignore_efficiency,
                             std::vector<Diffraction_Pattern>& pats, std::vector<PRF_Reflections>& refls, int first,
                             std::string& message) {
  pats.clear();
  refls.clear();
  if (!platform::file_exists(name)) {
    message = "ERROR 00: File not found";
    return false;
  }
  PF::Pattern_Unit unit;
  if (!unit.open(name)) {
    message = "Error open file";
    return false;
  }
  static const char* const what[12] = {"ERROR: Reading line #1",
                                       "ERROR: Reading line #2: wavelength",
                                       "ERROR: Reading line #3",
                                       "ERROR: Reading line #4:",
                                       "ERROR: Reading line #5: detectors shift",
                                       "ERROR: Reading line #6: alpha1 divergency",
                                       "ERROR: Reading line #7: monitor value",
                                       "ERROR: Reading line #8: omega",
                                       "ERROR: Reading line #9: sample temperature",
                                       "ERROR: Reading line #10: sample owner",
                                       "ERROR: Reading line #11",
                                       "ERROR: Reading line #12: descriptors"};
  const auto R = static_cast<std::size_t>(detectors);
  std::string line;
  float lambda = 0;
  bool have_lambda = false;
  std::vector<float> eff(R, 1.0f), shift(R, 0.0f);
  for (int l = 1; l <= 12; ++l) {
    // All twelve lines must be present, even those whose contents are not used; a file that ends
    // early reports the line it lacks.
    if (!unit.read(line)) {
      message = what[l - 1];
      return false;
    }
    line = line.substr(0, std::min<std::size_t>(line.size(), 575));
    if (l == 2) {
      const auto at = line.find("lambda :");
      if (at != std::string::npos) {
        // The number starts after the 8 characters of "lambda :". A second line without that label
        // is no error: have_lambda stays false and the profiles keep their default wavelengths.
        const auto v = reals(line.substr(at + 8));
        if (v.empty()) {
          message = what[1];
          return false;
        }
        lambda = v[0], have_lambda = true;
      }
    }
    if (l == 4 || l == 5) {
      const auto v = reals(line);
      if (v.size() < R) {  // fewer values than detectors: the line cannot be read
        message = what[l - 1];
        return false;
      }
      for (std::size_t d = 0; d < R; ++d) {
        // Efficiencies divide the counts later, so zero, negative and NaN values become 1, which
        // leaves the counts unchanged. The line must hold a value per detector even when
        // efficiencies are ignored.
        if (l == 4) eff[d] = ignore_efficiency || !(v[d] > 0) ? 1.0f : v[d];
        else shift[d] = v[d];
      }
    }
  }
  std::vector<float> angle;
  std::vector<std::vector<float>> counts(R);
  // l also advances over blank lines, so the error message gives the true line number in the file.
  for (int l = 13; unit.read(line); ++l) {
    if (text::strip(line).empty()) continue;
    const auto v = reals(line.substr(0, std::min<std::size_t>(line.size(), 575)));
    // One angle and R counts: 50 detectors need 51 values. Further values on the line are ignored.
    if (v.size() < R + 1) {
      message = "ERROR: Reading line #" + std::to_string(l) + ": " + std::to_string(v.size()) +
                " values, the angle and " + std::to_string(R) + " counts expected";
      return false;
    }
    angle.push_back(v[0]);
    for (std::size_t d = 0; d < R; ++d) counts[d].push_back(v[d + 1] / eff[d]);
  }
  const std::string file = platform::file_name_part(name);
  std::string dir = platform::folder_part(name);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  for (std::size_t d = 0; d < R; ++d) {
    Diffraction_Pattern p;
    // The number is the place in the plot list, not in the file: with 3 profiles loaded, first is
    // 4 and the first detector is titled No. 4.
    p.title = ("Detector No. " + fortran_io::write_I(first + static_cast<int>(d), 6) + " of " + name).substr(0, 180);
    p.scat_var = "2theta";
    if (have_lambda) p.wavelengths[0] = p.wavelengths[1] = lambda;
    p.npts = static_cast<int>(angle.size());
    p.x.resize(angle.size());
    // The detectors share the measured angles and differ by their shift: angle 10.0 with shift 0.5
    // gives x = 9.5.
    for (std::size_t i = 0; i < angle.size(); ++i) p.x[i] = angle[i] - shift[d];
    p.y = counts[d];
    p.sigma.assign(angle.size(), 0.0f);
    // A file with no step lines still succeeds, with empty profiles; min_element would then return
    // the end iterator, which must not be dereferenced.
    if (!p.x.empty()) {
      p.x_min = *std::min_element(p.x.begin(), p.x.end());
      p.x_max = *std::max_element(p.x.begin(), p.x.end());
      p.y_min = *std::min_element(p.y.begin(), p.y.end());
      p.y_max = *std::max_element(p.y.begin(), p.y.end());
    }
    PRF_Reflections r;
    r.File_Name = file;
    r.Directory = dir;
    r.Kind = "RAW";
    r.Num_Phases = 1;
    pats.push_back(std::move(p));
    refls.push_back(std::move(r));
  }
  return true;
}

void Open_Raw_Data_File(Plot_State& S, const std::string& given) {
  // A selector result ends in a double NUL; a NUL left inside separates
  // several chosen names.
  std::string name = given.substr(0, std::min<std::size_t>(given.size(), 250));
  const auto nul = name.find('\0');
  // The double NUL is cut only when it ends the name: "a.dat" plus two NULs has size 7 and its
  // first NUL at 5, and 5 + 2 = 7. Any NUL left after this means several names.
  if (nul != std::string::npos && nul + 2 == text::rtrim(name).size()) name.resize(nul);
  if (name.find('\0') != std::string::npos) {
    Error_Message(S, "Trying to select more than one file!");
    return;
  }
  if (!wkit::WDialogLoad(Raw_Dialog::Id)) return;
  wkit::WDialogPutRadioButton(S.Raw_Efficiency_Correction ? Raw_Dialog::Correct : Raw_Dialog::Do_Not_Correct);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  int on = Raw_Dialog::Do_Not_Correct;
  wkit::WDialogGetRadioButton(Raw_Dialog::Correct, on);
  wkit::WDialogUnload(Raw_Dialog::Id);
  // The choice is kept in S, where it presets the radio button the next time.
  S.Raw_Efficiency_Correction = on == Raw_Dialog::Correct;
  std::vector<Diffraction_Pattern> pats;
  std::vector<PRF_Reflections> refls;
  std::string message;
  // The reader takes the opposite sense, "ignore efficiency", hence the negation.
  if (!Read_Multidetector_File(name, Raw_Detector_Count(name), !S.Raw_Efficiency_Correction, pats, refls,
                               S.nperfiles + 1, message)) {
    Error_Message(S, text::rtrim(message));
    return;
  }
  // Tested for the whole batch before the first append, so a file is never loaded in part.
  if (S.nperfiles + static_cast<int>(pats.size()) > MaxProfiles) {
    Error_Message(S, "The maximum number of profiles has been attained!");
    return;
  }
  // Appending comes first because Accept_New_Profiles finds the new profiles by counting back from
  // the end of the list. The moved-from vectors keep their size, which the next call still uses.
  for (std::size_t d = 0; d < pats.size(); ++d) Append_Profile(S, std::move(pats[d]), std::move(refls[d]));
  Accept_New_Profiles(S, static_cast<int>(pats.size()));
}

}  // namespace cardomex
