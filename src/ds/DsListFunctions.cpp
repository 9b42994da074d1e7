// The registrar, the shared helpers, and the built-ins of lists, stacks,
// queues and priority queues, ds_exists and ds_set_precision.
#include <cmath>

#include "console/Console.h"
#include "ds/DsFunctions.h"
#include "ds/DsIdArgs.h"
#include "ds/DsList.h"
#include "ds/DsPriority.h"
#include "ds/DsQueue.h"
#include "ds/DsStack.h"
#include "ds/DsTables.h"
#include "vm/BuiltinApi.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"

namespace ds_fn {

// Raises the error the built-ins here share for an id that names no structure and, through
// HasArgs, for a call with too few arguments. Code that calls it still has to return by itself, as
// the callers here do, because nothing in this helper stops them from running on.
void NoStructure()
{
    ReportRuntimeError("Data structure with index does not exist.", false);
}

// Run before args is read, because args[n - 1] may be read only when argCount is at least n. A
// short call gets the same message as a missing structure: ds_stack_push with one argument fails
// the test for 2 and reports it. Extra arguments pass the test.
bool HasArgs(int argCount, int n)
{
    if (argCount >= n)
        return true;
    NoStructure();
    return false;
}

// Hands a stored value to the script. value is dereferenced at once, so a caller whose lookup can
// come back null tests it first and answers with Result_SetUndefined instead.
void CopyOut(ScriptValue* result, const ScriptValue* value, bool clearMarks)
{
    *result = *value;
    // Drops the kind bits outside KIND_MASK from the copy alone; the stored value is only read and
    // keeps its bits. Without this, a script reading a marked list item would receive the mark
    // along with the value.
    if (clearMarks)
        result->kind &= KIND_MASK;
}

// Reads the optional third argument of a read built-in. With asBool false it is taken as an int32
// that must be above zero, so 1 gives true while 0 and -1 give false; with asBool true the value's
// truth decides.
bool LegacyFlag(int argCount, ScriptValue* args, bool asBool)
{
    // args[2] exists only from three arguments on, so this test has to come before the read below.
    // Any count other than three gives false.
    if (argCount != 3)
        return false;
    return asBool ? GetArgBool(args, 2) : GetArgInt32(args, 2) > 0;
}

}  // namespace ds_fn

using namespace ds_fn;

namespace {

// ---------------------------------------------------------------------------

void F_DsSetPrecision(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // The absolute value keeps a negative argument from becoming a negative tolerance: -0.01 is
    // stored as 0.01. The list sort splits numbers where their difference exceeds DsEpsilon, and
    // with a negative value even two equal numbers, differing by 0, would count as apart.
    if (HasArgs(argCount, 1))
        DsEpsilon = std::fabs(GetArgReal(args, 0));
}

// Answers 1 or 0 by looking the id up in the table that the second argument selects. Each kind of
// structure has its own table, so the same id can exist as a list and not as a stack: with id 3,
// type 2 asks DsLists and type 3 asks DsStacks.
void F_DsExists(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Held until the function returns, so the lookup and the null test on what it finds happen
    // under one lock.
    DsMutexGuard lock;
    // Set before the argument check, so a call with fewer than two arguments answers 0 and raises
    // no error, unlike the built-ins that go through HasArgs.
    Result_SetReal(result, 0.0);
    if (argCount < 2)
        return;
    const int32_t id = GetArgInt32(args, 0);
    bool exists = false;
    // These type numbers are what scripts pass, so renumbering them would change the meaning of
    // existing calls. A number outside 1 to 6 falls to the default and leaves exists false.
    switch (GetArgInt32(args, 1)) {
    case 1:
        exists = DsMaps.Get(id) != nullptr;
        break;
    case 2:
        exists = DsLists.Get(id) != nullptr;
        break;
    case 3:
        exists = DsStacks.Get(id) != nullptr;
        break;
    case 4:
        exists = DsQueues.Get(id) != nullptr;
        break;
    case 5:
        exists = DsGrids.Get(id) != nullptr;
        break;
    case 6:
        exists = DsPriorities.Get(id) != nullptr;
        break;
    default:
        break;
    }
    Result_SetReal(result, exists ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Stacks

void F_DsStackCreate(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, DsStack_Create());
}

void F_DsStackDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 1))
        DestroyStrict(DsStacks, args);
}

void F_DsStackClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    // A null from Arg means there is no stack to work on, and the body is skipped. The other
    // built-ins that use Arg follow the same pattern, so in that case they do not write result
    // here.
    if (CDS_Stack* s = Arg(DsStacks, args))
        s->Clear();
}

