// Nested ownership between lists and maps: which container may own which,
// adopting, destroying owned children, and forgetting links when one dies.
//
// Invariants:
// - A nested child is destroyed only by its owner (CDS_Nestable::m_owner);
//   destroying any list or map first releases its own ownership links.
// - Ownership forms a forest: marking refuses a child that is the holder
//   itself or one of the holder's owners (DsNest_CanOwn).
// - A root hint, taken while no ownership link has been cut since (the
//   forest's cut stamp unchanged), names a container above its holder or the
//   holder itself: every link cut (a child moved to another owner, a
//   container that owns or is owned destroyed) moves the stamp, so a hint
//   never names a container that has gone.
#pragma once

#include <cstdint>

#include "vm/ScriptValue.h"

// A container that can be the nested child of a list or map, and own such
// children. m_owner is null or a live container: destroying a container
// clears the owner of every child that names it.
class CDS_Nestable {
public:
    CDS_Nestable* m_owner = nullptr;
    // The children that name this container as owner, linked through their
    // siblings: a child taken out of its holder's entries (deleted,
    // replaced) stays owned, and a dying owner reaches it here, in time
    // with its own children rather than with the id tables.
    CDS_Nestable* m_firstChild = nullptr;
    CDS_Nestable* m_nextSibling = nullptr;
    CDS_Nestable* m_previousSibling = nullptr;
    // A short way up to the root of the tree (see above), so that the check
    // of a new link does not walk the whole owner chain each time.
    mutable const CDS_Nestable* m_rootHint = nullptr;
    mutable uint64_t m_rootStamp = 0;
};

// Whether `holder` may take the container of (kind mark, id) as an owned
// child: the id must be valid for its kind, and the child must be neither
// the holder nor one of the holder's owners. Gives the child.
CDS_Nestable* DsNest_Child(uint32_t mark, int32_t id);
// The structure id a (marked or plain) numeric value names; false for other
// kinds and numbers outside 0 .. INT32_MAX.
bool DsNest_ValueId(const ScriptValue* value, int32_t* id);
// Its cost does not grow with the holder's depth, except when the child owns
// others and has an owner of its own (a subtree moved), where the holder's
// owner chain is walked.
bool DsNest_CanOwn(const CDS_Nestable* holder, const CDS_Nestable* child);
// Makes holder the child's owner (any earlier owner loses it).
void DsNest_Adopt(CDS_Nestable* holder, CDS_Nestable* child);
// For a value a clear releases: destroys the list or map it names when the
// value carries the matching mark and the child is owned by holder. The
// children of the child, and theirs, are destroyed one after another, not
// by a recursion as deep as their nesting.
void DsNest_DestroyMarked(const CDS_Nestable* holder, const ScriptValue* value);
// Called by a dying list or map: its owner forgets it, its children forget
// their owner.
void DsNest_Detach(CDS_Nestable* dying);
