// The skeleton built-ins of the graphics group: animation, skins,
// attachments, slots, bones and bounds of self's skeleton state, the
// sprite-wide lists of a skeleton sprite, and the skeleton drawing calls.
// Each reads only the arguments its caller passed: with fewer than it takes
// it does nothing and leaves the result as preset.
// Main thread only.
#pragma once

// Registers the 41 skeleton built-ins, colour/color twins side by side.
void SkeletonFunctions_Register();
