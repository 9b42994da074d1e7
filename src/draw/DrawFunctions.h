// The drawing built-ins the game's code calls: draw colour, round rectangles
// and thick lines, one-line and wrapped text and its width, tiled sprites
// across the room, and resizing a surface (the application surface at the
// next frame). Each reads only the arguments its caller passed: with fewer
// than it takes it draws nothing and leaves the result as preset.
// Main thread only.
#pragma once

// Registers draw_set_colour, draw_set_color, draw_roundrect,
// draw_line_width, draw_text, draw_text_ext, string_width,
// draw_sprite_tiled_ext and surface_resize, in this order.
void Function_Draw_Init();
