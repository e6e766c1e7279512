// Pairs list, calculated G(r) file and profile file.
#include <ostream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using text::ltrim;
using text::rtrim;
using text::upper;

using fortran_io::write_F;
using fortran_io::write_I;


// Writes field at column col (1-based), overwriting what the line holds there.
void put(std::string& line, int col, const std::string& field) {
  // col is 1-based, so col 1 maps to index 0; a col below 1 would wrap to a huge index.
  const std::size_t c = static_cast<std::size_t>(col - 1);
  if (line.size() < c) line.resize(c, ' ');
  // Only the characters still present from c on are removed, but the whole field goes in, so a
  // field running past the end lengthens the line. Text beyond the field's last column stays.
  line.replace(c, std::min(field.size(), line.size() - c), field);
  if (line.size() < c + field.size()) line += field.substr(line.size() - c);
}

}  // namespace

void Write_Result_File(const std::string& path, const std::string& text, const std::string& what_more) {
  std::string error;
  // Stop_With_Message does not return, so a caller that gets control back knows the replacement
  // succeeded.
  if (!platform::replace_file(path, text, &error))
    Stop_With_Message("Error opening the file: " + path + what_more + (error.empty() ? "" : " (" + error + ")"));
}

// Pairs_PDF holds a single pair calculation, the last one, so ipat and iph must be the pattern and
// phase it was made for: kind k of the histogram is matched by position with label, scattering
// values and weight k of Pair_Kinds.
void Write_Pairs_File(Run& r, int ipat, int iph, const std::string& file) {
  const PDF_Model& m = r.M;
  const PDF_Phase& ph = m.Phase[static_cast<std::size_t>(iph)];
  const Pairs_PDF_Type& P = m.Pairs_PDF;
  const PDF_Pair_Kinds& pk = m.Pair_Kinds[static_cast<std::size_t>(ipat)][static_cast<std::size_t>(iph)];
  std::ostringstream o;
  o << "# List of generated pairs for given compound of formula: " << rtrim(ph.Formula) << '\n'
    << "# Number of different kind of pairs: " << write_I(P.N_Kinds, 5) << '\n'
    << "# Number of distances for each kind: \n";
  for (int k = 0; k < P.N_Kinds; ++k)
    o << write_I(P.Hist[static_cast<std::size_t>(k)].N_Dist, 8) << "      " << rtrim(pk.Labels[static_cast<std::size_t>(k)]) << '\n';
  for (int k = 0; k < P.N_Kinds; ++k) {
    const Pair_Hist& h = P.Hist[static_cast<std::size_t>(k)];
    o << "# Label      bi          bj           amp\n";
    // The label as a 20-character text, left-adjusted: the numbers keep its first 8.
    std::string line = "  " + text::fit(pk.Labels[static_cast<std::size_t>(k)], 20);
    // Two 12-wide numbers fill columns 11 to 34, over the tail of the 22-character line.
    put(line, 11, write_F(pk.Bscat[static_cast<std::size_t>(k)][0], 12, 6) + write_F(pk.Bscat[static_cast<std::size_t>(k)][1], 12, 6));
    // The blank takes column 35 and the weight columns 36 to 47.
    put(line, 35, " " + write_F(pk.Weights[static_cast<std::size_t>(k)], 12, 6));
    o << line << '\n' << "#   Num   Rij         fwhm        mult\n";
    // N_Dist sets the row count, not the vector sizes, so Dist, Fwhm and Mult need at least that
    // many entries. Numbering restarts at 1 for each kind.
    for (int j = 0; j < h.N_Dist; ++j)
      o << write_I(j + 1, 6) << write_F(h.Dist[static_cast<std::size_t>(j)], 12, 6)
        << write_F(h.Fwhm[static_cast<std::size_t>(j)], 12, 6) << ' ' << write_I(h.Mult[static_cast<std::size_t>(j)], 5) << '\n';
  }
  Write_Result_File(rtrim(file), o.str(), " ... Check if the file is already opened in another process!");
}

void Write_Gcalc_File(const PDF_Pattern& p, const std::string& file) {
  std::ostringstream o;
  o << "XYDATA\n"
    << "TITLE Calculated PDF(r) for '" << rtrim(p.Pdf_File) << "'\n"
    << "Scattering variable: Distance\n"
    << "# R           Gcalc(R)\n"
    << "NPOINTS: " << write_I(p.Npts, 6) << '\n'
    << "Legend_X    Distance\n"
    << "Legend_Y      G(R)\n";
  // R, Gcalc and Sigma must hold Npts values; with Npts 0 only the header is written.
  for (int i = 0; i < p.Npts; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    std::string line = "  " + write_F(p.R[e], 12, 5);
    // R fills columns 3 to 14 and this field starts at 13, so R keeps three decimals: 1.01000 is
    // left as 1.010.
    put(line, 13, write_F(p.Gcalc[e], 13, 6) + write_F(p.Sigma[e], 13, 6));
    o << line << '\n';
  }
  Write_Result_File(rtrim(file), o.str());
}

void Write_Prf_File(const Run& r, const PDF_Pattern& p, const std::string& name) {
  // The suffix is looked for anywhere in the name: "run" becomes "run.prf", while "run.prf" stays
  // as it is.
  const std::string file = name.find(".prf") != std::string::npos ? rtrim(name) : rtrim(name) + ".prf";
  std::ostringstream o;
  o << "Title: Observed-Calculated PDF(r) for " << rtrim(p.Pdf_File) << '\n'
    << "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n";
  // Every phase of the model is listed, whichever pattern is written.
  for (const auto& ph : r.M.Phase)
    o << "Pairs file for phase '" << rtrim(ph.Title) << "' : " << rtrim(ph.Pair_File) << '\n';
  o << "NPOINTS: " << write_I(p.Npts, 6) << '\n' << "Legend_X    Distance(Angstroms)\n" << "Legend_Y      G(R)\n";
  for (int i = 0; i < p.Npts; ++i) {
    const std::size_t e = static_cast<std::size_t>(i);
    std::string line = "  " + write_F(p.R[e], 10, 5);
    // R ends in column 12, where Gobs starts, so four of its five decimals remain.
    put(line, 12, write_F(p.Gobs[e], 12, 6) + write_F(p.Sigma[e], 12, 6) + write_F(p.Gcalc[e], 12, 6));
    o << line << '\n';
  }
  Write_Result_File(file, o.str());
}

}  // namespace Harvend
