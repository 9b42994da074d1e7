// The grid's operations. Its text form lives in DsStream.cpp, its ids in
// DsGridTable.cpp.
#include "ds/DsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/Console.h"
#include "vm/BuiltinFunction.h"
#include "vm/MemoryManager.h"
#include "vm/Random.h"
#include "vm/Results.h"
#include "vm/ValueCompare.h"
#include "vm/ValueConvert.h"

namespace {

// The most cells a grid may hold: 2 GiB of values.
constexpr int64_t kMaxGridCells = int64_t{1} << 27;

// Inclusive cell bounds. A range whose low bound is above its high bound is empty, and the loops
// in ForRegion and ForDisk then run no round.
struct Range {
    int32_t x0, x1, y0, y1;
};

// Takes the two corners in either order and clips them to the grid. On a grid 10 wide, x1 = 12 and
// x2 = 3 give columns 3 to 9, while 12 and 15 give 12 to 9, which is empty. A 0 x 0 grid gives 0
// to -1, so nothing is visited.
Range RegionRange(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {std::max(0, std::min(x1, x2)), std::min(width - 1, std::max(x1, x2)), std::max(0, std::min(y1, y2)),
            std::min(height - 1, std::max(y1, y2))};
}

// The clamped cell range a disk can touch; empty (x0 > x1) for NaN input.
Range DiskRange(int32_t width, int32_t height, double cx, double cy, double r)
{
    // The bounds are clamped while still doubles, so a huge centre or radius is cut to the grid
    // before the casts below.
    const double x0 = std::max(0.0, std::floor(cx - r));
    const double x1 = std::min(width - 1.0, std::ceil(cx + r));
    const double y0 = std::max(0.0, std::floor(cy - r));
    const double y1 = std::min(height - 1.0, std::ceil(cy + r));
    // A disk wholly off one side ends here: with cx = -5 and r = 2 the columns are 0 to -3. Past
    // this test every bound lies between 0 and the side minus 1, so each cast fits an int32.
    if (!(x0 <= x1) || !(y0 <= y1))
        return {0, -1, 0, -1};
    return {static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y0), static_cast<int32_t>(y1)};
}

// Tests a cell by its integer coordinates, edge included: with centre (0, 0) and radius 5, cell
// (3, 4) gives 25 >= 25 and is in. A NaN centre or radius makes the comparison false, so no cell
// passes.
bool InDisk(int32_t x, int32_t y, double cx, double cy, double r)
{
    const double dx = x - cx;
    const double dy = y - cy;
    return r * r >= dx * dx + dy * dy;
}

// Visits the cells of a region, x-major; fn returns false to stop.
template <typename Grid, typename Fn>
void ForRegion(Grid* grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn fn)
{
    const Range r = RegionRange(grid->Width(), grid->Height(), x1, y1, x2, y2);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            if (!fn(x, y, grid->Cell(x, y)))
                return;
}

// Same order and stop rule as ForRegion, but DiskRange only gives the bounding square, so each
// cell must also pass InDisk before fn sees it.
template <typename Grid, typename Fn>
void ForDisk(Grid* grid, double cx, double cy, double radius, Fn fn)
{
    const Range r = DiskRange(grid->Width(), grid->Height(), cx, cy, radius);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            if (InDisk(x, y, cx, cy, radius) && !fn(x, y, grid->Cell(x, y)))
                return;
}

