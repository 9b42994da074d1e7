// The pad slot table, its pads and the two back ends (see Gamepad.h).
#include "platform/Gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/Header.h"
#include "console/Console.h"
#include "ds/DsMap.h"
#include "platform/GamepadMapping.h"
#include "platform/Window.h"

namespace {

// The pads these sizes build can change shape later: each CGamepad::Store call resizes the arrays
// to the counts it is given, so a pool pad starts with 128 buttons and then takes its controller's
// count.
constexpr int kStandardButtons = 16;
constexpr int kStandardAxes = 4;
constexpr int kPoolButtons = 128;
constexpr int kPoolAxes = 40;
constexpr int kSystemEventKind = 75;
// Standard pads are read only when the data file's option bit 2 allows it.
constexpr uint64_t kOptionReadPads = 1ull << 2;

// The pad is borrowed from s_pool and stays null when the pool had none left. During a rescan,
// instance -1 marks an entry whose device was listed again.
struct DirectInputDevice {
    HostJoystickInfo info;
    HostJoystickState last;
    CGamepad* pad = nullptr;
};

const HostGamepadApi* s_api = nullptr;
void (*s_post)(int32_t, int32_t) = nullptr;
bool s_xinputLoaded = false;
bool s_noDirectInput = false;

// Entries 0..3 own their pads. Later entries point at pads that s_pool owns, so deleting through
// both tables would free a pool pad twice.
std::vector<CGamepad*> s_slots;
CGamepad* s_pool[GAMEPAD_POOL_SIZE] = {};
std::vector<CGamepad*> s_freePool;         // back() is the top of the stack
std::vector<DirectInputDevice> s_devices;  // the most recently listed first

const HostGamepadApi* Api()
{
    // The SDL host is chosen on first use, so Gamepad_SetHost has to run before anything else here
    // for a different host to see the whole session.
    if (s_api == nullptr)
        s_api = HostGamepad_Sdl();
    return s_api;
}

int SlotOf(const CGamepad* pad)
{
    // The position in the table is the slot number reported in connection events; a pad outside
    // the table yields -1.
    for (size_t i = 0; i < s_slots.size(); ++i) {
        if (s_slots[i] == pad)
            return static_cast<int>(i);
    }
    return -1;
}

void PostConnection(bool discovered, int slot)
{
    // Leaves before the map is made, since without a poster nobody would receive its id.
    if (s_post == nullptr)
        return;
    const int32_t map =
        DsMap_CreateWithEntries(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost", "pad_index",
                                static_cast<double>(slot), nullptr);
    s_post(map, kSystemEventKind);
}

template <typename T>
void Resize(std::vector<T>& values, int count)
{
    values.resize(static_cast<size_t>(std::max(count, 0)), T());
}

float At(const std::vector<float>& values, int index)
{
    // A mapping record can name a button or axis the controller doesn't have; such an index reads
    // as 0 instead of running past the array.
    return index >= 0 && index < static_cast<int>(values.size()) ? values[index] : 0.0f;
}

bool PadsReadable()
{
    return s_xinputLoaded && (Header.gameOptionFlags & kOptionReadPads) != 0;
}

CGamepad* TakePoolPad()
{
    if (s_freePool.empty())
        return nullptr;
    CGamepad* pad = s_freePool.back();
    s_freePool.pop_back();
    return pad;
}

void GivePad(DirectInputDevice& device)
{
    // Handing over a pad neither connects it nor posts an event. That happens in PollDevice after
    // the first successful read. With the pool empty the device stays listed without a pad.
    device.pad = TakePoolPad();
    if (device.pad == nullptr)
        return;
    device.pad->AssignMapping(device.info.productGuid);
    const GamepadMapping* mapping = device.pad->Mapping();
    device.pad->SetDescription(mapping != nullptr ? mapping->name.c_str() : device.info.productName);
}

// The devices attached now, the last listed first; false when the listing
// fails.
bool Enumerate(std::vector<DirectInputDevice>* out)
{
    HostJoystickInfo found[32];
    const int count = Api()->joystickEnumerate(found, 32);
    if (count < 0)
        return false;
    // The output is cleared only once the listing has succeeded, so a failed call leaves the
    // caller's list intact.
    out->clear();
    for (int i = 0; i < count; ++i) {
        DirectInputDevice device;
        device.info = found[i];
        // Inserting at the front reverses the host's order: devices listed as 1, 2, 3 come out as
        // 3, 2, 1, and the last one is first to take a pad.
        out->insert(out->begin(), device);
    }
    return true;
}

void CreateSlotTable(int poolSlots)
{
    ReleaseConsole->Output("Attempting to set gamepadcount to %d\n", poolSlots + GAMEPAD_STANDARD_SLOTS);
    // A table made again replaces its own standard pads; pool pads live on.
    for (int i = 0; i < GAMEPAD_STANDARD_SLOTS && i < static_cast<int>(s_slots.size()); ++i)
        delete s_slots[i];
    s_slots.assign(static_cast<size_t>(poolSlots + GAMEPAD_STANDARD_SLOTS), nullptr);
    for (int i = 0; i < GAMEPAD_STANDARD_SLOTS; ++i)
        s_slots[i] = new CGamepad(kStandardButtons, kStandardAxes);
    // Pool slots follow s_pool's fixed order, whether or not a pad is in use. The first device
    // served takes s_pool[0] and so appears in slot 4. DirectInput_CreatePool must have run before
    // this, or these slots hold null.
    if (poolSlots > 0) {
        for (size_t i = 0; i < s_devices.size() && i < GAMEPAD_POOL_SIZE; ++i)
            GivePad(s_devices[i]);
        for (int i = 0; i < poolSlots; ++i)
            s_slots[GAMEPAD_STANDARD_SLOTS + i] = s_pool[i];
    }
    // The rescan comes after the table is filled because SetConnected posts the slot number it
    // finds there.
    if (PadsReadable())
        Gamepad_RescanXInput();
}

float Stick(int16_t value)
{
    // Full negative deflection gives exactly -1.0, while 32767 gives just under 1.0.
    return static_cast<float>(value) / 32768.0f;
}

void StorePadState(CGamepad* pad, const HostPadState& state)
{
    float buttons[kStandardButtons];
    for (int i = 0; i < kStandardButtons; ++i)
        buttons[i] = (state.buttons & (1u << i)) != 0 ? 1.0f : 0.0f;
    // The button word has no bits 10 and 11; those buttons carry the triggers.
    buttons[10] = static_cast<float>(state.leftTrigger) / 256.0f;
    // Triggers range over 0..255, so the highest value is 255/256, just under 1. A reading of 128
    // gives 0.5 and just meets the default threshold.
    buttons[11] = static_cast<float>(state.rightTrigger) / 256.0f;
    const float axes[kStandardAxes] = {Stick(state.thumbLX), Stick(state.thumbLY), Stick(state.thumbRX),
                                       Stick(state.thumbRY)};
    pad->Store(buttons, kStandardButtons, axes, kStandardAxes, nullptr, 0);
}

uint16_t MotorSpeed(float level)
{
    // The level must already lie in 0..1, which SetVibration ensures by clamping; a larger one
    // would not fit 16 bits. The fraction is cut off, so 0.5 becomes 32767.
    return static_cast<uint16_t>(level * 65535.0f);
}

int HatMask(uint32_t pov)
{
    static const int kMasks[8] = {1, 3, 2, 6, 4, 12, 8, 9};
    // A low word of 0xFFFF means the hat is centred.
    if ((pov & 0xFFFF) == 0xFFFF)
        return 0;
    // Adding half a sector (2250) centres each 45-degree sector on its direction: 0 gives index 0
    // and mask 1 (up), 4500 gives index 1 and mask 3 (up and right), and 33750 wraps round to
    // index 0 again.
    return kMasks[((pov + 2250) % 36000) / 4500];
}

// The raw values through the pad's mapping: the standard controls first,
// then every raw button and axis that no binding took.
void StoreMapped(CGamepad* pad, const GamepadMapping& mapping, const std::vector<float>& rawButtons,
                 const std::vector<float>& rawAxes, const std::vector<int>& rawHats)
{
    // Only a binding of the same kind marks a raw control as used. An axis bound to a button, or a
    // button bound to an axis, therefore still appears among the raw controls appended at the end.
    std::vector<bool> buttonUsed(rawButtons.size(), false), axisUsed(rawAxes.size(), false);
    auto hatHit = [&](const GamepadBinding& b) {
        return b.index >= 0 && b.index < static_cast<int>(rawHats.size()) && (rawHats[b.index] & b.hatMask) != 0 ? 1.0f
                                                                                                                 : 0.0f;
    };
    auto asButton = [&](const GamepadBinding& b) {
        switch (b.kind) {
        case GPB_AXIS:
            // Moves the axis range -1..1 onto 0..1, so a trigger that rests at -1 reads 0 and
            // reads 1 when fully pulled.
            return (At(rawAxes, b.index) + 1.0f) * 0.5f;
        case GPB_BUTTON:
            if (b.index >= 0 && b.index < static_cast<int>(rawButtons.size()))
                buttonUsed[b.index] = true;
            return At(rawButtons, b.index);
        case GPB_HAT:
            return hatHit(b);
        default:
            return 0.0f;
        }
    };
    auto asAxis = [&](const GamepadBinding& b) {
        switch (b.kind) {
        case GPB_AXIS:
            if (b.index >= 0 && b.index < static_cast<int>(rawAxes.size()))
                axisUsed[b.index] = true;
            return At(rawAxes, b.index);
        case GPB_BUTTON:
            return At(rawButtons, b.index);
        case GPB_HAT:
            return hatHit(b);
        default:
            return 0.0f;
        }
    };
    std::vector<float> buttons, axes;
    for (int c = GPC_A; c <= GPC_DPRIGHT; ++c)
        buttons.push_back(asButton(mapping.bindings[c]));
    buttons.push_back(asButton(mapping.bindings[GPC_BACK]));
    for (int c = GPC_LEFTX; c <= GPC_RIGHTY; ++c)
        axes.push_back(asAxis(mapping.bindings[c]));
    // Unclaimed raw buttons follow the 17 mapped ones in their original order. With 12 raw buttons
    // of which 10 are bound, the pad ends up with 19 buttons, the spare two at 17 and 18.
    for (size_t i = 0; i < rawButtons.size(); ++i) {
        if (!buttonUsed[i])
            buttons.push_back(rawButtons[i]);
    }
    for (size_t i = 0; i < rawAxes.size(); ++i) {
        if (!axisUsed[i])
            axes.push_back(rawAxes[i]);
    }
    pad->Store(buttons.data(), static_cast<int>(buttons.size()), axes.data(), static_cast<int>(axes.size()), nullptr,
               0);
}

void PollDevice(DirectInputDevice& device)
{
    HostJoystickState state;
    const uint32_t code = Api()->joystickRead(device.info.instance, &state);
    // A busy device is not a lost one: its pad stays connected and keeps the values of the last
    // successful read.
    if (code == HOST_JOYSTICK_BUSY)
        return;
    // Any other failure disconnects the pad but keeps it assigned to the device, so a later
    // successful read reconnects it in the same slot.
    if (code != HOST_JOYSTICK_OK) {
        device.last = HostJoystickState();
        if (device.pad != nullptr)
            device.pad->SetConnected(false);
        ReleaseConsole->Output("Lost device -> %s - %08x\n", device.info.instanceName, code);
        return;
    }
    device.last = state;
    CGamepad* pad = device.pad;
    if (pad == nullptr)
        return;
    // The counts come from the device, while the state arrays have fixed sizes. Clamping keeps the
    // loops below inside them.
    const int buttonCount = std::clamp(device.info.buttons, 0, HOST_JOYSTICK_BUTTONS);
    const int axisCount = std::clamp(device.info.axes, 0, HOST_JOYSTICK_AXES);
    const int hatCount = std::clamp(device.info.hats, 0, HOST_JOYSTICK_HATS);
    std::vector<float> buttons(buttonCount), axes(axisCount);
    std::vector<int> hats(hatCount);
    for (int i = 0; i < buttonCount; ++i)
        buttons[i] = state.buttons[i] != 0 ? 1.0f : 0.0f;
    // The low 16 bits are read as a signed number in thousandths: 500 becomes 0.5, and 0xFC18 is
    // -1000 and becomes -1.0.
    for (int i = 0; i < axisCount; ++i)
        axes[i] = static_cast<float>(static_cast<int16_t>(state.axes[i] & 0xFFFF)) / 1000.0f;
    for (int i = 0; i < hatCount; ++i)
        hats[i] = HatMask(state.povs[i]);
    if (pad->Mapping() != nullptr)
        StoreMapped(pad, *pad->Mapping(), buttons, axes, hats);
    else
        pad->Store(buttons.data(), buttonCount, axes.data(), axisCount, hats.data(), hatCount);
    // Connecting after the store means the pad already holds its first values when the discovered
    // event is posted.
    pad->SetConnected(true);
}

const char* SubtypeDescription(int subtype)
{
    switch (subtype) {
    case 1:
        return "XInput STANDARD GAMEPAD";
    case 2:
        return "XInput WHEEL";
    case 3:
        return "XInput ARCADE STICK";
    case 4:
        return "XInput FLIGHT STICK";
    case 5:
        return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11:
        return "XInput GUITAR";
    case 8:
        return "XInput DRUM KIT";
    case 19:
        return "XInput ARCADE PAD";
    default:
        return "XInput device";
    }
}

void ReleaseDevice(DirectInputDevice& device)
{
    Api()->joystickRelease(device.info.instance);
}

}  // namespace

