// The instance's bounding box (see BoundingBox.h).
#include "instance/BoundingBox.h"

#include "vm/Instance.h"
#include "vm/ValueConvert.h"

void Compute_BoundingBox(CInstance* instance)
{
    instance->m_instanceFlags &= ~(INSTANCE_PRECISE | INSTANCE_BBOX_DIRTY);
    instance->m_bboxLeft = instance->m_bboxRight = Trunc32(instance->m_x);
    instance->m_bboxTop = instance->m_bboxBottom = Trunc32(instance->m_y);
}

void BoundingBox_Refresh(CInstance* instance)
{
    if ((instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) != 0)
        Compute_BoundingBox(instance);
}
