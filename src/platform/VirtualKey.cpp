// The virtual-key table (see VirtualKey.h).
#include "platform/VirtualKey.h"

#include <bitset>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/Constants.h"
#include "draw/GuiSettings.h"
#include "draw/RenderFrame.h"
#include "io/IniFile.h"
#include "platform/IO.h"
#include "platform/WindowMapping.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "render/VertexBuilder.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptString.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

using TouchMask = std::bitset<VIRTUAL_KEY_COUNT>;

// Null until VirtualKey_AllocateTable succeeds, and the functions here check for that. The options
// file and the built-ins fill records, VirtualKey_Update turns presses inside them into flags in
// IO_Input, VirtualKey_DrawAll shows them, and the save and load functions carry them in saved
// games. A record is free exactly when its flags are 0.
VirtualKey* s_virtualKeyTable = nullptr;
// The records touched in the last update, one bit per index. Comparing it with the new mask is
// what tells a first touch from a held one.
TouchMask s_previousMask;
// The options file's texture name: kept, nothing draws with it.
char* s_textureName = nullptr;

// Turns one key's state into at most one flag: hit and moved is pressed, hit alone is down, moved
// alone is released, and neither writes nothing. It only ever writes 1, so keys that share a
// target, or real input already in the same entry, add up and do not cancel each other.
void SetFlag(bool hit, bool moved, uint8_t* pressed, uint8_t* down, uint8_t* released)
{
    if (hit && moved)
        *pressed = 1;
    if (hit && !moved)
        *down = 1;
    if (!hit && moved)
        *released = 1;
}

// Writes the number as the buffer's type code says (BUFFER_S32, BUFFER_S16).
bool VirtualKeyWrite(IBuffer* buffer, int code, int32_t value)
{
    ScriptValue v;
    v.kind = KIND_NUMBER;
    v.flags = 0;
    // The field is floating point; as a double holds every 32-bit integer exactly, nothing is lost
    // on the way.
    v.real = value;
    return buffer->Write(code, &v) == 0;
}

bool Read(IBuffer* buffer, int code, int32_t* out)
{
    ScriptValue v;
    // Gives ReleaseValue a defined kind to look at even when the read fails.
    v.kind = KIND_UNDEFINED;
    v.flags = 0;
    // The buffer gives s16 and s32 values as integers, not numbers.
    const bool ok = buffer->Read(code, &v) == 0;
    *out = ok ? ValueToInt32(&v) : 0;
    // Released only after the number has been taken out, on both the success and the failure path.
    ReleaseValue(&v);
    return ok;
}

}  // namespace

void VirtualKey_AllocateTable()
{
    if (s_virtualKeyTable != nullptr)
        return;
    s_virtualKeyTable = static_cast<VirtualKey*>(MEM_ALLOC(sizeof(VirtualKey) * VIRTUAL_KEY_COUNT));
    // A failed allocation leaves the pointer null, and the other functions then act as if there
    // were no keys.
    if (s_virtualKeyTable == nullptr)
        return;
    // Zero flags mark every record as free.
    memset(s_virtualKeyTable, 0, sizeof(VirtualKey) * VIRTUAL_KEY_COUNT);
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i)
        s_virtualKeyTable[i].id = static_cast<int16_t>(i);
    // Old touch bits would otherwise count as keys of the new table that were just let go.
    s_previousMask.reset();
}

void VirtualKey_FreeTable()
{
    MemFree(s_virtualKeyTable);
    // Cleared so that VirtualKey_AllocateTable can make a new table later instead of returning
    // early.
    s_virtualKeyTable = nullptr;
    s_previousMask.reset();
    MemFree(s_textureName);
    s_textureName = nullptr;
}

VirtualKey* VirtualKey_Table()
{
    return s_virtualKeyTable;
}

// Does not reserve the record. Until the caller sets its flags, the next search returns the same
// one.
VirtualKey* VirtualKey_FindFree()
{
    if (s_virtualKeyTable == nullptr)
        return nullptr;
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        if (s_virtualKeyTable[i].flags == 0)
            return &s_virtualKeyTable[i];
    }
    return nullptr;
}

// Clearing the flags is all that frees a record; its rectangle and key stay in memory until it is
// filled again.
void VirtualKey_Delete(int index)
{
    if (s_virtualKeyTable != nullptr && index >= 0 && index < VIRTUAL_KEY_COUNT)
        s_virtualKeyTable[index].flags = 0;
}

void VirtualKey_DeleteAll()
{
    if (s_virtualKeyTable == nullptr)
        return;
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i)
        s_virtualKeyTable[i].flags = 0;
}