CGamepad::CGamepad(int buttons, int axes)
{
    Resize(m_buttons, buttons);
    Resize(m_prevButtons, buttons);
    Resize(m_axes, axes);
    Resize(m_prevAxes, axes);
}

CGamepad::~CGamepad()
{
    RemoveMapping();
}

void CGamepad::Zero()
{
    for (std::vector<float>* values : {&m_buttons, &m_prevButtons, &m_axes, &m_prevAxes})
        std::fill(values->begin(), values->end(), 0.0f);
    std::fill(m_hats.begin(), m_hats.end(), 0);
    std::fill(m_prevHats.begin(), m_prevHats.end(), 0);
}

void CGamepad::SetConnected(bool connected)
{
    // An event is posted only when the state changes, so repeated calls with the same value stay
    // silent.
    if (connected != m_connected) {
        m_connected = connected;
        PostConnection(connected, SlotOf(this));
    }
    // The previous values are cleared along with the current ones, so a button held when the pad
    // was lost is not reported as released.
    if (!m_connected)
        Zero();
}

void CGamepad::SetDescription(const char* text)
{
    // The description field holds 511 characters.
    m_description.assign(text != nullptr ? text : "");
    if (m_description.size() > 511)
        m_description.resize(511);
}

double CGamepad::AxisAsButton(const std::vector<float>& axes, int index) const
{
    // The positive half is the default, so 0x1001 and 0x5001 both read the positive side of axis
    // 1. With 0x3001 and an axis at -0.7 the result is 0.7. Unlike AxisValue, this doesn't rescale
    // the part beyond the dead zone.
    int j = index & ~(GAMEPAD_OTHER_KIND | GAMEPAD_POSITIVE_HALF);
    if ((j & GAMEPAD_NEGATIVE_HALF) != 0) {
        const double v = At(axes, j & ~GAMEPAD_NEGATIVE_HALF);
        return v < -deadZone ? std::fabs(v) : 0.0;
    }
    const double v = At(axes, j);
    return v > deadZone ? v : 0.0;
}

