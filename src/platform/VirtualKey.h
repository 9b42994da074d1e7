// Virtual keys: rectangles in GUI coordinates that act as a keyboard key, or
// as a mouse button of device 0, while the left mouse button (the only
// pointer here) is pressed inside them. The table of 128 records belongs to
// the input layer: made by IO_Init, freed by IO_End, emptied at every room
// end, and carried by saved games.
//
// Each live step tests the frame's pointer table against the keys (after the
// merge), each press taken from window pixels to GUI coordinates through
// the GUI transform the last GUI pass made (Render_GetGUIInverse): the step in which a key is first touched sets its
// pressed flag, the following steps of the touch its down flag, and the step after the touch ends its released flag.
// Every record can be touched: the touch mask holds one bit per record.
//
// Keys come from the options file (sections "IO_VIRTUAL_BUTTONS" and
// "IO_BUTTON_<n>") and from the virtual_key_* built-ins; each main-loop
// pass draws the visible ones as white rectangles over the game image.
//
// Main thread only.
#pragma once

#include <cstdint>

class IBuffer;
struct IniFile;

constexpr int VIRTUAL_KEY_COUNT = 128;
constexpr uint16_t VIRTUAL_KEY_IN_USE = 1;
constexpr uint16_t VIRTUAL_KEY_VISIBLE = 2;
// The first value of a saved game's virtual-key section.
constexpr int32_t VIRTUAL_KEY_SECTION_TAG = 852;

struct VirtualKey {
    uint16_t flags;
    // The record's index; the built-ins hand out id + 1.
    int16_t id;
    int32_t x;
    int32_t y;
    // x + width and y + height: exclusive bounds.
    int32_t right;
    int32_t bottom;
    int32_t width;
    int32_t height;
    int32_t u;
    int32_t v;
    // The key driven; 0: the mouse button of button is driven instead.
    int32_t key;
    int32_t button;
};

// Makes the table (every record free) when there is none: the options
// file's buttons may have made it while the data file was read.
void VirtualKey_AllocateTable();
void VirtualKey_FreeTable();
// The table, null when it does not exist.
VirtualKey* VirtualKey_Table();
// The first free record, null when all are in use or there is no table.
VirtualKey* VirtualKey_FindFree();
// Frees a record; an index outside the table is ignored.
void VirtualKey_Delete(int index);
void VirtualKey_DeleteAll();

// The step's touch test (see above).
void VirtualKey_Update();

// Adds the options file's buttons, in use and hidden; buttons beyond the
// free records are skipped. KEY is "VK_<name>" (a constant, low 8 bits), a
// character (its code) or "MB_..." (0: the key drives BUTTON, "MB_<name>").
void IO_LoadVirtualButtons(const IniFile* file);

// The visible keys over the back buffer, through the window's output
// rectangle; nothing when none is visible.
void VirtualKey_DrawAll();

// The saved game's section: the tag, the count, then per record the flags
// and id (16-bit) and ten 32-bit fields.
void VirtualKey_SaveState(IBuffer* buffer);
// False, with nothing changed, when the section does not start with the
// tag, names more records than the table holds, or ends early. Records past
// the saved count are freed; each record keeps its own index as its id.
bool VirtualKey_LoadState(IBuffer* buffer);