// The best cell by CompareValues (sign +1 max, -1 min); warns once when
// strings and other values were mixed while checks are on.
struct BestCell {
    // Points into the grid during the walk; nothing is copied until Finish, so the cells must not
    // move or change in between.
    const ScriptValue* best = nullptr;
    bool mixed = false;
    int sign;
    explicit BestCell(int s) : sign(s) {}
    bool Visit(const ScriptValue* cell)
    {
        if (best == nullptr) {
            best = cell;
            return true;
        }
        // Comparing with the best so far is enough to catch any mix: as long as no cell differs in
        // this from the best, all cells seen are strings or none is.
        if ((best->Kind() == KIND_STRING) != (cell->Kind() == KIND_STRING))
            mixed = true;
        // The sign turns the maximum test into the minimum one. The comparison is strict, so among
        // equal cells the first visited stays the best.
        if (CompareValues(best, cell, DsEpsilon, false) * sign < 0)
            best = cell;
        return true;
    }
    // Leaves out untouched when no cell was visited, so an empty region or disk keeps whatever
    // result the caller had set.
    void Finish(ScriptValue* out, const char* name)
    {
        if (best != nullptr)
            DsValue_Store(out, best);
        if (mixed && BuiltinChecks)
            ReleaseConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    }
};

double CellNumber(const ScriptValue* v)
{
    return v->kind == KIND_NUMBER ? v->real : ValueToReal(v);
}

// A stable merge sort of row numbers, `scratch` as long as `order`: a row
// goes before an earlier one only when that one is greater. It asks nothing
// of the comparison, which the library sort would: the order of the cells
// takes numbers within the epsilon as equal, so three rows can compare in a
// cycle.
template <typename Greater>
void MergeSortRows(int32_t* order, int32_t* scratch, int32_t count, Greater greater)
{
    // The two arrays swap roles after each pass, so the sorted runs are always in `from` when a
    // pass begins.
    int32_t* from = order;
    int32_t* to = scratch;
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            // Both bounds are cut to count, so a last run without a partner has middle == end and
            // is simply copied across.
            const int32_t middle = std::min(left + width, count);
            const int32_t end = std::min(left + 2 * width, count);
            int32_t i = left;
            int32_t j = middle;
            int32_t out = left;
            while (i < middle && j < end)
                to[out++] = greater(from[i], from[j]) ? from[j++] : from[i++];
            while (i < middle)
                to[out++] = from[i++];
            while (j < end)
                to[out++] = from[j++];
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result sits in scratch and must be copied back. Two rows
    // take one pass and need the copy; three rows take two passes and do not.
    if (from != order)
        memcpy(order, from, static_cast<size_t>(count) * sizeof(int32_t));
}

}  // namespace

// Starts from the empty members set in the class. If Allocate refuses the size, the grid stays 0 x
// 0 with no block.
CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    Allocate(width, height);
}

// A size of 0 x 0 takes Allocate's empty branch, which releases every cell and frees the block.
CDS_Grid::~CDS_Grid()
{
    Allocate(0, 0);
}

// Gives the grid a new size with every cell zero; unlike Resize it keeps none of the old contents.
bool CDS_Grid::Allocate(int32_t width, int32_t height)
{
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass as an empty
    // grid. The sides are tested for sign on their own because two negative ones have a positive
    // product.
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells > kMaxGridCells)
        return false;
    // Uses the old sides, so it must come before they are overwritten below. Their product fits an
    // int32 because no accepted size exceeds kMaxGridCells.
    DsValue_ReleaseRange(m_cells, 0, m_width * m_height);
    if (cells == 0) {
        // A grid with no cells is 0 x 0: a zero side must not leave the other
        // side for every walk over the columns or rows to count through.
        width = 0;
        height = 0;
        MemFree(m_cells);
        m_cells = nullptr;
    } else {
        if (!DsValue_GrowBlock(m_cells, static_cast<int32_t>(cells)))
            return false;
        for (int64_t i = 0; i < cells; ++i)
            DsValue_SetZero(&m_cells[i]);
    }
    m_width = width;
    m_height = height;
    return true;
}

