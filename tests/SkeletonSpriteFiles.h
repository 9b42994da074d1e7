// A small skeleton sprite made by the tests: "hero", an atlas of one 64 x 32
// page (left half red, right half green) with the regions "red" and
// "green", and a skeleton of a root and a body bone with four slots:
// "back" shows a 32 x 32 red square about the body, "front" a 16 x 16 green
// square (additive), "hitbox" a 32 x 32 bounding box about the root and
// "extra" nothing. Skins "default" and "alt" (whose "back" shows green).
// Animations: "walk" (2 s: the body moves 20 to the right; the event "step"
// at 0.5 s and "silent" at 1 s) and "idle" (1.25 s).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "datafile/PngEncode.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "vm/ScriptValue.h"
#include "vm/MemoryManager.h"

inline constexpr const char* kHeroAtlas =
    "hero.png\n"
    "size: 64, 32\n"
    "format: RGBA8888\n"
    "filter: Nearest, Nearest\n"
    "repeat: none\n"
    "red\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
    "green\n  rotate: false\n  xy: 32, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n";

inline constexpr const char* kHeroJson = R"({
  "skeleton": { "width": 32, "height": 32 },
  "bones": [ { "name": "root" }, { "name": "body", "parent": "root" } ],
  "slots": [
    { "name": "back", "bone": "body", "attachment": "red" },
    { "name": "front", "bone": "body", "attachment": "green", "blend": "additive" },
    { "name": "hitbox", "bone": "root", "attachment": "box" },
    { "name": "extra", "bone": "root" }
  ],
  "skins": [
    { "name": "default", "attachments": {
      "back": { "red": { "width": 32, "height": 32 } },
      "front": { "green": { "width": 16, "height": 16 } },
      "hitbox": { "box": { "type": "boundingbox", "vertexCount": 4,
                           "vertices": [-16,-16, 16,-16, 16,16, -16,16] } }
    } },
    { "name": "alt", "attachments": { "back": { "red": { "path": "green", "width": 32, "height": 32 } } } }
  ],
  "events": { "step": { "int": 3, "float": 1.5, "string": "hi" }, "silent": {} },
  "animations": {
    "walk": {
      "bones": { "body": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 2, "x": 20, "y": 0 } ] } },
      "events": [ { "time": 0.5, "name": "step" }, { "time": 1, "name": "silent" } ]
    },
    "idle": { "bones": { "body": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1.25, "angle": 0 } ] } } }
  }
}
)";

// The page image's PNG bytes.
inline std::vector<uint8_t> HeroPagePng()
{
    std::vector<uint32_t> pixels(64 * 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            pixels[static_cast<size_t>(y * 64 + x)] = x < 32 ? 0xFF0000FFu : 0xFF00FF00u;  // 0xAABBGGRR
    }
    int32_t size = 0;
    uint8_t* png = Png_EncodeRGBA(pixels.data(), 64, 32, &size);
    std::vector<uint8_t> bytes(png, png + size);
    MemFree(png);
    return bytes;
}

// Writes hero.json, hero.atlas and hero.png into the folder (ending in
// "/"); false when a file cannot be written.
inline bool WriteHeroFiles(const std::string& folder)
{
    const std::vector<uint8_t> png = HeroPagePng();
    const std::string json = kHeroJson, atlas = kHeroAtlas;
    const struct {
        const char* name;
        const void* bytes;
        size_t size;
    } files[] = {{"hero.json", json.data(), json.size()},
                 {"hero.atlas", atlas.data(), atlas.size()},
                 {"hero.png", png.data(), png.size()}};
    for (const auto& file : files) {
        FILE* out = fopen((folder + file.name).c_str(), "wb");
        if (out == nullptr)
            return false;
        const bool written = fwrite(file.bytes, 1, file.size, out) == file.size;
        if (fclose(out) != 0 || !written)
            return false;
    }
    return true;
}

// A folder of its own in /tmp holding the three files while it lives.
class HeroFolder {
public:
    HeroFolder()
    {
        char folder[] = "/tmp/skeleton_hero_XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            m_path = std::string(folder) + "/";
            m_written = WriteHeroFiles(m_path);
        }
    }
    ~HeroFolder()
    {
        if (m_path.empty())
            return;
        for (const char* name : {"hero.json", "hero.atlas", "hero.png"})
            unlink((m_path + name).c_str());
        rmdir(m_path.c_str());
    }
    HeroFolder(const HeroFolder&) = delete;
    HeroFolder& operator=(const HeroFolder&) = delete;

    // The folder's path, ending in "/"; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    bool Written() const { return m_written; }

private:
    std::string m_path;
    bool m_written = false;
};

// A test with the hero files in a folder of its own (m_folder ends in "/").
class HeroFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_files.Written());
        m_folder = m_files.Path();
    }
    HeroFolder m_files;
    std::string m_folder;
};

// The texts of a ds_list's items ("?" for an item that is no text).
inline std::vector<std::string> ListTexts(int32_t id)
{
    std::vector<std::string> texts;
    CDS_List* list = DsLists.Get(id);
    for (int32_t i = 0; list != nullptr && i < list->Size(); ++i) {
        const char* text = StringValueText(list->GetItem(i));
        texts.push_back(text != nullptr ? text : "?");
    }
    return texts;
}
