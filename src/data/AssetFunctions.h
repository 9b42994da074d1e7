// The asset name queries of the resource built-ins: asset_get_index and
// asset_get_type.
#pragma once

// Asset type codes of asset_get_type.
enum AssetType {
    ASSET_UNKNOWN = -1,
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_SHADER = 10,
};

// The type of the first table, in asset_get_type's order, that has an asset
// of that name; ASSET_UNKNOWN when none does.
AssetType Asset_GetType(const char* name);
// Registers asset_get_index and asset_get_type.
void AssetFunctions_Register();