bool CGamepad::ButtonDown(int index) const
{
    // Negative indices must go first: -1 has every bit set and would otherwise pass the flag test
    // below.
    if (index < 0)
        return false;
    if ((index & GAMEPAD_OTHER_KIND) != 0)
        return AxisAsButton(m_axes, index) >= threshold;
    return index < static_cast<int>(m_buttons.size()) && m_buttons[index] >= threshold;
}

bool CGamepad::ButtonPressed(int index) const
{
    if (index < 0)
        return false;
    if ((index & GAMEPAD_OTHER_KIND) != 0)
        return AxisAsButton(m_axes, index) >= threshold && AxisAsButton(m_prevAxes, index) < threshold;
    // The bounds check on the current array also covers the previous one, because the constructor
    // and Store keep both the same size. Both polls are compared with the threshold as it is now,
    // even if it changed in between.
    return index < static_cast<int>(m_buttons.size()) && m_buttons[index] >= threshold &&
           m_prevButtons[index] < threshold;
}

bool CGamepad::ButtonReleased(int index) const
{
    if (index < 0)
        return false;
    if ((index & GAMEPAD_OTHER_KIND) != 0)
        return AxisAsButton(m_axes, index) < threshold && AxisAsButton(m_prevAxes, index) >= threshold;
    return index < static_cast<int>(m_buttons.size()) && m_buttons[index] < threshold &&
           m_prevButtons[index] >= threshold;
}

