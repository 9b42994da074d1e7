// The system's key codes mapped to the virtual-key codes the runtime's
// keyboard state is indexed by (letters 65-90, digits 48-57, F1 112, the
// arrows 37-40 ...). Alt and Control map to their generic codes (18, 17)
// with the right-hand key marked extended; the window procedure adds the
// sided codes. Both shift keys map to 16.
#pragma once

#include <cstdint>

// The virtual key of a key (the system's layout-dependent key code and its
// physical scan code), or 0 for keys the runtime has no code for. extended
// (never null) is set for the keys the runtime's key data marks extended.
int HostKeys_ToVirtualKey(int32_t keyCode, int32_t scanCode, bool* extended);
