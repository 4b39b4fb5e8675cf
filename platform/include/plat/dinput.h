// DirectInput 8: the system keyboard and the system mouse, fed by the window layer's input
// events (SDL or injected by tests).
//
// The keyboard is sampled: GetDeviceState copies a 256-byte state indexed by DIK code (bit
// 0x80 while the key is down) as the events left it. Keys without a code are ignored.
// The mouse is buffered: every relative motion, wheel step and button change becomes one
// DIDEVICEOBJECTDATA record (time stamp from the layer clock, rising sequence number) in a
// buffer of DIPROP_BUFFERSIZE records; on overflow the oldest records drop and the next read
// answers DI_BUFFEROVERFLOW. Records made while the mouse is not acquired are dropped.
//
// With DISCL_FOREGROUND, Acquire succeeds only while the window is in the foreground
// (DIERR_OTHERAPPHASPRIO otherwise). Losing the foreground unacquires the device: the next
// read answers DIERR_INPUTLOST, later reads DIERR_NOTACQUIRED, until Acquire succeeds.
//
// Fault points: "DirectInput8Create", "IDirectInput8::CreateDevice",
// "IDirectInputDevice8::SetDataFormat", "IDirectInputDevice8::SetCooperativeLevel",
// "IDirectInputDevice8::SetProperty", "IDirectInputDevice8::GetDeviceState",
// "IDirectInputDevice8::GetDeviceData".
//
// Values of GUIDs, vtable order and error codes not listed by the game are ours.
#pragma once

#include "plat/win.h"

#include <cstddef>
#include <cstdint>

inline constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// Interfaces and devices (values ours).
inline constexpr GUID IID_IDirectInput8W = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x20, 0, 0, 0, 0, 0, 0x01}};
inline constexpr GUID IID_IDirectInputDevice8W = {
    0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x20, 0, 0, 0, 0, 0, 0x02}};
inline constexpr GUID GUID_SysKeyboard = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x21, 0, 0, 0, 0, 0, 0x01}};
inline constexpr GUID GUID_SysMouse = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x21, 0, 0, 0, 0, 0, 0x02}};
inline constexpr GUID DIPROP_BUFFERSIZE = {0xB7C30002, 0x6B1D, 0x4A5E, {0x9A, 0x22, 0, 0, 0, 0, 0, 0x01}};

// Results.
inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT DI_NOEFFECT = 1;
inline constexpr HRESULT DI_BUFFEROVERFLOW = 1;
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
inline constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);

// Cooperative levels.
inline constexpr DWORD DISCL_EXCLUSIVE = 0x1;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
inline constexpr DWORD DISCL_FOREGROUND = 0x4;
inline constexpr DWORD DISCL_BACKGROUND = 0x8;
inline constexpr DWORD DISCL_NOWINKEY = 0x10;

// Data formats: the keyboard's 256 key bytes and the mouse's DIMOUSESTATE.
struct DIOBJECTDATAFORMAT;
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;

struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16, "DIMOUSESTATE is 16 bytes");

// Properties.
struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
static_assert(sizeof(DIPROPHEADER) == 16, "DIPROPHEADER is 16 bytes");
static_assert(sizeof(DIPROPDWORD) == 20, "DIPROPDWORD is 20 bytes");
inline constexpr DWORD DIPH_DEVICE = 0;

// Buffered data.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
    uintptr_t uAppData;
};
inline constexpr DWORD DIGDD_PEEK = 0x1;

// Offsets of the mouse's objects in DIMOUSESTATE (record offsets of buffered data).
inline constexpr DWORD DIMOFS_X = 0;
inline constexpr DWORD DIMOFS_Y = 4;
inline constexpr DWORD DIMOFS_Z = 8;
inline constexpr DWORD DIMOFS_BUTTON0 = 12;
inline constexpr DWORD DIMOFS_BUTTON1 = 13;
inline constexpr DWORD DIMOFS_BUTTON2 = 14;
inline constexpr DWORD DIMOFS_BUTTON3 = 15;
inline constexpr DWORD DIMOFS_BUTTON4 = 16;
inline constexpr DWORD DIMOFS_BUTTON5 = 17;
inline constexpr DWORD DIMOFS_BUTTON6 = 18;
inline constexpr DWORD DIMOFS_BUTTON7 = 19;

// Key codes the game names (the set-1 scan code, plus 0x80 for extended keys).
inline constexpr int DIK_ESCAPE = 1;
inline constexpr int DIK_RETURN = 28;
inline constexpr int DIK_NUMPADENTER = 156;
inline constexpr int DIK_UP = 200;
inline constexpr int DIK_LEFT = 203;
inline constexpr int DIK_RIGHT = 205;
inline constexpr int DIK_DOWN = 208;
inline constexpr int DIK_DELETE = 211;

struct IDirectInputDevice8W : IUnknown {
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // The keyboard: 256 bytes; the mouse: a DIMOUSESTATE with the motion since the last call.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    // Takes up to *count records (none copied when data is null) and stores how many it took;
    // DIGDD_PEEK leaves them in the buffer. Mouse only.
    virtual HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;
};

struct IDirectInput8W : IUnknown {
    // GUID_SysKeyboard or GUID_SysMouse; DIERR_DEVICENOTREG for anything else.
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8W** created, IUnknown* outer) = 0;
};

using LPDIRECTINPUT8W = IDirectInput8W*;
using LPDIRECTINPUTDEVICE8W = IDirectInputDevice8W*;

// version must be 0x0800 and riid IID_IDirectInput8W.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** object, IUnknown* outer);
