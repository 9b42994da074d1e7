// Motion-planning grids and their route search (see MPGrid.h).
#include "instance/MPGrid.h"

#include <algorithm>
#include <cstring>

#include "data/Path.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "ds/DsContainers.h"
#include "ds/DsTables.h"
#include "instance/BoundingBox.h"
#include "instance/CollisionTests.h"
#include "instance/Instance.h"
#include "instance/InstanceServices.h"
#include "vm/MemoryManager.h"
#include "vm/RuntimeError.h"
#include "vm/Results.h"
#include "vm/ScriptValue.h"

namespace {

// Keeps a table of cell grids that callers know only by slot number, and finds routes through
// them. Each public operation on one grid turns its id into a grid through MPGrid_Get, then edits,
// reads, draws or copies the cells. MPGrid_Path runs the search in stages: CellOf places both
// points, Search floods distances into the grid's own cells, WriteRoute walks them back from the
// goal, and ClearDistances wipes them. The wipe must follow each search, because a leftover
// distance would look like a visited cell to the next one. The table and the queue are shared by
// all grids, so two searches cannot overlap.
constexpr int32_t kBlocked = -1;
// Has to stay 0: a new grid takes its cells from cleared memory and MPGrid_ClearAll zeroes the
// bytes, and both count on that meaning free.
constexpr int32_t kFree = 0;
// Blue-green-red colours of the drawn cells.
constexpr uint32_t kBlockedColour = 255;
// 32768 is 0x8000, which is 128 in the green byte and nothing in the other two.
constexpr uint32_t kFreeColour = 32768;

// The slots array owns its grids. A null slot below count is one whose grid was destroyed, so code
// that walks the table has to allow for nulls.
struct GridTable {
    CGrid** slots = nullptr;
    int32_t count = 0;
};
GridTable s_grids;

// The search queue: a ring of cell indices whose capacity is a power of
// two, kept from search to search.
struct CellQueue {
    int32_t* cells = nullptr;
    int32_t capacity = 0;
    int32_t head = 0;
    int32_t count = 0;
};
CellQueue s_queue;

constexpr int32_t kFirstQueueCapacity = 4096;

// Doubles the ring, its contents moved to the front in order. False when
// there is no memory.
bool GrowQueue()
{
    // Starting at 4096 and doubling keeps the capacity a power of two, which the index masks in
    // Push and Pop rely on.
    const int32_t capacity = s_queue.capacity == 0 ? kFirstQueueCapacity : s_queue.capacity * 2;
    auto* cells = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(capacity)));
    if (cells == nullptr)
        return false;
    // The contents are unwrapped with the old mask before the capacity changes. With capacity 4096
    // and head 10, old cell 10 lands at 0 and old cell 0 at 4086. On the first growth count is 0,
    // so the null array is not read.
    for (int32_t n = 0; n < s_queue.count; ++n)
        cells[n] = s_queue.cells[(s_queue.head + n) & (s_queue.capacity - 1)];
    MemFree(s_queue.cells);
    s_queue.cells = cells;
    s_queue.capacity = capacity;
    s_queue.head = 0;
    return true;
}

// Adds a cell at the back of the ring, growing it first when full. The first push of all grows it
// too, since count and capacity are then both 0. On failure the ring keeps its contents.
bool Push(int32_t cell)
{
    if (s_queue.count == s_queue.capacity && !GrowQueue())
        return false;
    s_queue.cells[(s_queue.head + s_queue.count) & (s_queue.capacity - 1)] = cell;
    ++s_queue.count;
    return true;
}

// Takes the oldest cell, which is what makes the search breadth-first. The ring must not be empty;
// Search checks the count before each call.
int32_t Pop()
{
    const int32_t cell = s_queue.cells[s_queue.head];
    s_queue.head = (s_queue.head + 1) & (s_queue.capacity - 1);
    --s_queue.count;
    return cell;
}

bool Inside(const CGrid* grid, int32_t i, int32_t j)
{
    return i >= 0 && j >= 0 && i < grid->m_hcells && j < grid->m_vcells;
}

// Does no range check, so the indices must already have passed Inside or been clamped. With 10
// rows, cell (2, 3) is element 23, and Search gets the pair back as 23 / 10 and 23 % 10.
int32_t& CellAt(CGrid* grid, int32_t i, int32_t j)
{
    return grid->m_cells[static_cast<int64_t>(i) * grid->m_vcells + j];
}