void F_DsStackCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        CopyPair(DsStacks, args);
}

void F_DsStackSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Stack* s = Arg(DsStacks, args))
        Result_SetReal(result, s->Size());
}

void F_DsStackEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Stack* s = Arg(DsStacks, args))
        Result_SetReal(result, s->Empty() ? 1.0 : 0.0);
}

// Registered with a variable argument count: every argument after the id is pushed, left to right.
// With the arguments (id, 1, 2, 3) the loop pushes 1, then 2, then 3, so the last argument is the
// last one pushed.
void F_DsStackPush(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Stack* s = Arg(DsStacks, args))
        for (int i = 1; i < argCount; ++i)
            s->Push(&args[i]);
}

void F_DsStackPop(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Stack* s = Arg(DsStacks, args)) {
        const ScriptValue* top = s->Pop();
        // A null pointer is how the stack says it has nothing to give, and the script then
        // receives undefined instead of an error.
        if (top != nullptr)
            CopyOut(result, top, false);
        else
            Result_SetUndefined(result);
    }
}

// Differs from F_DsStackPop in calling Top instead of Pop; the null test and the copy to result
// are the same, so a change to how an empty stack answers belongs in both.
void F_DsStackTop(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Stack* s = Arg(DsStacks, args)) {
        const ScriptValue* top = s->Top();
        if (top != nullptr)
            CopyOut(result, top, false);
        else
            Result_SetUndefined(result);
    }
}

void F_DsStackWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    // The text Write returns is passed straight to Result_TakeText and no pointer to it is kept
    // here, so this function has nothing to free.
    if (CDS_Stack* s = Arg(DsStacks, args))
        Result_TakeText(result, s->Write());
}

void F_DsStackRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        ReadText(DsStacks, argCount, args, false);
}

// ---------------------------------------------------------------------------
// Queues

void F_DsQueueCreate(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, DsQueue_Create());
}

void F_DsQueueDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 1))
        DestroyStrict(DsQueues, args);
}

void F_DsQueueClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Queue* q = Arg(DsQueues, args))
        q->Clear();
}

void F_DsQueueCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        CopyPair(DsQueues, args);
}

void F_DsQueueSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Queue* q = Arg(DsQueues, args))
        Result_SetReal(result, q->Size());
}

void F_DsQueueEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Queue* q = Arg(DsQueues, args))
        Result_SetReal(result, q->Empty() ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Unlike ds_stack_push and ds_list_add, a call with no value to add returns quietly, without
    // the error HasArgs would raise.
    if (argCount < 2)
        return;
    if (CDS_Queue* q = Arg(DsQueues, args))
        for (int i = 1; i < argCount; ++i)
            q->Enqueue(&args[i]);
}

// One body for dequeue, head and tail, which differ only in the queue method called. Op is fixed
// at compile time by the registration table, and a further operation fits if it is a non-const
// CDS_Queue method that takes nothing and returns a ScriptValue pointer, null when there is no
// item.
template <ScriptValue* (CDS_Queue::*Op)()>
void F_DsQueueTake(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Queue* q = Arg(DsQueues, args)) {
        const ScriptValue* item = (q->*Op)();
        if (item != nullptr)
            CopyOut(result, item, false);
        else
            Result_SetUndefined(result);
    }
}

void F_DsQueueWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Queue* q = Arg(DsQueues, args))
        Result_TakeText(result, q->Write());
}

void F_DsQueueRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        ReadText(DsQueues, argCount, args, false);
}

// ---------------------------------------------------------------------------
// Lists

void F_DsListCreate(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, DsList_Create());
}

// Checks the id against the table's bounds itself instead of using DestroyStrict as the stacks,
// queues and priority queues do.
void F_DsListDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    const int32_t id = GetArgInt32(args, 0);
    // Valid ids run from 0 to count - 1: with a count of 4, ids 0 to 3 go on to DsList_Destroy,
    // while -1 and 4 are reported. An id within the bounds is passed on without a check that a
    // list still sits there.
    if (id < 0 || id >= DsLists.count) {
        NoStructure();
        return;
    }
    DsList_Destroy(id);
}

void F_DsListClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        l->Clear();
}

void F_DsListCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        CopyPair(DsLists, args);
}

void F_DsListSize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    // Written before any check, so a script that passes a bad id or no argument still has the
    // number 0 in result. ds_stack_size and ds_queue_size write result only once they have found
    // their structure.
    Result_SetReal(result, 0.0);
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        Result_SetReal(result, l->Size());
}

