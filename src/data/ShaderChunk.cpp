// The shader chunk (see ShaderChunk.h).
#include "data/ShaderChunk.h"

#include <cstdio>
#include <vector>

#include "data/GameDataBlock.h"
#include "render/Shader.h"
#include "render/ShaderProgram.h"

namespace {

// Reads the shader chunk into ShaderEntry records and hands them to the renderer's table.
// SHDR_Load empties that table, then passes each non-zero offset to ShaderChunkReadEntry, which
// checks every range against the file before using it and ends in Shader_Add. The first failure
// stops the load, leaving the shaders added before it in the table.
constexpr uint32_t kExtendedLayout = 0x80000000u;

bool ShaderChunkReadEntry(const DataReader& reader, uint32_t index, uint32_t at)
{
    char what[48];
    snprintf(what, sizeof what, "shader %u", index);
    // The fixed part of an entry is eleven words, 44 bytes; attribute references start right
    // behind it.
    if (!reader.Range(at, 11 * 4, what))
        return false;
    const auto word = [at](uint32_t n) { return DataReader::RawU32(at + 4 * n); };
    ShaderEntry entry = {};
    const uint32_t typeWord = word(1);
    entry.type = typeWord & ~kExtendedLayout;
    if (!reader.Text(word(0), &entry.name, what) || !reader.Text(word(4), &entry.vertexSource, what) ||
        !reader.Text(word(5), &entry.pixelSource, what))
        return false;
    const uint32_t vertex = word(8);
    const uint32_t pixel = word(9);
    if (vertex != 0 && pixel != 0) {
        if (!reader.Range(vertex, SHADER_BLOB_HEADER_BYTES, what) ||
            !reader.Range(pixel, SHADER_BLOB_HEADER_BYTES, what))
            return false;
        entry.vertexBlob = DataFile.base + vertex;
        // The entry gives no blob length, so what is passed on is the distance to the end of the
        // file.
        entry.vertexAvailable = DataFile.size - vertex;
        entry.pixelBlob = DataFile.base + pixel;
        entry.pixelAvailable = DataFile.size - pixel;
    } else if (vertex != 0 || pixel != 0) {
        entry.errorStage = vertex != 0 ? 0 : 1;
        if (!reader.Text(vertex != 0 ? vertex : pixel, &entry.errorText, what))
            return false;
    }
    const uint32_t attributes = word(10);
    // The 64-bit factor matters: 0x40000000 attributes times 4 would wrap to 0 in 32 bits and pass
    // the check.
    if (!reader.Range(at + 44, 4ull * attributes, what))
        return false;
    // entry.attributes points into this local vector, so it must outlive the Shader_Add call
    // below.
    std::vector<const char*> names(attributes);
    for (uint32_t i = 0; i < attributes; ++i) {
        if (!reader.Text(DataReader::RawU32(at + 44 + 4 * i), &names[i], what))
            return false;
    }
    entry.attributeCount = attributes;
    entry.attributes = names.data();
    if ((typeWord & kExtendedLayout) != 0) {
        // With two attributes the extension starts at byte 52 of the entry. Its words are only
        // checked to lie in the file.
        const uint32_t extension = at + 44 + 4 * attributes;
        if (!reader.Range(extension, 4, what))
            return false;
        const uint32_t version = DataReader::RawU32(extension);
        const uint32_t words = version >= 2 ? 12 : version >= 1 ? 8 : 0;
        if (!reader.Range(extension + 4, 4ull * words, what))
            return false;
    }
    const char* why = nullptr;
    if (!Shader_Add(entry, &why)) {
        GameData_Fail("SHDR", "shader %u (%s): %s", index, entry.name != nullptr ? entry.name : "", why);
        return false;
    }
    return true;
}

}  // namespace

bool SHDR_Load(uint32_t payload, uint32_t length)
{
    Shader_FreeAll();
    DataReader reader("SHDR");
    uint32_t count = 0;
    uint32_t entries = 0;
    if (!reader.ChunkList(payload, length, &count, &entries))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataReader::RawU32(entries + 4 * i);
        if (at != 0 && !ShaderChunkReadEntry(reader, i, at))
            return false;
    }
    return true;
}

void ShaderChunk_FreeAll()
{
    Shader_FreeAll();
    ShaderProgram_FreeAll();
}
