// Property enumeration.
#include "js/JSPropertyIterator.h"

#include <cstdio>
#include <cstring>

#include "js/JSElementStore.h"
#include "js/JSObject.h"
#include "vm/ScriptString.h"
#include "vm/VarId.h"

namespace {

// True when an object of the chain from origin up to (not including) holder
// has an own property of the name: the nearer one hides the holder's, even
// when both hold the same value or the nearer one is not enumerable.
bool ShadowedBelow(NBObjectBase* origin, NBObjectBase* holder, const char* name)
{
    int32_t steps = ObjectTable.count + 1;  // a longer chain can only be a loop
    for (NBObjectBase* walk = origin; walk != nullptr && walk != holder && steps-- > 0; walk = walk->m_prototype) {
        ScriptValue own;
        JS_GetOwnProperty(walk, &own, name);
        // A nearer member holding undefined still hides the name, since only unset means absent.
        if (own.Kind() != KIND_UNSET)
            return true;
    }
    return false;
}

}  // namespace

JSPropertyIterator::JSPropertyIterator(NBObjectBase* object) : JSPropertyIterator(object, PROP_ENUMERABLE) {}

// The member ids are copied up front, so Next does not depend on a position in a map that script
// may change during the loop. An object without members starts out done, and only its prototypes
// can still yield names.
JSPropertyIterator::JSPropertyIterator(NBObjectBase* object, uint32_t mask)
    : m_object(object),
      m_state(object->m_memberMap == nullptr || object->m_slotCount == 0 ? STATE_DONE : STATE_MEMBERS), m_mask(mask)
{
    if (m_state != STATE_MEMBERS)
        return;
    MemberMap* map = object->m_memberMap;
    m_memberIds.reserve(static_cast<size_t>(map->Count()));
    int position = 0;
    int32_t id = 0;
    while (map->Next(position, &id) != nullptr) {
        // The numbered slots (negative keys) are no properties.
        if (id >= 0)
            m_memberIds.push_back(id);
    }
    // The element count is fixed here as well, so elements appended during the loop are not
    // visited.
    if (NBObjectBase* store = JS_ElementStoreOf(object))
        m_elementCount = store->m_slotCount;
}

// Each iterator owns the one for its prototype, so deleting the first link frees the whole nested
// chain.
JSPropertyIterator::~JSPropertyIterator()
{
    delete m_sub;
}

// Yields members first, then elements, then the prototypes' names if asked to. The caller releases
// each returned name.
bool JSPropertyIterator::Next(ScriptValue* result)
{
    for (;;) {
        if (m_state == STATE_DONE) {
            if (!m_walkPrototypes)
                return false;
            if (m_sub == nullptr) {
                NBObjectBase* prototype = m_object->m_prototype;
                if (prototype == nullptr)
                    return false;
                m_sub = new JSPropertyIterator(prototype, m_mask);
                m_sub->m_walkPrototypes = true;
                m_sub->m_includeInternal = m_includeInternal;
                // The starting object is handed down unchanged, so every deeper level checks for
                // hiding against all nearer objects, not just its direct neighbour.
                m_sub->m_origin = m_origin != nullptr ? m_origin : m_object;
            }
            if (m_sub->Next(result))
                return true;
            // Clearing the walk flag along with the sub-iterator makes later calls return false
            // instead of starting the chain again.
            delete m_sub;
            m_sub = nullptr;
            // The chain below is exhausted: so is this iterator.
            m_walkPrototypes = false;
            return false;
        }

        ScriptValue property;
        SetValueUnset(&property);
        char number[16];
        const char* name = "";
        if (m_state == STATE_MEMBERS) {
            if (m_index >= static_cast<int32_t>(m_memberIds.size())) {
                m_state = m_object->m_slotCount > 1 ? STATE_ELEMENTS : STATE_DONE;
                m_index = 0;
                continue;
            }
            const int32_t id = m_memberIds[static_cast<size_t>(m_index++)];
            const MemberMap* map = m_object->m_memberMap;
            // The id is looked up afresh, so a member deleted since the snapshot is skipped.
            const int entry = map != nullptr ? map->FindIndex(id) : -1;
            if (entry < 0)
                continue;
            // This raw copy takes no references, so the property must not be released.
            memcpy(static_cast<void*>(&property), static_cast<const void*>(map->Entries()[entry].value),
                   sizeof(ScriptValue));
            name = VarId_GetName(nullptr, -9, id + 100000);
        } else {
            NBObjectBase* store = JS_ElementStoreOf(m_object);
            if (store != nullptr && m_index < m_elementCount) {
                snprintf(number, sizeof(number), "%d", m_index);
                name = number;
                // A hole leaves the property unset and is dropped by the checks below.
                if (const ScriptValue* element = JS_ElementAt(store, static_cast<uint32_t>(m_index)))
                    memcpy(static_cast<void*>(&property), static_cast<const void*>(element), sizeof(ScriptValue));
                // The state moves on with the last element, but that element is still returned by
                // this call.
                if (++m_index >= m_elementCount)
                    m_state = STATE_DONE;
            } else {
                m_state = STATE_DONE;
            }
        }
        // Hides internal members such as "[[PrimitiveValue]]"; a property named just "[[" is still
        // listed.
        if (!m_includeInternal && strlen(name) > 2 && name[0] == '[' && name[1] == '[')
            continue;
        // With mask 1, flags 6 are skipped and flags 5 pass; mask 0 lets both through.
        if ((m_mask & PROP_ENUMERABLE) != 0 && (property.flags & m_mask) == 0)
            continue;
        if (property.Kind() == KIND_UNSET)
            continue;
        // The origin is null on the starting object's own iterator, whose names nothing can hide.
        if (m_origin != nullptr && ShadowedBelow(m_origin, m_object, name))
            continue;
        SetStringValue(result, name);
        return true;
    }
}
