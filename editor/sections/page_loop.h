// The message loop every page of a section dialog runs: shown over its
// parent, it takes the messages of its own dialogs (a page and its tabs)
// until Cancel, or OK once the page has stored; then it is unloaded.
#pragma once

#include "kits/wkit/wkit.h"

namespace Ovrin {

// mine(dialog): whether a message of that dialog is the page's; changed(field)
// for a changed field; store() at OK, false to stay; button(id) for the others.
template <class Mine, class Changed, class Store, class Button>
void Run_Page_Loop(int page, Mine mine, Changed changed, Store store, Button button) {
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (!mine(m.value2)) continue;
    if (m.kind == wkit::MessageKind::FieldChanged) {
      changed(m.value1);
    } else if (m.kind == wkit::MessageKind::PushButton) {
      if (m.value1 == 2 || (m.value1 == 1 && store())) break;
      button(m.value1);
    }
    wkit::WDialogSelect(page);
  }
  wkit::WDialogUnload(page);
}

}  // namespace Ovrin
