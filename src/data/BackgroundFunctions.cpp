// The background block of the resource built-ins. Missing backgrounds: a
// query answers -1 (the name "<undefined>"), a change does nothing, unless a
// row quotes a message.
#include "data/BackgroundFunctions.h"

#include "console/Console.h"
#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/ImageGrab.h"
#include "data/TextureResidency.h"
#include "image/Image.h"
#include "render/GPUTexture.h"
#include "render/TextureTable.h"
#include "vm/BuiltinApi.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Script built-ins that query, create, change, save and prefetch or flush backgrounds. Handlers
// turn the script arguments into plain values, act through the Background_ table functions or the
// CBackground found there, and write the answer into result. The create handlers append an empty
// background first, answer its index, then fill it, so a failed fill still leaves a usable index
// behind. Add and duplicate leave the whole job to the table instead. A call with too few
// arguments returns with result untouched. The rows at the end bind script names to these
// handlers.
CBackground* BackgroundArg(ScriptValue* args, int n = 0)
{
    return Background_Get(GetArgInt32(args, n));
}

// ---- Queries

void F_BackgroundExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // An index outside the table and an empty slot both answer 0, since validity means the table
    // has an object there.
    if (argCount >= 1)
        Result_SetReal(result, Background_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

// One body serves the numeric getters: Field is a template argument, so each row in the table
// below gets its own instance. A 64 pixel wide background answers 64 through Width, and a missing
// one answers -1 without Field being called.
template <double (*Field)(const CBackground&)>
void F_BackgroundQuery(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CBackground* background = BackgroundArg(args);
    Result_SetReal(result, background != nullptr ? Field(*background) : -1.0);
}

// clang-format off
double Width(const CBackground& b) { return b.GetWidth(); }
double Height(const CBackground& b) { return b.GetHeight(); }
double Transparent(const CBackground& b) { return b.GetTransparent() ? 1 : 0; }
double Smooth(const CBackground& b) { return b.GetSmooth() ? 1 : 0; }
double Preload(const CBackground& b) { return b.GetPreload() ? 1 : 0; }
// clang-format on

// ---- Creation and changes

// A colour or gradient is made whole in memory, so a side no image may have
// leaves the new background empty instead of asking for that much.
bool SizeFits(const char* name, int32_t width, int32_t height)
{
    // Only the upper limit is tested, with the limit itself allowed. Zero and negative sides pass
    // and go on to CreateColour or CreateGradient as they are.
    if (width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE)
        return true;
    // The refusal is only logged. The caller has already answered the new index by then.
    DebugConsole->Output("%s: size %d x %d is too large\n", name, width, height);
    return false;
}

void F_BackgroundSetAlphaFromBackground(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    CBackground* background = BackgroundArg(args, 0);
    const CBackground* source = BackgroundArg(args, 1);
    // Both backgrounds must exist, since the source is passed on by reference.
    if (background != nullptr && source != nullptr)
        background->SetAlphaFromBackground(*source);
}

void F_BackgroundCreateColour(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t width = GetArgInt32(args, 0);
    const int32_t height = GetArgInt32(args, 1);
    const uint32_t colour = GetArgUInt32(args, 2);
    // The flag is read only when exactly four arguments came; any other accepted count preloads.
    const bool preload = argCount == 4 ? GetArgBool(args, 3) : true;
    const int32_t index = Background_AddEmpty();
    // The index is answered before the size check, so a script asking for too large a side gets a
    // valid but empty background, not -1.
    Result_SetReal(result, index);
    if (SizeFits("background_create_colour", width, height))
        Background_Get(index)->CreateColour(width, height, colour, preload);
}

void F_BackgroundCreateGradient(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    const int32_t width = GetArgInt32(args, 0);
    const int32_t height = GetArgInt32(args, 1);
    const uint32_t colour1 = GetArgUInt32(args, 2);
    const uint32_t colour2 = GetArgUInt32(args, 3);
    const int32_t kind = GetArgInt32(args, 4);
    // Five arguments mean preload; from six on, the sixth decides.
    bool preload = true;
    if (argCount != 5) {
        if (argCount < 6)
            return;
        preload = GetArgBool(args, 5);
    }
    const int32_t index = Background_AddEmpty();
    Result_SetReal(result, index);
    // As with a plain colour, a refused size leaves the appended background empty under the
    // answered index.
    if (SizeFits("background_create_gradient", width, height))
        Background_Get(index)->CreateGradient(width, height, colour1, colour2, kind, preload);
}

// Copies a screen rectangle into a new background. The first four arguments go to the grab
// unchanged, then come background removal and smoothing, with preload as an optional seventh.
void F_BackgroundCreateFromScreen(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    const int32_t index = Background_AddEmpty();
    Result_SetReal(result, index);
    TBitmap* image =
        ImageGrab_Screen(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
    // With no image grabbed the new background stays in the table, empty, and its index remains
    // the answer.
    if (image == nullptr)
        return;
    const bool removeBackground = GetArgFlag(args, 4);
    const bool smooth = GetArgFlag(args, 5);
    CBackground* background = Background_Get(index);
    // The six argument form does not preload, and keeps the grabbed alpha only when no background
    // is to be removed. The seven argument form takes preload from the script and does not keep
    // the alpha.
    if (argCount == 6)
        background->CreateFromBitmap(image, removeBackground, smooth, false, !removeBackground);
    else if (argCount == 7)
        background->CreateFromBitmap(image, removeBackground, smooth, GetArgFlag(args, 6), false);
    // CreateFromBitmap leaves the image with its caller, so the grab has to be deleted here.
    delete image;
}

// The surface counterpart of the screen grab: the surface id comes first, then the rectangle, and
// preload is on unless an eighth argument says otherwise.
void F_BackgroundCreateFromSurface(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    const int32_t surface = GetArgInt32(args, 0);
    const int32_t x = GetArgInt32(args, 1), y = GetArgInt32(args, 2);
    const int32_t w = GetArgInt32(args, 3), h = GetArgInt32(args, 4);
    const bool removeBackground = GetArgBool(args, 5);
    const bool smooth = GetArgBool(args, 6);
    bool preload = true;
    if (argCount != 7) {
        if (argCount < 8)
            return;
        preload = GetArgBool(args, 7);
    }
    // The slot is added before the grab, so a grab that yields no image still answers the index of
    // an empty background.
    const int32_t index = Background_AddEmpty();
    Result_SetReal(result, index);
    TBitmap* image = ImageGrab_Surface(surface, x, y, w, h);
    if (image == nullptr)
        return;
    // Removing the background and keeping the alpha exclude each other: the last argument is the
    // opposite of removeBackground.
    Background_Get(index)->CreateFromBitmap(image, removeBackground, smooth, preload, !removeBackground);
    delete image;
}

void F_BackgroundAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const char* name = GetArgString(args, 0);
    const bool removeBackground = GetArgBool(args, 1);
    const bool smooth = GetArgBool(args, 2);
    bool preload = true;
    if (argCount != 3)
        preload = GetArgBool(args, 3);
    // Background_Add takes its slot back on failure, so here the script sees -1 and the table is
    // unchanged, unlike with the create handlers.
    Result_SetReal(result, Background_Add(name, removeBackground, smooth, preload));
}

void F_BackgroundReplace(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 4)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // This is stricter than Background_Replace, which also accepts an empty slot inside the table.
    // Only an index that holds a background gets past this point.
    if (!Background_IsValid(index)) {
        ReportRuntimeError("Trying to replace non-existing background.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    const char* name = GetArgString(args, 1);
    const bool removeBackground = GetArgBool(args, 2);
    const bool smooth = GetArgBool(args, 3);
    const bool preload = argCount == 5 ? GetArgBool(args, 4) : true;
    // The answer is 1 only when a file was loaded during the call. For a download address it is 0
    // even when the download has been started.
    Result_SetReal(result, Background_Replace(index, name, removeBackground, smooth, preload) ? 1.0 : 0.0);
}

void F_BackgroundDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // A missing background is reported and answered with 0 before the table's delete is tried.
    if (!Background_IsValid(index)) {
        ReportRuntimeError("Trying to delete non-existing background.", false);
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, Background_Delete(index) ? 1.0 : 0.0);
}

void F_BackgroundDuplicate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    if (!Background_IsValid(index)) {
        ReportRuntimeError("Trying to duplicate non-existing background.", false);
        // Failure is -1 here and not 0, because 0 is a valid index for a copy.
        Result_SetReal(result, -1.0);
        return;
    }
    Result_SetReal(result, Background_Duplicate(index));
}

