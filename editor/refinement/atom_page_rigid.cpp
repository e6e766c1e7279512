// The atom page of rigid-body phases (dialog 167, |Jbt| 4): free atoms,
// rigid blocks (origin and orientation) and the internal coordinates of the
// block atoms.  Blocks follow from the labels: a digit in place 2 (or 3)
// numbers the atom, 1 begins a block, 2 and more continue it, no number is
// a free atom.  OK rewrites the phase's atoms, free ones first; fields the
// page does not show are kept from the atom that had the place before.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using wkit::FieldState;
using Run_Model::Atom_Record;

// Control numbers of the page: the two counts are integer fields, and Free, Blocks and Internal
// are the grids whose rows follow them.
constexpr int Page = 167, Free_Count = 1411, Free = 1361, Block_Count = 1409, Blocks = 1407, Internal = 1408;
// The block's common values: grid 1407 columns 3 to 13 and their atom slots.
constexpr int Block_Slots[6] = {12, 13, 14, 7, 8, 15};

}  // namespace

// Gives the atom number in a label, or 0 for a free atom. Place 2 is tried before place 3, and
// reading stops after place 4: "C1" gives 1, "Si12" gives 12, "O1234" gives 123. A label with no
// digit in place 2 or 3 gives 0, and so does "C0".
int Rigid_Label_Number(const std::string& label) {
  auto digits = [&](std::size_t from, std::size_t to) {
    std::string d;
    for (std::size_t i = from; i < to && i < label.size() && std::isdigit(static_cast<unsigned char>(label[i])); ++i) d += label[i];
    return d.empty() ? 0 : std::atoi(d.c_str());
  };
  if (label.size() > 1 && std::isdigit(static_cast<unsigned char>(label[1]))) return digits(1, 4);
  if (label.size() > 2 && std::isdigit(static_cast<unsigned char>(label[2]))) return digits(2, 4);
  return 0;
}

namespace {

// One row of the blocks grid. The atoms themselves are not held here: they lie in
// Rigid_Page::block_atoms, and count says how many of its rows belong to this block.
struct Block {
  std::string name;
  int count = 0;
  Atom_Record first;  // holds the common values (slots 7, 8, 12 to 15) and their codes
};

// A block built as a Z-matrix molecule (option 4 in its first atom's P6):
// its other atoms hold their three reference atoms in P6, THETA and PHI.
bool zmatrix_block(const Block& k) { return std::abs(static_cast<int>(k.first.Slots.Par(6))) == 4; }

// Works on copies of the phase's atoms; the model's atoms are replaced at the end of ok(), through
// Commit_Phase_Atoms. block_atoms is one flat list, block after block in the order of blocks, so a
// change of any count must be followed by a resize to total() before rows are matched to blocks
// again.
struct Rigid_Page {
  Editor_State& E;
  int ph;
  std::vector<Atom_Record> free_atoms, block_atoms;
  std::vector<Block> blocks;
  bool zmatrix = false;  // grid 1408 in the Z-matrix layout

  // Sorts the phase's atoms by label number alone; the letters are not compared. A free atom does
  // not close a block: with "C1", "C2", "O", "C3" the last atom joins the block of "C1", which
  // then counts 3. The first atom of a block is stored twice, in Block::first for the common
  // values and in block_atoms for its own internal coordinates.
  Rigid_Page(Editor_State& e, int phase) : E(e), ph(phase) {
    const auto& m = e.Model;
    const int b = m.Atom_Offset(phase);
    for (int i = 1; i <= m.Phase(phase).Nat; ++i) {
      const Atom_Record& a = m.Atom(b + i);
      const int n = Rigid_Label_Number(a.Atom_Lab);
      if (n == 0) {
        free_atoms.push_back(a);
      } else if (n == 1 || blocks.empty()) {
        // An atom numbered 2 or more before any 1 begins a block of its own.
        Block k;
        // The name is the label up to its first '1', so "Si1" gives "Si". A block begun by "C2"
        // has no '1'; find gives npos, min turns that into the full length, and the name stays
        // "C2", which ok() refuses until a name of letters is typed.
        const std::string l = text::rtrim(a.Atom_Lab);
        k.name = l.substr(0, std::min(l.find('1'), l.size()));
        k.first = a;
        k.count = 1;
        blocks.push_back(k);
        block_atoms.push_back(a);
      } else {
        ++blocks.back().count;
        block_atoms.push_back(a);
      }
    }
  }

