// Nested ownership between lists and maps: which container may own which,
// adopting, destroying owned children, and forgetting links when one dies.
#include "ds/DsNest.h"

#include <vector>

#include "ds/DsList.h"
#include "ds/DsMap.h"
#include "ds/DsTables.h"

namespace {

// Moves whenever an ownership link is cut (see DsNest.h); hints taken under
// another stamp are not followed.
uint64_t g_cutStamp = 1;

// One step up towards the root: the hint while it is valid and leads
// somewhere, else the owner.
const CDS_Nestable* StepUp(const CDS_Nestable* node)
{
    if (node->m_rootStamp == g_cutStamp && node->m_rootHint != node)
        return node->m_rootHint;
    return node->m_owner;
}

// The root of the node's tree. The nodes passed on the way get the root as
// their hint, so later searches from them or below them take one step.
const CDS_Nestable* Root(const CDS_Nestable* node)
{
    const CDS_Nestable* root = node;
    for (const CDS_Nestable* up = StepUp(root); up != nullptr; up = StepUp(root))
        root = up;
    for (const CDS_Nestable* at = node; at != root;) {
        const CDS_Nestable* next = StepUp(at);
        at->m_rootHint = root;
        at->m_rootStamp = g_cutStamp;
        at = next;
    }
    return root;
}

// Cuts the link between a child and its owner.
void Unlink(CDS_Nestable* child)
{
    CDS_Nestable* owner = child->m_owner;
    if (child->m_previousSibling != nullptr)
        child->m_previousSibling->m_nextSibling = child->m_nextSibling;
    else
        owner->m_firstChild = child->m_nextSibling;
    if (child->m_nextSibling != nullptr)
        child->m_nextSibling->m_previousSibling = child->m_previousSibling;
    child->m_owner = nullptr;
    child->m_nextSibling = nullptr;
    child->m_previousSibling = nullptr;
}

// Owned children whose destruction is due (their mark and id), taken from
// their owners so that no other clear reaches them, and whether a destroy
// is taking them.
struct CondemnedChild {
    uint32_t mark;
    int32_t id;
};
std::vector<CondemnedChild> g_condemned;
bool g_draining = false;

void Condemn(CDS_Nestable* child, uint32_t mark, int32_t id)
{
    Unlink(child);
    ++g_cutStamp;
    g_condemned.push_back({mark, id});
}

}  // namespace

CDS_Nestable* DsNest_Child(uint32_t mark, int32_t id)
{
    if (mark == DS_MARK_MAP)
        return DsMap_GetById(id);
    if (mark == DS_MARK_LIST)
        return DsLists.Get(id);
    return nullptr;
}

bool DsNest_CanOwn(const CDS_Nestable* holder, const CDS_Nestable* child)
{
    if (child == nullptr || child == holder)
        return false;
    // A child that owns nothing is above nothing.
    if (child->m_firstChild == nullptr)
        return true;
    // A root is above the holder only as the root of the holder's tree.
    if (child->m_owner == nullptr)
        return Root(holder) != child;
    // Ownership is a forest: walking up from the holder ends at a root.
    for (const CDS_Nestable* up = holder; up != nullptr; up = up->m_owner)
        if (up == child)
            return false;
    return true;
}

void DsNest_Adopt(CDS_Nestable* holder, CDS_Nestable* child)
{
    if (child->m_owner == holder)
        return;
    if (child->m_owner != nullptr) {
        Unlink(child);
        ++g_cutStamp;
    }
    child->m_owner = holder;
    child->m_nextSibling = holder->m_firstChild;
    if (holder->m_firstChild != nullptr)
        holder->m_firstChild->m_previousSibling = child;
    holder->m_firstChild = child;
}

bool DsNest_ValueId(const ScriptValue* value, int32_t* id)
{
    double real;
    switch (value->Kind()) {
    case KIND_NUMBER:
    case KIND_BOOL:
        real = value->real;
        break;
    case KIND_INT32:
        real = value->i32;
        break;
    case KIND_INT64:
        real = static_cast<double>(value->i64);
        break;
    default:
        return false;
    }
    if (!(real >= 0.0 && real < 2147483648.0))
        return false;
    *id = static_cast<int32_t>(real);
    return true;
}

void DsNest_DestroyMarked(const CDS_Nestable* holder, const ScriptValue* value)
{
    const uint32_t marks = value->kind & DS_MARKS;
    if (marks == 0)
        return;
    int32_t id;
    if (!DsNest_ValueId(value, &id))
        return;
    if ((marks & DS_MARK_MAP) != 0) {
        CDS_Map* map = DsMaps.Get(id);
        if (map != nullptr && map->m_owner == holder)
            Condemn(map, DS_MARK_MAP, id);
    }
    if ((marks & DS_MARK_LIST) != 0) {
        CDS_List* list = DsLists.Get(id);
        if (list != nullptr && list->m_owner == holder)
            Condemn(list, DS_MARK_LIST, id);
    }
    // Destroying each child from inside its holder's destruction would
    // recurse as deep as the structure is nested, past the native stack for
    // a long chain; the first destroy takes them one after another instead.
    if (g_draining)
        return;
    g_draining = true;
    while (!g_condemned.empty()) {
        const CondemnedChild child = g_condemned.back();
        g_condemned.pop_back();
        if (child.mark == DS_MARK_MAP)
            DsMap_Destroy(child.id);
        else
            DsList_Destroy(child.id);
    }
    g_draining = false;
}

void DsNest_Detach(CDS_Nestable* dying)
{
    DsMutexGuard lock;
    if (dying->m_owner == nullptr && dying->m_firstChild == nullptr)
        return;
    ++g_cutStamp;
    if (dying->m_owner != nullptr)
        Unlink(dying);
    while (dying->m_firstChild != nullptr)
        Unlink(dying->m_firstChild);
}
