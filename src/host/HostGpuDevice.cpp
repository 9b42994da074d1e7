// The GPU device stand-in over one OpenGL 3.3 core context (see
// HostGpuDevice.h and HostGpuGL.h).
//
// The device keeps a shadow of every piece of GL state it sets (blend,
// depth, stencil, rasterizer, viewport, scissor, bound textures, samplers,
// uniform buffers, program, vertex array, framebuffer attachments) and calls
// GL only for a field whose value changes, so binding the same or an equal
// state object twice costs no GL call.
#include "host/HostGpuDevice.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "host/HostGpuGL.h"
#include "vm/MemoryManager.h"

// Carries out a renderer's device calls (states, targets, buffers, shaders, layouts, draws) as
// OpenGL calls on one context. A setter compares the wanted value with the device record and calls
// GL on a difference, so a binding changed elsewhere must be put back or recorded, or a later
// needed call is skipped. Shaders, layout and vertex buffer are just remembered until a draw turns
// them into a program, a vertex array and attribute pointers. Shaders and linked programs belong
// to the kept context and pass from one device to the next. HostGL_Load must fill this function
// table before GL is used.
HostGLFunctions g_HostGL;

namespace {

// OpenGL 3.3 promises at least 16 vertex attributes, so a shader within this limit finds a
// location for each input. The shader's input list and a layout's element list are both sized by
// it.
constexpr int kMaxAttributes = 16;
// The number of texture, sampler and constant buffer slots of a stage. Vertex and pixel constant
// buffers share GL's one row of binding points, so the pixel stage's start at kSlots: pixel slot 2
// is binding 10.
constexpr int kSlots = 8;
// The unit textures are bound to while their pixels are written, clear of
// the eight shader slots.
constexpr int kEditUnit = 15;

// A zero-filled record that MemFree releases. No constructor runs, so T must be a plain struct for
// which all zeroes is a valid start: null links, false flags, GL name 0.
template <typename T>
T* NewRecord()
{
    return static_cast<T*>(MEM_ALLOC_CLEAR(sizeof(T)));
}

}  // namespace

// Outside the anonymous namespace: the records below are declared in the
// header, and GCC warns of a field of a file-local type in them once the
// file is compiled inside a batch.
struct HostGpuAttribute {
    // Holds what ReadAttributes can hand over: its words are cut at 63 characters and a
    // terminator.
    char name[64];
    GLenum type;
};

// A compiled shader, linked into the kept context's list from its creation until DeleteShader or
// HostGpu_DropKeptContext frees it. Releasing it clears held and leaves the record and its GL
// object alive, so programs linked from it stay valid too.
struct HostGpuShader {
    HostGpuStage stage;
    GLuint name;
    // The text it was made from, and whether the renderer holds it: a
    // released shader stays compiled in the kept context for a later create
    // of the same text (see KeptContext).
    char* source;
    bool held;
    HostGpuShader* nextKept;
    // Vertex shaders: the inputs, in location order.
    int attributeCount;
    // The index in this array is the attribute's GL location: FindProgram binds the names by it
    // before linking, and an input layout stores it in its locations.
    HostGpuAttribute attributes[kMaxAttributes];
};

// How vertex data feeds one vertex shader. The attribute pointers live in the layout's own vertex
// array object, so drawing again from the same buffer, stride and offset needs no new pointers.
struct HostGpuInputLayout {
    // Draw refuses the layout with any other vertex shader, since the locations below are this
    // shader's input indices.
    HostGpuShader* shader;
    GLuint vao;
    int count;
    HostGpuInputElement elements[kMaxAttributes];
    int locations[kMaxAttributes];  // -1: the shader does not read it
    // The vertex buffer (by serial: a freed buffer's address may come back)
    // the attribute pointers were last set for.
    uint64_t bufferSerial;
    // The stride and offset that go with bufferSerial. If any of the three differs from what the
    // renderer has set, Draw writes the pointers again.
    uint32_t stride, offset;
};

struct HostGpuBuffer {
    // Counted up from 1 for the whole process and not used twice. A new layout's zero therefore
    // matches no buffer, and its first draw sets the pointers.
    uint64_t serial;
    HostGpuBufferKind kind;
    GLuint name;
    uint32_t size;
    bool dynamic;
    // True between a successful HostGpu_Map and its HostGpu_Unmap. Updates and a second map are
    // refused meanwhile.
    bool mapped;
};

// A shared, counted state. The device copies its values into GL and the shadow when it is set and
// keeps no pointer to it, so freeing a state that is in effect changes nothing in the drawing. The
// depth and rasterizer states below work the same way.
struct HostGpuBlendState {
    HostGpuBlendDesc desc;
    int references;
    HostGpuBlendState* next;
};
struct HostGpuDepthStencilState {
    HostGpuDepthStencilDesc desc;
    int references;
    HostGpuDepthStencilState* next;
};
struct HostGpuRasterizerState {
    HostGpuRasterizerDesc desc;
    int references;
    HostGpuRasterizerState* next;
};
// Unlike the other three states this one owns a GL object, which stays bound by name. Releasing
// the last reference must therefore clear the slots that hold the name.
struct HostGpuSamplerState {
    HostGpuSamplerDesc desc;
    int references;
    GLuint name;
    HostGpuSamplerState* next;
};

namespace {

// A linked pair of shaders, found again by its two pointers. It must go before either shader does,
// or a new shader at a freed address could be taken for the old one; ForgetPrograms sees to that.
struct Program {
    HostGpuShader* vertex;
    HostGpuShader* pixel;
    GLuint name;
    Program* next;
};

}  // namespace

// The stencil settings of one face as GL enums, already translated from the description's numbers,
// so that comparing them needs no second translation.
struct HostGpuStencilShadow {
    GLenum fail, depthFail, pass, function;
};

// The record is zero-filled when made, and TakeInitialSettings then sets the fields whose GL start
// value is not zero. From then on the first part must match what the context holds: a field that
// is wrong here makes a setter skip a call that was needed.
struct HostGpuDevice {
    SDL_GLContext context;
    SDL_Window* window;
    HostGpuFeatureLevel level;
    int maxTextureSize;
    int maxSamples;
    char adapter[192];

    // What GL holds.
    bool blendOn;
    GLenum blendSource, blendDestination, blendSourceAlpha, blendDestinationAlpha, blendOp, blendOpAlpha;
    // Four bits, 1 red, 2 green, 4 blue and 8 alpha; 15 writes all of them.
    uint8_t writeMask;
    float blendFactor[4];
    bool depthOn, depthWrite;
    GLenum depthFunction;
    bool stencilOn;
    HostGpuStencilShadow front, back;
    GLuint stencilReadMask, stencilWriteMask;
    GLint stencilRef;
    GLenum polygonMode;
    bool cullOn;
    GLenum cullFace;
    GLenum frontFace;
    bool scissorOn;
    // Viewport and scissor as given (top-left origin); GL gets them turned
    // over when the window is the target.
    int viewport[4];
    float depthRange[2];
    int scissor[4];
    // The rectangles last handed to GL. They are kept apart from the given ones because the same
    // given rectangle turns into another one when the target changes between a texture and the
    // window, or when the window's size changes.
    int glViewport[4];
    int glScissor[4];
    // glClipControl where the GL has it (GL 4.5 or ARB_clip_control), else
    // null: the window cannot then be drawn into as a texture is.
    PFNGLCLIPCONTROLPROC clipControl;

    GLuint drawFramebuffer;
    // The window target drawn into instead of drawFramebuffer, or null.
    HostGpuTexture* windowTarget;
    // The attachments of drawFramebuffer. They stay recorded while the window is the target, so
    // they say what is attached and not what is being drawn into; BoundDrawBuffer looks at
    // windowTarget first for this reason.
    HostGpuTexture* colour[4];
    HostGpuTexture* depth;
    // How many draw buffers drawFramebuffer writes: the highest slot in use plus one, gaps
    // included.
    int drawBufferCount;
    // The texture unit GL has active: a shader slot, or kEditUnit after a texture edit.
    int activeUnit;
    HostGpuTexture* textures[kSlots];
    // GL names and not pointers, 0 for none. GL may hand out a deleted name again, so a name must
    // be cleared here when its object is deleted.
    GLuint samplers[kSlots];
    // Entries 0 to 7 are the vertex stage's slots and 8 to 15 the pixel stage's, numbered as GL's
    // uniform buffer binding points are.
    GLuint uniformBuffers[2 * kSlots];
    GLuint program;
    GLuint vao;

    // What the renderer bound.
    HostGpuShader* vertexShader;
    HostGpuShader* pixelShader;
    HostGpuInputLayout* layout;
    // May be null, and Draw refuses then. HostGpuBuffer_Release clears it, so a freed buffer is
    // not drawn from.
    HostGpuBuffer* vertexBuffer;
    uint32_t vertexStride, vertexOffset;

    HostGpuBlendState* blendStates;
    HostGpuDepthStencilState* depthStates;
    HostGpuRasterizerState* rasterStates;
    HostGpuSamplerState* samplerStates;
    // Made when a null sampler is first set. The device holds one reference to it until it is
    // destroyed.
    HostGpuSamplerState* defaultSampler;
};