  // Ties a grid cell to a slot of one atom record. The result points into the record, so it is
  // valid only until the vector holding that record is resized. Occupancy, slot 5, gets a lower
  // limit of 0.
  Grid_Value cell(int grid, int column, int row, Atom_Record& a, int slot, const std::string& name) {
    Grid_Value g;
    g.grid = grid, g.column = column, g.row = row;
    g.value = &a.Slots.Par(slot), g.code = &a.Slots.Code(slot);
    g.name = name;
    if (slot == 5) g.min = 0.0;
    return g;
  }
  static std::string row_name(const char* what, int row, const char* field) {
    return std::string(what) + fortran_io::write_I(row, 3) + " " + field;
  }
  int total() const {
    int t = 0;
    for (const Block& k : blocks) t += k.count;
    return t;
  }
  // Lists the value cells of the three grids. Values stand in every second column, with the code's
  // box in the column after: free atoms use 3, 5, 7, 9, 11, blocks 3 to 13, internal coordinates 2
  // to 10. The list holds pointers into the page's vectors, so ask for a new one after any change
  // of a count.
  Grid_Values cells() {
    Grid_Values out;
    static const char* f[] = {"X", "Y", "Z", "B", "Occ"};
    for (std::size_t i = 0; i < free_atoms.size(); ++i)
      for (int s = 1; s <= 5; ++s)
        out.push_back(cell(Free, 2 * s + 1, static_cast<int>(i) + 1, free_atoms[i], s, row_name("Atom #", static_cast<int>(i) + 1, f[s - 1])));
    static const char* bf[] = {"X0", "Y0", "Z0", "Theta", "Phi", "Chi"};
    for (std::size_t k = 0; k < blocks.size(); ++k)
      for (int c = 0; c < 6; ++c)
        out.push_back(cell(Blocks, 2 * c + 3, static_cast<int>(k) + 1, blocks[k].first, Block_Slots[c], row_name("Block #", static_cast<int>(k) + 1, bf[c])));
    // The resize must come before the pointers are taken; it also makes the rows agree with the
    // block counts when a caller has changed those.
    block_atoms.resize(static_cast<std::size_t>(total()));
    static const char* inner[] = {"R", "Theta", "Phi", "B", "Occ"};
    // The grid shows R, Theta and Phi ahead of B and Occ, while their slots are 9 to 11 and 4, 5;
    // this table and the names above must keep the same order.
    const int slots[] = {9, 10, 11, 4, 5};
    for (std::size_t r = 0; r < block_atoms.size(); ++r)
      for (int c = 0; c < 5; ++c)
        out.push_back(cell(Internal, 2 * c + 2, static_cast<int>(r) + 1, block_atoms[r], slots[c], row_name("Block atom #", static_cast<int>(r) + 1, inner[c])));
    return out;
  }
  // Sets the row count and labels each row with its block's number: counts of 2 and 1 give "#1",
  // "#1", "#2".
  void label_internal() {
    wkit::WGridRows(Internal, total());
    int r = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k)
      for (int j = 0; j < blocks[k].count; ++j) wkit::WGridLabelRow(Internal, ++r, "#" + std::to_string(k + 1));
  }
  // The rows of grid 1408 as (block, atom of the block), both from 1.
  std::vector<std::pair<int, int>> internal_rows() const {
    // Counts of 2 and 1 give (1,1), (1,2), (2,1). The index in this list is also the index in
    // block_atoms, and a block of no atoms adds nothing.
    std::vector<std::pair<int, int>> out;
    for (std::size_t k = 0; k < blocks.size(); ++k)
      for (int j = 1; j <= blocks[k].count; ++j) out.emplace_back(static_cast<int>(k) + 1, j);
    return out;
  }
  // Grid 1408 laid out for internal coordinates, or as a Z-matrix with the
  // three reference atoms N1, N2, N3 after B and Occ.
  void lay_out_internal() {
    // Both layouts keep the values and codes in columns 2 to 11, so cells() serves either one. The
    // Z-matrix layout changes three headings and adds columns 12 to 14.
    if (zmatrix) {
      wkit::WGridColumns(Internal, 14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12});
      const char* h[] = {"Distance", "Angle", "Torsion"};
      for (int c = 0; c < 3; ++c) wkit::WGridLabelColumn(Internal, 2 * c + 2, h[c]);
      for (int c = 0; c < 3; ++c) wkit::WGridLabelColumn(Internal, 12 + c, "N" + std::to_string(c + 1));
      put_references();
    } else {
      wkit::WGridColumns(Internal, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
      const char* h[] = {"R", "Theta", "Phi"};
      for (int c = 0; c < 3; ++c) wkit::WGridLabelColumn(Internal, 2 * c + 2, h[c]);
    }
  }
  // The reference atoms of the Z-matrix blocks, from row `first` on (0: all);
  // none for a first atom or another block.
  void put_references(std::size_t first = 0) {
    const auto rows = internal_rows();
    for (std::size_t r = 0; r < rows.size() && r < block_atoms.size(); ++r) {
      const auto [k, j] = rows[r];
      // The first atom of a block has no earlier atom to refer to, and in its record slot 6 holds
      // the option and slots 7 and 8 the block's angles, not references.
      const bool refs = j > 1 && zmatrix_block(blocks[static_cast<std::size_t>(k - 1)]);
      for (int c = 0; c < 3; ++c) {
        const int row = static_cast<int>(r) + 1;
        wkit::WGridStateCell(Internal, 12 + c, row, refs ? FieldState::Enabled : FieldState::ReadOnly);
        // Cell states are set for every row, as a changed count can move a row to another block,
        // but contents only from `first` on. References typed in earlier rows are not in
        // block_atoms until read_references() runs, so writing those cells here would lose them.
        if (r < first) continue;
        if (refs) wkit::WGridPutCellInteger(Internal, 12 + c, row, static_cast<int>(std::lround(block_atoms[r].Slots.Par(6 + c))));
        else wkit::WGridClearCell(Internal, 12 + c, row);
      }
    }
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  // OK in the Z-matrix layout: the reference atoms of each Z-matrix block's
  // atoms, earlier atoms of the block (from the fourth atom on, all three).
  std::string read_references() {
    // Collects a message for every refused cell instead of stopping at the first. An empty result
    // means that all references were taken into block_atoms.
    std::string bad;
    const auto rows = internal_rows();
    for (std::size_t r = 0; r < rows.size() && r < block_atoms.size(); ++r) {
      const auto [k, j] = rows[r];
      if (j == 1 || !zmatrix_block(blocks[static_cast<std::size_t>(k - 1)])) continue;
      for (int c = 0; c < 3; ++c) {
        std::string t;
        double v = 0;
        wkit::WGridGetCellString(Internal, 12 + c, static_cast<int>(r) + 1, t);
        // Atom j may refer to atoms 1 to j - 1 of its block. Up to the third atom 0 is accepted as
        // well, for a reference that does not exist: atom 3 takes 0 to 2, atom 5 takes 1 to 4.
        std::string why = Cell_Refusal(t, j >= 4 ? 1 : 0, j - 1, v);
        if (why.empty() && v != std::floor(v)) why = "a whole number is needed";
        if (!why.empty()) {
          bad += "\r" + row_name("Block atom #", static_cast<int>(r) + 1, ("N" + std::to_string(c + 1)).c_str()) + ": " + why;
          continue;
        }
        // The references go into slots 6, 7 and 8. For these atoms 7 and 8 are therefore not the
        // block's Theta and Phi, which is why ok() leaves them out when it copies the common
        // values.
        block_atoms[r].Slots.Par(6 + c) = static_cast<float>(v);
      }
    }
    wkit::take_dialog_error();
    wkit::clear_error();
    return bad;
  }
  // Shows the copies in the dialog. Rows are created before cells are written to them, and zmatrix
  // is settled before lay_out_internal(), which chooses the columns by it.
  void fill() {
    wkit::WDialogPutInteger(Free_Count, static_cast<int>(free_atoms.size()));
    wkit::WDialogPutInteger(Block_Count, static_cast<int>(blocks.size()));
    if (free_atoms.empty()) wkit::WDialogFieldState(Free, FieldState::Disabled);
    wkit::WGridRows(Free, static_cast<int>(free_atoms.size()));
    for (std::size_t i = 0; i < free_atoms.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      wkit::WGridLabelRow(Free, row, "Atom #" + fortran_io::write_I(row, 3));
      wkit::WGridPutCellString(Free, 1, row, text::rtrim(free_atoms[i].Atom_Lab));
      wkit::WGridPutCellString(Free, 2, row, text::rtrim(free_atoms[i].Atom_Typ));
    }
    if (blocks.empty()) {
      // A phase without atoms keeps its count of blocks, so blocks can be added.
      for (int f : {Block_Count, Blocks, Internal, 1311})
        if (f != Block_Count || !free_atoms.empty()) wkit::WDialogFieldState(f, FieldState::Disabled);
    } else {
      wkit::WGridRows(Blocks, static_cast<int>(blocks.size()));
      for (std::size_t k = 0; k < blocks.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        wkit::WGridLabelRow(Blocks, row, "#" + std::to_string(row));
        wkit::WGridPutCellString(Blocks, 1, row, blocks[k].name);
        wkit::WGridPutCellInteger(Blocks, 2, row, blocks[k].count);
      }
      // One Z-matrix block is enough to select that layout for the whole grid; the reference cells
      // of other blocks are then read-only.
      zmatrix = std::any_of(blocks.begin(), blocks.end(), zmatrix_block);
      wkit::WDialogPutCheckBox(1311, zmatrix ? 1 : 0);
      label_internal();
      lay_out_internal();
      for (std::size_t r = 0; r < block_atoms.size(); ++r)
        wkit::WGridPutCellString(Internal, 1, static_cast<int>(r) + 1, text::rtrim(block_atoms[r].Atom_Typ));
    }
    Fill_Values(E, cells());
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  // Reads a count field, held to 0 to 500, so 700 counts as 500. The lower bound matters because
  // callers cast the result to size_t for a resize.
  int spin(int field) {
    int n = 0;
    wkit::WDialogSelect(Page);
    wkit::WDialogGetInteger(field, n);
    return std::clamp(n, 0, 500);
  }
  // A new row's value and box: its values are typed, not taken as zeros.
  static void clear_cell(const Grid_Value& g) {
    wkit::WGridClearCell(g.grid, g.column, g.row);
    wkit::WGridPutCellCheckBox(g.grid, g.column + 1, g.row, 0);
  }
  // The counts of the blocks as the grid shows them; the internal grid follows.
  void recount() {
    // Takes the number of blocks first, then each count from column 2. A count that cannot be read
    // or is negative leaves the block's former one, and counts above 500 become 500. Records in
    // block_atoms keep their row, not their block: with two blocks of 2, raising the first to 3
    // gives it the row that began the second, and the new row comes last.
    const int n = spin(Block_Count);
    blocks.resize(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
      int c = 0;
      if (wkit::WGridGetCellInteger(Blocks, 2, k, c) && c >= 0) blocks[static_cast<std::size_t>(k - 1)].count = std::min(c, 500);
    }
    wkit::take_dialog_error();
    wkit::clear_error();
    // Must be read before the resize, as it marks where the new rows begin: going from 4 rows to 6
    // clears rows 5 and 6 below.
    const int before = static_cast<int>(block_atoms.size());
    block_atoms.resize(static_cast<std::size_t>(total()));
    label_internal();
    if (zmatrix) put_references(static_cast<std::size_t>(before));
    wkit::WDialogFieldState(Internal, total() > 0 ? FieldState::Enabled : FieldState::Disabled);
    for (int r = before + 1; r <= total(); ++r)
      for (const Grid_Value& g : cells())
        if (g.grid == Internal && g.row == r) clear_cell(g);
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  void field(const wkit::Message& msg) {
    if (msg.value1 == Free_Count) {
      const int n = spin(Free_Count);
      const int before = static_cast<int>(free_atoms.size());
      // With n at least 0, n < before means there is at least one free atom, so back() is valid.
      // The atom is looked up by label because its index in free_atoms need not be its number in
      // the phase.
      if (n < before && before <= E.Model.Phase(ph).Nat) {
        // The last free atom is atom number `before` of the phase (free atoms come first only after an OK).
        const int b = E.Model.Atom_Offset(ph);
        for (int i = 1; i <= E.Model.Phase(ph).Nat; ++i)
          if (E.Model.Atom(b + i).Atom_Lab == free_atoms.back().Atom_Lab)
            if (const std::string why = Atom_Deletion_Refusal(E.Model, ph, i); !why.empty()) {
              // On a refusal the old count is put back in the field and nothing has been resized
              // yet, so page and grid still agree.
              Error_Box(why);
              wkit::WDialogSelect(Page);
              wkit::WDialogPutInteger(Free_Count, before);
              return;
            }
      }
      free_atoms.resize(static_cast<std::size_t>(n));
      wkit::WDialogFieldState(Free, n > 0 ? FieldState::Enabled : FieldState::Disabled);
      wkit::WGridRows(Free, n);
      for (int i = before + 1; i <= n; ++i) {
        wkit::WGridLabelRow(Free, i, "Atom #" + fortran_io::write_I(i, 3));
        for (const Grid_Value& g : cells())
          if (g.grid == Free && g.row == i) clear_cell(g);
      }
    } else if (msg.value1 == Block_Count) {
      const int n = spin(Block_Count);
      wkit::WDialogFieldState(Blocks, n > 0 ? FieldState::Enabled : FieldState::Disabled);
      const int before = static_cast<int>(blocks.size());
      // The grid gets its rows before recount(), which reads the counts from them.
      wkit::WGridRows(Blocks, n);
      for (int k = before + 1; k <= n; ++k) {
        wkit::WGridLabelRow(Blocks, k, "#" + std::to_string(k));
        // A new block starts with 0 atoms, so recount() finds a readable number and adds no
        // internal rows until the user types a count.
        wkit::WGridPutCellInteger(Blocks, 2, k, 0);
      }
      recount();
    } else if (msg.value1 == Blocks) {
      int column = 0, row = 0;
      // Column 2 holds the counts, the one column here that changes the internal grid; the names
      // are read in ok().
      if (wkit::grid_message_cell(msg, column, row) && column == 2) recount();
    } else if (msg.value1 == 1311) {
      int on = 0;
      wkit::WDialogSelect(Page);
      wkit::WDialogGetCheckBox(1311, on);
      // The box changes the layout of the grid, not the blocks: whether a block is a Z-matrix
      // still depends on slot 6 of its first atom. Laying out again also rewrites the references
      // from block_atoms.
      if ((on == 1) != zmatrix) {
        zmatrix = on == 1;
        lay_out_internal();
      }
    }
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  void shortcut(int button) {
    Grid_Values chosen;
    for (const Grid_Value& g : cells()) {
      // By the columns of cells(), these are X, Y, Z of free atoms, the six common values of a
      // block, and R, Theta, Phi of its atoms. The next line picks the B columns. Occupancies are
      // reached by Fix_All_Button alone.
      const bool position = (g.grid == Free && g.column <= 7) || g.grid == Blocks || (g.grid == Internal && g.column <= 6);
      const bool biso = (g.grid == Free && g.column == 9) || (g.grid == Internal && g.column == 8);
      if ((button == 1269 && position) || (button == 1509 && biso) || button == Fix_All_Button) chosen.push_back(g);
    }
    Set_All_States(chosen, button == Fix_All_Button ? "fixed" : "refin");
  }
  // The refused cells of each area, under the area's heading.
  static void undefined(const std::string& free, const std::string& blocks) {
    std::string text;
    if (!free.empty()) text += "\rSome Cells are undefined in free atoms area" + free;
    if (!blocks.empty()) text += "\rSome Cells are undefined in ridig blocks area" + blocks;
    Error_Box(text.substr(1, 800));
  }
  bool ok() {
    // Checks run from labels and names to values and references, and each stage returns false with
    // its messages before the next begins. Only when all have passed are the values stored, the
    // atom list built and the phase committed.
    const int nf = spin(Free_Count), nb = spin(Block_Count);
    free_atoms.resize(static_cast<std::size_t>(nf));
    // Reads the block counts from the grid again, so blocks and block_atoms fit what is shown
    // before they are indexed below.
    recount();
    std::string bad, bad_blocks;
    std::vector<Atom_Record> atoms;
    for (int i = 1; i <= nf; ++i) {
      // Starting from the record in the same place keeps the fields that the page does not show.
      Atom_Record a = free_atoms[static_cast<std::size_t>(i - 1)];
      std::string t;
      wkit::WGridGetCellString(Free, 1, i, t);
      a.Atom_Lab = text::rtrim(t).substr(0, 6);
      wkit::WGridGetCellString(Free, 2, i, t);
      a.Atom_Typ = text::rtrim(t).substr(0, 4);
      // A numbered label would be taken for a block atom when the page is next opened: "O" passes,
      // "O1" does not.
      if (a.Atom_Lab.empty() || Rigid_Label_Number(a.Atom_Lab) != 0)
        bad += "\r" + row_name("Atom #", i, "label") + ": a free atom's label has no number in place 2 or 3";
      atoms.push_back(a);
    }
    for (int k = 1; k <= nb; ++k) {
      std::string name;
      wkit::WGridGetCellString(Blocks, 1, k, name);
      name = text::rtrim(name).substr(0, 3);
      int m = 0;
      // A block of no atoms writes none.
      if (!wkit::WGridGetCellInteger(Blocks, 2, k, m) || m < 0)
        bad_blocks += "\r" + row_name("Block #", k, "N. Atoms") + ": no count of atoms";
      // A digit at the end would run into the atom's number: name "C1" and atom 2 would give
      // "C12", which reads as atom 12.
      if (name.empty() || std::isdigit(static_cast<unsigned char>(name.back())))
        bad_blocks += "\r" + row_name("Block #", k, "Name") + ": a name of letters is needed";
      blocks[static_cast<std::size_t>(k - 1)].name = name;
    }
    wkit::take_dialog_error();
    wkit::clear_error();
    if (!bad.empty() || !bad_blocks.empty()) return undefined(bad, bad_blocks), false;
    // This list points into free_atoms, blocks and block_atoms, so none of them may be resized
    // between here and Store_Values().
    const Grid_Values values = cells();
    Grid_Values free_values, block_values;
    // Split so that refusals appear under their own heading; storing takes the whole list at once.
    for (const Grid_Value& g : values) (g.grid == Free ? free_values : block_values).push_back(g);
    const std::string no_free = Refused_Cells(E, free_values);
    std::string no_blocks = Refused_Cells(E, block_values);
    if (zmatrix) no_blocks += read_references();
    if (!no_free.empty() || !no_blocks.empty()) return undefined(no_free, no_blocks), false;
    // Values into the page's copies; then the atoms of the blocks built.
    Store_Values(E, values);
    // The copies in atoms were made before Store_Values(), so the five shown values and their
    // codes are brought over from free_atoms now.
    for (int i = 0; i < nf; ++i) {
      auto& a = atoms[static_cast<std::size_t>(i)];
      for (int s = 1; s <= 5; ++s)
        a.Slots.Par(s) = free_atoms[static_cast<std::size_t>(i)].Slots.Par(s), a.Slots.Code(s) = free_atoms[static_cast<std::size_t>(i)].Slots.Code(s);
    }
    // r runs on across the blocks, in step with the rows of the internal grid and block_atoms.
    int r = 0;
    for (int k = 0; k < nb; ++k) {
      const Block& blk = blocks[static_cast<std::size_t>(k)];
      for (int j = 1; j <= blk.count; ++j, ++r) {
        Atom_Record a = block_atoms[static_cast<std::size_t>(r)];
        a.Atom_Lab = (blk.name + std::to_string(j)).substr(0, 6);
        std::string t;
        wkit::WGridGetCellString(Internal, 1, r + 1, t);
        a.Atom_Typ = text::rtrim(t).substr(0, 4);
        // Every atom of a block carries the block's common values. The exception is slots 7 and 8
        // in a Z-matrix block after its first atom, which hold the second and third reference
        // atoms just read.
        for (int s : Block_Slots)
          if (j == 1 || !zmatrix_block(blk) || (s != 7 && s != 8))
            a.Slots.Par(s) = blk.first.Slots.Par(s), a.Slots.Code(s) = blk.first.Slots.Code(s);
        atoms.push_back(a);
      }
    }
    wkit::take_dialog_error();
    wkit::clear_error();
    std::string why;
    // Passes the complete new list, free atoms first and then block by block. If it is refused the
    // reason is shown and ok() returns false.
    if (!Commit_Phase_Atoms(E, ph, atoms, why)) return Error_Box(why), false;
    return true;
  }
};

}  // namespace

// Loads the dialog, fills it and hands control to Run_Page(). The callbacks refer to the local
// page object, so the loop must not outlive this function.
void Dialog_Ref_Atoms_Rigid(Editor_State& E, int ph) {
  if (!wkit::WDialogLoad(Page)) return;
  Rigid_Page page(E, ph);
  for (int f : {Free_Count, Block_Count}) {
    wkit::WDialogColour(f, -1, 65535);
    wkit::WDialogRangeInteger(f, 0, 500);
  }
  wkit::WDialogTitle("Atoms Information: Phase" + fortran_io::write_I(ph, 2) + "  ");
  page.fill();
  Page_Loop loop;
  loop.dialog = Page;
  loop.help = "dialog_refphaatm3.htm";
  // Built anew on each request, because a change of a count can move the records that an older
  // list points to.
  loop.cells = [&] { return page.cells(); };
  loop.field = [&](const wkit::Message& msg) { page.field(msg); };
  loop.all = [&](const char*) { page.shortcut(Fix_All_Button); };
  loop.button = [&](int button) {
    if (button == 1269 || button == 1509) page.shortcut(button);
  };
  loop.ok = [&] { return page.ok(); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
