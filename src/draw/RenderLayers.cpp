// Layer, tilemap and tile drawing (see RenderLayers.h).
#include "draw/RenderLayers.h"

#include <algorithm>
#include <cmath>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Header.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "console/Console.h"
#include "draw/DrawPrimitives.h"
#include "draw/DrawServices.h"
#include "draw/RenderFrame.h"
#include "draw/Tilemap.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "particle/ParticleSystemDraw.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/Shader.h"
#include "render/ShaderFunctions.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "room/Room.h"
#include "vm/EventContext.h"
#include "vm/ScopedRestore.h"
#include "vm/GameObject.h"
#include "vm/Results.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

namespace {

// Walks the current room's layers from the last in the list to the first and either paints each
// layer's elements in list order or runs one draw event over its instances. Both walks start from
// LayerRoom, and a false return means the room has no layers to walk. Around each visible layer
// they put its shader on, run its begin script, handle its elements, run its end script and take
// the shader off. The helpers share the graphics matrices, the GPU state and the sprites' origins,
// so a helper that changes a matrix or an origin puts it back.
uint32_t WithAlpha(int32_t blend, float alpha)
{
    // Clamping comes first because converting a negative float to an unsigned integer is undefined
    // in C++, and a value above 1 would not fit the alpha byte.
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    // The fraction is cut off, not rounded, and any top byte in the blend is dropped: blend
    // 0x12FF8040 with alpha 0.5 gives 127, so the result is 0x7FFF8040.
    return (static_cast<uint32_t>(clamped * 255.0f) << 24) | (static_cast<uint32_t>(blend) & 0xFFFFFF);
}

// The corners may come in either order, because a negative scale puts the second corner left of or
// above the first. Edges that only touch count as overlapping, so a tile on the border is still
// drawn.
bool Overlaps(const IntRect& rect, float x1, float y1, float x2, float y2)
{
    // A tile at x 100, 16 wide with xscale -1, arrives as 100 and 84; sorting makes that the span
    // 84 to 100.
    const float left = std::min(x1, x2);
    const float right = std::max(x1, x2);
    const float top = std::min(y1, y2);
    const float bottom = std::max(y1, y2);
    return right >= static_cast<float>(rect.left) && left <= static_cast<float>(rect.right) &&
           bottom >= static_cast<float>(rect.top) && top <= static_cast<float>(rect.bottom);
}

// Both walks use this test. The object must be there because an instance's events are looked up
// through it.
bool RenderLayersDrawable(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_VISIBLE) != 0 && instance->IsActive() && instance->m_object != nullptr;
}

void DrawInstance(CInstance* instance)
{
    if (RenderLayersDrawable(instance))
        Render_DrawInstance(instance);
}

// A background element without a sprite fills the whole viewport.
void FillViewport(uint32_t colour)
{
    // Vertices already queued were built for the old matrices, so they go out before the matrices
    // change.
    VertexBuilder_Flush();
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    const Matrix view = Graphics_GetMatrix(MATRIX_VIEW);
    const Matrix projection = Graphics_GetMatrix(MATRIX_PROJECTION);
    // With all three matrices set to identity, the corners from -1 to 1 are clip-space positions.
    // They cover the viewport whatever camera or projection is in force.
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    Graphics_SetMatrices(Matrix_Identity(), Matrix_Identity());
    GPUState_Push();
    // Culling is switched off inside the pushed GPU state, so the winding of the strip does not
    // matter and the pop brings the earlier setting back.
    Graphics_SetCulling(false);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // A game shader may read texture coordinates and sample its texture, as
    // it does for every other untextured fill: it gets the white texture
    // and coordinates running from 0 to 1 over the viewport.
    GPUTexture* white = GPUTexture_GetWhiteFallback();
    if (Shader_CurrentProgram() != nullptr && white != nullptr) {
        auto* v =
            static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, white, VERTEX_FORMAT_TEXTURED, 4));
        // Texture coordinates follow from the corners: -1 becomes 0 and 1 becomes 1.
        for (int i = 0; i < 4; ++i)
            v[i] = {(corners[i][0] + 1.0f) / 2.0f,
                    (corners[i][1] + 1.0f) / 2.0f,
                    colour,
                    corners[i][0],
                    corners[i][1],
                    1.0f};
    } else {
        auto* v =
            static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, VERTEX_FORMAT_COLOUR, 4));
        for (int i = 0; i < 4; ++i)
            v[i] = {corners[i][0], corners[i][1], 1.0f, colour};
    }
    // The fill has to be submitted while the identity matrices are still set; restoring them first
    // would draw these four vertices through the room's projection.
    VertexBuilder_Flush();
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_SetMatrices(view, projection);
    GPUState_Pop();
}

