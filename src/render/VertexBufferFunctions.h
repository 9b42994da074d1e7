// The vertex buffer built-ins: making, writing, ending, freezing and
// submitting vertex buffers (VertexBuffer.h).
//
// Every writer, vertex_submit and vertex_freeze has a validating routine,
// registered at start, and a fast one that release mode swaps in
// (SetReleaseMode, BuiltinFunction.h). The validating
// writer places each value at its element in the format, in any order
// within a vertex; the fast one appends values in call order. Both check
// the buffer and the room left, so neither writes outside a buffer.
// Main thread only.
#pragma once

void VertexBuffer_RegisterFunctions();
// vertex_create_buffer_from_buffer and vertex_create_buffer_from_buffer_ext,
// in this order, flag 0: vertex buffers holding a binary buffer's bytes as
// vertices of a format.
void VertexBuffer_RegisterFromBuffer();
