// Textured quads per second through the vertex batch, off screen on Mesa's
// software OpenGL, against SDL2's own renderer on the same GL as the peer:
// 10^4 and 10^5 sprites of 16 x 16 pixels per frame, all from one 256 x 256
// texture page, each frame presented. The floor is a plain OpenGL 3.3
// program on the same GL drawing the same quads with the least work a frame
// can take: one vertex buffer filled on the CPU, one draw, one present.
// Reports frames per second, quads per second and main-thread CPU time per
// quad (on Mesa's software renderer the vertex stage runs on the calling
// thread too), then the ratio of our quads per second to the peer's and to
// the floor's for each size, and each side's CPU per quad: the main
// thread's, and the whole process's with the rasteriser's threads, which
// bounds the quads per second an idle machine of that many cores can give
// whatever the load was during the run.
//
// Usage: build/bench/bench/bench_quads [benchmark options]
#include <SDL.h>
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <type_traits>
#include <vector>

#include "host/HostWindow.h"
#include "render/Display.h"
#include "render/DrawState.h"
#include "render/FramePacing.h"
#include "render/GPUState.h"
#include "render/TextureTable.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Must stay a whole multiple of kSprite: 256 / 16 gives 16 cells a side, so 256 cells, and Place,
// the page entries and the texture coordinates all count on that grid.
constexpr int kPage = 256;
constexpr int kSprite = 16;
// Frames each side draws before the timing starts, so that first-frame work
// (shader compiles, vertex buffers made, pages touched) counts for no side.
constexpr int kWarmUpFrames = 2;

// Quads per second of each side, by quad count, for the closing ratios, and
// each side's main-thread CPU per quad (steadier than the wall clock on a
// loaded machine, where the renderer's threads wait for cores).
double s_ours[2];
// In each of these arrays index 0 is for 10^4 quads and index 1 for 10^5. A zero means that no
// result was stored, and main leaves out the lines that would need it.
double s_peer[2];
double s_floor[2];
double s_oursCpu[2];
double s_peerCpu[2];
double s_floorCpu[2];
double s_oursProcessCpu[2];
double s_peerProcessCpu[2];
double s_floorProcessCpu[2];

// Builds the page that all three sides upload. Each texel is 0xAABBGGRR with red = x, green = y,
// blue = x ^ y and full alpha, so texel (3, 5) is 0xFF060503 and the cells differ from one
// another.
std::vector<uint32_t> PagePixels()
{
    std::vector<uint32_t> pixels(kPage * kPage);
    for (int y = 0; y < kPage; ++y) {
        for (int x = 0; x < kPage; ++x)
            pixels[y * kPage + x] = 0xFF000000u | static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8 |
                                    static_cast<uint32_t>((x ^ y) & 0xFF) << 16;
    }
    return pixels;
}

// Where quad i of a frame goes: spread over the screen, a frame offset so
// that no two frames are the same.
void Place(int64_t i, int64_t frame, int* x, int* y, int* cell)
{
    *x = static_cast<int>((i * 37 + frame * 3) % (kWidth - kSprite));
    *y = static_cast<int>((i * 61 + frame * 5) % (kHeight - kSprite));
    *cell = static_cast<int>(i % ((kPage / kSprite) * (kPage / kSprite)));
}

