// Fuzz target: vector sprite records, the blobs of SPRT vector sprites and
// of ".nbs" files. The input's first eight bytes are the origin a script
// gives (two ints), the rest the blob. A blob is taken whole or refused;
// a sprite it makes has a size and a culling radius that are not negative,
// and every frame's bounds can be asked for. The blob's bytes are also
// taken as a compressed block and inflated as a bitmap's alpha plane is,
// with the first origin word's low 16 bits as the plane's size: what comes
// out never holds more, however much the data would make.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "data/Sprite.h"
#include "data/VectorSprite.h"
#include "io/CStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_QuietConsoles();
    if (size < 8)
        return 0;
    int32_t origin[2];
    memcpy(origin, data, sizeof origin);
    CStream block;
    block.SetNotOwner(true);
    block.Attach(const_cast<uint8_t*>(data + 8), static_cast<int64_t>(size - 8));
    const int64_t limit = origin[0] & 0xFFFF;
    CStream* plane = ZDecompressStream(&block, limit);
    if (plane != nullptr && plane->GetSize() > limit)
        abort();
    CStream::Delete(plane);
    CSprite sprite;
    sprite.name = "spr_fuzz";
    if (!sprite.LoadSWF(data + 8, static_cast<uint32_t>(size - 8), origin[0], origin[1]))
        return 0;
    sprite.kind = SPRITE_VECTOR;
    if (sprite.width < 0 || sprite.height < 0 || sprite.cullRadius < 0 || sprite.frameCount < 0)
        abort();
    for (int32_t frame = 0; frame < sprite.frameCount; ++frame)
        MemFree(sprite.GetFrameBounds(frame));
    return 0;
}
