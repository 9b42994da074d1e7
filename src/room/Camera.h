// Cameras: a view rectangle of the room (position, size, angle) turned into
// view and projection matrices with their products and inverses, following
// an object or instance inside borders at a limited speed, and three
// optional scripts (begin, end, update). One manager owns every camera,
// hands out ids (a camera's id is its slot), keeps the default camera and
// the eight view cameras of the current room in fixed slots, makes and frees
// the cameras of rooms as they start and end, and writes and reads them in
// saved games.
//
// Invariants:
// - Matrices are row-major and used with row vectors, so view-projection is
//   view x projection; each inverse follows its matrix (a singular matrix
//   leaves a copy of itself in its inverse slot).
// - A camera sits in the array slot of its id; empty slots are null.
// - A fixed slot refers only to a camera of the array: freeing a camera
//   clears every fixed slot that held it.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/Matrix.h"

class CInstance;
class IBuffer;
struct RoomView;

// Near and far planes of every camera's projection.
constexpr float CAMERA_NEAR = 1.0f;
constexpr float CAMERA_FAR = 32000.0f;
// Targets from this value up are instance ids; below it, object indices.
constexpr int32_t CAMERA_TARGET_INSTANCE_BASE = 100000;
// The default camera and the cameras of views 0 to 7.
constexpr int32_t CAMERA_FIXED_SLOTS = 9;

class CCamera {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Identity view and projection (and their inverses), zero products,
    // zero rectangle, speeds, borders and angle, no target, id or scripts,
    // orthographic, nothing dirty.
    void Init();
    void SetViewMat(const Matrix& matrix);
    void SetProjMat(const Matrix& matrix);
    void BuildOrthoFromView(float cx, float cy);
    void BuildPerspectiveFromView(float cx, float cy);
    // Rebuilds at the rectangle's centre: perspective when the projection
    // has a perspective term, else orthographic.
    void RebuildFromView();
    // Runs the update script, or follows the target; then rebuilds when the
    // view is dirty.
    void FollowTarget();
    // Makes the camera's matrices and visible region the drawing's.
    void Apply();
    void RunBeginScript();
    void RunEndScript();
    // The six matrices and the rectangle and angle of another camera.
    void CopyFrom(const CCamera& other);

    int32_t GetId() const { return m_id; }
    float GetViewX() const { return m_viewX; }
    float GetViewY() const { return m_viewY; }
    float GetViewWidth() const { return m_viewWidth; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetViewAngle() const { return m_angle; }
    // The setters store only: they do not mark the view dirty.
    void SetViewX(float x) { m_viewX = x; }
    void SetViewY(float y) { m_viewY = y; }
    void SetViewWidth(float width) { m_viewWidth = width; }
    void SetViewHeight(float height) { m_viewHeight = height; }
    void SetViewAngle(float angle) { m_angle = angle; }
    const Matrix& GetProjMat() const { return m_projection; }
    const Matrix& GetViewMat() const { return m_view; }
    const Matrix& GetViewProjMat() const { return m_viewProjection; }
    const Matrix& GetInvViewProjMat() const { return m_invViewProjection; }
    bool IsOrthographic() const { return m_orthographic; }
    bool IsViewDirty() const { return m_viewDirty; }
    // Whether the projection has the perspective term (element [2][3]).
    bool IsPerspective() const { return m_projection.m[11] != 0.0f; }

    Matrix m_projection;
    Matrix m_view;
    Matrix m_viewProjection;
    Matrix m_invProjection;
    Matrix m_invView;
    Matrix m_invViewProjection;
    float m_viewX;
    float m_viewY;
    float m_viewWidth;
    float m_viewHeight;
    // Largest move per update while following; negative: no limit.
    float m_speedX;
    float m_speedY;
    float m_borderX;
    float m_borderY;
    float m_angle;
    int32_t m_target;
    int32_t m_id;
    int32_t m_beginScript;
    int32_t m_endScript;
    int32_t m_updateScript;
    bool m_orthographic;
    bool m_viewDirty;
    bool m_madeDuringRoom;
    bool m_keptWithPersistentRoom;

private:
    void UpdateOrthographic();
    void RunScript(int32_t script);
};

class CCameraManager {
public:
    CCameraManager() = default;
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    CCamera* CreateCamera();
    // A camera from a room asset's view: its rectangle, speeds, borders and
    // followed object, angle 0, built orthographic.
    CCamera* CreateFromView(const RoomView& view);
    // A copy of a camera for a running room (made during a room); none for
    // an unknown id.
    CCamera* CreateCopy(int32_t id);
    // Places a camera at an index (its id becomes the index); -1 places it
    // as CreateCamera does; another negative index stores nothing (and the
    // camera is freed, since nothing else holds it). A camera already there
    // is freed.
    void AddAt(CCamera* camera, int32_t index);
    int32_t FindIndexById(int32_t id);
    CCamera* FindCamera(int32_t id);
    void DestroyById(int32_t id);
    CCamera* SetActiveCamera(int32_t id);
    CCamera* GetActiveCamera() const { return m_active; }
    // Room start: the placeholder instance and the fixed slots.
    void RoomStart();
    // Room end: the placeholder goes, the room's unkept copies are freed and
    // the fixed slots emptied.
    void RoomEnd();
    void FreeAll();
    // The cameras' section of a saved game, and back: the saved cameras
    // replace every camera; false for a section cut short or a camera id
    // outside the saved array.
    void SaveToBuffer(IBuffer* buffer);
    bool LoadFromBuffer(IBuffer* buffer);

    // The camera of a fixed slot (0 default, 1 to 8 views 0 to 7), or none.
    CCamera* FixedSlot(int32_t slot) const;
    // After the rooms are read: room-end sweeps start at the last camera
    // made while they were read.
    void MarkSearchStart() { m_searchStart = m_lastUsed; }
    // The array's capacity (1 before the first camera).
    int32_t Capacity() const { return m_capacity > 0 ? m_capacity : 1; }
    // The instance used as self and other of camera scripts, or none.
    CInstance* Placeholder() const { return m_placeholder; }

private:
    void Grow(int32_t capacity);
    // The first empty slot from the search start, else the first slot of a
    // doubled array.
    int32_t TakeFreeSlot();
    void Free(int32_t slot);

    CCamera* m_active = nullptr;
    CInstance* m_placeholder = nullptr;
    CCamera** m_cameras = nullptr;
    int32_t m_capacity = 0;
    CCamera* m_fixed[CAMERA_FIXED_SLOTS] = {};
    int32_t m_searchStart = 0;
    int32_t m_lastUsed = -1;
};

extern CCameraManager g_CameraManager;
// The default camera's id; -1 until the game data makes it.
extern int32_t g_DefaultCameraId;

// Version-2 game data load, before the chunks: every camera freed, then the
// default camera made and its id kept.
void Camera_ResetForGameData();
// The room records' cameras: one made from an asset's view (its id); a copy
// for a running room (its id, -1 when the id names none); the mark after the
// rooms are read (room-end sweeps start there).
int32_t Camera_CreateFromView(const RoomView& view);
int32_t Camera_CopyForRoom(int32_t id);
void Camera_RoomsRead();
// Whether the active camera has a perspective projection (sprite culling).
bool Camera_PerspectiveActive();
