// Paths: a list of control points {x, y, speed}, straight or smoothed into a
// polyline with a length and a travel time, queried for the position and
// speed at a fraction of the length; the PATH chunk's records and the path
// table.
//
// Invariants: after every change of points, kind, closed flag or precision
// the computed polyline, its distances, the length and the time are rebuilt
// from the control points. The precision lies in 0..8; the kind is 0
// (straight) or 1 (smooth). The path table and its name table have the same
// length; a slot may be empty; names are owned copies.
#pragma once

#include <cstddef>
#include <cstdint>

struct PathPoint {
    float x;
    float y;
    float speed;
};

struct PathComputedPoint {
    float x;
    float y;
    float speed;
    float distance;
};

class CPath {
public:
    // No points, straight, closed, precision 4.
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Reads a record at a file offset; false, with the load's failure kept,
    // when it runs past the file.
    bool LoadFromChunk(uint32_t record, int32_t index);
    // Copies the other's points, kind, closed flag and precision.
    void Assign(const CPath* other);
    // Appends a point; its index.
    int32_t AddPoint(float x, float y, float speed);
    // Inserts before point n (n = count appends); n outside 0..count does
    // nothing.
    void InsertPoint(int32_t n, float x, float y, float speed);
    // Replace or remove point n; n outside 0..count-1 does nothing.
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    // Copies the other's points after this path's own.
    void Append(const CPath* other);
    void Reverse();
    void Shift(float dx, float dy);
    // Flip, mirror, rotate (degrees, counter-clockwise on the screen) and
    // rescale work about the centre of the points' bounding box.
    void Flip();
    void Mirror();
    void Rotate(float degrees);
    void Rescale(float xscale, float yscale);
    void ClearPoints();
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);

    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    int32_t GetNumber() const { return m_count; }
    float GetLength() const { return m_length; }
    float GetTime() const { return m_time; }
    // Point n, or an all-zero point outside 0..count-1.
    PathPoint GetPoint(int32_t n) const;
    int32_t GetComputedCount() const { return m_computedCount; }
    // x, y and speed at the fraction t (clamped to 0..1) of the length;
    // (0, 0, 100) without computed points.
    float GetX(float t) const;
    float GetY(float t) const;
    float GetSpeed(float t) const;
    // Draws the path as a line strip through the vertex batch in the draw
    // colour and depth, one piece per 4 units of length (nothing below
    // one): at its own points when absolute, else moved so that it starts
    // at (x, y).
    void Draw(float x, float y, bool absolute) const;

private:
    // Maps every point p - centre through the matrix (xx xy; yx yy) and back.
    void TransformAboutCentre(float xx, float xy, float yx, float yy);
    PathComputedPoint PositionAt(float t) const;
    void Compute();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(PathComputedPoint s, PathComputedPoint c, PathComputedPoint e, int32_t depth);
    void AddComputed(const PathComputedPoint& point);

    PathPoint* m_points = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    PathComputedPoint* m_computed = nullptr;
    int32_t m_computedCount = 0;
    int32_t m_computedCapacity = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0.0f;
    float m_time = 0.0f;
};

// Destroys every path and frees both tables.
void Path_Reset();
void Path_FreeAll();
bool PATH_Load(uint32_t payload, uint32_t length);
CPath* Path_Get(int32_t index);
bool Path_IsValid(int32_t index);
// The first index, from 0 up, with that name, or -1.
int32_t Path_FindByName(const char* name);
// The name, or "<undefined>".
const char* Path_GetName(int32_t index);
int32_t Path_SlotCount();
int32_t Path_Count();
// A new empty path "__newpath<index>" at the end; its index.
int32_t Path_Add();
// A copy of a path at the end; -1 for a missing path.
int32_t Path_Duplicate(int32_t index);
// Makes the target a copy of the source; false unless the source holds a
// path and the target is in range; a path assigned to itself is reported
// ("ERROR: Can not assign a path to itself!") and refused.
bool Path_Assign(int32_t target, int32_t source);
// Destroys a path; its slot and name become empty. False without a path.
bool Path_Delete(int32_t index);