double CGamepad::ButtonValue(int index) const
{
    if (index < 0)
        return 0.0;
    if ((index & GAMEPAD_OTHER_KIND) != 0)
        return AxisAsButton(m_axes, index);
    return At(m_buttons, index);
}

double CGamepad::AxisValue(int index) const
{
    if (index < 0)
        return 0.0;
    if ((index & GAMEPAD_OTHER_KIND) != 0)
        return At(m_buttons, index & ~GAMEPAD_OTHER_KIND);
    const double sign = (index & GAMEPAD_INVERTED) != 0 ? -1.0 : 1.0;
    // The inversion flag has to go before the bounds check, or each inverted index would look out
    // of range.
    index &= ~GAMEPAD_INVERTED;
    if (index >= static_cast<int>(m_axes.size()))
        return 0.0;
    const double v = m_axes[index];
    const double d = deadZone;
    if (d <= 0.0)
        return sign * v;
    if (std::fabs(v) < d)
        return 0.0;
    const double direction = v >= 0.0 ? 1.0 : -1.0;
    // A dead zone of 1 leaves no range to rescale and would divide by zero, so an axis that
    // reaches it reads as full deflection.
    if (d >= 1.0)
        return sign * direction;
    // Rescales what lies beyond the dead zone so the value starts at 0 at its edge and still
    // reaches 1. With a dead zone of 0.2, an axis at -0.6 gives (0.6 - 0.2) / 0.8 = 0.5, returned
    // as -0.5.
    return sign * (std::fabs(v) - d) / (1.0 - d) * direction;
}

