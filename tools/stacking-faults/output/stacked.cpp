// An explicit stack of layers from the scene commands: the scene file of the
// 3-D viewer, a CIF in P 1 and the VESTA file that imports it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/vesta_scene.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "platform/os.h"
#include "tools/stacking-faults/engine/engine.h"
#include "tools/stacking-faults/output/output.h"
#include "tools/stacking-faults/control/printf_text.h"

namespace Strafex_Output {

namespace {

constexpr auto F = Strafex_Control::Printf_Real;

// The pieces of a command between ";" separators outside double quotes.
std::vector<std::string> pieces(const std::string& t) {
  std::vector<std::string> p;
  std::string cur;
  bool quoted = false;
  for (char c : t) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      p.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  p.push_back(cur);
  return p;
}

constexpr double TWO_PI = 2.0 * 3.14159265358979323846, R2D = 57.29577951308232;

// What the scene commands ask for: the layer sequence, the box line and the
// place t0 of the first layer.
struct Stack_Request {
  std::vector<int> seq;
  std::string box;
  std::array<float, 3> t0{0, 0, 0.25f};
};

// One atom of the stack.
struct Placed {
  std::string field;  // label (16) and element (4)
  std::array<float, 3> x;
  float occ, biso;
  std::string element;
};

// The period of the stack: c' = sx a + sy b + H c.
struct Stack_Period {
  float H = 0.0f, sx = 0.0f, sy = 0.0f;
};

bool read_scene_commands(const Stacking_Model_Type& m, const Strafex_Engine::Engine& e, Stack_Request& r,
                         std::ostream& out) {
  for (const auto& cmd : m.Scene_Commands) {
    const std::string key = text::upper(cmd.substr(0, 16));
    if (Strafex_Control::Scene_Sequence_Start(cmd) != std::string::npos) {
      std::vector<int> layers;
      std::string message;
      if (!Strafex_Control::Read_Scene_Sequence(cmd, e.n_layers, layers, message)) {
        out << " => " << message << "\n => Error reading the sequence of layers! No YKVX file will be generated ...\n";
        return false;
      }
      if (r.seq.size() + layers.size() > 1000) {
        out << " => WARNING: more than 1000 layers in the YKVX_CMD SEQ lines: the sequence stops at "
            << r.seq.size() << " layers\n";
        break;
      }
      r.seq.insert(r.seq.end(), layers.begin(), layers.end());
    } else if (key.find("BOX") != std::string::npos) {
      r.box = cmd.substr(0, 132);
    } else if (auto j = key.find("STACK_VECT"); j != std::string::npos) {
      auto& t0 = r.t0;
      std::vector<fortran_io::Target> tg{&t0[0], &t0[1], &t0[2]};
      if (fortran_io::read_list(cmd.substr(j + 10), tg).status != 0) {
        t0 = {0, 0, 0.25f};
        out << " => Error reading the initial stacking vector for YKVX...\n"
            << "    Taking the default value: [0.0, 0.0, 0.25] \n";
      }
    }
  }
  return true;
}

// Removes the layer after every transition of probability below 1e-4,
// searching again from the start after each removal.
void remove_impossible_stacking(const Strafex_Engine::Engine& e, std::vector<int>& seq, std::ostream& out) {
  bool removed = false;
  for (bool again = true; again;) {
    again = false;
    for (std::size_t j = 0; j + 1 < seq.size(); ++j)
      if (e.alpha_ij[seq[j] - 1][seq[j + 1] - 1] < 1.0e-4f) {
        seq.erase(seq.begin() + static_cast<long>(j) + 1);
        removed = again = true;
        break;
      }
  }
  if (!removed) return;
  out << " => The sequence has been modified by eliminating impossible stacking (alpha < 0.0001)! Check your "
         "YKVX_COMMAND SEQ lines!\n";
  char b[16];
  std::snprintf(b, sizeof b, "%3d", static_cast<int>(seq.size()));
  out << " => The final number of layers is: " << b << "\n => The effective sequence is the following:\n    SEQ: ";
  for (int l : seq) std::snprintf(b, sizeof b, "%3d", l), out << b;
  out << '\n';
}

// The atoms of every layer of the sequence at their absolute places; origin
// ends at the place of the last layer.
std::vector<Placed> place_atoms(const Strafex_Engine::Engine& e, const std::vector<int>& seq,
                                std::array<float, 3>& origin) {
  std::vector<Placed> atoms;
  for (std::size_t j = 0; j < seq.size(); ++j) {
    const int L = seq[j], S = e.l_unique[L - 1];
    if (j > 0)
      for (int c = 0; c < 3; ++c) origin[c] += static_cast<float>(e.R_ij[seq[j - 1] - 1][L - 1][c]);
    const bool centro = e.l_symm[S] == Strafex_Engine::CENTRO;
    for (int a = 0; a < e.l_atom_count[S]; ++a) {
      const auto& at = e.atoms[S][a];
      std::array<float, 3> p;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(e.pos_scaled ? at.pos[c] / TWO_PI : at.pos[c]);
      std::string el = (at.name + "  ").substr(0, 2);
      if (std::isdigit(static_cast<unsigned char>(el[1]))) el[1] = ' ';
      const std::string label = text::strip(el) + std::to_string(a + 1) + "_" + std::to_string(L) + "_" +
                                std::to_string(j + 1);
      std::string field = label;
      field.resize(16, ' ');
      field += el + "  ";
      // The inverted copy of an atom on the layer's centre is the same site:
      // one atom, holding both occupancies (at most 1).
      bool on_centre = false;
      if (centro) {
        const double away[3] = {2.0 * p[0], 2.0 * p[1], 2.0 * p[2]};
        on_centre = std::fabs(away[0] - std::nearbyint(away[0])) * e.cell_a <= 0.1 &&
                    std::fabs(away[1] - std::nearbyint(away[1])) * e.cell_b <= 0.1 &&
                    std::fabs(away[2]) * e.cell_c <= 0.1;
      }
      const float occ = static_cast<float>(on_centre ? std::min(1.0, 2.0 * at.occ) : at.occ);
      atoms.push_back({field, {origin[0] + p[0], origin[1] + p[1], origin[2] + p[2]}, occ,
                       static_cast<float>(at.Biso), el});
      if (centro && !on_centre) {
        std::string inv = field;
        inv.insert(inv.find(' '), "c");
        inv.resize(20);
        atoms.push_back({inv, {origin[0] - p[0], origin[1] - p[1], origin[2] - p[2]}, static_cast<float>(at.occ),
                         static_cast<float>(at.Biso), el});
      }
    }
  }
  return atoms;
}

// The period of the stack: its stacking vectors and the one from the last
// layer back to the first, so that the periodic image of the first layer
// follows the last as a next layer would.  Its in-plane part (reduced to
// within half a cell) tilts the third axis.  Without that transition (or
// layers) the stack keeps t0 before and after it.  The atoms are brought
// into the cell of the period.
Stack_Period frame_stack(const Strafex_Engine::Engine& e, const std::vector<int>& seq, const std::array<float, 3>& t0,
                         std::array<float, 3> origin, std::vector<Placed>& atoms) {
  Stack_Period q;
  if (!seq.empty() && e.alpha_ij[seq.back() - 1][seq.front() - 1] >= 1.0e-4f) {
    const auto& close = e.R_ij[seq.back() - 1][seq.front() - 1];
    q.H = origin[2] - t0[2] + static_cast<float>(close[2]);
    q.sx = origin[0] - t0[0] + static_cast<float>(close[0]);
    q.sy = origin[1] - t0[1] + static_cast<float>(close[1]);
    q.sx -= std::nearbyint(q.sx), q.sy -= std::nearbyint(q.sy);
  }
  if (!(q.H > 0.0f)) {
    for (int c = 0; c < 3; ++c) origin[c] += t0[c];
    q.H = origin[2], q.sx = q.sy = 0.0f;
  }
  for (auto& a : atoms) {
    a.x[2] = q.H != 0 ? a.x[2] / q.H : a.x[2];
    a.x[0] = std::fmod(a.x[0] - q.sx * a.x[2] + 10.0f, 1.0f), a.x[1] = std::fmod(a.x[1] - q.sy * a.x[2] + 10.0f, 1.0f);
  }
  return q;
}

// Lengths and angles of a, b and c' (a along x, b in the xy plane).
std::array<double, 6> scene_cell(const Strafex_Engine::Engine& e, const Stack_Period& q) {
  const double cg = std::cos(e.cell_gamma), sg = std::sin(e.cell_gamma);
  const double cv[3] = {q.sx * e.cell_a + q.sy * e.cell_b * cg, q.sy * e.cell_b * sg, q.H * e.cell_c};
  const double cl = std::sqrt(cv[0] * cv[0] + cv[1] * cv[1] + cv[2] * cv[2]);
  const bool straight = q.sx == 0.0f && q.sy == 0.0f;
  const double alpha = straight ? 90.0 : std::acos((cg * cv[0] + sg * cv[1]) / cl) * R2D;
  const double beta = straight ? 90.0 : std::acos(cv[0] / cl) * R2D;
  return {e.cell_a, e.cell_b, cl, alpha, beta, e.cell_gamma * R2D};
}

// The scene file after its header: cell, box, atoms, then the viewer
// commands other than SEQ and BOX, split at their separators.
void append_scene_body(const Stacking_Model_Type& m, const std::array<double, 6>& cell, const std::string& box,
                       const std::vector<Placed>& atoms, std::string& t) {
  t += "CELL ";
  for (double v : cell) t += F("%12.5f", v);
  t += "\n" + (box.empty() ? std::string("box -1.30 1.30  -1.30 1.30 -0.1 1.1") : text::strip(box)) + "\n";
  for (const auto& a : atoms)
    t += "Atom " + a.field + F("%12.5f", a.x[0]) + F("%12.5f", a.x[1]) + F("%12.5f", a.x[2]) + "\n";
  t += " \n";
  for (const auto& cmd : m.Scene_Commands) {
    const std::string low = text::lower(cmd);
    if (low.find("seq") != std::string::npos || low.find("box") != std::string::npos) continue;
    for (const auto& p : pieces(text::rtrim(cmd))) t += p + "\n";
  }
}

// The atom list and cell of the CIF.
void fill_cif_model(const std::vector<Placed>& atoms, const std::array<double, 6>& cell, Stacked_Files& f) {
  f.atoms = static_cast<int>(atoms.size());
  TELK_Atoms::Atom_List_Type list;
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(atoms.size()), list);
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    auto& r = list.Atoms[k];
    r.Chem_Symbol = r.Sfac_Symbol = text::strip(atoms[k].element);
    r.Occ = atoms[k].occ, r.Biso = atoms[k].biso;
    r.Coord = atoms[k].x;
    r.Label = atoms[k].field.substr(0, atoms[k].field.find(' '));
    r.Mult = 1;
  }
  f.list = list;
  TELK_Crystal_Metrics::Set_Crystal_Cell(
      {static_cast<float>(cell[0]), static_cast<float>(cell[1]), static_cast<float>(cell[2])},
      {static_cast<float>(cell[3]), static_cast<float>(cell[4]), static_cast<float>(cell[5])}, f.cell);
}

}  // namespace

