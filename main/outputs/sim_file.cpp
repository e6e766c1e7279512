#include "main/outputs/sim_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <sstream>

#include "lib/maths/random/random_deviates.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Final_Outputs {

namespace fio = fortran_io;

std::vector<int> Poisson_Counts(const std::vector<float>& y, int n) {
  std::vector<int> c(static_cast<std::size_t>(std::max(0, std::min<int>(n, static_cast<int>(y.size())))), 0);
  for (std::size_t i = 0; i < c.size(); ++i)
    if (y[i] > 0.0f) TELK_Random_Deviates::random_Poisson(y[i], c[i]);
  return c;
}

std::string Sim_File_Text(const Run_Model::Control_File_Model& m, int n, const std::vector<int>& counts) {
  const auto& p = m.Pattern(n);
  const int npt = static_cast<int>(counts.size());
  std::ostringstream o;
  std::string title = text::rtrim(m.Title);
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  const float x0 = npt > 0 ? p.TXV[0] : p.Thmin, x1 = npt > 0 ? p.TXV[static_cast<std::size_t>(npt - 1)] : p.Thmax;
  o << fio::write_F(x0, 16, 6) << fio::write_F(p.Step, 16, 6) << fio::write_F(x1, 16, 6) << "  " << title << '\n';
  std::string l;
  for (int i = 1; i <= npt; ++i) {
    l += fio::write_I(counts[static_cast<std::size_t>(i - 1)], 10);
    if (i % 8 == 0 || i == npt) o << l << '\n', l.clear();
  }
  return o.str();
}

bool Write_Sim_File(const Run_Model::Control_File_Model& m, int n, const std::string& name, std::string& why) {
  const auto& p = m.Pattern(n);
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  const std::array<int, 4> seeds{static_cast<int>(now & 0x7fffffff), static_cast<int>((now >> 31) & 0x7fffffff),
                                 static_cast<int>((now >> 13) & 0x7fffffff) | 1, 12345};
  TELK_Random_Deviates::set_random_seeds(seeds);
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min(p.Y.size(), p.TXV.size())));
  const std::string body = Sim_File_Text(m, n, Poisson_Counts(p.Y, npt));
  const int unit = 14;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << body;
  return fio::close_unit(unit, &why);
}

}  // namespace Final_Outputs
