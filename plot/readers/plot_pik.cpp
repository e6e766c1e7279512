// The peak-fit control file: reader of both kinds, time-of-flight writer.
#include "plot/readers/plot_pik.h"

#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::Target;

// Reads a peak-fit control file into a parameter set and writes the time-of-flight kind back as
// text. Read_Pik_File takes lines strictly in file order from one stream: title, heading, control
// values, then the lists whose lengths the control line gave, so a step moved or left out shifts
// everything after it. The heading fixes P.Tof, and P.Tof decides which lines and how many values
// follow. For writing, Write_TOF_Pik_File finds a free name and Tof_Pik_Text builds the contents.
class Pik_Lines {
 public:
  explicit Pik_Lines(std::ifstream& in) : in_(in) {}
  bool data(std::string& line) {
    bool found = false;
    Read_Data_Line(in_, line, found);
    return found;
  }
  // Unlike data(), this keeps comment and blank lines: the heading may itself start with "!", and
  // skipping it would take the control values for the heading.
  bool raw(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = plot_files::file_text(line);
    return true;
  }

 private:
  std::ifstream& in_;
};

// Both tests matter: a line with fewer values than targets is refused even when the read itself
// reports no error.
bool values(const std::string& line, const std::vector<Target>& t) {
  const auto r = fortran_io::read_list(line, t);
  return r.status == 0 && r.count == static_cast<int>(t.size());
}

}  // namespace

void Read_Data_Line(std::istream& in, std::string& line, bool& found) {
  found = false;
  std::string l;
  while (std::getline(in, l)) {
    // The file is opened in binary, so a CR before the line feed is still there and must go.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const std::string t = text::ltrim(l.substr(0, std::min<std::size_t>(l.size(), 150)));
    if (!t.empty() && t[0] == '!') continue;
    line = t;
    found = true;
    return;
  }
}

bool Read_Pik_File(const std::string& name, Peak_Fit_Parameters& P, std::string& message) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    message = "ERROR opening the file: " + name;
    return false;
  }
  Pik_Lines L(in);
  std::string line;
  if (!L.data(line)) {
    message = "  => Error in pik input file at reading TITLE !";
    return false;
  }
  P.Pik_Title = text::rtrim(line);
  std::string heading;
  const char* header = " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ";
  if (!L.raw(heading)) {
    message = header;
    return false;
  }
  // The heading's wording picks the kind, case included: with "Ang_init" in it the file is
  // constant wavelength, with anything else time of flight.
  P.Tof = heading.find("Ang_init") == std::string::npos;
  int constr = 0;
  // Constr is a bool in P, so its number is read into the local integer constr first.
  if (!L.data(line) || !values(line, {&P.Ang_init, &P.Ang_fin, &P.Nbac, &P.Npeak, &P.Ncyc, &P.Inst, &P.Jobt, &P.Cont,
                                      &P.Weight, &P.Corr, &constr, &P.Percent})) {
    message = header;
    return false;
  }
  // A Corr of 0 or less becomes 50; 1 and above stay as given.
  if (P.Corr < 1) P.Corr = 50;
  if (constr != 0) P.Constr = true;
  const bool w = L.data(line);
  if (!w || !(P.Tof ? values(line, {&P.d2tof}) : values(line, {&P.Lambda1, &P.Lambda2}))) {
    message = " => Error at reading: Lambda1,Lambda2 or d2tof ! ";
    return false;
  }
  // Both counts are checked before they size the lists below: a negative one would turn into a
  // huge size_t. 120 background points pass, 121 do not.
  if (P.Nbac > Max_Bac_Points || P.Nbac < 0) {
    message = " => Error: too many background parameters ! ";
    return false;
  }
  if (P.Npeak > Max_Fit_Peaks || P.Npeak < 0) {
    message = " => Error: too many peaks (at most 300) ! ";
    return false;
  }
  // Holds line by reference, so the message shows the line that failed; at the end of the file
  // that is the last line read, since Read_Data_Line leaves it unchanged.
  auto fail = [&](const std::string& what) {
    message = what + text::rtrim(line);
    return false;
  };
  if (!P.Tof) {
    if (!L.data(line) || !values(line, {&P.Ka_Ratio, &P.Ka_Ratio_Flag})) return fail(" => Error at reading Ka2/Ka1 ratio: ");
    if (!L.data(line) || !values(line, {&P.S_L, &P.Asym_Flags[0]})) return fail(" => Error at reading asymmetry parameter: ");
    if (!L.data(line) || !values(line, {&P.D_L, &P.Asym_Flags[1]})) return fail(" => Error at reading asymmetry parameter: ");
  }
  for (int k = 0; k < 6; ++k)
    if (!L.data(line) || !values(line, {&P.Glb_Par[static_cast<std::size_t>(k)], &P.Glb_Flags[static_cast<std::size_t>(k)]}))
      return fail(" => Error at reading global parameter: ");
  P.Bac_Points.assign(static_cast<std::size_t>(P.Nbac), {0, 0});
  P.Bac_Flags.assign(static_cast<std::size_t>(P.Nbac), 0);
  for (std::size_t k = 0; k < P.Bac_Points.size(); ++k)
    if (!L.data(line) || !values(line, {&P.Bac_Points[k][0], &P.Bac_Points[k][1], &P.Bac_Flags[k]}))
      return fail(" => Error at reading background parameter: ");
  // The background can only widen the range: with a first point at 8 and Ang_init 10, Ang_init
  // becomes 8. Only the first and last points are looked at, so they are expected in ascending
  // position.
  if (P.Nbac >= 1) {
    P.Ang_init = std::min(P.Bac_Points.front()[0], P.Ang_init);
    P.Ang_fin = std::max(P.Bac_Points.back()[0], P.Ang_fin);
  }
  P.Fit_Peaks.assign(static_cast<std::size_t>(P.Npeak), Pik_Peak{});
  for (auto& p : P.Fit_Peaks) {
    auto& f = p.Flags;
    // A time-of-flight peak has 12 values, a constant-wavelength one 8: there the alpha and beta
    // shifts and the last two flags keep the zeros of Pik_Peak.
    const bool ok = L.data(line) &&
                    (P.Tof ? values(line, {&p.Position, &p.Intensity, &p.Shift_Sigma, &p.Shift_Alpha, &p.Shift_Beta,
                                           &p.Shift_Eta, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]})
                           : values(line, {&p.Position, &p.Intensity, &p.Shift_Sigma, &p.Shift_Eta, &f[0], &f[1],
                                           &f[2], &f[3]}));
    if (!ok) return fail(" => Error at reading peak parameter: ");
    p.Active = 1;
  }
  P.Pik_Read = true;
  return true;
}

