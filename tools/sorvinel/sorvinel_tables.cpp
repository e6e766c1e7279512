// Dialog 102 of sorvinel.
#include "kits/wkit/wkit.h"
#include "tools/sorvinel/sorvinel_window.h"

namespace TELK_Sorvinel {

// Fills one table with the dialog's resource id, title, three groups and fields, then hands it to
// wkit. Nothing here reads a reflection list or runs a test; the table holds only captions,
// layout, ranges and starting texts.
void Register_Sorvinel_Tables() {
  using wkit::FieldKind;
  wkit::DialogTable d;
  d.resource = Dialog_Sorvinel;
  d.title = "Sorvinel Program";
  d.groups = {{Group_General, "General Information"}, {Group_File, "Reflection File"},
              {Group_Setting, "Setting Parameters"}};
  // Just under the largest finite float (about 3.40282e+38), so a value at this limit still fits
  // the float members sigma_factor and threshold. With min 0 the range excludes only negatives in
  // practice.
  const double big = 0.34028e+39;
  // Entry order matters: a same_row entry does not name the field it joins, and designated
  // initializers must follow the member order of the field type. System options run in the order
  // of the letters M O T R H C, matching entries 1-6 of system_entry, with a blank one last for no
  // system. Starting texts are independent of the defaults in Group_Test_Settings: the threshold
  // starts at 0.00 here but at 3.0 there, so changing one leaves the other as it was.
  d.fields = {
      {.id = Field_Code, .kind = FieldKind::String, .caption = "CodeFile:", .group = Group_General, .width = 16},
      {.id = Button_Run, .kind = FieldKind::PushButton, .caption = "Run", .group = Group_General, .same_row = true},
      {.id = Button_Exit, .kind = FieldKind::PushButton, .caption = "Exit", .group = Group_General, .same_row = true},
      {.id = Field_Title, .kind = FieldKind::String, .caption = "Title:", .group = Group_General, .width = 68},
      {.id = Field_Cell, .kind = FieldKind::String, .caption = "Cell Parameters:", .group = Group_General,
       .width = 68},
      {.id = Field_Lambda, .kind = FieldKind::Real, .caption = "Lambda:", .group = Group_General,
       .value = "0.0000", .width = 9},
      {.id = List_System, .kind = FieldKind::OptionList, .caption = "Crystallographic System:",
       .group = Group_General, .value = "1",
       .options = {"Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal/Rombohedral", "Hexagonal", "Cubic", ""},
       .same_row = true},
      {.id = Check_Centred, .kind = FieldKind::CheckBox, .caption = "Check centred lattices",
       .group = Group_General, .value = "1", .same_row = true},
      {.id = Field_File, .kind = FieldKind::String, .caption = "File:", .group = Group_File, .width = 58},
      {.id = Button_Browse, .kind = FieldKind::PushButton, .caption = "Browse...", .group = Group_File,
       .same_row = true},
      {.id = List_Format, .kind = FieldKind::OptionList, .caption = "Format:", .group = Group_File, .value = "1",
       .options = {"Single Crystal (Shelx Format)", "Single Crystal (Free Format)", "Single Crystal (CIF format)",
                   "Integrated Intensities (Powder data)"}},
      {.id = Field_Threshold, .kind = FieldKind::Real, .caption = "Intensity observed Def. (% Max. Intensity):",
       .group = Group_Setting, .has_range = true, .min = 0, .max = big, .value = "0.00", .width = 8},
      {.id = Field_Sigma, .kind = FieldKind::Real, .caption = "Intensities > n * Sigma (Intensities) :",
       .group = Group_Setting, .has_range = true, .min = 0, .max = big, .value = "3.00", .width = 6,
       .same_row = true},
      {.id = Field_Max_Angle, .kind = FieldKind::Real, .caption = "Max. Scattering Variable:",
       .group = Group_Setting, .value = "0.0000", .width = 8},
      {.id = Field_Width, .kind = FieldKind::Real, .caption = "Min. FWHM distance between 2 adjacent reflections:",
       .group = Group_Setting, .value = "0.0000", .width = 8, .same_row = true},
  };
  // Registration comes last, once the table is complete; the call takes a list, here of one
  // dialog.
  wkit::register_dialogs({d});
}

}  // namespace TELK_Sorvinel
