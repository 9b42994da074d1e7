// The sprite block of the resource built-ins.
//
// Missing sprites: a query answers -1 and a change does nothing, silently,
// unless a row quotes a message. The texture residency rows answer -1 for
// sprites whose textures they cannot reach (vector and skeleton sprites:
// their bodies are not loaded here) and 0 once every frame was handled.
#include "data/SpriteFunctions.h"

#include <cstring>

#include "console/Console.h"
#include "data/Bitmap32.h"
#include "data/BitmapDIB.h"
#include "data/ImageGrab.h"
#include "data/SkeletonSprite.h"
#include "data/Sprite.h"
#include "data/SpriteFile.h"
#include "data/SpriteTable.h"
#include "data/TextureResidency.h"
#include "image/Image.h"
#include "render/GPUTexture.h"
#include "render/TextureHandle.h"
#include "render/TextureTable.h"
#include "vm/BuiltinApi.h"
#include "vm/InstanceRecord.h"
#include "vm/RuntimeError.h"
#include "vm/ScriptValue.h"

namespace {

// Script calls reach the sprite table through these handlers, which share one shape: check the
// argument count, convert the arguments, look the sprite up by index, then answer through result
// or change the sprite in place. Changes to origin, box or precision end by marking the instances
// that show the sprite, so a box computed earlier is not used on. Grabbed and exported pictures
// travel as temporary bitmaps that are deleted here once used, so the sprite methods must not keep
// the pointers. The tables at the end bind script names to handlers, and some handlers serve
// several names or two argument layouts.
CSprite* SpriteArg(ScriptValue* args, int n = 0)
{
    return Sprite_Get(GetArgInt32(args, n));
}

// ---- Queries

void F_SpriteExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Without an argument the result stays as the caller prepared it; the same holds for the other
    // handlers that return on a short count before setting it.
    if (argCount >= 1)
        Result_SetReal(result, Sprite_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_SpriteGetName(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The index goes on unchecked, so the answer for a missing sprite is whatever Sprite_GetName
    // gives for it.
    if (argCount >= 1)
        SetStringValue(result, Sprite_GetName(GetArgInt32(args, 0)));
}

// The field reader is a template argument, so each query becomes a plain function of the signature
// the table needs while the lookup and the missing-sprite answer are written once. Origins are
// signed: a sprite whose xOrigin is -1 gives the same answer as a missing one.
template <double (*Field)(const CSprite&)>
void F_SpriteQuery(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const CSprite* sprite = SpriteArg(args);
    Result_SetReal(result, sprite != nullptr ? Field(*sprite) : -1.0);
}

// clang-format off
double FrameCount(const CSprite& s) { return s.frameCount; }
double FrameWidth(const CSprite& s) { return s.width; }
double FrameHeight(const CSprite& s) { return s.height; }
double IsTransparent(const CSprite& s) { return s.transparent ? 1 : 0; }
double IsSmooth(const CSprite& s) { return s.smooth ? 1 : 0; }
double IsPreloaded(const CSprite& s) { return s.preload ? 1 : 0; }
double XOffset(const CSprite& s) { return s.xOrigin; }
double YOffset(const CSprite& s) { return s.yOrigin; }
double BoxMode(const CSprite& s) { return s.bboxMode; }
double BoxLeft(const CSprite& s) { return s.bboxLeft; }
double BoxRight(const CSprite& s) { return s.bboxRight; }
double BoxTop(const CSprite& s) { return s.bboxTop; }
double BoxBottom(const CSprite& s) { return s.bboxBottom; }
double Precise(const CSprite& s) { return s.precise ? 1 : 0; }
// clang-format on

// The speed rows name a missing sprite on the console.
template <bool Type>
void F_SpriteGetSpeed(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole->Output("Sprite id %d not found\n", index);
        Result_SetReal(result, -1.0);
        return;
    }
    // Type is fixed at compile time: true answers speedType, false the speed. The cast brings both
    // arms of the choice to double.
    Result_SetReal(result, Type ? sprite->speedType : static_cast<double>(sprite->speed));
}

// sprite_get_tpe and the cache sizes: arguments unread, always 0.
void F_Zero(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, 0.0);
}

