// Every asset's name and index.
#include "data/ResourceNames.h"

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "data/BackgroundTable.h"
#include "data/FontTable.h"
#include "data/Objects.h"
#include "data/Path.h"
#include "data/RoomTable.h"
#include "data/SpriteTable.h"
#include "data/TimeLine.h"
#include "render/Shader.h"
#include "vm/GameObject.h"
#include "vm/Script.h"

namespace {

// Hands the name and slot index of each existing asset to a caller's sink. Each asset kind is one
// row of a table holding its count, existence test and name lookup, so ResourceNames_Walk runs the
// same loop for every kind, going through the rows in order and the indices of a row upwards.
struct AssetKind {
    int32_t (*count)();
    bool (*exists)(int32_t index);
    const char* (*name)(int32_t index);
};

const char* ShaderName(int32_t index)
{
    // Shaders offer a record lookup here, so this adapter gives them the signature the table
    // needs.
    const ShaderResource* shader = Shader_Get(index);
    return shader != nullptr ? shader->name : nullptr;
}

// Later kinds win a name shared with an earlier one, so the order is part
// of what scripts see.
const AssetKind kKinds[] = {
    {Object_Count, Object_IsValid, Object_GetName},
    {Sprite_SlotCount, Sprite_IsValid, Sprite_GetName},
    {Sound_Count, Sound_Exists, Sound_GetName},
    {Audio_GetSoundCount, Audio_Exists, Audio_GetSoundName},
    {Background_SlotCount, Background_IsValid, Background_GetName},
    {Path_SlotCount, Path_IsValid, Path_GetName},
    {Font_SlotCount, Font_IsValid, Font_GetName},
    {TimeLine_SlotCount, TimeLine_IsValid, TimeLine_GetName},
    {Script_Count, Script_IsValid, Script_GetName},
    {Room_SlotCount, Room_IsValid, Room_GetName},
    {Shader_Count, Shader_Exists, ShaderName},
};

}  // namespace

void ResourceNames_Walk(JSAssetSink sink, void* context)
{
    for (const AssetKind& kind : kKinds) {
        const int32_t count = kind.count();
        for (int32_t index = 0; index < count; ++index) {
            // Empty slots are skipped but still counted: with slots 0 and 2 filled, the sink gets
            // indices 0 and 2.
            if (kind.exists(index))
                sink(context, kind.name(index), index);
        }
    }
}