void F_DsListEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        Result_SetReal(result, l->Empty() ? 1.0 : 0.0);
}

// Takes any number of values after the id and adds them left to right, so (id, 5, 6) adds 5 and
// then 6.
void F_DsListAdd(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        for (int i = 1; i < argCount; ++i)
            l->Add(&args[i]);
}

void F_DsListInsert(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    // Arguments are the id, the position and then the value; the position goes to Insert as given,
    // with no range check at this level. ds_list_replace and ds_list_delete pass theirs on in the
    // same way.
    if (CDS_List* l = Arg(DsLists, args))
        l->Insert(GetArgInt32(args, 1), &args[2]);
}

void F_DsListReplace(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        l->Replace(GetArgInt32(args, 1), &args[2]);
}

void F_DsListDelete(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        l->Delete(GetArgInt32(args, 1));
}

void F_DsListFindIndex(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        Result_SetReal(result, l->FindIndex(&args[1]));
}

void F_DsListFindValue(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_List* l = Arg(DsLists, args)) {
        // Room for PeekItem to build a value in, so item may point at this local. That is why it
        // is copied to result inside the block, while scratch is still alive.
        ScriptValue scratch;
        const ScriptValue* item = l->PeekItem(GetArgInt32(args, 1), &scratch);
        // A position with no item yields undefined. An item that is found is copied with its marks
        // cleared, so the script sees the plain value even after ds_list_mark_as_list or
        // ds_list_mark_as_map has marked it.
        if (item != nullptr)
            CopyOut(result, item, true);
        else
            Result_SetUndefined(result);
    }
}

// Marks an item as the id of a child the list owns. A child that is the
// list itself or one of its owners is refused: the ownership would loop.
template <uint32_t Mark>
void F_DsListMark(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    CDS_List* l = Arg(DsLists, args);
    if (l == nullptr)
        return;
    const int32_t index = GetArgInt32(args, 1);
    // Fetched through GetItem, not PeekItem with a scratch value, because the item itself is about
    // to be marked. The pointer is used again after MarkItem to fill result.
    ScriptValue* item = l->GetItem(index);
    if (item == nullptr) {
        Result_SetUndefined(result);
        return;
    }
    int32_t childId;
    // child is null when the item's value gives no id, or when the id names no structure of the
    // kind Mark stands for. Neither is an error: the ownership steps are skipped and the item is
    // still marked below.
    CDS_Nestable* child = DsNest_ValueId(item, &childId) ? DsNest_Child(Mark, childId) : nullptr;
    if (child != nullptr) {
        // Asked before anything is changed, so a refusal leaves both the item's mark and the
        // ownership as they were. For example, when list 5 holds the value 5 and that item is
        // marked as a list, the child is list 5 itself; the error is raised and the script gets
        // the unmarked value back.
        if (!DsNest_CanOwn(l, child)) {
            ReportRuntimeError("A data structure cannot own itself or its owner", false);
            CopyOut(result, item, true);
            return;
        }
        // The owner is recorded only after the check above has passed, and before the item is
        // marked. Adopting first would already have closed the loop that the check is there to
        // prevent.
        DsNest_Adopt(l, child);
    }
    // Reached with or without a child, so the mark alone does not prove that a live structure was
    // adopted.
    l->MarkItem(index, Mark);
    CopyOut(result, item, true);
}

void F_DsListSort(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        l->Sort(GetArgBool(args, 1));
}

void F_DsListShuffle(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        l->Shuffle();
}

void F_DsListWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_List* l = Arg(DsLists, args))
        Result_TakeText(result, l->Write());
}

// Does the lookup itself instead of calling ReadText. The arguments are converted first, then the
// id is looked up, and a missing list is reported through NoStructure.
void F_DsListRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    const int32_t id = GetArgInt32(args, 0);
    const char* text = GetArgString(args, 1);
    // Passing false for asBool makes the third argument count as set only when it is above zero as
    // an int32; with two arguments legacy is false.
    const bool legacy = LegacyFlag(argCount, args, false);
    CDS_List* l = DsLists.Get(id);
    if (l == nullptr) {
        NoStructure();
        return;
    }
    // With no text to read, the list is left as it was and no error is raised.
    if (text != nullptr)
        l->Read(text, legacy);
}

void F_DsListSet(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    CDS_List* l = Arg(DsLists, args);
    if (l == nullptr)
        return;
    const int32_t position = GetArgInt32(args, 1);
    // A negative position is written to the release console and the list is left alone; it is not
    // a runtime error, so the script goes on. There is no upper check here: positions past the end
    // go to Set.
    if (position < 0) {
        ReleaseConsole->Output("LIST %d index is negative (%d)\n", GetArgInt32(args, 0), position);
        return;
    }
    // The null third argument means that nothing is asked back from Set, so this built-in gives
    // the script no value. F_DsListSetPost passes result in the same place.
    l->Set(position, &args[2], nullptr);
}

