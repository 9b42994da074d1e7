// The room table: the rooms of the ROOM chunk by index with their names,
// the room order from the header, and rooms added and copied at run time;
// and what the layers below the room layer know of a room, its settings
// (RoomSettings). The room itself, CRoom, is the room layer's (room/Room.h):
// the table reads, makes, copies and deletes rooms through the data
// services (DataServices.h), and keeps no room when they are empty.
//
// Invariants:
// - The room table and the name table have the same length; a slot may be
//   empty. Names are copies.
// - The room order holds room indices as the header gives them.
#pragma once

#include <cstdint>

class CRoom;
class CPhysicsWorld;

constexpr int32_t ROOM_BACKGROUND_SLOTS = 8;
constexpr int32_t ROOM_VIEW_SLOTS = 8;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

struct RoomView {
    bool visible = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 640.0f;
    float height = 480.0f;
    int32_t portX = 0;
    int32_t portY = 0;
    int32_t portWidth = 640;
    int32_t portHeight = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t object = -1;
    int32_t surface = -1;
    int32_t camera = -1;
};

// What the layers below the room layer read and set of a room: its name,
// the room record's settings with its eight legacy backgrounds and views and
// its physics settings, and whether room_duplicate made it. CRoom derives
// from it and nothing else, so a room and its settings share one address
// (Room_Settings). The name and the caption are owned copies (MemFree).
struct RoomSettings {
    char* name = nullptr;
    char* caption = nullptr;
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    bool viewsEnabled = false;
    bool clearWindowColour = false;
    bool clearDisplayBuffer = true;
    int32_t roomFormat = 0;
    RoomBackground backgrounds[ROOM_BACKGROUND_SLOTS];
    RoomView views[ROOM_VIEW_SLOTS];
    bool physics = false;
    int32_t gravityX = 0;
    int32_t gravityY = 0;
    float pixelsToMetres = 0.0f;
    // The running physics world of a physics room (the room layer makes and
    // deletes it); null without one.
    CPhysicsWorld* physicsWorld = nullptr;
    bool createdAtRunTime = false;
};

// The settings of a room, null for none; and the room a settings record
// stands for (a record made by a test below the room layer stands for a
// running room).
inline RoomSettings* Room_Settings(CRoom* room)
{
    return reinterpret_cast<RoomSettings*>(room);
}
inline const RoomSettings* Room_Settings(const CRoom* room)
{
    return reinterpret_cast<const RoomSettings*>(room);
}
inline CRoom* Room_OfSettings(RoomSettings* settings)
{
    return reinterpret_cast<CRoom*>(settings);
}

// Forgets the room table, the names and the order.
void Room_Reset();
// Reads the chunk. False, with the failure kept, for a record that runs past
// the file.
bool ROOM_Load(uint32_t payload, uint32_t length);
// A new empty room "__newroom<index>" at the end of the table; the order is
// not changed. Returns its index.
int32_t Room_Add();
// A copy of a room (without its instances) at the end of the table, named
// "__newroom<index>"; -1 for a missing room.
int32_t Room_Duplicate(int32_t index);
// Replaces the room at index with a copy of the source (with its instances);
// false unless both hold rooms.
bool Room_Assign(int32_t index, int32_t source);
CRoom* Room_Get(int32_t index);
bool Room_IsValid(int32_t index);
// The first index, from 0 up, of a room with that name, or -1.
int32_t Room_FindByName(const char* name);
// The name, or "<undefined>".
const char* Room_GetName(int32_t index);
int32_t Room_SlotCount();
// The number of slots holding a room.
int32_t Room_Count();

// Makes the room order count entries long (their values unset) and returns
// it to fill; null for an empty order.
int32_t* Room_ResizeOrder(int32_t count);
// Fills the order from count 32-bit room indices at a file offset (checked
// by the caller).
void Room_SetOrder(uint32_t fileOffset, int32_t count);
int32_t Room_OrderCount();
// The first and last room of the order; -1 for an empty order.
int32_t Room_First();
int32_t Room_Last();
// The room after or before one in the order; -1 for the last room (next),
// the first room (previous), a room not in the order, and an order of fewer
// than two rooms.
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
bool Room_Prepare();
// Destroys every room and frees the order and the names.
void Room_FreeAll();
