// Reading the input file and writing the head of the results file.
#include <cmath>
#include <fstream>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "tools/habrinel/habrinel.h"

namespace habrinel_var {
namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// Data lines after the title: leading blanks removed, "!" lines skipped.
struct Lines {
  std::ifstream in;
  // Counts physical lines, skipped "!" lines included, so that error messages name the line an
  // editor shows. The title is read without get_texte, so input_data sets this to 1 by hand.
  int number = 0;
  // Returns false just at the end of the stream. A blank line is not skipped: it comes back as an
  // empty string with true, and so takes the place of a data line.
  bool get_texte(std::string& text) {
    std::string line;
    while (std::getline(in, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The cut to 120 characters comes before the leading blanks are removed, so those blanks
      // count towards the limit and anything beyond column 120 is dropped without a message.
      if (line.size() > 120) line.resize(120);
      const auto p = line.find_first_not_of(" \t");
      text = p == std::string::npos ? std::string() : line.substr(p);
      if (!text.empty() && text[0] == '!') continue;
      return true;
    }
    return false;
  }
};

std::string where(const std::string& file, int line) { return file + ", line " + std::to_string(line) + ": "; }

// Indexes tt_obs, Sobs and Serr up to NOBS, so it has to run after the observation loop of
// input_data has filled them and Rexp has been summed.
void write_head(const Run& r, std::ostream& out) {
  const std::string stars = "   " + std::string(45, '*');
  std::string mid = stars;
  // `stars` is 3 blanks and 45 stars, positions 0 to 47. Blanking 43 characters from position 4
  // leaves one star at 3 and one at 47; the 16-character name then covers 16 to 31. A name of
  // another length must change the count 16 too, or the right-hand star moves.
  mid.replace(4, 43, std::string(43, ' '));
  mid.replace(16, 16, "PROGRAM HABRINEL");
  out << "\n\n" << stars << '\n' << mid << '\n' << stars << '\n';
  out << "    Super-cells and propagation vectors from satellite peaks\n";
  out << "    Telkora crystallographic suite\n";
  out << "\n => Title: " << r.title << '\n';
  out << " => NO. of observations:" << write_I(r.NOBS, 5) << '\n';
  if (r.Idat == 1)
    out << " => Angular tolerance (degrees 2theta):" << write_F(r.TOL, 8, 4) << '\n';
  else
    out << " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):" << write_F(r.Serr.empty() ? 0 : r.Serr[0], 8, 6)
        << '\n';
  const auto& c = r.cell;
  out << " => Cell parameters & Lambda:\n";
  out << "              a=" << write_F(c[0], 10, 4) << "    b=" << write_F(c[1], 10, 4) << "      c=" << write_F(c[2], 10, 4)
      << '\n';
  out << "          alpha=" << write_F(c[3], 10, 4) << " beta=" << write_F(c[4], 10, 4) << "  gamma=" << write_F(c[5], 10, 4)
      << '\n';
  out << "     Wavelength=" << write_F(r.Wavelength, 8, 5) << "\n\n";
  out << "\n => Number of solutions to be retained: " << write_I(r.Nsol, 2) << '\n';
  out << " => Input superstructure reflections:\n\n    2*Theta      Dstar      Error\n";
  for (int i = 0; i < r.NOBS; ++i)
    out << "     " << write_F(r.tt_obs[i], 6, 2) << "     " << write_F(r.Sobs[i], 6, 4) << "     " << write_F(r.Serr[i], 6, 4)
        << write_I(i + 1, 5) << '\n';
  out << "\n => The R_factor used below is defined as:\n";
  out << "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d\n";
  out << "    (where the sum is extended to" << write_I(r.NOBS, 3) << " terms)\n";
  out << " => The expected maximum R-factor for a solution is: " << write_F(r.Rexp, 6, 4) << '\n';
}

void write_supercell_head(const Run& r, std::ostream& out) {
  out << "\n => Maximum cell:" << write_I(r.IaMax, 2) << "a x" << write_I(r.IbMax, 2) << "b x" << write_I(r.IcMax, 2) << "c\n";
  out << "\n => The Figure of Merit is defined as:  \n    F.O.M.  = 100/(R_factor x NRef)\n"
      << "    (where NRef is the total number of generated reflections)\n\n";
}

void write_lattice(const Run& r, std::ostream& out) {
  out << "\n => Lattice = " << write_I(r.Lattice_Type, 2) << " => Harmonic index = " << write_I(r.Harmonics, 2) << '\n';
  static const char* names[] = {" => Primitive lattice", " => Rhombohedral lattice on hexagonal indices",
                                " => F-Centered lattice", " => I-Centered lattice", " => C-Centered lattice"};
  // A type outside 1 to 5 gets no name line, which keeps the index inside the table; parents()
  // treats such a type like 1 and keeps every point.
  if (r.Lattice_Type >= 1 && r.Lattice_Type <= 5) out << names[r.Lattice_Type - 1] << '\n';
}

void write_ranges(const Run& r, std::ostream& out) {
  out << "\n => Propagation vector to be searched between:\n";
  out << "     (Kxmin, Kxmax) =  (" << write_F(r.Kxmin, 8, 4) << write_F(r.Kxmax, 8, 4) << ")\n";
  out << "     (Kymin, Kymax) =  (" << write_F(r.Kymin, 8, 4) << write_F(r.Kymax, 8, 4) << ")\n";
  out << "     (Kzmin, Kzmax) =  (" << write_F(r.Kzmin, 8, 4) << write_F(r.Kzmax, 8, 4) << ")\n\n";
}

void write_conditions(const Run& r, std::ostream& out) {
  // The conditions are separate flags, so one run can print several of these lines. The range 1 to
  // 3 is the same one auto_grid tests before it freezes the other two axes.
  if (r.axe >= 1 && r.axe <= 3) {
    static const char* ax[] = {"A*", "B*", "C*"};
    out << "\n => Propagation vector : // " << ax[r.axe - 1] << '\n';
  }
  if (r.x_eq_y == 1) out << "\n => Propagation vector : Components X & Y equal\n";
  if (r.y_eq_z == 1) out << "\n => Propagation vector : Components Y & Z equal\n";
  if (r.x_eq_z == 1) out << "\n => Propagation vector : Components X & Z equal\n";
  if (r.x_0 == 1) out << "\n => Propagation vector : Component X zero \n";
  if (r.y_0 == 1) out << "\n => Propagation vector : Component Y zero \n";
  if (r.z_0 == 1) out << "\n => Propagation vector : Component Z zero \n";
}

// One line of values that must all be there.
bool read_all(Lines& in, const std::vector<fortran_io::Target>& t, const std::string& file, const char* missing,
              const char* what, std::string& error) {
  std::string text;
  // The two failures are reported differently: at the end of the file the caller's `missing` text
  // is passed on as it stands, while a line that does not parse is named by file, line number and
  // `what`.
  if (!in.get_texte(text)) {
    error = missing;
    return false;
  }
  if (fortran_io::read_list(text, t).status != 0) {
    error = where(file, in.number) + "cannot read " + what;
    return false;
  }
  return true;
}

}  // namespace

// Reads strictly in file order: title, counts, cell, NOBS observations, then the lines of the
// chosen search. The head goes to `out` once the observations are known, and the Kvt 1 branch
// writes as it reads, so a late failure leaves part of the text in `out`.
bool input_data(Run& r, const std::string& file, std::ostream& out, const Window& w, std::string& error) {
  Lines in;
  in.in.open(file);
  if (!in.in) {
    error = " => Warning! ... File: " + file + " not found! ... press <enter> to close";
    return false;
  }
  // Read directly rather than through get_texte, so a title that starts with blanks or "!" is kept
  // as typed.
  if (!std::getline(in.in, r.title)) {
    error = where(file, 1) + "the file is empty (no title line)";
    return false;
  }
  in.number = 1;
  if (!r.title.empty() && r.title.back() == '\r') r.title.pop_back();
  if (r.title.size() > 80) r.title.resize(80);
  std::string text;
  if (!in.get_texte(text)) {
    error = " => Error reading NOBS, Nsol, Idat, Ind & Kvt ... press <enter> to close";
    return false;
  }
  fortran_io::read_list(text, {&r.NOBS, &r.TOL, &r.Nsol, &r.Idat, &r.Ind, &r.Kvt});
  if (r.NOBS > 40) {
    error = " => Too many lines!, the maximum is: 40   ... press <enter> to close";
    return false;
  }
  const std::string l1 = where(file, in.number);
  // These returns use the comma operator: the message is assigned to `error` first, and the value
  // returned is the false after the comma.
  if (r.NOBS < 1) return error = l1 + "NOBS must be at least 1", false;
  // Written as a negated comparison so that a NaN, for which every comparison is false, is refused
  // as well. The cell, wavelength and observation checks use the same form.
  if (!(r.TOL > 0)) return error = l1 + "TOL must be positive", false;
  if (r.Idat != 1 && r.Idat != 2) return error = l1 + "Idat must be 1 (2theta) or 2 (d*)", false;
  if (!in.get_texte(text)) {
    error = " => Error reading cell parameters & Wavelength... press <enter> to close";
    return false;
  }
  fortran_io::read_list(text, {&r.cell[0], &r.cell[1], &r.cell[2], &r.cell[3], &r.cell[4], &r.cell[5], &r.Wavelength});
  for (int i = 0; i < 6; ++i)
    if (!(r.cell[i] > 0) || (i >= 3 && !(r.cell[i] < 180)))
      return error = where(file, in.number) + "the cell parameters are not a cell", false;
  if (!(r.Wavelength > 0)) return error = where(file, in.number) + "the wavelength must be positive", false;

  const float rad = 0.017453292f;
  for (int i = 0; i < r.NOBS; ++i) {
    if (!in.get_texte(text)) {
      error = " => Error reading list of input data (2theta/ d*)... press <enter> to close";
      return false;
    }
    float v = 0;
    fortran_io::read_list(text, {&v});
    // For d* input, Wavelength/2 * d* is sin(theta) and must not exceed 1, or the asin below has
    // no value. With a wavelength of 1.5 the largest d* accepted is about 1.3333.
    if (!(v > 0) || (r.Idat == 1 && !(v < 180)) || (r.Idat == 2 && !(r.Wavelength * 0.5f * v <= 1)))
      return error = where(file, in.number) + "the observation is not a peak position", false;
    if (r.Idat == 1) {
      const float th = v * 0.5f * rad;
      const float ct = std::cos(th);
      r.tt_obs.push_back(v);
      r.Sobs.push_back(2 * std::sin(th) / r.Wavelength);
      // The derivative of 2 sin(theta)/Wavelength turns the 2theta tolerance into one in 1/d; the
      // factor 2 cancels because theta moves by half of 2theta. For 2theta 60, wavelength 1.5 and
      // TOL 0.05, Sobs is 0.6667 and Serr is 0.01745 * 0.05 * 0.866 / 1.5 = 0.000504.
      r.Serr.push_back(rad * r.TOL * ct / r.Wavelength);
    } else {
      r.Sobs.push_back(v);
      r.Serr.push_back(r.TOL);
      r.tt_obs.push_back(2 * std::asin(r.Wavelength * 0.5f * v) * 57.29578f);
    }
  }
  // Sum of the relative errors in percent, the R-factor reached when each peak is off by its full
  // tolerance. Two peaks at 0.5 and 0.25 with errors of 0.001 give 0.002 + 0.004, so 0.6. Since
  // qorvex accepts no peak beyond its tolerance, an R_admis clearly above this value filters
  // nothing there.
  r.Rexp = 0;
  for (int i = 0; i < r.NOBS; ++i) r.Rexp += r.Serr[i] / r.Sobs[i];
  r.Rexp *= 100;

  if (r.Kvt == 0) {
    if (!in.get_texte(text)) {
      error = " => IaMax, IbMax & IcMax... press <enter> to close";
      return false;
    }
    fortran_io::read_list(text, {&r.IaMax, &r.IbMax, &r.IcMax});
    // The trial line and the line of half-widths after it are optional. If either cannot be read
    // the run goes on with one trial, and cell_min and cell_max keep their previous values.
    r.NTRIALS = 1;
    if (in.get_texte(text) && fortran_io::read_list(text, {&r.NTRIALS, &r.CSYSTEM}).status == 0) {
      std::array<float, 6> d{};
      if (in.get_texte(text) &&
          fortran_io::read_list(text, {&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]}).status == 0) {
        for (int i = 0; i < 6; ++i) {
          // `d` holds half-widths around the input cell: a = 5.0 with d = 0.1 gives the range 4.9
          // to 5.1.
          r.cell_min[i] = r.cell[i] - d[i];
          r.cell_max[i] = r.cell[i] + d[i];
        }
      } else {
        r.NTRIALS = 1;
      }
    } else {
      r.NTRIALS = 1;
    }
  }
  write_head(r, out);
  w.mess("");
  w.mess(" => The expected maximum R-factor for a solution is: " + write_F(r.Rexp, 6, 4));
  if (r.Kvt == 0) write_supercell_head(r, out);
  if (r.Kvt == 1) {
    if (!read_all(in, {&r.Lattice_Type, &r.Harmonics}, file, " => Error reading lattice and harmonic index... press <enter> to close",
                  "Lattice_Type and Harmonics", error))
      return false;
    write_lattice(r, out);
    // The flags stand in the file in this mixed order. They are all integers, so a swapped pair
    // would still be read without an error and restrict the wrong components.
    if (!read_all(in, {&r.axe, &r.x_eq_y, &r.z_0, &r.y_eq_z, &r.x_0, &r.x_eq_z, &r.y_0, &r.Conditions}, file,
                  " => Error reading conditions on k-vector search... press <enter> to close", "the eight k-vector conditions", error))
      return false;
    // With Conditions 0 the ranges stay as they are in Run, 0 to 1 by default, and qorvex works
    // out its own divisions.
    if (r.Conditions != 0) {
      if (!read_all(in, {&r.Kxmin, &r.Kxmax, &r.Kymin, &r.Kymax, &r.Kzmin, &r.Kzmax}, file,
                    " => Error reading k-vector ranges... press <enter> to close", "the six k-vector range ends", error))
        return false;
      if (!read_all(in, {&r.ndiv_a, &r.ndiv_b, &r.ndiv_c}, file,
                    " => Error reading number of divisions of k-vector ranges... press <enter> to close", "the three divisions", error))
        return false;
      const float span[3] = {r.Kxmax - r.Kxmin, r.Kymax - r.Kymin, r.Kzmax - r.Kzmin};
      const int nd[3] = {r.ndiv_a, r.ndiv_b, r.ndiv_c};
      // Grid::at divides by the divisions of an axis that is scanned, so these must be at least 1.
      // A range such as 0.5 to 0.5 is a fixed component and may have 0. The limit 0.000001 has to
      // agree with the one in qorvex.
      for (int i = 0; i < 3; ++i)
        if (span[i] >= 0.000001f && nd[i] < 1)
          return error = where(file, in.number) + "a range needs at least one division", false;
      write_ranges(r, out);
    }
    write_conditions(r, out);
    if (!read_all(in, {&r.R_admis}, file, " => Error reading R-max to output solutions... press <enter> to close", "R_admis", error))
      return false;
  }
  for (const char* l : {"", " => Writing partial results ...", ""}) {
    out << l << '\n';
    w.mess(l);
  }
  r.Smax = 0;
  // The margin of ten errors is added per peak before taking the maximum, because a slightly
  // smaller Sobs with a larger Serr can reach further. qorvex does not use this value; it derives
  // its own bound.
  for (int i = 0; i < r.NOBS; ++i) r.Smax = std::max(r.Smax, r.Sobs[i] + 10 * r.Serr[i]);
  return true;
}

}  // namespace habrinel_var
