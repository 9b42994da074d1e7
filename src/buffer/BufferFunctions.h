// The buffer built-ins on the buffer table: making, deleting and querying
// buffers, typed access at the position, peek and poke, fill and copy,
// files through the save area, base64, digests and compression. The copies
// to and from vertex buffers and surfaces are registered by the layers that
// hold those (render/BufferVertexFunctions.h, draw/BufferSurfaceFunctions.h).
//
// Each built-in reads only the arguments it was passed (with fewer than it
// takes it leaves its preset result and does nothing), and every buffer
// index is checked against the table: an index that names no buffer is the
// fatal "Illegal Buffer Index %d" unless a built-in says otherwise.
#pragma once

// Registers buffer_create, buffer_delete, buffer_write, buffer_read,
// buffer_peek, buffer_poke, buffer_seek, buffer_tell, buffer_get_size,
// buffer_get_type, buffer_get_alignment, buffer_exists, buffer_sizeof,
// buffer_resize, buffer_fill, buffer_copy, buffer_save, buffer_save_ext,
// buffer_load, buffer_load_ext, buffer_load_partial, buffer_base64_encode,
// buffer_base64_decode, buffer_base64_decode_ext, buffer_md5, buffer_sha1,
// buffer_compress and buffer_decompress, in this order, flag 0.
void BufferFunctions_Register();