void VirtualKey_Update()
{
    if (s_virtualKeyTable == nullptr)
        return;
    // Window positions to GUI positions, as the last GUI pass drew them.
    const Matrix gui = Render_GetGUIInverse();
    // The translation sits in elements 12 and 13. With a GUI half the window's size, m[0] is 0.5
    // and m[12] is 0, so a window x of 200 becomes 100.
    const float* m = gui.m;
    TouchMask mask;
    for (PointerRecord& pointer : IO_PointerFrame) {
        if ((pointer.flags & POINTER_PRESSED) == 0)
            continue;
        const float x = static_cast<float>(pointer.x);
        const float y = static_cast<float>(pointer.y);
        const float gxf = m[0] * x + m[4] * y + m[12];
        const float gyf = m[1] * x + m[5] * y + m[13];
        // Truncated toward zero; a transform that leaves the int range
        // touches nothing.
        if (!(std::fabs(gxf) < 2.0e9f) || !(std::fabs(gyf) < 2.0e9f)) {
            // The negated comparisons above also catch NaN, which would make the integer
            // conversion undefined. The press is used up here just as on the normal path.
            pointer.flags = 0;
            continue;
        }
        // Truncation moves values just below zero up to it: -0.4 becomes 0 and still touches a key
        // whose x is 0.
        const auto gx = static_cast<int32_t>(gxf);
        const auto gy = static_cast<int32_t>(gyf);
        for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
            const VirtualKey& key = s_virtualKeyTable[i];
            if ((key.flags & VIRTUAL_KEY_IN_USE) == 0)
                continue;
            // With x 10 and width 20, right is 30 and the positions 10 to 29 hit. The loop does
            // not stop at a match, so overlapping keys are all touched by one pointer.
            if (key.x <= gx && gx < key.right && key.y <= gy && gy < key.bottom)
                mask.set(i);
        }
        // The press is consumed once all keys have been tested; it has to be set again in the
        // table to count in a later step.
        pointer.flags = 0;
    }
    // A bit is set where the state differs: touched now but not before, or before but not now.
    const TouchMask changed = mask ^ s_previousMask;
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        const VirtualKey& key = s_virtualKeyTable[i];
        if ((key.flags & VIRTUAL_KEY_IN_USE) == 0)
            continue;
        const bool hit = mask.test(i);
        const bool moved = changed.test(i);
        // A key code takes precedence: the button is looked at only when key is 0.
        if (key.key != 0) {
            // The add built-in stores any number a script gives, so the range is checked here
            // before it indexes the input arrays.
            if (key.key < 0 || key.key >= IO_KEY_COUNT)
                continue;
            SetFlag(hit, moved, &IO_Input.keyPressed[key.key], &IO_Input.keyDown[key.key],
                    &IO_Input.keyReleased[key.key]);
        } else if (key.button >= 1 && key.button <= IO_MOUSE_BUTTONS) {
            // Buttons count from 1 in the record and from 0 in the arrays.
            const int b = key.button - 1;
            SetFlag(hit, moved, &IO_Input.buttonPressed[0][b], &IO_Input.buttonDown[0][b],
                    &IO_Input.buttonReleased[0][b]);
        }
    }
    // Stored only after the loop, which still needs the difference from the previous step.
    s_previousMask = mask;
}

