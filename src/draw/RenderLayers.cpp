// Layer, tilemap and tile drawing (see RenderLayers.h).
#include "draw/RenderLayers.h"

#include <algorithm>
#include <cmath>

#include "data/Background.h"
#include "data/BackgroundTable.h"
#include "data/Header.h"
#include "data/Room.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "debug/Console.h"
#include "draw/DrawPrimitives.h"
#include "draw/DrawServices.h"
#include "draw/RenderFrame.h"
#include "instance/CurrentRoom.h"
#include "instance/Events.h"
#include "instance/Instance.h"
#include "render/DrawState.h"
#include "render/GPUState.h"
#include "render/GraphicsState.h"
#include "render/GraphicsView.h"
#include "render/LegacyTransform.h"
#include "render/Matrix.h"
#include "render/ShaderFunctions.h"
#include "render/TextureTable.h"
#include "render/VertexBuilder.h"
#include "room/Camera.h"
#include "room/Layer.h"
#include "room/LayerElement.h"
#include "vm/EventContext.h"
#include "vm/GameObject.h"
#include "vm/Results.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"
#include "vm/Variables.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

uint32_t WithAlpha(int32_t blend, float alpha)
{
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    return (static_cast<uint32_t>(clamped * 255.0f) << 24) | (static_cast<uint32_t>(blend) & 0xFFFFFF);
}

bool Overlaps(const IntRect& rect, float x1, float y1, float x2, float y2)
{
    const float left = std::min(x1, x2);
    const float right = std::max(x1, x2);
    const float top = std::min(y1, y2);
    const float bottom = std::max(y1, y2);
    return right >= static_cast<float>(rect.left) && left <= static_cast<float>(rect.right) &&
           bottom >= static_cast<float>(rect.top) && top <= static_cast<float>(rect.bottom);
}

bool Drawable(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_VISIBLE) != 0 && instance->IsActive() &&
           instance->m_object != nullptr;
}

void DrawInstance(CInstance* instance)
{
    if (Drawable(instance))
        Render_DrawInstance(instance);
}

// A background element without a sprite fills the whole viewport.
void FillViewport(uint32_t colour)
{
    VertexBuilder_Flush();
    const Matrix world = Graphics_GetMatrix(MATRIX_WORLD);
    const Matrix view = Graphics_GetMatrix(MATRIX_VIEW);
    const Matrix projection = Graphics_GetMatrix(MATRIX_PROJECTION);
    Graphics_SetMatrix(MATRIX_WORLD, Matrix_Identity());
    Graphics_SetMatrices(Matrix_Identity(), Matrix_Identity());
    GPUState_Push();
    Graphics_SetCulling(false);
    auto* v = static_cast<Vertex16*>(VertexBuilder_AllocVertices(PR_TRIANGLESTRIP, nullptr, VERTEX_FORMAT_COLOUR, 4));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i][0], corners[i][1], 1.0f, colour};
    VertexBuilder_Flush();
    Graphics_SetMatrix(MATRIX_WORLD, world);
    Graphics_SetMatrices(view, projection);
    GPUState_Pop();
}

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
        xscale = static_cast<float>(Run_Room->width) / static_cast<float>(sprite->width);
        yscale = static_cast<float>(Run_Room->height) / static_cast<float>(sprite->height);
    }
    const int32_t xOrigin = sprite->xOrigin;
    const int32_t yOrigin = sprite->yOrigin;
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
    if (!g_IsVersion2Runtime || Run_Room == nullptr || Run_Room->layers.count == 0)
        return nullptr;
    return Run_Room;
}

// The corner texture coordinates of a tile (top-left, top-right,
// bottom-left, bottom-right) after mirror, flip and rotate, in that order.
void TileCorners(float u, float v, float tileU, float tileV, uint32_t cell, float uv[4][2])
{
    float c[4][2] = {{u, v}, {u + tileU, v}, {u, v + tileV}, {u + tileU, v + tileV}};
    if ((cell & TILE_MIRROR) != 0) {
        std::swap(c[0][0], c[1][0]);
        std::swap(c[2][0], c[3][0]);
    }
    if ((cell & TILE_FLIP) != 0) {
        std::swap(c[0][1], c[2][1]);
        std::swap(c[1][1], c[3][1]);
    }
    if ((cell & TILE_ROTATE) != 0) {
        const float tl[2] = {c[0][0], c[0][1]};
        // top-left takes bottom-left's, top-right top-left's, bottom-right
        // top-right's, bottom-left bottom-right's.
        c[0][0] = c[2][0], c[0][1] = c[2][1];
        c[2][0] = c[3][0], c[2][1] = c[3][1];
        c[3][0] = c[1][0], c[3][1] = c[1][1];
        c[1][0] = tl[0], c[1][1] = tl[1];
    }
    for (int i = 0; i < 4; ++i) {
        uv[i][0] = c[i][0];
        uv[i][1] = c[i][1];
    }
}

