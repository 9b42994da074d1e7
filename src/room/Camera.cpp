// Cameras and the camera manager (see Camera.h).
#include "room/Camera.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "data/Header.h"
#include "instance/CurrentRoom.h"
#include "instance/Instance.h"
#include "render/GraphicsView.h"
#include "render/Matrix.h"
#include "room/Room.h"
#include "vm/EventContext.h"
#include "vm/ScopedRestore.h"
#include "vm/GC.h"
#include "vm/GameObject.h"
#include "vm/IBuffer.h"
#include "vm/InstanceIdMap.h"
#include "vm/MemoryManager.h"
#include "vm/Pi.h"
#include "vm/Script.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"
#include "vm/Variables.h"

// Turns a view rectangle in the room, or matrices set directly, into the view and projection that
// drawing uses. FollowTarget moves the rectangle after an instance or leaves that to a script, and
// the matrices are rebuilt on the spot or later, when m_viewDirty is found set. The manager owns
// the cameras in a growing pointer array indexed by id. The active pointer, the fixed slots and
// m_lastUsed refer into that array, so a camera has to leave it through Free or FreeAll, which
// reset them. RoomStart makes the placeholder instance that camera scripts can run on; RoomEnd and
// FreeAll remove it.
CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;

namespace {

// The inverse, or a copy of the matrix when it is singular.
Matrix InverseOrCopy(const Matrix& matrix)
{
    Matrix inverse;
    return Matrix_Invert(matrix, &inverse) ? inverse : matrix;
}

// A zero-sized view gets an identity projection rather than infinities.
Matrix OrthoFor(float width, float height)
{
    if (width == 0.0f || height == 0.0f)
        return Matrix_Identity();
    // With the eye at z -16000, as BuildOrthoFromView places it, these planes cover room depths
    // from -15999 to 16000.
    return Matrix_Ortho(width, height, CAMERA_NEAR, CAMERA_FAR);
}

Matrix PerspectiveFor(float width, float height)
{
    // A zero width would divide by zero in the ratio below. The identity has 0 in element 11, so
    // IsPerspective turns false and the camera's later rebuilds are orthographic.
    if (width == 0.0f || height == 0.0f)
        return Matrix_Identity();
    // The height is passed as a ratio to a width of 1 and negated, unlike in OrthoFor: a 1920 by
    // 1080 view gives -0.5625.
    return Matrix_Perspective(1.0f, -(height / width), CAMERA_NEAR, CAMERA_FAR);
}

// The eye looks straight at (cx, cy) on the z 0 plane, so the view is turned by the up vector
// alone. Angle 0 gives up (0, 1, 0); angle 90 gives b = -pi/2 and up (-1, 0, 0).
Matrix LookAtFrom(float cx, float cy, float eyeZ, float angle)
{
    const float b = angle * -PI_RADIANS_PER_DEGREE;
    const float eye[3] = {cx, cy, eyeZ};
    const float at[3] = {cx, cy, 0.0f};
    const float up[3] = {std::sin(b), std::cos(b), 0.0f};
    return Matrix_LookAt(eye, at, up);
}

// The first live instance of an object, or the instance of an id.
CInstance* FindTarget(int32_t target)
{
    if (target >= CAMERA_TARGET_INSTANCE_BASE) {
        CInstance* instance = InstanceIdMap_Find(target);
        // An inactive instance counts as no target, the same as an unknown id.
        return instance != nullptr && instance->IsActive() ? instance : nullptr;
    }
    CObject* object = ObjectIndexMap_Find(target);
    if (object == nullptr)
        return nullptr;
    for (auto* node = object->m_instances.Head(); node != nullptr; node = node->next) {
        if (node->item != nullptr && node->item->IsActive())
            return node->item;
    }
    return nullptr;
}

// One axis of following: the new view position for an instance at p.
float FollowAxis(float p, float border, float size, float view)
{
    // Borders that meet or overlap leave no free zone between them, so the instance is centred.
    // This also keeps the two tests below from pulling in opposite directions.
    if (2.0f * border >= size)
        return p - size * 0.5f;
    // The instance is past the near border. With p 100, border 32 and view 500, the view moves to
    // 68.
    if (view > p - border)
        return p - border;
    // The instance is past the far border. With p 700, border 32, size 640 and view 0, 732 exceeds
    // 640 and the view moves to 92.
    if (p + border > view + size)
        return p + border - size;
    return view;
}

// The far edge is tested last and wins over the near one. A view of 640 in a room of 500 therefore
// ends at -140, its far side on the room's edge.
float ClampToRoom(float n, float size, float roomSize)
{
    n = std::max(0.0f, n);
    if (size + n > roomSize)
        n = roomSize - size;
    return n;
}

// Moves from view towards n by at most speed: from 100 to 180 at speed 5 gives 105. A speed of 0
// holds the view where it is, while a negative one lets it jump the whole way.
float LimitSpeed(float view, float n, float speed)
{
    if (speed < 0.0f)
        return n;
    if (view > n && view - n > speed)
        n = view - speed;
    if (n > view && n - view > speed)
        n = view + speed;
    return n;
}

// Asks the manager for the placeholder at each visit instead of keeping a pointer, since RoomEnd
// and FreeAll set it to null and RoomStart makes a new one.
void VisitRoots(GCGeneration* record)
{
    if (CInstance* placeholder = g_CameraManager.Placeholder())
        record->Remember(Instance_Object(placeholder), true);
}

void WriteS32(IBuffer* buffer, int32_t number)
{
    ScriptValue value;
    value.real = number;
    value.flags = 0;
    value.kind = KIND_NUMBER;
    buffer->Write(BUFFER_S32, &value);
}

void WriteF32(IBuffer* buffer, float number)
{
    ScriptValue value;
    value.real = number;
    value.flags = 0;
    value.kind = KIND_NUMBER;
    buffer->Write(BUFFER_F32, &value);
}

void WriteMatrix(IBuffer* buffer, const Matrix& matrix)
{
    for (float element : matrix.m)
        WriteF32(buffer, element);
}

// A value read with the code; a failed read leaves 0.
ScriptValue ReadValue(IBuffer* buffer, int code)
{
    // The number is set up before the read because buffer->Read's outcome is not checked here.
    ScriptValue value;
    value.real = 0.0;
    value.flags = 0;
    value.kind = KIND_NUMBER;
    buffer->Read(code, &value);
    return value;
}

int32_t ReadS32(IBuffer* buffer)
{
    ScriptValue value = ReadValue(buffer, BUFFER_S32);
    // The conversion comes before the release, as the value must not be read afterwards.
    const int32_t number = GetArgInt32(&value, 0);
    ReleaseValue(&value);
    return number;
}

float ReadF32(IBuffer* buffer)
{
    ScriptValue value = ReadValue(buffer, BUFFER_F32);
    const float number = GetArgFloat(&value, 0);
    ReleaseValue(&value);
    return number;
}

// Takes the elements in the order WriteMatrix put them: 16 floats of 4 bytes, 64 bytes a matrix.
void ReadMatrix(IBuffer* buffer, Matrix* matrix)
{
    for (float& element : matrix->m)
        element = ReadF32(buffer);
}

}  // namespace