namespace {

// The one live device, or null. The state objects' release functions take no device and find their
// lists through it.
HostGpuDevice* s_device = nullptr;
// Faults waiting to be taken, one bit each.
uint32_t s_faults = 0;
uint64_t s_bufferSerial = 0;

// The GL context outlives its device: a game's end destroys the device and
// its window, the next game's device takes the same context on its new
// window. Making a context, compiling the built-in shaders and the driver's
// code for each draw state cost far more than a small game's whole start
// (most of a launch from a menu); the context keeps the shaders a device
// released (up to kKeptShaders, the oldest go first) with their linked
// programs, and the next device finds them by their text.
constexpr int kKeptShaders = 64;
// What outlives a device. Everything here belongs to the one context: when that goes, the shader
// and program records go with it, held or not.
struct KeptContext {
    SDL_GLContext context;
    // Every shader of the context, held or kept; the released ones count.
    HostGpuShader* shaders;
    // The number of shaders in the list with held false. Taking, releasing and deleting a shader
    // each have to keep it right, as it decides when the oldest is dropped.
    int released;
    Program* programs;
};
KeptContext s_kept = {};

// Translates a description's factor number: 2 gives GL_ONE and 5 gives GL_SRC_ALPHA. Numbers
// without a case, 1 among them, give GL_ZERO.
GLenum BlendFactor(int32_t factor)
{
    switch (factor) {
    case 2:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR;
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ZERO;
    }
}

GLenum BlendOp(int32_t op)
{
    switch (op) {
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case 5:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// The numbers 1 to 8 index the table from its start, so 2 gives GL_LESS and 4 gives GL_LEQUAL. Any
// other number passes every test.
GLenum Comparison(int32_t function)
{
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return function >= 1 && function <= 8 ? kFunctions[function - 1] : GL_ALWAYS;
}

// Numbers 1 to 8 as in Comparison; any other keeps the stored value. GL_INCR and GL_DECR stop at
// the ends of the range, while the two WRAP forms run round: 255 plus one stays 255 with the first
// and becomes 0 with the other in an 8-bit buffer.
GLenum StencilOp(int32_t op)
{
    static constexpr GLenum kOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op >= 1 && op <= 8 ? kOps[op - 1] : GL_KEEP;
}

// Writes without asking the shadow. ResetContextState needs this, because the new device's shadow
// does not describe what the earlier device left in GL.
void WriteCapability(GLenum capability, bool on)
{
    if (on)
        GL(Enable)(capability);
    else
        GL(Disable)(capability);
}

// The everyday form: GL is called when the shadow differs, and the shadow follows at once.
void SetCapability(GLenum capability, bool on, bool* shadow)
{
    if (*shadow == on)
        return;
    WriteCapability(capability, on);
    *shadow = on;
}

// The colour write mask: 1 red, 2 green, 4 blue, 8 alpha.
void WriteColourMask(uint8_t mask)
{
    GL(ColorMask)((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

// A rectangle as GL takes it. A texture's rows run top first, as the
// rectangle's do; the window's run bottom first. The window's buffer keeps
// the size it was made with while the window itself may already have
// another (a size change waits some frames for the swap chain's resize):
// as a swap chain's buffer is stretched over the window when shown, a
// rectangle on the window scales from the buffer's size to the window's.
void GLRect(const HostGpuDevice* device, int x, int top, int width, int height, int out[4])
{
    // With a texture as the target the rectangle passes through unchanged: the vertex epilogue has
    // turned the picture over, so GL's first row is the texture's top row.
    if (device->windowTarget == nullptr) {
        out[0] = x;
        out[1] = top;
        out[2] = width;
        out[3] = height;
        return;
    }
    // Example: a buffer of 800 x 600 on a window of 1600 x 1200, with x 100, top 50, width 200 and
    // height 100. The edges become left 200, right 600, upper 100 and lower 300, and GL gets 200,
    // 900, 400, 200, since 1200 - 300 = 900 counts from the bottom.
    const int bufferWidth = device->windowTarget->desc.width;
    const int bufferHeight = device->windowTarget->desc.height;
    int windowWidth = 0;
    int windowHeight = 0;
    HostGpu_WindowDrawableSize(device, device->windowTarget, &windowWidth, &windowHeight);
    // A buffer without a size would be a zero divisor. Making both sizes equal has scale return
    // each value as it is, before it divides.
    if (bufferWidth < 1 || bufferHeight < 1) {
        windowWidth = bufferWidth;
        windowHeight = bufferHeight;
    }
    // The product is taken in 64 bits: 40000 * 60000 already goes past what an int holds.
    const auto scale = [](int value, int to, int from) {
        return to == from ? value : static_cast<int>(static_cast<int64_t>(value) * to / from);
    };
    // The edges are scaled and the size is taken from them, so neighbouring rectangles still meet
    // after rounding. From 3 to 4 pixels, three rectangles of width 1 become 0..1, 1..2 and 2..4;
    // scaling the widths would give 1 each and leave a gap.
    const int left = scale(x, windowWidth, bufferWidth);
    const int right = scale(x + width, windowWidth, bufferWidth);
    const int upper = scale(top, windowHeight, bufferHeight);
    const int lower = scale(top + height, windowHeight, bufferHeight);
    out[0] = left;
    out[1] = windowHeight - lower;
    out[2] = right - left;
    out[3] = lower - upper;
}

// Turns the given viewport into GL's for the present target and writes it if it changed. Negative
// sizes count as 0, since glViewport refuses them with an error and would keep the old rectangle.
void ApplyViewport(HostGpuDevice* device)
{
    const int* given = device->viewport;
    int rect[4];
    GLRect(device, given[0], given[1], given[2] > 0 ? given[2] : 0, given[3] > 0 ? given[3] : 0, rect);
    if (memcmp(rect, device->glViewport, sizeof rect) == 0)
        return;
    GL(Viewport)(rect[0], rect[1], rect[2], rect[3]);
    memcpy(device->glViewport, rect, sizeof rect);
}

// As ApplyViewport, but without a check for negative sizes: HostGpu_SetScissorRect has already
// made them 0.
void ApplyScissor(HostGpuDevice* device)
{
    const int* given = device->scissor;
    int rect[4];
    GLRect(device, given[0], given[1], given[2], given[3], rect);
    if (memcmp(rect, device->glScissor, sizeof rect) == 0)
        return;
    GL(Scissor)(rect[0], rect[1], rect[2], rect[3]);
    memcpy(device->glScissor, rect, sizeof rect);
}

// The window's rows run bottom first where a texture's run top first: while
// it is the target, GL takes the window's origin at its top left, which
// gives the pixels, the edge and winding rules and the row order of a
// texture target; the rectangles GL is given turn over with the rows.
void ApplyWindowOrigin(HostGpuDevice* device)
{
    if (device->clipControl != nullptr) {
        ++g_HostGL.calls;
        device->clipControl(device->windowTarget != nullptr ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    // Both rectangles are worked out again because GLRect's result depends on windowTarget. The
    // caller must have set that first.
    ApplyViewport(device);
    ApplyScissor(device);
}

// The states a null state object stands for: blending off with all channels written, depth test
// and depth writes on, stencil off, filled triangles with back faces culled. They differ from GL's
// own initial state, in which depth test and culling are off.
constexpr HostGpuBlendDesc kDefaultBlend = {false, 2, 1, 1, 2, 1, 1, 15};
constexpr HostGpuDepthStencilDesc kDefaultDepth = {true, true, 2, false, 0xFF, 0xFF, {1, 1, 1, 8}, {1, 1, 1, 8}};
constexpr HostGpuRasterizerDesc kDefaultRaster = {3, 3, false, false};
constexpr HostGpuSamplerDesc kDefaultSampler = {false,          true, true, true, 3, 3, 3, 0.0f, 1, -3.402823466e38f,
                                                3.402823466e38f};

// Compared field by field, since a memcmp would also compare padding bytes, whose values are not
// defined. A field added to a description must be added to its Equal as well, or two different
// descriptions would share one object.
bool Equal(const HostGpuBlendDesc& a, const HostGpuBlendDesc& b)
{
    return a.enable == b.enable && a.source == b.source && a.destination == b.destination &&
           a.operation == b.operation && a.sourceAlpha == b.sourceAlpha && a.destinationAlpha == b.destinationAlpha &&
           a.operationAlpha == b.operationAlpha && a.writeMask == b.writeMask;
}

bool Equal(const HostGpuStencilFace& a, const HostGpuStencilFace& b)
{
    return a.fail == b.fail && a.depthFail == b.depthFail && a.pass == b.pass && a.function == b.function;
}

bool Equal(const HostGpuDepthStencilDesc& a, const HostGpuDepthStencilDesc& b)
{
    return a.depthEnable == b.depthEnable && a.depthWrite == b.depthWrite && a.depthFunction == b.depthFunction &&
           a.stencilEnable == b.stencilEnable && a.stencilReadMask == b.stencilReadMask &&
           a.stencilWriteMask == b.stencilWriteMask && Equal(a.front, b.front) && Equal(a.back, b.back);
}

bool Equal(const HostGpuRasterizerDesc& a, const HostGpuRasterizerDesc& b)
{
    return a.fill == b.fill && a.cull == b.cull && a.frontCounterClockwise == b.frontCounterClockwise &&
           a.scissorEnable == b.scissorEnable;
}

bool Equal(const HostGpuSamplerDesc& a, const HostGpuSamplerDesc& b)
{
    return a.anisotropic == b.anisotropic && a.minLinear == b.minLinear && a.magLinear == b.magLinear &&
           a.mipLinear == b.mipLinear && a.addressU == b.addressU && a.addressV == b.addressV &&
           a.addressW == b.addressW && a.mipBias == b.mipBias && a.maxAnisotropy == b.maxAnisotropy &&
           a.minLod == b.minLod && a.maxLod == b.maxLod;
}

// One object per distinct description: a second equal description gets the
// first object with one more reference.
template <typename State, typename Desc>
State* FindOrAdd(State** list, const Desc& desc, bool* made)
{
    for (State* state = *list; state != nullptr; state = state->next) {
        if (Equal(state->desc, desc)) {
            ++state->references;
            *made = false;
            return state;
        }
    }
    // A new state goes to the head of the list with its first reference. made tells the caller to
    // create whatever GL object goes with it; only samplers have one.
    State* state = NewRecord<State>();
    state->desc = desc;
    state->references = 1;
    state->next = *list;
    *list = state;
    *made = true;
    return state;
}

// Gives back one reference. True means it was the last and the state is out of its list: the
// caller then deletes its GL object, if any, and frees the record.
template <typename State>
bool DropReference(State** list, State* state)
{
    if (--state->references > 0)
        return false;
    // Walks the links and not the records, so the list head and a link in the middle are rewritten
    // in the same way.
    for (State** link = list; *link != nullptr; link = &(*link)->next) {
        if (*link == state) {
            *link = state->next;
            break;
        }
    }
    return true;
}

// Frees the records whatever their reference counts. The next pointer is read first, as it lies in
// the record being freed.
template <typename State>
void FreeList(State** list)
{
    while (*list != nullptr) {
        State* next = (*list)->next;
        MemFree(*list);
        *list = next;
    }
}

// 2 mirrors and 3 clamps to the edge; anything else repeats.
GLenum AddressMode(int32_t address)
{
    switch (address) {
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Writes the whole description into a new sampler object. It is called once, when the description
// is first seen, so the object's parameters do not change afterwards and equal descriptions can
// share it.
void MakeSamplerObject(HostGpuSamplerState* state)
{
    const HostGpuSamplerDesc& d = state->desc;
    GL(GenSamplers)(1, &state->name);
    // Each of the choices is a mipmapping filter. By GL's rules a texture read through one must
    // have its whole mip range defined, or it samples as black.
    GLenum minFilter;
    if (d.anisotropic)
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
    else if (d.minLinear)
        minFilter = d.mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    else
        minFilter = d.mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    GL(SamplerParameteri)(state->name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    GL(SamplerParameteri)(state->name, GL_TEXTURE_MAG_FILTER,
                          static_cast<GLint>(d.anisotropic || d.magLinear ? GL_LINEAR : GL_NEAREST));
    GL(SamplerParameteri)(state->name, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(d.addressU)));
    GL(SamplerParameteri)(state->name, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(d.addressV)));
    GL(SamplerParameteri)(state->name, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(d.addressW)));
    GL(SamplerParameterf)(state->name, GL_TEXTURE_LOD_BIAS, d.mipBias);
    GL(SamplerParameterf)(state->name, GL_TEXTURE_MIN_LOD, d.minLod);
    GL(SamplerParameterf)(state->name, GL_TEXTURE_MAX_LOD, d.maxLod);
}

// Asks GL for the compile result and prints the log on failure, cut to 1023 characters. The shader
// object is left for the caller to delete.
bool ShaderCompiled(GLuint shader, const char* what)
{
    GLint ok = 0;
    GL(GetShaderiv)(shader, GL_COMPILE_STATUS, &ok);
    if (ok != 0)
        return true;
    char log[1024] = "";
    GL(GetShaderInfoLog)(shader, sizeof log, nullptr, log);
    DebugConsole->Output("GPU: %s shader does not compile: %s\n", what, log);
    return false;
}

// The same for a linked program; FindProgram deletes it on failure.
bool ProgramLinked(GLuint program)
{
    GLint ok = 0;
    GL(GetProgramiv)(program, GL_LINK_STATUS, &ok);
    if (ok != 0)
        return true;
    char log[1024] = "";
    GL(GetProgramInfoLog)(program, sizeof log, nullptr, log);
    DebugConsole->Output("GPU: shaders do not link: %s\n", log);
    return false;
}

// The vertex source with its main renamed and a main of ours after it that
// turns the clip position into GL's upside-down, -1..1 depth form.
char* VertexSourceWithEpilogue(const char* source)
{
    // The shader's main becomes an ordinary function through the macro, which is dropped again
    // before the real main is defined. The epilogue negates y and moves depth from 0..w to -w..w:
    // with w 1, a z of 0 becomes -1, 0.5 becomes 0 and 1 stays 1.
    static const char kRename[] = "#define main hostgpu_user_main\n";
    static const char kEpilogue[] = "\n#undef main\nvoid main()\n{\n    hostgpu_user_main();\n"
                                    "    gl_Position.y = -gl_Position.y;\n"
                                    "    gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n}\n";
    static const char kVersion[] = "#version 330 core\n";
    const char* body = source;
    size_t headLength = 0;
    const char* head = kVersion;
    // GLSL wants #version before anything but comments and blank space, so the rename goes after
    // the source's own version line. A source that does not begin with one gets kVersion in its
    // place.
    if (strncmp(source, "#version", 8) == 0) {
        const char* lineEnd = strchr(source, '\n');
        headLength = lineEnd != nullptr ? static_cast<size_t>(lineEnd - source) + 1 : strlen(source);
        head = source;
        body = source + headLength;
    } else {
        headLength = sizeof kVersion - 1;
    }
    // The two single bytes are a line break after a version line that has none and the terminator.
    // The sizeof terms leave out the terminators of their strings.
    const size_t total = headLength + 1 + (sizeof kRename - 1) + strlen(body) + (sizeof kEpilogue - 1) + 1;
    char* text = static_cast<char*>(MEM_ALLOC(total));
    char* p = text;
    memcpy(p, head, headLength);
    p += headLength;
    // This happens when the source is nothing but a version line without a line break; the #define
    // must start a line of its own.
    if (headLength > 0 && p[-1] != '\n')
        *p++ = '\n';
    memcpy(p, kRename, sizeof kRename - 1);
    p += sizeof kRename - 1;
    const size_t bodyLength = strlen(body);
    memcpy(p, body, bodyLength);
    p += bodyLength;
    // Copied with its terminator, which ends the whole text.
    memcpy(p, kEpilogue, sizeof kEpilogue);
    return text;
}

// The vertex shader's declared inputs ("in <type> in_<name>;" at file
// scope), in the order they are declared. They are read from the source:
// GL reports only the inputs a linked program still uses, while a layout
// must match every input the shader declares.
bool ReadAttributes(HostGpuShader* shader, const char* source)
{
    // The input types that can be declared. Integer types are recorded too, so that
    // HostGpuInputLayout_Create can name the input it refuses; matrices and other types fail in
    // ReadAttributes.
    static const struct {
        const char* name;
        GLenum type;
    } kTypes[] = {{"float", GL_FLOAT},
                  {"vec2", GL_FLOAT_VEC2},
                  {"vec3", GL_FLOAT_VEC3},
                  {"vec4", GL_FLOAT_VEC4},
                  {"int", GL_INT},
                  {"ivec2", GL_INT_VEC2},
                  {"ivec3", GL_INT_VEC3},
                  {"ivec4", GL_INT_VEC4},
                  {"uint", GL_UNSIGNED_INT},
                  {"uvec2", GL_UNSIGNED_INT_VEC2},
                  {"uvec3", GL_UNSIGNED_INT_VEC3},
                  {"uvec4", GL_UNSIGNED_INT_VEC4}};
    shader->attributeCount = 0;
    // The last three words of the running statement, oldest first. For "layout(location = 0) in
    // vec3 in_Position0;" they end up as "in", "vec3" and "in_Position0". The words of a
    // preprocessor line before a declaration are pushed out in the same way.
    char tokens[3][64] = {};
    int depth = 0;  // braces: only file scope declares inputs
    const char* p = source;
    while (*p != '\0') {
        if (p[0] == '/' && p[1] == '/') {
            while (*p != '\0' && *p != '\n')
                ++p;
            continue;
        }
        if (p[0] == '/' && p[1] == '*') {
            const char* close = strstr(p + 2, "*/");
            p = close != nullptr ? close + 2 : p + strlen(p);
            continue;
        }
        // A brace also ends what was collected, so words from before a block cannot join the
        // statement after it.
        if (*p == '{' || *p == '}') {
            depth += *p == '{' ? 1 : -1;
            tokens[0][0] = tokens[1][0] = tokens[2][0] = '\0';
            ++p;
            continue;
        }
        if (*p == ';') {
            // Other statements, such as uniforms, outputs and anything within braces, fail one of
            // these tests and are passed over.
            if (depth == 0 && strcmp(tokens[0], "in") == 0 && strncmp(tokens[2], "in_", 3) == 0) {
                GLenum type = 0;
                for (const auto& known : kTypes) {
                    if (strcmp(tokens[1], known.name) == 0)
                        type = known.type;
                }
                // An unknown type or a seventeenth input fails the whole shader, as a layout could
                // not feed it.
                if (type == 0 || shader->attributeCount == kMaxAttributes) {
                    DebugConsole->Output("GPU: vertex input %s of type %s cannot be fed (at most %d inputs of "
                                         "scalar or vector type)\n",
                                         tokens[2], tokens[1], kMaxAttributes);
                    return false;
                }
                HostGpuAttribute& attribute = shader->attributes[shader->attributeCount++];
                snprintf(attribute.name, sizeof attribute.name, "%s", tokens[2]);
                attribute.type = type;
            }
            tokens[0][0] = tokens[1][0] = tokens[2][0] = '\0';
            ++p;
            continue;
        }
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') {
            char word[64];
            size_t length = 0;
            while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') {
                // A word longer than 63 characters is cut, but the scan still moves past all of
                // it; otherwise its tail would count as a further word.
                if (length + 1 < sizeof word)
                    word[length++] = *p;
                ++p;
            }
            word[length] = '\0';
            // Keep the last three words of the statement, past any layout
            // qualifier: "in", the type and the name.
            memcpy(tokens[0], tokens[1], sizeof tokens[0]);
            memcpy(tokens[1], tokens[2], sizeof tokens[1]);
            memcpy(tokens[2], word, sizeof tokens[2]);
            continue;
        }
        ++p;
    }
    return true;
}

// True for the inputs glVertexAttribPointer can feed. Integer inputs need another GL call, which
// Draw does not use.
bool IsFloatType(GLenum type)
{
    switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
        return true;
    default:
        return false;
    }
}

// The linked program of a shader pair, from the kept list or linked now. Null, with the log
// printed and nothing added to the list, when the pair does not link. A new program is left in use
// and recorded in the device's shadow; one found in the list is not put in use, which Draw does
// itself.
Program* FindProgram(HostGpuDevice* device, HostGpuShader* vertex, HostGpuShader* pixel)
{
    for (Program* program = s_kept.programs; program != nullptr; program = program->next) {
        if (program->vertex == vertex && program->pixel == pixel)
            return program;
    }
    const GLuint name = GL(CreateProgram)();
    GL(AttachShader)(name, vertex->name);
    GL(AttachShader)(name, pixel->name);
    // Attribute locations take effect at the link, so they are bound before it. They follow the
    // order of declaration, which is what a layout's locations assume.
    for (int i = 0; i < vertex->attributeCount; ++i)
        GL(BindAttribLocation)(name, static_cast<GLuint>(i), vertex->attributes[i].name);
    GL(LinkProgram)(name);
    if (!ProgramLinked(name)) {
        GL(DeleteProgram)(name);
        return nullptr;
    }
    // Blocks and samplers take their slots from their names.
    GL(UseProgram)(name);
    // glUniform1i writes to the program in use, so it had to be made current. The shadow records
    // that, or the next draw could take the earlier program for the one in use.
    device->program = name;
    GLint blocks = 0;
    GL(GetProgramiv)(name, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        char blockName[64] = "";
        GL(GetActiveUniformBlockName)(name, static_cast<GLuint>(i), sizeof blockName, nullptr, blockName);
        int slot = -1;
        char stage = 0;
        // "vs_cb2" gives stage v and slot 2, so binding 2; "ps_cb2" gives binding 10.
        // HostGpu_SetConstantBuffer computes the same numbers. A block with another name or a slot
        // above 7 keeps GL's default binding 0.
        if (sscanf(blockName, "%cs_cb%d", &stage, &slot) == 2 && slot >= 0 && slot < kSlots &&
            (stage == 'v' || stage == 'p'))
            GL(UniformBlockBinding)(name, static_cast<GLuint>(i),
                                    static_cast<GLuint>(slot + (stage == 'p' ? kSlots : 0)));
    }
    // A sampler of either stage reads the texture slot of its number: GL's
    // texture units serve the vertex stage as well as the pixel stage.
    static const char* const kSamplerStages[] = {"vs", "ps"};
    for (int slot = 0; slot < kSlots; ++slot) {
        for (const char* stage : kSamplerStages) {
            char samplerName[16];
            snprintf(samplerName, sizeof samplerName, "%s_tex%d", stage, slot);
            const GLint location = GL(GetUniformLocation)(name, samplerName);
            // GL answers -1 for a sampler the program does not have or does not use.
            if (location >= 0)
                GL(Uniform1i)(location, slot);
        }
    }
    Program* program = NewRecord<Program>();
    *program = {vertex, pixel, name, s_kept.programs};
    s_kept.programs = program;
    return program;
}

// Deletes each program linked from the shader. One that is in use is taken out of use first and
// the shadow set to 0: GL may give its name to a later program, which Draw would then think
// already in use.
void ForgetPrograms(HostGpuDevice* device, HostGpuShader* shader)
{
    for (Program** link = &s_kept.programs; *link != nullptr;) {
        Program* program = *link;
        if (program->vertex == shader || program->pixel == shader) {
            if (device != nullptr && device->program == program->name) {
                GL(UseProgram)(0);
                device->program = 0;
            }
            GL(DeleteProgram)(program->name);
            *link = program->next;
            MemFree(program);
        } else {
            // The link moves on only when nothing was removed; after a removal it already points
            // at the next program.
            link = &program->next;
        }
    }
}

GLenum BufferTarget(HostGpuBufferKind kind)
{
    // Edits go through the copy target: binding an index buffer as such
    // would change the bound vertex array.
    (void)kind;
    return GL_COPY_WRITE_BUFFER;
}

void ApplyDefaultStates(HostGpuDevice* device)
{
    HostGpu_SetBlendState(device, nullptr, nullptr, 0xFFFFFFFF);
    HostGpu_SetDepthStencilState(device, nullptr, 0);
    HostGpu_SetRasterizerState(device, nullptr);
}

// Deletes a shader of the kept context with the programs linked from it.
void DeleteShader(HostGpuDevice* device, HostGpuShader* shader)
{
    for (HostGpuShader** link = &s_kept.shaders; *link != nullptr; link = &(*link)->nextKept) {
        if (*link == shader) {
            *link = shader->nextKept;
            break;
        }
    }
    // A shader that is still held was not counted as released.
    if (!shader->held)
        --s_kept.released;
    // The programs go first, as they are found by the shader's address.
    ForgetPrograms(device, shader);
    GL(DeleteShader)(shader->name);
    MemFree(shader->source);
    MemFree(shader);
}

// A released shader of the same stage and text, held again; null when the
// context keeps none.
HostGpuShader* TakeKeptShader(HostGpuStage stage, const char* source)
{
    // Matches the full text and not a hash, so shaders are shared only when they are truly the
    // same. A shader that is still held is passed over, so creating one text twice gives two
    // records, each with one owner.
    for (HostGpuShader* shader = s_kept.shaders; shader != nullptr; shader = shader->nextKept) {
        if (!shader->held && shader->stage == stage && strcmp(shader->source, source) == 0) {
            shader->held = true;
            --s_kept.released;
            return shader;
        }
    }
    return nullptr;
}

// The settings of GL's initial state, as a new device's shadow records
// them (the capabilities off, the blend factor and the stencil reference 0,
// as the record's zeroes leave them). This is the one record of them: a
// context an earlier device used is put back into it from the shadow
// (ResetContextState).
void TakeInitialSettings(HostGpuDevice* device)
{
    device->blendSource = device->blendSourceAlpha = GL_ONE;
    device->blendDestination = device->blendDestinationAlpha = GL_ZERO;
    device->blendOp = device->blendOpAlpha = GL_FUNC_ADD;
    device->writeMask = 15;
    device->depthWrite = true;
    device->depthFunction = GL_LESS;
    device->front = device->back = {GL_KEEP, GL_KEEP, GL_KEEP, GL_ALWAYS};
    device->stencilReadMask = device->stencilWriteMask = 0xFFFFFFFFu;
    device->polygonMode = GL_FILL;
    device->cullFace = GL_BACK;
    device->frontFace = GL_CCW;
    // The near end, depthRange[0], is 0 from the cleared record.
    device->depthRange[1] = 1.0f;
    device->activeUnit = 0;
    // Viewport and scissor over the whole window.
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(device->window, &width, &height);
    // The given rectangles and GL's are the same here, since a new device has no window target and
    // GLRect changes nothing then.
    const int whole[4] = {0, 0, width, height};
    memcpy(device->viewport, whole, sizeof whole);
    memcpy(device->glViewport, whole, sizeof whole);
    memcpy(device->scissor, whole, sizeof whole);
    memcpy(device->glScissor, whole, sizeof whole);
}

void WriteStencilFace(GLenum face, const HostGpuStencilShadow& shadow, GLint ref, GLuint readMask)
{
    GL(StencilFuncSeparate)(face, shadow.function, ref, readMask);
    GL(StencilOpSeparate)(face, shadow.fail, shadow.depthFail, shadow.pass);
}

// Writes the settings the new device's shadow holds (TakeInitialSettings)
// into a context an earlier device used, and unbinds what that device
// bound. The objects the renderer made are gone with their device
// (deleting a bound object unbinds it); what they were bound to and the
// settings remain.
void ResetContextState(const HostGpuDevice* device)
{
    // Framebuffer 0 comes first, so that the writes below do not fall on a framebuffer of the
    // earlier device.
    GL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
    WriteCapability(GL_BLEND, device->blendOn);
    GL(BlendFuncSeparate)(device->blendSource, device->blendDestination, device->blendSourceAlpha,
                          device->blendDestinationAlpha);
    GL(BlendEquationSeparate)(device->blendOp, device->blendOpAlpha);
    const float* factor = device->blendFactor;
    GL(BlendColor)(factor[0], factor[1], factor[2], factor[3]);
    WriteColourMask(device->writeMask);
    WriteCapability(GL_DEPTH_TEST, device->depthOn);
    GL(DepthMask)(device->depthWrite ? GL_TRUE : GL_FALSE);
    GL(DepthFunc)(device->depthFunction);
    GL(DepthRange)(device->depthRange[0], device->depthRange[1]);
    WriteCapability(GL_STENCIL_TEST, device->stencilOn);
    WriteStencilFace(GL_FRONT, device->front, device->stencilRef, device->stencilReadMask);
    WriteStencilFace(GL_BACK, device->back, device->stencilRef, device->stencilReadMask);
    GL(StencilMaskSeparate)(GL_FRONT_AND_BACK, device->stencilWriteMask);
    GL(PolygonMode)(GL_FRONT_AND_BACK, device->polygonMode);
    WriteCapability(GL_CULL_FACE, device->cullOn);
    GL(CullFace)(device->cullFace);
    GL(FrontFace)(device->frontFace);
    WriteCapability(GL_SCISSOR_TEST, device->scissorOn);
    const int* viewport = device->glViewport;
    GL(Viewport)(viewport[0], viewport[1], viewport[2], viewport[3]);
    const int* scissor = device->glScissor;
    GL(Scissor)(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (device->clipControl != nullptr)
        device->clipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    // Covers the edit unit as well. A sampler object left bound there or on a shader slot would
    // override the texture's own parameters, while the new shadow says none is bound.
    for (int unit = 0; unit <= kEditUnit; ++unit)
        GL(BindSampler)(static_cast<GLuint>(unit), 0);
    for (int slot = 0; slot < 2 * kSlots; ++slot)
        GL(BindBufferBase)(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), 0);
    GL(BindBuffer)(GL_UNIFORM_BUFFER, 0);
    GL(BindBuffer)(GL_ARRAY_BUFFER, 0);
    GL(BindBuffer)(GL_COPY_WRITE_BUFFER, 0);
    // The active unit is written because the shadow starts at 0 while the earlier device may have
    // ended on any unit, such as the one for edits.
    GL(ActiveTexture)(GL_TEXTURE0 + static_cast<GLenum>(device->activeUnit));
    GL(UseProgram)(0);
    GL(BindVertexArray)(0);
}

}  // namespace

// Fills the table by asking SDL for each function's address. It needs a current context. At the
// first missing function it prints the name and returns false with the rest of the table unfilled,
// so the table must not be used then.
bool HostGL_Load()
{
#define HOSTGL_LOAD(type, name)                                                                                        \
    g_HostGL.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                         \
    if (g_HostGL.name == nullptr) {                                                                                    \
        DebugConsole->Output("GPU: the GL library lacks gl%s\n", #name);                                               \
        return false;                                                                                                  \
    }
    HOSTGL_FUNCTIONS(HOSTGL_LOAD)
#undef HOSTGL_LOAD
    return true;
}

// Judges the hardware by GL version and texture size: GL 4 with 16384 gives 11_0, GL 3 with 16384
// gives 10_0, and so does GL 4 with 8192. Sizes below 4096 give 9_1.
HostGpuFeatureLevel HostGpu_FeatureLevelFor(int glMajor, int maxTextureSize)
{
    if (glMajor >= 4 && maxTextureSize >= 16384)
        return HOSTGPU_LEVEL_11_0;
    if (maxTextureSize >= 8192)
        return HOSTGPU_LEVEL_10_0;
    if (maxTextureSize >= 4096)
        return HOSTGPU_LEVEL_9_3;
    return HOSTGPU_LEVEL_9_1;
}

void HostGpu_InjectFault(uint32_t faults)
{
    s_faults |= faults;
}

void HostGpu_ClearFaults()
{
    s_faults = 0;
}

// Takes a fault once: a set bit answers true and is cleared, so the next try goes through unless
// the fault is injected again.
bool HostGpu_TakeFault(HostGpuFault fault)
{
    if ((s_faults & fault) == 0)
        return false;
    s_faults &= ~static_cast<uint32_t>(fault);
    return true;
}

HostGpuResult HostGpu_CreateDevice(HostWindow* window, HostGpuDevice** out)
{
    *out = nullptr;
    if (HostGpu_TakeFault(HOSTGPU_FAULT_CREATE_DEVICE)) {
        DebugConsole->Output("GPU: device creation failed (injected fault)\n");
        return HOSTGPU_FAIL;
    }
    // One device at a time: the state lists are reached through s_device, and the kept context can
    // be current for one window.
    if (s_device != nullptr || window == nullptr) {
        DebugConsole->Output("GPU: %s\n", window == nullptr ? "no window for the device" : "a device exists already");
        return HOSTGPU_INVALID_CALL;
    }
    SDL_Window* sdlWindow = reinterpret_cast<SDL_Window*>(window);
    if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL) == 0) {
        DebugConsole->Output("GPU: the window cannot take OpenGL (video driver %s)\n",
                             SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "none");
        return HOSTGPU_FAIL;
    }
    // The context an earlier device used, on this window, when the window
    // takes it (made with the same settings, it does); else a new one.
    const bool reused = s_kept.context != nullptr && SDL_GL_MakeCurrent(sdlWindow, s_kept.context) == 0;
    if (!reused) {
        // A kept context that would not go onto this window is useless, and its shaders and
        // programs cannot move to another context. They are freed before the new one is made.
        HostGpu_DropKeptContext();
        s_kept.context = SDL_GL_CreateContext(sdlWindow);
        if (s_kept.context == nullptr) {
            DebugConsole->Output("GPU: no OpenGL 3.3 core context: %s\n", SDL_GetError());
            return HOSTGPU_FAIL;
        }
        if (!HostGL_Load()) {
            HostGpu_DropKeptContext();
            return HOSTGPU_FAIL;
        }
    }
    GLint major = 0;
    GLint minor = 0;
    GL(GetIntegerv)(GL_MAJOR_VERSION, &major);
    GL(GetIntegerv)(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        DebugConsole->Output("GPU: OpenGL %d.%d is below 3.3\n", major, minor);
        HostGpu_DropKeptContext();
        return HOSTGPU_FAIL;
    }
    HostGpuDevice* device = NewRecord<HostGpuDevice>();
    // Just borrowed: the context stays in s_kept and HostGpu_DestroyDevice does not delete it.
    device->context = s_kept.context;
    device->window = sdlWindow;
    GL(GetIntegerv)(GL_MAX_TEXTURE_SIZE, &device->maxTextureSize);
    GL(GetIntegerv)(GL_MAX_SAMPLES, &device->maxSamples);
    if (major > 4 || (major == 4 && minor >= 5) || SDL_GL_ExtensionSupported("GL_ARB_clip_control"))
        device->clipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
    device->level = HostGpu_FeatureLevelFor(major, device->maxTextureSize);
    const char* renderer = reinterpret_cast<const char*>(GL(GetString)(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(GL(GetString)(GL_VERSION));
    snprintf(device->adapter, sizeof device->adapter, "%s (%s)", renderer != nullptr ? renderer : "?",
             version != nullptr ? version : "?");
    // With interval 0 a swap does not wait for the screen's refresh.
    SDL_GL_SetSwapInterval(0);
    // The order matters: this fills the shadow, using the window set above, and ResetContextState
    // then writes that shadow into a reused context. A new context is in that state already, so it
    // needs no writes.
    TakeInitialSettings(device);
    if (reused)
        ResetContextState(device);
    // The window is read where it is drawn: some surfaces start reading
    // from a front buffer they do not have.
    GL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
    GL(ReadBuffer)(GL_BACK);
    GL(GenFramebuffers)(1, &device->drawFramebuffer);
    GL(BindFramebuffer)(GL_FRAMEBUFFER, device->drawFramebuffer);
    s_device = device;
    // Goes from GL's initial state to the device model's defaults through the normal setters, so
    // that just the differing fields cost a call: here the depth test and culling being switched
    // on.
    ApplyDefaultStates(device);
    HostGpu_SetViewport(device, 0, 0, static_cast<float>(device->viewport[2]), static_cast<float>(device->viewport[3]),
                        0.0f, 1.0f);
    *out = device;
    return HOSTGPU_OK;
}

// Frees the device and what it owns while its context must still be current, and leaves that
// context in s_kept with its shaders and programs for the next device.
void HostGpu_DestroyDevice(HostGpuDevice* device)
{
    if (device == nullptr)
        return;
    // The device's own reference goes while s_device is still set, since HostGpu_Release does
    // nothing without it.
    if (device->defaultSampler != nullptr)
        HostGpu_Release(device->defaultSampler);
    // Objects the renderer still holds are its fault; the context, which
    // the next device takes, must not keep their GL names.
    for (HostGpuSamplerState* state = device->samplerStates; state != nullptr; state = state->next)
        GL(DeleteSamplers)(1, &state->name);
    FreeList(&device->blendStates);
    FreeList(&device->depthStates);
    FreeList(&device->rasterStates);
    FreeList(&device->samplerStates);
    GL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
    GL(DeleteFramebuffers)(1, &device->drawFramebuffer);
    GL(UseProgram)(0);
    if (s_device == device)
        s_device = nullptr;
    MemFree(device);
}

// The size in pixels of the window, or of the buffer made for it when there is no window or the
// window reports no size. GLRect then scales by one to one.
void HostGpu_WindowDrawableSize(const HostGpuDevice* device, const HostGpuTexture* window, int* width, int* height)
{
    *width = *height = 0;
    if (device->window != nullptr)
        SDL_GL_GetDrawableSize(device->window, width, height);
    if (*width < 1 || *height < 1) {
        *width = window->desc.width;
        *height = window->desc.height;
    }
}

bool HostGpu_DrawsIntoWindowAsIntoTextures(const HostGpuDevice* device)
{
    return device->clipControl != nullptr;
}

HostGpuFeatureLevel HostGpu_GetFeatureLevel(const HostGpuDevice* device)
{
    return device->level;
}

// The text lies in the device's record and ends with it.
const char* HostGpu_GetAdapterDescription(const HostGpuDevice* device)
{
    return device->adapter;
}

uint64_t HostGpu_GLCallCount()
{
    return g_HostGL.calls;
}

void HostGpu_Flush(HostGpuDevice* device)
{
    if (device != nullptr)
        GL(Flush)();
}

// ---- State objects

HostGpuResult HostGpu_CreateBlendState(HostGpuDevice* device, const HostGpuBlendDesc& desc, HostGpuBlendState** out)
{
    bool made = false;
    *out = FindOrAdd(&device->blendStates, desc, &made);
    return HOSTGPU_OK;
}

HostGpuResult HostGpu_CreateDepthStencilState(HostGpuDevice* device, const HostGpuDepthStencilDesc& desc,
                                              HostGpuDepthStencilState** out)
{
    bool made = false;
    *out = FindOrAdd(&device->depthStates, desc, &made);
    return HOSTGPU_OK;
}

HostGpuResult HostGpu_CreateRasterizerState(HostGpuDevice* device, const HostGpuRasterizerDesc& desc,
                                            HostGpuRasterizerState** out)
{
    // Only 2, lines, and 3, filled, are accepted. The other state kinds refuse nothing, as their
    // numbers fall back to defaults in translation.
    if (desc.fill != 2 && desc.fill != 3) {
        *out = nullptr;
        return HOSTGPU_INVALID_ARG;
    }
    bool made = false;
    *out = FindOrAdd(&device->rasterStates, desc, &made);
    return HOSTGPU_OK;
}

HostGpuResult HostGpu_CreateSamplerState(HostGpuDevice* device, const HostGpuSamplerDesc& desc,
                                         HostGpuSamplerState** out)
{
    bool made = false;
    HostGpuSamplerState* state = FindOrAdd(&device->samplerStates, desc, &made);
    // An equal description brings back the object with its GL sampler already made; making another
    // would lose the first name.
    if (made)
        MakeSamplerObject(state);
    *out = state;
    return HOSTGPU_OK;
}

// Does nothing once the device is gone: its destruction has freed the states, so the pointer is
// not looked into.
void HostGpu_Release(HostGpuBlendState* state)
{
    if (state != nullptr && s_device != nullptr && DropReference(&s_device->blendStates, state))
        MemFree(state);
}

void HostGpu_Release(HostGpuDepthStencilState* state)
{
    if (state != nullptr && s_device != nullptr && DropReference(&s_device->depthStates, state))
        MemFree(state);
}

void HostGpu_Release(HostGpuRasterizerState* state)
{
    if (state != nullptr && s_device != nullptr && DropReference(&s_device->rasterStates, state))
        MemFree(state);
}

void HostGpu_Release(HostGpuSamplerState* state)
{
    if (state == nullptr || s_device == nullptr || !DropReference(&s_device->samplerStates, state))
        return;
    // Clears the slots that still hold the sampler. Otherwise a later sampler given the same GL
    // name would look bound already, and HostGpu_SetSamplers would skip the call.
    for (GLuint& bound : s_device->samplers) {
        if (bound == state->name) {
            const int unit = static_cast<int>(&bound - s_device->samplers);
            GL(BindSampler)(static_cast<GLuint>(unit), 0);
            bound = 0;
        }
    }
    GL(DeleteSamplers)(1, &state->name);
    MemFree(state);
}

// A null state means kDefaultBlend, a null factor all zeroes. With blending off the functions and
// the factor are left alone: the shadow still tells what GL has, so the next state that blends
// compares correctly.
void HostGpu_SetBlendState(HostGpuDevice* device, HostGpuBlendState* state, const float factor[4], uint32_t)
{
    const HostGpuBlendDesc& d = state != nullptr ? state->desc : kDefaultBlend;
    SetCapability(GL_BLEND, d.enable, &device->blendOn);
    if (d.enable) {
        const GLenum source = BlendFactor(d.source);
        const GLenum destination = BlendFactor(d.destination);
        const GLenum sourceAlpha = BlendFactor(d.sourceAlpha);
        const GLenum destinationAlpha = BlendFactor(d.destinationAlpha);
        if (source != device->blendSource || destination != device->blendDestination ||
            sourceAlpha != device->blendSourceAlpha || destinationAlpha != device->blendDestinationAlpha) {
            GL(BlendFuncSeparate)(source, destination, sourceAlpha, destinationAlpha);
            device->blendSource = source;
            device->blendDestination = destination;
            device->blendSourceAlpha = sourceAlpha;
            device->blendDestinationAlpha = destinationAlpha;
        }
        const GLenum op = BlendOp(d.operation);
        const GLenum opAlpha = BlendOp(d.operationAlpha);
        if (op != device->blendOp || opAlpha != device->blendOpAlpha) {
            GL(BlendEquationSeparate)(op, opAlpha);
            device->blendOp = op;
            device->blendOpAlpha = opAlpha;
        }
        static constexpr float kZero[4] = {0, 0, 0, 0};
        const float* f = factor != nullptr ? factor : kZero;
        if (memcmp(f, device->blendFactor, sizeof device->blendFactor) != 0) {
            GL(BlendColor)(f[0], f[1], f[2], f[3]);
            memcpy(device->blendFactor, f, sizeof device->blendFactor);
        }
    }
    // Outside the test for blending, since the write mask holds for unblended drawing too.
    const uint8_t mask = d.writeMask & 15;
    if (mask != device->writeMask) {
        WriteColourMask(mask);
        device->writeMask = mask;
    }
}

namespace {

// Writes one face's operations and comparison where they differ. GL sets reference and read mask
// together with the comparison, so a change of either calls for the function again even when the
// comparison is the same; refreshFunction says so.
void ApplyStencilFace(GLenum face, const HostGpuStencilFace& wanted, HostGpuStencilShadow* shadow, GLint ref,
                      GLuint readMask, bool refreshFunction)
{
    const HostGpuStencilShadow next = {StencilOp(wanted.fail), StencilOp(wanted.depthFail), StencilOp(wanted.pass),
                                       Comparison(wanted.function)};
    if (next.fail != shadow->fail || next.depthFail != shadow->depthFail || next.pass != shadow->pass)
        GL(StencilOpSeparate)(face, next.fail, next.depthFail, next.pass);
    if (next.function != shadow->function || refreshFunction)
        GL(StencilFuncSeparate)(face, next.function, ref, readMask);
    *shadow = next;
}

}  // namespace

void HostGpu_SetDepthStencilState(HostGpuDevice* device, HostGpuDepthStencilState* state, uint32_t stencilRef)
{
    const HostGpuDepthStencilDesc& d = state != nullptr ? state->desc : kDefaultDepth;
    SetCapability(GL_DEPTH_TEST, d.depthEnable, &device->depthOn);
    if (d.depthEnable) {
        const GLenum function = Comparison(d.depthFunction);
        if (function != device->depthFunction) {
            GL(DepthFunc)(function);
            device->depthFunction = function;
        }
    }
    // A depth test that is off writes nothing in the device's model either.
    if (d.depthWrite != device->depthWrite) {
        GL(DepthMask)(d.depthWrite ? GL_TRUE : GL_FALSE);
        device->depthWrite = d.depthWrite;
    }
    SetCapability(GL_STENCIL_TEST, d.stencilEnable, &device->stencilOn);
    if (!d.stencilEnable)
        return;
    // The stencil buffer has 8 bits, so 0x1FF counts as 0xFF.
    const GLint ref = static_cast<GLint>(stencilRef & 0xFF);
    const GLuint readMask = d.stencilReadMask;
    // Worked out before the two faces are written and recorded after them: both faces share
    // reference and mask, and recording them in between would hide the change from the second
    // face.
    const bool refresh = ref != device->stencilRef || readMask != device->stencilReadMask;
    ApplyStencilFace(GL_FRONT, d.front, &device->front, ref, readMask, refresh);
    ApplyStencilFace(GL_BACK, d.back, &device->back, ref, readMask, refresh);
    device->stencilRef = ref;
    device->stencilReadMask = readMask;
    if (d.stencilWriteMask != device->stencilWriteMask) {
        GL(StencilMaskSeparate)(GL_FRONT_AND_BACK, d.stencilWriteMask);
        device->stencilWriteMask = d.stencilWriteMask;
    }
}

void HostGpu_SetRasterizerState(HostGpuDevice* device, HostGpuRasterizerState* state)
{
    const HostGpuRasterizerDesc& d = state != nullptr ? state->desc : kDefaultRaster;
    const GLenum polygon = d.fill == 2 ? GL_LINE : GL_FILL;
    if (polygon != device->polygonMode) {
        GL(PolygonMode)(GL_FRONT_AND_BACK, polygon);
        device->polygonMode = polygon;
    }
    // 2 culls front faces, 3 back faces, and any other number none. The face is left alone while
    // culling is off.
    SetCapability(GL_CULL_FACE, d.cull == 2 || d.cull == 3, &device->cullOn);
    if (device->cullOn) {
        const GLenum face = d.cull == 2 ? GL_FRONT : GL_BACK;
        if (face != device->cullFace) {
            GL(CullFace)(face);
            device->cullFace = face;
        }
    }
    // Clip-space y is negated on the way to GL (HostGpuGL.h), which turns
    // the on-screen winding around.
    const GLenum front = d.frontCounterClockwise ? GL_CW : GL_CCW;
    if (front != device->frontFace) {
        GL(FrontFace)(front);
        device->frontFace = front;
    }
    SetCapability(GL_SCISSOR_TEST, d.scissorEnable, &device->scissorOn);
}

// Sets count samplers from firstSlot on; slots outside 0 to 7 are skipped. A null entry means the
// default sampler and not none, since with no sampler object GL would use the texture's own
// parameters.
void HostGpu_SetSamplers(HostGpuDevice* device, int firstSlot, int count, HostGpuSamplerState* const* samplers)
{
    for (int i = 0; i < count; ++i) {
        const int slot = firstSlot + i;
        if (slot < 0 || slot >= kSlots)
            continue;
        HostGpuSamplerState* state = samplers[i];
        if (state == nullptr) {
            if (device->defaultSampler == nullptr)
                HostGpu_CreateSamplerState(device, kDefaultSampler, &device->defaultSampler);
            state = device->defaultSampler;
        }
        if (device->samplers[slot] != state->name) {
            GL(BindSampler)(static_cast<GLuint>(slot), state->name);
            device->samplers[slot] = state->name;
        }
    }
}

// ---- Targets

void HostGpu_SetRenderTargets(HostGpuDevice* device, int count, HostGpuTexture* const* colour, HostGpuTexture* depth)
{
    if (count < 0)
        count = 0;
    if (count > 4)
        count = 4;
    // The window is its own framebuffer, with no other target beside it;
    // drawFramebuffer keeps its attachments for when textures come back.
    HostGpuTexture* window = count > 0 && colour[0] != nullptr && colour[0]->window ? colour[0] : nullptr;
    if (window != device->windowTarget) {
        GL(BindFramebuffer)(GL_FRAMEBUFFER, window != nullptr ? 0 : device->drawFramebuffer);
        device->windowTarget = window;
        ApplyWindowOrigin(device);
    }
    // The other colour targets and the depth target are ignored with the window, and the records
    // of drawFramebuffer stay as they are.
    if (window != nullptr)
        return;
    // Becomes the number of draw buffers. With targets in slots 0 and 2 it is 3, and slot 1 is a
    // draw buffer with nothing attached, so that shader output 2 still reaches slot 2.
    int highest = 0;
    for (int slot = 0; slot < 4; ++slot) {
        HostGpuTexture* texture = slot < count ? colour[slot] : nullptr;
        // A texture that was not made for drawing into counts as no target.
        if (texture != nullptr && (texture->desc.bind & HOSTGPU_BIND_RENDER_TARGET) == 0)
            texture = nullptr;
        if (texture != nullptr)
            highest = slot + 1;
        // Changing an attachment makes the driver check the framebuffer again, so an unchanged one
        // is not written.
        if (texture == device->colour[slot])
            continue;
        GL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot),
                                 texture != nullptr ? texture->target : GL_TEXTURE_2D,
                                 texture != nullptr ? texture->name : 0, 0);
        device->colour[slot] = texture;
    }
    if (depth != nullptr && (depth->desc.bind & HOSTGPU_BIND_DEPTH_STENCIL) == 0)
        depth = nullptr;
    if (depth != device->depth) {
        GL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                 depth != nullptr ? depth->target : GL_TEXTURE_2D, depth != nullptr ? depth->name : 0,
                                 0);
        device->depth = depth;
    }
    if (highest != device->drawBufferCount) {
        GLenum buffers[4];
        for (int slot = 0; slot < 4; ++slot)
            buffers[slot] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
        if (highest == 0) {
            // With depth alone there is no colour to write, and GL must be told so with a single
            // GL_NONE.
            buffers[0] = GL_NONE;
            GL(DrawBuffers)(1, buffers);
        } else {
            GL(DrawBuffers)(highest, buffers);
        }
        device->drawBufferCount = highest;
    }
}

void HostGpu_SetViewport(HostGpuDevice* device, float x, float y, float width, float height, float minDepth,
                         float maxDepth)
{
    // The fractions are cut off, so 10.7 becomes 10. The rectangle is kept as given, from the top
    // left, so that a change of target can turn it over anew.
    const int rect[4] = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height)};
    memcpy(device->viewport, rect, sizeof rect);
    ApplyViewport(device);
    if (minDepth != device->depthRange[0] || maxDepth != device->depthRange[1]) {
        GL(DepthRange)(minDepth, maxDepth);
        device->depthRange[0] = minDepth;
        device->depthRange[1] = maxDepth;
    }
}

