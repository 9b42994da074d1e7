// Drawing opaque pixels with blending off (see OpaqueDraw.h).
#include "render/OpaqueDraw.h"

#include "render/GPUState.h"
#include "render/GPUTexture.h"
#include "render/Shader.h"
#include "render/VertexBuilder.h"

namespace {

// At source alpha 1: the source factor gives 1 and the target factor 0.
bool SourceReplaces(int source, int destination)
{
    const int32_t s = GPUState_GetRenderState(source);
    const int32_t d = GPUState_GetRenderState(destination);
    return (s == BLEND_SRC_ALPHA || s == BLEND_ONE) && (d == BLEND_INV_SRC_ALPHA || d == BLEND_ZERO);
}

}  // namespace

bool OpaqueDraw_Applies(const GPUTexture* texture, const uint32_t* colours, int count)
{
    // The null tests must precede the read of opaque.
    if (texture == nullptr || texture->d3d == nullptr || !texture->d3d->opaque || Shader_CurrentProgram() != nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        // Alpha is the top byte: 0xFF0000FF passes, 0x800000FF does not.
        if ((colours[i] >> 24) != 0xFF)
            return false;
    }
    // Blending must already be on, because OpaqueDraw_End turns it on without restoring a saved
    // value.
    return GPUState_GetRenderState(RS_ALPHABLENDENABLE) != 0 && GPUState_GetRenderState(RS_ALPHATESTENABLE) == 0 &&
           SourceReplaces(RS_SRCBLEND, RS_DESTBLEND) && SourceReplaces(RS_SRCBLENDALPHA, RS_DESTBLENDALPHA);
}

void OpaqueDraw_Begin()
{
    // Flushed before the state change, so vertices queued earlier still blend.
    VertexBuilder_Flush();
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 0);
}

void OpaqueDraw_End()
{
    // The opaque vertices must be drawn before blending returns.
    VertexBuilder_Flush();
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
}
