// Game shaders: the SHDR chunk (see ShaderChunk.h).
#include "datafile/ShaderChunk.h"

#include <cstring>

namespace {

// Stores shader descriptions in flat shared lists and writes them as the SHDR chunk. Adding a
// shader appends the rows of its two stages to those lists and keeps a first index and a count for
// each kind. Writing emits a count, a table of entry offsets and then the entries, where a shader
// with blobs is followed by one blob per stage. Entry and blob offsets are output positions, while
// offsets inside a blob count from the blob's own start.
constexpr uint32_t kBlobHeaderWords = 13;

template <typename T>
int32_t PushAll(DescList<T>* list, const T* items, int32_t count)
{
    // The rows are appended in one run, so this index and the count are enough to find them again.
    // For a count of 0 the index points past the end and must not be read.
    const int32_t first = list->Count();
    for (int32_t i = 0; i < count; ++i)
        list->Push(items[i]);
    return first;
}

// Writes one stage's blob at the current position; returns its offset.
int32_t WriteBlob(const GameDescription* game, const DescShader& shader, int stage, IAssetChunkOut* out)
{
    const int32_t start = out->Size();
    const int32_t* first = shader.first[stage];
    const int32_t* count = shader.count[stage];
    // The 13 header words are reserved first because table offsets are not known yet. The words at
    // 0, 16, 24, 40 and 48 are not patched and stay zero.
    for (uint32_t i = 0; i < kBlobHeaderWords; ++i)
        out->U32(0);
    // Gives the offset of the next byte to be written, so it has to be called before the data it
    // should point to.
    const auto relative = [&] { return static_cast<uint32_t>(out->Size() - start); };
    out->Patch(start + 4, static_cast<uint32_t>(count[DESC_SHADER_BUFFERS]));
    out->Patch(start + 8, static_cast<uint32_t>(count[DESC_SHADER_UNIFORMS]));
    out->Patch(start + 12, static_cast<uint32_t>(count[DESC_SHADER_SAMPLERS]));
    out->Patch(start + 20, static_cast<uint32_t>(count[DESC_SHADER_INPUTS]));
    // Each table's name words are patched once the names are placed.
    struct NameFix {
        // An output position, not an offset within the blob, since Patch takes positions.
        int32_t at;
        const char* name;
    };
    DescList<NameFix> names;
    // A table without rows gets offset 0. With one buffer row of 20 bytes, the buffers are at 52
    // and the uniforms at 72.
    out->Patch(start + 28, count[DESC_SHADER_BUFFERS] > 0 ? relative() : 0);
    for (int32_t i = 0; i < count[DESC_SHADER_BUFFERS]; ++i) {
        const DescShaderBuffer& b = game->shaderBuffers[first[DESC_SHADER_BUFFERS] + i];
        // The name is the first word of each row, so its position has to be noted before the row
        // is written.
        names.Push({out->Size(), b.name});
        const uint32_t words[5] = {0, static_cast<uint32_t>(b.reg), 0, 0, static_cast<uint32_t>(b.size)};
        out->Bytes(words, sizeof words);
    }
    out->Patch(start + 32, count[DESC_SHADER_UNIFORMS] > 0 ? relative() : 0);
    for (int32_t i = 0; i < count[DESC_SHADER_UNIFORMS]; ++i) {
        const DescShaderUniform& u = game->shaderUniforms[first[DESC_SHADER_UNIFORMS] + i];
        names.Push({out->Size(), u.name});
        const int32_t values[8] = {0, u.buffer, u.offset, u.size, u.kind, u.columns, u.rows, u.elements};
        out->Bytes(values, sizeof values);
    }
    out->Patch(start + 36, count[DESC_SHADER_SAMPLERS] > 0 ? relative() : 0);
    for (int32_t i = 0; i < count[DESC_SHADER_SAMPLERS]; ++i) {
        const DescShaderSampler& s = game->shaderSamplers[first[DESC_SHADER_SAMPLERS] + i];
        names.Push({out->Size(), s.name});
        const uint32_t words[3] = {0, static_cast<uint32_t>(s.reg), 0};
        out->Bytes(words, sizeof words);
    }
    out->Patch(start + 44, count[DESC_SHADER_INPUTS] > 0 ? relative() : 0);
    for (int32_t i = 0; i < count[DESC_SHADER_INPUTS]; ++i) {
        const DescShaderInput& input = game->shaderInputs[first[DESC_SHADER_INPUTS] + i];
        names.Push({out->Size(), input.semantic});
        const uint32_t words[5] = {0, static_cast<uint32_t>(input.index), 0, 0, 0};
        out->Bytes(words, sizeof words);
    }
    // Names follow the last table so that the fixed-size rows stay contiguous. A null name leaves
    // its word 0, which cannot be mistaken for a real offset because the header occupies the
    // blob's start.
    for (int32_t i = 0; i < names.Count(); ++i) {
        if (names[i].name == nullptr)
            continue;
        out->Patch(names[i].at, relative());
        out->Bytes(names[i].name, static_cast<int32_t>(strlen(names[i].name)) + 1);
    }
    // Pads to a multiple of four so that the next blob or shader entry starts aligned: an end at
    // 70 moves to 72.
    while (out->Size() % 4 != 0)
        out->Bytes("", 1);
    return start;
}

}  // namespace

