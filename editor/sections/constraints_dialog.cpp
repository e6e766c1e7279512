/*
 * Runs the dialog that ties refined parameters together by giving them one code number, each with
 * its own factor. The model's codes are numbered afresh, then walked by category to build the
 * value lists and relations of the four tabs. A Code_Place is the address by which lists,
 * relations and buttons refer to a code word. Adding, modifying and deleting write to the model at
 * once and keep relations and trees in step. Leaving with OK after a change numbers the codes
 * again and rebuilds the parameter names.
 */
#include "editor/sections/constraints_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/grids/value_code_grids.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/parameter_names.h"
#include "main/codes/refinement_codes.h"

namespace Ovrin {
namespace {

using Run_Model::Control_File_Model;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Tabs = 1443, New_Relation = 1449, Add = 1454, Delete = 1455, Modify = 1453;
constexpr int Entry_List = 1046, Entry_Factor = 1444;
// Limits both the relations built from the model and those extended by hand. It also keeps child
// numbers well below 1000, which the tree item numbers rely on.
constexpr int Max_Children = 50;

struct Tab {
  int page, tree;
  const char* key;
  const char* caption;
};
// The row index is the tab number t used throughout Constraints_Run. The propagation vectors must
// stay last, because the dialog drops that tab by filling only the first three trees.
constexpr Tab Tab_List[] = {{279, 1446, "glb", "Global Parameters"},
                            {285, 1448, "xl", "Atomic Parameters"},
                            {284, 1447, "par", "Profile Parameters"},
                            {281, 1445, "nvk", "Propagation Vectors"}};

// A code word carries its number from the tens up and its factor below, with the sign on the
// whole: 121.0 and -121.0 both give 12, while a bare 1.0 gives 0, meaning no number yet.
int number_of(float code) { return static_cast<int>(std::lround(std::abs(code))) / 10; }
float factor_of(float code) {
  int n = 0;
  float f = 0;
  Split_Code_Word(code, n, f);
  return f;
}
// Limits the declared count to the code rows really present, so the walks can index Kvec_Code
// without a further check. A negative count becomes 0.
int vectors(const Control_File_Model& m, int n) {
  return std::min(std::max(m.Phase(n).Nvk, 0), static_cast<int>(m.Phase(n).Kvec_Code.size()));
}

// Every code word of a category in its scan order.
template <class F>
void each_of_category(const Control_File_Model& m, char c, F f) {
  // The indices of a Code_Place change meaning with its kind. Global holds pattern and slot; Atom
  // holds the atom index with its phase's offset added, the slot and the phase; Phase holds phase,
  // slot and pattern; Vector holds phase, vector and component. All count from 1, and Code_At and
  // Name_At read them in this layout.
  if (c == 'g') {
    for (int k = 1; k <= m.Npatt; ++k)
      for (int j = 1; j <= Run_Model::NGL; ++j) f(Code_Place{Code_Place::Global, k, j, 0});
  } else if (c == 'x') {
    for (int n = 1; n <= m.Nph; ++n)
      for (int i = 1; i <= m.Phase(n).Nat; ++i)
        for (int j = 1; j <= Run_Model::NAT_P; ++j) f(Code_Place{Code_Place::Atom, m.Atom_Offset(n) + i, j, n});
  } else if (c == 'p') {
    for (int k = 1; k <= m.Npatt; ++k)
      for (int n = 1; n <= m.Nph; ++n)
        for (int j = 1; j <= m.In_Pattern(n, k).Slots.Size(); ++j) f(Code_Place{Code_Place::Phase, n, j, k});
  } else if (c == 'v') {
    for (int n = 1; n <= m.Nph; ++n)
      for (int v = 1; v <= vectors(m, n); ++v)
        for (int j = 1; j <= 3; ++j) f(Code_Place{Code_Place::Vector, n, v, j});
  }
}

// Only the first two letters count, in either case, so "glb" gives 'g' and "nvk" gives 'v'. An
// unknown key gives a blank, for which each_of_category visits nothing and the lists come out
// empty.
char category(const std::string& key) {
  const std::string k = text::lower(key.substr(0, 2));
  return k == "gl" ? 'g' : k == "xl" ? 'x' : k == "pa" ? 'p' : k == "nv" ? 'v' : ' ';
}

int domains(const Control_File_Model& m, int n) {
  const int set = m.Phase(n).Dom_Set;
  // Dom_Set counts from 1. A phase that points to no existing set has no domains, which keeps
  // Code_At from indexing outside Mag_Domain_Set during the walk.
  if (set < 1 || set > static_cast<int>(m.Mag_Domain_Set.size())) return 0;
  return std::clamp(m.Mag_Domain_Set[static_cast<std::size_t>(set - 1)].N_Dom, 0, Run_Model::N_DOM);
}

// The order in which values name their numbers: per phase its atoms, vectors
// and domain populations, then per pattern its phases and its global parameters.
template <class F>
void each_in_naming_order(const Control_File_Model& m, F f) {
  for (int n = 1; n <= m.Nph; ++n) {
    for (int i = 1; i <= m.Phase(n).Nat; ++i)
      for (int j = 1; j <= Run_Model::NAT_P; ++j) f(Code_Place{Code_Place::Atom, m.Atom_Offset(n) + i, j, n});
    for (int v = 1; v <= vectors(m, n); ++v)
      for (int j = 1; j <= 3; ++j) f(Code_Place{Code_Place::Vector, n, v, j});
    // For a domain, j is one of its two codes and k the domain itself, the reverse of the loop
    // nesting. These places belong to no tab, but as they are visited here one of them can be the
    // head of a relation.
    for (int d = 1; d <= domains(m, n); ++d)
      for (int j = 1; j <= 2; ++j) f(Code_Place{Code_Place::Domain, n, j, d});
  }
  for (int k = 1; k <= m.Npatt; ++k) {
    for (int n = 1; n <= m.Nph; ++n)
      for (int j = 1; j <= m.In_Pattern(n, k).Slots.Size(); ++j) f(Code_Place{Code_Place::Phase, n, j, k});
    for (int j = 1; j <= Run_Model::NGL; ++j) f(Code_Place{Code_Place::Global, k, j, 0});
  }
}

// The order of a relation's children: per pattern its phases and globals,
// then per phase its atoms and vectors.
template <class F>
void each_in_child_order(const Control_File_Model& m, F f) {
  // Differs from the naming order in putting patterns first and in leaving out domain populations.
  // The order matters twice: it is the order shown in the tree, and it decides which values are
  // kept when the limit on children is reached.
  for (int k = 1; k <= m.Npatt; ++k) {
    for (int n = 1; n <= m.Nph; ++n)
      for (int j = 1; j <= m.In_Pattern(n, k).Slots.Size(); ++j) f(Code_Place{Code_Place::Phase, n, j, k});
    for (int j = 1; j <= Run_Model::NGL; ++j) f(Code_Place{Code_Place::Global, k, j, 0});
  }
  for (int n = 1; n <= m.Nph; ++n) {
    for (int i = 1; i <= m.Phase(n).Nat; ++i)
      for (int j = 1; j <= Run_Model::NAT_P; ++j) f(Code_Place{Code_Place::Atom, m.Atom_Offset(n) + i, j, n});
    for (int v = 1; v <= vectors(m, n); ++v)
      for (int j = 1; j <= 3; ++j) f(Code_Place{Code_Place::Vector, n, v, j});
  }
}

float code_of(const Control_File_Model& m, const Code_Place& p) {
  // Code_At gives a writable reference and so asks for a mutable model. The cast is harmless here
  // because the value is only read and returned as a copy.
  return Code_At(const_cast<Control_File_Model&>(m), p);
}

// Texts built from the model read "Factor:" and the factor; those the
// buttons make read "Factor: " (one blank more).
std::string factor_text(float f, bool typed) { return (typed ? "Factor: " : "Factor:") + fortran_io::write_F(f, 12, 4); }
std::string relation_text(const std::string& name, float f, bool typed = false) {
  // The fixed width of 29 lines up the factors in the tree. A child gets two columns less.
  return text::fit(name, 29) + factor_text(f, typed);
}
std::string child_text(const std::string& name, float f, bool typed = false) {
  return text::fit(name, 27) + factor_text(f, typed);
}

}  // namespace

// Returns the code word itself, so an assignment to the result changes the model. The place must
// be valid, since the indices are turned to base 0 without a check; the places made by the walks
// are, and Place_Of_Name tests the numbers it decodes before it makes one.
float& Code_At(Control_File_Model& m, const Code_Place& p) {
  switch (p.kind) {
    case Code_Place::Global: return m.Pattern(p.i).Glb_Code[static_cast<std::size_t>(p.j - 1)];
    case Code_Place::Atom: return m.Atom(p.i).Slots.Code(p.j);
    case Code_Place::Phase: return m.In_Pattern(p.i, p.k).Slots.Code(p.j);
    case Code_Place::Domain:
      return m.Mag_Domain_Set[static_cast<std::size_t>(m.Phase(p.i).Dom_Set - 1)]
          .Dom_Pop_Code[static_cast<std::size_t>(p.k - 1)][static_cast<std::size_t>(p.j - 1)];
    // The default branch is the Vector kind, with the vector in j and the component in k.
    default: return m.Phase(p.i).Kvec_Code[static_cast<std::size_t>(p.j - 1)][static_cast<std::size_t>(p.k - 1)];
  }
}

// The arguments follow the layout of each kind. For Global the slot goes before the pattern,
// unlike the other kinds, whose indices are passed in the order i, j, k.
std::string Name_At(const Control_File_Model& m, const Code_Place& p) {
  switch (p.kind) {
    case Code_Place::Global: return Main_Codes::Pattern_Parameter_Name(m, p.j, p.i);
    case Code_Place::Atom: return Main_Codes::Atom_Parameter_Name(m, p.i, p.j, p.k);
    case Code_Place::Phase: return Main_Codes::Phase_Pattern_Parameter_Name(m, p.i, p.j, p.k);
    case Code_Place::Domain: return Main_Codes::Domain_Parameter_Name(p.i, p.j, p.k);
    default: return Main_Codes::Kvector_Parameter_Name(p.i, p.j, p.k);
  }
}

// Turns a parameter name back into a place, roughly the reverse of Name_At. On false the caller's
// place is left untouched. Domain populations have no case here, so their names end in false.
bool Place_Of_Name(const Control_File_Model& m, const std::string& name, Code_Place& place) {
  int status = 0;
  const Main_Codes::Parameter_Place d = Main_Codes::Decode_Parameter_Name(m, name, status);
  if (status != 0) return false;
  // Both tests are made once, but each kind asks only for what it uses: an atom needs a valid
  // phase and no pattern, a profile parameter needs both.
  const bool phase = d.phase >= 1 && d.phase <= m.Nph, pattern = d.pattern >= 1 && d.pattern <= m.Npatt;
  switch (d.kind) {
    case 1:
      if (!pattern || d.slot < 1 || d.slot > Run_Model::NGL) return false;
      place = {Code_Place::Global, d.pattern, d.slot, 0};
      return true;
    case 2:
      if (!phase || d.atom < 1 || d.slot < 1 || d.slot > Run_Model::NAT_P) return false;
      place = {Code_Place::Atom, d.atom, d.slot, d.phase};
      return true;
    case 3:
      if (!phase || !pattern || d.slot < 1 || d.slot > m.In_Pattern(d.phase, d.pattern).Slots.Size()) return false;
      place = {Code_Place::Phase, d.phase, d.slot, d.pattern};
      return true;
    case 4:
      if (!phase || d.vector < 1 || d.vector > vectors(m, d.phase) || d.slot < 1 || d.slot > 3) return false;
      place = {Code_Place::Vector, d.phase, d.vector, d.slot};
      return true;
    default: return false;
  }
}

// Lists the refined values of one tab in scan order. A code with number 0 is left out. The place
// is stored beside the name, so an entry still leads to its code word though the name is cut to 20
// characters.
std::vector<Refined_Entry> Build_Refined_Name_List(const Control_File_Model& m, const std::string& key) {
  std::vector<Refined_Entry> list;
  each_of_category(m, category(key), [&](const Code_Place& p) {
    if (number_of(code_of(m, p)) != 0) list.push_back({text::rtrim(Name_At(m, p)).substr(0, 20), p});
  });
  return list;
}

// Gathers the values that share a number into relations, one for each number first met in the
// category. Head and children are then looked for in the whole model, so a relation shown under
// the profile parameters may be headed by an atom's value.
std::vector<Constraint_Relation> Build_Constraint_Relations(const Control_File_Model& m, const std::string& key) {
  std::vector<Constraint_Relation> out;
  std::vector<char> used;
  each_of_category(m, category(key), [&](const Code_Place& p) {
    const float c = code_of(m, p);
    const int shared = Count_Shared_Codes(m, c);
    const int n = number_of(c);
    // A number is passed over when its shared count is not positive or exceeds the limit, and so
    // is a value that is not refined.
    if (shared <= 0 || shared > Max_Children || n < 1) return;
    // The table grows on demand, indexed by number: 12 needs 13 places. Marking the number here
    // makes the later values that carry it return early, so it gives just one relation.
    if (used.size() <= static_cast<std::size_t>(n)) used.resize(static_cast<std::size_t>(n) + 1, 0);
    if (used[static_cast<std::size_t>(n)]) return;
    used[static_cast<std::size_t>(n)] = 1;
    Constraint_Relation r;
    r.number = static_cast<int>(out.size()) + 1;
    bool found = false;
    // The first value in naming order becomes the head. The walk can't be stopped, so found keeps
    // later matches from replacing it.
    each_in_naming_order(m, [&](const Code_Place& q) {
      if (!found && number_of(code_of(m, q)) == n) r.head = q, found = true;
    });
    r.text = relation_text(Name_At(m, r.head), factor_of(c));
    // The head is skipped by comparing places, not names. Each child shows its own factor, because
    // tied values share the number but not the multiplier.
    each_in_child_order(m, [&](const Code_Place& q) {
      if (q == r.head || number_of(code_of(m, q)) != n || r.children.size() >= Max_Children) return;
      r.children.push_back(q);
      r.child_texts.push_back(child_text(Name_At(m, q), factor_of(code_of(m, q))));
    });
    out.push_back(std::move(r));
  });
  return out;
}

namespace {

// The state of one run of the dialog. lists and relations are indexed by tab in the order of
// Tab_List. The lists stay as built at the start, while the buttons change the relations, so a
// list entry is used for its name and place and the current factor is read from the model.
struct Constraints_Run {
  Editor_State& E;
  int N = 0;  // refined parameters
  // Set once a button has done something. It decides after the loop whether the codes are numbered
  // again and whether the model counts as changed.
  bool changed = false;
  std::array<std::vector<Refined_Entry>, 4> lists{};
  std::array<std::vector<Constraint_Relation>, 4> relations{};