int CGamepad::AxisCount() const
{
    // The arrays keep their size after a disconnect, so the count is hidden here instead.
    return m_connected ? static_cast<int>(m_axes.size()) : 0;
}

int CGamepad::ButtonCount() const
{
    return m_connected ? static_cast<int>(m_buttons.size()) : 0;
}

int CGamepad::HatCount() const
{
    return m_connected ? static_cast<int>(m_hats.size()) : 0;
}

int CGamepad::HatValue(int hat) const
{
    return hat >= 0 && hat < static_cast<int>(m_hats.size()) ? m_hats[hat] : 0;
}

void CGamepad::SetVibration(float left, float right)
{
    // The levels are only stored here; Gamepad_Poll sends them to the connected standard pads.
    m_leftMotor = std::clamp(left, 0.0f, 1.0f);
    m_rightMotor = std::clamp(right, 0.0f, 1.0f);
}

void CGamepad::AssignMapping(const uint8_t guid[16])
{
    RemoveMapping();
    char text[33];
    // Each write puts two digits and a terminator, and the next write covers that terminator; the
    // last one lands in text[32].
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", guid[i]);
    m_guid = text;
    // The const is cast away because the member also holds records the pad owns. RemoveMapping
    // leaves database records alone, so the found record is never deleted through this pointer.
    m_mapping = const_cast<GamepadMapping*>(GamepadMapping_Find(guid));
}

