// The legacy 3D built-ins (see D3DFunctions.h).
#include "draw/D3DFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/Console.h"
#include "draw/Model3D.h"
#include "io/LoadSave.h"
#include "render/D3DPrim.h"
#include "render/D3DShape.h"
#include "render/D3DStateManager.h"
#include "render/DrawState.h"
#include "render/GraphicsState.h"
#include "render/LegacyTransform.h"
#include "render/LightSettings.h"
#include "render/VertexBuilder.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// ---- Lights: the script-side copy is g_LightSettings

constexpr float kByteToUnit = 0.003921569f;

// Turns script calls into light, render-state, projection, primitive, shape and model operations,
// by unpacking the arguments and forwarding them to the renderer or the model code. Light
// definitions are written twice: g_LightSettings answers script queries, while g_LightTable feeds
// the shaders and is marked dirty on change, so the two must be updated together. Immediate
// vertices and recorded model vertices share one argument reader, ReadVertex. The registration
// functions choose which script names exist from the runtime version, so that flag must be set
// before they run.
void StoreColour(float out[4], uint32_t colour)
{
    out[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    out[3] = 1.0f;
}

// Red comes first, from the low byte: 0x0000FF gives (1, 0, 0, 1). The input's alpha byte is
// ignored, so the 0xFF that the light definitions put there does not change the result.
void TableColour(float out[4], uint32_t colour)
{
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

// The light table the shaders read.
void Light_DefineDirection(uint32_t index, float dx, float dy, float dz, uint32_t colour)
{
    if (index > 7)
        return;
    LightEntry& light = g_LightTable.lights[index];
    TableColour(light.colour, colour);
    // Kind 0 marks posdir as a direction. The enabled flag is left as it was, so defining a light
    // does not switch it on.
    light.kind = 0;
    light.posdir[0] = dx;
    light.posdir[1] = dy;
    light.posdir[2] = dz;
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
}

// The point counterpart of Light_DefineDirection: kind 1 makes posdir a position, and range is
// filled in as well. Both reuse the same entry, so the latest definition decides what the light
// is.
void Light_DefinePoint(uint32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (index > 7)
        return;
    LightEntry& light = g_LightTable.lights[index];
    TableColour(light.colour, colour);
    light.kind = 1;
    light.posdir[0] = x;
    light.posdir[1] = y;
    light.posdir[2] = z;
    light.range = range;
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
}

// Callers pass an index from 0 to 7.
void Light_Enable(uint32_t index, bool on)
{
    // An unchanged switch leaves early, so that scripts which enable the same lights repeatedly do
    // not mark the lighting dirty each time.
    if (g_LightTable.lights[index].enabled == on)
        return;
    g_LightTable.lights[index].enabled = on;
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
}

void Light_SetAmbient(uint32_t colour)
{
    TableColour(g_LightTable.ambient, colour);
    D3DStateManager::MarkDirty(D3DDIRTY_LIGHTING);
}

bool LightIndex(const ScriptValue* args, uint32_t* index)
{
    *index = static_cast<uint32_t>(GetArgInt32(args, 0));
    // The index is unsigned, so a script's -1 becomes 4294967295 and fails this one test along
    // with 8 and above. The caller's index is already overwritten by then and must not be used
    // after a false result.
    if (*index > 7) {
        ReportRuntimeError("Light index out of range - must be between 0 and 7 (inclusive)", false);
        return false;
    }
    return true;
}

void F_LightDefineDirection(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    uint32_t index = 0;
    // The count is tested first, so LightIndex reads argument 0 only when it was passed.
    if (argCount < 5 || !LightIndex(args, &index))
        return;
    const float dx = GetArgFloat(args, 1), dy = GetArgFloat(args, 2), dz = GetArgFloat(args, 3);
    // The direction is scaled to unit length: (0, 3, 4) has length 5 and becomes about (0, 0.6,
    // 0.8).
    const float length = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
    // A zero direction stays zero rather than becoming infinite.
    const float r = length > 0.0f ? 1.0f / length : 0.0f;
    const float nx = dx * r, ny = dy * r, nz = dz * r;
    LightSetting& light = g_LightSettings.lights[index];
    // The script-side copy holds the reversed direction, while the shader table below gets the
    // unreversed one. For (0, 3, 4), draw_light_get therefore reports y and z as about -0.6 and
    // -0.8.
    light.direction[0] = -nx;
    light.direction[1] = -ny;
    light.direction[2] = -nz;
    light.direction[3] = 1.0f;
    // Clears what an earlier point definition of this light may have left, so the entry describes
    // one kind only.
    memset(light.position, 0, sizeof light.position);
    light.kind = 0;
    const uint32_t colour = GetArgWord(args, 4);
    StoreColour(light.colour, colour);
    Light_DefineDirection(index, nx, ny, nz, colour | 0xFF000000u);
}

void F_LightDefinePoint(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    uint32_t index = 0;
    if (argCount < 6 || !LightIndex(args, &index))
        return;
    const float x = GetArgFloat(args, 1), y = GetArgFloat(args, 2), z = GetArgFloat(args, 3);
    const float range = GetArgFloat(args, 4);
    const uint32_t colour = GetArgWord(args, 5);
    LightSetting& light = g_LightSettings.lights[index];
    memset(light.direction, 0, sizeof light.direction);
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    // The range travels as the fourth component, which is how draw_light_get returns it without a
    // field of its own.
    light.position[3] = range;
    light.kind = 1;
    StoreColour(light.colour, colour);
    Light_DefinePoint(index, x, y, z, range, colour | 0xFF000000u);
}

void F_LightEnable(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    uint32_t index = 0;
    if (argCount < 2 || !LightIndex(args, &index))
        return;
    const bool on = GetArgBool(args, 1);
    // The script-side flag is a float, 1 or 0, whereas the shader table keeps a bool; both are set
    // from the same argument.
    g_LightSettings.lights[index].enabled = on ? 1.0f : 0.0f;
    Light_Enable(index, on);
}

void F_LightDefineAmbient(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The whole word is kept here, alpha byte included, so draw_light_get_ambient can hand back
    // what the script passed; the shader table takes only its three colour channels.
    g_LightSettings.ambient = GetArgWord(args, 0);
    Light_SetAmbient(g_LightSettings.ambient);
}

void F_LightGetAmbient(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, g_LightSettings.ambient);
}

// Returns seven numbers from the script-side copy: enabled, kind, four vector components and the
// packed colour. A wrong count or index reports an error and leaves the result unset here.
void F_LightGet(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount != 1) {
        ReportRuntimeError("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const uint32_t index = static_cast<uint32_t>(GetArgInt32(args, 0));
    if (index > 7) {
        ReportRuntimeError("draw_light_get() - light index out of range", false);
        return;
    }
    const LightSetting& light = g_LightSettings.lights[index];
    // Kind selects the vector that the last definition filled; the other one was zeroed by it.
    const float* xyzw = light.kind == 1 ? light.position : light.direction;
    uint32_t colour = 0;
    for (int c = 0; c < 4; ++c)
        colour |= static_cast<uint32_t>(static_cast<uint8_t>(light.colour[c] * 255.0f)) << (8 * c);
    const double values[7] = {
        light.enabled != 0.0f ? 1.0 : 0.0, static_cast<double>(light.kind), xyzw[0], xyzw[1], xyzw[2], xyzw[3],
        static_cast<double>(colour)};
    Result_SetNumberArray(result, values, 7);
}

void F_SetLighting(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // Keeps a copy as well as setting the render state, because F_GetLighting answers from the
    // copy.
    g_LightSettings.lighting = GetArgBool(args, 0);
    Graphics_SetLighting(g_LightSettings.lighting);
}

void F_GetLighting(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, g_LightSettings.lighting ? 1 : 0);
}

// ---- Mode and render-state shortcuts

template <bool On>
void F_Set3DMode(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The direction of the switch is fixed by the template argument in the table row; script
    // arguments are not looked at, and the result is 1 for both start and end.
    Draw_Set3DMode(On);
    Result_SetReal(result, 1);
}

// One wrapper serves the on/off render states: the setter is a template argument, so a new switch
// needs only a table row, provided its setter takes a single bool.
template <void (*Setter)(bool)>
void F_SetSwitch(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Setter(GetArgBool(args, 0));
}

void F_SetDepth(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Draw_SetDepth(GetArgFloat(args, 0));
}

void F_SetFog(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    // The colour is read as a real and rounded, halves to even under the default mode, then passes
    // through 64 bits. A value such as 4294967295, too large for a signed 32-bit integer, thus
    // keeps all its bits.
    const double colour = std::nearbyint(GetArgReal(args, 1));
    Graphics_SetFog(GetArgBool(args, 0), static_cast<uint32_t>(Trunc64(colour)), GetArgInt32(args, 2),
                    GetArgInt32(args, 3));
}

// ---- Projections, primitives and shapes

void F_SetProjection(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[9];
    // The array is used only when all nine floats could be read, so a short call leaves the
    // projection alone.
    if (GetArgFloats(argCount, args, 0, 9, v))
        Legacy_SetProjection(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

void F_SetProjectionExt(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[13];
    if (GetArgFloats(argCount, args, 0, 13, v))
        Legacy_SetProjectionExt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]);
}

// The orthographic and perspective forms take the same five floats and differ only in the function
// named by the table row.
template <void (*Projection)(float, float, float, float, float)>
void F_SetProjectionRect(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float v[5];
    if (GetArgFloats(argCount, args, 0, 5, v))
        Projection(v[0], v[1], v[2], v[3], v[4]);
}

void F_PrimitiveBegin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The -1 takes the place of the texture that F_PrimitiveBeginTexture passes, meaning none.
    if (argCount >= 1)
        D3DPrim_Begin(GetArgInt32(args, 0), -1);
}