// Whether a neighbour is inside the grid and not blocked.
bool Open(CGrid* grid, int32_t i, int32_t j)
{
    return Inside(grid, i, j) && CellAt(grid, i, j) != kBlocked;
}

// A column or row of a room coordinate, toward zero as the integer
// division gives it, held to 0 .. count - 1.
int32_t ClampedCell(int64_t coordinate, int32_t origin, int32_t size, int32_t count)
{
    const int64_t cell = (coordinate - origin) / size;
    return static_cast<int32_t>(std::clamp<int64_t>(cell, 0, count - 1));
}

// Sets each cell from the one holding the smaller corner to the one holding the larger, both ends
// included. With origin 0 and cells 32 wide, x from 40 to 64 covers columns 1 and 2.
void SetRectangle(CGrid* grid, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t value)
{
    // A grid without cells has a count of 0, which would give ClampedCell the upside-down range 0
    // .. -1, and it has no array to write to.
    if (grid->m_total == 0)
        return;
    const int32_t i1 = ClampedCell(std::min(x1, x2), grid->m_left, grid->m_cellWidth, grid->m_hcells);
    const int32_t i2 = ClampedCell(std::max(x1, x2), grid->m_left, grid->m_cellWidth, grid->m_hcells);
    const int32_t j1 = ClampedCell(std::min(y1, y2), grid->m_top, grid->m_cellHeight, grid->m_vcells);
    const int32_t j2 = ClampedCell(std::max(y1, y2), grid->m_top, grid->m_cellHeight, grid->m_vcells);
    for (int32_t i = i1; i <= i2; ++i) {
        for (int32_t j = j1; j <= j2; ++j)
            CellAt(grid, i, j) = value;
    }
}

// The cell of a room point; false outside the grid's area.
bool CellOf(const CGrid* grid, int32_t x, int32_t y, int32_t* i, int32_t* j)
{
    // Widened to 64 bits first, as the difference of two 32-bit coordinates may not fit in 32.
    const int64_t dx = static_cast<int64_t>(x) - grid->m_left;
    const int64_t dy = static_cast<int64_t>(y) - grid->m_top;
    // Negative offsets are refused before the division, which rounds toward zero: with cells 32
    // wide, an offset of -5 would otherwise give column 0. A grid without columns or rows refuses
    // every point here, so MPGrid_Path does not touch its null array.
    if (dx < 0 || dy < 0 || dx >= static_cast<int64_t>(grid->m_hcells) * grid->m_cellWidth ||
        dy >= static_cast<int64_t>(grid->m_vcells) * grid->m_cellHeight)
        return false;
    *i = static_cast<int32_t>(dx / grid->m_cellWidth);
    *j = static_cast<int32_t>(dy / grid->m_cellHeight);
    return true;
}

