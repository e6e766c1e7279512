// The message loop every section dialog and page runs: shown over its
// parent, it takes the messages of its own dialogs (a dialog and its tabs)
// until Cancel, or OK once the dialog has stored; then it is unloaded.
#pragma once

#include <type_traits>

#include "kits/wkit/wkit.h"

namespace Ovrin {

// mine(dialog): whether a message of that dialog is the loop's (a dialog
// and its tab pages); changed(dialog, field) for a changed field, or
// changed(dialog, field, focus) with the field that has the focus; store() at
// OK, false to stay; button(id) for the other buttons.
template <class Mine, class Changed, class Store, class Button>
void Run_Dialog_Loop(int dialog, Mine mine, Changed changed, Store store, Button button) {
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (!mine(m.value2)) continue;
    if (m.kind == wkit::MessageKind::FieldChanged) {
      if constexpr (std::is_invocable_v<Changed, int, int, int>)
        changed(m.value2, m.value1, m.value3);
      else
        changed(m.value2, m.value1);
    } else if (m.kind == wkit::MessageKind::PushButton) {
      if (m.value1 == 2 || (m.value1 == 1 && store())) break;
      button(m.value1);
    }
    wkit::WDialogSelect(dialog);
  }
  wkit::WDialogUnload(dialog);
}

// A page whose fields answer by their number alone.
template <class Mine, class Changed, class Store, class Button>
void Run_Page_Loop(int page, Mine mine, Changed changed, Store store, Button button) {
  Run_Dialog_Loop(page, mine, [&](int, int field) { changed(field); }, store, button);
}

}  // namespace Ovrin