// The tiling is anchored at the layer's position and covers the view rectangle. An invisible
// background ends here, before the missing-sprite case, so hiding it also hides the plain colour
// fill.
void DrawBackground(const IntRect& rect, const RoomLayer* layer, const LayerBackground* data)
{
    if (data == nullptr || !data->visible)
        return;
    CSprite* sprite = Sprite_Get(data->sprite);
    if (sprite == nullptr) {
        FillViewport(WithAlpha(data->blend, data->alpha));
        return;
    }
    float xscale = data->xscale;
    float yscale = data->yscale;
    if (data->stretch && Run_Room != nullptr) {
        // Stretching replaces the element's own scale instead of multiplying it: a 320 wide sprite
        // in a 1280 wide room gets xscale 4.
        xscale = static_cast<float>(Run_Room->width) / static_cast<float>(sprite->width);
        yscale = static_cast<float>(Run_Room->height) / static_cast<float>(sprite->height);
    }
    const int32_t xOrigin = sprite->xOrigin;
    const int32_t yOrigin = sprite->yOrigin;
    // The origin belongs to the sprite, not to this draw, and would shift the tiling away from the
    // layer's position. It is zeroed for the one call and must be restored below, as other users
    // of the sprite read the same fields.
    sprite->xOrigin = sprite->yOrigin = 0;
    sprite->DrawTiled(static_cast<int32_t>(data->imageIndex), layer->x, layer->y, xscale, yscale, data->htiled,
                      data->vtiled, static_cast<float>(rect.left), static_cast<float>(rect.top),
                      static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top),
                      static_cast<uint32_t>(data->blend) & 0xFFFFFF, data->alpha);
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
}

// A tile drawn when it shows on the rectangle where the layer puts it.
void DrawTile(const IntRect& rect, const RoomLayer* layer, int32_t sprite, float x, float y, int32_t left, int32_t top,
              int32_t width, int32_t height, float xscale, float yscale, int32_t blend, float alpha)
{
    CSprite* own = Sprite_Get(sprite);
    if (own == nullptr)
        return;
    // The layer's offset moves the tile, so the cull test takes it too.
    const float px = layer->x + x;
    const float py = layer->y + y;
    if (!Overlaps(rect, px, py, px + static_cast<float>(width) * xscale, py + static_cast<float>(height) * yscale))
        return;
    own->DrawPart(0, static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                  static_cast<float>(height), px, py, xscale, yscale, static_cast<uint32_t>(blend) & 0xFFFFFF, alpha);
}

// A forced depth overrides every layer's own, so all layers then draw at the same depth. The order
// in which they are painted still comes from the list.
void SetLayerDepth(const RoomLayer* layer)
{
    if (g_LayerSystem.forceDrawDepth)
        Draw_SetDepth(g_LayerSystem.forcedDrawDepth);
    else
        Draw_SetDepth(static_cast<float>(layer->depth));
}

// The layers of the current room with layers, or null.
CRoom* LayerRoom()
{
    // A game that is not version 2, no running room and a room with an empty layer list all give
    // null, which both walks turn into false.
    if (!g_IsVersion2Runtime || Run_Room == nullptr || Run_Room->layers.count == 0)
        return nullptr;
    return Run_Room;
}

// Takes the layer's shader off after the layer when one was put on before
// it, whatever the layer's scripts and elements did meanwhile.
void ResetLayerShader(int32_t shader)
{
    if (shader == -1)
        return;
    ScriptValue result;
    F_ShaderReset(&result, nullptr, nullptr, 0, nullptr);
}

