// Keys and buttons held during a mouse message, as the bits of Message::keys.
#pragma once

#include <Qt>

namespace wkit::detail {

int mouse_key_bits(Qt::KeyboardModifiers keys, Qt::MouseButtons held);
// The keyboard modifiers of key bits 1 (Ctrl) and 2 (Shift).
Qt::KeyboardModifiers key_modifiers(int bits);

}  // namespace wkit::detail
