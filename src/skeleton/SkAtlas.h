// Texture atlases of skeletons: the text that names the page images and the
// regions cut from them. A page's texture is the engine's: the two hooks the
// reader of an atlas gives with its text make it when a page is read and
// free it when that atlas is disposed; this library only carries the id.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class SkAtlasFilter {
    Nearest,
    Linear,
    MipMap,
    MipMapNearestNearest,
    MipMapLinearNearest,
    MipMapNearestLinear,
    MipMapLinearLinear
};
enum class SkAtlasWrap { ClampToEdge, Repeat };

struct SkAtlasPage {
    std::string name;  // the image's file name, as written in the atlas
    int width = 0;     // pixels (0 until known; the create hook may set it)
    int height = 0;
    std::string format;  // pixel format line, kept as text ("RGBA8888")
    SkAtlasFilter minFilter = SkAtlasFilter::Nearest;
    SkAtlasFilter magFilter = SkAtlasFilter::Nearest;
    SkAtlasWrap uWrap = SkAtlasWrap::ClampToEdge;
    SkAtlasWrap vWrap = SkAtlasWrap::ClampToEdge;
    int texture = -1;  // the engine's texture id, -1 for none
};

struct SkAtlasRegion {
    std::string name;
    SkAtlasPage* page = nullptr;
    int x = 0, y = 0;                    // top-left in the page, pixels
    int width = 0, height = 0;           // size as drawn (rotated: the page rectangle is height x width)
    float u = 0, v = 0, u2 = 0, v2 = 0;  // texture coordinates of the packed rectangle
    int offsetX = 0, offsetY = 0;        // whitespace stripped left and bottom
    int originalWidth = 0, originalHeight = 0;
    int index = -1;       // frame number of a sequence, -1 for none
    bool rotate = false;  // stored turned 90 degrees clockwise in the page
};

// Called once per page while an atlas is read: path is the folder given to
// SkAtlas_Create followed by the page name.
using SkPageCreateHook = void (*)(SkAtlasPage* page, const char* path);
// Called for every page of an atlas being disposed.
using SkPageDisposeHook = void (*)(SkAtlasPage* page);

// An atlas's page hooks (null: none called).
struct SkPageHooks {
    SkPageCreateHook create = nullptr;
    SkPageDisposeHook dispose = nullptr;
};

struct SkAtlas {
    std::vector<std::unique_ptr<SkAtlasPage>> pages;      // in file order
    std::vector<std::unique_ptr<SkAtlasRegion>> regions;  // in file order
    SkPageHooks hooks;                                    // those it was made with
};

// Reads an atlas text of length bytes; page file names are folder + name,
// each page handed to hooks.create once its header is read. Null on a
// malformed text or a page name with a path separator or "..", the reason
// in *error when error is given.
SkAtlas* SkAtlas_Create(const char* text, size_t length, const char* folder, std::string* error,
                        SkPageHooks hooks = {});
// An empty atlas to which SkAtlas_AddPage / SkAtlas_AddRegion add entries
// (the create hook is not called for pages added so).
SkAtlas* SkAtlas_CreateEmpty(SkPageHooks hooks = {});
SkAtlasPage* SkAtlas_AddPage(SkAtlas* atlas, std::string_view name);
SkAtlasRegion* SkAtlas_AddRegion(SkAtlas* atlas, SkAtlasPage* page, std::string_view name);
// The first region of that name, null when none.
SkAtlasRegion* SkAtlas_FindRegion(const SkAtlas* atlas, std::string_view name);
// Calls the atlas's dispose hook for every page, then frees the atlas (null:
// nothing).
void SkAtlas_Dispose(SkAtlas* atlas);
