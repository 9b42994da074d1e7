// The list sort. Its order is an insertion sort's over CompareValues: each
// item, from the second on, moves towards the front past every item that
// compares greater (ascending) or that does not (descending). It is reached
// in n log n steps for every list, though the comparison is not an order
// (numbers within the epsilon are equal, a NaN is greater than anything
// both ways round, and so is a text that reads as no number beside a
// number).
//
// One step of that insertion sort puts the new item, the probe, right after
// the rightmost item already placed that stops its move: one that compares
// not greater than the probe ascending, greater descending (at the front
// when none does). That restates the step exactly, whatever the comparison.
// The rightmost stopping item is found quickly thanks to how each kind of
// item reads against a probe:
//
// - Items fall into classes such that, whatever the probe, the items of a
//   class that stop it are the lowest or the highest of the class in one
//   fixed order of its own (a prefix or a suffix), and items that tie in
//   that order stop alike. The comparison reads a number by its value, by
//   its float, or through Trunc32 or Trunc64, and a text as a real, a
//   truth, an int64, its low 32 bits or its bytes: each reading is
//   monotone in the value, except where Trunc32 or Trunc64 leaves its range
//   (then INT32_MIN or INT64_MIN for every value) and at a NaN. So numbers
//   and bools are parted by those ranges and NaN, and texts are ranked once
//   for each reading (each an order of its own, texts that read as nothing
//   last). An infinity less an equal infinity is a NaN, which makes the
//   class of numbers past the 64-bit range stop at its high end for some
//   probes: still one end.
// - The classes are ranked once. For each probe a binary search over each
//   class's ranks finds which of them stop it.
// - The placed items form a balanced tree in their current order (balanced
//   by weight, deterministically, so no data makes it deep), each node
//   keeping the lowest and the highest rank of each class in its subtree. A
//   subtree holds a stopping item exactly when, for some class, that range
//   reaches into the stopping prefix or suffix, so one walk down from the
//   root finds the rightmost stopping item.
// - An array stops an array probe only when it is the same array. Every
//   earlier item of that array stopped the latest one, so the latest is the
//   rightmost: ascending, its path from the root is marked. Descending
//   every other array stops the probe, which a rank range holding any other
//   rank than the probe's shows.
//
// An example of that rule. An int32 probe reads a text as the low 32 bits
// of the int64 it reads as (ORDER_TEXT_LOW32), so that reading ranks the
// present texts "3", "7", "10" and "x" as "3" < "7" < "10" < "x", those
// reading as none last. Against the int32 probe 8, CompareValues gives -1
// for "3" and "7", +1 for "10", and +1 for "x", which reads as no number,
// whichever comes first. Ascending, the items that stop the probe (those
// not greater) are "3" and "7": a prefix. Descending (those greater) they
// are "10" and "x": a suffix. Were "x" ranked first, the texts that stop
// the probe descending, "x" and "10", would be neither: that is why failed
// readings rank last.
//
// Three index spaces are kept apart by name:
// - an order (SortOrder, ORDER_...): a class of items, or one of the
//   readings of the present texts; fixed, as the enum lists them;
// - a slot: an order this list keeps (one of its classes is present, or a
//   probe reads texts so), numbered from 0 in order; m_slotOf and m_orderAt
//   turn one into the other, and each node has a SlotRanks per slot;
// - a rank: an item's place among the items of a slot's order, equal keys
//   sharing one.
//
// The rule rests on how CompareValues reads each kind of item against each
// kind of probe, so a change there must keep it (vm/ValueCompare.h says so
// too). The test DsListSort.RandomListsOfEveryKindUnderEveryEpsilon
// (tests/ds/DsListSortTest.cpp) checks it, sorting random lists drawn from
// every class and from the edges between classes under several epsilons
// against a plain insertion sort.
//
// Lists of numbers without a NaN and lists of present texts take a shorter
// way (SortNumbers, SortTexts).
#include "ds/DsList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vm/MemoryManager.h"
#include "vm/ValueCompare.h"
#include "vm/ValueConvert.h"