void WriteQuad(Vertex24* v, float x0, float y0, float width, float height, float z, const float uv[4][2])
{
    const float x1 = x0 + width;
    const float y1 = y0 + height;
    v[0] = {uv[0][0], uv[0][1], kWhite, x0, y0, z};
    v[1] = {uv[1][0], uv[1][1], kWhite, x1, y0, z};
    v[2] = {uv[2][0], uv[2][1], kWhite, x0, y1, z};
    v[3] = {uv[2][0], uv[2][1], kWhite, x0, y1, z};
    v[4] = {uv[1][0], uv[1][1], kWhite, x1, y0, z};
    v[5] = {uv[3][0], uv[3][1], kWhite, x1, y1, z};
}

// The tile id a cell shows in an animation frame; 0 draws nothing.
uint32_t TileIdOf(const CBackground* tileset, uint32_t cell, int32_t frame)
{
    const uint32_t index = cell & TILE_INDEX_MASK;
    if (index == 0 || tileset->tiles == nullptr || tileset->framesPerTile <= 0 ||
        index >= static_cast<uint32_t>(tileset->tileCount))
        return 0;
    const int32_t f = ((frame % tileset->framesPerTile) + tileset->framesPerTile) % tileset->framesPerTile;
    return tileset->tiles[index * static_cast<uint32_t>(tileset->framesPerTile) + static_cast<uint32_t>(f)];
}

// One tile of a trimmed tileset through the background's general draw.
void DrawTrimmedTile(CBackground* tileset, const TilesetMapping& map, uint32_t tile, uint32_t cell, float x, float y)
{
    const auto tw = static_cast<float>(tileset->tileWidth);
    const auto th = static_cast<float>(tileset->tileHeight);
    const auto bx = static_cast<float>(tileset->borderX);
    const auto by = static_cast<float>(tileset->borderY);
    const auto column = static_cast<float>(tile % static_cast<uint32_t>(tileset->columns));
    const auto row = static_cast<float>(tile / static_cast<uint32_t>(tileset->columns));
    const float m = (cell & TILE_MIRROR) != 0 ? -1.0f : 1.0f;
    const float f = (cell & TILE_FLIP) != 0 ? -1.0f : 1.0f;
    const bool rotate = (cell & TILE_ROTATE) != 0;
    const float ox = rotate ? th / 2 * (1 + f) : tw / 2 * (1 - m);
    const float oy = rotate ? tw / 2 * (1 - m) : th / 2 * (1 - f);
    tileset->DrawGeneral(column * (2 * bx + tw) * map.xScale + bx * map.xScale,
                         row * (2 * by + th) * map.yScale + by * map.yScale, tw * map.xScale, th * map.yScale,
                         x + ox, y + oy, m / map.xScale, f / map.yScale, rotate ? -90.0f : 0.0f, 0xFFFFFF, 0xFFFFFF,
                         0xFFFFFF, 0xFFFFFF, 1.0f);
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

void DrawLayer(const IntRect& rect, RoomLayer* layer)
{
    SetLayerDepth(layer);
    const int32_t shader = layer->shader;
    Render_SetLayerShader(shader);
    Render_RunLayerScript(layer->id, layer->beginScript, EV_DRAW, EV_DRAW_NORMAL);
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
                for (int32_t i = 0; i < block->count; ++i) {
                    const LegacyTile& t = block->tiles[i];
                    if (t.visible)
                        DrawTile(rect, layer, t.sprite, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale,
                                 t.yscale, t.blend, t.alpha);
                }
            }
            break;
        case LAYER_ELEMENT_SPRITE: {
            auto* s = static_cast<LayerSpriteElement*>(element);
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
                DrawTile(rect, layer, t->sprite, t->x, t->y, t->left, t->top, t->width, t->height, t->xscale,
                         t->yscale, t->blend, t->alpha);
            break;
        }
        default: break;
        }
    }
    Render_RunLayerScript(layer->id, layer->endScript, EV_DRAW, EV_DRAW_NORMAL);
    ResetLayerShader(shader);
}

}  // namespace

