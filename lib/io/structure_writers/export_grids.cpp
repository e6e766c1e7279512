// Export module: error state and the density-grid writers (VTK structured
// grid .vts, VESTA .pgrid/.ggrid), little-endian byte streams.
#include <algorithm>
#include <exception>
#include <functional>
#include <ostream>
#include <string>

#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/writers_detail.h"
#include "platform/os.h"

namespace TELK_Export {

// Writes density grids as binary files, either as a VTK structured grid or in the two VESTA
// layouts. Each writer counts the points, lets grid_ok refuse a grid that the array or the file's
// counters cannot hold, and then streams header and values through a Byte_Sink inside the callback
// given to platform::replace_file. The writers return nothing: a failure shows only in the error
// flag and its message, which this code sets but does not reset.
bool Err_Export = false;
std::string Err_Export_Mess;

namespace {

using TELK_Crystal_Metrics::Cell_Type;
using writers_detail::Byte_Sink;

void set_error(const std::string& msg) {
  Err_Export = true;
  Err_Export_Mess = msg.substr(0, 132);
}

// A negative or zero extent counts as no points. The 64-bit result matters for the product: 2000
// points on each axis make 8000000000, which an int could not hold.
std::int64_t extent(int n) { return n < 1 ? 0 : n; }

std::int64_t points_of(const std::array<int, 3>& n) { return extent(n[0]) * extent(n[1]) * extent(n[2]); }

// Checks shared by all grid writers; false (with the error set) refuses the grid.
bool grid_ok(std::size_t have, std::int64_t npts, std::int64_t max_points, const std::string& file) {
  if (npts > max_points) {
    set_error("Grid of " + std::to_string(npts) + " points exceeds the 32-bit counts of the file: " + file);
    return false;
  }
  // An array longer than the grid is accepted and its surplus ignored; a shorter one would be read
  // past its end by the writers.
  if (static_cast<std::int64_t>(have) < npts) {
    set_error("Grid array holds fewer values than " + std::to_string(npts) + " points: " + file);
    return false;
  }
  return true;
}

// The body's result, taken from the sink's finish(), tells replace_file whether the stream was
// written completely. An exception is caught here and ends in the same error message as a false
// result.
bool write_file(const std::string& file, const std::function<bool(std::ostream&)>& body) {
  std::string why;
  bool ok = false;
  try {
    ok = platform::replace_file(file, body, &why);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) set_error("Error opening the file: " + file);
  return ok;
}

// Shared by the single and double precision entry points; both store 32-bit reals, so doubles lose
// precision in the file.
template <class T>
void vesta(std::span<const T> Rho, const std::array<int, 3>& Ngrid, const Cell_Type& Cell, const std::string& Title,
           const std::string& Filename, const std::string& Gtype) {
  // The first letter of the type alone decides, in either case; an empty type gives the .ggrid
  // layout. The same choice is stored in the header, so extension and content agree.
  const bool p = !Gtype.empty() && (Gtype[0] == 'P' || Gtype[0] == 'p');
  const std::string file = text::rtrim(Filename) + (p ? ".pgrid" : ".ggrid");
  const std::int64_t npts = points_of(Ngrid);
  if (!grid_ok(Rho.size(), npts, Max_VESTA_Grid_Points, file)) return;
  write_file(file, [&](std::ostream& os) {
    Byte_Sink out(os);
    for (int v : {3, 0, 0, 0}) out.i32(v);
    // The title takes exactly 80 bytes, 79 characters cut or filled with blanks and a newline,
    // because the binary fields after it are found by position.
    std::string t = Title.substr(0, std::min<std::size_t>(Title.size(), 79));
    t.resize(79, ' ');
    t += '\n';
    out.text(t);
    out.i32(p ? 1 : 0);
    out.i32(0);
    out.i32(1);
    out.i32(3);
    for (int i = 0; i < 3; ++i) out.i32(static_cast<std::int32_t>(extent(Ngrid[i])));
    // The cast keeps the value only because grid_ok has already limited the number of points.
    out.i32(static_cast<std::int32_t>(npts));
    for (int i = 0; i < 3; ++i) out.f32(Cell.Cell_Len[i]);
    for (int i = 0; i < 3; ++i) out.f32(Cell.Cell_Ang[i]);
    for (std::int64_t n = 0; n < npts; ++n) out.f32(static_cast<float>(Rho[static_cast<std::size_t>(n)]));
    return out.finish();
  });
}

}  // namespace

void Write_Grid_VTK(std::span<const float> Rho, const std::array<int, 3>& Ngrid, const Cell_Type& Cell, float xmin,
                    float xmax, float ymin, float ymax, float zmin, float zmax, const std::string& Filename) {
  const std::string file = text::rtrim(Filename) + ".vts";
  const std::int64_t npts = points_of(Ngrid);
  if (!grid_ok(Rho.size(), npts, Max_VTK_Grid_Points, file)) return;
  const std::int64_t nx = extent(Ngrid[0]), ny = extent(Ngrid[1]), nz = extent(Ngrid[2]);
  // VTK extents name the first and last index, so a grid of 10 x 20 x 30 gives 0 9 0 19 0 29. An
  // axis without points gives 0 -1.
  const std::string ext = "0 " + std::to_string(nx - 1) + " 0 " + std::to_string(ny - 1) + " 0 " +
                          std::to_string(nz - 1);
  write_file(file, [&](std::ostream& os) {
    Byte_Sink out(os);
    out.text("<?xml version=\"1.0\"?>\n");
    out.text("<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">\n");
    out.text("<StructuredGrid WholeExtent=\"" + ext + "\">\n");
    out.text("<Piece Extent=\"" + ext + "\">\n");
    out.text("<Points>\n");
    out.text("<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" "
             "format=\"appended\"/>\n");
    out.text("</Points>\n");
    out.text("<PointData scalars=\"density\">\n");
    // Offsets count from the byte after the underscore. The coordinates come first, with a 4-byte
    // length and three 4-byte reals per point, so for 1000 points the density starts at 12004.
    out.text("<DataArray NumberOfComponents=\"1\" offset=\"" + std::to_string(12 * npts + 4) +
             "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>\n");
    out.text("</PointData>\n");
    out.text("</Piece>\n");
    out.text("</StructuredGrid>\n");
    out.text("<AppendedData encoding=\"raw\">\n");
    // Marks the start of the raw data; nothing may stand between it and the first length.
    out.text("_");
    // A signed 32-bit length, so 12 * npts fits for up to 178956970 points; a changed point limit
    // has to respect this.
    out.i32(static_cast<std::int32_t>(12 * npts));
    if (npts > 0) {
      const float lx = xmax - xmin, ly = ymax - ymin, lz = zmax - zmin;
      const float fx = static_cast<float>(nx), fy = static_cast<float>(ny), fz = static_cast<float>(nz);
      const auto& M = Cell.Cr_Orth_cel;
      for (std::int64_t k = 0; k < nz; ++k) {
        // The step is the range divided by the number of points, so the upper limit itself is not
        // reached: four points from 0 to 1 lie at 0, 0.25, 0.5 and 0.75.
        const float z = zmin + static_cast<float>(k) * lz / fz;
        for (std::int64_t j = 0; j < ny; ++j) {
          const float y = ymin + static_cast<float>(j) * ly / fy;
          for (std::int64_t i = 0; i < nx; ++i) {
            const float x = xmin + static_cast<float>(i) * lx / fx;
            // The fractional position is turned into Cartesian coordinates by the cell's matrix. x
            // runs fastest, and Rho must be stored in the same order, since its values are written
            // below as they lie.
            for (int r = 0; r < 3; ++r) out.f32(M[r][0] * x + M[r][1] * y + M[r][2] * z);
          }
        }
      }
    }
    // This length sits at the offset announced for the density in the header above.
    out.i32(static_cast<std::int32_t>(4 * npts));
    for (std::int64_t n = 0; n < npts; ++n) out.f32(Rho[static_cast<std::size_t>(n)]);
    out.text("\n");
    out.text("</AppendedData>\n");
    out.text("</VTKFile>\n");
    return out.finish();
  });
}

void Write_Grid_VESTA(std::span<const float> Rho, const std::array<int, 3>& Ngrid, const Cell_Type& Cell,
                      const std::string& Title, const std::string& Filename, const std::string& Gtype) {
  vesta(Rho, Ngrid, Cell, Title, Filename, Gtype);
}

void Write_Grid_VESTA_dp(std::span<const double> Rho, const std::array<int, 3>& Ngrid, const Cell_Type& Cell,
                         const std::string& Title, const std::string& Filename, const std::string& Gtype) {
  vesta(Rho, Ngrid, Cell, Title, Filename, Gtype);
}

}  // namespace TELK_Export