// ---------------------------------------------------------------------------
// CCamera

void* CCamera::operator new(size_t size)
{
    return MemAllocObject(size);
}

// Pairs with the operator new above, so a plain delete of a camera returns its block to the same
// memory manager.
void CCamera::operator delete(void* block)
{
    MemFree(block);
}

// The class has no constructor of its own, so this has to run right after new. The -1 values
// matter: 0 would be taken as a real script or target index.
void CCamera::Init()
{
    m_projection = m_view = m_invProjection = m_invView = Matrix_Identity();
    m_viewProjection = m_invViewProjection = Matrix{};
    m_viewX = m_viewY = m_viewWidth = m_viewHeight = 0.0f;
    m_speedX = m_speedY = m_borderX = m_borderY = m_angle = 0.0f;
    // -1 means none for the target and scripts. The id stays -1 until the manager gives the camera
    // a slot or a load reads one.
    m_target = m_id = m_beginScript = m_endScript = m_updateScript = -1;
    m_orthographic = true;
    m_viewDirty = m_madeDuringRoom = m_keptWithPersistentRoom = false;
}

// Tests chosen elements of both matrices, so it has to run after either changes. It is a separate
// test from IsPerspective, which looks at projection element 11 alone and decides how rebuilds are
// done.
void CCamera::UpdateOrthographic()
{
    const float* p = m_projection.m;
    const float* v = m_view.m;
    m_orthographic = p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
                     p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
}