void F_BackgroundAssign(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    // This fails when the source is missing or the target index lies outside the table. An empty
    // target slot is fine, as the table makes a background there.
    if (!Background_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        ReportRuntimeError("Error assigning a background.", false);
}

// Stands in for two rows of the table, and ignores its arguments altogether.
void F_Unsupported(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    DebugConsole->Output("unsupported function\n");
    Result_SetReal(result, -1.0);
}

// The image goes to a PNG through the save area's rules, which refuse names
// that would leave it.
void F_BackgroundSave(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const CBackground* background = BackgroundArg(args, 0);
    const char* name = GetArgString(args, 1);
    if (background == nullptr || name == nullptr) {
        ReportRuntimeError("Trying to save non-existing background bitmap.", false);
        return;
    }
    // Only the CPU bitmap can be saved. A background that still draws straight from the data
    // file's page has none, and ends at the message below.
    const CBitmap32* bitmap = background->GetBitmap();
    TBitmap* image = bitmap != nullptr ? bitmap->ToBitmap() : nullptr;
    if (image == nullptr) {
        DebugConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    // Row 0's pointer is used as the start of the whole image, which holds only if the rows follow
    // each other without gaps. The test below therefore wants a stride of exactly width * 4: 40
    // for a width of 10. Padded rows, or rows stored in reverse with a negative stride, are not
    // written.
    image->GetScanLine(0, &pixels, &stride);
    const int32_t width = background->GetWidth();
    const int32_t height = background->GetHeight();
    if (pixels != nullptr && image->GetWidth() == width && image->GetHeight() == height && stride == width * 4)
        write_png_file(name, pixels, width, height);
    // The row is given back before the image that owns it is deleted. ToBitmap made this image for
    // the caller, so it ends here.
    image->ReleaseScanLine(0);
    delete image;
}

// ---- Textures

// The background's texture: its page entry's page, else its own texture id;
// null for neither or an empty texture slot.
GPUTexture* BackgroundTexture(const CBackground& background)
{
    // The page entry wins over the background's own id: with an entry naming texture 3 and an own
    // id of 7, texture 3 is used. An id of -1 never reaches the texture table.
    const TexturePageEntry* entry = background.GetPageEntry();
    const int32_t id = entry != nullptr ? entry->texture : background.GetTexture();
    return id >= 0 ? Texture_GetGPUTexture(id) : nullptr;
}

template <bool Flush>
void F_BackgroundPrefetchOrFlush(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    // The answer is 0 whatever follows, including for an id that is not found.
    Result_SetReal(result, 0.0);
    const int32_t index = GetArgInt32(args, 0);
    const CBackground* background = Background_Get(index);
    if (background == nullptr) {
        DebugConsole->Output("%s: Background id %d not found\n", Flush ? "background_flush" : "background_prefetch",
                             index);
        return;
    }
    // The batch is flushed before the texture itself, and only on a flush; a prefetch has no need
    // of it.
    if (Flush)
        TextureResidency_FlushBatch();
    // A background without a texture is passed over silently, since only a missing background is
    // worth a message.
    if (GPUTexture* texture = BackgroundTexture(*background))
        (Flush ? GPUTexture_Flush : GPUTexture_Prefetch)(texture);
}

// The step TextureResidency_Multi is given for a single index. An unknown id is logged under the
// calling function's name and the step simply returns; action carries the choice between prefetch
// and flush.
void PrefetchOrFlushOne(int32_t index, const char* name, TextureAction action)
{
    const CBackground* background = Background_Get(index);
    if (background == nullptr) {
        DebugConsole->Output("%s: Background id %d not found\n", name, index);
        return;
    }
    if (GPUTexture* texture = BackgroundTexture(*background))
        action(texture);
}

// No argument check is made here: the count, the arguments and the result are all handed to
// TextureResidency_Multi.
template <bool Flush>
void F_BackgroundPrefetchOrFlushMulti(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    TextureResidency_Multi(result, argCount, args, Flush ? "background_flush_multi" : "background_prefetch_multi",
                           Flush, PrefetchOrFlushOne);
}

}  // namespace

// Shared by two rows of the table, and outside the unnamed namespace because the header offers it
// to other built-in groups.
void F_BackgroundGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount >= 1)
        SetStringValue(result, Background_GetName(GetArgInt32(args, 0)));
}