// Main-thread CPU nanoseconds since an earlier reading.
int64_t ThreadCpuNs()
{
    timespec now;
    // This clock counts the calling thread alone, so both readings of a difference must come from
    // the thread that draws.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU nanoseconds of every thread of the process.
int64_t ProcessCpuNs()
{
    timespec now;
    // Sums over threads, so over a stretch of time it can grow by more than the wall clock does.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The CPU clocks at the start of the timed frames.
struct CpuStart {
    // The initialisers read the clocks, so declaring a CpuStart is what takes the reading. Declare
    // it after the warm-up frames and right before the timed loop, or other work is charged to the
    // quads.
    int64_t thread = ThreadCpuNs();
    int64_t process = ProcessCpuNs();
};

// Turns the clock differences and the iteration count into counters. Call it after the timed loop,
// when the iteration count is complete, and before the teardown, whose CPU would otherwise be
// included. For example, 3 frames of 100000 quads using 60 ms of thread CPU give 60000000 / 300000
// = 200 ns per quad.
void Report(benchmark::State& state, const CpuStart& start)
{
    // Both clocks are read before any counter is made, so the bookkeeping below is not measured.
    const int64_t cpuNs = ThreadCpuNs() - start.thread;
    const int64_t processNs = ProcessCpuNs() - start.process;
    const double quads = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
    // The library divides a kIsRate counter by the run's time, which is wall time here because the
    // benchmarks are registered with UseRealTime.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads_per_s"] = benchmark::Counter(quads, benchmark::Counter::kIsRate);
    // Already divided by the quads, so it is stored as a plain number and not as a rate.
    state.counters["cpu_ns_per_quad"] = static_cast<double>(cpuNs) / quads;
    state.counters["process_cpu_ns_per_quad"] = static_cast<double>(processNs) / quads;
}

// Our side: one page cut into cells, then one TexturePageEntry_DrawScaled call per quad between
// Start_Frame and End_Frame. The library may call this function several times while it looks for
// an iteration count, so each call builds everything it needs and takes it down again.
void BM_BatchQuads(benchmark::State& state)
{
    // Has to be in the environment before the video starts, since SDL picks its driver then. The
    // last argument replaces a value that is already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HostWindow* window = nullptr;
    if (!HostVideo_Start() || (window = HostWindow_Create(kWidth, kHeight, 0)) == nullptr) {
        state.SkipWithError("no off-screen window");
        return;
    }
    Display_SetScreenCopySize(kWidth, kHeight);
    if (!GR_D3D_Init(window, kWidth, kHeight, 0)) {
        state.SkipWithError("no OpenGL 3.3 core context");
        // Undone in the reverse order of creation: the window goes before the video system it
        // belongs to.
        HostWindow_Destroy(window);
        HostVideo_Stop();
        return;
    }
    FramePacing_SetTimingSleep(true);
    // Presents that waited for a display's refresh would put a ceiling on the frame rate and hide
    // the cost of drawing. The other two sides do not wait either.
    Display_SetVSync(false);
    const std::vector<uint32_t> pixels = PagePixels();
    // The last argument is the size of the pixels in bytes, 256 * 256 * 4 = 262144.
    const int page = Texture_CreateFromPixels(kPage, kPage, pixels.data(), kPage * kPage * 4);
    std::vector<TexturePageEntry> entries;
    // Row by row, so that entry number cy * 16 + cx matches the cell number from Place. Cell 35 is
    // row 2, column 3, with its corner at texel (48, 32); the other sides work out the same corner
    // with % and /.
    for (int cy = 0; cy < kPage / kSprite; ++cy) {
        for (int cx = 0; cx < kPage / kSprite; ++cx) {
            const auto x = static_cast<int16_t>(cx * kSprite);
            const auto y = static_cast<int16_t>(cy * kSprite);
            entries.push_back(
                {x, y, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite, static_cast<int16_t>(page)});
        }
    }
    const int64_t quads = state.range(0);
    // Counts the warm-up frames too, so on every side the timed frames start at frame 2 and a
    // given frame has the same quads in the same places.
    int64_t frame = 0;
    auto drawFrame = [&]() {
        Start_Frame();
        for (int64_t i = 0; i < quads; ++i) {
            int x, y, cell;
            Place(i, frame, &x, &y, &cell);
            // The vector is complete before the first frame and does not grow again, so a pointer
            // to an entry stays valid.
            TexturePageEntry_DrawScaled(&entries[cell], 0, 0, static_cast<float>(x), static_cast<float>(y), 1, 1, 0,
                                        0xFFFFFF, 1);
        }
        // Ending the frame is part of the timed work, as the present is on the other two sides.
        End_Frame(true);
        ++frame;
    };
    for (int i = 0; i < kWarmUpFrames; ++i)
        drawFrame();
    const CpuStart cpuStart;
    for (auto _ : state)
        drawFrame();
    Report(state, cpuStart);
    // After Report, so the teardown is not counted, and before Graphics_Shutdown, while the device
    // that holds the texture still exists.
    Texture_Free(page);
    Graphics_Shutdown();
    HostWindow_Destroy(window);
    HostVideo_Stop();
}

// The peer: the same page, cells and positions, with one SDL_RenderCopy per quad. SDL gathers the
// copies and sends them to OpenGL itself.
void BM_SDLRendererQuads(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL reads the render hints when the renderer is created, so both must be set before that.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // Asked for explicitly because SDL turns batching off by default when a hint names the render
    // driver. Without it each copy would be sent on its own and the comparison would be with an
    // unbatched renderer.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // A missing window also gives a null renderer, so one test below covers both failures. The
    // flags do not include SDL_RENDERER_PRESENTVSYNC, so a present is not held for the refresh.
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) {
        // The error text is taken before the cleanup, whose own SDL calls could change it.
        state.SkipWithError(SDL_GetError());
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    // Shows in the results which render driver SDL really chose, since a hint is only a request.
    state.SetLabel(info.name);
    const std::vector<uint32_t> pixels = PagePixels();
    // ABGR8888 names the channels from the top byte of a 32-bit value down, which is how
    // PagePixels packs them.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kPage, kPage);
    // The last argument is the length of one row in bytes, 256 * 4 = 1024, not the size of the
    // whole image.
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kPage * 4);
    // The page is opaque, so blending does not change the picture; it makes the rasteriser do the
    // same blend as in the plain OpenGL program.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const int64_t quads = state.range(0);
    int64_t frame = 0;
    auto drawFrame = [&]() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int64_t i = 0; i < quads; ++i) {
            int x, y, cell;
            Place(i, frame, &x, &y, &cell);
            const SDL_Rect source = {(cell % (kPage / kSprite)) * kSprite, (cell / (kPage / kSprite)) * kSprite,
                                     kSprite, kSprite};
            const SDL_Rect target = {x, y, kSprite, kSprite};
            SDL_RenderCopy(renderer, texture, &source, &target);
        }
        // Also sends the copies still waiting in SDL's batch, so their cost falls inside the timed
        // frame.
        SDL_RenderPresent(renderer);
        ++frame;
    };
    for (int i = 0; i < kWarmUpFrames; ++i)
        drawFrame();
    const CpuStart cpuStart;
    for (auto _ : state)
        drawFrame();
    Report(state, cpuStart);
    // The texture goes first: destroying the renderer frees its textures as well, and the pointer
    // would then be stale.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// The plain program's OpenGL entry points, from the context's loader.