// ---- Changes

void F_SpriteSetOffset(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // The origin is stored as given, with no clamp to the sprite's size, so a point outside the
    // picture or a negative one is kept.
    sprite->xOrigin = GetArgInt32(args, 1);
    sprite->yOrigin = GetArgInt32(args, 2);
    // Instance boxes are placed relative to the origin, so the ones computed before this change no
    // longer fit. The refresh has to follow the two assignments.
    Sprite_RefreshInstanceBoxes(index);
}

void F_SpriteSetBboxMode(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // The mode is passed on without a range check here; the sprite's own method decides what it
    // does to the box.
    sprite->SetBoundingBoxMode(GetArgInt32(args, 1));
    Sprite_RefreshInstanceBoxes(index);
}

void F_SpriteSetBbox(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 5)
        return;
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // The four edges keep the order of the script's arguments: a call with 2, 3, 20, 30 after the
    // index passes {2, 3, 20, 30}. Nothing is sorted or clamped at this point.
    const int32_t box[4] = {GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4)};
    sprite->SetBoundingBox(box);
    // In every mode, even where the box itself stays.
    Sprite_RefreshInstanceBoxes(index);
}

void F_SpriteSetPrecise(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const bool precise = GetArgFlag(args, 1);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        return;
    // Only switching precision on can be refused: a sprite that is not a bitmap and has no masks
    // would have nothing to test against. Switching it off passes for every kind, and a bitmap
    // sprite passes whatever its mask count. The handler returns after the report, so it does not
    // rely on the report to end the call.
    if (precise && sprite->kind != SPRITE_BITMAP && sprite->maskCount == 0) {
        ReportRuntimeError("sprite_set_precise: can't set precise collision on vector sprite with no collision "
                           "masks generated",
                           false);
        return;
    }
    sprite->SetPrecise(precise);
    Sprite_RefreshInstanceBoxes(index);
}

void F_SpriteSetSpeed(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    // Neither value is checked for range. No instance is marked afterwards, since playback speed
    // has no bearing on the collision box.
    sprite->speed = GetArgFloat(args, 1);
    sprite->speedType = GetArgInt32(args, 2);
}

void F_SpriteSetAlphaFromSprite(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    CSprite* sprite = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    if (sprite == nullptr || source == nullptr)
        return;
    // The two sprites are tested apart so that the message can say which one is at fault. The test
    // is for anything but a bitmap, so a skeleton sprite is refused here too, under the vector
    // wording.
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a "
                           "vector sprite",
                           false);
        return;
    }
    if (source->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                           "transparency from is a vector sprite",
                           false);
        return;
    }
    sprite->SetAlphaFromSprite(*source);
}

void F_SpriteCollisionMask(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 9)
        return;
    CSprite* sprite = SpriteArg(args);
    // A sprite without frames has nothing to build masks from, so the call ends quietly before the
    // kind is looked at.
    if (sprite == nullptr || sprite->frameCount <= 0)
        return;
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    const bool separate = GetArgFlag(args, 1);
    const int32_t mode = GetArgInt32(args, 2);
    const int32_t rectangle[4] = {GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5),
                                  GetArgInt32(args, 6)};
    const int32_t shape = GetArgInt32(args, 7);
    // The tolerance moves into the top byte of a 32-bit value: 128 becomes 0x80000000 and 255
    // becomes 0xFF000000. Higher bits fall off, so 256 becomes 0. The cast to unsigned comes
    // before the shift so that a negative argument shifts with a defined result; -1 gives
    // 0xFF000000.
    const uint32_t tolerance = static_cast<uint32_t>(GetArgInt32(args, 8)) << 24;
    // The flag is set before the masks are computed, so the computation already sees a precise
    // sprite.
    sprite->precise = true;
    sprite->ComputeCollisionMasks(separate, mode, rectangle, shape, tolerance);
}

// ---- Creation, copies and removal

