// The built-in shaders' GLSL (see BuiltinShaders.h).
#include "render/BuiltinShaders.h"

#include <cstdio>

namespace {

// Holds the GLSL of the built-in shader pairs and hands it out by pair number, and for pixel
// shaders also by variant. The vertex sources are put together at compile time from shared macros
// that place the vertex and work out its fog factor; the pixel sources are composed on request and
// share a Finish function for the alpha test and fog. Vertex and pixel code meet in v_colour, v_uv
// and v_fog, so a change to one side's outputs needs the same change to the other's inputs.
#define VS_HEAD                                                                                                        \
    "#version 330 core\n"                                                                                              \
    "layout(std140, row_major) uniform vs_cb0 { mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat; } mats;\n"    \
    "layout(std140) uniform vs_cb1 { int lightingenable; int fogenable; float fogstart; float rcpfogrange; } "         \
    "vmat;\n"                                                                                                          \
    "float FogValue(vec4 p)\n"                                                                                         \
    "{\n"                                                                                                              \
    "    return vmat.fogenable != 0 ? ((p * mats.worldviewmat).z - vmat.fogstart) * vmat.rcpfogrange : 0.0;\n"         \
    "}\n"

// Every vertex shader's start of main: the position transformed, and the
// fog factor of its view depth.
#define VS_PLACE                                                                                                       \
    "    vec4 p = vec4(in_POSITION0, 1.0);\n"                                                                          \
    "    gl_Position = p * mats.worldviewprojmat;\n"                                                                   \
    "    v_fog = FogValue(p);\n"

// The outputs and main of the textured and the unlit normal shaders.
#define VS_TEXTURED_MAIN                                                                                               \
    "out vec4 v_colour;\n"                                                                                             \
    "out vec2 v_uv;\n"                                                                                                 \
    "out float v_fog;\n"                                                                                               \
    "void main()\n"                                                                                                    \
    "{\n" VS_PLACE "    v_colour = in_COLOR0;\n"                                                                       \
    "    v_uv = in_TEXCOORD0;\n"                                                                                       \
    "}\n"

// Positions are row vectors times row_major matrices; changing only the order or only the layout
// would transpose every transform. The fog factor is left unclamped here: with fogstart 100 and
// rcpfogrange 0.01, depth 150 gives 0.5 and depth 50 gives -0.5, which Finish clamps to 0. No v_uv
// is written, so this shader fits the colour pixel shader and not the textured one.
const char kColourVertex[] = VS_HEAD "in vec3 in_POSITION0;\n"
                                     "in vec4 in_COLOR0;\n"
                                     "out vec4 v_colour;\n"
                                     "out float v_fog;\n"
                                     "void main()\n"
                                     "{\n" VS_PLACE "    v_colour = in_COLOR0;\n"
                                     "}\n";

// A shader using VS_TEXTURED_MAIN must declare in_POSITION0, in_COLOR0 and in_TEXCOORD0 ahead of
// it, since its main reads all three.
const char kTexturedVertex[] = VS_HEAD "in vec3 in_POSITION0;\n"
                                       "in vec4 in_COLOR0;\n"
                                       "in vec2 in_TEXCOORD0;\n" VS_TEXTURED_MAIN;

// The normal is declared (so the layout must give it) but only the lit
// shader uses it.
const char kNormalVertex[] = VS_HEAD "in vec3 in_POSITION0;\n"
                                     "in vec3 in_NORMAL0;\n"
                                     "in vec4 in_COLOR0;\n"
                                     "in vec2 in_TEXCOORD0;\n" VS_TEXTURED_MAIN;

// Adds up all 16 light slots, so an unused one must hold a black colour, or for a point light a
// range of 0, to add nothing. For directional lights posdir is the way the light travels, hence
// the dot with -n; for point lights it is a position, and they do not fade with distance but stop
// at their range. The dist > 0.0 test keeps the division from meeting zero. A light sum of 0.5 on
// colour 0.8 with ambient 0.1 gives 0.5. In std140 a Light takes 32 bytes, which puts pointlights
// at byte 272.
const char kNormalLitVertex[] =
    VS_HEAD "struct Light { vec3 posdir; float range; vec4 diffusecol; };\n"
            "layout(std140) uniform vs_cb2 { vec4 ambientcol; Light dirlights[8]; Light pointlights[8]; } lights;\n"
            "in vec3 in_POSITION0;\n"
            "in vec3 in_NORMAL0;\n"
            "in vec4 in_COLOR0;\n"
            "in vec2 in_TEXCOORD0;\n"
            "out vec4 v_colour;\n"
            "out vec2 v_uv;\n"
            "out float v_fog;\n"
            "void main()\n"
            "{\n" VS_PLACE "    v_uv = in_TEXCOORD0;\n"
            "    v_colour = in_COLOR0;\n"
            "    if (vmat.lightingenable == 0)\n"
            "        return;\n"
            "    vec3 n = normalize(in_NORMAL0 * mat3(mats.worldmat));\n"
            "    vec3 w = (p * mats.worldmat).xyz;\n"
            "    vec3 sum = vec3(0.0);\n"
            "    for (int i = 0; i < 8; ++i)\n"
            "        sum += max(dot(-n, lights.dirlights[i].posdir), 0.0) * lights.dirlights[i].diffusecol.rgb;\n"
            "    for (int i = 0; i < 8; ++i) {\n"
            "        vec3 d = w - lights.pointlights[i].posdir;\n"
            "        float dist = length(d);\n"
            "        if (dist > 0.0 && dist < lights.pointlights[i].range)\n"
            "            sum += max(dot(-n, d / dist), 0.0) * lights.pointlights[i].diffusecol.rgb;\n"
            "    }\n"
            "    v_colour.rgb = min(sum * in_COLOR0.rgb + lights.ambientcol.rgb, vec3(1.0));\n"
            "}\n";

#undef VS_TEXTURED_MAIN
#undef VS_PLACE
#undef VS_HEAD

// The pixel shaders' common part. The alpha test and fog are compiled in
// only where wanted (ALPHA_TEST, FOG): a software rasteriser pays for every
// branch and for a discard that is never taken, and most 2D drawing uses
// neither.
#define PS_BODY                                                                                                        \
    "layout(std140) uniform ps_cb0 { int fogenable; float fogr; float fogg; float fogb; int alphatestenable; "         \
    "float alpharef; vec2 pad; } pmat;\n"                                                                              \
    "in vec4 v_colour;\n"                                                                                              \
    "in float v_fog;\n"                                                                                                \
    "out vec4 result;\n"                                                                                               \
    "vec4 Finish(vec4 c)\n"                                                                                            \
    "{\n"                                                                                                              \
    "#ifdef ALPHA_TEST\n"                                                                                              \
    "    if (pmat.alphatestenable != 0 && pmat.alpharef >= c.a)\n"                                                     \
    "        discard;\n"                                                                                               \
    "#endif\n"                                                                                                         \
    "#ifdef FOG\n"                                                                                                     \
    "    if (pmat.fogenable != 0)\n"                                                                                   \
    "        c.rgb = c.rgb + clamp(v_fog, 0.0, 1.0) * (vec3(pmat.fogr, pmat.fogg, pmat.fogb) - c.rgb);\n"              \
    "#endif\n"                                                                                                         \
    "    return c;\n"                                                                                                  \
    "}\n"

const char kColourPixel[] = PS_BODY "void main()\n"
                                    "{\n"
                                    "    result = Finish(v_colour);\n"
                                    "}\n";

const char kTexturedPixel[] = PS_BODY "uniform sampler2D ps_tex0;\n"
                                      "in vec2 v_uv;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    result = Finish(texture(ps_tex0, v_uv) * v_colour);\n"
                                      "}\n";

#undef PS_BODY

// The composed pixel sources: version, the variant's defines, the body.
char s_pixelSources[2][SHADER_VARIANT_COUNT][sizeof kTexturedPixel + 96];

}  // namespace

