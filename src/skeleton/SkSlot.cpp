// A slot's attachment and setup pose; deformed vertices stay only while
// the attachment shown takes the same deform keys.
#include "skeleton/SkSlot.h"

#include "skeleton/SkSkeleton.h"
#include "skeleton/SkSkeletonData.h"
#include "skeleton/SkVertexAttachment.h"

namespace {
const SkVertexAttachment* DeformSource(const SkAttachment* attachment)
{
    switch (attachment ? attachment->type : SkAttachmentType::Region) {
    case SkAttachmentType::BoundingBox:
    case SkAttachmentType::Mesh:
    case SkAttachmentType::Clipping:
    case SkAttachmentType::Path:
        return static_cast<const SkVertexAttachment*>(attachment)->deformAttachment;
    default:
        return nullptr;
    }
}
}  // namespace

void SkSlot_SetAttachment(SkSlot* slot, SkAttachment* attachment)
{
    if (slot->attachment == attachment)
        return;
    // Deformed vertices carry over only to an attachment the same deform
    // keys move (a linked mesh and its parent).
    const SkVertexAttachment* from = DeformSource(slot->attachment);
    if (!from || from != DeformSource(attachment))
        slot->deform.clear();
    slot->attachment = attachment;
}

void SkSlot_SetToSetupPose(SkSlot* slot)
{
    const SkSlotData* d = slot->data;
    slot->color = d->color;
    slot->hasDarkColor = d->hasDarkColor;
    slot->darkColor = d->darkColor;
    slot->deform.clear();
    SkSlot_SetAttachment(slot, d->attachmentName.empty() ? nullptr
                                                         : SkSkeleton_GetAttachmentForSlotIndex(
                                                               slot->bone->skeleton, d->index, d->attachmentName));
}
