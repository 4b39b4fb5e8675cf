// DirectInput 8 over the window layer's input events.
#include "plat/dinput.h"
#include "plat/testing/dinput.h"

#include "base/Clock.h"
#include "base/Faults.h"
#include "win/KeyTable.h"
#include "win/WindowModel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), 0, 0, sizeof(DIMOUSESTATE), 0, nullptr};

namespace plat::input {

namespace {

std::atomic<int> liveCount{0};
std::atomic<DWORD> nextSequence{1};

bool fault(const char* name, HRESULT& result) {
    int64_t code = 0;
    if (!plat::base::takeFault(name, code))
        return false;
    result = static_cast<HRESULT>(code);
    return true;
}

enum class DeviceKind { Keyboard, Mouse };

// Device state shared with the input observer; the observer may outlive the device object
// for one delivery, so it holds the state by shared pointer.
struct DeviceState {
    std::mutex lock;
    DeviceKind kind = DeviceKind::Keyboard;
    bool formatSet = false;
    bool foregroundLevel = false;
    HWND window = nullptr;
    bool acquired = false;
    bool lost = false; // unacquired by a foreground loss, not yet reported
    // Keyboard: DIK-indexed key bytes, kept whether acquired or not.
    uint8_t keys[256] = {};
    // Keys that went down since the last read: a key released again before that read still
    // reads down once, so a tap shorter than a frame is not lost.
    bool taps[256] = {};
    // Mouse: buffered records, and the motion for GetDeviceState.
    std::deque<DIDEVICEOBJECTDATA> records;
    size_t capacity = 0;
    bool overflow = false;
    LONG moveX = 0, moveY = 0, moveZ = 0;
    BYTE buttons[4] = {};