void F_PrimitiveBeginTexture(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 2)
        D3DPrim_Begin(GetArgInt32(args, 0), GetArgPtrOrInt(args, 1));
}

void F_PrimitiveEnd(ScriptValue*, CInstance*, CInstance*, int, ScriptValue*)
{
    D3DPrim_End();
}

// The vertex forms: the floats before the colour, whether a colour and
// alpha follow, the floats after nothing.
enum VertexForm {
    // The order carries meaning. Odd values are the forms with colour, the value indexes
    // kFormFloats, and F_ModelVertex adds it to MODEL_VERTEX to get the item kind. Inserting or
    // moving an entry changes all three.
    V_PLAIN,
    V_COLOUR,
    V_TEXTURE,
    V_TEXTURE_COLOUR,
    V_NORMAL,
    V_NORMAL_COLOUR,
    V_NORMAL_TEXTURE,
    V_NORMAL_TEXTURE_COLOUR
};
// Indexed by VertexForm: three floats of position, two more for texture coordinates, three more
// for a normal, and eight with both.
constexpr int kFormFloats[] = {3, 3, 5, 5, 6, 6, 8, 8};
constexpr bool FormHasColour(int form)
{
    return form % 2 == 1;
}

// Reads a vertex form's arguments from `first` on into ten values in the
// model item order (floats, then colour and alpha).
bool ReadVertex(int form, int argCount, const ScriptValue* args, int first, double* values)
{
    const int floats = kFormFloats[form];
    const int needed = floats + (FormHasColour(form) ? 2 : 0);
    // V_TEXTURE_COLOUR needs 5 + 2 = 7 values, so an immediate vertex takes 7 arguments and a
    // model vertex, with first at 1, takes 8. Nothing is written to values when there are too few.
    if (argCount < first + needed)
        return false;
    for (int i = 0; i < floats; ++i)
        values[i] = GetArgFloat(args, first + i);
    if (FormHasColour(form)) {
        // A double holds any 32-bit integer exactly, so the colour can share the array with the
        // floats. One with its top bit set may be stored as a negative number.
        values[floats] = GetArgInt32(args, first + floats);
        values[floats + 1] = GetArgFloat(args, first + floats + 1);
    }
    return true;
}

