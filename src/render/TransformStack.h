// The stack of world matrices (d3d_transform_stack_*): 51 slots, pushes
// succeed while the top index is below 50. It holds world matrices only; a
// pop or top sets the world matrix from it.
//
// Main thread only.
#pragma once

void TransformStack_Clear();
bool TransformStack_Push();
bool TransformStack_Pop();
bool TransformStack_Top();
bool TransformStack_Discard();
bool TransformStack_IsEmpty();