namespace {

// A constant's value, truncated, low 8 bits; 0 when there is no such
// constant.
int32_t ConstantByte(const char* name)
{
    const ScriptValue* value = Constant_Find(name);
    if (value == nullptr)
        return 0;
    // Keeps the result within 0 to 255: a constant of 269 gives 13.
    return ValueToInt32(value) & 0xFF;
}

int32_t KeyFromText(const char* text)
{
    // Tested before the single-character case, which would turn a "VK_" name into the code of its
    // V, 86.
    if (strncmp(text, "VK_", 3) == 0)
        return ConstantByte(text);
    // With 0 the record drives its mouse button. The cast is needed because isspace is undefined
    // for negative char values.
    if (strncmp(text, "MB_", 3) == 0 || text[0] == '\0' || isspace(static_cast<unsigned char>(text[0])))
        return 0;
    // Only the first character counts, so "A" and "Apple" both give 65.
    return static_cast<unsigned char>(text[0]);
}

// A number key, truncated toward zero; 0 when absent or not a number.
int32_t VirtualKeyReadNumber(const IniFile* file, const char* section, const char* key)
{
    const char* text = IniFile_ReadString(file, section, key, nullptr);
    if (text == nullptr)
        return 0;
    // Text that does not begin with a number gives 0 here, and trailing text is ignored: "12.9px"
    // becomes 12.9 and then 12.
    const double value = strtod(text, nullptr);
    // Written as a negated test so that NaN fails it too; the conversion below is undefined for
    // values outside the int range.
    if (!(std::fabs(value) < 2147483648.0))
        return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

void IO_LoadVirtualButtons(const IniFile* file)
{
    if (file == nullptr)
        return;
    // The data file is read before the input layer starts.
    VirtualKey_AllocateTable();
    // A missing or negative count means that the loop below does not run.
    const int32_t count = VirtualKeyReadNumber(file, "IO_VIRTUAL_BUTTONS", "NUM_BUTTONS");
    if (const char* texture = IniFile_ReadString(file, "IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr)) {
        // Frees the name of an earlier load before it is replaced.
        MemFree(s_textureName);
        s_textureName = VM_StrDup(texture);
    }
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey* key = VirtualKey_FindFree();
        // Surplus buttons are skipped; a table that is full stays full.
        if (key == nullptr)
            break;
        char section[32];
        // The section number follows the loop, not the record: with records 0 and 1 already taken,
        // IO_BUTTON_0 fills record 2.
        snprintf(section, sizeof section, "IO_BUTTON_%d", static_cast<int>(i));
        key->x = VirtualKeyReadNumber(file, section, "X");
        key->y = VirtualKeyReadNumber(file, section, "Y");
        key->width = VirtualKeyReadNumber(file, section, "W");
        key->height = VirtualKeyReadNumber(file, section, "H");
        key->u = VirtualKeyReadNumber(file, section, "U");
        key->v = VirtualKeyReadNumber(file, section, "V");
        // The update and the drawing read right and bottom, not width and height, so these must be
        // set whenever the rectangle is.
        key->right = key->x + key->width;
        key->bottom = key->y + key->height;
        const char* keyText = IniFile_ReadString(file, section, "KEY", nullptr);
        key->key = keyText != nullptr ? KeyFromText(keyText) : 0;
        const char* buttonText = IniFile_ReadString(file, section, "BUTTON", nullptr);
        // A name without the "MB_" prefix gives 0, which together with a key of 0 makes a button
        // that drives nothing.
        key->button = buttonText != nullptr && strncmp(buttonText, "MB_", 3) == 0 ? ConstantByte(buttonText) : 0;
        // This claims the record; without it the next pass would find and overwrite the same one.
        key->flags = VIRTUAL_KEY_IN_USE;
    }
}

void VirtualKey_DrawAll()
{
    if (s_virtualKeyTable == nullptr)
        return;
    // Counted first because the vertices are allocated in one block. The drawing loop must use the
    // same test, or it would write more or fewer than were reserved.
    int visible = 0;
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        if ((s_virtualKeyTable[i].flags & VIRTUAL_KEY_VISIBLE) != 0)
            ++visible;
    }
    if (visible == 0)
        return;
    int bbw = 0;
    int bbh = 0;
    Graphics_GetBackbufferSize(&bbw, &bbh);
    // A GUI size of -1 stands for the back buffer's own size, chosen separately for width and
    // height.
    const float guiWidth = static_cast<float>(g_GUISettings.width != -1 ? g_GUISettings.width : bbw);
    const float guiHeight = static_cast<float>(g_GUISettings.height != -1 ? g_GUISettings.height : bbh);
    // Both GUI sizes are divisors below.
    if (bbw <= 0 || bbh <= 0 || guiWidth == 0.0f || guiHeight == 0.0f)
        return;

    // An overlay over the back buffer, top-left origin, states put back after.
    Graphics_FlushBatch();
    GPUState_Push();
    Graphics_SetCulling(false);
    Graphics_SetZTestEnable(false);
    Graphics_SetAlphaTestEnable(false);
    // The matrices and the viewport are saved by hand and put back one by one before the state is
    // popped.
    const Matrix savedView = Graphics_GetMatrix(MATRIX_VIEW);
    const Matrix savedProjection = Graphics_GetMatrix(MATRIX_PROJECTION);
    const Matrix savedWorld = Graphics_GetMatrix(MATRIX_WORLD);
    const ViewRect savedViewport = Graphics_GetViewport();
    Graphics_SetViewport(0, 0, bbw, bbh);
    // The negative height makes y grow downwards. The view below moves the centre to the origin:
    // on a 1280 by 720 buffer, corner (0, 0) goes to (-640, -360), the top left.
    Graphics_SetMatrix(MATRIX_PROJECTION, Matrix_Ortho(static_cast<float>(bbw), -static_cast<float>(bbh), 0.0f, 1.0f));
    Graphics_SetMatrix(MATRIX_VIEW,
                       Matrix_Translation(-static_cast<float>(bbw) * 0.5f, -static_cast<float>(bbh) * 0.5f, 0.0f));
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());