// Recomputes what depends on the view: its inverse, the product and the product's inverse. The
// rectangle and angle stay as they were, so a later rebuild from them replaces this matrix.
void CCamera::SetViewMat(const Matrix& matrix)
{
    m_view = matrix;
    m_invView = InverseOrCopy(m_view);
    m_viewProjection = Matrix_Multiply(m_view, m_projection);
    m_invViewProjection = InverseOrCopy(m_viewProjection);
    UpdateOrthographic();
}

void CCamera::SetProjMat(const Matrix& matrix)
{
    m_projection = matrix;
    m_invProjection = InverseOrCopy(m_projection);
    // The product has to be renewed before its inverse is taken. The view's inverse needs no work,
    // as the view did not change.
    m_viewProjection = Matrix_Multiply(m_view, m_projection);
    m_invViewProjection = InverseOrCopy(m_viewProjection);
    UpdateOrthographic();
}

// The product made in SetViewMat still uses the old projection; SetProjMat then makes it again
// from both new matrices. The dirty mark is cleared last, once matrices and rectangle agree.
void CCamera::BuildOrthoFromView(float cx, float cy)
{
    SetViewMat(LookAtFrom(cx, cy, -16000.0f, m_angle));
    SetProjMat(OrthoFor(m_viewWidth, m_viewHeight));
    m_viewDirty = false;
}

void CCamera::BuildPerspectiveFromView(float cx, float cy)
{
    // The eye's distance from the z 0 plane equals the view width, so resizing the view also moves
    // the eye.
    SetViewMat(LookAtFrom(cx, cy, -m_viewWidth, m_angle));
    SetProjMat(PerspectiveFor(m_viewWidth, m_viewHeight));
    m_viewDirty = false;
}

void CCamera::RebuildFromView()
{
    // The rectangle is stored by its corner, but the builders take its centre: x 100 and width 640
    // give cx 420.
    const float cx = m_viewX + m_viewWidth * 0.5f;
    const float cy = m_viewY + m_viewHeight * 0.5f;
    // The current projection decides the kind, so a perspective matrix set by a script keeps later
    // rebuilds perspective.
    if (IsPerspective())
        BuildPerspectiveFromView(cx, cy);
    else
        BuildOrthoFromView(cx, cy);
}

void CCamera::FollowTarget()
{
    // An update script replaces the following altogether: the target is ignored while one is set.
    if (m_updateScript != -1) {
        RunScript(m_updateScript);
    } else if (m_target >= 0) {
        if (CInstance* instance = FindTarget(m_target)) {
            // Rounding the position down keeps fractions of the instance's movement out of the
            // following.
            const float px = std::floor(instance->m_x);
            const float py = std::floor(instance->m_y);
            const float hw = m_viewWidth * 0.5f;
            const float hh = m_viewHeight * 0.5f;
            float nx = FollowAxis(px, m_borderX, m_viewWidth, m_viewX);
            float ny = FollowAxis(py, m_borderY, m_viewHeight, m_viewY);
            // Without a current room there are no edges to keep to, and the followed position
            // stands.
            if (Run_Room != nullptr) {
                nx = ClampToRoom(nx, m_viewWidth, static_cast<float>(Run_Room->width));
                ny = ClampToRoom(ny, m_viewHeight, static_cast<float>(Run_Room->height));
            }
            // The speed limit comes after the clamp, so a view that starts outside the room comes
            // back at its speed instead of jumping inside.
            nx = LimitSpeed(m_viewX, nx, m_speedX);
            ny = LimitSpeed(m_viewY, ny, m_speedY);
            m_viewX = nx;
            m_viewY = ny;
            // The builder is called even when the view did not move, and it clears m_viewDirty, so
            // the check at the end does not build a second time.
            if (IsPerspective())
                BuildPerspectiveFromView(nx + hw, ny + hh);
            else
                BuildOrthoFromView(nx + hw, ny + hh);
        }
    }
    // Still needed when there is no target, or when the update script has marked the view dirty.
    if (m_viewDirty)
        RebuildFromView();
}

