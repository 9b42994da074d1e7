// The TXTR chunk: one texture per record, page indices of the TPAG entries
// turned into texture ids, image blobs bounded by the chunk's end, and
// records or blobs outside the chunk failing the load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/CodeChunks.h"
#include "data/GameDataBlock.h"
#include "data/Header.h"
#include "data/LoadTestSupport.h"
#include "data/TexturePages.h"
#include "console/Console.h"
#include "render/GPUTexture.h"
#include "render/RenderTestSupport.h"
#include "render/TextureTable.h"

namespace {

class TexturePagesTest : public testing::Test {
protected:
    void TearDown() override
    {
        TexturePages_Free();
        CodeChunks_Free();
        g_IsVersion2Runtime = false;
        DataFile = LoadedBlock();
        GameData_ClearFailure();
    }

    // The file: a TPAG payload of the given page indices, then a TXTR
    // payload of records {flags, [mips,] blob} whose blobs are "RAW " images
    // of the given sizes, then `after` bytes that belong to no chunk of the
    // test. claimHeight: the last blob's header claims this height while
    // its pixels hold one row.
    void Build(const std::vector<int16_t>& pages, const std::vector<std::pair<int, int>>& images, uint32_t mips,
               int claimHeight, size_t after)
    {
        FileBytes bytes;
        bytes.Word(0);
        m_tpag = static_cast<uint32_t>(bytes.Size());
        bytes.Word(static_cast<uint32_t>(pages.size()));
        const uint32_t first = m_tpag + 4 + 4 * static_cast<uint32_t>(pages.size());
        for (size_t i = 0; i < pages.size(); ++i)
            bytes.Word(first + 24 * static_cast<uint32_t>(i));
        for (int16_t page : pages)
            bytes.Word(0).Word(0).Word(0).Word(0).Word(0).Word(static_cast<uint16_t>(page));
        m_tpagLength = static_cast<uint32_t>(bytes.Size()) - m_tpag;

        m_txtr = static_cast<uint32_t>(bytes.Size());
        const uint32_t recordSize = g_IsVersion2Runtime ? 12 : 8;
        bytes.Word(static_cast<uint32_t>(images.size()));
        uint32_t at = m_txtr + 4 + 4 * static_cast<uint32_t>(images.size());
        for (size_t i = 0; i < images.size(); ++i)
            bytes.Word(at + recordSize * static_cast<uint32_t>(i));
        uint32_t blob = at + recordSize * static_cast<uint32_t>(images.size());
        std::vector<uint32_t> blobs;
        for (const auto& image : images) {
            blobs.push_back(blob);
            blob += 16 + 4 * static_cast<uint32_t>(image.first * image.second);
        }
        for (size_t i = 0; i < images.size(); ++i) {
            bytes.Word(0);
            if (g_IsVersion2Runtime)
                bytes.Word(mips);
            bytes.Word(blobs[i]);
        }
        for (size_t i = 0; i < images.size(); ++i) {
            const bool last = i + 1 == images.size();
            bytes.Tag("RAW ").Word(static_cast<uint32_t>(images[i].first));
            bytes.Word(static_cast<uint32_t>(last && claimHeight > 0 ? claimHeight : images[i].second)).Word(0);
            for (int p = 0; p < images[i].first * images[i].second; ++p)
                bytes.Word(0xFF0000FFu);
        }
        m_txtrLength = static_cast<uint32_t>(bytes.Size()) - m_txtr;
        for (size_t i = 0; i < after / 4; ++i)
            bytes.Word(0xFF00FF00u);
        m_file = bytes.Take();
        DataFile.base = m_file.data();
        DataFile.size = static_cast<uint32_t>(m_file.size());
    }

    bool Load() { return TPAG_Load(m_tpag, m_tpagLength) && TXTR_Load(m_txtr, m_txtrLength); }

    int16_t PageOf(int entry) const
    {
        int16_t page;
        memcpy(&page, m_file.data() + m_tpag + 4 + 4 * CodeChunks.texturePageCount + 24 * entry + 20, 2);
        return page;
    }

    std::vector<uint8_t> m_file;
    uint32_t m_tpag = 0, m_tpagLength = 0, m_txtr = 0, m_txtrLength = 0;
};

TEST_F(TexturePagesTest, PageIndicesBecomeTextureIdsAndUnknownPagesStay)
{
    Build({1, 0, 7, -2}, {{2, 1}, {1, 1}}, 0, 0, 0);
    ConsoleCapture capture;
    ASSERT_TRUE(Load()) << GameData_FailureText();
    ASSERT_EQ(TexturePages_Count(), 2);
    const int32_t first = TexturePages_TextureId(0);
    const int32_t second = TexturePages_TextureId(1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(Texture_GetEntry(first)->width, 2);
    EXPECT_EQ(PageOf(0), second);
    EXPECT_EQ(PageOf(1), first);
    EXPECT_EQ(PageOf(2), 7);
    EXPECT_EQ(PageOf(3), -2);
    EXPECT_EQ(capture.console.text, "what!!!!\nwhat!!!!\n");
}

TEST_F(TexturePagesTest, AnImageMayNotReachPastTheChunksEnd)
{
    // The last image claims two rows but the chunk holds one; the bytes
    // after the chunk would cover the second.
    Build({0}, {{2, 1}}, 0, 2, 64);
    ASSERT_TRUE(Load());
    EXPECT_EQ(TexturePages_TextureId(0), -1);
}

TEST_F(TexturePagesTest, VersionTwoMipValueMarksTheTexture)
{
    g_IsVersion2Runtime = true;
    Build({0}, {{4, 4}}, 3, 0, 0);
    ASSERT_TRUE(Load());
    GPUTexture* texture = Texture_GetGPUTexture(TexturePages_TextureId(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->flags & GPUTEX_MARKED_FOR_MIPS, 0u);
    EXPECT_EQ(texture->extraLevels, 3);
}

TEST_F(TexturePagesTest, RecordsAndImagesOutsideTheChunkFailTheLoad)
{
    const struct {
        const char* name;
        uint32_t word;   // index of the word of the TXTR payload to change
        uint32_t value;  // relative to the chunk's start
    } cases[] = {
        {"record before the chunk", 1, 0xFFFFFF00u},
        {"record past the chunk", 1, 0x1000},
        {"image past the chunk", 3, 0x1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build({0}, {{1, 1}}, 0, 0, 16);
        const uint32_t value = m_txtr + c.value;
        memcpy(m_file.data() + m_txtr + 4 * c.word, &value, 4);
        GameData_ClearFailure();
        EXPECT_FALSE(Load());
        EXPECT_NE(std::string(GameData_FailureText()).find("TXTR"), std::string::npos) << GameData_FailureText();
        TexturePages_Free();
    }
}

}  // namespace