// Changes the size and keeps the cells that lie in both the old and the new rectangle. The new
// block is made first, so a refused size or a failed allocation leaves the grid as it was.
bool CDS_Grid::Resize(int32_t width, int32_t height)
{
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells > kMaxGridCells)
        return false;
    ScriptValue* block = nullptr;
    if (cells > 0) {
        block = static_cast<ScriptValue*>(MEM_ALLOC_CLEAR(static_cast<size_t>(cells) * sizeof(ScriptValue)));
        if (block == nullptr)
            return false;
    } else {
        width = 0;
        height = 0;
    }
    // Only the overlap is copied; new cells outside it stay as the cleared allocation left them.
    // When a side is 0 the overlap is empty and the null block is never indexed.
    const int32_t w = std::min(width, m_width);
    const int32_t h = std::min(height, m_height);
    // Cells are copied one by one because the row stride changes: cell (1, 1) is at index 4 in a
    // grid 3 wide but at index 6 in one 5 wide.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            DsValue_Store(&block[x + y * width], Cell(x, y));
    // The old cells are released only after the copy, so strings and arrays shared with the new
    // block are still held throughout.
    DsValue_ReleaseRange(m_cells, 0, m_width * m_height);
    MemFree(m_cells);
    m_cells = block;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::SetCell(int32_t x, int32_t y, const ScriptValue* value)
{
    DsValue_Store(Cell(x, y), value);
}

void CDS_Grid::Clear(const ScriptValue* value)
{
    const int32_t n = m_width * m_height;
    for (int32_t i = 0; i < n; ++i)
        DsValue_Store(&m_cells[i], value);
}

void CDS_Grid::Copy(const CDS_Grid* source)
{
    // Copying a grid onto itself must stop here, because Allocate would clear the cells before
    // they were read.
    if (source == this || source == nullptr)
        return;
    if (!Allocate(source->m_width, source->m_height))
        return;
    // Both grids now have the same width, so equal indexes mean equal cells and the blocks can be
    // walked flat.
    const int32_t n = m_width * m_height;
    for (int32_t i = 0; i < n; ++i)
        DsValue_Store(&m_cells[i], &source->m_cells[i]);
}

// The one place where set, add and multiply are defined; the single-cell, region, disk and
// grid-to-grid forms all come through here. An unknown op changes nothing.
void CDS_Grid::ApplyCellOp(int32_t op, ScriptValue* cell, const ScriptValue* value)
{
    switch (op) {
    case DS_GRID_SET:
        DsValue_Store(cell, value);
        break;
    case DS_GRID_ADD: {
        const bool cellText = cell->kind == KIND_STRING;
        const bool valueText = value->kind == KIND_STRING;
        if (cellText && valueText) {
            char joined[1024];
            const char* a = StringValueText(cell);
            const char* b = StringValueText(value);
            // The text is joined in a local buffer before the cell is written, since one of the
            // inputs is the cell's own string. At most 1023 bytes are kept.
            snprintf(joined, sizeof joined, "%s%s", a != nullptr ? a : "", b != nullptr ? b : "");
            SetStringValue(cell, joined);
        } else if (cellText || valueText) {
            // With a string on one side only there is nothing to add, so the value replaces the
            // cell.
            DsValue_Store(cell, value);
        } else {
            Result_SetReal(cell, CellNumber(cell) + CellNumber(value));
        }
        break;
    }
    case DS_GRID_MULTIPLY:
        // Multiplying has no meaning for text, so a string on either side leaves the cell
        // unchanged.
        if (cell->Kind() == KIND_STRING || value->Kind() == KIND_STRING)
            break;
        Result_SetReal(cell, CellNumber(cell) * CellNumber(value));
        break;
    default:
        break;
    }
}

// The id serves only for the console line. Unlike SetCell, this tests the bounds itself.
void CDS_Grid::AddCell(int32_t id, int32_t op, int32_t x, int32_t y, const ScriptValue* value)
{
    if (!Contains(x, y)) {
        ReleaseConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, m_width,
                               m_height);
        return;
    }
    ApplyCellOp(op, Cell(x, y), value);
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value)
{
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, ScriptValue* cell) {
        ApplyCellOp(op, cell, value);
        return true;
    });
}

void CDS_Grid::ApplyDisk(int32_t op, double cx, double cy, double r, const ScriptValue* value)
{
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, ScriptValue* cell) {
        ApplyCellOp(op, cell, value);
        return true;
    });
}