bool Tileset_GetTextureMapping(int32_t tileset, TilesetMapping* mapping)
{
    *mapping = TilesetMapping();
    const CBackground* own = Background_Get(tileset);
    if (own == nullptr)
        return false;
    const auto tw = static_cast<float>(own->tileWidth);
    const auto th = static_cast<float>(own->tileHeight);
    const auto bx = static_cast<float>(own->borderX);
    const auto by = static_cast<float>(own->borderY);
    const TexturePageEntry* entry = own->GetPageEntry();
    if (entry == nullptr) {
        TextureEntry* texture = Texture_GetEntry(own->GetTexture());
        if (texture == nullptr || !texture->valid || texture->texture == nullptr)
            return false;
        mapping->texture = texture->texture;
        mapping->uStart = bx * texture->texelWidth;
        mapping->vStart = by * texture->texelHeight;
        mapping->tileU = tw * texture->texelWidth;
        mapping->tileV = th * texture->texelHeight;
        mapping->uStride = 2 * mapping->uStart + mapping->tileU;
        mapping->vStride = 2 * mapping->vStart + mapping->tileV;
        mapping->simple = true;
        return true;
    }
    TextureEntry* page = Texture_GetEntry(entry->texture);
    if (page == nullptr || !page->valid || page->texture == nullptr || entry->originalWidth <= 0 ||
        entry->originalHeight <= 0)
        return false;
    mapping->texture = page->texture;
    mapping->xScale = static_cast<float>(entry->width) / static_cast<float>(entry->originalWidth);
    mapping->yScale = static_cast<float>(entry->height) / static_cast<float>(entry->originalHeight);
    const bool untrimmed = entry->xOffset == 0 && entry->yOffset == 0 && entry->cropWidth == entry->originalWidth &&
                           entry->cropHeight == entry->originalHeight;
    if (!untrimmed)
        return true;
    const float texelU = page->texelWidth;
    const float texelV = page->texelHeight;
    mapping->tileU = tw * texelU * mapping->xScale;
    mapping->tileV = th * texelV * mapping->yScale;
    mapping->uStart = static_cast<float>(entry->x) * texelU + bx * texelU * mapping->xScale;
    mapping->vStart = static_cast<float>(entry->y) * texelV + by * texelV * mapping->yScale;
    mapping->uStride = 2 * bx * texelU * mapping->xScale + mapping->tileU;
    mapping->vStride = 2 * by * texelV * mapping->yScale + mapping->tileV;
    mapping->simple = true;
    return true;
}

void Render_RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype)
{
    if (script == -1)
        return;
    CInstance* self = nullptr;
    CInstance* scriptInstance = g_LayerSystem.scriptInstance;
    if ((Header.infoFlags & HEADER_INFO_COLLECTION) != 0)
        self = Object_AsSelf(GlobalObject);
    else
        self = scriptInstance;
    if (self == nullptr)
        return;
    const EventContext saved = CurrentEventContext;
    CurrentEventContext.kind = type;
    CurrentEventContext.index = layerId;
    CurrentEventContext.step = subtype;
    const bool onLayer = self == scriptInstance;
    if (onLayer) {
        scriptInstance->m_instanceFlags |= INSTANCE_ON_LAYER;
        scriptInstance->m_layerId = layerId;
    }
    ScriptValue result;
    Script_Execute(script, self, self, &result, nullptr);
    ReleaseValue(&result);
    // The script may have ended the layer system's instance (a room end).
    if (onLayer && g_LayerSystem.scriptInstance == scriptInstance) {
        scriptInstance->m_layerId = -1;
        scriptInstance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
    }
    CurrentEventContext = saved;
}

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
    for (RoomLayer* layer = room->layers.last; layer != nullptr; layer = layer->prev) {
        if (layer->visible)
            DrawLayer(rect, layer);
    }
    VertexBuilder_Flush();
    return true;
}

bool Render_RunDrawEvent(const IntRect& rect, int32_t type, int32_t subtype)
{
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
            if (!Drawable(instance) || !Render_HasEvent(instance, type, subtype))
                continue;
            if (clearFirst && !*cleared) {
                Draw_Clear(g_DrawServices.windowColour != nullptr ? g_DrawServices.windowColour() : 0);
                *cleared = true;
            }
            PerformInstanceEvent(instance, instance, type, subtype);
        }
        Render_RunLayerScript(layer->id, layer->endScript, type, subtype);
        ResetLayerShader(shader);
    }
    return true;
}