void F_DsListSetPost(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    // Passes result into Set, so what the script gets back is decided there and not by a copy made
    // here.
    if (CDS_List* l = Arg(DsLists, args))
        l->Set(GetArgInt32(args, 1), &args[2], result);
}

void F_DsListSetPre(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    if (CDS_List* l = Arg(DsLists, args)) {
        l->Set(GetArgInt32(args, 1), &args[2], nullptr);
        // The answer is the argument itself, not a value read back from the list, so it is
        // returned whatever Set did with the position. Marks are not cleared, since the value
        // comes straight from the script's arguments.
        CopyOut(result, &args[2], false);
    }
}

// ---------------------------------------------------------------------------
// Priority queues

void F_DsPriorityCreate(ScriptValue* result, CInstance*, CInstance*, int, ScriptValue*)
{
    Result_SetReal(result, DsPriority_Create());
}

void F_DsPriorityDestroy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 1))
        DestroyStrict(DsPriorities, args);
}

void F_DsPriorityClear(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args))
        p->Clear();
}

void F_DsPriorityCopy(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        CopyPair(DsPriorities, args);
}

void F_DsPrioritySize(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args))
        Result_SetReal(result, p->Size());
}

void F_DsPriorityEmpty(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args))
        Result_SetReal(result, p->Empty() ? 1.0 : 0.0);
}

void F_DsPriorityAdd(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    // The value comes first and its priority second. ds_priority_change_priority takes them in the
    // same order, and ds_priority_find_priority and ds_priority_delete_value look up by the value
    // alone.
    if (CDS_Priority* p = Arg(DsPriorities, args))
        p->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 3))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args))
        p->ChangePriority(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args)) {
        const ScriptValue* priority = p->FindPriority(&args[1]);
        // A null means the value was not found, and undefined keeps that apart from a stored
        // priority of 0.
        if (priority != nullptr)
            CopyOut(result, priority, false);
        else
            Result_SetUndefined(result);
    }
}

void F_DsPriorityDeleteValue(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 2))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args))
        p->DeleteValue(&args[1]);
}

// Serves both ends of the queue, false for the minimum and true for the maximum. The class method
// receives result directly, so what a script gets from an empty queue is settled there, unlike
// F_DsPriorityFind, which turns a null into undefined itself.
template <bool Max>
void F_DsPriorityDelete(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args)) {
        if (Max)
            p->DeleteMax(result);
        else
            p->DeleteMin(result);
    }
}

template <bool Max>
void F_DsPriorityFind(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args)) {
        // Only looks at the end that Max selects; the value is copied out and no delete is called,
        // so asking twice in a row gives the same answer.
        const ScriptValue* value = Max ? p->FindMax() : p->FindMin();
        if (value != nullptr)
            CopyOut(result, value, false);
        else
            Result_SetUndefined(result);
    }
}

void F_DsPriorityWrite(ScriptValue* result, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (!HasArgs(argCount, 1))
        return;
    if (CDS_Priority* p = Arg(DsPriorities, args))
        Result_TakeText(result, p->Write());
}

void F_DsPriorityRead(ScriptValue*, CInstance*, CInstance*, int argCount, ScriptValue* args)
{
    if (HasArgs(argCount, 2))
        ReadText(DsPriorities, argCount, args, true);
}

}  // namespace

// Sits outside the unnamed namespace, so other source files can call this marking directly while
// the template behind it stays private. Arguments and result pass through unchanged, and the table
// below registers this same function under the script name.
void F_ds_list_mark_as_map(ScriptValue* result, CInstance* self, CInstance* other, int argCount, ScriptValue* args)
{
    F_DsListMark<DS_MARK_MAP>(result, self, other, argCount, args);
}