    const WindowRect out = Window_GetOutputRect();
    const float ox = static_cast<float>(out.left);
    const float oy = static_cast<float>(out.top);
    // Takes the margin on the far side to be as wide as the near one. With a buffer 1280 wide and
    // left at 160, the span is 960, and x 80 in a GUI 320 wide lands at 80 / 320 * 960 + 160 =
    // 400.
    const float spanX = static_cast<float>(bbw) - 2.0f * ox;
    const float spanY = static_cast<float>(bbh) - 2.0f * oy;
    auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, GPUTexture_GetWhiteFallback(),
                                                                 VERTEX_FORMAT_TEXTURED, visible * 6));
    // When no vertices are given, drawing is skipped but the states below are still restored.
    if (v != nullptr) {
        for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
            const VirtualKey& key = s_virtualKeyTable[i];
            if ((key.flags & VIRTUAL_KEY_VISIBLE) == 0)
                continue;
            const float left = static_cast<float>(key.x) / guiWidth * spanX + ox;
            const float right = static_cast<float>(key.right) / guiWidth * spanX + ox;
            const float top = static_cast<float>(key.y) / guiHeight * spanY + oy;
            const float bottom = static_cast<float>(key.bottom) / guiHeight * spanY + oy;
            // Two triangles that share the diagonal from top left to bottom right.
            const float corners[6][2] = {{left, top},     {right, top},   {right, bottom},
                                         {right, bottom}, {left, bottom}, {left, top}};
            for (const auto& corner : corners)
                *v++ = Vertex24{0.0f, 0.0f, 0xFFFFFFFFu, corner[0], corner[1], 0.5f};
        }
    }
    // Has to come before the restoring, or the queued vertices would be drawn with the game's
    // matrices and viewport.
    Graphics_FlushBatch();
    Graphics_SetMatrix(MATRIX_WORLD, savedWorld);
    Graphics_SetMatrix(MATRIX_VIEW, savedView);
    Graphics_SetMatrix(MATRIX_PROJECTION, savedProjection);
    Graphics_SetViewport(savedViewport.x, savedViewport.y, savedViewport.width, savedViewport.height);
    GPUState_Pop();
}

void VirtualKey_SaveState(IBuffer* buffer)
{
    VirtualKeyWrite(buffer, BUFFER_S32, VIRTUAL_KEY_SECTION_TAG);
    VirtualKeyWrite(buffer, BUFFER_S32, VIRTUAL_KEY_COUNT);
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        // Without a table, free records are written, so the section keeps the same length: the
        // tag, the count and 128 times 12 values.
        VirtualKey key = {};
        if (s_virtualKeyTable != nullptr)
            key = s_virtualKeyTable[i];
        else
            key.id = static_cast<int16_t>(i);
        VirtualKeyWrite(buffer, BUFFER_S16, key.flags);
        VirtualKeyWrite(buffer, BUFFER_S16, key.id);
        // The order is that of the struct, with right and bottom ahead of width and height.
        // VirtualKey_LoadState fills its records by position, so the two must change together.
        const int32_t fields[10] = {key.x,      key.y, key.right, key.bottom, key.width,
                                    key.height, key.u, key.v,     key.key,    key.button};
        for (int32_t field : fields)
            VirtualKeyWrite(buffer, BUFFER_S32, field);
    }
}

bool VirtualKey_LoadState(IBuffer* buffer)
{
    int32_t tag = 0;
    if (!Read(buffer, BUFFER_S32, &tag) || tag != VIRTUAL_KEY_SECTION_TAG)
        return false;
    int32_t count = 0;
    if (!Read(buffer, BUFFER_S32, &count) || count < 0 || count > VIRTUAL_KEY_COUNT)
        return false;
    // Records are gathered in this local copy, so a section that ends early returns before the
    // live table is touched.
    VirtualKey loaded[VIRTUAL_KEY_COUNT] = {};
    for (int i = 0; i < count; ++i) {
        int32_t flags = 0;
        int32_t id = 0;
        int32_t fields[10];
        if (!Read(buffer, BUFFER_S16, &flags) || !Read(buffer, BUFFER_S16, &id))
            return false;
        for (int32_t& field : fields) {
            if (!Read(buffer, BUFFER_S32, &field))
                return false;
        }
        // The saved id is read only to move past it; the index takes its place, because the
        // built-ins delete by id and derive handles from it.
        loaded[i] = {static_cast<uint16_t>(flags),
                     static_cast<int16_t>(i),
                     fields[0],
                     fields[1],
                     fields[2],
                     fields[3],
                     fields[4],
                     fields[5],
                     fields[6],
                     fields[7],
                     fields[8],
                     fields[9]};
    }
    // With a saved count of 100, records 100 to 127 stay zeroed, thus free, and only need their
    // ids.
    for (int i = count; i < VIRTUAL_KEY_COUNT; ++i)
        loaded[i].id = static_cast<int16_t>(i);
    if (s_virtualKeyTable == nullptr)
        VirtualKey_AllocateTable();
    if (s_virtualKeyTable == nullptr)
        return false;
    // Replaces the whole table at once; the local array and the table both hold VIRTUAL_KEY_COUNT
    // records.
    memcpy(s_virtualKeyTable, loaded, sizeof loaded);
    return true;
}
