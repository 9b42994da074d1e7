// A room's record in a saved game: its settings, legacy backgrounds and
// views, run-time tiles, layers and instances, in that order. A room is read
// back into a new room that is not current: its instances join nothing until
// the saved game is applied.
#include <initializer_list>

#include "instance/Instance.h"
#include "io/SaveValues.h"
#include "room/Layer.h"
#include "room/LayerLifecycle.h"
#include "room/Room.h"
#include "room/RoomSave.h"
#include "room/RunRoomSwitch.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"

namespace {

// The smallest number of bytes of a tile block, a layer block and an
// instance record: they bound the counts a saved game gives.
constexpr int64_t kTileBlockBytes = 14 * 4;
constexpr int64_t kLayerBlockBytes = 16 * 4;
constexpr int64_t kInstanceRecordBytes = 45 * 4;

void SaveInstances(SaveWriter& out, const RoomInstanceList& list)
{
    out.S32(list.count);
    for (CInstance* instance = list.first; instance != nullptr; instance = instance->m_nextInRoom)
        instance->SaveToBuffer(out.buffer);
}

// Reads count instance records into the list (by depth or appended); false
// when one is cut short or names no object.
bool LoadInstances(SaveReader& in, RoomInstanceList& list, bool byDepth)
{
    const int32_t count = in.Count(kInstanceRecordBytes);
    for (int32_t i = 0; i < count && in.ok; ++i) {
        CInstance* instance = Instance_Create(0.0f, 0.0f, 0, 0, false);
        // Placed by the depth its record gives, after the instances read
        // before it, so equal depths keep the order they were saved in.
        in.ok = instance->LoadFromBuffer(in.buffer, false);
        if (byDepth)
            list.InsertByDepth(instance);
        else
            list.Append(instance);
    }
    return in.ok;
}

void FreeList(RoomInstanceList& list)
{
    while (CInstance* instance = list.first) {
        list.Remove(instance);
        Instance_Delete(instance);
    }
}

}  // namespace

void CRoom::SaveToBuffer(IBuffer* buffer)
{
    SaveWriter out{buffer};
    out.Text(caption);
    out.S32(width);
    out.S32(height);
    out.S32(speed);
    out.Bool(persistent);
    out.U32(colour);
    out.Bool(showColour);
    out.Text(creationCodeText);
    for (const RoomBackground& background : backgrounds) {
        out.Bool(background.visible);
        out.Bool(background.foreground);
        out.S32(background.index);
        out.F32(background.x);
        out.F32(background.y);
        out.Bool(background.htiled);
        out.Bool(background.vtiled);
        out.F32(background.hspeed);
        out.F32(background.vspeed);
        out.F32(background.xscale);
        out.F32(background.yscale);
        out.S32(static_cast<int32_t>(background.blend));
        out.F32(background.alpha);
    }
    out.Bool(viewsEnabled);
    for (const RoomView& view : views) {
        out.Bool(view.visible);
        // The view's rectangle is kept in whole pixels.
        for (float value : {view.x, view.y, view.width, view.height})
            out.S32(static_cast<int32_t>(value));
        for (int32_t value : {view.portX, view.portY, view.portWidth, view.portHeight})
            out.S32(value);
        out.F32(view.angle);
        for (int32_t value :
             {view.hborder, view.vborder, view.hspeed, view.vspeed, view.object, view.surface, view.camera})
            out.S32(value);
    }
    out.S32(runtimeTiles.count);
    for (int32_t i = 0; i < runtimeTiles.count; ++i) {
        const RoomTile& tile = runtimeTiles.entries[i];
        out.F32(tile.x);
        out.F32(tile.y);
        for (int32_t value : {tile.background, tile.left, tile.top, tile.width, tile.height})
            out.S32(value);
        out.F32(tile.depth);
        out.S32(tile.id);
        out.F32(tile.xscale);
        out.F32(tile.yscale);
        out.S32(tile.blend);
        out.F32(tile.alpha);
        out.S32(tile.visible);
    }
    out.S32(layers.count);
    for (RoomLayer* layer = layers.first; layer != nullptr; layer = layer->next)
        Layer_SaveToBuffer(layer, buffer);
    SaveInstances(out, ActiveList());
    SaveInstances(out, DeactivatedList());
}

bool CRoom::LoadFromBuffer(IBuffer* buffer)
{
    SaveReader in{buffer};
    MemFree(caption);
    caption = in.Text();
    width = in.S32();
    height = in.S32();
    speed = in.S32();
    persistent = in.Bool();
    colour = in.U32();
    showColour = in.Bool();
    MemFree(creationCodeText);
    creationCodeText = in.Text();
    for (RoomBackground& background : backgrounds) {
        background.visible = in.Bool();
        background.foreground = in.Bool();
        background.index = in.S32();
        background.x = in.F32();
        background.y = in.F32();
        background.htiled = in.Bool();
        background.vtiled = in.Bool();
        background.hspeed = in.F32();
        background.vspeed = in.F32();
        background.xscale = in.F32();
        background.yscale = in.F32();
        background.blend = static_cast<uint32_t>(in.S32());
        background.alpha = in.F32();
    }
    viewsEnabled = in.Bool();
    for (RoomView& view : views) {
        view.visible = in.Bool();
        for (float* value : {&view.x, &view.y, &view.width, &view.height})
            *value = static_cast<float>(in.S32());
        for (int32_t* value : {&view.portX, &view.portY, &view.portWidth, &view.portHeight})
            *value = in.S32();
        view.angle = in.F32();
        for (int32_t* value :
             {&view.hborder, &view.vborder, &view.hspeed, &view.vspeed, &view.object, &view.surface, &view.camera})
            *value = in.S32();
    }
    const int32_t tileCount = in.Count(kTileBlockBytes);
    SizeRuntimeTiles(tileCount);
    for (int32_t i = 0; i < tileCount && in.ok; ++i) {
        RoomTile tile;
        tile.x = in.F32();
        tile.y = in.F32();
        for (int32_t* value : {&tile.background, &tile.left, &tile.top, &tile.width, &tile.height})
            *value = in.S32();
        tile.depth = in.F32();
        const int32_t id = in.S32();
        tile.xscale = in.F32();
        tile.yscale = in.F32();
        tile.blend = in.S32();
        tile.alpha = in.F32();
        tile.visible = in.Bool() ? 1 : 0;
        // The tile keeps its saved id; loading hands out no tile id.
        const int32_t lastTileId = Room_LastTileId();
        runtimeTiles.entries[AddRuntimeTile(tile)].id = id;
        Room_SetLastTileId(lastTileId);
    }
    const int32_t layerCount = in.Count(kLayerBlockBytes);
    for (int32_t i = 0; i < layerCount && in.ok; ++i)
        in.ok = Layer_LoadFromBuffer(this, buffer);
    return in.ok && LoadInstances(in, ActiveList(), true) && LoadInstances(in, DeactivatedList(), false);
}

void Room_FreeLoaded(CRoom* room)
{
    if (room == nullptr)
        return;
    FreeList(room->ActiveList());
    FreeList(room->DeactivatedList());
    delete room;
}
