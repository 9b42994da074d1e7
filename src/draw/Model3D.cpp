// Stored legacy 3D models (see Model3D.h).
#include "draw/Model3D.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "buffer/Buffer.h"
#include "buffer/BufferTable.h"
#include "io/CStream.h"
#include "render/D3DPrim.h"
#include "render/D3DShape.h"
#include "render/DrawState.h"
#include "render/GraphicsRecorder.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/MemoryManager.h"
#include "vm/TextBuffer.h"
#include "vm/ValueConvert.h"

namespace {

// This number is the first line of both saved forms. Model3D_LoadText compares that line with the
// literal text "100", so the two belong together.
constexpr int kModelVersion = 100;

// The items are the model itself; the recordings are a doubly linked cache of it as drawn, one per
// texture argument. An all-zero struct is a valid empty model, which Model3D_Create relies on.
struct CModel3D {
    ModelItem* items;
    int32_t count;
    int32_t capacity;
    GraphicsRecorder* first;
    GraphicsRecorder* last;
    int32_t recordings;
};

// A model's index is its position in this table. Slots below s_used hold a model or null after a
// destroy; those from s_used up to s_capacity are allocated but not yet set.
CModel3D** s_models = nullptr;
int32_t s_used = 0;
int32_t s_capacity = 0;

// Gives null both for an index out of range and for a destroyed model, so callers need a single
// test.
CModel3D* Find(int32_t index)
{
    return index >= 0 && index < s_used ? s_models[index] : nullptr;
}

void DropRecordings(CModel3D* model)
{
    while (model->first != nullptr) {
        // The link is read before the recorder is freed, since it lives inside the recorder.
        GraphicsRecorder* next = model->first->next;
        GraphicsRecorder_Free(model->first);
        model->first = next;
    }
    model->last = nullptr;
    model->recordings = 0;
}

// Empties the model but keeps its struct, so the index stays in use. The recordings go too, as
// they show items that no longer exist.
void ClearModel(CModel3D* model)
{
    MemFree(model->items);
    model->items = nullptr;
    model->count = model->capacity = 0;
    DropRecordings(model);
}

// Where a neighbour is missing, the model's own first or last pointer is updated instead. Removing
// the sole recording therefore leaves both null.
void Unlink(CModel3D* model, GraphicsRecorder* recorder)
{
    (recorder->previous != nullptr ? recorder->previous->next : model->first) = recorder->next;
    (recorder->next != nullptr ? recorder->next->previous : model->last) = recorder->previous;
    --model->recordings;
    GraphicsRecorder_Free(recorder);
}

// Whether the item's vertices take the draw colour.
bool TakesDrawColour(int32_t kind)
{
    // These kinds are replayed through calls that pass no colour of their own. Model3D_Draw uses
    // the answer to decide whether a recording must follow changes of the draw colour.
    switch (kind) {
    case MODEL_VERTEX:
    case MODEL_VERTEX_TEXTURE:
    case MODEL_VERTEX_NORMAL:
    case MODEL_VERTEX_NORMAL_TEXTURE:
    case MODEL_BLOCK:
    case MODEL_CYLINDER:
    case MODEL_CONE:
    case MODEL_ELLIPSOID:
    case MODEL_WALL:
    case MODEL_FLOOR:
        return true;
    default:
        return false;
    }
}

// The values of a kind that hold integers.
bool IsIntegerField(int32_t kind, int field)
{
    // Model3D_AddItem writes, and Model3D_ItemValue reads, the member this test selects. A kind
    // added here must match the fields that Replay fetches with whole or colour.
    switch (kind) {
    case MODEL_VERTEX_COLOUR:
        return field == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        return field == 5;
    case MODEL_VERTEX_NORMAL_COLOUR:
        return field == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        return field == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE:
        return field == 8 || field == 9;
    case MODEL_ELLIPSOID:
        return field == 8;
    default:
        return false;
    }
}

// Issues the drawing call that an item stands for. The texture comes from the draw and is not
// stored in the item, so one model can be drawn with different textures.
void Replay(const ModelItem& item, int64_t texture)
{
    float f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = static_cast<float>(Model3D_ItemValue(item, i));
    // Integers bypass the float array because a float cannot hold every 32-bit value: 16777217
    // would become 16777216 and shift a colour.
    const auto whole = [&](int i) { return static_cast<int32_t>(Model3D_ItemValue(item, i)); };
    const auto colour = [&](int i) { return static_cast<uint32_t>(whole(i)); };
    switch (item.kind) {
    case MODEL_PRIMITIVE_BEGIN:
        // The primitive kind is stored as a real, because IsIntegerField does not list it, and is
        // truncated to an integer here.
        D3DPrim_Begin(whole(0), texture);
        break;
    case MODEL_PRIMITIVE_END:
        D3DPrim_End();
        break;
    case MODEL_VERTEX:
        D3DPrim_Vertex(f[0], f[1], f[2]);
        break;
    case MODEL_VERTEX_COLOUR:
        D3DPrim_VertexColour(f[0], f[1], f[2], colour(3), f[4]);
        break;
    case MODEL_VERTEX_TEXTURE:
        D3DPrim_VertexTexture(f[0], f[1], f[2], f[3], f[4]);
        break;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        D3DPrim_VertexTextureColour(f[0], f[1], f[2], f[3], f[4], colour(5), f[6]);
        break;
    case MODEL_VERTEX_NORMAL:
        D3DPrim_VertexNormal(f[0], f[1], f[2], f[3], f[4], f[5]);
        break;
    case MODEL_VERTEX_NORMAL_COLOUR:
        D3DPrim_VertexNormalColour(f[0], f[1], f[2], f[3], f[4], f[5], colour(6), f[7]);
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE:
        D3DPrim_VertexNormalTexture(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
        break;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        D3DPrim_VertexNormalTextureColour(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], colour(8), f[9]);
        break;
    case MODEL_BLOCK:
        D3DShape_Block(f[0], f[1], f[2], f[3], f[4], f[5], texture, f[6], f[7]);
        break;
    case MODEL_CYLINDER:
        D3DShape_Cylinder(f[0], f[1], f[2], f[3], f[4], f[5], texture, f[6], f[7], whole(8), whole(9));
        break;
    case MODEL_CONE:
        D3DShape_Cone(f[0], f[1], f[2], f[3], f[4], f[5], texture, f[6], f[7], whole(8), whole(9));
        break;
    case MODEL_ELLIPSOID:
        D3DShape_Ellipsoid(f[0], f[1], f[2], f[3], f[4], f[5], texture, f[6], f[7], whole(8));
        break;
    case MODEL_WALL:
        D3DShape_Wall(f[0], f[1], f[2], f[3], f[4], f[5], texture, f[6], f[7]);
        break;
    case MODEL_FLOOR:
        D3DShape_Floor(f[0], f[1], f[2], f[3], f[4], f[5], texture, f[6], f[7]);
        break;
    // A loaded text may carry a kind that is not listed; such an item is kept and counted but
    // draws nothing.
    default:
        break;
    }
}

// The GPU texture a texture argument stands for now; null for none.
GPUTexture* GpuTextureOf(int64_t texture)
{
    const TextureRef ref = TextureHandle_Resolve(texture);
    return ref.kind == TEXTURE_HANDLE_ID || ref.kind == TEXTURE_HANDLE_PAGE ? Texture_GetGPUTexture(ref.id) : nullptr;
}

// A recording is still good unless the texture id it names now holds
// another GPU texture or none.
bool StillValid(const GraphicsRecorder* recorder, int64_t texture)
{
    const TextureRef ref = TextureHandle_Resolve(texture);
    // Only a plain texture id is checked against the table again; for other kinds of handle the
    // recording is kept.
    if (ref.kind != TEXTURE_HANDLE_ID)
        return true;
    return Texture_GetGPUTexture(ref.id) == recorder->gpuTexture;
}

// The next line of the text: runs of NUL, CR and LF separate lines.
bool ReadLine(const char* text, size_t length, size_t* at, char* out, size_t size)
{
    // Skipping whole runs makes blank lines vanish and CR LF count as one break: "100", CR LF, CR
    // LF, "2" reads as two lines.
    while (*at < length && (text[*at] == '\0' || text[*at] == '\n' || text[*at] == '\r'))
        ++*at;
    if (*at >= length)
        return false;
    size_t n = 0;
    while (*at < length && text[*at] != '\0' && text[*at] != '\n' && text[*at] != '\r') {
        // An overlong line is cut to size - 1 characters, leaving room for the terminator. Its
        // remainder is still consumed, so the next call starts on a new line.
        if (n + 1 < size)
            out[n++] = text[*at];
        ++*at;
    }
    out[n] = '\0';
    return true;
}

}  // namespace