template <int Form>
void F_Vertex(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    double v[10] = {};
    if (!ReadVertex(Form, argCount, args, 0, v))
        return;
    const auto f = [&](int i) { return static_cast<float>(v[i]); };
    // Goes through int32_t because converting a negative double straight to an unsigned type is
    // undefined; -1 becomes 0xFFFFFFFF this way.
    const auto c = [&](int i) { return static_cast<uint32_t>(static_cast<int32_t>(v[i])); };
    switch (Form) {
    case V_PLAIN:
        D3DPrim_Vertex(f(0), f(1), f(2));
        break;
    case V_COLOUR:
        D3DPrim_VertexColour(f(0), f(1), f(2), c(3), f(4));
        break;
    case V_TEXTURE:
        D3DPrim_VertexTexture(f(0), f(1), f(2), f(3), f(4));
        break;
    case V_TEXTURE_COLOUR:
        // Colour and alpha come straight after the form's floats, here at 5 and 6 behind three of
        // position and two of texture. The indices in the other cases follow kFormFloats in the
        // same way.
        D3DPrim_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), c(5), f(6));
        break;
    case V_NORMAL:
        D3DPrim_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5));
        break;
    case V_NORMAL_COLOUR:
        D3DPrim_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), c(6), f(7));
        break;
    case V_NORMAL_TEXTURE:
        D3DPrim_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
        break;
    // Stands for V_NORMAL_TEXTURE_COLOUR, the one form that fills all ten values.
    default:
        D3DPrim_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), c(8), f(9));
        break;
    }
}

