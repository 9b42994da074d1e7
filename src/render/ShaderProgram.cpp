// Shader programs (see ShaderProgram.h).
#include "render/ShaderProgram.h"

#include <cstring>
#include <strings.h>

#include "console/Console.h"
#include "host/HostGpuDevice.h"
#include "render/D3DStateManager.h"
#include "render/Display.h"
#include "render/VertexBuilder.h"
#include "render/VertexFormat.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"

namespace {

// Builds device shader programs from pairs of blobs and GLSL sources and keeps them in one table,
// whose index is the handle given to callers. A new program passes through fixed steps: blobs
// read, sources copied, CPU constant buffers made, shaders compiled and linked, then device
// buffers and lookup tables made. Uniform writes reach the CPU copies and mark them dirty, and
// binding uploads the dirty ones. Device loss drops the device objects and lookup tables, while
// the CPU copies, blob reflection and sources stay so that both can be made again.
constexpr int kDeviceSlots = 8;

// Grows by one pointer for each finished program. Entries are not removed singly, so an index
// stays good until ShaderProgram_FreeAll.
ShaderProgram** s_programs = nullptr;
int32_t s_programCount = 0;

// ---- Program parts

const struct {
    const char* semantic;
    // Shares one numbering with VERTEX_USAGE_TEXCOORD, since UsageOfSemantic returns one or the
    // other into the same signature field.
    int32_t usage;
} kSemantics[] = {{"POSITION", 1},    {"COLOR", 2},        {"NORMAL", 3},     {"TEXCOORD", 4},
                  {"BLENDWEIGHT", 5}, {"BLENDINDICES", 6}, {"PSIZE", 7},      {"TANGENT", 8},
                  {"BINORMAL", 9},    {"TESSFACTOR", 10},  {"POSITIONT", 11}, {"FOG", 12}};

// Compares the whole name without regard to case, so "position" gives 1. A null or unlisted
// semantic counts as a texture coordinate and is not refused.
int32_t UsageOfSemantic(const char* semantic)
{
    if (semantic != nullptr) {
        for (const auto& known : kSemantics) {
            if (strcasecmp(semantic, known.semantic) == 0)
                return known.usage;
        }
    }
    return VERTEX_USAGE_TEXCOORD;
}

// The CPU copies of the constant buffers, vertex blob's first.
void BuildConstantBuffers(ShaderProgram* program)
{
    // The vertex blob must come first here and in CreateDeviceParts, which computes buffer indexes
    // from this order.
    const ShaderBlobInfo* blobs[2] = {&program->vertexInfo, &program->pixelInfo};
    const uint32_t count = blobs[0]->constantBufferCount + blobs[1]->constantBufferCount;
    program->constantBuffers = ShaderBlob_AllocTable<ShaderConstantBuffer>(count);
    program->constantBufferCount = static_cast<int32_t>(count);
    int32_t n = 0;
    for (int32_t stage = 0; stage < 2; ++stage) {
        for (uint32_t i = 0; i < blobs[stage]->constantBufferCount; ++i) {
            const ShaderBlobConstantBuffer& source = blobs[stage]->constantBuffers[i];
            // n runs on across both stages. With two vertex buffers and one pixel buffer, the
            // pixel stage's buffer 0 becomes entry 2.
            ShaderConstantBuffer& buffer = program->constantBuffers[n++];
            buffer.reg = source.reg;
            buffer.size = source.size;
            buffer.stage = stage;
            // The copy starts as zeroes, so a uniform that is not set reads as zero. An empty
            // buffer still gets one byte, so the request is never for zero bytes.
            buffer.cpu = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(source.size > 0 ? source.size : 1));
        }
    }
}

