#pragma once
// The key-event types of the original toolkit: a 16-bit virtual-key code and
// the set of Shift, Alt and Ctrl held.

#include <cstdint>

namespace Cli_Vmk00461 {

using Word = std::uint16_t;

enum TShiftStateFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
};
using TShiftState = unsigned;

// Virtual-key codes the keypad acts on.
enum : Word {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_F1 = 112,
    VK_F4 = 115,
};

} // namespace Cli_Vmk00461