void CGamepad::SetTestMapping(const char* line)
{
    RemoveMapping();
    m_mapping = GamepadMapping_ParseLine(line);
}

void CGamepad::RemoveMapping()
{
    // The inDatabase flag decides ownership: a record from SetTestMapping belongs to this pad and
    // is deleted, while a database record is merely let go. The GUID text stays.
    if (m_mapping != nullptr && !m_mapping->inDatabase)
        GamepadMapping_Delete(m_mapping);
    m_mapping = nullptr;
}

void CGamepad::Store(const float* buttons, int buttonCount, const float* axes, int axisCount, const int* hats,
                     int hatCount)
{
    Resize(m_buttons, buttonCount);
    Resize(m_prevButtons, buttonCount);
    Resize(m_axes, axisCount);
    Resize(m_prevAxes, axisCount);
    // The old values must be saved before the copies below overwrite them. A button going 0, 1, 1
    // over three polls is pressed only at the second, where the previous value is 0. Entries added
    // by growing start at 0.
    m_prevButtons = m_buttons;
    m_prevAxes = m_axes;
    std::copy(buttons, buttons + m_buttons.size(), m_buttons.begin());
    std::copy(axes, axes + m_axes.size(), m_axes.begin());
    if (hats != nullptr) {
        Resize(m_hats, hatCount);
        Resize(m_prevHats, hatCount);
        m_prevHats = m_hats;
        std::copy(hats, hats + m_hats.size(), m_hats.begin());
    }
}

void Gamepad_SetHost(const HostGamepadApi* api)
{
    s_api = api;
}

void Gamepad_SetEventPoster(void (*post)(int32_t mapId, int32_t kind))
{
    s_post = post;
}

bool Gamepad_LoadXInput()
{
    s_xinputLoaded = Api()->padLoad();
    return s_xinputLoaded;
}

bool Gamepad_XInputLoaded()
{
    return s_xinputLoaded;
}

void DirectInput_CreatePool()
{
    // Rebuilding the free list offers every pad again, so this belongs before any device holds
    // one. Pads that already exist are reused.
    s_freePool.clear();
    for (int i = 0; i < GAMEPAD_POOL_SIZE; ++i) {
        if (s_pool[i] == nullptr)
            s_pool[i] = new CGamepad(kPoolButtons, kPoolAxes);
    }
    // Pushed in reverse so that s_pool[0] is on top and is handed out first.
    for (int i = GAMEPAD_POOL_SIZE - 1; i >= 0; --i)
        s_freePool.push_back(s_pool[i]);
}

void Gamepad_Init(bool noDirectInput)
{
    s_noDirectInput = noDirectInput;
    if (noDirectInput) {
        CreateSlotTable(0);
        return;
    }
    // If the interface starts but the listing fails, no slot table is made. If it doesn't start,
    // the table is still built with all its slots.
    if (Api()->joystickStart() && !Enumerate(&s_devices))
        return;
    CreateSlotTable(GAMEPAD_POOL_SIZE);
}

void Gamepad_Poll()
{
    if (!s_noDirectInput) {
        for (DirectInputDevice& device : s_devices)
            PollDevice(device);
    }
    // Without focus the standard pads are not read, so they keep their last values, and no motor
    // levels are sent. Generic controllers were already polled above.
    if (!PadsReadable() || !Window_HasFocus())
        return;
    for (int user = 0; user < GAMEPAD_STANDARD_SLOTS && user < static_cast<int>(s_slots.size()); ++user) {
        CGamepad* pad = s_slots[user];
        // A disconnected standard slot is not asked again here; Gamepad_RescanXInput is what
        // reconnects it.
        if (!pad->IsConnected())
            continue;
        HostPadState state;
        if (!Api()->padGetState(user, &state)) {
            pad->SetDescription("");
            pad->SetConnected(false);
            continue;
        }
        StorePadState(pad, state);
        Api()->padSetState(user, MotorSpeed(pad->LeftMotor()), MotorSpeed(pad->RightMotor()));
    }
}