// The depth and shader are set before the begin script, so what that script draws gets them as
// well.
void DrawLayer(const IntRect& rect, RoomLayer* layer)
{
    SetLayerDepth(layer);
    // Kept in a local because the begin script may change the layer's shader field; the reset at
    // the end must match what was put on here.
    const int32_t shader = layer->shader;
    Render_SetLayerShader(shader);
    Render_RunLayerScript(layer->id, layer->beginScript, EV_DRAW, EV_DRAW_NORMAL);
    // List order is paint order within the layer: a later element covers an earlier one where they
    // overlap at the same depth.
    for (LayerElement* element = layer->elements.first; element != nullptr; element = element->next) {
        switch (element->kind) {
        case LAYER_ELEMENT_BACKGROUND:
            DrawBackground(rect, layer, static_cast<LayerBackgroundElement*>(element)->data);
            break;
        case LAYER_ELEMENT_INSTANCE: {
            CInstance* instance = static_cast<LayerInstanceElement*>(element)->instance;
            if (instance == nullptr)
                break;
            // A deactivated instance is skipped: the walk goes on to the
            // elements after it rather than dropping the rest of the layer.
            if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
                break;
            DrawInstance(instance);
            break;
        }
        case LAYER_ELEMENT_LEGACY_TILES:
            for (const LegacyTileBlock* block = static_cast<LayerLegacyTilesElement*>(element)->blocks.first;
                 block != nullptr; block = block->next) {
                // Legacy tiles lie in a chain of blocks, each an array with its own count, hence
                // the two nested loops.
                for (int32_t i = 0; i < block->count; ++i) {
                    const LegacyTile& t = block->tiles[i];
                    if (t.visible)
                        DrawTile(rect, layer, t.sprite, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale, t.yscale,
                                 t.blend, t.alpha);
                }
            }
            break;
        case LAYER_ELEMENT_SPRITE: {
            auto* s = static_cast<LayerSpriteElement*>(element);
            // The element's position is relative to the layer, so moving the layer moves the
            // sprite. An id without a sprite draws nothing.
            if (CSprite* sprite = Sprite_Get(s->sprite))
                sprite->DrawExt(s->imageIndex, s->x + layer->x, s->y + layer->y, s->xscale, s->yscale, s->angle,
                                static_cast<uint32_t>(s->blend) & 0xFFFFFF, s->alpha);
            break;
        }
        case LAYER_ELEMENT_TILEMAP:
            Tilemap_Draw(rect, layer, static_cast<LayerTilemapElement*>(element), 0.0f, 0.0f, 0.0f);
            break;
        case LAYER_ELEMENT_TILE: {
            auto* t = static_cast<LayerTileElement*>(element);
            if (t->visible)
                DrawTile(rect, layer, t->sprite, t->x, t->y, t->left, t->top, t->width, t->height, t->xscale, t->yscale,
                         t->blend, t->alpha);
            break;
        }
        case LAYER_ELEMENT_PARTICLE:
            ParticleSystem_DrawIfAutomatic(static_cast<LayerParticleElement*>(element)->systemId);
            break;
        default:
            break;
        }
    }
    // The end script runs before the reset, so it still draws with the layer's shader.
    Render_RunLayerScript(layer->id, layer->endScript, EV_DRAW, EV_DRAW_NORMAL);
    ResetLayerShader(shader);
}

}  // namespace