namespace {

// Scratch of `count` elements that frees itself; the sort cannot go on
// without it.
template <typename T>
class SortBlock {
public:
    explicit SortBlock(size_t count) : m_data(static_cast<T*>(MEM_ALLOC(std::max<size_t>(count, 1) * sizeof(T))))
    {
        if (m_data == nullptr)
            FatalOutOfMemory(count * sizeof(T));
    }
    ~SortBlock() { MemFree(m_data); }
    SortBlock(const SortBlock&) = delete;
    SortBlock& operator=(const SortBlock&) = delete;
    T* Data() { return m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

private:
    T* m_data;
};

// The orders items are ranked in: the classes of items, each by its own
// order, and the readings of the present texts (ORDER_TEXT_REAL to
// ORDER_TEXT_INT64), which rank the class ORDER_TEXT again for probes of
// other kinds. An item's own class is any of these but a reading.
enum SortOrder : uint8_t {
    ORDER_NUMBER,       // a number where Trunc64 holds it, by value
    ORDER_NUMBER_HUGE,  // any other but a NaN, by value
    ORDER_NUMBER_NAN,
    ORDER_BOOL,       // a bool where Trunc32 holds it, by value
    ORDER_BOOL_WIDE,  // where only Trunc64 does, by value
    ORDER_BOOL_HUGE,  // any other but a NaN, by value
    ORDER_BOOL_NAN,
    ORDER_INT32,
    ORDER_INT64,
    ORDER_TEXT,        // a present text, by its bytes
    ORDER_TEXT_REAL,   // by the real it reads as, those reading as none last
    ORDER_TEXT_TRUTH,  // likewise by its truth
    ORDER_TEXT_LOW32,  // by the low 32 bits of its int64
    ORDER_TEXT_INT64,  // by its int64
    ORDER_TEXT_MISSING,
    ORDER_POINTER,  // by address
    ORDER_ARRAY,    // by the array's address
    ORDER_UNDEFINED,
    ORDER_OTHER,
    ORDER_COUNT
};

SortOrder ClassOf(const ScriptValue* item)
{
    const double real = item->real;
    switch (item->Kind()) {
    case KIND_NUMBER:
        return std::isnan(real) ? ORDER_NUMBER_NAN : Trunc64(real) != INT64_MIN ? ORDER_NUMBER : ORDER_NUMBER_HUGE;
    case KIND_BOOL:
        if (std::isnan(real))
            return ORDER_BOOL_NAN;
        if (Trunc64(real) == INT64_MIN)
            return ORDER_BOOL_HUGE;
        return Trunc32(real) != INT32_MIN ? ORDER_BOOL : ORDER_BOOL_WIDE;
    case KIND_INT32:
        return ORDER_INT32;
    case KIND_INT64:
        return ORDER_INT64;
    case KIND_STRING:
        return StringValueText(item) != nullptr ? ORDER_TEXT : ORDER_TEXT_MISSING;
    case KIND_PTR:
        return ORDER_POINTER;
    case KIND_ARRAY:
        return ORDER_ARRAY;
    case KIND_UNDEFINED:
        return ORDER_UNDEFINED;
    default:
        return ORDER_OTHER;
    }
}

// The order a probe of the kind reads the items of a class in.
SortOrder OrderFor(SortOrder home, uint32_t probeKind)
{
    if (home != ORDER_TEXT)
        return home;
    switch (probeKind) {
    case KIND_NUMBER:
        return ORDER_TEXT_REAL;
    case KIND_BOOL:
        return ORDER_TEXT_TRUTH;
    case KIND_INT32:
        return ORDER_TEXT_LOW32;
    case KIND_INT64:
        return ORDER_TEXT_INT64;
    default:
        return ORDER_TEXT;
    }
}

// A reading of a text that may fail: failed ones tie, after the others.
template <typename T>
struct Reading {
    bool failed;
    T value;
    bool operator<(const Reading& other) const
    {
        return failed != other.failed ? other.failed : !failed && value < other.value;
    }
};

// CompareValues of a number and a text that reads as `text` as a real (a
// NaN counting as no reading), the number first or second. The sort reads
// each text once instead of once a comparison: beside a number the
// comparison takes the exact difference, and +1 whichever comes first where
// the two do not relate (no reading, a NaN difference).
int CompareNumberAndText(double number, const Reading<double>& text, bool numberFirst)
{
    if (text.failed)
        return 1;
    const double d = number - text.value;
    if (std::isnan(d))
        return 1;
    const int result = d == 0 ? 0 : d < 0 ? -1 : 1;
    return numberFirst ? result : -result;
}

// A present text in byte order.
struct TextKey {
    const char* text;
    bool operator<(const TextKey& other) const { return strcmp(text, other.text) < 0; }
};

template <typename Key>
struct Keyed {
    Key key;
    int32_t node;
};

// By key, equal keys by node.
template <typename Key>
bool KeyedLess(const Keyed<Key>& a, const Keyed<Key>& b)
{
    return a.key < b.key || (!(b.key < a.key) && a.node < b.node);
}

// A node of the tree; a SlotRanks for each slot follows it.
struct SortNode {
    int32_t left;
    int32_t right;
    int32_t parent;
    int32_t size;
    int32_t home;  // its class, beside the ranks it is read with
};

struct SlotRanks {
    int32_t own;   // the node's rank, -1 when it is not of the slot's class
    int32_t low;   // the lowest and the highest rank in its subtree
    int32_t high;  // (INT32_MAX and -1 for none)
};

// The placed items of one insertion sort, in their current order. Nodes are
// the items' places in `members`, which lists them in the list's order.
class SortTree {
public:
    SortTree(const ScriptValue* items, const int32_t* members, int32_t count, bool ascending);
    SortTree(const SortTree&) = delete;
    SortTree& operator=(const SortTree&) = delete;
    // Places the node right after the rightmost placed node that stops it.
    void Place(int32_t node);
    // Writes the members in the tree's order.
    void Write(int32_t* members);

private:
    const ScriptValue* Item(int32_t node) const { return &m_items[m_members[node]]; }
    SortNode* Node(int32_t node) { return reinterpret_cast<SortNode*>(&m_nodes[static_cast<size_t>(node) * m_stride]); }
    const SortNode* Node(int32_t node) const
    {
        return reinterpret_cast<const SortNode*>(&m_nodes[static_cast<size_t>(node) * m_stride]);
    }
    SlotRanks* Ranks(int32_t node) { return reinterpret_cast<SlotRanks*>(Node(node) + 1); }
    const SlotRanks* Ranks(int32_t node) const { return reinterpret_cast<const SlotRanks*>(Node(node) + 1); }
    int32_t PlanSlots();
    void RankSlot(int32_t slot);
    template <typename Key, typename KeyOf>
    void RankBy(int32_t slot, SortOrder home, KeyOf keyOf);
    bool StopsAt(int32_t slot, int32_t rank) const;
    void Aim(int32_t probe);
    void AimInClass(int32_t slot);
    void AimAtArray(int32_t probe, int32_t slot);
    bool SubtreeStops(int32_t node) const;
    bool NodeStops(int32_t node) const;
    int32_t FindStop() const;
    void Attach(int32_t node, int32_t after);
    int32_t Weight(int32_t node) const { return node < 0 ? 1 : Node(node)->size + 1; }
    void Recount(int32_t node);
    void Relink(int32_t parent, int32_t from, int32_t to);
    int32_t Rotate(int32_t node, bool toRight);
    int32_t Rebalance(int32_t node);
    int32_t Flatten(int32_t node, int32_t* out, int32_t at) const;