double Model3D_ItemValue(const ModelItem& item, int field)
{
    // Field numbers outside 0 to 9 give 0.0 instead of reading past the item's values.
    if (field < 0 || field >= 10)
        return 0.0;
    if (IsIntegerField(item.kind, field))
        return item.values[field].whole;
    return item.values[field].real;
}

int32_t Model3D_Create()
{
    int32_t slot = 0;
    // The lowest free slot is reused. With models 0, 1 and 2 and model 1 destroyed, the next
    // create returns 1 again, so an index kept after a destroy can come to name another model.
    while (slot < s_used && s_models[slot] != nullptr)
        ++slot;
    if (slot == s_used) {
        if (s_used == s_capacity) {
            // The added slots hold no defined value, which is harmless because lookups stop at
            // s_used and the slot taken is set below.
            s_capacity += 16;
            MemReallocPtr(s_models, sizeof(CModel3D*) * static_cast<size_t>(s_capacity), __FILE__, __LINE__);
        }
        ++s_used;
    }
    s_models[slot] = static_cast<CModel3D*>(MEM_ALLOC_CLEAR(sizeof(CModel3D)));
    return slot;
}

void Model3D_Destroy(int32_t index)
{
    CModel3D* model = Find(index);
    if (model == nullptr)
        return;
    ClearModel(model);
    MemFree(model);
    // The null both marks the slot for reuse and makes later lookups of this index fail. s_used
    // does not shrink, so other indexes keep their meaning.
    s_models[index] = nullptr;
}

