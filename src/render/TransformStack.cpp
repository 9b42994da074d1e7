// The stack of world matrices (see TransformStack.h).
#include "render/TransformStack.h"

#include "render/GraphicsView.h"
#include "render/Matrix.h"

namespace {

// Saves and restores the world matrix on a fixed array, where s_top is the index of the newest
// entry and -1 means empty.
constexpr int kStackSlots = 51;
Matrix s_stack[kStackSlots];
int s_top = -1;

}  // namespace

void TransformStack_Clear()
{
    s_top = -1;
}

bool TransformStack_Push()
{
    // At 49 a push still fills slot 50, the last; at 50 it is refused and nothing changes.
    if (s_top >= kStackSlots - 1)
        return false;
    s_stack[++s_top] = Graphics_GetMatrix(MATRIX_WORLD);
    return true;
}

bool TransformStack_Pop()
{
    if (s_top < 0)
        return false;
    Graphics_SetMatrix(MATRIX_WORLD, s_stack[s_top--]);
    return true;
}

bool TransformStack_Top()
{
    if (s_top < 0)
        return false;
    Graphics_SetMatrix(MATRIX_WORLD, s_stack[s_top]);
    return true;
}

bool TransformStack_Discard()
{
    if (s_top < 0)
        return false;
    --s_top;
    return true;
}

bool TransformStack_IsEmpty()
{
    return s_top < 0;
}
