// Enumeration of an object's property names: its member map in map order,
// then its elements (an array's or arguments object's element store) as
// decimal texts, then, when asked, the prototypes' names that the nearer
// objects do not shadow. for-in, Object.keys, the JSON conversion and the
// debugger's object dumps rest on it.
//
// The member ids are taken in map order when the iterator is made: adding a
// member may move the map's entries (a growth places them all anew), so a
// walk by position could meet a name twice. Members added during the walk
// are not listed; one deleted before its turn is skipped. The element count
// is taken then too: elements stored past it during the walk (a loop that
// pushes) are not listed, and those the count loses before their turn are
// skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/ObjectBase.h"

class JSPropertyIterator {
public:
    // Enumerable properties (mask 1).
    explicit JSPropertyIterator(NBObjectBase* object);
    // Properties whose flags share a bit with the mask (mask 0: every set
    // property).
    JSPropertyIterator(NBObjectBase* object, uint32_t mask);
    ~JSPropertyIterator();
    JSPropertyIterator(const JSPropertyIterator&) = delete;
    JSPropertyIterator& operator=(const JSPropertyIterator&) = delete;

    // result becomes the next name as a string value; false at the end.
    bool Next(ScriptValue* result);

    // Go on into the prototype chain at the end of the object's own names.
    bool m_walkPrototypes = false;
    // List the internal members ("[[...]]") too.
    bool m_includeInternal = false;

private:
    enum State : int32_t { STATE_MEMBERS = 0, STATE_ELEMENTS = 1, STATE_DONE = 2 };

    NBObjectBase* m_object;
    std::vector<int32_t> m_memberIds;
    int32_t m_elementCount = 0;
    int32_t m_state;
    int32_t m_index = 0;
    uint32_t m_mask;
    // The object the whole enumeration started from (null in the first
    // iterator), and the iterator over the prototype.
    NBObjectBase* m_origin = nullptr;
    JSPropertyIterator* m_sub = nullptr;
};