// Works out the visible region from the matrices, not from the rectangle, so that it also fits
// matrices set by a script. Pending changes to the rectangle have to be built in first.
void CCamera::Apply()
{
    if (m_viewDirty)
        RebuildFromView();
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float angle = 0.0f;
    if (!IsPerspective()) {
        const float* r = m_invViewProjection.m;
        // Maps the clip-space point (a, b, 0) back into the room. It leaves out the division by w,
        // which is why just the non-perspective branch uses it.
        auto point = [r](float a, float b, float out[3]) {
            for (int i = 0; i < 3; ++i)
                out[i] = a * r[i] + b * r[4 + i] + r[12 + i];
        };
        float right[3], left[3], top[3], bottom[3];
        point(1.0f, 0.0f, right);
        point(-1.0f, 0.0f, left);
        point(0.0f, 1.0f, top);
        point(0.0f, -1.0f, bottom);
        // Clip space runs from -1 to 1, so the distance between opposite edge points is the full
        // width or height of the view, whatever its rotation.
        const float dx[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
        float d[3] = {top[0] - bottom[0], top[1] - bottom[1], top[2] - bottom[2]};
        const float wide = dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2];
        const float tall = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        width = wide > 0.0f ? std::sqrt(wide) : 0.0f;
        height = tall > 0.0f ? std::sqrt(tall) : 0.0f;
        // The translation row of the inverse view is the eye's position, the centre of the view.
        // An eye at x 420 and a width of 640 give x 100.
        x = m_invView.m[12] - width / 2.0f;
        y = m_invView.m[13] - height / 2.0f;
        // Scales the up direction to length 1 for acos. A height of 0 skips the division.
        if (height > 0.0f) {
            d[0] /= height;
            d[1] /= height;
        }
        // Rounding can push the value slightly past 1, where acos gives NaN; the clamp prevents
        // that.
        double radians = std::acos(std::clamp(static_cast<double>(d[1]), -1.0, 1.0));
        // acos covers just 0 to 180 degrees, so the sign of the x part picks the other half. A
        // direction of (-1, 0) gives 90, mirrored to 270.
        if (d[0] < 0.0f)
            radians = 2.0 * PI_DOUBLE - radians;
        angle = static_cast<float>(radians / (2.0 * PI_DOUBLE) * 360.0);
    } else {
        // A perspective view has no single rectangle in the room, so the region is the whole room
        // from (0, 0), or 1 by 1 without a room.
        width = Run_Room != nullptr ? static_cast<float>(Run_Room->width) : 1.0f;
        height = Run_Room != nullptr ? static_cast<float>(Run_Room->height) : 1.0f;
    }
    Graphics_SetVisibleRegion(x, y, width, height, angle);
    // Negates y after projection, for drawing alone. The stored m_projection stays unflipped, so
    // the matrix getters and the inverses are not affected.
    Matrix flip = Matrix_Identity();
    flip.m[5] = -1.0f;
    Graphics_SetMatrices(m_view, Matrix_Multiply(m_projection, flip));
}