void F_SpriteAdd(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 6)
        return;
    // The failure answer is stored first, so a call with seven arguments, which fits neither
    // layout, still answers -1 without loading anything.
    Result_SetReal(result, -1.0);
    const char* name = GetArgString(args, 0);
    const int32_t frames = GetArgInt32(args, 1);
    int32_t index = -1;
    // The two layouts give the same position different meanings: argument 2 is background removal
    // in the six-argument call but precision in the longer one, and argument 3 is smoothing in the
    // first but transparency in the second. The short form turns precision and preloading off.
    if (argCount == 6) {
        const bool removeBackground = GetArgFlag(args, 2);
        index = Sprite_Add(name, frames, false, removeBackground, GetArgFlag(args, 3), false, GetArgInt32(args, 4),
                           GetArgInt32(args, 5));
    } else {
        // Eight arguments or more take the long form; those past the eighth are not read.
        if (argCount < 8)
            return;
        index = Sprite_Add(name, frames, GetArgFlag(args, 2), GetArgFlag(args, 3), GetArgFlag(args, 4),
                           GetArgFlag(args, 5), GetArgInt32(args, 6), GetArgInt32(args, 7));
    }
    Result_SetReal(result, index);
}

void F_SpriteReplace(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    Result_SetReal(result, -1.0);
    const int32_t index = GetArgInt32(args, 0);
    // Unlike sprite_add, the count must match exactly, so eight arguments are refused as well. The
    // answer -1 means that no load was tried, while 0 further down means that one was tried and
    // failed.
    if (!Sprite_IsValid(index) || (argCount != 7 && argCount != 9))
        return;
    const char* name = GetArgString(args, 1);
    const int32_t frames = GetArgInt32(args, 2);
    bool loaded = false;
    // The short form passes true for both precision and preloading, where the short form of
    // sprite_add passes false for both. The arguments sit one place later than there because the
    // sprite index comes first.
    if (argCount == 7)
        loaded = Sprite_Replace(index, name, frames, true, GetArgFlag(args, 3), GetArgFlag(args, 4), true,
                                GetArgInt32(args, 5), GetArgInt32(args, 6));
    else
        loaded = Sprite_Replace(index, name, frames, GetArgFlag(args, 3), GetArgFlag(args, 4), GetArgFlag(args, 5),
                                GetArgFlag(args, 6), GetArgInt32(args, 7), GetArgInt32(args, 8));
    Result_SetReal(result, loaded ? 1.0 : 0.0);
}

// What the two create rows pass on to the new sprite.
struct CreateArgs {
    // The handlers fill this struct by position in braces, so the order of the fields is part of
    // the contract: swapping two flags here would still compile and silently exchange their
    // meaning.
    bool precise, transparent, smooth, preload;
    int32_t xOrigin, yOrigin;
    // Handed on as the last argument of CreateFromBitmap. The short layouts set it to the opposite
    // of background removal; the long ones fix it, to false for the screen and true for a surface.
    bool raw;
};

// Takes over the image and deletes it once the sprite has been built, so a caller must not touch
// it after the call.
void CreateFromImage(ScriptValue* result, TBitmap* image, const CreateArgs& create)
{
    // The slot is taken and its index answered before the image is looked at. A failed grab
    // therefore still leaves a new, empty sprite in the table, and the script gets its index
    // rather than -1.
    const int32_t index = Sprite_AddEmpty();
    Result_SetReal(result, index);
    if (image == nullptr)
        return;
    // The lookup needs no null test because the index was handed out a few lines above.
    Sprite_Get(index)->CreateFromBitmap(image, create.precise, create.transparent, create.smooth, create.preload,
                                        create.xOrigin, create.yOrigin, create.raw);
    delete image;
}