void Model3D_Clear(int32_t index)
{
    if (CModel3D* model = Find(index))
        ClearModel(model);
}

void Model3D_AddItem(int32_t index, int32_t kind, const double* values, int count)
{
    CModel3D* model = Find(index);
    if (model == nullptr)
        return;
    // Room goes from 32 to 64 to 128 and so on. Growing may move the array, which ends the life of
    // pointers handed out by Model3D_Item.
    if (model->count == model->capacity) {
        model->capacity = model->count == 0 ? 32 : model->count * 2;
        MemReallocPtr(model->items, sizeof(ModelItem) * static_cast<size_t>(model->capacity), __FILE__, __LINE__);
    }
    ModelItem& item = model->items[model->count++];
    // Values that the caller does not supply stay zero, so saving, which writes ten fields for an
    // item, has defined numbers to write.
    item = ModelItem{kind, {}};
    for (int i = 0; i < count && i < 10; ++i) {
        // Integers are truncated to 64 bits before being cut to 32, so a colour above 2147483647
        // does not overflow in the conversion from double.
        if (IsIntegerField(kind, i))
            item.values[i].whole = Low32(Trunc64(values[i]));
        else
            item.values[i].real = static_cast<float>(values[i]);
    }
    // What was recorded no longer shows every item.
    DropRecordings(model);
}

