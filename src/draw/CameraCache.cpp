// The cache of cameras made for view rectangles (see CameraCache.h).
#include "draw/CameraCache.h"

#include <cmath>

#include "room/Camera.h"
#include "vm/MainLoop.h"
#include "vm/VMOperators.h"

namespace {

struct CameraCacheSlot {
    CCamera camera;
    // Otherwise the FrameCounter value of the last store or hit, which decides what is replaced
    // first.
    int32_t stamp = -1;  // -1: empty
};
CameraCacheSlot s_cache[CAMERA_CACHE_SLOTS];

bool Near(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= Math_Epsilon;
}

}  // namespace

// A hit renews the slot's stamp. The pointer leads into the cache itself, so a later store may
// overwrite the camera behind it.
const CCamera* CameraCache_Find(float x, float y, float width, float height, float angle)
{
    for (CameraCacheSlot& slot : s_cache) {
        if (slot.stamp < 0)
            continue;
        const CCamera& c = slot.camera;
        if (Near(c.GetViewHeight(), height) && Near(c.GetViewWidth(), width) && Near(c.GetViewX(), x) &&
            Near(c.GetViewY(), y) && Near(c.GetViewAngle(), angle)) {
            slot.stamp = FrameCounter;
            return &slot.camera;
        }
    }
    return nullptr;
}

void CameraCache_Store(const CCamera& camera)
{
    CameraCacheSlot* target = nullptr;
    for (CameraCacheSlot& slot : s_cache) {
        if (slot.stamp < 0) {
            target = &slot;
            break;
        }
        // Without an empty slot the one unused longest goes; on a tie the earlier one, so stamps
        // 12, 9, 9 give the second.
        if (target == nullptr || slot.stamp < target->stamp)
            target = &slot;
    }
    target->stamp = FrameCounter;
    target->camera.CopyFrom(camera);
}

void CameraCache_Clear()
{
    for (CameraCacheSlot& slot : s_cache)
        slot.stamp = -1;
}