void F_SpriteCreateFromScreen(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    const int32_t x = GetArgInt32(args, 0), y = GetArgInt32(args, 1);
    const int32_t w = GetArgInt32(args, 2), h = GetArgInt32(args, 3);
    CreateArgs create{};
    if (argCount == 8) {
        const bool removeBackground = GetArgFlag(args, 4);
        create = {true,
                  removeBackground,
                  GetArgFlag(args, 5),
                  true,
                  GetArgInt32(args, 6),
                  GetArgInt32(args, 7),
                  !removeBackground};
    } else {
        // Nine arguments fit neither layout: nothing is grabbed, no slot is taken and the result
        // is left unset.
        if (argCount < 10)
            return;
        create = {GetArgFlag(args, 4),
                  GetArgFlag(args, 5),
                  GetArgFlag(args, 6),
                  GetArgFlag(args, 7),
                  GetArgInt32(args, 8),
                  GetArgInt32(args, 9),
                  false};
    }
    // The grab comes after all arguments have been converted, and the bitmap passes straight to
    // CreateFromImage, which also deals with a null one.
    CreateFromImage(result, ImageGrab_Screen(x, y, w, h), create);
}

void F_SpriteCreateFromSurface(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 9)
        return;
    const int32_t surface = GetArgInt32(args, 0);
    const int32_t x = GetArgInt32(args, 1), y = GetArgInt32(args, 2);
    const int32_t w = GetArgInt32(args, 3), h = GetArgInt32(args, 4);
    CreateArgs create{};
    // Only exactly eleven arguments select the long layout. Any other count from nine up, such as
    // ten or twelve, is read as the short one and the surplus is ignored.
    if (argCount == 11) {
        create = {GetArgFlag(args, 5),
                  GetArgFlag(args, 6),
                  GetArgFlag(args, 7),
                  GetArgFlag(args, 8),
                  GetArgInt32(args, 9),
                  GetArgInt32(args, 10),
                  true};
    } else {
        // The short layout turns precision on but preloading off, whereas the short screen layout
        // turns on both.
        const bool removeBackground = GetArgFlag(args, 5);
        create = {true,
                  removeBackground,
                  GetArgFlag(args, 6),
                  false,
                  GetArgInt32(args, 7),
                  GetArgInt32(args, 8),
                  !removeBackground};
    }
    CreateFromImage(result, ImageGrab_Surface(surface, x, y, w, h), create);
}

// A grabbed rectangle as a new last frame of a bitmap sprite.
void AddFrame(CSprite* sprite, TBitmap* image, bool removeBackground, bool smooth)
{
    if (image == nullptr)
        return;
    // Without background removal the last argument is true, so the same flag decides both whether
    // a colour is removed and whether the picture is taken raw. The image belongs to this function
    // and is deleted right after.
    sprite->AddFrameFromBitmap(image, removeBackground, smooth, !removeBackground);
    delete image;
}

void F_SpriteAddFromScreen(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 7)
        return;
    CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr)
        return;
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_add_from_screen: not supported with vector sprites", false);
        return;
    }
    // The grab waits until the sprite has been found and accepted, so a refused call creates no
    // bitmap that would have to be freed.
    TBitmap* image =
        ImageGrab_Screen(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4));
    AddFrame(sprite, image, GetArgFlag(args, 5), GetArgFlag(args, 6));
}

void F_SpriteAddFromSurface(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 8)
        return;
    CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr)
        return;
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_add_from_surface: not supported with vector sprites", false);
        return;
    }
    // imageCount is the number of frame bitmaps held in memory and can be smaller than frameCount.
    // With none held, the call is refused before the surface is read.
    if (sprite->imageCount == 0) {
        ReportRuntimeError("sprite_add_from_surface() requires the destination sprite to have been duplicated", false);
        return;
    }
    // Argument 1 is the surface here, so the rectangle and the two flags sit one place later than
    // in sprite_add_from_screen.
    TBitmap* image = ImageGrab_Surface(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                                       GetArgInt32(args, 4), GetArgInt32(args, 5));
    AddFrame(sprite, image, GetArgFlag(args, 6), GetArgFlag(args, 7));
}

