// The grid: a width by height block of values, its regions and disks,
// their statistics and searches, shuffling and sorting rows by a column.
#pragma once

#include <cstdint>

#include "ds/DsValue.h"
#include "vm/ScriptValue.h"

struct GCGeneration;

// Grid cell operations.
enum DsGridOp : int32_t { DS_GRID_SET = 1, DS_GRID_ADD = 2, DS_GRID_MULTIPLY = 3 };

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // False (nothing changed) for a negative size or one whose cell count
    // does not fit 32 bits.
    bool Allocate(int32_t width, int32_t height);
    bool Resize(int32_t width, int32_t height);
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    ScriptValue* Cell(int32_t x, int32_t y) { return &m_cells[x + y * m_width]; }
    const ScriptValue* Cell(int32_t x, int32_t y) const { return &m_cells[x + y * m_width]; }
    // No bounds check: callers test Contains first.
    void SetCell(int32_t x, int32_t y, const ScriptValue* value);
    void Clear(const ScriptValue* value);
    void Copy(const CDS_Grid* source);
    void AddCell(int32_t id, int32_t op, int32_t x, int32_t y, const ScriptValue* value);
    static void ApplyCellOp(int32_t op, ScriptValue* cell, const ScriptValue* value);
    void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value);
    void ApplyDisk(int32_t op, double cx, double cy, double r, const ScriptValue* value);
    void ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx,
                         int32_t dy);
    void GetMax(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetSum(ScriptValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(ScriptValue* out, double cx, double cy, double r) const;
    void GetDiskMin(ScriptValue* out, double cx, double cy, double r) const;
    void GetDiskMean(ScriptValue* out, double cx, double cy, double r) const;
    void GetDiskSum(ScriptValue* out, double cx, double cy, double r) const;
    // which: 0 exists (1 or 0), 1 the x, 2 the y of the first equal cell (-1).
    void ValueSearch(ScriptValue* out, int which, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const ScriptValue* value) const;
    void ValueDiskSearch(ScriptValue* out, int which, double cx, double cy, double r, const ScriptValue* value) const;
    void Shuffle();
    void SortByColumn(int32_t column, int32_t direction);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

private:
    ScriptValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