bool Stacked_Structure_Text(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, Stacked_Files& f,
                            std::ostream& out) {
  m.cell_a = e.cell_a, m.cell_b = e.cell_b, m.cell_c = e.cell_c, m.cell_gamma = e.cell_gamma;
  m.cell_gamma_deg = e.cell_gamma * R2D;
  f.scene = "! \n!File Generated by the program Strafex\n!Title: " + m.Title + "\nSPACEG  P 1\n";
  Stack_Request r;
  if (!read_scene_commands(m, e, r, out)) return false;
  remove_impossible_stacking(e, r.seq, out);
  std::array<float, 3> origin = r.t0;
  std::vector<Placed> atoms = place_atoms(e, r.seq, origin);
  char b[64];
  std::snprintf(b, sizeof b, "%5d%5d", static_cast<int>(r.seq.size()), static_cast<int>(atoms.size()));
  out << " => Number of layers and atoms for Lumidor: " << b << '\n';
  const Stack_Period q = frame_stack(e, r.seq, r.t0, origin, atoms);
  const std::array<double, 6> cell = scene_cell(e, q);
  append_scene_body(m, cell, r.box, atoms, f.scene);
  fill_cif_model(atoms, cell, f);
  return true;
}

bool Write_Stacked_Structure(Stacking_Model_Type& m, const Strafex_Engine::Engine& e, const std::string& scene_name,
                             const std::string& cif_name, const std::string& vesta_name, std::ostream& out) {
  Stacked_Files f;
  if (!Stacked_Structure_Text(m, e, f, out)) return false;
  std::string error;
  if (!platform::replace_file(scene_name, f.scene, &error)) {
    out << " => ERROR writing " << scene_name << ": " << error << '\n';
    return false;
  }
  TELK_Crystallographic_Symmetry::Space_Group_Type sg;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", sg);
  TELK_Structure_Files::Init_Err_XtalFile();
  TELK_Structure_Files::Write_CIF_Template(cif_name, 2, "! File Generated by the program Strafex: " + m.Title, f.cell,
                                           sg, f.list);
  if (TELK_Structure_Files::Err_XtalFile) {
    out << " => ERROR writing " << cif_name << ": " << TELK_Structure_Files::Err_XtalFile_Mess << '\n';
    return false;
  }
  if (!TELK_Structure_Files::Write_Vesta_Scene(vesta_name, m.Title, platform::file_name_part(cif_name),
                                               m.Scene_Commands, &error, false)) {
    out << " => ERROR writing " << vesta_name << ": " << error << '\n';
    return false;
  }
  return true;
}

}  // namespace Strafex_Output