void Model3D_Draw(int32_t index, float x, float y, float z, int64_t texture)
{
    CModel3D* model = Find(index);
    if (model == nullptr)
        return;
    GraphicsRecorder* recorder = model->first;
    // Recordings are matched on the texture argument exactly as passed, not on the GPU texture
    // behind it.
    while (recorder != nullptr && recorder->texture != texture)
        recorder = recorder->next;
    // A stale recording is removed here and the branch below makes a new one in the same call, so
    // the draw is not skipped.
    if (recorder != nullptr && !StillValid(recorder, texture)) {
        Unlink(model, recorder);
        recorder = nullptr;
    }
    // The lowest bit is dropped before both comparing and recording, so colours that differ only
    // there share a recording: 0xFFFFFF and 0xFFFFFE are the same here.
    const uint32_t drawColour = Draw_GetColour() & ~1u;
    if (recorder != nullptr) {
        // A recording that took nothing from the draw colour is left alone; otherwise a change of
        // colour recolours it without replaying the items.
        if (recorder->colour != RECORDER_NO_DRAW_COLOUR && recorder->colour != drawColour)
            GraphicsRecorder_Recolour(recorder, drawColour);
    } else {
        recorder = GraphicsRecorder_New(drawColour, texture, GpuTextureOf(texture));
        recorder->previous = model->last;
        (model->last != nullptr ? model->last->next : model->first) = recorder;
        model->last = recorder;
        ++model->recordings;
        // The recorder must be current while the items are replayed, and must be released before
        // the draw below so that later drawing does not go into it.
        GraphicsRecorder_SetCurrent(recorder);
        bool drawColourUsed = false;
        for (int32_t i = 0; i < model->count; ++i) {
            Replay(model->items[i], texture);
            drawColourUsed = drawColourUsed || TakesDrawColour(model->items[i].kind);
        }
        GraphicsRecorder_SetCurrent(nullptr);
        // Marks the recording as independent of the draw colour, which lets later draws skip the
        // recolouring.
        if (!drawColourUsed)
            recorder->colour = RECORDER_NO_DRAW_COLOUR;
    }
    // The position is passed only at this point, so one recording serves the model wherever it is
    // drawn.
    GraphicsRecorder_Draw(recorder, x, y, z);
}

char* Model3D_SaveText(int32_t index, size_t* length)
{
    const CModel3D* model = Find(index);
    if (model == nullptr)
        return nullptr;
    TextBuffer text;
    text.AppendFormat("%d\n%d\n", kModelVersion, model->count);
    for (int32_t i = 0; i < model->count; ++i) {
        const ModelItem& item = model->items[i];
        text.AppendFormat("%d", item.kind);
        // Ten fields are written whatever the kind, because the loader insists on a kind and ten
        // values per line.
        for (int field = 0; field < 10; ++field)
            text.AppendFormat(" %10.4f", Model3D_ItemValue(item, field));
        text.AppendFormat("\n");
    }
    *length = static_cast<size_t>(text.Length());
    // The extra byte holds the terminator, which the reported length leaves out. The copy outlives
    // the local text buffer and passes to the caller.
    char* copy = static_cast<char*>(MEM_ALLOC(*length + 1));
    memcpy(copy, text.Text(), *length + 1);
    return copy;
}

bool Model3D_LoadText(int32_t index, const char* text, size_t length)
{
    CModel3D* model = Find(index);
    if (model == nullptr)
        return false;
    // The old contents go before the text is checked, so a failed load leaves an empty model and
    // not the former one.
    ClearModel(model);
    size_t at = 0;
    char line[1024];
    if (!ReadLine(text, length, &at, line, sizeof line) || strcmp(line, "100") != 0)
        return false;
    // A missing or non-numeric count reads as 0, which gives an empty model and still succeeds.
    const int32_t count = ReadLine(text, length, &at, line, sizeof line) ? atoi(line) : 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        double v[10];
        // Eleven conversions are the kind and its ten values; further text on the line is ignored.
        // A short or malformed line also discards the items already added, so no partial model
        // remains.
        if (!ReadLine(text, length, &at, line, sizeof line) ||
            sscanf(line, "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &kind, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                   &v[6], &v[7], &v[8], &v[9]) != 11) {
            ClearModel(model);
            return false;
        }
        // Going through Model3D_AddItem turns text such as "8.0000" back into an integer for the
        // fields that hold one.
        Model3D_AddItem(index, kind, v, 10);
    }
    return true;
}