void HostGpu_SetScissorRect(HostGpuDevice* device, int left, int top, int right, int bottom)
{
    // An empty or reversed rectangle gets size 0, which lets no pixel through while the scissor
    // test is on. A negative size would be a GL error and leave the old scissor in force.
    const int rect[4] = {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
    memcpy(device->scissor, rect, sizeof rect);
    ApplyScissor(device);
}

// Makes a framebuffer with just this texture, once, for clears of textures that are not bound. The
// window has none: it is GL's framebuffer 0. The binding is put back at the end.
void HostGpu_EnsureOwnFramebuffer(HostGpuDevice* device, HostGpuTexture* texture)
{
    if (texture->ownFbo != 0 || texture->window)
        return;
    GL(GenFramebuffers)(1, &texture->ownFbo);
    GL(BindFramebuffer)(GL_FRAMEBUFFER, texture->ownFbo);
    const GLenum attachment =
        texture->desc.format == HOSTGPU_FORMAT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    GL(FramebufferTexture2D)(GL_FRAMEBUFFER, attachment, texture->target, texture->name, 0);
    // A framebuffer without a colour attachment is incomplete in GL 3.3 while its draw or read
    // buffer still names one, so both are set to none.
    if (attachment != GL_COLOR_ATTACHMENT0) {
        const GLenum none = GL_NONE;
        GL(DrawBuffers)(1, &none);
        GL(ReadBuffer)(GL_NONE);
    }
    HostGpu_RestoreFramebuffer(device);
}

void HostGpu_BindOwnFramebuffer(HostGpuDevice* device, HostGpuTexture* texture, GLenum target)
{
    HostGpu_EnsureOwnFramebuffer(device, texture);
    // A framebuffer made just now has been unbound again by HostGpu_EnsureOwnFramebuffer, so the
    // binding is needed in either case. The caller ends with HostGpu_RestoreFramebuffer.
    GL(BindFramebuffer)(target, texture->ownFbo);
}

// Binds the renderer's target again for both drawing and reading, after a detour over another
// framebuffer.
void HostGpu_RestoreFramebuffer(HostGpuDevice* device)
{
    GL(BindFramebuffer)(GL_FRAMEBUFFER, device->windowTarget != nullptr ? 0 : device->drawFramebuffer);
}

// GL clears obey the scissor, the colour mask and the depth and stencil write masks, while the
// device's clears cover the whole target. What would limit the clear is lifted here without
// touching the shadow, from which HostGpu_EndClear puts it back. The two must come as a pair, with
// no state setter between them.
void HostGpu_BeginClear(HostGpuDevice* device)
{
    if (device->scissorOn)
        GL(Disable)(GL_SCISSOR_TEST);
    if (device->writeMask != 15)
        GL(ColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!device->depthWrite)
        GL(DepthMask)(GL_TRUE);
    if (device->stencilWriteMask != 0xFFFFFFFFu)
        GL(StencilMaskSeparate)(GL_FRONT_AND_BACK, 0xFFFFFFFFu);
}

void HostGpu_EndClear(HostGpuDevice* device)
{
    if (device->scissorOn)
        GL(Enable)(GL_SCISSOR_TEST);
    if (device->writeMask != 15)
        WriteColourMask(device->writeMask);
    if (!device->depthWrite)
        GL(DepthMask)(GL_FALSE);
    if (device->stencilWriteMask != 0xFFFFFFFFu)
        GL(StencilMaskSeparate)(GL_FRONT_AND_BACK, device->stencilWriteMask);
}

namespace {

// The draw buffer the bound framebuffer writes the target through, or -1
// when the target is not bound for drawing. A clear through it saves binding
// another framebuffer and back, which makes a software GL end its work on
// the bound one and start it again.
int BoundDrawBuffer(const HostGpuDevice* device, const HostGpuTexture* target)
{
    // drawFramebuffer is not bound while the window is the target, so its attachments do not count
    // then.
    if (device->windowTarget != nullptr)
        return target == device->windowTarget ? 0 : -1;
    for (int slot = 0; slot < device->drawBufferCount; ++slot) {
        if (device->colour[slot] == target)
            return slot;
    }
    return -1;
}

}  // namespace

void HostGpu_ClearRenderTarget(HostGpuDevice* device, HostGpuTexture* target, const float rgba[4])
{
    if (target == nullptr || (target->desc.bind & HOSTGPU_BIND_RENDER_TARGET) == 0)
        return;
    const int bound = BoundDrawBuffer(device, target);
    if (bound < 0)
        HostGpu_BindOwnFramebuffer(device, target, GL_DRAW_FRAMEBUFFER);
    HostGpu_BeginClear(device);
    if (target->window) {
        // Some window surfaces take no glClearBuffer, only glClear.
        GL(ClearColor)(rgba[0], rgba[1], rgba[2], rgba[3]);
        GL(Clear)(GL_COLOR_BUFFER_BIT);
    } else {
        // The index is the draw buffer's. On the bound framebuffer that is the target's slot; the
        // texture's own framebuffer has the one buffer 0.
        GL(ClearBufferfv)(GL_COLOR, bound < 0 ? 0 : bound, rgba);
    }
    HostGpu_EndClear(device);
    if (bound < 0)
        HostGpu_RestoreFramebuffer(device);
}

void HostGpu_ClearDepthStencil(HostGpuDevice* device, HostGpuTexture* target, uint32_t flags, float depth,
                               uint8_t stencil)
{
    if (target == nullptr || (target->desc.bind & HOSTGPU_BIND_DEPTH_STENCIL) == 0 || flags == 0)
        return;
    // While the window is the target, the recorded depth texture is attached to a framebuffer that
    // is not bound, so it does not count as bound.
    const bool bound = device->windowTarget == nullptr && device->depth == target;
    if (!bound)
        HostGpu_BindOwnFramebuffer(device, target, GL_DRAW_FRAMEBUFFER);
    HostGpu_BeginClear(device);
    if (flags == (HOSTGPU_CLEAR_DEPTH | HOSTGPU_CLEAR_STENCIL)) {
        GL(ClearBufferfi)(GL_DEPTH_STENCIL, 0, depth, stencil);
    } else if (flags == HOSTGPU_CLEAR_DEPTH) {
        GL(ClearBufferfv)(GL_DEPTH, 0, &depth);
    } else {
        // glClearBufferiv is not in the table; a combined clear with the
        // depth write masked keeps the depth.
        GL(DepthMask)(GL_FALSE);
        GL(ClearBufferfi)(GL_DEPTH_STENCIL, 0, depth, stencil);
        // Back to what HostGpu_BeginClear had set up; HostGpu_EndClear then masks depth again if
        // the state asks for it.
        GL(DepthMask)(GL_TRUE);
    }
    HostGpu_EndClear(device);
    if (!bound)
        HostGpu_RestoreFramebuffer(device);
}

void HostGpu_SetShaderResources(HostGpuDevice* device, int firstSlot, int count, HostGpuTexture* const* textures)
{
    for (int i = 0; i < count; ++i) {
        const int slot = firstSlot + i;
        if (slot < 0 || slot >= kSlots)
            continue;
        HostGpuTexture* texture = textures[i];
        // A texture not made for reading by shaders leaves the slot empty.
        if (texture != nullptr && (texture->desc.bind & HOSTGPU_BIND_SHADER_RESOURCE) == 0)
            texture = nullptr;
        if (texture == device->textures[slot])
            continue;
        // glBindTexture works on the active unit, so the unit is switched first, and only for a
        // slot that really changes.
        if (device->activeUnit != slot) {
            GL(ActiveTexture)(GL_TEXTURE0 + static_cast<GLenum>(slot));
            device->activeUnit = slot;
        }
        GL(BindTexture)(GL_TEXTURE_2D, texture != nullptr ? texture->name : 0);
        device->textures[slot] = texture;
    }
}

// Must run before the texture's record is freed. The device compares textures by address, so a new
// one at the same address would otherwise pass for bound or attached and its call would be
// skipped.
void HostGpu_ForgetTexture(HostGpuDevice* device, HostGpuTexture* texture)
{
    for (HostGpuTexture*& bound : device->textures) {
        if (bound == texture)
            bound = nullptr;  // GL unbinds a deleted texture itself
    }
    if (texture == device->windowTarget) {
        GL(BindFramebuffer)(GL_FRAMEBUFFER, device->drawFramebuffer);
        device->windowTarget = nullptr;
        ApplyWindowOrigin(device);
    }
    bool attached = texture == device->depth;
    for (HostGpuTexture* target : device->colour)
        attached = attached || target == texture;
    if (attached) {
        HostGpuTexture* colour[4];
        for (int slot = 0; slot < 4; ++slot)
            colour[slot] = device->colour[slot] == texture ? nullptr : device->colour[slot];
        // The normal setter detaches the texture, since its slot is now null, and brings the draw
        // buffer count up to date.
        HostGpu_SetRenderTargets(device, 4, colour, device->depth == texture ? nullptr : device->depth);
    }
}

// The unit texture edits bind on, so that no shader slot changes.
void HostGpu_BindForEdit(HostGpuDevice* device, HostGpuTexture* texture)
{
    if (device->activeUnit != kEditUnit) {
        GL(ActiveTexture)(GL_TEXTURE0 + kEditUnit);
        device->activeUnit = kEditUnit;
    }
    // Bound each time, since no shadow is kept for this unit. The recorded active unit makes
    // HostGpu_SetShaderResources switch back before its next bind.
    GL(BindTexture)(texture->target, texture->name);
}

int HostGpu_MaxTextureSize(const HostGpuDevice* device)
{
    return device->maxTextureSize;
}

int HostGpu_MaxSamples(const HostGpuDevice* device)
{
    return device->maxSamples;
}

// ---- Buffers

HostGpuResult HostGpuBuffer_Create(HostGpuDevice* device, HostGpuBufferKind kind, uint32_t size, bool dynamic,
                                   const void* initial, HostGpuBuffer** out)
{
    *out = nullptr;
    // Constant buffers come in steps of 16 bytes: 48 is accepted, 52 refused. An empty buffer is
    // refused for any kind.
    if (size == 0 || (kind == HOSTGPU_CONSTANT_BUFFER && size % 16 != 0))
        return HOSTGPU_INVALID_ARG;
    HostGpuBuffer* buffer = NewRecord<HostGpuBuffer>();
    buffer->serial = ++s_bufferSerial;
    buffer->kind = kind;
    buffer->size = size;
    buffer->dynamic = dynamic;
    GL(GenBuffers)(1, &buffer->name);
    GL(BindBuffer)(BufferTarget(kind), buffer->name);
    // A null initial gives the buffer its size with undefined contents.
    GL(BufferData)(BufferTarget(kind), size, initial, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    (void)device;
    *out = buffer;
    return HOSTGPU_OK;
}

void HostGpuBuffer_Release(HostGpuDevice* device, HostGpuBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // GL takes a deleted buffer off the context's binding points, so the records follow. The names
    // must go, as GL may give them to a later buffer.
    for (GLuint& bound : device->uniformBuffers) {
        if (bound == buffer->name)
            bound = 0;
    }
    if (device->vertexBuffer == buffer)
        device->vertexBuffer = nullptr;
    GL(DeleteBuffers)(1, &buffer->name);
    MemFree(buffer);
}

uint32_t HostGpuBuffer_GetSize(const HostGpuBuffer* buffer)
{
    return buffer->size;
}

// Replaces the whole contents, so data must hold as many bytes as the buffer. A mapped buffer is
// left alone.
void HostGpu_UpdateBuffer(HostGpuDevice*, HostGpuBuffer* buffer, const void* data)
{
    if (buffer == nullptr || buffer->mapped)
        return;
    GL(BindBuffer)(BufferTarget(buffer->kind), buffer->name);
    GL(BufferSubData)(BufferTarget(buffer->kind), 0, buffer->size, data);
}

// Gives the whole buffer for writing, or null for a buffer that is not dynamic, is already mapped
// or is asked for in another mode. Discard drops the old contents, so GL need not wait for draws
// that use them. No-overwrite does not wait either and keeps the contents: the caller must not
// write where a pending draw still reads.
void* HostGpu_Map(HostGpuDevice*, HostGpuBuffer* buffer, HostGpuMapMode mode)
{
    if (buffer == nullptr || !buffer->dynamic || buffer->mapped)
        return nullptr;
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (mode == HOSTGPU_MAP_WRITE_DISCARD)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (mode == HOSTGPU_MAP_WRITE_NO_OVERWRITE)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    else
        return nullptr;
    GL(BindBuffer)(BufferTarget(buffer->kind), buffer->name);
    void* data = GL(MapBufferRange)(BufferTarget(buffer->kind), 0, buffer->size, access);
    // A map that failed leaves the buffer unmapped, so it can be tried again.
    buffer->mapped = data != nullptr;
    return data;
}

void HostGpu_Unmap(HostGpuDevice*, HostGpuBuffer* buffer)
{
    if (buffer == nullptr || !buffer->mapped)
        return;
    GL(BindBuffer)(BufferTarget(buffer->kind), buffer->name);
    GL(UnmapBuffer)(BufferTarget(buffer->kind));
    buffer->mapped = false;
}

void HostGpu_SetConstantBuffer(HostGpuDevice* device, HostGpuStage stage, int slot, HostGpuBuffer* buffer)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // A buffer of another kind unbinds the slot, just as null does.
    if (buffer != nullptr && buffer->kind != HOSTGPU_CONSTANT_BUFFER)
        buffer = nullptr;
    const int binding = slot + (stage == HOSTGPU_PIXEL_STAGE ? kSlots : 0);
    const GLuint name = buffer != nullptr ? buffer->name : 0;
    if (device->uniformBuffers[binding] == name)
        return;
    GL(BindBufferBase)(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), name);
    device->uniformBuffers[binding] = name;
}

