// Skins: the attachments a skeleton may show, by slot and name. A skeleton
// shows its skin's attachment, else the default skin's.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "skeleton/SkAttachment.h"

// Orders skin keys; looks up by (slot index, string_view) without a copy.
struct SkSkinKeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        if (a.first != b.first)
            return a.first < b.first;
        return std::string_view(a.second) < std::string_view(b.second);
    }
};

struct SkSkin {
    std::string name;
    // (slot index, attachment name) -> attachment, owned.
    std::map<std::pair<int, std::string>, std::unique_ptr<SkAttachment>, SkSkinKeyLess> attachments;
};

// The skin's attachment of that name for the slot, null when none (also
// for a null skin).
inline SkAttachment* SkSkin_GetAttachment(const SkSkin* skin, int slotIndex, std::string_view name)
{
    if (!skin)
        return nullptr;
    auto it = skin->attachments.find(std::pair<int, std::string_view>(slotIndex, name));
    return it == skin->attachments.end() ? nullptr : it->second.get();
}