void CCamera::RunScript(int32_t script)
{
    if (script == -1)
        return;
    CInstance* self = nullptr;
    if ((Header.infoFlags & HEADER_INFO_COLLECTION) != 0)
        self = Object_AsSelf(GlobalObject);
    else
        self = g_CameraManager.Placeholder();
    // Without an instance to run on, the script is skipped. This is so for the placeholder before
    // the first RoomStart and after RoomEnd.
    if (self == nullptr)
        return;
    // Puts the camera's id in the event context for the length of the script.
    const ScopedRestore object(CurrentEventContext.index, m_id);
    ScriptValue result;
    Script_Execute(script, self, self, &result, nullptr);
    ReleaseValue(&result);
}

void CCamera::RunBeginScript()
{
    RunScript(m_beginScript);
}

void CCamera::RunEndScript()
{
    RunScript(m_endScript);
}

// Overwrites what the camera shows and leaves its id, target, speeds, borders and scripts alone.
// CreateCopy is the one that makes a new camera with those settings too.
void CCamera::CopyFrom(const CCamera& other)
{
    m_projection = other.m_projection;
    m_view = other.m_view;
    m_viewProjection = other.m_viewProjection;
    m_invProjection = other.m_invProjection;
    m_invView = other.m_invView;
    m_invViewProjection = other.m_invViewProjection;
    m_viewX = other.m_viewX;
    m_viewY = other.m_viewY;
    m_viewWidth = other.m_viewWidth;
    m_viewHeight = other.m_viewHeight;
    m_angle = other.m_angle;
}

// ---------------------------------------------------------------------------
// CCameraManager

CCameraManager::~CCameraManager()
{
    for (int32_t i = 0; i < m_capacity; ++i)
        delete m_cameras[i];
    MemFree(m_cameras);
}

// Enlarges the pointer array alone: the cameras stay where they are, so CCamera pointers remain
// valid while pointers into m_cameras do not. The new slots must be null, as the loops over the
// array take a non-null slot for a camera.
void CCameraManager::Grow(int32_t capacity)
{
    const size_t size = sizeof(CCamera*) * static_cast<size_t>(capacity);
    if (MEM_REALLOC_PTR(m_cameras, size) == nullptr)
        FatalOutOfMemory(size);
    for (int32_t i = m_capacity; i < capacity; ++i)
        m_cameras[i] = nullptr;
    m_capacity = capacity;
}

// Clears the references to the camera before deleting it, as they are plain pointers that would
// otherwise dangle. An empty slot is left alone, so loops can call this for a whole range.
void CCameraManager::Free(int32_t slot)
{
    CCamera* camera = m_cameras[slot];
    if (camera == nullptr)
        return;
    if (m_active == camera)
        m_active = nullptr;
    // A fixed slot must never hand out a freed camera.
    for (CCamera*& fixed : m_fixed) {
        if (fixed == camera)
            fixed = nullptr;
    }
    m_cameras[slot] = nullptr;
    if (m_lastUsed == slot)
        m_lastUsed = -1;
    delete camera;
}

int32_t CCameraManager::TakeFreeSlot()
{
    // Doubling 0 would give 0, so an empty array first gets one slot.
    if (m_capacity == 0)
        Grow(1);
    if (m_searchStart >= 0) {
        // Empty slots below the search start are not reused.
        for (int32_t i = m_searchStart; i < m_capacity; ++i) {
            if (m_cameras[i] == nullptr)
                return i;
        }
    }
    // The old capacity is the first new slot: a full array of 4 grows to 8 and gives slot 4. A
    // negative search start comes here directly.
    const int32_t slot = m_capacity;
    Grow(m_capacity * 2);
    return slot;
}

// The manager keeps ownership of the returned camera. Its rectangle is still empty and its
// products are zero until a caller sets or builds matrices.
CCamera* CCameraManager::CreateCamera()
{
    const int32_t slot = TakeFreeSlot();
    auto* camera = new CCamera();
    camera->Init();
    camera->m_id = slot;
    m_cameras[slot] = camera;
    m_lastUsed = slot;
    return camera;
}

