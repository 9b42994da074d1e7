// Stored legacy 3D models: a model is a list of recorded drawing calls
// (items: primitive begins and ends, the eight vertex forms and the six
// shapes). Drawing a model replays its items once per texture argument into
// a recording (render/GraphicsRecorder.h) and draws that; later draws with
// the same texture reuse it, recoloured in place when the draw colour
// changed. Adding items, clearing or loading drops a model's recordings, so
// a draw always shows every item.
//
// The model text: "100", the item count, then one line per item: the kind
// and its ten values with four decimals. In a binary buffer each line is
// one string value (its text and a zero byte). Loading stops at the first line
// that is missing or does not hold eleven numbers; the model is then left
// empty and the load fails.
//
// Model indices are slots of the model table; a destroyed model's slot is
// the next one taken. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

enum ModelItemKind : int32_t {
    MODEL_PRIMITIVE_BEGIN,
    MODEL_PRIMITIVE_END,
    MODEL_VERTEX,
    MODEL_VERTEX_COLOUR,
    MODEL_VERTEX_TEXTURE,
    MODEL_VERTEX_TEXTURE_COLOUR,
    MODEL_VERTEX_NORMAL,
    MODEL_VERTEX_NORMAL_COLOUR,
    MODEL_VERTEX_NORMAL_TEXTURE,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR,
    MODEL_BLOCK,
    MODEL_CYLINDER,
    MODEL_CONE,
    MODEL_ELLIPSOID,
    MODEL_WALL,
    MODEL_FLOOR,
    MODEL_ITEM_KINDS
};

// One of an item's values: a 32-bit float, or a 32-bit integer in the
// kind's integer fields (colour, closed, steps), which the text writes as
// whole numbers.
union ModelValue {
    float real;
    int32_t whole;
};

// Ten values; those a kind does not use are 0.
struct ModelItem {
    int32_t kind;
    ModelValue values[10];
};

// A value as a number, whichever form the kind keeps it in.
double Model3D_ItemValue(const ModelItem& item, int field);

int32_t Model3D_Create();
void Model3D_Destroy(int32_t index);
void Model3D_Clear(int32_t index);
// Adds an item; nothing for a bad index.
void Model3D_AddItem(int32_t index, int32_t kind, const double* values, int count);
void Model3D_Draw(int32_t index, float x, float y, float z, int64_t texture);
// The model's items as text (a new memory-manager block with its length),
// or null for a bad index.
char* Model3D_SaveText(int32_t index, size_t* length);
// Replaces the items with those of the text; false (the model left empty)
// for a bad index or text that is not a whole model.
bool Model3D_LoadText(int32_t index, const char* text, size_t length);
// Loads the model from the whole file of that name, read from the save area
// when it is there, else from the game's own files; false (the model left
// empty) for a bad index, a file in neither or one that is not a whole
// model.
bool Model3D_LoadFile(int32_t index, const char* name);
// The model's lines written as string values at the position of the binary
// buffer of that index, which then goes back to its start; false for a bad
// model or buffer index.
bool Model3D_SaveBuffer(int32_t index, int32_t buffer);
// Loads the model from all of the binary buffer's bytes (its position
// unchanged); false for a bad model or buffer index or bytes that are not a
// whole model.
bool Model3D_LoadBuffer(int32_t index, int32_t buffer);

int32_t Model3D_ItemCount(int32_t index);
const ModelItem* Model3D_Item(int32_t index, int32_t item);
int32_t Model3D_RecordingCount(int32_t index);
// Frees every model (shutdown).
void Model3D_FreeAll();