struct PlainGL {
    // Each type must match the real OpenGL signature, because Load casts the address it gets and
    // the compiler cannot check the two against each other.
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY* Clear)(GLbitfield);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* BlendFunc)(GLenum, GLenum);
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void(APIENTRY* GenBuffers)(GLsizei, GLuint*);
    void(APIENTRY* DeleteBuffers)(GLsizei, const GLuint*);
    void(APIENTRY* BindBuffer)(GLenum, GLuint);
    void(APIENTRY* BufferData)(GLenum, GLsizeiptr, const void*, GLenum);
    void(APIENTRY* GenVertexArrays)(GLsizei, GLuint*);
    void(APIENTRY* DeleteVertexArrays)(GLsizei, const GLuint*);
    void(APIENTRY* BindVertexArray)(GLuint);
    void(APIENTRY* EnableVertexAttribArray)(GLuint);
    void(APIENTRY* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*);
    GLuint(APIENTRY* CreateShader)(GLenum);
    void(APIENTRY* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
    void(APIENTRY* CompileShader)(GLuint);
    GLuint(APIENTRY* CreateProgram)();
    void(APIENTRY* AttachShader)(GLuint, GLuint);
    void(APIENTRY* BindAttribLocation)(GLuint, GLuint, const GLchar*);
    void(APIENTRY* LinkProgram)(GLuint);
    void(APIENTRY* GetProgramiv)(GLuint, GLenum, GLint*);
    void(APIENTRY* UseProgram)(GLuint);
    void(APIENTRY* DeleteProgram)(GLuint);
    void(APIENTRY* DeleteShader)(GLuint);
    GLint(APIENTRY* GetUniformLocation)(GLuint, const GLchar*);
    void(APIENTRY* Uniform1i)(GLint, GLint);
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*);

    // Looks up every entry point by name and returns false if one of them is null. Needs a current
    // context, which SDL_GL_CreateContext leaves behind; no member may be called before this has
    // returned true.
    bool Load()
    {
        bool all = true;
        // The members have different types, hence the generic parameter. decltype(entry) is a
        // reference, which has to be stripped to get the pointer type for the cast.
        auto load = [&all](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(SDL_GL_GetProcAddress(name));
            all = all && entry != nullptr;
        };
        load(Viewport, "glViewport");
        load(ClearColor, "glClearColor");
        load(Clear, "glClear");
        load(Enable, "glEnable");
        load(BlendFunc, "glBlendFunc");
        load(GenTextures, "glGenTextures");
        load(DeleteTextures, "glDeleteTextures");
        load(BindTexture, "glBindTexture");
        load(TexParameteri, "glTexParameteri");
        load(TexImage2D, "glTexImage2D");
        load(GenBuffers, "glGenBuffers");
        load(DeleteBuffers, "glDeleteBuffers");
        load(BindBuffer, "glBindBuffer");
        load(BufferData, "glBufferData");
        load(GenVertexArrays, "glGenVertexArrays");
        load(DeleteVertexArrays, "glDeleteVertexArrays");
        load(BindVertexArray, "glBindVertexArray");
        load(EnableVertexAttribArray, "glEnableVertexAttribArray");
        load(VertexAttribPointer, "glVertexAttribPointer");
        load(CreateShader, "glCreateShader");
        load(ShaderSource, "glShaderSource");
        load(CompileShader, "glCompileShader");
        load(CreateProgram, "glCreateProgram");
        load(AttachShader, "glAttachShader");
        load(BindAttribLocation, "glBindAttribLocation");
        load(LinkProgram, "glLinkProgram");
        load(GetProgramiv, "glGetProgramiv");
        load(UseProgram, "glUseProgram");
        load(DeleteProgram, "glDeleteProgram");
        load(DeleteShader, "glDeleteShader");
        load(GetUniformLocation, "glGetUniformLocation");
        load(Uniform1i, "glUniform1i");
        load(DrawElements, "glDrawElements");
        return all;
    }
};

