// The layer records of version-2 rooms: the description's layers, their
// sprites and tilemap cells, and the writing of a room's layer list (the
// list, then each layer record with its type data, its legacy tile and
// sprite lists) through the writer's output.
//
// Invariants: a layer's instance ids are those of the room's instances that
// name the layer, in description order; its tiles are the room's tiles that
// name it; every offset written is patched to a record written after it.
#pragma once

#include <cstdint>

#include "datafile/GameDescription.h"

// What the layer writer needs of the file being written.
class IRoomLayerOut {
public:
    virtual ~IRoomLayerOut() = default;
    virtual int32_t Size() const = 0;
    virtual void U32(uint32_t value) = 0;
    virtual void I32(int32_t value) = 0;
    virtual void F32(float value) = 0;
    // A reference to a text of the string chunk (null: 0).
    virtual void Text(const char* text) = 0;
    virtual void Patch(int32_t at, uint32_t value) = 0;
};

// Whether the room has layers (and so is written as a version-2 record).
bool RoomLayers_Has(const GameDescription* game, int32_t room);
// Writes the room's layer list and records at the output's end; *listAt
// receives the list's offset. instanceIds and tileIds are the ids the writer
// gave the description's instances and tiles. False with the error filled
// for an instance or tile naming no layer of its room, a layer name used
// twice in a room, or a tilemap without its cells.
bool RoomLayers_Write(const GameDescription* game, int32_t room, const int32_t* instanceIds, const int32_t* tileIds,
                      IRoomLayerOut* out, int32_t* listAt, DescError* error);