CCamera* CCameraManager::CreateFromView(const RoomView& view)
{
    CCamera* camera = CreateCamera();
    // Going through int32_t keeps the rectangle to whole numbers.
    camera->m_viewX = static_cast<float>(static_cast<int32_t>(view.x));
    camera->m_viewY = static_cast<float>(static_cast<int32_t>(view.y));
    camera->m_viewWidth = static_cast<float>(static_cast<int32_t>(view.width));
    camera->m_viewHeight = static_cast<float>(static_cast<int32_t>(view.height));
    camera->m_speedX = static_cast<float>(view.hspeed);
    camera->m_speedY = static_cast<float>(view.vspeed);
    camera->m_borderX = static_cast<float>(view.hborder);
    camera->m_borderY = static_cast<float>(view.vborder);
    camera->m_angle = 0.0f;
    camera->m_target = view.object;
    // Built here because the fields were written directly and nothing marked the view dirty.
    camera->BuildOrthoFromView(camera->m_viewX + camera->m_viewWidth * 0.5f,
                               camera->m_viewY + camera->m_viewHeight * 0.5f);
    return camera;
}

CCamera* CCameraManager::CreateCopy(int32_t id)
{
    CCamera* source = FindCamera(id);
    if (source == nullptr)
        return nullptr;
    CCamera* copy = CreateCamera();
    // CreateCamera may have moved the array, never the source camera.
    copy->m_viewX = source->m_viewX;
    copy->m_viewY = source->m_viewY;
    copy->m_viewWidth = source->m_viewWidth;
    copy->m_viewHeight = source->m_viewHeight;
    copy->m_speedX = source->m_speedX;
    copy->m_speedY = source->m_speedY;
    copy->m_borderX = source->m_borderX;
    copy->m_borderY = source->m_borderY;
    copy->m_angle = source->m_angle;
    copy->m_target = source->m_target;
    copy->m_beginScript = source->m_beginScript;
    copy->m_endScript = source->m_endScript;
    copy->m_updateScript = source->m_updateScript;
    // The matrices are taken over instead of being rebuilt from the rectangle, as a script may
    // have set them to something the rectangle cannot give. The two setters derive the inverses
    // and products again.
    copy->SetViewMat(source->m_view);
    copy->SetProjMat(source->m_projection);
    // Marks the copy for RoomEnd, which frees it unless the flag below is set.
    copy->m_madeDuringRoom = true;
    copy->m_keptWithPersistentRoom = source->m_keptWithPersistentRoom;
    return copy;
}

// Takes ownership of the camera in every case, so the caller must not delete it and must not use
// it after passing an index below -1.
void CCameraManager::AddAt(CCamera* camera, int32_t index)
{
    if (camera == nullptr)
        return;
    if (index == -1) {
        const int32_t slot = TakeFreeSlot();
        camera->m_id = slot;
        m_cameras[slot] = camera;
        m_lastUsed = slot;
        return;
    }
    if (index < 0) {
        delete camera;
        return;
    }
    if (index >= m_capacity) {
        // Doubles when that is enough, else leaves room past the index: from capacity 4, index 5
        // gives 8 and index 20 gives 36.
        int32_t capacity = m_capacity > 0 ? m_capacity * 2 : 1;
        if (capacity <= index)
            capacity = index + 16;
        Grow(capacity);
    }
    // Finding the old camera by id works because a camera's id equals its slot.
    if (m_cameras[index] != nullptr)
        DestroyById(index);
    camera->m_id = index;
    m_cameras[index] = camera;
}

// Tries the slot of the last hit before scanning. m_lastUsed is more than a cache: MarkSearchStart
// copies it as the start of the room-end sweep, and lookups move it.
int32_t CCameraManager::FindIndexById(int32_t id)
{
    if (id == -1)
        return -1;
    if (m_lastUsed >= 0 && m_lastUsed < m_capacity && m_cameras[m_lastUsed] != nullptr &&
        m_cameras[m_lastUsed]->m_id == id)
        return m_lastUsed;
    for (int32_t i = 0; i < m_capacity; ++i) {
        if (m_cameras[i] != nullptr && m_cameras[i]->m_id == id) {
            m_lastUsed = i;
            return i;
        }
    }
    return -1;
}