  void fill_tree(int t);
  bool choose(int t, int preselect, bool fixed_name, int& entry, float& factor);
  void new_relation(int t);
  void add(int t);
  void modify(int t);
  void remove(int t);
  // The selected item's relation (from 1) and child (0: the relation).
  bool selected(int t, int& r, int& c);
};

// Rebuilds a whole tree from the relations. Clearing it also loses which branches were open, so
// callers that care set the state again afterwards.
void Constraints_Run::fill_tree(int t) {
  const Tab& tab = Tab_List[t];
  wkit::WDialogSelect(tab.page);
  wkit::WDialogClearField(tab.tree);
  for (const auto& r : relations[static_cast<std::size_t>(t)]) {
    // An item's number tells what it is: relation 3 has the item 3 and its second child the item
    // 3002. The root goes in before its children, which name it as their parent.
    wkit::WDialogInsertTreeViewItem(tab.tree, 0, wkit::TreePlace::Root, r.number, r.text);
    for (std::size_t j = 0; j < r.children.size(); ++j)
      wkit::WDialogInsertTreeViewItem(tab.tree, r.number, wkit::TreePlace::Under,
                                      1000 * r.number + static_cast<int>(j) + 1, r.child_texts[j]);
  }
}

// Dialog 246: a value of the tab's list and its factor; false when cancelled.
bool Constraints_Run::choose(int t, int preselect, bool fixed_name, int& entry, float& factor) {
  // Waits in a message loop of its own until the user confirms or leaves. factor is written only
  // on a valid OK, but entry may already follow the menu before a cancel, so callers must ignore
  // it when the result is false. An empty list returns false before the dialog is loaded.
  const auto& list = lists[static_cast<std::size_t>(t)];
  if (list.empty() || !wkit::WDialogLoad(Constraint_Entry_Dialog)) return false;
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  // The factor offered is that of the value the chosen name decodes to (1 when it does not).
  const auto factor_of_entry = [&](int e) {
    Code_Place p;
    return Place_Of_Name(E.Model, list[static_cast<std::size_t>(e - 1)].name, p) ? factor_of(Code_At(E.Model, p)) : 1.0f;
  };
  wkit::WDialogPutMenu(Entry_List, names, preselect);
  // With a fixed name the caller's factor is shown, as only the factor is being edited. Otherwise
  // it is the current factor of the preselected value.
  Put_Real_Field(Entry_Factor, fixed_name ? factor : factor_of_entry(preselect), "(f10.4)");
  if (fixed_name) Field_On(Entry_List, false);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  bool ok = false;
  for (;;) {
    const wkit::Message msg = wkit::wait_message();
    if (msg.kind == wkit::MessageKind::CloseRequest && msg.window == 0) break;
    // The other dialogs can still send messages while this one is open, so theirs are dropped
    // here.
    if (msg.value2 != Constraint_Entry_Dialog) continue;
    wkit::WDialogSelect(Constraint_Entry_Dialog);
    if (msg.kind == wkit::MessageKind::FieldChanged && msg.value1 == Entry_List && !fixed_name) {
      std::string text;
      // Another value brings its own current factor with it, in place of the one shown for the
      // value before.
      wkit::WDialogGetMenu(Entry_List, entry, text);
      if (entry >= 1 && entry <= static_cast<int>(list.size()))
        Put_Real_Field(Entry_Factor, factor_of_entry(entry), "(f10.4)");
    } else if (msg.kind == wkit::MessageKind::PushButton && msg.value1 == 2) {
      break;
    } else if (msg.kind == wkit::MessageKind::PushButton && msg.value1 == 1) {
      std::string text;
      double f = 0;
      wkit::WDialogGetMenu(Entry_List, entry, text);
      // An error left from before must go first, or the test below would refuse a valid factor.
      wkit::take_dialog_error();
      if (!Shown_Real_Field(Entry_Factor, f)) wkit::WDialogGetReal(Entry_Factor, f);
      // A factor is the multiplier of a code word: below 10 in size, not 0.
      if (wkit::take_dialog_error() != wkit::DialogError::None || std::abs(f) >= 10 || std::abs(f) < 0.0001) {
        Error_Box("The factor must be a number from -9.9999 to 9.9999, not 0: nothing is changed");
        wkit::WDialogSelect(Constraint_Entry_Dialog);
        continue;
      }
      // An OK without a valid menu choice closes the dialog but counts as cancelled, so callers
      // can index the list with entry - 1.
      ok = entry >= 1 && entry <= static_cast<int>(list.size());
      factor = static_cast<float>(f);
      break;
    }
  }
  wkit::WDialogUnload(Constraint_Entry_Dialog);
  // The tree calls that follow act on the tab's page, so it becomes the selected dialog again.
  wkit::WDialogSelect(Tab_List[t].page);
  return ok;
}

bool Constraints_Run::selected(int t, int& r, int& c) {
  wkit::WDialogSelect(Tab_List[t].page);
  int id = 0;
  std::string text;
  wkit::WDialogGetTreeView(Tab_List[t].tree, id, text);
  wkit::take_dialog_error();
  // Undoes the numbering of fill_tree: 3002 gives relation 3 and child 2, 3 gives relation 3 and
  // child 0. If id stays 0, r is 0 and the result is false. Only r is checked here; callers that
  // use c compare it with the children themselves.
  r = id > 1000 ? id / 1000 : id;
  c = id > 1000 ? id % 1000 : 0;
  return r >= 1 && r <= static_cast<int>(relations[static_cast<std::size_t>(t)].size());
}

void Constraints_Run::new_relation(int t) {
  auto& rel = relations[static_cast<std::size_t>(t)];
  // There can't be more relations than refined parameters.
  if (static_cast<int>(rel.size()) >= N) return Error_Box("Exceed limits on List Constraints");
  int entry = 1;
  float f = 1;
  if (!choose(t, 1, false, entry, f)) return;
  const auto& e = lists[static_cast<std::size_t>(t)][static_cast<std::size_t>(entry - 1)];
  Constraint_Relation r;
  // Numbers run without gaps from 1, so a relation's number less 1 is its index. selected and the
  // other handlers count on this.
  r.number = static_cast<int>(rel.size()) + 1;
  r.head = e.place;
  r.text = relation_text(e.name, f, true);
  // No code word changes: the relation becomes a tie once values are added.
  rel.push_back(std::move(r));
  changed = true;
  fill_tree(t);
}

void Constraints_Run::add(int t) {
  int r = 0, c = 0;
  if (!selected(t, r, c)) return Error_Box("Not found the Parent");
  auto& rel = relations[static_cast<std::size_t>(t)][static_cast<std::size_t>(r - 1)];
  if (rel.children.size() >= Max_Children)
    return Error_Box("A constraint relation holds at most " + std::to_string(Max_Children) + " values");
  // The number comes from the head's present code word. The new value takes it together with its
  // own factor, and that shared number is the tie. Which item of the relation was selected makes
  // no difference.
  const int P = number_of(Code_At(E.Model, rel.head));
  int entry = 1;
  float f = 1;
  if (!choose(t, 1, false, entry, f)) return;
  const auto& e = lists[static_cast<std::size_t>(t)][static_cast<std::size_t>(entry - 1)];
  // A relation's head can't become its own child. The message is shown before any code word is
  // written.
  if (e.place == rel.head) return Error_Box(e.name + " heads this relation already");
  Code_At(E.Model, e.place) = Compose_Code_Word(P, f);
  rel.children.push_back(e.place);
  rel.child_texts.push_back(child_text(e.name, f, true));
  changed = true;
  fill_tree(t);
  // fill_tree has just closed every branch, so this one is opened again to show the added value.
  wkit::WDialogSetTreeViewState(Tab_List[t].tree, r, 1);
}

// Changes the factor of the selected head or child and keeps its number, so the tie itself stays.
// With no valid selection nothing happens.
void Constraints_Run::modify(int t) {
  int r = 0, c = 0;
  if (!selected(t, r, c)) return;
  auto& rel = relations[static_cast<std::size_t>(t)][static_cast<std::size_t>(r - 1)];
  if (c > static_cast<int>(rel.children.size())) return;
  const Code_Place place = c == 0 ? rel.head : rel.children[static_cast<std::size_t>(c - 1)];
  // A reference into the model: the assignment after choose writes the code word directly.
  float& code = Code_At(E.Model, place);
  int n = 0;
  float f = 0;
  Split_Code_Word(code, n, f);
  int entry = 1;
  const auto& list = lists[static_cast<std::size_t>(t)];
  // Finds the value in the tab's list so that the locked menu shows its name. The result serves
  // only for display, since the code word is already known from the place.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].place == place) entry = static_cast<int>(i) + 1;
  if (!choose(t, entry, true, entry, f)) return;
  code = Compose_Code_Word(n, f);
  const std::string name = Name_At(E.Model, place);
  if (c == 0) rel.text = relation_text(name, f, true);
  else rel.child_texts[static_cast<std::size_t>(c - 1)] = child_text(name, f, true);
  // Only this item's text changes, so the tree needs no rebuilding and keeps its open branches.
  // The item number is composed as in fill_tree.
  wkit::WDialogSetTreeViewString(Tab_List[t].tree, c == 0 ? r : 1000 * r + c, c == 0 ? rel.text : rel.child_texts[static_cast<std::size_t>(c - 1)]);
  changed = true;
}

void Constraints_Run::remove(int t) {
  int r = 0, c = 0;
  if (!selected(t, r, c)) return Error_Box("Not found the Parent");
  auto& all = relations[static_cast<std::size_t>(t)];
  auto& rel = all[static_cast<std::size_t>(r - 1)];
  int expanded = 0;
  // Read before fill_tree clears the tree, so the state of the branch can be given back at the
  // end.
  wkit::WDialogGetTreeViewState(Tab_List[t].tree, r, expanded);
  if (c > static_cast<int>(rel.children.size())) return;
  // The value removed is refined alone (numbered afresh at OK).
  Code_At(E.Model, c == 0 ? rel.head : rel.children[static_cast<std::size_t>(c - 1)]) = 1.0f;
  // A relation needs a head and at least one child to be a tie. Deleting one of three children
  // leaves the relation with two; deleting the only child, or the head, takes the whole relation
  // off the list.
  const bool child_only = c > 0 && rel.children.size() >= 2;
  if (child_only) {
    rel.children.erase(rel.children.begin() + (c - 1));
    rel.child_texts.erase(rel.child_texts.begin() + (c - 1));
  } else {
    all.erase(all.begin() + (r - 1));
    // Closes the gap in the numbering: after relation 2 of 4 goes, the old 3 and 4 become 2 and 3,
    // matching their indices again.
    for (std::size_t k = 0; k < all.size(); ++k) all[k].number = static_cast<int>(k) + 1;
  }
  changed = true;
  fill_tree(t);
  // When the relation itself is gone, r may belong to another one or to none, so the state is
  // restored only if a child was removed.
  if (child_only) wkit::WDialogSetTreeViewState(Tab_List[t].tree, r, expanded);
  wkit::take_dialog_error();
}

// The codes numbered again as the main program reads them: the ties that
// symmetry imposes (cell, special positions) get their shared numbers.  The
// opposite propagation vectors are added again, so their count is halved first.
void renumber(Control_File_Model& m) {
  Number_Page_Codes(m);  // bare multipliers numbered first, as the pages do
  for (int n = 1; n <= m.Nph; ++n) {
    auto& ph = m.Phase(n);
    // Four vectors held as two opposite pairs count as 2 before the symmetry step. Without this
    // the opposites would be added to a count that already includes them.
    if (ph.K_Equiv_Flag == "Y") ph.Nvk /= 2;
  }
  Main_Codes::Apply_Symmetry_Constraints(m, {.debug = false, .editor_moments = true});
  Main_Codes::Decode_Refinement_Codes(m);
  Main_Codes::Encode_Refinement_Codes(m);
  Number_Page_Codes(m);
}

}  // namespace

void Dialog_Constraints(Editor_State& E) {
  auto& m = E.Model;
  // The lists and relations below are read from these numbers, so this has to come first. It acts
  // on the model even if the dialog is then left without a change.
  renumber(m);
  // Kept because Cancel sets the flag from this value and from what the buttons did.
  const bool was_changed = E.Changed;
  const int N = Main_Codes::Highest_Code_Number(m);
  // With no refined parameter there is nothing to tie, and the function ends before any dialog is
  // loaded.
  if (N < 1) return Error_Box("Nor refinable parameters were found!");
  Main_Codes::Build_Parameter_Names(m, N);
  Constraints_Run run{E, N};
  for (int t = 0; t < 4; ++t) {
    run.lists[static_cast<std::size_t>(t)] = Build_Refined_Name_List(m, Tab_List[t].key);
    run.relations[static_cast<std::size_t>(t)] = Build_Constraint_Relations(m, Tab_List[t].key);
  }
  if (!wkit::WDialogLoad(Constraints_Dialog)) return;
  // One vector in any phase is enough to keep the fourth tab. Without any, the tab is disabled and
  // its tree is not filled.
  bool vectors_given = false;
  for (int n = 1; n <= m.Nph; ++n) vectors_given = vectors_given || vectors(m, n) > 0;
  if (!vectors_given) wkit::WDialogTabState(Tabs, Tab_List[3].page, FieldState::Disabled);
  for (int t = 0; t < (vectors_given ? 4 : 3); ++t) run.fill_tree(t);
  wkit::WDialogSelect(Constraints_Dialog);
  // Stays true unless the OK function runs. That function sets it to false, and the negated
  // assignment gives the true that accepts the OK.
  bool cancelled = true;
  Run_Dialog_Loop(
      Constraints_Dialog, [](int d) { return d == Constraints_Dialog; }, [](int, int) {},
      [&] { return !(cancelled = false); },
      [&](int b) {
        int page = 0;
        // The buttons stand outside the tabs, so the tab in front decides which relations they act
        // on. A page found in no row leaves t at -1 and the button does nothing.
        wkit::WDialogGetTab(Tabs, page);
        int t = -1;
        for (int k = 0; k < 4; ++k)
          if (Tab_List[k].page == page) t = k;
        if (t < 0) return;
        if (b == New_Relation) run.new_relation(t);
        if (b == Add) run.add(t);
        if (b == Delete) run.remove(t);
        if (b == Modify) run.modify(t);
      });
  if (cancelled) {
    // What the buttons wrote stays; only the numbering again is skipped.
    E.Changed = was_changed || run.changed;
  } else if (run.changed) {
    // The buttons leave bare multipliers and changed ties behind. The codes are numbered first and
    // the names built after, as the names depend on the highest number then in use.
    renumber(m);
    Main_Codes::Build_Parameter_Names(m, Main_Codes::Highest_Code_Number(m));
    E.Changed = true;
  }
  wkit::WDialogSelect(Main_Panel);
}

// Describes the main dialog, the page of each tab and the entry dialog, in that order. Their field
// numbers are the constants used above, and push buttons 1 and 2 are the OK and Cancel that choose
// tests for.
std::vector<wkit::DialogTable> Constraints_Tables() {
  wkit::DialogTable d;
  d.resource = Constraints_Dialog;
  d.title = "Constraints Definitions";
  d.help = "dialog_constraints.htm";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  // The tab pages come from Tab_List here and again below, so their order and numbers match the
  // tab index of the handlers.
  for (const Tab& t : Tab_List) tabs.pages.push_back(t.page);
  d.fields = {dialog_field(1007, FieldKind::Label, "Refine Parameters"),
              tabs,
              dialog_field(New_Relation, FieldKind::PushButton, "New Constraint Relation"),
              dialog_field(Add, FieldKind::PushButton, "Add Constraint", 0, true),
              dialog_field(Delete, FieldKind::PushButton, "Delete Constraint", 0, true),
              dialog_field(Modify, FieldKind::PushButton, "Modify Constraint", 0, true),
              dialog_field(1, FieldKind::PushButton, "OK"),
              dialog_field(2, FieldKind::PushButton, "Cancel")};
  std::vector<wkit::DialogTable> out{d};
  for (const Tab& t : Tab_List) {
    wkit::DialogTable p;
    p.resource = t.page;
    p.title = t.caption;
    DialogField tree = dialog_field(t.tree, FieldKind::TreeView, "");
    tree.width = 56;
    tree.height = 12;
    p.fields = {tree};
    out.push_back(p);
  }
  wkit::DialogTable e;
  e.resource = Constraint_Entry_Dialog;
  e.title = "Parameters Information";
  DialogField list = dialog_field(Entry_List, FieldKind::OptionList, "List Parameters on actual PCR File");
  // A blank option only holds the place: choose puts the names of the current tab into the menu
  // each time the dialog opens.
  list.options = {" "};
  list.value = "1";
  DialogField factor = dialog_field(Entry_Factor, FieldKind::Real, "Factor:");
  factor.value = "1.0000";
  e.fields = {list, factor, dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")};
  out.push_back(e);
  return out;
}

}  // namespace Ovrin