// Makes no GL call. Attribute pointers belong to a layout's vertex array, and the layout may still
// change before the draw, so Draw puts the two together.
void HostGpu_SetVertexBuffer(HostGpuDevice* device, HostGpuBuffer* buffer, uint32_t stride, uint32_t offset)
{
    if (buffer != nullptr && buffer->kind != HOSTGPU_VERTEX_BUFFER)
        buffer = nullptr;
    device->vertexBuffer = buffer;
    device->vertexStride = stride;
    device->vertexOffset = offset;
}

// ---- Shaders and layouts

HostGpuShader* HostGpuShader_Create(HostGpuDevice*, HostGpuStage stage, const char* source)
{
    if (source == nullptr)
        return nullptr;
    // Looked for before anything is compiled. The text is compared as the caller gave it, without
    // the epilogue.
    if (HostGpuShader* kept = TakeKeptShader(stage, source))
        return kept;
    const bool vertex = stage == HOSTGPU_VERTEX_STAGE;
    char* text = vertex ? VertexSourceWithEpilogue(source) : nullptr;
    const GLuint name = GL(CreateShader)(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* sources[1] = {text != nullptr ? text : source};
    GL(ShaderSource)(name, 1, sources, nullptr);
    GL(CompileShader)(name);
    MemFree(text);
    if (!ShaderCompiled(name, vertex ? "vertex" : "pixel")) {
        GL(DeleteShader)(name);
        return nullptr;
    }
    HostGpuShader* shader = NewRecord<HostGpuShader>();
    shader->stage = stage;
    shader->name = name;
    // Reads the caller's source and not the extended text, after the compile, so the simple scan
    // meets only shaders GL accepted.
    if (vertex && !ReadAttributes(shader, source)) {
        GL(DeleteShader)(name);
        MemFree(shader);
        return nullptr;
    }
    // A copy of the text, as TakeKeptShader compares against it long after the caller's may be
    // gone.
    const size_t length = strlen(source) + 1;
    shader->source = static_cast<char*>(MEM_ALLOC(length));
    memcpy(shader->source, source, length);
    shader->held = true;
    // New shaders go to the head, so the list runs from the newest to the oldest.
    shader->nextKept = s_kept.shaders;
    s_kept.shaders = shader;
    return shader;
}

void HostGpuShader_Release(HostGpuDevice* device, HostGpuShader* shader)
{
    if (shader == nullptr)
        return;
    // A draw before other shaders are set is refused, even though the GL object still exists.
    if (device->vertexShader == shader)
        device->vertexShader = nullptr;
    if (device->pixelShader == shader)
        device->pixelShader = nullptr;
    // Kept for a later create of the same text; the oldest released one
    // goes when too many are kept.
    shader->held = false;
    // Up to 64 released shaders stay; the sixty-fifth makes one go.
    if (++s_kept.released <= kKeptShaders)
        return;
    HostGpuShader* oldest = nullptr;
    // The walk does not stop at the first match: the last released one in the list is the earliest
    // made. Age counts from creation, so it may be the shader released just now.
    for (HostGpuShader* kept = s_kept.shaders; kept != nullptr; kept = kept->nextKept) {
        if (!kept->held)
            oldest = kept;
    }
    DeleteShader(device, oldest);
}

// Ends the context and all that is kept with it. Held shaders are freed too, so no shader pointer
// may be used afterwards.
void HostGpu_DropKeptContext()
{
    while (s_kept.programs != nullptr) {
        Program* next = s_kept.programs->next;
        MemFree(s_kept.programs);
        s_kept.programs = next;
    }
    // Their GL names go with the context.
    while (s_kept.shaders != nullptr) {
        HostGpuShader* next = s_kept.shaders->nextKept;
        MemFree(s_kept.shaders->source);
        MemFree(s_kept.shaders);
        s_kept.shaders = next;
    }
    if (s_kept.context != nullptr)
        SDL_GL_DeleteContext(s_kept.context);
    // The list heads, the count and the context all go back to zero, so the next device starts
    // with a new context.
    s_kept = {};
}

// Links the pair ahead of its first draw, so that the work and any failure come here. Draw later
// finds the program in the list.
bool HostGpuShader_Link(HostGpuDevice* device, HostGpuShader* vertex, HostGpuShader* pixel)
{
    if (vertex == nullptr || pixel == nullptr || vertex->stage != HOSTGPU_VERTEX_STAGE ||
        pixel->stage != HOSTGPU_PIXEL_STAGE)
        return false;
    return FindProgram(device, vertex, pixel) != nullptr;
}

// A shader of the wrong stage counts as none, and Draw refuses until both are set. No GL call is
// made here.
void HostGpu_SetShaders(HostGpuDevice* device, HostGpuShader* vertex, HostGpuShader* pixel)
{
    device->vertexShader = vertex != nullptr && vertex->stage == HOSTGPU_VERTEX_STAGE ? vertex : nullptr;
    device->pixelShader = pixel != nullptr && pixel->stage == HOSTGPU_PIXEL_STAGE ? pixel : nullptr;
}

HostGpuInputLayout* HostGpuInputLayout_Create(HostGpuDevice*, const HostGpuInputElement* elements, int count,
                                              HostGpuShader* vertexShader)
{
    if (vertexShader == nullptr || vertexShader->stage != HOSTGPU_VERTEX_STAGE || count < 0 || count > kMaxAttributes) {
        DebugConsole->Output("GPU: input layout needs a vertex shader and at most %d elements\n", kMaxAttributes);
        return nullptr;
    }
    int locations[kMaxAttributes];
    for (int e = 0; e < count; ++e) {
        // Stays -1 for an element that matches no input of the shader; Draw skips it, so a layout
        // may describe more than the shader reads.
        locations[e] = -1;
        if (elements[e].semantic == nullptr || elements[e].format < HOSTGPU_FLOAT1 ||
            elements[e].format > HOSTGPU_UBYTE4_NORM || elements[e].index < 0) {
            DebugConsole->Output("GPU: input layout element %d is malformed\n", e);
            return nullptr;
        }
    }
    // Goes through the shader's inputs and not the elements: each input must find an element,
    // while spare elements are allowed.
    for (int a = 0; a < vertexShader->attributeCount; ++a) {
        const HostGpuAttribute& attribute = vertexShader->attributes[a];
        int found = -1;
        for (int e = 0; e < count && found < 0; ++e) {
            char name[80];
            // The semantic and its index make the input's name: "TEXCOORD" with 1 looks for
            // in_TEXCOORD1. The index is written even when it is 0.
            snprintf(name, sizeof name, "in_%s%d", elements[e].semantic, elements[e].index);
            if (strcmp(name, attribute.name) == 0)
                found = e;
        }
        if (found < 0) {
            DebugConsole->Output("GPU: input layout gives no element for the shader's input %s\n", attribute.name);
            return nullptr;
        }
        // Every element format here reads as floats.
        if (!IsFloatType(attribute.type)) {
            DebugConsole->Output("GPU: the shader's input %s is not a float input, as its element is\n",
                                 attribute.name);
            return nullptr;
        }
        locations[found] = a;
    }
    HostGpuInputLayout* layout = NewRecord<HostGpuInputLayout>();
    layout->shader = vertexShader;
    layout->count = count;
    for (int e = 0; e < count; ++e) {
        layout->elements[e] = elements[e];
        layout->elements[e].semantic = nullptr;  // the caller's text need not outlive the call
        layout->locations[e] = locations[e];
    }
    GL(GenVertexArrays)(1, &layout->vao);
    return layout;
}

void HostGpuInputLayout_Release(HostGpuDevice* device, HostGpuInputLayout* layout)
{
    if (layout == nullptr)
        return;
    if (device->layout == layout)
        device->layout = nullptr;
    // GL goes back to vertex array 0 by itself when the bound one is deleted; the call and the
    // shadow keep the record in step, so a new layout with the same name is not taken for bound.
    if (device->vao == layout->vao) {
        GL(BindVertexArray)(0);
        device->vao = 0;
    }
    GL(DeleteVertexArrays)(1, &layout->vao);
    MemFree(layout);
}

void HostGpu_SetInputLayout(HostGpuDevice* device, HostGpuInputLayout* layout)
{
    device->layout = layout;
}

// Brings program, vertex array and attribute pointers up to date and draws. False means nothing
// was drawn: an unknown topology, a missing shader, layout or vertex buffer, a layout made for
// another vertex shader, or a pair that does not link.
bool HostGpu_Draw(HostGpuDevice* device, int topology, uint32_t vertexCount, uint32_t startVertex)
{
    static constexpr GLenum kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    HostGpuInputLayout* layout = device->layout;
    if (topology < 1 || topology > 5 || device->vertexShader == nullptr || device->pixelShader == nullptr ||
        layout == nullptr || layout->shader != device->vertexShader || device->vertexBuffer == nullptr)
        return false;
    Program* program = FindProgram(device, device->vertexShader, device->pixelShader);
    if (program == nullptr)
        return false;
    if (device->program != program->name) {
        GL(UseProgram)(program->name);
        device->program = program->name;
    }
    // Bound before the pointers are set, since enabling and pointing an attribute is recorded in
    // the bound vertex array.
    if (device->vao != layout->vao) {
        GL(BindVertexArray)(layout->vao);
        device->vao = layout->vao;
    }
    if (layout->bufferSerial != device->vertexBuffer->serial || layout->stride != device->vertexStride ||
        layout->offset != device->vertexOffset) {
        // glVertexAttribPointer takes its buffer from this binding at the time of the call. The
        // vertex array keeps it per attribute, so the binding itself needs no shadow.
        GL(BindBuffer)(GL_ARRAY_BUFFER, device->vertexBuffer->name);
        for (int e = 0; e < layout->count; ++e) {
            if (layout->locations[e] < 0)
                continue;
            const GLuint location = static_cast<GLuint>(layout->locations[e]);
            const HostGpuInputElement& element = layout->elements[e];
            const bool bytes = element.format == HOSTGPU_UBYTE4_NORM;
            // An element at byte 12 in a buffer set with offset 32 starts at byte 44. GL takes
            // this as a pointer though it is an offset into the bound buffer.
            const uintptr_t offset = device->vertexOffset + element.offset;
            GL(EnableVertexAttribArray)(location);
            // The float formats' enum values serve directly as the number of components. Four
            // normalized bytes reach the shader as floats from 0 to 1, so 255 reads as 1.0.
            GL(VertexAttribPointer)(location, bytes ? 4 : element.format, bytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                                    bytes ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(device->vertexStride),
                                    reinterpret_cast<const void*>(offset));
        }
        layout->bufferSerial = device->vertexBuffer->serial;
        layout->stride = device->vertexStride;
        layout->offset = device->vertexOffset;
    }
    // Topology 1 is the table's first entry, so 4 draws separate triangles and 5 a strip.
    GL(DrawArrays)(kModes[topology - 1], static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
    return true;
}