enum ShapeForm { S_BLOCK, S_FLOOR, S_WALL, S_CYLINDER, S_CONE, S_ELLIPSOID };

template <int Shape>
void F_DrawShape(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The nine shared arguments are six coordinates, a texture and two more floats. Cylinder and
    // cone add a switch and a whole number, making 11; an ellipsoid adds only the whole number,
    // making 10.
    const int needed = Shape == S_CYLINDER || Shape == S_CONE ? 11 : Shape == S_ELLIPSOID ? 10 : 9;
    float p[6];
    if (argCount < needed || !GetArgFloats(argCount, args, 0, 6, p))
        return;
    // Read apart from the coordinates because it may be a pointer, whose bits a float could not
    // hold.
    const int64_t texture = GetArgPtrOrInt(args, 6);
    const float h = GetArgFloat(args, 7), v = GetArgFloat(args, 8);
    switch (Shape) {
    case S_BLOCK:
        D3DShape_Block(p[0], p[1], p[2], p[3], p[4], p[5], texture, h, v);
        break;
    case S_FLOOR:
        D3DShape_Floor(p[0], p[1], p[2], p[3], p[4], p[5], texture, h, v);
        break;
    case S_WALL:
        D3DShape_Wall(p[0], p[1], p[2], p[3], p[4], p[5], texture, h, v);
        break;
    case S_CYLINDER:
        D3DShape_Cylinder(p[0], p[1], p[2], p[3], p[4], p[5], texture, h, v, GetArgBool(args, 9) ? 1 : 0,
                          GetArgInt32(args, 10));
        break;
    case S_CONE:
        D3DShape_Cone(p[0], p[1], p[2], p[3], p[4], p[5], texture, h, v, GetArgBool(args, 9) ? 1 : 0,
                      GetArgInt32(args, 10));
        break;
    default:
        // Argument 9 is the whole number here, whereas for a cylinder or cone it is the switch and
        // the number follows at 10.
        D3DShape_Ellipsoid(p[0], p[1], p[2], p[3], p[4], p[5], texture, h, v, GetArgInt32(args, 9));
        break;
    }
}

// ---- Models

void F_ModelCreate(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    // The number returned is what scripts pass as argument 0 to the other model functions.
    Result_SetReal(result, Model3D_Create());
}

// Shared by the destroy and clear rows, which need nothing but the model number.
template <void (*Operation)(int32_t)>
void F_ModelOperation(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Operation(GetArgInt32(args, 0));
}

