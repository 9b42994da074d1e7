// The OpenGL entry points the GPU stand-in uses, loaded once per context
// through SDL, and the records shared by HostGpuDevice, HostGpuTexture and
// HostSwapChain. Private to src/host: nothing outside the three stand-in
// files includes it.
//
// Every GL call goes through GL(name), which counts it, so that a test can
// prove that a path sends nothing to GL (HostGpu_GLCallCount).
//
// Orientation: every texture and render target stores its rows top row
// first. Vertex shaders get an epilogue that negates clip-space y and maps
// depth 0..1 onto GL's -1..1, so viewport and scissor rectangles keep the
// top-left origin unchanged, read-back rows come out top first, and a
// triangle that winds clockwise on screen winds counter-clockwise in GL's
// window space. The swap chain's back buffer is the window's own
// framebuffer, whose rows run bottom first: while it is the target, GL takes
// the window's origin at its top left (glClipControl), which turns its rows,
// edge rules and winding round to a texture's, and the viewport and scissor
// rectangles are turned over to GL's bottom-left origin; so the window holds
// exactly the picture a texture target would, with no copy at the present.
#pragma once

#include <GL/glcorearb.h>

#include <cstdint>

#include "host/HostGpuDevice.h"
#include "host/HostGpuTexture.h"

#define HOSTGL_FUNCTIONS(X)                                                                                            \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                           \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                             \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                                 \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                                 \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                                                                         \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                       \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                                               \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                               \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                                       \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                                                                 \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                                           \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                                   \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                                 \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                         \
    X(PFNGLCLEARPROC, Clear)                                                                                           \
    X(PFNGLCLEARBUFFERFIPROC, ClearBufferfi)                                                                           \
    X(PFNGLCLEARBUFFERFVPROC, ClearBufferfv)                                                                           \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                                 \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                           \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                           \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                             \
    X(PFNGLCULLFACEPROC, CullFace)                                                                                     \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                                 \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                           \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                                         \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                             \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                         \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                                 \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                                   \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                                   \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                                                                 \
    X(PFNGLDISABLEPROC, Disable)                                                                                       \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                                     \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                                 \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                                               \
    X(PFNGLENABLEPROC, Enable)                                                                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                       \
    X(PFNGLFINISHPROC, Finish)                                                                                         \
    X(PFNGLFLUSHPROC, Flush)                                                                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                             \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                       \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                                               \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                               \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                                       \
    X(PFNGLGETACTIVEATTRIBPROC, GetActiveAttrib)                                                                       \
    X(PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, GetActiveUniformBlockName)                                                   \
    X(PFNGLGETERRORPROC, GetError)                                                                                     \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                               \
    X(PFNGLGETINTERNALFORMATIVPROC, GetInternalformativ)                                                               \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                                   \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                             \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                                     \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                               \
    X(PFNGLGETSTRINGPROC, GetString)                                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                                 \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                               \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                                                         \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                               \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                                               \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                                                 \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                                 \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                                                                   \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                                                   \
    X(PFNGLSCISSORPROC, Scissor)                                                                                       \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                             \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                                                               \
    X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)                                                               \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                                                   \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                                 \
    X(PFNGLTEXIMAGE2DMULTISAMPLEPROC, TexImage2DMultisample)                                                           \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                           \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                                   \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                                                               \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                                               \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                                 \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                               \
    X(PFNGLVIEWPORTPROC, Viewport)

struct HostGLFunctions {
#define HOSTGL_MEMBER(type, name) type name;
    HOSTGL_FUNCTIONS(HOSTGL_MEMBER)
#undef HOSTGL_MEMBER
    uint64_t calls;
};
extern HostGLFunctions g_HostGL;

// Counts the call, then calls: GL(Enable)(GL_BLEND).
#define GL(name) (++g_HostGL.calls, g_HostGL.name)

// Loads every entry point from the current context; false (the missing name
// on the debug console) when one is absent.
bool HostGL_Load();

struct HostGpuTexture {
    HostGpuTextureDesc desc;
    GLuint name;       // 0 for a staging texture
    GLenum target;     // GL_TEXTURE_2D or GL_TEXTURE_2D_MULTISAMPLE
    GLuint ownFbo;     // made on first clear, read-back or resolve; 0 for the window
    uint8_t* staging;  // staging textures: width * height * 4 bytes, top row first
    // The window's own framebuffer (GL's framebuffer 0, name 0), the swap
    // chain's back buffer: its rows run bottom first.
    bool window;
};

// The framebuffer that holds the texture alone (as colour 0 or as depth),
// made on first use (the current targets' framebuffer is bound after), and
// binding it to GL_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER.
// Make both first when one is bound for reading and another for drawing.
void HostGpu_EnsureOwnFramebuffer(HostGpuDevice* device, HostGpuTexture* texture);
void HostGpu_BindOwnFramebuffer(HostGpuDevice* device, HostGpuTexture* texture, GLenum target);
// Binds the framebuffer of the current render targets (the window's when it
// is the target) again after a helper used another one.
void HostGpu_RestoreFramebuffer(HostGpuDevice* device);
// Forgets a texture that is about to go from every binding slot that holds it.
void HostGpu_ForgetTexture(HostGpuDevice* device, HostGpuTexture* texture);
// Scissor test off and every colour, depth and stencil write on, as a clear
// must see them; HostGpu_EndClear puts the cached state back.
void HostGpu_BeginClear(HostGpuDevice* device);
void HostGpu_EndClear(HostGpuDevice* device);
// Binds the texture on a unit clear of the shader slots, for writing its
// pixels or parameters.
void HostGpu_BindForEdit(HostGpuDevice* device, HostGpuTexture* texture);
int HostGpu_MaxTextureSize(const HostGpuDevice* device);
// The window's drawing area, which may differ from the size its buffer was
// made with until the swap chain is resized (the buffer's size when it
// cannot be asked).
void HostGpu_WindowDrawableSize(const HostGpuDevice* device, const HostGpuTexture* window, int* width, int* height);
int HostGpu_MaxSamples(const HostGpuDevice* device);
