// Motion-planning grids: a rectangle of the room cut into cells that are
// free (0) or blocked (-1), and the breadth-first search that writes the
// shortest route between two free cells into a path.
//
// Invariants:
// - Cell (i, j), column i and row j, is element i × vertical count + j.
//   Between operations every cell holds 0 or -1; only a running search
//   writes distances (distance + 1) into free cells, and it puts them back
//   to 0 before it returns.
// - A grid's id is its slot in the grid table; a destroyed grid leaves its
//   slot empty for the next grid made. Every id a script gives is checked
//   against the table, so a missing grid makes an operation do nothing.
// - Cell counts are at least 0 and their product at most
//   MPGRID_MAX_CELLS; cell sizes are at least 1, so every division by a
//   cell size is defined.
// - A diagonal move between two cells is taken only when both cells that
//   share its corner are free: a route never slips between two blocked
//   cells that touch at a corner.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;

constexpr int64_t MPGRID_MAX_CELLS = int64_t{1} << 27;

class CGrid {
public:
    CGrid() = default;
    ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_cellWidth = 1;
    int32_t m_cellHeight = 1;
    int32_t m_hcells = 0;
    int32_t m_vcells = 0;
    int32_t* m_cells = nullptr;
    int32_t m_total = 0;
};

// A new grid in the first empty slot of the table (else a new last slot);
// its id, or -1 when the grid is refused (a bad size or no memory).
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
// The grid of an id, or null.
CGrid* MPGrid_Get(int32_t id);
// Every cell free.
void MPGrid_ClearAll(int32_t id);
// One cell blocked or freed; cells outside the grid are ignored.
void MPGrid_AddCell(int32_t id, int32_t h, int32_t v);
void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v);
// -1 (blocked, outside the grid or no grid) or 0.
int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v);
// The cells that a rectangle of room coordinates (corners in any order)
// touches, blocked or freed.
void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Blocks the cells under the instance's box: every one of them, or, when
// precise is asked or the instance collides as a rotated box without a
// mask, only those whose rectangle the instance's shape meets.
void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise);
// Writes the shortest route from (x1, y1) to (x2, y2) into the path
// (straight and open: the start point, the centres of the cells between,
// the goal point, each at speed 100); diagonal allows moves between cells
// that touch at a corner. False, the path untouched, without a path or a
// grid, when either point lies outside the grid or in a blocked cell, or
// when no route exists.
bool MPGrid_Path(int32_t id, int32_t path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool diagonal);
// Draws each cell as a filled rectangle, red when blocked and green when
// free, through the instances layer's services.
void MPGrid_Draw(int32_t id);
// Copies the cells into the ds grid, which must be exactly as large;
// otherwise a non-fatal run-time error.
void MPGrid_ToDsGrid(int32_t id, int32_t dsGrid);
// The grids in the table.
int32_t MPGrid_Count();
// Deletes every grid, the table and the search queue.
void MPGrid_FreeAll();
