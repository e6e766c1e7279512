// The General dialog (103): the title, the kind of job (Cry) and the Opt
// switch of the model.  OK stores them and marks the model changed when a
// value differs; Cancel leaves the model as it was.
#pragma once

#include "editor/app/ovrin_state.h"

namespace Ovrin {

inline constexpr int General_Dialog = 103;

void Dialog_General(Editor_State& E);

// The title as the field shows it: without a leading "COMM " word.
std::string General_Title_Field(const std::string& title);
// The title stored from the field's text: "COMM " in front in the
// single-pattern layout.
std::string General_Title_From_Field(const std::string& text, bool single_pattern_layout);

}  // namespace Ovrin