// The library lays out the text from the two structures filled here. The Chi2 line added at the
// end starts with "!", so Read_Data_Line skips it when the file is read again.
std::string Tof_Pik_Text(const Peak_Fit_Parameters& P, double chi2, const std::string& title) {
  TELK_Peak_Fitting::TOF_Fit_Setup s;
  s.Tof_init = P.Ang_init, s.Tof_fin = P.Ang_fin, s.d2tof = P.d2tof;
  s.Glb_Par = P.Glb_Par, s.Glb_Flags = P.Glb_Flags;
  s.Bac_Points = P.Bac_Points, s.Bac_Flags = P.Bac_Flags;
  for (const auto& p : P.Fit_Peaks)
    s.Peaks.push_back({p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta, p.Active, p.Flags});
  TELK_Peak_Fitting::TOF_Pik_Control k;
  k.Title = title, k.Ncyc = P.Ncyc, k.Weight = P.Weight, k.Corr = P.Corr, k.Constr = P.Constr ? 1 : 0;
  k.Percent = P.Percent;
  return TELK_Peak_Fitting::TOF_Pik_Text(s, k, false) + "!  Chi2 = " + fortran_io::write_G(chi2, 14, 6) + "\n";
}

bool Write_TOF_Pik_File(const Peak_Fit_Parameters& P, double chi2, const std::string& data_file,
                        const std::string& title, std::string& written, std::string& message) {
  const std::string name = text::rtrim(data_file);
  const auto dot = name.find_last_of('.');
  const auto sep = name.find_last_of('/');
  // A dot counts as the start of an extension only after the last slash: "a/run.dat" gives
  // "a/run", while "a.b/run" stays whole.
  const bool cut = dot != std::string::npos && dot > 0 && (sep == std::string::npos || dot > sep);
  const std::string base = cut ? name.substr(0, dot) : name;
  written = base + ".pik";
  // Each pass tests the name made by the pass before, so base_99.pik is still tried; only when it
  // exists too does k reach 100 and the search give up.
  for (int k = 1; platform::file_exists(written); ++k) {
    if (k > 99) {
      message = "All the names " + base + "_01.pik to " + base + "_99.pik are taken";
      return false;
    }
    written = base + "_" + (k < 10 ? "0" : "") + std::to_string(k) + ".pik";
  }
  std::string why;
  if (!plot_files::replace_text_file(written, Tof_Pik_Text(P, chi2, title), &why)) {
    message = "Unable to write " + written + ": " + why;
    return false;
  }
  return true;
}

}  // namespace cardomex