void F_SpriteDuplicate(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        Result_SetReal(result, -1.0);
        return;
    }
    // The two unsupported kinds are tested one by one so that each gets its own message. After
    // either report the result is left unset, unlike the -1 for a missing sprite.
    if (sprite->kind == SPRITE_VECTOR) {
        ReportRuntimeError("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (sprite->kind == SPRITE_SKELETON) {
        ReportRuntimeError("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    Result_SetReal(result, Sprite_Duplicate(index));
}

// The checks sprite_assign and sprite_merge share, in order; true when both
// are bitmap sprites.
bool BothBitmapSprites(const CSprite* destination, const CSprite* source, const char* name, const char* missing)
{
    // Room for the handler's name and the longest text: "sprite_assign: " with the skeleton
    // destination message takes 97 characters. A longer pair would be cut by snprintf, not written
    // past the end.
    char text[160];
    // This has to come first, because the table walk below reads the kind through both pointers.
    if (destination == nullptr || source == nullptr) {
        ReportRuntimeError(missing, false);
        return false;
    }
    // The order of the rows decides which message appears, since the walk stops at the first
    // match. A skeleton destination with a vector source is reported for its source, because both
    // vector rows come before the skeleton rows.
    const struct {
        const CSprite* sprite;
        int32_t kind;
        const char* what;
    } checks[] = {
        {destination, SPRITE_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, SPRITE_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, SPRITE_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, SPRITE_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& check : checks) {
        if (check.sprite->kind == check.kind) {
            snprintf(text, sizeof text, "%s: %s", name, check.what);
            ReportRuntimeError(text, false);
            return false;
        }
    }
    return true;
}

void F_SpriteAssign(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const int32_t destination = GetArgInt32(args, 0);
    const int32_t source = GetArgInt32(args, 1);
    // The pointers serve only for the checks; the assignment itself works on the indices, as it
    // acts on the table's slots.
    if (!BothBitmapSprites(Sprite_Get(destination), Sprite_Get(source), "sprite_assign",
                           "Cannot assign to or from non-existing sprite"))
        return;
    if (!Sprite_Assign(destination, source))
        ReportRuntimeError("Error assigning a sprite.", false);
}

void F_SpriteMerge(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    CSprite* destination = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    if (!BothBitmapSprites(destination, source, "sprite_merge", "Cannot merge to or from non-existing sprite"))
        return;
    // Merging changes the destination in place and reads the source as const, so no index is
    // needed after the checks.
    destination->Merge(*source);
}

void F_SpriteDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    // Three answers are possible: -1 when there is no such sprite, 0 when the table did not delete
    // it, and 1 when it is gone.
    if (!Sprite_IsValid(index)) {
        Result_SetReal(result, -1.0);
        return;
    }
    Result_SetReal(result, Sprite_Delete(index) ? 1.0 : 0.0);
}

void F_SpriteUnsupported(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    DebugConsole->Output("unsupported function\n");
    Result_SetReal(result, -1.0);
}

// ---- Saving

// Writes an image's pixels as a PNG of the given size under a save-area
// name; the write itself refuses names that would leave the area.
void SaveImage(TBitmap* image, const char* name, int32_t width, int32_t height)
{
    // Both stay at null and zero if the scan line cannot be had, and the test below then skips the
    // write.
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    image->GetScanLine(0, &pixels, &stride);
    // The bitmap may be taller than the requested size, and the surplus rows are not written. The
    // caller's size counts, not the bitmap's, so a smaller bitmap must be kept out or the writer
    // would read past its pixels.
    if (pixels != nullptr && image->GetWidth() >= width && image->GetHeight() >= height) {
        // The PNG writer takes packed rows.
        if (stride == width * 4) {
            // The pointer to row 0 is handed over as the whole picture, which holds only if the
            // rows follow one another without gaps. For a width of 32 the stride must be 128; a
            // padded row of 136 bytes or a negative stride is not written.
            write_png_file(name, pixels, width, height);
        }
    }
    // Every path comes through here, so the release pairs with GetScanLine even when nothing was
    // written. It must happen before the caller deletes the image.
    image->ReleaseScanLine(0);
}

void F_SpriteSave(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 3)
        return;
    const CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr)
        return;
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_save: not supported for vector sprites", false);
        return;
    }
    // The frame number is not checked here; a null image stands for every case without pixels. A
    // bitmap that does come back belongs to this handler.
    TBitmap* image = sprite->GetFrameImage(GetArgInt32(args, 1));
    if (image == nullptr) {
        DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    SaveImage(image, GetArgString(args, 2), sprite->width, sprite->height);
    delete image;
}