void Tilemap_Draw(const IntRect& rect, const RoomLayer* layer, const LayerTilemapElement* tilemap, float x, float y,
                  float z)
{
    CBackground* tileset = Background_Get(tilemap->tileset);
    TilesetMapping map;
    if (tileset == nullptr || tilemap->cells == nullptr || tileset->tileWidth <= 0 || tileset->tileHeight <= 0 ||
        tileset->columns <= 0 || !Tileset_GetTextureMapping(tilemap->tileset, &map))
        return;
    float baseX = x;
    float baseY = y;
    if (layer != nullptr) {
        baseX = tilemap->x + layer->x;
        baseY = tilemap->y + layer->y;
        z = Draw_GetDepth();
    }
    const uint32_t mask = tilemap->mask & g_TilemapGlobalMask;
    const int32_t frame = static_cast<int32_t>(tilemap->frame);
    const int32_t tw = tileset->tileWidth;
    const int32_t th = tileset->tileHeight;
    if (!map.simple) {
        for (int32_t row = 0; row < tilemap->height; ++row) {
            for (int32_t column = 0; column < tilemap->width; ++column) {
                const uint32_t cell = tilemap->cells[row * tilemap->width + column] & mask;
                const uint32_t tile = TileIdOf(tileset, cell, frame);
                if (tile != 0)
                    DrawTrimmedTile(tileset, map, tile, cell, baseX + static_cast<float>(column * tw),
                                    baseY + static_cast<float>(row * th));
            }
        }
        return;
    }
    // The visible cells: integer division toward zero from the base
    // position cut to whole pixels.
    const auto bx = static_cast<int32_t>(baseX);
    const auto by = static_cast<int32_t>(baseY);
    const int32_t firstColumn = std::max(0, (rect.left - bx) / tw);
    const int32_t lastColumn = std::min(tilemap->width, (rect.right - bx + tw) / tw);
    const int32_t firstRow = std::max(0, (rect.top - by) / th);
    const int32_t lastRow = std::min(tilemap->height, (rect.bottom - by + th) / th);
    if (firstColumn >= lastColumn || firstRow >= lastRow)
        return;
    const int64_t columns = lastColumn - firstColumn;
    int64_t unvisited = columns * (lastRow - firstRow);
    Vertex24* quads = nullptr;
    int32_t room = 0;
    for (int32_t row = firstRow; row < lastRow; ++row) {
        for (int32_t column = firstColumn; column < lastColumn; ++column, --unvisited) {
            const uint32_t cell = tilemap->cells[row * tilemap->width + column] & mask;
            const uint32_t tile = TileIdOf(tileset, cell, frame);
            if (tile == 0)
                continue;
            if (room == 0) {
                room = static_cast<int32_t>(std::min<int64_t>(unvisited, TILEMAP_MAX_QUADS));
                quads = static_cast<Vertex24*>(
                    VertexBuilder_AllocVertices(PR_TRIANGLELIST, map.texture, VERTEX_FORMAT_TEXTURED, room * 6));
            }
            const auto columnOf = static_cast<float>(tile % static_cast<uint32_t>(tileset->columns));
            const auto rowOf = static_cast<float>(tile / static_cast<uint32_t>(tileset->columns));
            float uv[4][2];
            TileCorners(map.uStart + columnOf * map.uStride, map.vStart + rowOf * map.vStride, map.tileU, map.tileV,
                        cell, uv);
            WriteQuad(quads, baseX + static_cast<float>(column * tw), baseY + static_cast<float>(row * th),
                      static_cast<float>(tw), static_cast<float>(th), z, uv);
            quads += 6;
            --room;
        }
    }
    if (room > 0)
        VertexBuilder_ReturnVertices(room * 6);
}

void Tilemap_DrawTile(const IntRect* rect, int32_t tileset, uint32_t cell, int32_t frame, float x, float y, float z)
{
    CBackground* own = Background_Get(tileset);
    TilesetMapping map;
    if (rect == nullptr || own == nullptr || own->columns <= 0 || !Tileset_GetTextureMapping(tileset, &map))
        return;
    cell &= g_TilemapGlobalMask;
    const uint32_t tile = TileIdOf(own, cell, frame);
    if (tile == 0)
        return;
    if (!map.simple) {
        DrawTrimmedTile(own, map, tile, cell, x, y);
        return;
    }
    const auto columnOf = static_cast<float>(tile % static_cast<uint32_t>(own->columns));
    const auto rowOf = static_cast<float>(tile / static_cast<uint32_t>(own->columns));
    float uv[4][2];
    TileCorners(map.uStart + columnOf * map.uStride, map.vStart + rowOf * map.vStride, map.tileU, map.tileV, cell,
                uv);
    auto* quad = static_cast<Vertex24*>(VertexBuilder_AllocVertices(PR_TRIANGLELIST, map.texture, VERTEX_FORMAT_TEXTURED, 6));
    WriteQuad(quad, x, y, static_cast<float>(own->tileWidth), static_cast<float>(own->tileHeight), z, uv);
}
