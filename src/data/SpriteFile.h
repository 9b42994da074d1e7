// Sprites from image files: a PNG, JPEG or GIF holding the frames side by
// side as a strip, read from the save area or else the game's folder, and
// vector sprite files (".nbs", a vector blob whole), and the sprite table's
// add and replace operations over them. A name ending in ".json" is first
// tried as a skeleton (the JSON file with the ".atlas" file of its name and
// the atlas's page images); one that does not load is tried as an image.
// Main thread only.
#pragma once

#include <cstdint>

class CSprite;

// Loads the strip into the sprite: frames equal columns of the image
// (width / frames; at least one frame, at most one per column), its own
// textures, page entries, box
// and default masks. keepAlpha takes the image's alpha as it is and skips
// background removal and smoothing. False when the file is in neither area
// or no decoder takes its bytes.
bool SpriteFile_Load(CSprite* sprite, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xOrigin, int32_t yOrigin, bool keepAlpha);

// Loads a vector sprite file (the blob whole) into the sprite, which becomes
// a vector sprite; false when the file is in neither area or its blob is
// refused (the sprite then empty).
bool SpriteFile_LoadVector(CSprite* sprite, const char* name, int32_t xOrigin, int32_t yOrigin);

// Loads image data (JPEG or GIF by their first bytes, else PNG) as a strip
// like SpriteFile_Load; false when no decoder takes it.
bool SpriteFile_LoadData(CSprite* sprite, const uint8_t* bytes, int32_t size, int32_t frames, bool precise,
                         bool transparent, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);

// A new sprite loaded from the file (a name ending in ".nbs", in any case,
// as a vector sprite file; an "http://" or "https://" address is
// downloaded into the new slot, see ImageDownload.h); its index, or -1 with the table as it
// was (the next addition takes the same index).
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin);
// Reloads the sprite at index from the file (an empty slot gets a new
// sprite); false for an index out of range or a load that fails. The
// instances that show it get their boxes refreshed.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xOrigin, int32_t yOrigin);