// A vertex of the plain program: position in clip space, texture
// coordinates, colour.
struct PlainVertex {
    // Four floats and four colour bytes, 20 bytes in all. The attribute pointers take the stride
    // and offsets from this struct, so a changed field also needs its VertexAttribPointer call
    // changed.
    float x, y, u, v;
    uint32_t colour;
};

// No matrix is applied, since the CPU has already put the positions in clip space. The input names
// must match those given to BindAttribLocation.
const char* const kPlainVertexShader = R"(#version 330 core
in vec2 position;
in vec2 texcoord;
in vec4 colour;
out vec2 uv;
out vec4 tint;
void main()
{
    uv = texcoord;
    tint = colour;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The tint is white for every vertex here, so the multiplication leaves the texel as it is.
const char* const kPlainFragmentShader = R"(#version 330 core
in vec2 uv;
in vec4 tint;
uniform sampler2D page;
out vec4 colour;
void main()
{
    colour = texture(page, uv) * tint;
}
)";

// Returns a linked program that the caller must delete, or 0 on failure, which is never the name
// of a real program. Compile results are not asked for one by one: a shader that did not compile
// makes the link fail, and the link status is checked.
GLuint PlainProgram(const PlainGL& gl)
{
    const GLuint vertex = gl.CreateShader(GL_VERTEX_SHADER);
    gl.ShaderSource(vertex, 1, &kPlainVertexShader, nullptr);
    gl.CompileShader(vertex);
    const GLuint fragment = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(fragment, 1, &kPlainFragmentShader, nullptr);
    gl.CompileShader(fragment);
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    // Locations take effect at the next link, so these calls must come before LinkProgram. The
    // numbers 0, 1 and 2 are the ones the vertex array setup uses.
    gl.BindAttribLocation(program, 0, "position");
    gl.BindAttribLocation(program, 1, "texcoord");
    gl.BindAttribLocation(program, 2, "colour");
    gl.LinkProgram(program);
    // The shaders are still attached, so this only marks them; they go away together with the
    // program.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        gl.DeleteProgram(program);
        return 0;
    }
    return program;
}