CCamera* CCameraManager::FindCamera(int32_t id)
{
    if (m_lastUsed >= 0 && m_lastUsed < m_capacity && m_cameras[m_lastUsed] != nullptr &&
        m_cameras[m_lastUsed]->m_id == id)
        return m_cameras[m_lastUsed];
    // The current room's cameras are tried before the scan of the array.
    for (CCamera* fixed : m_fixed) {
        if (fixed != nullptr && fixed->m_id == id)
            return fixed;
    }
    if (id == -1)
        return nullptr;
    const int32_t slot = FindIndexById(id);
    return slot >= 0 ? m_cameras[slot] : nullptr;
}

void CCameraManager::DestroyById(int32_t id)
{
    const int32_t slot = FindIndexById(id);
    if (slot >= 0)
        Free(slot);
}

// An unknown id leaves no camera active, and the previous one is not kept.
CCamera* CCameraManager::SetActiveCamera(int32_t id)
{
    m_active = FindCamera(id);
    return m_active;
}

CCamera* CCameraManager::FixedSlot(int32_t slot) const
{
    return slot >= 0 && slot < CAMERA_FIXED_SLOTS ? m_fixed[slot] : nullptr;
}

// Looks up the default camera and the room's view cameras by id. The fixed slots get cameras
// nowhere else, so a later change of an id does not reach them until the next room start.
void CCameraManager::RoomStart()
{
    if (m_placeholder == nullptr) {
        m_placeholder = Instance_Create(0.0f, 0.0f, 0, -1, false);
        GC_AddRootVisitor(VisitRoots);
    }
    const int32_t slot = FindIndexById(g_DefaultCameraId);
    m_fixed[0] = slot >= 0 ? m_cameras[slot] : nullptr;
    for (int32_t view = 0; view < ROOM_VIEW_SLOTS; ++view) {
        const int32_t id = Run_Room != nullptr ? Run_Room->views[view].camera : -1;
        const int32_t index = FindIndexById(id);
        // Slot 0 is the default camera's, so view 0 goes to slot 1 and view 7 to slot 8. An id of
        // -1 leaves the slot empty.
        m_fixed[view + 1] = index >= 0 ? m_cameras[index] : nullptr;
    }
}

void CCameraManager::RoomEnd()
{
    Instance_Delete(m_placeholder);
    m_placeholder = nullptr;
    // Cameras below the search start are passed over. A negative start, with no camera at the time
    // of the mark, sweeps from slot 0.
    for (int32_t i = m_searchStart >= 0 ? m_searchStart : 0; i < m_capacity; ++i) {
        CCamera* camera = m_cameras[i];
        if (camera != nullptr && camera->m_madeDuringRoom && !camera->m_keptWithPersistentRoom)
            Free(i);
    }
    for (CCamera*& fixed : m_fixed)
        fixed = nullptr;
}

// Deletes directly instead of calling Free, since the pointers that Free would clear one by one
// are reset together below. The array keeps its capacity for reuse.
void CCameraManager::FreeAll()
{
    for (int32_t i = 0; i < m_capacity; ++i) {
        delete m_cameras[i];
        m_cameras[i] = nullptr;
    }
    for (CCamera*& fixed : m_fixed)
        fixed = nullptr;
    m_active = nullptr;
    Instance_Delete(m_placeholder);
    m_placeholder = nullptr;
    m_lastUsed = -1;
    // A new game's cameras fill the array from its start again.
    m_searchStart = 0;
}

