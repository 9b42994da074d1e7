// The matrix built-ins: building and combining 4x4 matrices (arrays of 16
// reals, row-major, points as row vectors), reading and replacing the
// renderer's view, projection and world matrices, the script's own matrix
// stack, a view-frustum sphere test, and the world-transform built-ins of
// version-1 games over the legacy transform stack (LegacyTransform.h).
//
// The script matrix stack has 51 entries, the bottom one and 50 above it;
// its depth names the top. Nothing in the renderer reads it. The frustum's
// six planes stay as the last frustum_build left them.
//
// Main thread only.
#pragma once

// The matrix_* and frustum_* names in every game, d3d_transform_* in
// version-1 games, matrix_stack_* in version-2 games, whose stack bottom
// becomes the identity.
void MatrixFunctions_Register();

// The stack back to depth 0 with a zero bottom entry and the frustum to its
// state before any build, as at process start.
void MatrixFunctions_ResetState();