// Applies op from a source region to this grid, with the region's low corner landing on (dx, dy).
// The region is clipped first to the source, then to this grid, and source may be this same grid.
void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t dx, int32_t dy)
{
    // Held in 64 bits so that adding or subtracting any int32 offset cannot overflow.
    int64_t sx0 = std::max(0, std::min(x1, x2));
    int64_t sx1 = std::min(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max(0, std::min(y1, y2));
    int64_t sy1 = std::min(source->m_height - 1, std::max(y1, y2));
    int64_t tx = dx;
    int64_t ty = dy;
    // Whatever would land left of column 0 is cut from the source side instead: columns 0 to 4
    // with dx = -2 become source columns 2 to 4, landing on 0 to 2.
    if (tx < 0) {
        sx0 -= tx;
        tx = 0;
    }
    if (ty < 0) {
        sy0 -= ty;
        ty = 0;
    }
    // Cuts the far edge likewise: on a grid 10 wide, columns 0 to 4 with dx = 8 shrink to 0 and 1,
    // landing on 8 and 9. With dx = 12 the end becomes -3 and the test below returns.
    if (tx + sx1 - sx0 > m_width - 1)
        sx1 = sx0 + m_width - 1 - tx;
    if (ty + sy1 - sy0 > m_height - 1)
        sy1 = sy0 + m_height - 1 - ty;
    if (sx0 > sx1 || sy0 > sy1)
        return;
    // Walk against the shift so an overlapping copy within one grid reads
    // every source cell before it is overwritten.
    const bool xDown = sx0 < tx;
    const bool yDown = sy0 < ty;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        const int64_t sx = xDown ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const int64_t sy = yDown ? sy1 - j : sy0 + j;
            const int64_t ex = tx + sx - sx0;
            const int64_t ey = ty + sy - sy0;
            if (sx < 0 || sy < 0 || sx >= source->m_width || sy >= source->m_height || ex < 0 || ey < 0 ||
                ex >= m_width || ey >= m_height)
                continue;
            ApplyCellOp(op, Cell(static_cast<int32_t>(ex), static_cast<int32_t>(ey)),
                        source->Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
}

void CDS_Grid::GetMax(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    BestCell best(1);
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetMin(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    BestCell best(-1);
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(ScriptValue* out, double cx, double cy, double r) const
{
    BestCell best(1);
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetDiskMin(ScriptValue* out, double cx, double cy, double r) const
{
    BestCell best(-1);
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) { return best.Visit(c); });
    best.Finish(out, "ds_grid_get_disk_min");
}

// Averages only the cells that hold plain numbers; other kinds add neither to the sum nor to the
// count. With no number in the region the mean is 0, which also avoids dividing by zero.
void CDS_Grid::GetMean(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0.0;
    int32_t count = 0;
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) {
        if (c->kind == KIND_NUMBER) {
            sum += c->real;
            ++count;
        }
        return true;
    });
    Result_SetReal(out, count > 0 ? sum / count : 0.0);
}

void CDS_Grid::GetDiskMean(ScriptValue* out, double cx, double cy, double r) const
{
    double sum = 0.0;
    int32_t count = 0;
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) {
        if (c->kind == KIND_NUMBER) {
            sum += c->real;
            ++count;
        }
        return true;
    });
    Result_SetReal(out, count > 0 ? sum / count : 0.0);
}

void CDS_Grid::GetSum(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0.0;
    ForRegion(this, x1, y1, x2, y2, [&](int32_t, int32_t, const ScriptValue* c) {
        // Treats the cell as a one-element argument list, so cells of other kinds are converted by
        // GetArgReal, where GetMean skips them.
        sum += GetArgReal(c, 0);
        return true;
    });
    Result_SetReal(out, sum);
}

void CDS_Grid::GetDiskSum(ScriptValue* out, double cx, double cy, double r) const
{
    double sum = 0.0;
    ForDisk(this, cx, cy, r, [&](int32_t, int32_t, const ScriptValue* c) {
        // Counts plain numbers only, as GetDiskMean does.
        if (c->kind == KIND_NUMBER)
            sum += c->real;
        return true;
    });
    Result_SetReal(out, sum);
}

