// Keys and buttons held during a mouse message.
#include "kits/wkit/mouse_keys.h"

#include "kits/wkit/wkit.h"

namespace wkit::detail {

// Translates Qt's modifier and button flags into the kit's key bits, and the Ctrl and Shift bits
// back again; other keys and buttons are dropped.
int mouse_key_bits(Qt::KeyboardModifiers keys, Qt::MouseButtons held) {
  int bits = 0;
  if (keys & Qt::ControlModifier) bits |= KeyCtrl;
  if (keys & Qt::ShiftModifier) bits |= KeyShift;
  if (held & Qt::LeftButton) bits |= HeldLeft;
  if (held & Qt::MiddleButton) bits |= HeldMiddle;
  if (held & Qt::RightButton) bits |= HeldRight;
  return bits;
}

// Bits for held buttons have no modifier and are ignored.
Qt::KeyboardModifiers key_modifiers(int bits) {
  Qt::KeyboardModifiers k = Qt::NoModifier;
  if (bits & KeyCtrl) k |= Qt::ControlModifier;
  if (bits & KeyShift) k |= Qt::ShiftModifier;
  return k;
}

}  // namespace wkit::detail