// Scripts with id -1 are absent and cost nothing. Otherwise the script runs with a borrowed
// instance as self and other, under an event context that names the layer and the event being
// walked.
void Render_RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype)
{
    if (script == -1)
        return;
    CInstance* self = nullptr;
    CInstance* scriptInstance = g_LayerSystem.scriptInstance;
    // With the collection flag the global object is self; without it the layer system's own
    // instance is. When the chosen one is null the script is skipped silently.
    if ((Header.infoFlags & HEADER_INFO_COLLECTION) != 0)
        self = Object_AsSelf(GlobalObject);
    else
        self = scriptInstance;
    if (self == nullptr)
        return;
    // The shader names are carried over from the current context, as only the event and the layer
    // are new. The earlier context comes back when this scope ends.
    const ScopedRestore context(
        CurrentEventContext,
        EventContext{type, layerId, subtype, CurrentEventContext.shaderName, CurrentEventContext.fragmentShader});
    const bool onLayer = self == scriptInstance;
    // Only the layer system's instance is marked as being on the layer; the global object's flags
    // and layer id stay untouched.
    if (onLayer) {
        scriptInstance->m_instanceFlags |= INSTANCE_ON_LAYER;
        scriptInstance->m_layerId = layerId;
    }
    ScriptValue result;
    Script_Execute(script, self, self, &result, nullptr);
    // The script's return value is not used, but it may hold a reference, so it is released.
    ReleaseValue(&result);
    // The script may have ended the layer system's instance (a room end).
    if (onLayer && g_LayerSystem.scriptInstance == scriptInstance) {
        scriptInstance->m_layerId = -1;
        scriptInstance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    }
}

// A layer without a shader leaves the current one as it is. Otherwise the id is wrapped as a
// script argument and goes through the same built-in that scripts call.
void Render_SetLayerShader(int32_t shader)
{
    if (shader == -1)
        return;
    ScriptValue result;
    ScriptValue argument;
    Result_SetReal(&argument, shader);
    F_ShaderSet(&result, nullptr, nullptr, 1, &argument);
}

bool Render_DrawLayerElements(const IntRect& rect)
{
    CRoom* room = LayerRoom();
    if (room == nullptr)
        return false;
    // The list is walked backwards so that the deepest layer is painted first and nearer layers
    // cover it.
    for (RoomLayer* layer = room->layers.last; layer != nullptr; layer = layer->prev) {
        if (layer->visible)
            DrawLayer(rect, layer);
    }
    // The last layer's queued vertices are submitted before the caller goes on to other state.
    VertexBuilder_Flush();
    // True even when no layer was visible, so the caller does not draw the room a second time the
    // legacy way.
    return true;
}

bool Render_RunDrawEvent(const IntRect& rect, int32_t type, int32_t subtype)
{
    // Nothing is cleared on this path, so the flag only satisfies the signature and is dropped.
    bool cleared = false;
    return Render_RunDrawEventDepthOrder(rect, type, subtype, false, &cleared);
}

bool Render_RunDrawEventDepthOrder(const IntRect& rect, int32_t type, int32_t subtype, bool clearFirst, bool* cleared)
{
    *cleared = false;
    CRoom* room = LayerRoom();
    if (room == nullptr)
        return false;
    Graphics_SetVisibleRect(rect);
    Graphics_MarkCullRectDirty();
    for (RoomLayer* layer = room->layers.last; layer != nullptr; layer = layer->prev) {
        if (!layer->visible)
            continue;
        const int32_t shader = layer->shader;
        Render_SetLayerShader(shader);
        Render_RunLayerScript(layer->id, layer->beginScript, type, subtype);
        for (LayerElement* element = layer->elements.first;
             element != nullptr && element->kind == LAYER_ELEMENT_INSTANCE; element = element->next) {
            CInstance* instance = static_cast<LayerInstanceElement*>(element)->instance;
            if (instance == nullptr)
                continue;
            if ((instance->m_instanceFlags & INSTANCE_DEACTIVATED) != 0)
                break;
            // Testing for the event before the clear matters: an instance that has no such event
            // must not cause the target to be cleared.
            if (!RenderLayersDrawable(instance) || !Render_HasEvent(instance, type, subtype))
                continue;
            // The flag lives outside the layer loop, so the clear happens at most once per walk,
            // and it stays false when no instance performs the event.
            if (clearFirst && !*cleared) {
                Draw_Clear(g_DrawServices.windowColour());
                *cleared = true;
            }
            PerformInstanceEvent(instance, instance, type, subtype);
        }
        Render_RunLayerScript(layer->id, layer->endScript, type, subtype);
        ResetLayerShader(shader);
    }
    return true;
}
