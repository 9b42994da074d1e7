// The font block of the resource built-ins: queries, fonts from font files
// (FreeType) and from sprites, replacements, deletion, and the two settings
// of fonts made from files (antialias, dynamic texture size).
#pragma once

// Registers the nineteen font rows in table order.
void FontFunctions_Register();