// The walk goes column by column, so with matches at (1, 5) and (2, 0) it finds (1, 5). Asking for
// x and then y on an unchanged grid therefore describes the same cell.
void CDS_Grid::ValueSearch(ScriptValue* out, int which, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const ScriptValue* value) const
{
    double found = which == 0 ? 0.0 : -1.0;
    ForRegion(this, x1, y1, x2, y2, [&](int32_t x, int32_t y, const ScriptValue* c) {
        if (!DsValue_Equal(c, value))
            return true;
        found = which == 0 ? 1.0 : which == 1 ? x : y;
        return false;
    });
    Result_SetReal(out, found);
}

void CDS_Grid::ValueDiskSearch(ScriptValue* out, int which, double cx, double cy, double r,
                               const ScriptValue* value) const
{
    double found = which == 0 ? 0.0 : -1.0;
    ForDisk(this, cx, cy, r, [&](int32_t x, int32_t y, const ScriptValue* c) {
        if (!DsValue_Equal(c, value))
            return true;
        found = which == 0 ? 1.0 : which == 1 ? x : y;
        return false;
    });
    Result_SetReal(out, found);
}

void CDS_Grid::Shuffle()
{
    if (m_width <= 0 || m_height <= 0)
        return;
    // Eight random swaps for each cell: a 4 x 3 grid makes 96 rounds.
    const int64_t rounds = static_cast<int64_t>(m_width) * m_height * 8;
    for (int64_t i = 0; i < rounds; ++i) {
        // The order of these four draws decides the layout, so changing it gives a different
        // shuffle from the same random sequence.
        const int32_t x1 = Random_Below(m_width);
        const int32_t x2 = Random_Below(m_width);
        const int32_t y1 = Random_Below(m_height);
        const int32_t y2 = Random_Below(m_height);
        if (x1 != x2 || y1 != y2)
            DsValue_Swap(Cell(x1, y1), Cell(x2, y2));
    }
}

// Sorts row numbers first and then moves whole rows in one pass. A direction of 1 puts small
// values first and -1 large ones; rows with equal cells keep their order either way.
void CDS_Grid::SortByColumn(int32_t column, int32_t direction)
{
    if (column < 0 || column >= m_width || m_height <= 1)
        return;
    // One allocation holds both the row numbers and the scratch half that the merge sort needs.
    auto* order = static_cast<int32_t*>(MEM_ALLOC(static_cast<size_t>(m_height) * 2 * sizeof(int32_t)));
    auto* block = static_cast<ScriptValue*>(MEM_ALLOC(static_cast<size_t>(m_width) * m_height * sizeof(ScriptValue)));
    if (order == nullptr || block == nullptr) {
        MemFree(order);
        MemFree(block);
        return;
    }
    for (int32_t i = 0; i < m_height; ++i)
        order[i] = i;
    MergeSortRows(order, order + m_height, m_height, [&](int32_t a, int32_t b) {
        return OrderValues(Cell(column, a), Cell(column, b), DsEpsilon) * direction > 0;
    });
    // order[row] is the old row that goes to this place: a column of 30, 10, 20 gives the order 1,
    // 2, 0. Each old row appears exactly once, so a raw copy moves every value without touching
    // reference counts.
    for (int32_t row = 0; row < m_height; ++row)
        for (int32_t x = 0; x < m_width; ++x)
            memcpy(static_cast<void*>(&block[x + row * m_width]), Cell(x, order[row]), sizeof(ScriptValue));
    // Freed without releasing the cells, because the new block now owns what they held.
    MemFree(m_cells);
    m_cells = block;
    MemFree(order);
}

// Hands the whole block to the collector's record as one flat range.
void CDS_Grid::CollectObjects(GCGeneration* record) const
{
    DsValue_CollectRange(m_cells, m_width * m_height, record);
}