bool Model3D_LoadFile(int32_t index, const char* name)
{
    // The model is looked up first, so no file is read for an index that names none.
    if (Find(index) == nullptr)
        return false;
    CStream file;
    file.LoadFile(name, 0);
    if (file.GetBuffer() == nullptr) {
        // An unreadable file empties the model, the same outcome as text that fails to parse.
        Model3D_Clear(index);
        return false;
    }
    return Model3D_LoadText(index, reinterpret_cast<const char*>(file.GetBuffer()),
                            static_cast<size_t>(file.GetSize()));
}

bool Model3D_SaveBuffer(int32_t index, int32_t buffer)
{
    const CModel3D* model = Find(index);
    Buffer_Standard* target = Buffer_Get(buffer);
    if (model == nullptr || target == nullptr)
        return false;
    char line[2048];
    snprintf(line, sizeof line, "%d\n", kModelVersion);
    target->WriteString(line);
    snprintf(line, sizeof line, "%d\n", model->count);
    target->WriteString(line);
    for (int32_t i = 0; i < model->count; ++i) {
        const ModelItem& item = model->items[i];
        double v[10];
        for (int field = 0; field < 10; ++field)
            v[field] = Model3D_ItemValue(item, field);
        // A float takes at most 45 characters in this form, so a line fits both this buffer and
        // the loader's 1024. The numbers are not padded as in Model3D_SaveText, but the loader's
        // scan skips blanks and reads either.
        snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", item.kind, v[0], v[1],
                 v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        target->WriteString(line);
    }
    // Rewinds the buffer so that the next sequential read begins at its start.
    target->Seek(BUFFER_SEEK_START, 0);
    return true;
}

bool Model3D_LoadBuffer(int32_t index, int32_t buffer)
{
    if (Find(index) == nullptr)
        return false;
    const Buffer_Standard* source = Buffer_Get(buffer);
    // An empty buffer clears the model and fails, whereas an unknown model index has already
    // returned above without touching anything.
    if (source == nullptr || source->Size() <= 0) {
        Model3D_Clear(index);
        return false;
    }
    // Reads the buffer's data from the beginning over its full size, whatever its current
    // position; the length bounds the text, so no terminator is needed.
    return Model3D_LoadText(index, reinterpret_cast<const char*>(source->Data()), static_cast<size_t>(source->Size()));
}

int32_t Model3D_ItemCount(int32_t index)
{
    const CModel3D* model = Find(index);
    // A missing model and an empty one both give 0.
    return model != nullptr ? model->count : 0;
}

const ModelItem* Model3D_Item(int32_t index, int32_t item)
{
    // The pointer goes into the model's own array and holds only until items are added, cleared or
    // loaded, or the model is destroyed.
    const CModel3D* model = Find(index);
    return model != nullptr && item >= 0 && item < model->count ? &model->items[item] : nullptr;
}

int32_t Model3D_RecordingCount(int32_t index)
{
    const CModel3D* model = Find(index);
    return model != nullptr ? model->recordings : 0;
}

void Model3D_FreeAll()
{
    // Slots that are already null are passed over by Model3D_Destroy.
    for (int32_t i = 0; i < s_used; ++i)
        Model3D_Destroy(i);
    MemFree(s_models);
    s_models = nullptr;
    // With the pointer and both counts reset, a later Model3D_Create allocates a fresh table and
    // starts again at index 0.
    s_used = s_capacity = 0;
}