// Device buffers, samplers, uniforms and the signature, from the blobs.
void CreateDeviceParts(ShaderProgram* program)
{
    for (int32_t i = 0; i < program->constantBufferCount; ++i) {
        ShaderConstantBuffer& buffer = program->constantBuffers[i];
        // A new device buffer has no contents yet, so the first bind must upload the CPU copy.
        // After a device loss this is what brings the old uniform values back.
        buffer.dirty = true;
        // An empty buffer gets no device object. Its handle stays null, and
        // ShaderProgram_BindConstantBuffers passes over it.
        if (buffer.size == 0)
            continue;
        D3D_CheckResult(
            HostGpuBuffer_Create(GR_D3D_Device, HOSTGPU_CONSTANT_BUFFER, buffer.size, false, nullptr, &buffer.buffer),
            "GR_D3D_Device->CreateBuffer", "ShaderM", __LINE__);
    }
    const ShaderBlobInfo* blobs[2] = {&program->vertexInfo, &program->pixelInfo};
    program->samplers = ShaderBlob_AllocTable<ShaderSampler>(blobs[0]->samplerCount + blobs[1]->samplerCount);
    // Sized for every uniform of both blobs. uniformCount can end lower, because uniforms that do
    // not fit their buffer are left out.
    program->uniforms = ShaderBlob_AllocTable<ShaderUniform>(blobs[0]->uniformCount + blobs[1]->uniformCount);
    program->samplerCount = program->uniformCount = 0;
    for (int32_t stage = 0; stage < 2; ++stage) {
        const ShaderBlobInfo& blob = *blobs[stage];
        for (uint32_t i = 0; i < blob.samplerCount; ++i) {
            ShaderSampler& sampler = program->samplers[program->samplerCount++];
            // The name is the program's own copy, which ReleaseDeviceParts frees. The blob keeps
            // its name, so it can be copied again when the device returns.
            sampler.name = blob.samplers[i].name != nullptr ? VM_StrDup(blob.samplers[i].name) : nullptr;
            sampler.reg = static_cast<int32_t>(blob.samplers[i].reg);
            sampler.stage = stage;
        }
        // Turns a buffer number counted within its stage into an index in the joint table, where
        // the pixel buffers follow the vertex buffers.
        const uint32_t bufferBase = stage == 0 ? 0 : blobs[0]->constantBufferCount;
        for (uint32_t i = 0; i < blob.uniformCount; ++i) {
            const ShaderBlobUniform& source = blob.uniforms[i];
            // Added in 64 bits so that a huge buffer number from the blob cannot wrap round to a
            // small index.
            const uint64_t bufferIndex = uint64_t{source.buffer} + bufferBase;
            // A uniform outside its stage's buffers, or past its buffer's
            // end, has nowhere to go.
            const bool inStage =
                source.buffer < (stage == 0 ? blobs[0]->constantBufferCount : blobs[1]->constantBufferCount);
            // inStage is tested first, so constantBuffers is not indexed with a number beyond the
            // stage. The end is summed in 64 bits: offset 48 and size 16 fit a 64-byte buffer,
            // while offset 52 and size 16 end at 68 and are left out.
            if (!inStage || uint64_t{source.offset} + source.size > program->constantBuffers[bufferIndex].size) {
                DebugConsole->Output("Shader uniform %s lies outside its constant buffer: left out\n",
                                     source.name != nullptr ? source.name : "(unnamed)");
                continue;
            }
            ShaderUniform& uniform = program->uniforms[program->uniformCount++];
            uniform.name = source.name != nullptr ? VM_StrDup(source.name) : nullptr;
            uniform.buffer = static_cast<int32_t>(bufferIndex);
            // Stays good across a device loss, because the CPU copies are allocated once per
            // program and freed in FreeProgram.
            uniform.data = program->constantBuffers[bufferIndex].cpu + source.offset;
            uniform.offset = source.offset;
            uniform.size = source.size;
            uniform.kind = source.kind;
            uniform.columns = source.columns;
            uniform.rows = source.rows;
            uniform.elements = source.elements;
        }
    }
    const ShaderBlobInfo& vertex = program->vertexInfo;
    // Keeps the order of the vertex blob's inputs. VertexBuilder_BuildInputElements matches a
    // vertex format against this table.
    program->signature = ShaderBlob_AllocTable<VertexSignatureEntry>(vertex.inputCount);
    program->signatureCount = static_cast<int32_t>(vertex.inputCount);
    for (uint32_t i = 0; i < vertex.inputCount; ++i)
        program->signature[i] = {UsageOfSemantic(vertex.inputs[i].semantic),
                                 static_cast<int32_t>(vertex.inputs[i].index)};
    program->lastLayout = -1;
}