void Gamepad_OnDeviceChange()
{
    Gamepad_RescanXInput();
    // An empty slot table means Gamepad_Init has not built one or shutdown has cleared it, so
    // there are no slots for new controllers.
    if (!s_noDirectInput && !s_slots.empty())
        DirectInput_Rescan();
}

void Gamepad_RescanXInput()
{
    if (!PadsReadable())
        return;
    for (int user = 0; user < GAMEPAD_STANDARD_SLOTS && user < static_cast<int>(s_slots.size()); ++user) {
        CGamepad* pad = s_slots[user];
        HostPadState state;
        if (!Api()->padGetState(user, &state)) {
            if (pad->IsConnected())
                pad->SetDescription("");
            pad->SetConnected(false);
        } else if (!pad->IsConnected()) {
            // Only the connection is recorded here; the first values arrive with the next
            // Gamepad_Poll.
            pad->SetConnected(true);
            int subtype = 0;
            if (Api()->padGetCapabilities(user, &subtype))
                pad->SetDescription(SubtypeDescription(subtype));
        }
    }
}

void DirectInput_Rescan()
{
    std::vector<DirectInputDevice> found;
    if (!Enumerate(&found))
        return;
    for (DirectInputDevice& device : found) {
        auto old = std::find_if(s_devices.begin(), s_devices.end(),
                                [&](const DirectInputDevice& d) { return d.info.instance == device.info.instance; });
        if (old != s_devices.end()) {
            // Copying the old entry carries its pad over, so a controller that stays attached
            // keeps its slot. The copy must come before the old entry is marked, or the new one
            // would carry -1 too.
            device = *old;
            old->info.instance = -1;  // found again: not released below
        } else {
            GivePad(device);
        }
    }
    for (DirectInputDevice& gone : s_devices) {
        if (gone.info.instance == -1)
            continue;
        if (gone.pad != nullptr) {
            // Posts the lost event unless a failed read already did. The pad then goes on top of
            // the free stack, so the next new controller takes over this slot.
            gone.pad->SetConnected(false);
            gone.pad->SetDescription("");
            s_freePool.push_back(gone.pad);
        }
        ReleaseDevice(gone);
    }
    s_devices = std::move(found);
}

void Gamepad_PostDiscoveredEvents()
{
    // Repeats the discovered event for pads that are already connected, such as those found before
    // a poster was installed. Nothing is remembered, so each call posts them again.
    for (size_t i = 0; i < s_slots.size(); ++i) {
        if (s_slots[i] != nullptr && s_slots[i]->IsConnected())
            PostConnection(true, static_cast<int>(i));
    }
}

void Gamepad_Shutdown()
{
    for (int i = 0; i < GAMEPAD_STANDARD_SLOTS && i < static_cast<int>(s_slots.size()); ++i)
        delete s_slots[i];
    s_slots.clear();
    // Pool pads are deleted through s_pool, not through the slot table, which only points at them.
    // Resetting the pointers lets DirectInput_CreatePool build new ones.
    for (CGamepad*& pad : s_pool) {
        delete pad;
        pad = nullptr;
    }
    s_freePool.clear();
    for (DirectInputDevice& device : s_devices)
        ReleaseDevice(device);
    s_devices.clear();
    // Tests s_api directly, because Api() would choose the SDL host just to shut it down. The
    // devices are released first, while the host is still running.
    if (s_api != nullptr)
        s_api->shutdown();
    s_xinputLoaded = false;
}

int Gamepad_SlotCount()
{
    return static_cast<int>(s_slots.size());
}

CGamepad* Gamepad_Slot(int slot)
{
    // A slot inside the table can also be null if the pool was never created, so callers have to
    // check the result either way.
    return slot >= 0 && slot < static_cast<int>(s_slots.size()) ? s_slots[slot] : nullptr;
}