// Writes the capacity, then a flag per slot and a record after each flag of 1. LoadFromBuffer
// reads by position, so the order and the widths here must stay the same as there.
void CCameraManager::SaveToBuffer(IBuffer* buffer)
{
    if (m_capacity == 0)
        Grow(1);
    WriteS32(buffer, m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) {
        const CCamera* camera = m_cameras[i];
        WriteS32(buffer, camera != nullptr ? 1 : 0);
        if (camera == nullptr)
            continue;
        WriteS32(buffer, camera->m_id);
        for (const Matrix* matrix : {&camera->m_projection, &camera->m_view, &camera->m_viewProjection,
                                     &camera->m_invProjection, &camera->m_invView, &camera->m_invViewProjection})
            WriteMatrix(buffer, *matrix);
        for (float value : {camera->m_viewX, camera->m_viewY, camera->m_viewWidth, camera->m_viewHeight,
                            camera->m_speedX, camera->m_speedY, camera->m_borderX, camera->m_borderY, camera->m_angle})
            WriteF32(buffer, value);
        for (int32_t value : {camera->m_target, camera->m_beginScript, camera->m_endScript, camera->m_updateScript})
            WriteS32(buffer, value);
        WriteS32(buffer, camera->m_orthographic ? 1 : 0);
        WriteS32(buffer, camera->m_viewDirty ? 1 : 0);
    }
}

// The present cameras are freed before anything is read, so a failed load does not bring them
// back, and cameras read before the failure stay in the array.
bool CCameraManager::LoadFromBuffer(IBuffer* buffer)
{
    for (int32_t i = 0; i < m_capacity; ++i)
        Free(i);
    const int32_t count = ReadS32(buffer);
    // Every entry takes at least its 4-byte flag and a camera record 448
    // more: a count or an id the saved array cannot hold ends the read as a
    // failure instead of growing the array to it.
    if (count < 0 || count > buffer->BytesLeft() / 4)
        return false;
    for (int32_t n = 0; n < count; ++n) {
        if (buffer->BytesLeft() < 4)
            return false;
        if (ReadS32(buffer) == 0)
            continue;
        // The record is the id (4), six matrices (384), nine floats (36), four integers (16) and
        // two flags (8), 448 bytes in all. A new field in the record has to change this number.
        if (buffer->BytesLeft() < 448)
            return false;
        auto* camera = new CCamera();
        camera->Init();
        camera->m_id = ReadS32(buffer);
        // Inverses and products are read as saved and not computed again.
        for (Matrix* matrix : {&camera->m_projection, &camera->m_view, &camera->m_viewProjection,
                               &camera->m_invProjection, &camera->m_invView, &camera->m_invViewProjection})
            ReadMatrix(buffer, matrix);
        for (float* value :
             {&camera->m_viewX, &camera->m_viewY, &camera->m_viewWidth, &camera->m_viewHeight, &camera->m_speedX,
              &camera->m_speedY, &camera->m_borderX, &camera->m_borderY, &camera->m_angle})
            *value = ReadF32(buffer);
        for (int32_t* value :
             {&camera->m_target, &camera->m_beginScript, &camera->m_endScript, &camera->m_updateScript})
            *value = ReadS32(buffer);
        camera->m_orthographic = ReadS32(buffer) != 0;
        camera->m_viewDirty = ReadS32(buffer) != 0;
        // The camera is not in the array yet, so it has to be deleted here.
        if (camera->m_id < 0 || camera->m_id >= count) {
            delete camera;
            return false;
        }
        // When two records carry the same id, AddAt frees the earlier camera and the later one
        // stays.
        AddAt(camera, camera->m_id);
    }
    return true;
}

// FreeAll also sets the search start back to 0, so the default camera takes slot 0 and its id is
// 0.
void Camera_ResetForGameData()
{
    g_CameraManager.FreeAll();
    g_DefaultCameraId = g_CameraManager.CreateCamera()->m_id;
}

int32_t Camera_CreateFromView(const RoomView& view)
{
    return g_CameraManager.CreateFromView(view)->GetId();
}

int32_t Camera_CopyForRoom(int32_t id)
{
    CCamera* copy = g_CameraManager.CreateCopy(id);
    return copy != nullptr ? copy->GetId() : -1;
}

void Camera_RoomsRead()
{
    g_CameraManager.MarkSearchStart();
}

bool Camera_PerspectiveActive()
{
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    // With no active camera the answer is false.
    return camera != nullptr && camera->IsPerspective();
}