void F_SpriteSaveStrip(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (argCount < 2)
        return;
    const CSprite* sprite = SpriteArg(args);
    const char* name = GetArgString(args, 1);
    if (sprite == nullptr || name == nullptr)
        return;
    if (sprite->kind != SPRITE_BITMAP) {
        ReportRuntimeError("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    const int32_t count = sprite->frameCount;
    const int32_t width = sprite->width;
    const int32_t height = sprite->height;
    if (count <= 0)
        return;
    // The product is formed in 64 bits so that it cannot wrap before it is compared with the
    // limit: 70000 frames of width 70000 make 4900000000, which does not fit in 32 bits.
    const int64_t stripWidth = static_cast<int64_t>(count) * width;
    if (width <= 0 || height <= 0 || stripWidth > IMAGE_MAX_SIDE) {
        DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    // The fill is opaque black, but none of it survives a complete run: count columns of the
    // sprite's width cover the strip exactly. The strip is a local object, so the early returns
    // below free it.
    CBitmap32 strip(static_cast<int32_t>(stripWidth), height, 0xFF000000u);
    uint32_t* stripPixels = strip.GetData().pixels;
    for (int32_t i = 0; i < count; ++i) {
        // frameCount can exceed imageCount, so the index is tested before the array is read.
        const CBitmap32* frame = i < sprite->imageCount ? sprite->frameImages[i] : nullptr;
        // One unusable frame gives up the whole strip, and no file is written. A frame larger than
        // the sprite is accepted and cropped to its top left part.
        if (frame == nullptr || !frame->IsValid() || frame->GetWidth() < width || frame->GetHeight() < height) {
            DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        const uint32_t* framePixels = frame->GetData().pixels;
        // The target offset is y * stripWidth + i * width in pixels. With 3 frames of width 16 the
        // strip is 48 wide, so row 5 of frame 2 starts at 5 * 48 + 2 * 16 = 272 and 64 bytes are
        // copied. The source steps by the frame's own width, which may be larger than the
        // sprite's; using width there would skew such a frame.
        for (int32_t y = 0; y < height; ++y)
            memcpy(stripPixels + static_cast<int64_t>(y) * stripWidth + static_cast<int64_t>(i) * width,
                   framePixels + static_cast<int64_t>(y) * frame->GetWidth(), static_cast<size_t>(width) * 4);
    }
    // This bitmap is separate from the strip and has to be deleted here after the save.
    TBitmap* image = strip.ToBitmap();
    if (image == nullptr)
        return;
    SaveImage(image, name, static_cast<int32_t>(stripWidth), height);
    delete image;
}

// ---- Texture residency

// Every frame's texture of a bitmap sprite, every atlas page's of a skeleton
// sprite; false (the caller's -1) for a vector or skeleton sprite, after the
// console line of a vector sprite, of a skeleton sprite without skeleton,
// and of each page without texture.
bool ForEachFrameTexture(const CSprite& sprite, int32_t index, const char* name, TextureAction action)
{
    if (sprite.kind == SPRITE_VECTOR) {
        DebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return false;
    }
    if (sprite.kind == SPRITE_SKELETON) {
        if (sprite.skeleton == nullptr) {
            DebugConsole->Output("%s: skeleton sprite does not have skeleton (sprite id %d)\n", name, index);
            return false;
        }
        // The atlas pages; the answer stays -1 all the same.
        for (int32_t page = 0; page < sprite.skeleton->GetPageCount(); ++page) {
            const int32_t id = sprite.skeleton->GetPageTexture(page);
            // A page without texture is reported and skipped, so the remaining pages still get the
            // action.
            if (id < 0) {
                DebugConsole->Output("%s: skeleton sprite atlas texture not valid (sprite id %d)\n", name, index);
                continue;
            }
            if (GPUTexture* texture = Texture_GetGPUTexture(id))
                action(texture);
        }
        return false;
    }
    // The action runs once per frame, not once per texture. Frames that share a texture page make
    // it run on the same texture repeatedly, so an action must tolerate that.
    for (int32_t n = 0; n < sprite.frameCount; ++n) {
        const TextureRef ref = TextureHandle_Resolve(sprite.GetTexturePageEntry(n));
        // Only these two kinds of handle yield an id that can be looked up in the texture table;
        // frames with another kind are passed over without a message.
        if (ref.kind != TEXTURE_HANDLE_ID && ref.kind != TEXTURE_HANDLE_PAGE)
            continue;
        if (GPUTexture* texture = Texture_GetGPUTexture(ref.id))
            action(texture);
    }
    // True means that the frames were walked, not that a texture was found: a bitmap sprite
    // without frames, or one whose textures all fail to resolve, ends here as well.
    return true;
}

template <bool Flush>
void F_SpritePrefetchOrFlush(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    const char* name = Flush ? "sprite_flush" : "sprite_prefetch";
    // Stored first so that a missing argument and a vector or skeleton sprite both end in -1 with
    // no further code.
    Result_SetReal(result, -1.0);
    if (argCount < 1)
        return;
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole->Output("%s: Sprite id %d not found\n", name, index);
        // A sprite that does not exist answers 0, the same as success; only the console line tells
        // the two apart.
        Result_SetReal(result, 0.0);
        return;
    }
    // The batch is flushed before the first texture is acted on, and only in the flush form. The
    // order matters, because queued drawing may still refer to a texture that is about to be
    // flushed.
    if (Flush)
        TextureResidency_FlushBatch();
    if (ForEachFrameTexture(*sprite, index, name, Flush ? GPUTexture_Flush : GPUTexture_Prefetch))
        Result_SetReal(result, 0.0);
}

// The per-sprite step that TextureResidency_Multi is given for the multi rows. It returns nothing,
// so the verdict of ForEachFrameTexture is dropped, and it does not flush the batch itself.
void SpriteFunctionsPrefetchOrFlushOne(int32_t index, const char* name, TextureAction action)
{
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole->Output("%s: Sprite id %d not found\n", name, index);
        return;
    }
    ForEachFrameTexture(*sprite, index, name, action);
}

template <bool Flush>
void F_SpritePrefetchOrFlushMulti(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Reading the arguments and setting the result are left to the shared routine; this row
    // supplies the name for messages, the direction and the step for one sprite.
    TextureResidency_Multi(result, argCount, args, Flush ? "sprite_flush_multi" : "sprite_prefetch_multi", Flush,
                           SpriteFunctionsPrefetchOrFlushOne);
}

}  // namespace

// Marks boxes as out of date without computing them, so several changes in a row cost one flag
// each per instance. Each call walks every instance in both lists, however few show the sprite.
void Sprite_RefreshInstanceBoxes(int32_t sprite)
{
    // Deactivated instances are included because one that is activated later would otherwise
    // return with the box of the old sprite settings.
    for (RoomInstanceList* list : {&RoomActiveInstances, &RoomDeactivatedInstances})
        for (CInstance* instance = list->first; instance != nullptr;) {
            InstanceRecord* record = Instance_Record(instance);
            // The match is by table index, not by pointer, so it also works when the sprite object
            // in the slot has been replaced.
            if (record->m_spriteIndex == sprite)
                record->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
            instance = record->m_nextInRoom;
        }
}

// The number in each row is the argument count, and for handlers with two layouts it is that of
// the shorter one: sprite_add is listed with 6 and also takes 8, sprite_replace with 7 and also
// takes 9. A new layout therefore needs its own check of argCount in the handler.
void SpriteFunctions_Register(bool version2)
{
    // The queries are flagged 0, the changes 1.
    static const BuiltinRow kRows[] = {
        {"sprite_name", F_SpriteGetName, 1, 0},
        {"sprite_exists", F_SpriteExists, 1, 0},
        {"sprite_get_name", F_SpriteGetName, 1, 0},
        {"sprite_get_number", F_SpriteQuery<FrameCount>, 1, 0},
        {"sprite_get_width", F_SpriteQuery<FrameWidth>, 1, 0},
        {"sprite_get_height", F_SpriteQuery<FrameHeight>, 1, 0},
        {"sprite_get_transparent", F_SpriteQuery<IsTransparent>, 1, 0},
        {"sprite_get_smooth", F_SpriteQuery<IsSmooth>, 1, 0},
        {"sprite_get_preload", F_SpriteQuery<IsPreloaded>, 1, 0},
        {"sprite_get_xoffset", F_SpriteQuery<XOffset>, 1, 0},
        {"sprite_get_yoffset", F_SpriteQuery<YOffset>, 1, 0},
        {"sprite_get_bbox_mode", F_SpriteQuery<BoxMode>, 1, 0},
        {"sprite_get_bbox_left", F_SpriteQuery<BoxLeft>, 1, 0},
        {"sprite_get_bbox_right", F_SpriteQuery<BoxRight>, 1, 0},
        {"sprite_get_bbox_top", F_SpriteQuery<BoxTop>, 1, 0},
        {"sprite_get_bbox_bottom", F_SpriteQuery<BoxBottom>, 1, 0},
        {"sprite_get_precise", F_SpriteQuery<Precise>, 1, 0},
        {"sprite_collision_mask", F_SpriteCollisionMask, 9, 0},
        {"sprite_set_cache_size", F_Zero, 2, 0},
        {"sprite_set_cache_size_ext", F_Zero, 3, 0},
        {"font_set_cache_size", F_Zero, 2, 0},
        {"sprite_get_tpe", F_Zero, 2, 0},
        {"sprite_set_offset", F_SpriteSetOffset, 3, 1},
        {"sprite_set_bbox_mode", F_SpriteSetBboxMode, 2, 1},
        {"sprite_set_bbox", F_SpriteSetBbox, 5, 1},
        {"sprite_set_precise", F_SpriteSetPrecise, 2, 1},
        {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 1},
        {"sprite_add", F_SpriteAdd, 6, 1},
        {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8, 1},
        {"sprite_add_from_screen", F_SpriteAddFromScreen, 7, 1},
        {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, 1},
        {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, 1},
        {"sprite_replace", F_SpriteReplace, 7, 1},
        {"sprite_add_sprite", F_SpriteUnsupported, 1, 1},
        {"sprite_replace_sprite", F_SpriteUnsupported, 2, 1},
        {"sprite_save_strip", F_SpriteSaveStrip, 2, 1},
        {"sprite_delete", F_SpriteDelete, 1, 1},
        {"sprite_duplicate", F_SpriteDuplicate, 1, 1},
        {"sprite_assign", F_SpriteAssign, 2, 1},
        {"sprite_merge", F_SpriteMerge, 2, 1},
        {"sprite_save", F_SpriteSave, 3, 1},
        {"sprite_prefetch", F_SpritePrefetchOrFlush<false>, 1, 1},
        {"sprite_prefetch_multi", F_SpritePrefetchOrFlushMulti<false>, 1, 1},
        {"sprite_flush", F_SpritePrefetchOrFlush<true>, 1, 1},
        {"sprite_flush_multi", F_SpritePrefetchOrFlushMulti<true>, 1, 1},
    };
    // Kept apart from the main table so that these three names can be left out as a group.
    static const BuiltinRow kSpeeds[] = {
        {"sprite_set_speed", F_SpriteSetSpeed, 3, 1},
        {"sprite_get_speed_type", F_SpriteGetSpeed<true>, 1, 1},
        {"sprite_get_speed", F_SpriteGetSpeed<false>, 1, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
    // Without version2 the speed names are not registered by this function, while the main table
    // is registered in either case.
    if (version2)
        BuiltinFunction_RegisterRows(kSpeeds);
}