// Undoes CreateShaders and CreateDeviceParts and drops the cached layouts, but keeps the constant
// buffer records with their CPU copies, the blob reflection and the sources. Pointers end null and
// counts zero, so it can run on a program already released, as ShaderProgram_RecreateAll does.
// Without a device the handles are simply forgotten.
void ReleaseDeviceParts(ShaderProgram* program)
{
    if (GR_D3D_Device != nullptr) {
        HostGpuShader_Release(GR_D3D_Device, program->vertexShader);
        HostGpuShader_Release(GR_D3D_Device, program->pixelShader);
    }
    program->vertexShader = program->pixelShader = nullptr;
    for (int32_t i = 0; i < program->constantBufferCount; ++i) {
        ShaderConstantBuffer& buffer = program->constantBuffers[i];
        if (buffer.buffer != nullptr && GR_D3D_Device != nullptr)
            HostGpuBuffer_Release(GR_D3D_Device, buffer.buffer);
        buffer.buffer = nullptr;
    }
    for (int32_t i = 0; i < program->samplerCount; ++i)
        MemFree(program->samplers[i].name);
    for (int32_t i = 0; i < program->uniformCount; ++i)
        MemFree(program->uniforms[i].name);
    // The layouts were made for the vertex shader released above, so they go with it and are built
    // again on demand.
    for (int32_t i = 0; i < program->layoutCount; ++i) {
        if (program->layouts[i].layout != nullptr && GR_D3D_Device != nullptr)
            HostGpuInputLayout_Release(GR_D3D_Device, program->layouts[i].layout);
    }
    MemFree(program->samplers);
    MemFree(program->uniforms);
    MemFree(program->signature);
    MemFree(program->layouts);
    program->samplers = nullptr;
    program->uniforms = nullptr;
    program->signature = nullptr;
    program->layouts = nullptr;
    program->samplerCount = program->uniformCount = program->signatureCount = program->layoutCount = 0;
    program->lastLayout = -1;
}

// Both stages from their kept sources; SHADER_PROGRAM_VERTEX_FAILED or
// _PIXEL_FAILED when one cannot be made, _LINK_FAILED when the two do not
// make one program.
int32_t CreateShaders(ShaderProgram* program)
{
    // A missing device is reported in the same way as a missing vertex source.
    if (GR_D3D_Device == nullptr || program->vertexSource == nullptr)
        return SHADER_PROGRAM_VERTEX_FAILED;
    program->vertexShader = HostGpuShader_Create(GR_D3D_Device, HOSTGPU_VERTEX_STAGE, program->vertexSource);
    if (program->vertexShader == nullptr)
        return SHADER_PROGRAM_VERTEX_FAILED;
    if (program->pixelSource != nullptr)
        program->pixelShader = HostGpuShader_Create(GR_D3D_Device, HOSTGPU_PIXEL_STAGE, program->pixelSource);
    // pixelShader is null on entry, from the cleared allocation or from ReleaseDeviceParts, so a
    // missing pixel source ends here as well as a failed compile. The vertex shader is given back
    // so that a failure leaves no half pair.
    if (program->pixelShader == nullptr) {
        HostGpuShader_Release(GR_D3D_Device, program->vertexShader);
        program->vertexShader = nullptr;
        return SHADER_PROGRAM_PIXEL_FAILED;
    }
    if (!HostGpuShader_Link(GR_D3D_Device, program->vertexShader, program->pixelShader)) {
        HostGpuShader_Release(GR_D3D_Device, program->vertexShader);
        HostGpuShader_Release(GR_D3D_Device, program->pixelShader);
        program->vertexShader = program->pixelShader = nullptr;
        return SHADER_PROGRAM_LINK_FAILED;
    }
    // Failures are negative, which lets ShaderProgram_New return the result directly in place of
    // an index.
    return 0;
}