// The model's text from the save area, else from the game's own files;
// the result is whether a file was found and read as a model.
void F_ModelLoad(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const char* name = GetArgString(args, 1);
    if (name == nullptr || !(LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name))) {
        // A null name is printed as an empty string, because %s must not be given a null pointer.
        DebugConsole->Output("d3d_model_load - unable to find file %s\n", name != nullptr ? name : "");
        Result_SetReal(result, 0);
        return;
    }
    // The model loader gets the bare name rather than a location, as the test above only
    // established that the file exists in one of the two places.
    Result_SetReal(result, Model3D_LoadFile(GetArgInt32(args, 0), name) ? 1 : 0);
}

void F_ModelSave(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    size_t length = 0;
    char* text = Model3D_SaveText(GetArgInt32(args, 0), &length);
    // No text means nothing is written, so an existing save file of that name is left untouched by
    // this call.
    if (text == nullptr)
        return;
    LoadSave_WriteSaveFile(GetArgString(args, 1), text, length);
    // The text belongs to this function once Model3D_SaveText returns it, and is released only
    // after the write has used it.
    MemFree(text);
}

void F_ModelLoadBuffer(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    DebugConsole->Output("Calling d3d_model_load_buffer\n");
    if (argCount >= 2)
        Model3D_LoadBuffer(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

void F_ModelSaveBuffer(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 2)
        Model3D_SaveBuffer(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

void F_ModelDraw(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    float p[3];
    // The position is in arguments 1 to 3, behind the model number, and the texture is argument 4.
    // Recorded shapes carry no texture, so it is supplied here for the draw.
    if (argCount < 5 || !GetArgFloats(argCount, args, 1, 3, p))
        return;
    Model3D_Draw(GetArgInt32(args, 0), p[0], p[1], p[2], GetArgPtrOrInt(args, 4));
}

void F_ModelPrimitiveBegin(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // Item values are doubles, so the primitive kind is widened and passed as an array of one.
    const double kind = GetArgInt32(args, 1);
    Model3D_AddItem(GetArgInt32(args, 0), MODEL_PRIMITIVE_BEGIN, &kind, 1);
}

void F_ModelPrimitiveEnd(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        Model3D_AddItem(GetArgInt32(args, 0), MODEL_PRIMITIVE_END, nullptr, 0);
}

template <int Form>
void F_ModelVertex(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Zeroed because all ten values are handed over whatever the form: a plain vertex fills three
    // and leaves seven at 0.
    double v[10] = {};
    if (argCount < 1 || !ReadVertex(Form, argCount, args, 1, v))
        return;
    // Relies on the model item kinds for vertices following MODEL_VERTEX in the order of
    // VertexForm; V_NORMAL, for instance, is MODEL_VERTEX + 4.
    Model3D_AddItem(GetArgInt32(args, 0), MODEL_VERTEX + Form, v, 10);
}

template <int Kind>
void F_ModelShape(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Counts the values after the model number. A block has 8, one fewer than the 9 arguments of
    // its immediate form, because there is no texture among them.
    const int values = Kind == MODEL_CYLINDER || Kind == MODEL_CONE ? 10 : Kind == MODEL_ELLIPSOID ? 9 : 8;
    if (argCount < 1 + values)
        return;
    double v[10] = {};
    for (int i = 0; i < 8; ++i)
        v[i] = GetArgFloat(args, 1 + i);
    // The values beyond the eight floats sit one place lower than their arguments: argument 9 goes
    // to v[8] and argument 10 to v[9]. For an ellipsoid v[8] is the whole number and v[9] stays 0.
    if (Kind == MODEL_CYLINDER || Kind == MODEL_CONE) {
        v[8] = GetArgBool(args, 9) ? 1 : 0;
        v[9] = GetArgInt32(args, 10);
    } else if (Kind == MODEL_ELLIPSOID) {
        v[8] = GetArgInt32(args, 9);
    }
    Model3D_AddItem(GetArgInt32(args, 0), Kind, v, 10);
}

// The third column is the argument count and has to agree with the count tested in the wrapper;
// the model forms include the model number, so a plain vertex is 3 immediately and 4 in a model.
// The color and colour spellings share one wrapper.
const BuiltinRow kVersion1Entries[] = {
    {"d3d_start", F_Set3DMode<true>, 0, 1},
    {"d3d_end", F_Set3DMode<false>, 0, 1},
    {"d3d_set_perspective", F_SetSwitch<Graphics_SetPerspective>, 1, 1},
    {"d3d_set_hidden", F_SetSwitch<Graphics_SetZTestEnable>, 1, 1},
    {"d3d_set_depth", F_SetDepth, 1, 1},
    {"d3d_set_shading", F_SetSwitch<Graphics_SetShading>, 1, 1},
    {"d3d_set_fog", F_SetFog, 4, 1},
    {"d3d_set_culling", F_SetSwitch<Graphics_SetCulling>, 1, 1},
    {"d3d_set_zwriteenable", F_SetSwitch<Graphics_SetZWriteEnable>, 1, 1},
    {"d3d_primitive_begin", F_PrimitiveBegin, 1, 1},
    {"d3d_primitive_begin_texture", F_PrimitiveBeginTexture, 2, 1},
    {"d3d_primitive_end", F_PrimitiveEnd, 0, 1},
    {"d3d_vertex", F_Vertex<V_PLAIN>, 3, 1},
    {"d3d_vertex_color", F_Vertex<V_COLOUR>, 5, 1},
    {"d3d_vertex_colour", F_Vertex<V_COLOUR>, 5, 1},
    {"d3d_vertex_texture", F_Vertex<V_TEXTURE>, 5, 1},
    {"d3d_vertex_texture_color", F_Vertex<V_TEXTURE_COLOUR>, 7, 1},
    {"d3d_vertex_texture_colour", F_Vertex<V_TEXTURE_COLOUR>, 7, 1},
    {"d3d_vertex_normal", F_Vertex<V_NORMAL>, 6, 1},
    {"d3d_vertex_normal_color", F_Vertex<V_NORMAL_COLOUR>, 8, 1},
    {"d3d_vertex_normal_colour", F_Vertex<V_NORMAL_COLOUR>, 8, 1},
    {"d3d_vertex_normal_texture", F_Vertex<V_NORMAL_TEXTURE>, 8, 1},
    {"d3d_vertex_normal_texture_color", F_Vertex<V_NORMAL_TEXTURE_COLOUR>, 10, 1},
    {"d3d_vertex_normal_texture_colour", F_Vertex<V_NORMAL_TEXTURE_COLOUR>, 10, 1},
    {"d3d_draw_block", F_DrawShape<S_BLOCK>, 9, 1},
    {"d3d_draw_cylinder", F_DrawShape<S_CYLINDER>, 11, 1},
    {"d3d_draw_cone", F_DrawShape<S_CONE>, 11, 1},
    {"d3d_draw_ellipsoid", F_DrawShape<S_ELLIPSOID>, 10, 1},
    {"d3d_draw_wall", F_DrawShape<S_WALL>, 9, 1},
    {"d3d_draw_floor", F_DrawShape<S_FLOOR>, 9, 1},
    {"d3d_set_projection", F_SetProjection, 9, 1},
    {"d3d_set_projection_ext", F_SetProjectionExt, 13, 1},
    {"d3d_set_projection_ortho", F_SetProjectionRect<Legacy_SetProjectionOrtho>, 5, 1},
    {"d3d_set_projection_perspective", F_SetProjectionRect<Legacy_SetProjectionPerspective>, 5, 1},
    {"d3d_model_create", F_ModelCreate, 0, 1},
    {"d3d_model_destroy", F_ModelOperation<Model3D_Destroy>, 1, 1},
    {"d3d_model_clear", F_ModelOperation<Model3D_Clear>, 1, 1},
    {"d3d_model_load", F_ModelLoad, 2, 1},
    {"d3d_model_save", F_ModelSave, 2, 1},
    {"d3d_model_draw", F_ModelDraw, 5, 1},
    {"d3d_model_primitive_begin", F_ModelPrimitiveBegin, 2, 1},
    {"d3d_model_primitive_end", F_ModelPrimitiveEnd, 1, 1},
    {"d3d_model_vertex", F_ModelVertex<V_PLAIN>, 4, 1},
    {"d3d_model_vertex_color", F_ModelVertex<V_COLOUR>, 6, 1},
    {"d3d_model_vertex_colour", F_ModelVertex<V_COLOUR>, 6, 1},
    {"d3d_model_vertex_texture", F_ModelVertex<V_TEXTURE>, 6, 1},
    {"d3d_model_vertex_texture_color", F_ModelVertex<V_TEXTURE_COLOUR>, 8, 1},
    {"d3d_model_vertex_texture_colour", F_ModelVertex<V_TEXTURE_COLOUR>, 8, 1},
    {"d3d_model_vertex_normal", F_ModelVertex<V_NORMAL>, 7, 1},
    {"d3d_model_vertex_normal_color", F_ModelVertex<V_NORMAL_COLOUR>, 9, 1},
    {"d3d_model_vertex_normal_colour", F_ModelVertex<V_NORMAL_COLOUR>, 9, 1},
    {"d3d_model_vertex_normal_texture", F_ModelVertex<V_NORMAL_TEXTURE>, 9, 1},
    {"d3d_model_vertex_normal_texture_color", F_ModelVertex<V_NORMAL_TEXTURE_COLOUR>, 11, 1},
    {"d3d_model_vertex_normal_texture_colour", F_ModelVertex<V_NORMAL_TEXTURE_COLOUR>, 11, 1},
    {"d3d_model_block", F_ModelShape<MODEL_BLOCK>, 9, 1},
    {"d3d_model_cylinder", F_ModelShape<MODEL_CYLINDER>, 11, 1},
    {"d3d_model_cone", F_ModelShape<MODEL_CONE>, 11, 1},
    {"d3d_model_ellipsoid", F_ModelShape<MODEL_ELLIPSOID>, 10, 1},
    {"d3d_model_wall", F_ModelShape<MODEL_WALL>, 9, 1},
    {"d3d_model_floor", F_ModelShape<MODEL_FLOOR>, 9, 1},
    {"d3d_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"d3d_light_define_direction", F_LightDefineDirection, 5, 1},
    {"d3d_light_define_point", F_LightDefinePoint, 6, 1},
    {"d3d_light_enable", F_LightEnable, 2, 1},
    {"d3d_set_lighting", F_SetLighting, 1, 1},
};

// The lighting wrappers are the same ones under new names, plus three getters that version 1
// scripts do not have. A change to a shared wrapper therefore affects both runtimes.
const BuiltinRow kVersion2Entries[] = {
    {"draw_light_define_ambient", F_LightDefineAmbient, 1, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5, 1},
    {"draw_light_define_point", F_LightDefinePoint, 6, 1},
    {"draw_light_enable", F_LightEnable, 2, 1},
    {"draw_set_lighting", F_SetLighting, 1, 1},
    {"draw_light_get_ambient", F_LightGetAmbient, 0, 1},
    {"draw_light_get", F_LightGet, 1, 1},
    {"draw_get_lighting", F_GetLighting, 0, 1},
};

}  // namespace

void D3DFunctions_Register()
{
    // Exactly one table is registered, so the d3d_ names here are unknown to version 2 scripts and
    // the draw_ names to version 1 scripts.
    if (g_IsVersion2Runtime)
        BuiltinFunction_RegisterRows(kVersion2Entries);
    else
        BuiltinFunction_RegisterRows(kVersion1Entries);
}

void D3DFunctions_RegisterModelBuffers()
{
    static const BuiltinRow kRows[] = {
        {"d3d_model_load_buffer", F_ModelLoadBuffer, 2, 1},
        {"d3d_model_save_buffer", F_ModelSaveBuffer, 2, 1},
    };
    // These two rows are separate from the main version 1 table, so this function must be called
    // as well for the buffer forms to exist; under version 2 it does nothing.
    if (!g_IsVersion2Runtime)
        BuiltinFunction_RegisterRows(kRows);
}

void D3DFunctions_ResetLights()
{
    // All-zero entries read as disabled, kind 0 and black, so draw_light_get on a light not yet
    // defined gives seven zeros.
    memset(g_LightSettings.lights, 0, sizeof g_LightSettings.lights);
    // White with a full alpha byte, the value draw_light_get_ambient reports until a script sets
    // another.
    g_LightSettings.ambient = 0xFFFFFFFFu;
    g_LightSettings.lighting = false;
}
