// What the resource built-ins' tests share: a save area of their own in a
// temporary folder (installed for the whole-file reads and writes), images
// made of given pixels, and the pixels of a PNG file the area holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/BitmapDIB.h"
#include "image/Image.h"
#include "io/SaveArea.h"
#include "io/LoadSave.h"
#include "vm/MemoryManager.h"
#include "vm/VmServices.h"

// A temporary save area while it lives.
class TempSaveArea {
public:
    TempSaveArea()
    {
        char pattern[] = "/tmp/resource-test-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        SaveArea_SetRoot(m_root.c_str());
    }
    ~TempSaveArea()
    {
        SaveArea_SetRoot(nullptr);
        const std::string command = "rm -rf '" + m_root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    TempSaveArea(const TempSaveArea&) = delete;
    TempSaveArea& operator=(const TempSaveArea&) = delete;

    const std::string& Root() const { return m_root; }
    bool Has(const std::string& name) const { return access((m_root + "/" + name).c_str(), F_OK) == 0; }

    // The file's pixels as 0xAABBGGRR words, empty when it is missing or
    // no PNG.
    std::vector<uint32_t> ReadPng(const std::string& name, int32_t* width, int32_t* height) const
    {
        size_t size = 0;
        char* bytes = LoadSave_ReadSaveFile(name.c_str(), &size);
        std::vector<uint32_t> pixels;
        *width = *height = 0;
        if (bytes == nullptr)
            return pixels;
        const uint8_t* decoded = DecodePNG(bytes, static_cast<int32_t>(size), width, height, false);
        if (decoded != nullptr) {
            pixels.resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
            memcpy(pixels.data(), decoded, pixels.size() * 4);
        }
        FreeDecodedPNG();
        MemFree(bytes);
        return pixels;
    }

    // Writes a PNG of the pixels into the area.
    void WritePng(const std::string& name, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) const
    {
        ASSERT_TRUE(write_png_file(name.c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), width, height));
    }

private:
    std::string m_root;
};

// A 32-bit image of the pixels (0xAABBGGRR words), rows top first.
inline TBitmap* ImageOf(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    TBitmap* image = TBitmap::Create();
    image->SetWidth(width);
    image->SetHeight(height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        image->GetScanLine(y, &row, nullptr);
        memcpy(row, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
               static_cast<size_t>(width) * 4);
    }
    return image;
}
