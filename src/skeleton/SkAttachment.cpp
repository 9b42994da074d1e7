// Attachments made outside skeleton data, freed by their owner.
#include "skeleton/SkAttachment.h"

void SkAttachment_Dispose(SkAttachment* attachment)
{
    delete attachment;
}