struct MPGridStep {
    int32_t di;
    int32_t dj;
};
// The four sides in the order the search gives them distances.
constexpr MPGridStep kSides[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// The corners in the order the search gives them distances, with the two
// sides (indices into kSides) that must be open for the move.
struct Corner {
    // The side indices must agree with the order of kSides: 0 is left, 1 right, 2 up and 3 down.
    // Reordering that table means renumbering both corner tables.
    MPGridStep step;
    int side1;
    int side2;
};
constexpr Corner kSearchCorners[4] = {{{-1, 1}, 0, 3}, {{-1, -1}, 0, 2}, {{1, 1}, 1, 3}, {{1, -1}, 1, 2}};
// The corners in the order the walk back from the goal tries them.
constexpr Corner kWalkCorners[4] = {{{-1, 1}, 0, 3}, {{1, 1}, 1, 3}, {{-1, -1}, 0, 2}, {{1, -1}, 1, 2}};

// Gives distances from the start cell outwards until the goal cell comes
// off the queue; false when the queue runs empty first (or out of memory).
bool Search(CGrid* grid, int32_t startI, int32_t startJ, int32_t goalI, int32_t goalJ, bool diagonal)
{
    s_queue.head = 0;
    s_queue.count = 0;
    // Distances start at 1, not 0, so that the start cell does not look free and get visited
    // again. The caller has made sure that it is not blocked.
    CellAt(grid, startI, startJ) = 1;
    if (!Push(static_cast<int32_t>(static_cast<int64_t>(startI) * grid->m_vcells + startJ)))
        return false;
    while (s_queue.count > 0) {
        const int32_t cell = Pop();
        const int32_t i = cell / grid->m_vcells;
        const int32_t j = cell % grid->m_vcells;
        if (i == goalI && j == goalJ)
            return true;
        // A corner move adds 1 just as a side move does, so the shortest route is the one with the
        // fewest moves, not the smallest length.
        const int32_t next = grid->m_cells[cell] + 1;
        // Noted once for both the side and the corner moves. Giving out distances does not block a
        // cell, so the answers stay true through this pass.
        bool open[4];
        for (int s = 0; s < 4; ++s)
            open[s] = Open(grid, i + kSides[s].di, j + kSides[s].dj);
        // Gives a free cell its distance and queues it. A blocked or already numbered cell is left
        // alone and still counts as success; false means only that the queue could not grow. As a
        // numbered cell is no longer free, no cell is queued twice.
        auto reach = [&](int32_t ni, int32_t nj) {
            int32_t& value = CellAt(grid, ni, nj);
            if (value != kFree)
                return true;
            value = next;
            return Push(static_cast<int32_t>(static_cast<int64_t>(ni) * grid->m_vcells + nj));
        };
        for (int s = 0; s < 4; ++s) {
            if (open[s] && !reach(i + kSides[s].di, j + kSides[s].dj))
                return false;
        }
        if (!diagonal)
            continue;
        // Two open sides also prove that the corner cell is inside the grid, so reach can read it
        // unchecked. The corner cell itself may be blocked, and reach then skips it.
        for (const Corner& corner : kSearchCorners) {
            if (open[corner.side1] && open[corner.side2] && !reach(i + corner.step.di, j + corner.step.dj))
                return false;
        }
    }
    return false;
}

// Writes the route the distances describe into the path: the goal point,
// the centres of the cells back to the start cell, the start point, then
// reversed.
void WriteRoute(CGrid* grid, CPath* path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t goalI, int32_t goalJ,
                bool diagonal)
{
    path->ClearPoints();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(static_cast<float>(x2), static_cast<float>(y2), 100.0f);
    int32_t i = goalI;
    int32_t j = goalJ;
    // Counts down to the start cell's 1. When both points share a cell the loop does not run, and
    // the route is just the two points.
    while (CellAt(grid, i, j) > 1) {
        // At least 1 here, so neither a free cell (0) nor a blocked one (-1) can be taken for a
        // step of the route.
        const int32_t wanted = CellAt(grid, i, j) - 1;
        auto holds = [&](MPGridStep step) {
            return Inside(grid, i + step.di, j + step.dj) && CellAt(grid, i + step.di, j + step.dj) == wanted;
        };
        bool moved = false;
        // Sides are tried before corners, so among routes with equally few moves the walk back
        // takes a straight step wherever one fits.
        for (const MPGridStep& side : kSides) {
            if (holds(side)) {
                i += side.di;
                j += side.dj;
                moved = true;
                break;
            }
        }
        // A corner is taken back only where the search could have taken it
        // forward: a neighbour one closer to the start across a blocked
        // corner was reached some other way.
        for (int c = 0; !moved && diagonal && c < 4; ++c) {
            const Corner& corner = kWalkCorners[c];
            if (holds(corner.step) && Open(grid, i + kSides[corner.side1].di, j + kSides[corner.side1].dj) &&
                Open(grid, i + kSides[corner.side2].di, j + kSides[corner.side2].dj)) {
                i += corner.step.di;
                j += corner.step.dj;
                moved = true;
            }
        }
        // Search numbered each cell from a neighbour one lower by a move that is tried above, so a
        // step should be found. Stopping here keeps the loop from running forever if none is.
        if (!moved)
            break;
        // The start cell gets no centre, because the exact start point is added after the loop.
        // The goal cell's centre is likewise left out in favour of the goal point.
        if (CellAt(grid, i, j) > 1) {
            // With left 0 and cells 32 wide, column 2 has its centre at 0 + 64 + 16 = 80.
            const int64_t cx = grid->m_left + static_cast<int64_t>(i) * grid->m_cellWidth + grid->m_cellWidth / 2;
            const int64_t cy = grid->m_top + static_cast<int64_t>(j) * grid->m_cellHeight + grid->m_cellHeight / 2;
            path->AddPoint(static_cast<float>(cx), static_cast<float>(cy), 100.0f);
        }
    }
    path->AddPoint(static_cast<float>(x1), static_cast<float>(y1), 100.0f);
    path->Reverse();
}

// Turns each distance, the start cell's 1 included, back to free. Blocked cells are negative and
// so stay as they are.
void ClearDistances(CGrid* grid)
{
    for (int32_t n = 0; n < grid->m_total; ++n) {
        if (grid->m_cells[n] > 0)
            grid->m_cells[n] = kFree;
    }
}

}  // namespace