// Also takes a program that stopped part way, since the cleared allocation leaves unfilled counts
// zero and pointers null. ReleaseDeviceParts goes first because it still reads the constant buffer
// table, and the CPU copies go before the table that points to them.
void FreeProgram(ShaderProgram* program)
{
    ReleaseDeviceParts(program);
    for (int32_t i = 0; i < program->constantBufferCount; ++i)
        MemFree(program->constantBuffers[i].cpu);
    MemFree(program->constantBuffers);
    ShaderBlob_Free(&program->vertexInfo);
    ShaderBlob_Free(&program->pixelInfo);
    MemFree(program->vertexSource);
    MemFree(program->pixelSource);
    MemFree(program);
}

// Reports only. Whether the data is cut off or refused whole is decided by the caller.
void TooMuchData(const ShaderUniform& uniform)
{
    ReleaseConsole->Output("Trying to set too much data for shader uniform %s...\n",
                           uniform.name != nullptr ? uniform.name : "");
}

}  // namespace

// A program enters the table after its blobs have loaded and its shaders have linked, so a refused
// one takes no index and is freed here.
int32_t ShaderProgram_New(const uint8_t* vertexBlob, size_t vertexAvailable, const uint8_t* pixelBlob,
                          size_t pixelAvailable, const char* vertexSource, const char* pixelSource)
{
    ShaderProgram* program = static_cast<ShaderProgram*>(MEM_ALLOC_CLEAR(sizeof(ShaderProgram)));
    // Cleared memory would leave 0 here, which ShaderProgram_GetInputLayout would take for an
    // existing first layout.
    program->lastLayout = -1;
    const char* why = nullptr;
    if (!ShaderBlob_Load(vertexBlob, vertexAvailable, &program->vertexInfo, &why) ||
        !ShaderBlob_Load(pixelBlob, pixelAvailable, &program->pixelInfo, &why)) {
        FreeProgram(program);
        return SHADER_PROGRAM_BAD_BLOB;
    }
    // Copied because ShaderProgram_RecreateAll compiles from these again, long after the caller's
    // strings may be gone.
    program->vertexSource = vertexSource != nullptr ? VM_StrDup(vertexSource) : nullptr;
    program->pixelSource = pixelSource != nullptr ? VM_StrDup(pixelSource) : nullptr;
    // Done here and not in CreateDeviceParts, so that recreating a program does not clear the
    // uniform values.
    BuildConstantBuffers(program);
    const int32_t result = CreateShaders(program);
    if (result < 0) {
        FreeProgram(program);
        return result;
    }
    CreateDeviceParts(program);
    MemReallocPtr(s_programs, sizeof(ShaderProgram*) * static_cast<size_t>(s_programCount + 1), __FILE__, __LINE__);
    s_programs[s_programCount] = program;
    return s_programCount++;
}

// Accepts any number, so a negative failure code from ShaderProgram_New gives null, as does an
// index past the end.
ShaderProgram* ShaderProgram_Get(int32_t index)
{
    return index >= 0 && index < s_programCount ? s_programs[index] : nullptr;
}

int32_t ShaderProgram_Count()
{
    return s_programCount;
}

// The first match in table order wins, and the vertex stage's uniforms stand first, so a name used
// in both stages finds the vertex one. Looking for "tint" also accepts "_tint".
int32_t ShaderProgram_FindUniform(const ShaderProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr)
        return -1;
    for (int32_t i = 0; i < program->uniformCount; ++i) {
        const char* candidate = program->uniforms[i].name;
        if (candidate == nullptr)
            continue;
        if (strcmp(candidate, name) == 0 || (candidate[0] == '_' && strcmp(candidate + 1, name) == 0))
            return i;
    }
    return -1;
}