void DsListFunctions_Register()
{
    // In each row the third field is the number of arguments the built-in takes, with -1 for push,
    // enqueue and add, which loop up to argCount. The bodies test argCount again, so a row and the
    // count its function checks should be changed together.
    static const BuiltinRow kRows[] = {
        {"ds_stack_create", F_DsStackCreate, 0, 1},
        {"ds_stack_destroy", F_DsStackDestroy, 1, 1},
        {"ds_stack_clear", F_DsStackClear, 1, 1},
        {"ds_stack_copy", F_DsStackCopy, 2, 1},
        {"ds_stack_size", F_DsStackSize, 1, 1},
        {"ds_stack_empty", F_DsStackEmpty, 1, 1},
        {"ds_stack_push", F_DsStackPush, -1, 1},
        {"ds_stack_pop", F_DsStackPop, 1, 1},
        {"ds_stack_top", F_DsStackTop, 1, 1},
        {"ds_stack_write", F_DsStackWrite, 1, 1},
        {"ds_stack_read", F_DsStackRead, 2, 1},

        {"ds_queue_create", F_DsQueueCreate, 0, 1},
        {"ds_queue_destroy", F_DsQueueDestroy, 1, 1},
        {"ds_queue_clear", F_DsQueueClear, 1, 1},
        {"ds_queue_copy", F_DsQueueCopy, 2, 1},
        {"ds_queue_size", F_DsQueueSize, 1, 1},
        {"ds_queue_empty", F_DsQueueEmpty, 1, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, -1, 1},
        {"ds_queue_dequeue", F_DsQueueTake<&CDS_Queue::Dequeue>, 1, 1},
        {"ds_queue_head", F_DsQueueTake<&CDS_Queue::Head>, 1, 1},
        {"ds_queue_tail", F_DsQueueTake<&CDS_Queue::Tail>, 1, 1},
        {"ds_queue_write", F_DsQueueWrite, 1, 1},
        {"ds_queue_read", F_DsQueueRead, 2, 1},

        {"ds_list_create", F_DsListCreate, 0, 1},
        {"ds_list_destroy", F_DsListDestroy, 1, 1},
        {"ds_list_clear", F_DsListClear, 1, 1},
        {"ds_list_copy", F_DsListCopy, 2, 1},
        {"ds_list_size", F_DsListSize, 1, 1},
        {"ds_list_empty", F_DsListEmpty, 1, 1},
        {"ds_list_add", F_DsListAdd, -1, 1},
        {"ds_list_insert", F_DsListInsert, 3, 1},
        {"ds_list_replace", F_DsListReplace, 3, 1},
        {"ds_list_delete", F_DsListDelete, 2, 1},
        {"ds_list_find_index", F_DsListFindIndex, 2, 1},
        {"ds_list_find_value", F_DsListFindValue, 2, 1},
        {"ds_list_mark_as_list", F_DsListMark<DS_MARK_LIST>, 2, 1},
        {"ds_list_mark_as_map", F_ds_list_mark_as_map, 2, 1},
        {"ds_list_sort", F_DsListSort, 2, 1},
        {"ds_list_shuffle", F_DsListShuffle, 1, 1},
        {"ds_list_write", F_DsListWrite, 1, 1},
        {"ds_list_read", F_DsListRead, 2, 1},
        {"ds_list_set", F_DsListSet, 3, 1},
        {"ds_list_set_post", F_DsListSetPost, 3, 1},
        {"ds_list_set_pre", F_DsListSetPre, 3, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void DsListFunctions_RegisterPriorities()
{
    // Each min and max pair shares one template, so the false or true here is what ties a script
    // name to its end of the queue; swapping them would still compile.
    static const BuiltinRow kRows[] = {
        {"ds_priority_create", F_DsPriorityCreate, 0, 1},
        {"ds_priority_destroy", F_DsPriorityDestroy, 1, 1},
        {"ds_priority_clear", F_DsPriorityClear, 1, 1},
        {"ds_priority_copy", F_DsPriorityCopy, 2, 1},
        {"ds_priority_size", F_DsPrioritySize, 1, 1},
        {"ds_priority_empty", F_DsPriorityEmpty, 1, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3, 1},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3, 1},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2, 1},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2, 1},
        {"ds_priority_delete_min", F_DsPriorityDelete<false>, 1, 1},
        {"ds_priority_find_min", F_DsPriorityFind<false>, 1, 1},
        {"ds_priority_delete_max", F_DsPriorityDelete<true>, 1, 1},
        {"ds_priority_find_max", F_DsPriorityFind<true>, 1, 1},
        {"ds_priority_write", F_DsPriorityWrite, 1, 1},
        {"ds_priority_read", F_DsPriorityRead, 2, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}

void DsListFunctions_RegisterCommon()
{
    // These two belong to no single kind of structure: the precision is shared by comparisons, and
    // ds_exists looks into the tables of maps and grids as well.
    static const BuiltinRow kRows[] = {
        {"ds_set_precision", F_DsSetPrecision, 1, 1},
        {"ds_exists", F_DsExists, 2, 1},
    };
    BuiltinFunction_RegisterRows(kRows);
}