    const ScriptValue* m_items;
    const int32_t* m_members;
    int32_t m_count;
    bool m_ascending;
    SortBlock<uint8_t> m_class;
    // Each present text read as a real, for the comparisons with numbers.
    SortBlock<Reading<double>> m_textReal;
    // The slots kept (classes present, and the readings of texts their
    // probes ask for), numbered in SortOrder order: the slot of an order (-1
    // when not kept), and the order of a slot.
    int32_t m_slotOf[ORDER_COUNT];
    SortOrder m_orderAt[ORDER_COUNT];
    // An item of each rank, slot after slot from m_rankStart[slot]; the
    // texts' readings as reals in the order of their ranks.
    size_t m_rankStart[ORDER_COUNT + 1];
    int32_t m_slots;
    // The nodes, each followed by its SlotRanks.
    size_t m_stride;
    SortBlock<int32_t> m_nodes;
    SortBlock<ScriptValue> m_rankItem;
    SortBlock<Reading<double>> m_rankReal;
    // With arrays: for each, the latest earlier node holding the same one
    // (or -1), and the marks of paths.
    SortBlock<int32_t> m_sameArray;
    SortBlock<int32_t> m_mark;
    SortBlock<int32_t> m_flat;
    int32_t m_root = -1;
    // The probe being placed, and its reading when it is a present text.
    // Per slot, the ranks that stop it: from m_from to m_to (none when m_to
    // < m_from) but m_except; the slots where some may (m_active); per
    // class (indexed by its order), the slot it is read in; the node whose
    // path from the root is marked with m_stamp.
    const ScriptValue* m_probe = nullptr;
    const Reading<double>* m_probeReal = nullptr;
    int32_t m_stamp = 0;
    int32_t m_target = -1;
    int32_t m_from[ORDER_COUNT];
    int32_t m_to[ORDER_COUNT];
    int32_t m_except[ORDER_COUNT];
    int32_t m_active[ORDER_COUNT];
    int32_t m_activeCount = 0;
    int32_t m_readIn[ORDER_COUNT];
};

SortTree::SortTree(const ScriptValue* items, const int32_t* members, int32_t count, bool ascending)
    : m_items(items), m_members(members), m_count(count), m_ascending(ascending), m_class(static_cast<size_t>(count)),
      m_textReal(static_cast<size_t>(count)), m_slots(PlanSlots()),
      m_stride((sizeof(SortNode) + m_slots * sizeof(SlotRanks)) / sizeof(int32_t)),
      m_nodes(static_cast<size_t>(count) * m_stride), m_rankItem(m_rankStart[m_slots]),
      m_rankReal(m_slotOf[ORDER_TEXT_REAL] >= 0 ? static_cast<size_t>(count) : 0),
      m_sameArray(m_slotOf[ORDER_ARRAY] >= 0 ? static_cast<size_t>(count) : 0),
      m_mark(m_slotOf[ORDER_ARRAY] >= 0 ? static_cast<size_t>(count) : 0), m_flat(static_cast<size_t>(count))
{
    for (int32_t node = 0; node < count; ++node) {
        if (m_slotOf[ORDER_ARRAY] >= 0)
            m_mark[node] = 0;
        Node(node)->home = m_class[node];
        for (int32_t slot = 0; slot < m_slots; ++slot)
            Ranks(node)[slot].own = -1;
    }
    for (int32_t slot = 0; slot < m_slots; ++slot)
        RankSlot(slot);
}

// Classes the members, reads the texts as reals when numbers are present,
// and numbers the slots; gives their count.
int32_t SortTree::PlanSlots()
{
    int32_t members[ORDER_COUNT] = {};
    bool readings[ORDER_COUNT] = {};
    for (int32_t node = 0; node < m_count; ++node) {
        m_class[node] = ClassOf(Item(node));
        ++members[m_class[node]];
        readings[OrderFor(ORDER_TEXT, Item(node)->Kind())] = true;
    }
    bool kept[ORDER_COUNT];
    for (int32_t order = 0; order < ORDER_COUNT; ++order)
        kept[order] = members[order] > 0;
    for (int32_t slot = ORDER_TEXT_REAL; slot <= ORDER_TEXT_INT64; ++slot) {
        kept[slot] = kept[ORDER_TEXT] && readings[slot];
        members[slot] = members[ORDER_TEXT];
    }
    for (int32_t node = 0; kept[ORDER_TEXT_REAL] && node < m_count; ++node) {
        if (m_class[node] == ORDER_TEXT) {
            bool failed;
            const double real = ParseReal(StringValueText(Item(node)), false, &failed);
            m_textReal[node] = {failed || std::isnan(real), real};
        }
    }
    int32_t slots = 0;
    m_rankStart[0] = 0;
    for (int32_t order = 0; order < ORDER_COUNT; ++order) {
        m_slotOf[order] = kept[order] ? slots : -1;
        if (kept[order]) {
            m_orderAt[slots] = static_cast<SortOrder>(order);
            m_rankStart[slots + 1] = m_rankStart[slots] + static_cast<size_t>(members[order]);
            ++slots;
        }
    }
    return slots;
}

// Ranks the members of the slot's class by the key of each node: equal
// keys share a rank.
template <typename Key, typename KeyOf>
void SortTree::RankBy(int32_t slot, SortOrder home, KeyOf keyOf)
{
    SortBlock<Keyed<Key>> keyed(static_cast<size_t>(m_count));
    int32_t count = 0;
    for (int32_t node = 0; node < m_count; ++node) {
        if (m_class[node] == home)
            keyed[count++] = {keyOf(node), node};
    }
    // The library sort needs an order, and these keys give one: no key is
    // a NaN (NaN items have classes of their own, ranked by a constant key,
    // and a text that reads as a NaN counts as failed), and the node breaks
    // ties.
    std::sort(keyed.Data(), keyed.Data() + count, KeyedLess<Key>);
    int32_t rank = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t node = keyed[i].node;
        const bool tied = i > 0 && !(keyed[i - 1].key < keyed[i].key);
        if (!tied) {
            ++rank;
            memcpy(static_cast<void*>(&m_rankItem[m_rankStart[slot] + rank]), Item(node), sizeof(ScriptValue));
            if (m_orderAt[slot] == ORDER_TEXT_REAL)
                m_rankReal[rank] = m_textReal[node];
        }
        Ranks(node)[slot].own = rank;
        if (home == ORDER_ARRAY)
            m_sameArray[node] = tied && Item(node)->arr != nullptr ? keyed[i - 1].node : -1;
    }
}

void SortTree::RankSlot(int32_t slot)
{
    const SortOrder order = m_orderAt[slot];
    bool failed;
    switch (order) {
    case ORDER_NUMBER:
    case ORDER_NUMBER_HUGE:
    case ORDER_BOOL:
    case ORDER_BOOL_WIDE:
    case ORDER_BOOL_HUGE:
        return RankBy<double>(slot, order, [&](int32_t node) { return Item(node)->real; });
    case ORDER_INT32:
        return RankBy<int64_t>(slot, order, [&](int32_t node) { return int64_t{Item(node)->i32}; });
    case ORDER_INT64:
        return RankBy<int64_t>(slot, order, [&](int32_t node) { return Item(node)->i64; });
    case ORDER_TEXT:
        return RankBy<TextKey>(slot, order, [&](int32_t node) { return TextKey{StringValueText(Item(node))}; });
    case ORDER_TEXT_REAL:
        return RankBy<Reading<double>>(slot, ORDER_TEXT, [&](int32_t node) { return m_textReal[node]; });
    case ORDER_TEXT_TRUTH:
        return RankBy<Reading<int64_t>>(slot, ORDER_TEXT, [&](int32_t node) {
            const bool truth = ParseBool(StringValueText(Item(node)), false, &failed);
            return Reading<int64_t>{failed, truth ? 1 : 0};
        });
    case ORDER_TEXT_LOW32:
        return RankBy<Reading<int64_t>>(slot, ORDER_TEXT, [&](int32_t node) {
            const int64_t whole = ParseInt64(StringValueText(Item(node)), false, &failed);
            return Reading<int64_t>{failed, Low32(whole)};
        });
    case ORDER_TEXT_INT64:
        return RankBy<Reading<int64_t>>(slot, ORDER_TEXT, [&](int32_t node) {
            const int64_t whole = ParseInt64(StringValueText(Item(node)), false, &failed);
            return Reading<int64_t>{failed, whole};
        });
    case ORDER_POINTER:
        return RankBy<uintptr_t>(slot, order,
                                 [&](int32_t node) { return reinterpret_cast<uintptr_t>(Item(node)->ptr); });
    case ORDER_ARRAY:
        return RankBy<uintptr_t>(slot, order,
                                 [&](int32_t node) { return reinterpret_cast<uintptr_t>(Item(node)->arr); });
    default:  // classes every member of which stops a probe alike
        return RankBy<int>(slot, order, [](int32_t) { return 0; });
    }
}

// Whether the items of the rank stop the probe.
bool SortTree::StopsAt(int32_t slot, int32_t rank) const
{
    const ScriptValue* item = &m_rankItem[m_rankStart[slot] + rank];
    int c;
    if (m_orderAt[slot] == ORDER_TEXT_REAL)
        c = CompareNumberAndText(m_probe->real, m_rankReal[rank], false);
    else if (m_probeReal != nullptr && item->Kind() == KIND_NUMBER)
        c = CompareNumberAndText(item->real, *m_probeReal, true);
    else if (item->Kind() == KIND_NUMBER && m_probe->Kind() == KIND_NUMBER)
        c = DsValue_CompareNumbers(item->real, m_probe->real);
    else
        c = CompareValues(item, m_probe, DsEpsilon, false);
    return m_ascending ? c <= 0 : c > 0;
}

void SortTree::Aim(int32_t probe)
{
    m_probe = Item(probe);
    m_probeReal = m_class[probe] == ORDER_TEXT && m_slotOf[ORDER_TEXT_REAL] >= 0 ? &m_textReal[probe] : nullptr;
    m_stamp = probe + 1;
    m_target = -1;
    m_activeCount = 0;
    const uint32_t kind = m_probe->Kind();
    // First every slot stops nothing, and each class present learns the
    // slot this probe reads it in (the texts' slot or one of their
    // readings' for a probe of another kind; its own for any other class).
    for (int32_t slot = 0; slot < m_slots; ++slot) {
        const SortOrder order = m_orderAt[slot];
        m_from[slot] = 0;
        m_to[slot] = -1;
        m_except[slot] = -2;
        if (order >= ORDER_TEXT_REAL && order <= ORDER_TEXT_INT64)
            continue;  // a reading, no class of its own
        m_readIn[order] = m_slotOf[OrderFor(order, kind)];
    }
    // Then, class by class, the ranks of the slot it is read in that stop
    // the probe. A reading's slot is set only here, through its class, so
    // the first loop must have reset them all.
    for (int32_t slot = 0; slot < m_slots; ++slot) {
        const SortOrder order = m_orderAt[slot];
        if (order >= ORDER_TEXT_REAL && order <= ORDER_TEXT_INT64)
            continue;
        if (order == ORDER_ARRAY && kind == KIND_ARRAY)
            AimAtArray(probe, m_readIn[order]);
        else
            AimInClass(m_readIn[order]);
    }
}

// The ranks of the slot that stop the probe: a prefix or a suffix of those
// placed, found by bisection.
void SortTree::AimInClass(int32_t slot)
{
    const SlotRanks placed = Ranks(m_root)[slot];
    if (placed.low > placed.high)
        return;
    const bool low = StopsAt(slot, placed.low);
    const bool high = placed.low == placed.high ? low : StopsAt(slot, placed.high);
    if (low != high) {
        int32_t a = placed.low;   // stops as the lowest does
        int32_t b = placed.high;  // stops as the highest does
        while (b - a > 1) {
            const int32_t middle = a + (b - a) / 2;
            (StopsAt(slot, middle) == low ? a : b) = middle;
        }
        m_from[slot] = low ? placed.low : b;
        m_to[slot] = low ? a : placed.high;
    } else if (low) {
        m_from[slot] = placed.low;
        m_to[slot] = placed.high;
    } else {
        return;
    }
    m_active[m_activeCount++] = slot;
}

void SortTree::AimAtArray(int32_t probe, int32_t slot)
{
    if (m_ascending) {
        m_target = m_sameArray[probe];
        for (int32_t node = m_target; node >= 0; node = Node(node)->parent)
            m_mark[node] = m_stamp;
        return;
    }
    m_from[slot] = 0;
    m_to[slot] = INT32_MAX;
    if (m_probe->arr != nullptr)
        m_except[slot] = Ranks(probe)[slot].own;
    m_active[m_activeCount++] = slot;
}

bool SortTree::SubtreeStops(int32_t node) const
{
    if (m_target >= 0 && m_mark[node] == m_stamp)
        return true;
    const SlotRanks* ranks = Ranks(node);
    for (int32_t i = 0; i < m_activeCount; ++i) {
        const int32_t slot = m_active[i];
        const SlotRanks r = ranks[slot];
        if (r.low <= m_to[slot] && r.high >= m_from[slot] && (r.low != m_except[slot] || r.high != r.low))
            return true;
    }
    return false;
}

bool SortTree::NodeStops(int32_t node) const
{
    if (node == m_target)
        return true;
    const int32_t slot = m_readIn[Node(node)->home];
    const int32_t rank = Ranks(node)[slot].own;
    return rank >= m_from[slot] && rank <= m_to[slot] && rank != m_except[slot];
}

// The rightmost placed node that stops the probe, or -1.
int32_t SortTree::FindStop() const
{
    int32_t node = m_root;
    while (node >= 0) {
        const int32_t right = Node(node)->right;
        if (right >= 0 && SubtreeStops(right))
            node = right;
        else if (NodeStops(node))
            return node;
        else
            node = Node(node)->left;
    }
    return -1;
}

void SortTree::Place(int32_t node)
{
    int32_t after = -1;
    if (m_root >= 0) {
        Aim(node);
        after = FindStop();
    }
    Attach(node, after);
}

// Links the node in right after `after` (first when -1), then walks up
// adding it to the sizes and ranges and rebalancing.
void SortTree::Attach(int32_t node, int32_t after)
{
    SortNode* added = Node(node);
    added->left = -1;
    added->right = -1;
    Recount(node);
    int32_t parent = after < 0 ? m_root : Node(after)->right;
    if (after >= 0 && parent < 0) {
        parent = after;
        Node(after)->right = node;
    } else if (parent >= 0) {
        while (Node(parent)->left >= 0)
            parent = Node(parent)->left;
        Node(parent)->left = node;
    } else {
        m_root = node;
    }
    added->parent = parent;
    const SlotRanks* own = Ranks(node);
    for (int32_t up = parent; up >= 0; up = Node(up)->parent) {
        ++Node(up)->size;
        SlotRanks* ranks = Ranks(up);
        for (int32_t slot = 0; slot < m_slots; ++slot) {
            ranks[slot].low = std::min(ranks[slot].low, own[slot].low);
            ranks[slot].high = std::max(ranks[slot].high, own[slot].high);
        }
        up = Rebalance(up);
    }
}

// The node's size and ranges from its own ranks and its children's.
void SortTree::Recount(int32_t node)
{
    SortNode* counted = Node(node);
    counted->size = Weight(counted->left) + Weight(counted->right) - 1;
    SlotRanks* ranks = Ranks(node);
    for (int32_t slot = 0; slot < m_slots; ++slot) {
        const int32_t own = ranks[slot].own;
        ranks[slot].low = own >= 0 ? own : INT32_MAX;
        ranks[slot].high = own;
    }
    for (const int32_t child : {counted->left, counted->right}) {
        if (child < 0)
            continue;
        const SlotRanks* below = Ranks(child);
        for (int32_t slot = 0; slot < m_slots; ++slot) {
            ranks[slot].low = std::min(ranks[slot].low, below[slot].low);
            ranks[slot].high = std::max(ranks[slot].high, below[slot].high);
        }
    }
}

// Makes `to` the child of `parent` (the root when -1) that `from` was.
void SortTree::Relink(int32_t parent, int32_t from, int32_t to)
{
    if (to >= 0)
        Node(to)->parent = parent;
    if (parent < 0)
        m_root = to;
    else if (Node(parent)->left == from)
        Node(parent)->left = to;
    else
        Node(parent)->right = to;
}

// Turns the node's left child (toRight) or right child up into its place;
// gives that child.
int32_t SortTree::Rotate(int32_t node, bool toRight)
{
    SortNode* down = Node(node);
    const int32_t up = toRight ? down->left : down->right;
    SortNode* raised = Node(up);
    const int32_t inner = toRight ? raised->right : raised->left;
    Relink(down->parent, node, up);
    (toRight ? down->left : down->right) = inner;
    if (inner >= 0)
        Node(inner)->parent = node;
    (toRight ? raised->right : raised->left) = node;
    down->parent = up;
    Recount(node);
    Recount(up);
    return up;
}

// Restores the balance of the weights (each side at most three times the
// other, subtree sizes plus one) at a node one insertion below may have
// upset; gives the node now in its place. Deterministic, so no data makes
// the tree deep: a child weighs at most 3/4 of its parent, so the height
// stays within log base 4/3 of the size.
int32_t SortTree::Rebalance(int32_t node)
{
    const SortNode* at = Node(node);
    const int32_t left = Weight(at->left);
    const int32_t right = Weight(at->right);
    if (left > 3 * right) {
        const SortNode* heavy = Node(at->left);
        if (Weight(heavy->right) >= 2 * Weight(heavy->left))
            Rotate(at->left, false);
        return Rotate(node, true);
    }
    if (right > 3 * left) {
        const SortNode* heavy = Node(at->right);
        if (Weight(heavy->left) >= 2 * Weight(heavy->right))
            Rotate(at->right, true);
        return Rotate(node, false);
    }
    return node;
}

// Writes the subtree's nodes in order from out[at]; gives the next index.
int32_t SortTree::Flatten(int32_t node, int32_t* out, int32_t at) const
{
    if (node < 0)
        return at;
    at = Flatten(Node(node)->left, out, at);
    out[at++] = node;
    return Flatten(Node(node)->right, out, at);
}

void SortTree::Write(int32_t* members)
{
    const int32_t count = Flatten(m_root, m_flat.Data(), 0);
    for (int32_t i = 0; i < count; ++i)
        m_flat[i] = m_members[m_flat[i]];
    memcpy(members, m_flat.Data(), static_cast<size_t>(count) * sizeof(int32_t));
}

// Orders the items that `members` names (in the list's order) as the
// insertion sort would.
void InsertionOrder(const ScriptValue* items, int32_t* members, int32_t count, bool ascending)
{
    SortTree tree(items, members, count, ascending);
    for (int32_t node = 0; node < count; ++node)
        tree.Place(node);
    tree.Write(members);
}

// Numbers none of which is a NaN. Sorted by value (equal values by their
// place in the list), they fall into runs of numbers each within the
// epsilon of the next ("clusters"); between two clusters the comparison is
// an order, since any two numbers on either side of a gap wider than the
// epsilon differ by at least that gap (rounding keeps the order of
// differences). So each item stops its move at the latest in its own
// cluster, and the insertion sort's order is the clusters in order, each
// sorted as if alone: a cluster of one value as it stands (equal items keep
// their order ascending and are reversed descending), any other through the
// tree. False, with nothing done, for a list with other items.
bool SortNumbers(const ScriptValue* items, int32_t* order, int32_t count, bool ascending)
{
    for (int32_t i = 0; i < count; ++i) {
        if (items[i].Kind() != KIND_NUMBER || std::isnan(items[i].real))
            return false;
    }
    // No NaN (checked above), so < on the values is an order the library
    // sort may be handed; the place in the list breaks ties.
    SortBlock<Keyed<double>> keyed(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        keyed[i] = {items[i].real, i};
    std::sort(keyed.Data(), keyed.Data() + count, KeyedLess<double>);
    for (int32_t i = 0; i < count; ++i)
        order[i] = keyed[i].node;
    if (!ascending)
        std::reverse(order, order + count);
    for (int32_t from = 0, to; from < count; from = to) {
        // An infinity is not equal to itself.
        bool oneValue = std::isfinite(items[order[from]].real);
        for (to = from + 1; to < count; ++to) {
            const double before = items[order[to - 1]].real;
            const double next = items[order[to]].real;
            if (std::fabs(next - before) > DsEpsilon)
                break;
            oneValue = oneValue && next == before;
        }
        if (!oneValue && to - from > 1) {
            std::sort(order + from, order + to);
            InsertionOrder(items, order + from, to - from, ascending);
        }
    }
    return true;
}

// Present texts compare by their bytes, an order: a stable sort gives the
// insertion sort's order ascending, reversed descending (which reverses
// equal texts). False, with nothing done, for a list with other items.
bool SortTexts(const ScriptValue* items, int32_t* order, int32_t count, bool ascending)
{
    for (int32_t i = 0; i < count; ++i) {
        if (items[i].Kind() != KIND_STRING || StringValueText(&items[i]) == nullptr)
            return false;
    }
    std::stable_sort(order, order + count, [&](int32_t a, int32_t b) {
        return strcmp(StringValueText(&items[a]), StringValueText(&items[b])) < 0;
    });
    if (!ascending)
        std::reverse(order, order + count);
    return true;
}

}  // namespace

void CDS_List::Sort(bool ascending)
{
    if (m_count < 2)
        return;
    Box();
    SortBlock<int32_t> order(static_cast<size_t>(m_count));
    for (int32_t i = 0; i < m_count; ++i)
        order[i] = i;
    if (!SortNumbers(m_items, order.Data(), m_count, ascending) &&
        !SortTexts(m_items, order.Data(), m_count, ascending))
        InsertionOrder(m_items, order.Data(), m_count, ascending);
    // Items move as plain bytes: no reference count changes.
    SortBlock<ScriptValue> sorted(static_cast<size_t>(m_count));
    for (int32_t i = 0; i < m_count; ++i)
        memcpy(static_cast<void*>(&sorted[i]), &m_items[order[i]], sizeof(ScriptValue));
    memcpy(static_cast<void*>(m_items), sorted.Data(), static_cast<size_t>(m_count) * sizeof(ScriptValue));
}