// Gives the register and not the table index. Vertex stage samplers are looked at first.
int32_t ShaderProgram_FindSampler(const ShaderProgram* program, const char* name)
{
    if (program == nullptr || name == nullptr)
        return -1;
    static const char kPrefix[] = "sampler__";
    for (int32_t i = 0; i < program->samplerCount; ++i) {
        const char* candidate = program->samplers[i].name;
        if (candidate == nullptr)
            continue;
        // sizeof counts the closing zero, so the prefix is 9 characters long. For "sampler__mask"
        // the comparison with name starts at "mask".
        if (strcmp(candidate, name) == 0 ||
            (strncmp(candidate, kPrefix, sizeof kPrefix - 1) == 0 && strcmp(candidate + sizeof kPrefix - 1, name) == 0))
            return program->samplers[i].reg;
    }
    return -1;
}

// Chooses one of three ways to copy by the uniform's shape: spreading narrow elements over
// registers, transposing matrices, or a plain copy. An index of -1 from ShaderProgram_FindUniform
// is ignored.
void ShaderProgram_WriteUniform(ShaderProgram* program, int32_t index, const void* data, size_t length,
                                uint32_t shaderType)
{
    if (program == nullptr || index < 0 || index >= program->uniformCount)
        return;
    const ShaderUniform& u = program->uniforms[index];
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // One to three columns in a single row arrive tightly packed but are stored 16 bytes apart.
    // With three columns w is 12, so 36 bytes make three elements, placed at 0, 16 and 32.
    if (u.columns > 0 && u.columns < 4 && u.elements != 0 && u.rows == 1) {
        // One 16-byte register per element.
        const size_t w = u.columns * 4;
        const size_t n = length / w;
        // Less than one whole element writes nothing and leaves the buffer's dirty mark as it was.
        if (n < 1) {
            ReleaseConsole->Output("Trying to set too little data for shader uniform %s...\n",
                                   u.name != nullptr ? u.name : "");
            return;
        }
        // The last element needs just its own w bytes, not a full register: three elements of 12
        // bytes need 2 * 16 + 12 = 44. Whole elements beyond the uniform's size refuse the entire
        // write.
        if ((n - 1) * 16 + w > u.size) {
            TooMuchData(u);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            memcpy(u.data + 16 * i, source + w * i, w);
        // What is left over goes into the next register, as far as the
        // uniform reaches.
        const size_t rest = length - n * w;
        const size_t at = 16 * n;
        if (rest > 0) {
            // With 30 bytes and w 12, two elements are stored and the 6 left over belong at 32. If
            // the uniform ends before that point, room is 0 and nothing more is copied.
            const size_t room = at < u.size ? u.size - at : 0;
            memcpy(u.data + at, source + n * w, rest < room ? rest : room);
            if (rest > room)
                TooMuchData(u);
        }
    } else if (shaderType == 1 && u.columns == 4 && u.rows == 4 && u.kind == 5) {
        // Counts whole matrices of 64 bytes, so 100 bytes give one and the other 36 are ignored.
        // Matrices beyond the uniform's size are dropped, and the ones that fit are still written.
        size_t count = length / 64;
        if (count > u.size / 64) {
            count = u.size / 64;
            TooMuchData(u);
        }
        for (size_t m = 0; m < count; ++m) {
            // Worked on in local arrays, so source needs no float alignment. The float at given[1]
            // lands in stored[4].
            float given[16], stored[16];
            memcpy(given, source + 64 * m, sizeof given);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    stored[r * 4 + c] = given[c * 4 + r];
            memcpy(u.data + 64 * m, stored, sizeof stored);
        }
    } else {
        // Four-column vectors already fill their registers and need no spreading, so the bytes go
        // in as they come, cut at the uniform's size.
        memcpy(u.data, source, length < u.size ? length : u.size);
        if (length > u.size)
            TooMuchData(u);
    }
    // Reached by the paths that wrote something. The device sees the change at the next
    // ShaderProgram_BindConstantBuffers.
    program->constantBuffers[u.buffer].dirty = true;
}

void ShaderProgram_BindConstantBuffers(ShaderProgram* program)
{
    if (GR_D3D_Device == nullptr)
        return;
    for (int32_t i = 0; i < program->constantBufferCount; ++i) {
        ShaderConstantBuffer& buffer = program->constantBuffers[i];
        // Passes over empty buffers and registers above 7. These keep their dirty mark.
        if (buffer.buffer == nullptr || buffer.reg >= kDeviceSlots)
            continue;
        // Uploads the whole buffer once, however many uniforms were written since the last bind.
        if (buffer.dirty) {
            HostGpu_UpdateBuffer(GR_D3D_Device, buffer.buffer, buffer.cpu);
            buffer.dirty = false;
        }
        // Bound even when nothing changed, since another program may have used the register in
        // between.
        HostGpu_SetConstantBuffer(GR_D3D_Device, buffer.stage == 0 ? HOSTGPU_VERTEX_STAGE : HOSTGPU_PIXEL_STAGE,
                                  static_cast<int>(buffer.reg), buffer.buffer);
    }
}

// Tries the layout used last, then the program's list, and builds one as a last resort. The list
// is searched by format alone, because it belongs to one vertex shader.
HostGpuInputLayout* ShaderProgram_GetInputLayout(ShaderProgram* program, uint32_t format)
{
    if (program->lastLayout >= 0 && program->layouts[program->lastLayout].format == format)
        return program->layouts[program->lastLayout].layout;
    for (int32_t i = 0; i < program->layoutCount; ++i) {
        if (program->layouts[i].format == format) {
            program->lastLayout = i;
            return program->layouts[i].layout;
        }
    }
    HostGpuInputLayout* layout = nullptr;
    HostGpuInputElement elements[VERTEX_MAX_INPUT_ELEMENTS];
    int count = 0;
    if (GR_D3D_Device != nullptr && program->vertexShader != nullptr &&
        VertexBuilder_BuildInputElements(format, program->signature, program->signatureCount, elements, &count) &&
        count > 0)
        layout = HostGpuInputLayout_Create(GR_D3D_Device, elements, count, program->vertexShader);
    if (layout == nullptr)
        DebugConsole->Output(
            "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    // A null layout is stored too, so a format that does not fit is reported once and not tried
    // again on later draws. The entry lasts until ReleaseDeviceParts empties the list.
    MemReallocPtr(program->layouts, sizeof(ShaderLayoutEntry) * static_cast<size_t>(program->layoutCount + 1), __FILE__,
                  __LINE__);
    program->layouts[program->layoutCount] = {format, layout};
    program->lastLayout = program->layoutCount++;
    return layout;
}

// The programs stay in the table, so the indexes held by callers remain good through a device
// loss.
void ShaderProgram_ReleaseAll()
{
    for (int32_t i = 0; i < s_programCount; ++i)
        ReleaseDeviceParts(s_programs[i]);
}

void ShaderProgram_RecreateAll()
{
    for (int32_t i = 0; i < s_programCount; ++i) {
        ShaderProgram* program = s_programs[i];
        // Clears whatever is left, so that nothing is leaked if ShaderProgram_ReleaseAll did not
        // run before.
        ReleaseDeviceParts(program);
        // A program that fails here keeps zero uniforms and samplers, so name lookups on it give
        // -1.
        if (CreateShaders(program) == 0)
            CreateDeviceParts(program);
    }
}

// Pointers obtained from ShaderProgram_Get are dead after this. The table is left empty, and the
// next ShaderProgram_New starts again at index 0.
void ShaderProgram_FreeAll()
{
    for (int32_t i = 0; i < s_programCount; ++i)
        FreeProgram(s_programs[i]);
    MemFree(s_programs);
    s_programs = nullptr;
    s_programCount = 0;
}