// A pair without a case gives null; otherwise the text is a static constant that the caller must
// not free.
const char* BuiltinShaders_VertexSource(int pair)
{
    switch (pair) {
    case SHADER_PAIR_NORMAL:
        return kNormalVertex;
    case SHADER_PAIR_NORMAL_LIT:
        return kNormalLitVertex;
    case SHADER_PAIR_COLOUR:
        return kColourVertex;
    case SHADER_PAIR_TEXTURED:
        return kTexturedVertex;
    default:
        return nullptr;
    }
}

const char* BuiltinShaders_PixelSource(int pair, int variant)
{
    if (pair < 0 || pair >= SHADER_PAIR_COUNT || variant < 0 || variant >= SHADER_VARIANT_COUNT)
        return nullptr;
    // The normal, lit and textured vertex shaders all write v_uv, so they share the textured body.
    const int textured = pair == SHADER_PAIR_COLOUR ? 0 : 1;
    char* source = s_pixelSources[textured][variant];
    // The first request for a variant composes it, an empty first character marking a slot not yet
    // filled. GLSL wants the version line ahead of other code, and the defines must come before
    // the #ifdef tests in the body. At most 49 characters precede the body, within the 96 set
    // aside, and the slots are sized for the textured body, the longer of the two.
    if (source[0] == '\0')
        snprintf(source, sizeof s_pixelSources[0][0], "#version 330 core\n%s%s%s",
                 (variant & SHADER_VARIANT_ALPHA_TEST) != 0 ? "#define ALPHA_TEST\n" : "",
                 (variant & SHADER_VARIANT_FOG) != 0 ? "#define FOG\n" : "", textured ? kTexturedPixel : kColourPixel);
    // Later calls for the same body and variant return the same pointer, which stays good for the
    // program's life.
    return source;
}
