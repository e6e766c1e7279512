/*
 * Writes a pattern as fixed-width blocks in which the points carry no x value of their own, only
 * the axis limits and the step. After the title, axis, constants and count lines come the observed
 * and calculated blocks, the reflection codes and positions, the excluded regions, the propagation
 * vectors and finally the IHKL values. The helper block does the line breaking for the long lists.
 * A reader finds each section by counting lines, so order, widths and items per line belong to the
 * format.
 */
#include "main/outputs/prf_step_file.h"

#include <algorithm>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Glb_Slot = Run_Model::Glb_Slot;

namespace Final_Outputs {

namespace {

using fortran_io::append_F;
using fortran_io::append_I;

// Writes `count` items `per` a line (one empty line for none).
template <class F>
void block(std::ostream& out, int count, int per, F item) {
  // The callback appends item i, counted from 1, to the shared line, which is flushed when full or
  // at the last item: 20 items at 8 a line give lines of 8, 8 and 4. An empty list still takes up
  // one line, which keeps later sections in step.
  std::string l;
  for (int i = 1; i <= count; ++i) {
    item(l, i);
    if (i % per == 0 || i == count) out << l << '\n', l.clear();
  }
  if (count <= 0) out << '\n';
}

}  // namespace

bool Write_Prf_Step_File(const Run_Model::Control_File_Model& m, std::ostream& out, int n, int n_ref, int n_vk,
                         float ymax) {
  const auto& p = m.Pattern(n);
  static const Run_Model::Pattern_Reflections no_reflections;
  const auto& refl =
      n >= 1 && n <= static_cast<int>(m.Reflections.size()) ? m.Reflections[static_cast<std::size_t>(n - 1)] : no_reflections;
  // Cut to the shortest array, and this same number is written in the header, so the header agrees
  // with the length of the blocks.
  const int npt = std::min<int>(p.NPTS, static_cast<int>(std::min({p.Y.size(), p.YC.size(), p.TXV.size()})));
  const int nref = std::min<int>(n_ref, static_cast<int>(refl.Rows.size()));
  // Decimals shrink as the maximum grows so that values stay within seven columns: 99.9999 below
  // 100, 999.999 below 1000. No scale factor is applied in this layout.
  const int d = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;

  std::string title = text::rtrim(m.Title.substr(0, std::min<std::size_t>(m.Title.size(), 150)));
  if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
  const auto& ph1 = m.Phase(1);
  std::string cell = "  CELL: ";
  for (int k = 0; k < 3; ++k) append_F(cell, ph1.Cell_Rec.Cell_Len[k], 10, 5);
  for (int k = 0; k < 3; ++k) append_F(cell, ph1.Cell_Rec.Cell_Ang[k], 10, 4);
  cell += "   SPGR: " + text::fit(ph1.SpG_Symbol, 20) + "   TEMP:  ";
  append_F(cell, m.Pattern(1).TSAMP, 8, 2);
  out << title << "  " << text::rtrim(cell) << '\n';

  std::string l = "3111   1.0000";
  append_F(l, p.Glb[Glb_Slot::Zero], 9, 4);
  out << l << '\n';
  // The limits come from the points really present; an empty pattern falls back to its nominal
  // limits.
  const float x1 = npt > 0 ? p.TXV[0] : p.Thmin, x2 = npt > 0 ? p.TXV[static_cast<std::size_t>(npt - 1)] : p.Thmax;
  l.clear();
  // The upper limit is written before the lower one. Both have three decimals in eight columns, so
  // a position of 10000 or more would not fit.
  append_F(l, x2, 8, 3), append_F(l, x1, 8, 3), append_F(l, p.Step, 8, 5), append_I(l, 8, 8), append_I(l, p.Uni, 8);
  out << l << '\n';
  l.clear();
  append_I(l, m.Nph, 3), append_I(l, npt, 7);
  append_F(l, p.Lambda[0], 10, 5), append_F(l, p.Lambda[1], 10, 5);
  // Angles use the pattern's own terms; the other axes add the _i part to each conversion
  // constant.
  if (p.Uni == 0) {
    append_F(l, p.Glb[Glb_Slot::Zero], 10, 5), append_F(l, p.Glb[Glb_Slot::SyCos], 10, 5), append_F(l, p.Glb[Glb_Slot::SySin], 10, 5);
  } else {
    append_F(l, p.Glb[Glb_Slot::Zero] + p.Zero_i, 10, 5), append_F(l, p.Glb[Glb_Slot::Dtt1] + p.Dtt1_i, 10, 5),
        append_F(l, p.Glb[Glb_Slot::Dtt2] + p.Dtt2_i, 10, 5);
  }
  out << l << '\n';
  // Unlike in the point layout, these lines do not end with Nex, which gets its own line after the
  // reflections.
  const auto counts = [&](int from, int to) {
    std::string c;
    for (int ph = from; ph <= to; ++ph) append_I(c, refl.Nref(ph), 5);
    for (int ph = from; ph <= to; ++ph) append_I(c, m.Phase(ph).Nvk, 5);
    out << c << '\n';
  };
  if (m.Nph <= 8) {
    counts(1, m.Nph);
  } else {
    counts(1, 8), counts(9, m.Nph);
  }
  // Seven columns and a blank make eight per value, hence 64 characters for a full line of eight.
  const auto value = [&](std::string& s, float v) {
    append_F(s, v, 7, d);
    s += ' ';
  };
  block(out, npt, 8, [&](std::string& s, int i) { value(s, p.Y[static_cast<std::size_t>(i - 1)]); });
  block(out, npt, 8, [&](std::string& s, int i) { value(s, p.YC[static_cast<std::size_t>(i - 1)]); });
  block(out, nref, 8, [&](std::string& s, int k) {
    append_I(s, Run_Model::Packed_Index(refl.Rows[static_cast<std::size_t>(k - 1)]), 10);
  });
  // These are the stored positions, without the zero and displacement shifts; a reader applies
  // them from the header terms.
  block(out, nref, 10, [&](std::string& s, int k) { append_F(s, refl.Rows[static_cast<std::size_t>(k - 1)].REFS[1], 8, 3); });
  l.clear();
  append_I(l, p.Nex, 8);
  out << l << '\n';
  for (int e = 0; e < p.Nex && e < static_cast<int>(std::min(p.Excl_Low.size(), p.Excl_High.size())); ++e) {
    l.clear();
    append_F(l, p.Excl_Low[static_cast<std::size_t>(e)], 8, 2), append_F(l, p.Excl_High[static_cast<std::size_t>(e)], 8, 2);
    out << l << '\n';
  }
  if (n_vk != 0)
    for (int ph = 1; ph <= m.Nph; ++ph) {
      const auto& phase = m.Phase(ph);
      for (int v = 0; v < phase.Nvk && v < static_cast<int>(phase.Kvec.size()); ++v) {
        l.clear();
        for (int c = 0; c < 3; ++c) append_F(l, phase.Kvec[static_cast<std::size_t>(v)][c], 10, 5);
        out << l << '\n';
      }
    }
  // Twenty-four values of three columns fill 72 characters, in the same reflection order as the
  // codes and positions above.
  block(out, nref, 24, [&](std::string& s, int k) { append_I(s, refl.Rows[static_cast<std::size_t>(k - 1)].IHKL, 3); });
  return static_cast<bool>(out);
}

}  // namespace Final_Outputs