// Each row holds the script name, the handler, an argument count and the flag. The count equals
// the minimum the handler itself tests for, where it tests one, so the two must be changed
// together. Both spellings of colour lead to the same handler.
void BackgroundFunctions_Register()
{
    // The queries are flagged 0, the changes 1.
    static const BuiltinRow kRows[] = {
        {"background_name", F_BackgroundGetName, 1, 0},
        {"background_exists", F_BackgroundExists, 1, 0},
        {"background_get_name", F_BackgroundGetName, 1, 0},
        {"background_get_width", F_BackgroundQuery<Width>, 1, 0},
        {"background_get_height", F_BackgroundQuery<Height>, 1, 0},
        {"background_get_transparent", F_BackgroundQuery<Transparent>, 1, 0},
        {"background_get_smooth", F_BackgroundQuery<Smooth>, 1, 0},
        {"background_get_preload", F_BackgroundQuery<Preload>, 1, 0},
        {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 1},
        {"background_create_color", F_BackgroundCreateColour, 3, 1},
        {"background_create_colour", F_BackgroundCreateColour, 3, 1},
        {"background_replace", F_BackgroundReplace, 4, 1},
        {"background_create_from_screen", F_BackgroundCreateFromScreen, 6, 1},
        {"background_create_from_surface", F_BackgroundCreateFromSurface, 7, 1},
        {"background_create_gradient", F_BackgroundCreateGradient, 5, 1},
        {"background_add", F_BackgroundAdd, 3, 1},
        {"background_add_background", F_Unsupported, 1, 1},
        {"background_replace_background", F_Unsupported, 2, 1},
        {"background_delete", F_BackgroundDelete, 1, 1},
        {"background_duplicate", F_BackgroundDuplicate, 1, 1},
        {"background_assign", F_BackgroundAssign, 2, 1},
        {"background_save", F_BackgroundSave, 2, 1},
        {"background_prefetch", F_BackgroundPrefetchOrFlush<false>, 1, 1},
        {"background_prefetch_multi", F_BackgroundPrefetchOrFlushMulti<false>, 1, 1},
        {"background_flush", F_BackgroundPrefetchOrFlush<true>, 1, 1},
        {"background_flush_multi", F_BackgroundPrefetchOrFlushMulti<true>, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
