// Dialog 102 of symmetry_calculator.
#include "kits/wkit/wkit.h"
#include "tools/symmetry-calculator/symmetry_calculator_window.h"

namespace TELK_Symmetry_Calculator {

// Describes the whole calculator dialog as data and hands it to the kit in one call. The Field_,
// Button_, Radio_, Grid_ and Box_ identifiers are not defined here, so a change to one of them has
// to be made where it is declared.
void Register_Calculator_Tables() {
  using wkit::FieldKind;
  // These identify the group boxes. They are local because only this table uses them: each one is
  // listed in d.groups and then named by the .group of the fields placed in that box.
  enum { Sg = 1038, Info = 1010, Ops = 1011, Calc = 1003, Other = 1033 };
  wkit::DialogTable d;
  d.resource = Dialog_Calculator;
  d.title = "Symmetry Calculator";
  d.groups = {{Sg, "Space Group Information"}, {Info, "General Information"}, {Ops, "Symmetry Operators"},
              {Calc, "Calculations"}, {Other, "Other Information"}};
  // Shorthand for the String fields that differ only in identifier, caption, box and row; the
  // width of 24 is common to them all.
  auto text = [](int id, const char* caption, int group, bool same = false) {
    return wkit::DialogField{.id = id, .kind = FieldKind::String, .caption = caption, .group = group, .width = 24,
                             .same_row = same};
  };
  // Designated initialisers must follow the declaration order of DialogField's members, so a new
  // item has to be slotted in at its place. The order of entries matters too, since one marked
  // same_row comes after the field it sits beside. Some starting values tie in with the commands:
  // the setting text counts as standard once its blanks are removed, and the prompt in Field_Point
  // is refused by List_Orbit because its first word is not a number. The grid's 6 rows match the
  // minimum that Group_Information returns, and 192 is the largest general multiplicity of a space
  // group.
  d.fields = {
      {.id = Field_Group, .kind = FieldKind::String, .caption = "Space Group:", .group = Sg, .width = 30},
      {.id = Button_Go, .kind = FieldKind::PushButton, .caption = "Go!", .group = Sg, .same_row = true},
      {.id = Field_Setting, .kind = FieldKind::String, .caption = "(Hermman-Mauguin, Hall, IT Number)   Setting:",
       .group = Sg, .value = "a,b,c ;  0,0,0", .width = 30},
      {.id = Field_Generators, .kind = FieldKind::String, .caption = "Generators:", .group = Sg, .width = 50},
      {.id = Button_Generators, .kind = FieldKind::PushButton, .caption = "SG from Generators", .group = Sg,
       .same_row = true},
      {.id = Field_Number, .kind = FieldKind::Integer, .caption = "Number of Sp.Group:", .group = Info,
       .has_range = true, .min = 0, .max = 230, .value = "0", .width = 6},
      text(Field_HM, "Hermann-Mauguin:", Info, true),
      text(Field_Hall, "Hall Symbol:", Info),
      text(Field_General, "General Symbol:", Info, true),
      text(Field_System, "Crystal System:", Info),
      text(Field_Laue, "Laue class:", Info, true),
      text(Field_Point_Group, "Point group:", Info),
      text(Field_Lattice, "Bravais Lattice:", Info, true),
      {.id = Field_Reduced, .kind = FieldKind::Integer, .caption = "Reduced # of S.O.:", .group = Info,
       .has_range = true, .min = 0, .max = 48, .value = "0", .width = 6},
      {.id = Field_Multiplicity, .kind = FieldKind::Integer, .caption = "General multiplicity:", .group = Info,
       .has_range = true, .min = 0, .max = 2147483647.0, .value = "0", .width = 6, .same_row = true},
      text(Field_Centre, "Centrosymmetry:", Info),
      text(Field_Axes, "Cell axes", Info),
      text(Field_Angles, "Cell angles", Info, true),
      {.id = Radio_Full, .kind = FieldKind::RadioButton, .caption = "Full List", .group = Ops, .radio_group = 1,
       .value = "1"},
      {.id = Radio_Reduced, .kind = FieldKind::RadioButton, .caption = "Reduced set", .group = Ops,
       .radio_group = 1, .same_row = true},
      {.id = Radio_No_Centring, .kind = FieldKind::RadioButton, .caption = "No centring", .group = Ops,
       .radio_group = 1, .same_row = true},
      {.id = Grid_Operators, .kind = FieldKind::Grid, .group = Ops, .height = 6,
       .columns = {{wkit::GridColumnKind::Text, "Operator", 35, {}}}, .rows = 6, .max_rows = 192},
      {.id = Button_Metrics, .kind = FieldKind::PushButton, .caption = "Metrics Data", .group = Calc},
      {.id = Button_Operators, .kind = FieldKind::PushButton, .caption = "Symbol Operators", .group = Calc,
       .same_row = true},
      {.id = Button_Wyckoff, .kind = FieldKind::PushButton, .caption = "Wyckoff positions", .group = Calc,
       .same_row = true},
      {.id = Button_Extinctions, .kind = FieldKind::PushButton, .caption = "Systematic Extinctions", .group = Calc,
       .same_row = true},
      {.id = Button_Orbit, .kind = FieldKind::PushButton, .caption = "Orbit of an Atom", .group = Calc},
      {.id = Field_Point, .kind = FieldKind::String, .caption = "(x, y, z)", .group = Calc,
       .value = "Enter coordinates in this field", .width = 30, .same_row = true},
      {.id = Box_Output, .kind = FieldKind::TextView, .group = Other, .height = 14},
  };
  // Comes last because the braces copy d as it stands; a field added to d after this call would
  // not be in the registered table.
  wkit::register_dialogs({d});
}

}  // namespace TELK_Symmetry_Calculator