    void loseLocked() {
        acquired = false;
        lost = true;
        dropRecordsLocked();
    }
    void dropRecordsLocked() {
        std::fill(std::begin(taps), std::end(taps), false);
        records.clear();
        overflow = false;
        moveX = moveY = moveZ = 0;
    }
    void pushLocked(DWORD offset, DWORD data, uint64_t timeNs) {
        if (!acquired || capacity == 0)
            return;
        DIDEVICEOBJECTDATA record{};
        record.dwOfs = offset;
        record.dwData = data;
        record.dwTimeStamp = static_cast<DWORD>(timeNs / 1000000u);
        record.dwSequence = nextSequence.fetch_add(1, std::memory_order_relaxed);
        while (records.size() >= capacity) {
            records.pop_front();
            overflow = true;
        }
        records.push_back(record);
    }
};

// Mouse buttons of the window layer (1 left, 2 middle, 3 right, 4 X1) -> device button.
int deviceButton(int button) {
    switch (button) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return -1;
    }
}

void observe(DeviceState& state, const plat::win::InputEvent& event) {
    using Kind = plat::win::InputEvent::Kind;
    std::lock_guard<std::mutex> lock(state.lock);
    if (event.kind == Kind::FocusLost) {
        if (state.acquired && state.foregroundLevel)
            state.loseLocked();
        return;
    }
    if (state.kind == DeviceKind::Keyboard) {
        if (event.kind != Kind::Key)
            return;
        if (const plat::win::KeyInfo* key = plat::win::keyBySdlScancode(event.scancode)) {
            const UINT dik = key->dik() & 0xFF;
            state.keys[dik] = event.down ? 0x80 : 0;
            if (event.down && state.acquired)
                state.taps[dik] = true;
        }
        return;
    }
    switch (event.kind) {
    case Kind::MouseMove:
        if (event.xrel)
            state.pushLocked(DIMOFS_X, static_cast<DWORD>(event.xrel), event.timeNs);
        if (event.yrel)
            state.pushLocked(DIMOFS_Y, static_cast<DWORD>(event.yrel), event.timeNs);
        if (state.acquired) {
            state.moveX += event.xrel;
            state.moveY += event.yrel;
        }
        break;
    case Kind::Wheel:
        if (event.wheel)
            state.pushLocked(DIMOFS_Z, static_cast<DWORD>(event.wheel * 120), event.timeNs);
        if (state.acquired)
            state.moveZ += event.wheel * 120;
        break;
    case Kind::MouseButton: {
        const int button = deviceButton(event.button);
        if (button < 0)
            break;
        state.buttons[button] = event.down ? 0x80 : 0;
        state.pushLocked(DIMOFS_BUTTON0 + static_cast<DWORD>(button), event.down ? 0x80 : 0, event.timeNs);
        break;
    }
    default:
        break;
    }
}

// The reference counting and interface query of the two objects; each counts as live.
template <class Iface, const GUID& ownIid> class CountedObject : public Iface {
public:
    CountedObject() { ++liveCount; }
    ~CountedObject() override { --liveCount; }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == ownIid) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

class Device final : public CountedObject<IDirectInputDevice8W, IID_IDirectInputDevice8W> {
public:
    explicit Device(DeviceKind kind) : state_(std::make_shared<DeviceState>()) {
        state_->kind = kind;
        std::weak_ptr<DeviceState> weak = state_;
        observer_ = plat::win::addInputObserver([weak](const plat::win::InputEvent& event) {
            if (auto state = weak.lock())
                observe(*state, event);
        });
    }
    ~Device() override { plat::win::removeInputObserver(observer_); }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (!format)
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(state_->lock);
        if (state_->acquired)
            return DIERR_ACQUIRED;
        HRESULT result = DI_OK;
        if (fault("IDirectInputDevice8::SetDataFormat", result))
            return result;
        const DWORD wanted = state_->kind == DeviceKind::Keyboard ? 256u : DWORD(sizeof(DIMOUSESTATE));
        if (format->dwDataSize != wanted)
            return DIERR_INVALIDPARAM;
        state_->formatSet = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        const DWORD exclusive = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD ground = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        if ((exclusive != DISCL_EXCLUSIVE && exclusive != DISCL_NONEXCLUSIVE) ||
            (ground != DISCL_FOREGROUND && ground != DISCL_BACKGROUND))
            return DIERR_INVALIDPARAM;
        if (ground == DISCL_FOREGROUND && !IsWindow(window))
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(state_->lock);
        if (state_->acquired)
            return DIERR_ACQUIRED;
        HRESULT result = DI_OK;
        if (fault("IDirectInputDevice8::SetCooperativeLevel", result))
            return result;
        state_->window = window;
        state_->foregroundLevel = ground == DISCL_FOREGROUND;
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
        if (!header)
            return DIERR_INVALIDPARAM;
        if (property != DIPROP_BUFFERSIZE)
            return DIERR_UNSUPPORTED;
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
            header->dwHow != DIPH_DEVICE || header->dwObj != 0)
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(state_->lock);
        if (state_->acquired)
            return DIERR_ACQUIRED;
        HRESULT result = DI_OK;
        if (fault("IDirectInputDevice8::SetProperty", result))
            return result;
        state_->capacity = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        while (state_->records.size() > state_->capacity)
            state_->records.pop_front();
        return DI_OK;
    }

    HRESULT Acquire() override {
        const bool front = inForeground();
        std::lock_guard<std::mutex> lock(state_->lock);
        if (!state_->formatSet)
            return DIERR_INVALIDPARAM;
        if (state_->acquired && state_->foregroundLevel && !front)
            state_->loseLocked();
        if (state_->foregroundLevel && !front)
            return DIERR_OTHERAPPHASPRIO;
        if (state_->acquired)
            return S_FALSE;
        state_->acquired = true;
        state_->lost = false;
        state_->dropRecordsLocked();
        return DI_OK;
    }

    HRESULT Unacquire() override {
        std::lock_guard<std::mutex> lock(state_->lock);
        state_->lost = false;
        if (!state_->acquired)
            return DI_NOEFFECT;
        state_->acquired = false;
        state_->dropRecordsLocked();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!data)
            return DIERR_INVALIDPARAM;
        const bool front = inForeground();
        std::lock_guard<std::mutex> lock(state_->lock);
        HRESULT result = DI_OK;
        if (!readable(front, result))
            return result;
        if (fault("IDirectInputDevice8::GetDeviceState", result))
            return result;
        if (state_->kind == DeviceKind::Keyboard) {
            if (size != sizeof state_->keys)
                return DIERR_INVALIDPARAM;
            auto* out = static_cast<uint8_t*>(data);
            for (size_t code = 0; code < sizeof state_->keys; ++code)
                out[code] = state_->taps[code] ? 0x80 : state_->keys[code];
            std::fill(std::begin(state_->taps), std::end(state_->taps), false);
            return DI_OK;
        }
        if (size != sizeof(DIMOUSESTATE))
            return DIERR_INVALIDPARAM;
        DIMOUSESTATE mouse{state_->moveX, state_->moveY, state_->moveZ, {}};
        std::memcpy(mouse.rgbButtons, state_->buttons, sizeof mouse.rgbButtons);
        std::memcpy(data, &mouse, sizeof mouse);
        state_->moveX = state_->moveY = state_->moveZ = 0;
        return DI_OK;
    }

    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override {
        if (!count || objectSize != sizeof(DIDEVICEOBJECTDATA))
            return DIERR_INVALIDPARAM;
        const bool front = inForeground();
        std::lock_guard<std::mutex> lock(state_->lock);
        HRESULT result = DI_OK;
        if (!readable(front, result))
            return result;
        if (fault("IDirectInputDevice8::GetDeviceData", result))
            return result;
        if (state_->kind == DeviceKind::Keyboard)
            return DIERR_UNSUPPORTED; // the keyboard is sampled, not buffered
        if (state_->capacity == 0)
            return DIERR_NOTBUFFERED;
        auto& records = state_->records;
        const size_t taken = std::min<size_t>(*count, records.size());
        if (data)
            std::copy(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(taken), data);
        *count = static_cast<DWORD>(taken);
        if (flags & DIGDD_PEEK)
            return state_->overflow ? DI_BUFFEROVERFLOW : DI_OK;
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(taken));
        result = state_->overflow ? DI_BUFFEROVERFLOW : DI_OK;
        state_->overflow = false;
        return result;
    }