// The floor: indices, texture, program and state are set up once, and a frame only clears, fills
// one vertex array, uploads it, draws once and swaps. Nothing is bound again between frames, so
// the bindings made during the setup must stay in place.
void BM_PlainGLQuads(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Context attributes are read when the window and the context are created, so they come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    PlainGL gl{};
    // The order of the tests matters: loading needs a context, and building the program needs the
    // loaded functions. A failure at any step, including a missing window, ends as program 0.
    const GLuint program = context != nullptr && gl.Load() ? PlainProgram(gl) : 0;
    if (program == 0) {
        state.SkipWithError("no OpenGL 3.3 core program");
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_GL_SetSwapInterval(0);
    const std::vector<uint32_t> pixels = PagePixels();
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps. Only level 0 is uploaded, so with the default
    // the texture would be incomplete and would not give its texels.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPage, kPage, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.UseProgram(program);
    // Sets a uniform of the program in use, so it must follow UseProgram. The value 0 is the
    // texture unit, the one active by default, where the page was bound above.
    gl.Uniform1i(gl.GetUniformLocation(program, "page"), 0);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Viewport(0, 0, kWidth, kHeight);

    const int64_t quads = state.range(0);
    GLuint arrays = 0;
    GLuint buffers[2] = {0, 0};
    gl.GenVertexArrays(1, &arrays);
    // Bound before the index buffer and the attributes because it records both. A core profile has
    // no default vertex array to draw with.
    gl.BindVertexArray(arrays);
    gl.GenBuffers(2, buffers);
    // Six indices for four corners: quad 2 starts at vertex 8 and gets 8, 9, 10, 10, 11, 8. They
    // are 32 bits wide because 10^5 quads have 400000 vertices, more than 16 bits can number.
    std::vector<uint32_t> indices(static_cast<size_t>(quads) * 6);
    for (int64_t q = 0; q < quads; ++q) {
        const auto first = static_cast<uint32_t>(q * 4);
        const uint32_t corners[6] = {first, first + 1, first + 2, first + 2, first + 3, first};
        std::copy(corners, corners + 6, indices.begin() + q * 6);
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                  GL_STATIC_DRAW);
    // VertexAttribPointer ties each attribute to the buffer bound at that moment, so this bind
    // comes first. It stays bound for the upload in each frame.
    gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PlainVertex), nullptr);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PlainVertex),
                           reinterpret_cast<const void*>(offsetof(PlainVertex, u)));
    // GL_TRUE scales each byte from 0..255 to 0..1, so 0xFFFFFFFF reaches the shader as opaque
    // white.
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PlainVertex),
                           reinterpret_cast<const void*>(offsetof(PlainVertex, colour)));

    // Allocated once and fully overwritten each frame, so the timed frames do not pay for
    // allocation.
    std::vector<PlainVertex> vertices(static_cast<size_t>(quads) * 4);
    // The screen spans 2 units of clip space, from -1 to 1, with y pointing up. Pixel x = 320
    // becomes 320 * 2 / 640 - 1 = 0, and pixel y = 120 becomes 1 - 120 * 2 / 480 = 0.5.
    const float toClipX = 2.0f / kWidth;
    const float toClipY = 2.0f / kHeight;
    const float toUV = 1.0f / kPage;
    int64_t frame = 0;
    auto drawFrame = [&]() {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        for (int64_t i = 0; i < quads; ++i) {
            int x, y, cell;
            Place(i, frame, &x, &y, &cell);
            const float left = static_cast<float>(x) * toClipX - 1.0f;
            const float top = 1.0f - static_cast<float>(y) * toClipY;
            const float right = left + kSprite * toClipX;
            const float bottom = top - kSprite * toClipY;
            // Cell 35 is column 3, row 2, so u0 = 48 / 256 = 0.1875 and v0 = 32 / 256 = 0.125.
            const float u0 = static_cast<float>((cell % (kPage / kSprite)) * kSprite) * toUV;
            const float v0 = static_cast<float>((cell / (kPage / kSprite)) * kSprite) * toUV;
            const float u1 = u0 + kSprite * toUV;
            const float v1 = v0 + kSprite * toUV;
            PlainVertex* corner = &vertices[static_cast<size_t>(i) * 4];
            // Clockwise from the top left, the order that the index pattern above expects.
            corner[0] = {left, top, u0, v0, 0xFFFFFFFFu};
            corner[1] = {right, top, u1, v0, 0xFFFFFFFFu};
            corner[2] = {right, bottom, u1, v1, 0xFFFFFFFFu};
            corner[3] = {left, bottom, u0, v1, 0xFFFFFFFFu};
        }
        // Replacing the whole store, 8000000 bytes at 10^5 quads, lets the driver hand out new
        // memory instead of waiting for a draw that still reads the old one.
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PlainVertex)), vertices.data(),
                      GL_STREAM_DRAW);
        // With an index buffer bound, the last argument is a byte offset into it, so null means
        // its start.
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
        SDL_GL_SwapWindow(window);
        ++frame;
    };
    for (int i = 0; i < kWarmUpFrames; ++i)
        drawFrame();
    const CpuStart cpuStart;
    for (auto _ : state)
        drawFrame();
    Report(state, cpuStart);
    // Deleting these objects needs the context, so it comes before the context is deleted.
    gl.DeleteBuffers(2, buffers);
    gl.DeleteVertexArrays(1, &arrays);
    gl.DeleteTextures(1, &texture);
    gl.DeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// At least a few frames of 10^5 quads each (one takes about a second here).