CGrid::~CGrid()
{
    MemFree(m_cells);
}

void* CGrid::operator new(size_t size)
{
    return MemAllocObject(size);
}

void CGrid::operator delete(void* block)
{
    MemFree(block);
}

// Gets the cell memory and the slot before it builds the grid, so a refused request leaves no
// half-made entry in the table.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
{
    // Multiplied in 64 bits so that the limit is tested against the true product. The limit also
    // keeps cell indices within the 32 bits the queue stores. A total of 0 is accepted and gives a
    // grid with no array.
    const int64_t total = static_cast<int64_t>(hcells) * vcells;
    if (hcells < 0 || vcells < 0 || cellWidth < 1 || cellHeight < 1 || total > MPGRID_MAX_CELLS)
        return -1;
    int32_t* cells = nullptr;
    if (total > 0) {
        cells = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * static_cast<size_t>(total)));
        if (cells == nullptr)
            return -1;
    }
    int32_t id = 0;
    // With slots 0 and 2 in use and 1 empty, the new grid gets id 1. An id may therefore name a
    // different grid after a destroy.
    while (id < s_grids.count && s_grids.slots[id] != nullptr)
        ++id;
    if (id == s_grids.count) {
        auto* slots =
            static_cast<CGrid**>(MEM_REALLOC(s_grids.slots, sizeof(CGrid*) * static_cast<size_t>(s_grids.count + 1)));
        // The cells are not yet owned by a grid, so they have to be freed here. The old table
        // stays in place.
        if (slots == nullptr) {
            MemFree(cells);
            return -1;
        }
        s_grids.slots = slots;
        s_grids.slots[s_grids.count++] = nullptr;
    }
    auto* grid = new CGrid();
    grid->m_left = left;
    grid->m_top = top;
    grid->m_cellWidth = cellWidth;
    grid->m_cellHeight = cellHeight;
    grid->m_hcells = hcells;
    grid->m_vcells = vcells;
    grid->m_cells = cells;
    grid->m_total = static_cast<int32_t>(total);
    s_grids.slots[id] = grid;
    return id;
}

CGrid* MPGrid_Get(int32_t id)
{
    return id >= 0 && id < s_grids.count ? s_grids.slots[id] : nullptr;
}

// The slot is emptied but the table is not shortened, so the ids of the other grids stay the same.
void MPGrid_Destroy(int32_t id)
{
    if (CGrid* grid = MPGrid_Get(id)) {
        delete grid;
        s_grids.slots[id] = nullptr;
    }
}

void MPGrid_ClearAll(int32_t id)
{
    if (CGrid* grid = MPGrid_Get(id); grid != nullptr && grid->m_total > 0)
        std::memset(grid->m_cells, 0, sizeof(int32_t) * static_cast<size_t>(grid->m_total));
}

void MPGrid_AddCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MPGrid_Get(id); grid != nullptr && Inside(grid, h, v))
        CellAt(grid, h, v) = kBlocked;
}

void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MPGrid_Get(id); grid != nullptr && Inside(grid, h, v))
        CellAt(grid, h, v) = kFree;
}

int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v)
{
    CGrid* grid = MPGrid_Get(id);
    return grid != nullptr && Inside(grid, h, v) ? CellAt(grid, h, v) : kBlocked;
}

void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MPGrid_Get(id))
        SetRectangle(grid, x1, y1, x2, y2, kBlocked);
}

void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MPGrid_Get(id))
        SetRectangle(grid, x1, y1, x2, y2, kFree);
}