private:
    // Whether the device's window is in the foreground (always true for background devices).
    // Asked outside the state lock: the window layer is not called while holding it.
    bool inForeground() {
        HWND window;
        bool foregroundLevel;
        {
            std::lock_guard<std::mutex> lock(state_->lock);
            window = state_->window;
            foregroundLevel = state_->foregroundLevel;
        }
        return !foregroundLevel || GetForegroundWindow() == window;
    }

    // An acquired device whose window went to the back is lost now; a lost device reports
    // DIERR_INPUTLOST once, then DIERR_NOTACQUIRED.
    bool readable(bool front, HRESULT& result) {
        if (state_->acquired && state_->foregroundLevel && !front)
            state_->loseLocked();
        if (state_->acquired)
            return true;
        result = state_->lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
        state_->lost = false;
        return false;
    }

    std::shared_ptr<DeviceState> state_;
    int observer_ = 0;
};

class DirectInput final : public CountedObject<IDirectInput8W, IID_IDirectInput8W> {
public:
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice8W** created, IUnknown* outer) override {
        if (!created)
            return DIERR_INVALIDPARAM;
        *created = nullptr;
        if (outer)
            return DIERR_INVALIDPARAM;
        HRESULT result = DI_OK;
        if (fault("IDirectInput8::CreateDevice", result))
            return result;
        if (device == GUID_SysKeyboard)
            *created = new Device(DeviceKind::Keyboard);
        else if (device == GUID_SysMouse)
            *created = new Device(DeviceKind::Mouse);
        else
            return DIERR_DEVICENOTREG;
        return DI_OK;
    }
};

} // namespace

} // namespace plat::input

namespace plat::testing::input {

int liveObjects() {
    return plat::input::liveCount.load();
}

} // namespace plat::testing::input

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID riid, void** object, IUnknown* outer) {
    if (!object)
        return DIERR_INVALIDPARAM;
    *object = nullptr;
    HRESULT result = DI_OK;
    if (plat::input::fault("DirectInput8Create", result))
        return result;
    if (outer)
        return DIERR_INVALIDPARAM;
    if (version != DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (riid != IID_IDirectInput8W)
        return E_NOINTERFACE;
    *object = static_cast<IDirectInput8W*>(new plat::input::DirectInput());
    return DI_OK;
}
