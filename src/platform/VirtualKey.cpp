// The virtual-key table (see VirtualKey.h).
#include "platform/VirtualKey.h"

#include <cmath>
#include <cstring>

#include "draw/RenderFrame.h"
#include "platform/IO.h"
#include "vm/IBuffer.h"
#include "vm/MemoryManager.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

VirtualKey* s_table = nullptr;
uint32_t s_previousMask = 0;

constexpr int kTouchable = 32;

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
bool Write(IBuffer* buffer, int code, int32_t value)
{
    ScriptValue v;
    v.kind = KIND_NUMBER;
    v.flags = 0;
    v.real = value;
    return buffer->Write(code, &v) == 0;
}

bool Read(IBuffer* buffer, int code, int32_t* out)
{
    ScriptValue v;
    v.kind = KIND_UNDEFINED;
    v.flags = 0;
    // The buffer gives s16 and s32 values as integers, not numbers.
    const bool ok = buffer->Read(code, &v) == 0;
    *out = ok ? ValueToInt32(&v) : 0;
    ReleaseValue(&v);
    return ok;
}

} // namespace

void VirtualKey_AllocateTable()
{
    VirtualKey_FreeTable();
    s_table = static_cast<VirtualKey*>(MEM_ALLOC(sizeof(VirtualKey) * VIRTUAL_KEY_COUNT));
    if (s_table == nullptr)
        return;
    memset(s_table, 0, sizeof(VirtualKey) * VIRTUAL_KEY_COUNT);
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i)
        s_table[i].id = static_cast<int16_t>(i);
    s_previousMask = 0;
}

void VirtualKey_FreeTable()
{
    MemFree(s_table);
    s_table = nullptr;
    s_previousMask = 0;
}

VirtualKey* VirtualKey_Table()
{
    return s_table;
}

VirtualKey* VirtualKey_FindFree()
{
    if (s_table == nullptr)
        return nullptr;
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        if (s_table[i].flags == 0)
            return &s_table[i];
    }
    return nullptr;
}

void VirtualKey_Delete(int index)
{
    if (s_table != nullptr && index >= 0 && index < VIRTUAL_KEY_COUNT)
        s_table[index].flags = 0;
}

void VirtualKey_DeleteAll()
{
    if (s_table == nullptr)
        return;
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i)
        s_table[i].flags = 0;
}

void VirtualKey_Update()
{
    if (s_table == nullptr)
        return;
    // Window positions to GUI positions, as the last GUI pass drew them.
    const Matrix gui = Render_GetGUIInverse();
    const float* m = gui.m;
    uint32_t mask = 0;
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
            pointer.flags = 0;
            continue;
        }
        const auto gx = static_cast<int32_t>(gxf);
        const auto gy = static_cast<int32_t>(gyf);
        for (int i = 0; i < kTouchable; ++i) {
            const VirtualKey& key = s_table[i];
            if ((key.flags & VIRTUAL_KEY_IN_USE) == 0)
                continue;
            if (key.x <= gx && gx < key.right && key.y <= gy && gy < key.bottom)
                mask |= 1u << i;
        }
        pointer.flags = 0;
    }
    const uint32_t changed = mask ^ s_previousMask;
    for (int i = 0; i < kTouchable; ++i) {
        const VirtualKey& key = s_table[i];
        if ((key.flags & VIRTUAL_KEY_IN_USE) == 0)
            continue;
        const bool hit = (mask & (1u << i)) != 0;
        const bool moved = (changed & (1u << i)) != 0;
        if (key.key != 0) {
            if (key.key < 0 || key.key >= IO_KEY_COUNT)
                continue;
            SetFlag(hit, moved, &IO_Input.keyPressed[key.key], &IO_Input.keyDown[key.key],
                    &IO_Input.keyReleased[key.key]);
        } else if (key.button >= 1 && key.button <= IO_MOUSE_BUTTONS) {
            const int b = key.button - 1;
            SetFlag(hit, moved, &IO_Input.buttonPressed[0][b], &IO_Input.buttonDown[0][b],
                    &IO_Input.buttonReleased[0][b]);
        }
    }
    s_previousMask = mask;
}

void VirtualKey_SaveState(IBuffer* buffer)
{
    Write(buffer, BUFFER_S32, VIRTUAL_KEY_SECTION_TAG);
    Write(buffer, BUFFER_S32, VIRTUAL_KEY_COUNT);
    for (int i = 0; i < VIRTUAL_KEY_COUNT; ++i) {
        VirtualKey key = {};
        if (s_table != nullptr)
            key = s_table[i];
        else
            key.id = static_cast<int16_t>(i);
        Write(buffer, BUFFER_S16, key.flags);
        Write(buffer, BUFFER_S16, key.id);
        const int32_t fields[10] = {key.x, key.y, key.right, key.bottom, key.width,
                                    key.height, key.u, key.v, key.key, key.button};
        for (int32_t field : fields)
            Write(buffer, BUFFER_S32, field);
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
        loaded[i] = {static_cast<uint16_t>(flags), static_cast<int16_t>(i), fields[0], fields[1], fields[2],
                     fields[3],  fields[4], fields[5], fields[6], fields[7], fields[8], fields[9]};
    }
    for (int i = count; i < VIRTUAL_KEY_COUNT; ++i)
        loaded[i].id = static_cast<int16_t>(i);
    if (s_table == nullptr)
        VirtualKey_AllocateTable();
    if (s_table == nullptr)
        return false;
    memcpy(s_table, loaded, sizeof loaded);
    return true;
}
