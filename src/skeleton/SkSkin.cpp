// Attachment lookups in a skin.
#include "skeleton/SkSkin.h"

// Finds a skin's attachment by slot and borrowed name; the pointer returned stays owned by the
// skin.
SkAttachment* SkSkin_GetAttachment(const SkSkin* skin, int slotIndex, std::string_view name)
{
    if (!skin)
        return nullptr;
    auto it = skin->attachments.find(std::pair<int, std::string_view>(slotIndex, name));
    return it == skin->attachments.end() ? nullptr : it->second.get();
}