BENCHMARK(BM_BatchQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// RatioReporter compares the function names and the text of the argument, so a renamed benchmark
// or another size must be changed there too.
BENCHMARK(BM_SDLRendererQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PlainGLQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Keeps each run's quads per second for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The library calls this with finished runs, whose rate counters are already divided by time.
    // The base class prints the usual table first, then the values are copied out for main.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("quads_per_s");
            // With repetitions, the median stands for the size.
            if (run.error_occurred || found == run.counters.end() ||
                (!run.aggregate_name.empty() && run.aggregate_name != "median"))
                continue;
            const std::string& name = run.run_name.function_name;
            // Any argument other than 100000 lands at index 0, and below, any name other than our
            // two falls to the SDL side. A further size or benchmark would overwrite those
            // results.
            const int index = run.run_name.args == "100000" ? 1 : 0;
            double* side = name == "BM_BatchQuads" ? s_ours : name == "BM_PlainGLQuads" ? s_floor : s_peer;
            side[index] = found->second.value;
            double* cpu = name == "BM_BatchQuads" ? s_oursCpu : name == "BM_PlainGLQuads" ? s_floorCpu : s_peerCpu;
            const auto perQuad = run.counters.find("cpu_ns_per_quad");
            if (perQuad != run.counters.end())
                cpu[index] = perQuad->second.value;
            double* process = name == "BM_BatchQuads"     ? s_oursProcessCpu
                              : name == "BM_PlainGLQuads" ? s_floorProcessCpu
                                                          : s_peerProcessCpu;
            const auto processPerQuad = run.counters.find("process_cpu_ns_per_quad");
            if (processPerQuad != run.counters.end())
                process[index] = processPerQuad->second.value;
        }
    }
};

}  // namespace

// Runs the benchmarks through RatioReporter, which fills the arrays, and then prints the
// comparisons for each size.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* sizes[2] = {"10^4", "10^5"};
    for (int i = 0; i < 2; ++i) {
        // A benchmark that was filtered out or skipped leaves its zero, so the line is left out
        // instead of dividing by it. A ratio above 1 means that our side drew more quads per
        // second.
        if (s_ours[i] > 0 && s_peer[i] > 0)
            printf("quads per second, ours / SDL2 renderer, %s quads a frame: %.2f\n", sizes[i], s_ours[i] / s_peer[i]);
        if (s_ours[i] > 0 && s_floor[i] > 0)
            printf("quads per second, ours / plain OpenGL floor, %s quads a frame: %.2f\n", sizes[i],
                   s_ours[i] / s_floor[i]);
        if (s_peer[i] > 0 && s_floor[i] > 0)
            printf("quads per second, SDL2 renderer / plain OpenGL floor, %s quads a frame: %.2f\n", sizes[i],
                   s_peer[i] / s_floor[i]);
        // These are times and not ratios, so here the lower number is the better one. All three
        // sides must have run for the line to appear.
        if (s_oursCpu[i] > 0 && s_peerCpu[i] > 0 && s_floorCpu[i] > 0)
            printf("main-thread CPU per quad, ours / SDL2 renderer / plain OpenGL, %s quads a frame: %.0f / %.0f / "
                   "%.0f ns\n",
                   sizes[i], s_oursCpu[i], s_peerCpu[i], s_floorCpu[i]);
        if (s_oursProcessCpu[i] > 0 && s_peerProcessCpu[i] > 0 && s_floorProcessCpu[i] > 0)
            printf("whole-process CPU per quad, ours / SDL2 renderer / plain OpenGL, %s quads a frame: %.0f / %.0f / "
                   "%.0f ns\n",
                   sizes[i], s_oursProcessCpu[i], s_peerProcessCpu[i], s_floorProcessCpu[i]);
    }
    benchmark::Shutdown();
    return 0;
}