void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise)
{
    CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr || instance == nullptr || grid->m_total == 0)
        return;
    // Comes before the box fields are read for the cell range below.
    BoundingBox_Refresh(instance);
    const CSprite* sprite = Sprite_IsValid(instance->m_spriteIndex) ? Sprite_Get(instance->m_spriteIndex) : nullptr;
    const bool shaped = precise || (!Sprite_IsValid(instance->m_maskIndex) && sprite != nullptr && sprite->rotatedBox);
    const int32_t i1 = ClampedCell(instance->m_bboxLeft, grid->m_left, grid->m_cellWidth, grid->m_hcells);
    const int32_t i2 = ClampedCell(instance->m_bboxRight, grid->m_left, grid->m_cellWidth, grid->m_hcells);
    const int32_t j1 = ClampedCell(instance->m_bboxTop, grid->m_top, grid->m_cellHeight, grid->m_vcells);
    const int32_t j2 = ClampedCell(instance->m_bboxBottom, grid->m_top, grid->m_cellHeight, grid->m_vcells);
    for (int32_t i = i1; i <= i2; ++i) {
        for (int32_t j = j1; j <= j2; ++j) {
            int32_t& cell = CellAt(grid, i, j);
            if (!shaped) {
                cell = kBlocked;
                continue;
            }
            // Skips the shape test for a cell that is already blocked, since the test could only
            // block it again.
            if (cell != kFree)
                continue;
            // Worked out in double so that large grids do not overflow 32 bits. The tested
            // rectangle ends at size - 1: a 32-wide cell at 0 covers 0 to 31, and its neighbour
            // begins at 32.
            const double left = grid->m_left + static_cast<double>(i) * grid->m_cellWidth;
            const double top = grid->m_top + static_cast<double>(j) * grid->m_cellHeight;
            if (CollisionTests_Rectangle(instance, static_cast<float>(left), static_cast<float>(top),
                                         static_cast<float>(left + grid->m_cellWidth - 1),
                                         static_cast<float>(top + grid->m_cellHeight - 1), true))
                cell = kBlocked;
        }
    }
}

bool MPGrid_Path(int32_t id, int32_t path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool diagonal)
{
    CGrid* grid = MPGrid_Get(id);
    CPath* route = Path_Get(path);
    int32_t startI = 0, startJ = 0, goalI = 0, goalJ = 0;
    // The tests run in this order because CellAt needs the indices that CellOf fills in. Leaving
    // here needs no clean-up, as no distance has been written yet.
    if (grid == nullptr || route == nullptr || !CellOf(grid, x1, y1, &startI, &startJ) ||
        !CellOf(grid, x2, y2, &goalI, &goalJ) || CellAt(grid, startI, startJ) == kBlocked ||
        CellAt(grid, goalI, goalJ) == kBlocked)
        return false;
    const bool found = Search(grid, startI, startJ, goalI, goalJ, diagonal);
    if (found)
        WriteRoute(grid, route, x1, y1, x2, y2, goalI, goalJ, diagonal);
    // Runs after WriteRoute, which reads the distances, and also after a failed search, which
    // leaves some behind.
    ClearDistances(grid);
    return found;
}

void MPGrid_Draw(int32_t id)
{
    CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr)
        return;
    for (int32_t i = 0; i < grid->m_hcells; ++i) {
        for (int32_t j = 0; j < grid->m_vcells; ++j) {
            const double left = grid->m_left + static_cast<double>(i) * grid->m_cellWidth;
            const double top = grid->m_top + static_cast<double>(j) * grid->m_cellHeight;
            g_InstanceServices.fillRectangle(static_cast<float>(left), static_cast<float>(top),
                                             static_cast<float>(left + grid->m_cellWidth),
                                             static_cast<float>(top + grid->m_cellHeight),
                                             CellAt(grid, i, j) == kBlocked ? kBlockedColour : kFreeColour);
        }
    }
}

void MPGrid_ToDsGrid(int32_t id, int32_t dsGrid)
{
    CGrid* grid = MPGrid_Get(id);
    CDS_Grid* target = DsGrids.Get(dsGrid);
    if (grid == nullptr || target == nullptr) {
        ReportRuntimeError("Invalid source or destination grid", false);
        return;
    }
    // The sizes have to match exactly because the loops below write column i, row j to the same
    // place in the target without another check.
    if (target->Width() != grid->m_hcells || target->Height() != grid->m_vcells) {
        ReportRuntimeError("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    for (int32_t i = 0; i < grid->m_hcells; ++i) {
        for (int32_t j = 0; j < grid->m_vcells; ++j) {
            ScriptValue value;
            Result_SetReal(&value, CellAt(grid, i, j));
            target->SetCell(i, j, &value);
        }
    }
}

int32_t MPGrid_Count()
{
    int32_t count = 0;
    for (int32_t id = 0; id < s_grids.count; ++id)
        count += s_grids.slots[id] != nullptr ? 1 : 0;
    return count;
}

void MPGrid_FreeAll()
{
    // Empty slots need no test, since deleting a null pointer does nothing.
    for (int32_t id = 0; id < s_grids.count; ++id)
        delete s_grids.slots[id];
    MemFree(s_grids.slots);
    // Back to the starting state, so grids can be made again afterwards, with ids from 0.
    s_grids = GridTable{};
    MemFree(s_queue.cells);
    s_queue = CellQueue{};
}