int32_t Desc_AddShader(GameDescription* game, const DescShaderSpec& shaderEntry)
{
    // The texts are taken over as pointers, so the caller's strings have to live until the chunk
    // is written.
    DescShader shader = {};
    shader.name = shaderEntry.name;
    shader.type = shaderEntry.type;
    shader.source[0] = shaderEntry.vertexSource;
    shader.source[1] = shaderEntry.pixelSource;
    shader.blobs = shaderEntry.blobs;
    shader.errorText = shaderEntry.errorText;
    shader.errorStage = shaderEntry.errorStage;
    // Stage 0 is the vertex shader and stage 1 the pixel shader, in the same order as the sources
    // above.
    for (int stage = 0; stage < 2; ++stage) {
        const DescShaderStageSpec& s = shaderEntry.stage[stage];
        shader.first[stage][DESC_SHADER_BUFFERS] = PushAll(&game->shaderBuffers, s.buffers, s.bufferCount);
        shader.count[stage][DESC_SHADER_BUFFERS] = s.bufferCount;
        shader.first[stage][DESC_SHADER_UNIFORMS] = PushAll(&game->shaderUniforms, s.uniforms, s.uniformCount);
        shader.count[stage][DESC_SHADER_UNIFORMS] = s.uniformCount;
        shader.first[stage][DESC_SHADER_SAMPLERS] = PushAll(&game->shaderSamplers, s.samplers, s.samplerCount);
        shader.count[stage][DESC_SHADER_SAMPLERS] = s.samplerCount;
        shader.first[stage][DESC_SHADER_INPUTS] = PushAll(&game->shaderInputs, s.inputs, s.inputCount);
        shader.count[stage][DESC_SHADER_INPUTS] = s.inputCount;
    }
    shader.firstAttribute = PushAll(&game->shaderAttributes, shaderEntry.attributes, shaderEntry.attributeCount);
    shader.attributeCount = shaderEntry.attributeCount;
    return game->shaders.Push(shader);
}

// The checks run per shader as it is written, so a false return can leave a partly written chunk
// in the output.
bool SHDR_Write(const GameDescription* game, IAssetChunkOut* out, DescError* error)
{
    const int32_t count = game->shaders.Count();
    out->U32(static_cast<uint32_t>(count));
    const int32_t table = out->Size();
    for (int32_t i = 0; i < count; ++i)
        out->U32(0);
    for (int32_t i = 0; i < count; ++i) {
        const DescShader& shader = game->shaders[i];
        if (shader.name == nullptr)
            return Desc_Fail(error, 0, "shader %d has no name", i);
        // The error stage matters only without blobs, where it selects which of the two blob words
        // holds the error text.
        if (!shader.blobs && (shader.errorStage < 0 || shader.errorStage > 1))
            return Desc_Fail(error, 0, "shader %s: error stage %d is neither 0 nor 1", shader.name, shader.errorStage);
        const int32_t entry = out->Size();
        out->Patch(table + 4 * i, static_cast<uint32_t>(entry));
        out->Text(shader.name);
        // The mask clears the top bit whatever the type holds; -1 would be written as 0x7FFFFFFF.
        out->U32(static_cast<uint32_t>(shader.type) & 0x7FFFFFFFu);
        out->U32(0);
        out->U32(0);
        out->Text(shader.source[0]);
        out->Text(shader.source[1]);
        out->U32(0);
        out->U32(0);
        // Words 8 and 9: the blobs, patched once written, or the error text.
        for (int stage = 0; stage < 2; ++stage) {
            if (!shader.blobs && stage == shader.errorStage)
                out->Text(shader.errorText != nullptr ? shader.errorText : "");
            else
                out->U32(0);
        }
        // The attribute names sit directly behind word 9, so the blobs have to wait until this
        // list is written.
        out->U32(static_cast<uint32_t>(shader.attributeCount));
        for (int32_t a = 0; a < shader.attributeCount; ++a)
            out->Text(game->shaderAttributes[shader.firstAttribute + a]);
        if (!shader.blobs)
            continue;
        // WriteBlob runs as an argument, so the blob is complete before its offset is patched in.
        // Words 8 and 9 are at entry + 32 and entry + 36.
        for (int stage = 0; stage < 2; ++stage)
            out->Patch(entry + 4 * (8 + stage), static_cast<uint32_t>(WriteBlob(game, shader, stage, out)));
    }
    return true;
}
