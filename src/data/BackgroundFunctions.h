// The background block of the resource built-ins: queries, backgrounds made
// from files, colours, gradients, the screen and surfaces, copies, PNG
// saves, and moving their textures in and out of video memory.
#pragma once

// Registers the twenty-six background rows in table order.
void BackgroundFunctions_Register();
