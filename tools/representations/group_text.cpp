/*
 * Turns the text of a group field into a space group by one of three routes, or returns the reason
 * why none was built. Success and failure come through the symmetry module's shared error flag, so
 * it is cleared on entry and again on exit, after the reason has been copied. The overload with a
 * bool only picks the route.
 */
#include "tools/representations/group_text.h"

#include <vector>

#include "lib/maths/strings/text_helpers.h"

namespace TELK_Representations {

namespace CS = TELK_Crystallographic_Symmetry;

bool Space_Group_Of_Text(const std::string& text, Group_Route route, CS::Space_Group_Type& group,
                         std::string& why) {
  CS::Init_Err_Symm();
  group = CS::Space_Group_Type{};
  if (route == Group_Route::Generators) {
    std::vector<std::string> gens;
    std::size_t p = 0;
    // Blank pieces are skipped: "a;;b;" gives two generators.
    while (p <= text.size()) {
      const auto q = text.find(';', p);
      const std::string one = text::strip(text.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (!one.empty()) gens.push_back(one);
      if (q == std::string::npos) break;
      p = q + 1;
    }
    CS::Set_SpaceGroup("", group, gens, static_cast<int>(gens.size()), "GEN");
  } else if (route == Group_Route::Standard_Symbol) {
    CS::Set_SpaceGroup(text::strip(text), group, nullptr, std::nullopt, std::string("ITC"));
  } else {
    CS::Set_SpaceGroup(text::strip(text), group, nullptr, std::nullopt, std::nullopt, true);
  }
  // A group without operators counts as a failure even when the module reports no error.
  const bool ok = !CS::Symm_Error_Flag && !group.SymOp.empty();
  why = ok ? std::string() : text::strip(CS::Symm_Error_Text);
  if (!ok && why.empty()) why = "no operator";
  CS::Init_Err_Symm();
  return ok;
}

bool Space_Group_Of_Text(const std::string& text, bool generators, CS::Space_Group_Type& group, std::string& why) {
  return Space_Group_Of_Text(text, generators ? Group_Route::Generators : Group_Route::Symbol, group, why);
}

}  // namespace TELK_Representations
