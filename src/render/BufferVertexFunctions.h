// The buffer built-ins that copy a vertex buffer's vertices into binary
// buffers: a new buffer from all or part of a vertex buffer, and a copy into
// an existing one. Only complete, unfrozen vertex buffers are copied; every
// misuse is a run-time error that does not end the game, after which the
// built-in does nothing more.
// Main thread only.
#pragma once

// Registers buffer_create_from_vertex_buffer,
// buffer_create_from_vertex_buffer_ext and buffer_copy_from_vertex_buffer,
// in this order, flag 0.
void BufferVertexFunctions_Register();
