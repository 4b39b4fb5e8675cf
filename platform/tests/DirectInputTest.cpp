// DirectInput over the window layer's input events: DIK-indexed keyboard sampling, the
// buffered mouse with its overflow rule, foreground acquisition and its loss, fault points.
#include <plat/dinput.h>
#include <plat/testing/clock.h>
#include <plat/testing/dinput.h>
#include <plat/testing/faults.h>
#include <plat/testing/window.h>
#include <plat/win.h>

#include "platform/win/KeyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw = plat::testing::win;

namespace {

void pump() {
    tw::pumpMessages();
}

class DirectInput : public ::testing::Test {
protected:
    void SetUp() override {
        window = tw::createPlainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(GetForegroundWindow(), window);
    }
    void TearDown() override {
        if (keyboard)
            keyboard->Release();
        if (mouse)
            mouse->Release();
        if (input)
            input->Release();
        if (window && IsWindow(window))
            DestroyWindow(window);
        pump();
        plat::testing::clearFaults();
        EXPECT_EQ(plat::testing::input::liveObjects(), 0);
    }

    // The devices as the game sets them up: foreground, non-exclusive, a mouse buffer of 64.
    void openDevices(DWORD bufferSize = 64) {
        ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8W, reinterpret_cast<void**>(&input),
                                     nullptr),
                  DI_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
        ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        ASSERT_EQ(keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
        ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
        ASSERT_EQ(mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        DIPROPDWORD property{};
        property.diph.dwSize = 20;
        property.diph.dwHeaderSize = 16;
        property.diph.dwHow = DIPH_DEVICE;
        property.dwData = bufferSize;
        ASSERT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);
        ASSERT_EQ(keyboard->Acquire(), DI_OK);
        ASSERT_EQ(mouse->Acquire(), DI_OK);
    }

    std::vector<uint8_t> keys(HRESULT expected = DI_OK) {
        std::vector<uint8_t> state(256, 0xEE);
        EXPECT_EQ(keyboard->GetDeviceState(256, state.data()), expected);
        return state;
    }

    // One record per call, as the game reads them.
    HRESULT readOne(DIDEVICEOBJECTDATA& record, DWORD& count) {
        record = {};
        count = 1;
        return mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), &record, &count, 0);
    }

    std::vector<DIDEVICEOBJECTDATA> drain() {
        std::vector<DIDEVICEOBJECTDATA> records;
        for (int guard = 0; guard < 1000; ++guard) {
            DIDEVICEOBJECTDATA record;
            DWORD count;
            const HRESULT result = readOne(record, count);
            EXPECT_EQ(result, DI_OK);
            if (result != DI_OK || count == 0)
                break;
            records.push_back(record);
        }
        return records;
    }

    HWND window = nullptr;
    IDirectInput8W* input = nullptr;
    IDirectInputDevice8W* keyboard = nullptr;
    IDirectInputDevice8W* mouse = nullptr;
};

TEST_F(DirectInput, EveryKeyOfTheKeyTableSetsAndClearsItsDikByte) {
    openDevices();
    for (const plat::win::KeyInfo& key : plat::win::keyTable()) {
        const UINT dik = key.dik();
        tw::injectKey(key.sdlScancode, true);
        std::vector<uint8_t> down = keys();
        for (UINT code = 0; code < 256; ++code)
            ASSERT_EQ(down[code], code == dik ? 0x80 : 0) << "SDL " << key.sdlScancode << ", byte " << code;
        tw::injectKey(key.sdlScancode, false);
        pump();
        ASSERT_EQ(keys(), std::vector<uint8_t>(256, 0)) << "SDL " << key.sdlScancode;
    }
    // Keys without a code leave the state alone.
    tw::injectKey(tw::keyScancode("Mute"), true);
    EXPECT_EQ(keys(), std::vector<uint8_t>(256, 0));
}

TEST_F(DirectInput, KeyboardIsSampledNotBufferedAndKeepsATapForOneRead) {
    openDevices();
    const int a = tw::keyScancode("A"), up = tw::keyScancode("Up"), enter = tw::keyScancode("Keypad Enter");

    tw::injectKey(a, true);
    tw::injectKey(up, true);
    EXPECT_EQ(keys()[30], 0x80);
    std::vector<uint8_t> held = keys(); // still down at the next read: held
    EXPECT_EQ(held[30], 0x80);
    EXPECT_EQ(held[DIK_UP], 0x80);

    tw::injectKey(a, false);
    std::vector<uint8_t> released = keys();
    EXPECT_EQ(released[30], 0);
    EXPECT_EQ(released[DIK_UP], 0x80);

    // Down and up between two reads (a tap shorter than a frame) reads down once, then up;
    // the held keys beside it keep their state.
    tw::injectKey(enter, true);
    tw::injectKey(enter, false);
    std::vector<uint8_t> tapped = keys();
    EXPECT_EQ(tapped[DIK_NUMPADENTER], 0x80);
    EXPECT_EQ(tapped[30], 0);
    EXPECT_EQ(tapped[DIK_UP], 0x80);
    EXPECT_EQ(keys()[DIK_NUMPADENTER], 0);
    // A tap while the device is not acquired is not kept for the next read.
    ASSERT_EQ(keyboard->Unacquire(), DI_OK);
    tw::injectKey(enter, true);
    tw::injectKey(enter, false);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keys()[DIK_NUMPADENTER], 0);

    // A repeat keeps the key down.
    tw::injectKey(up, true, true);
    EXPECT_EQ(keys()[DIK_UP], 0x80);
    tw::injectKey(up, false);
    EXPECT_EQ(keys()[DIK_UP], 0);
    pump();
}

TEST_F(DirectInput, MouseEventsBecomeRecordsInOrder) {
    plat::testing::ManualClock clock(5000);
    openDevices();
    struct Expected {
        DWORD offset;
        DWORD data;
    };
    tw::injectMouseMove(10, 10, 5, -3);
    tw::injectMouseMove(12, 10, 2, 0);
    clock.advance(7);
    tw::injectWheel(1);
    tw::injectWheel(-2);
    tw::injectMouseButton(1, true);
    tw::injectMouseButton(3, true);
    tw::injectMouseButton(2, true);
    tw::injectMouseButton(4, true);
    tw::injectMouseButton(5, true); // X2 is not part of the four-button format
    tw::injectMouseButton(1, false);
    tw::injectMouseButton(4, false);
    const std::vector<Expected> expected = {
        {DIMOFS_X, 5},
        {DIMOFS_Y, static_cast<DWORD>(-3)},
        {DIMOFS_X, 2},
        {DIMOFS_Z, 120},
        {DIMOFS_Z, static_cast<DWORD>(-240)},
        {DIMOFS_BUTTON0, 0x80},
        {DIMOFS_BUTTON1, 0x80},
        {DIMOFS_BUTTON2, 0x80},
        {DIMOFS_BUTTON3, 0x80},
        {DIMOFS_BUTTON0, 0},
        {DIMOFS_BUTTON3, 0},
    };
    const std::vector<DIDEVICEOBJECTDATA> records = drain();
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].dwOfs, expected[i].offset) << i;
        EXPECT_EQ(records[i].dwData, expected[i].data) << i;
        EXPECT_EQ(records[i].dwTimeStamp, i < 3 ? 5000u : 5007u) << i;
        if (i > 0) {
            EXPECT_GT(records[i].dwSequence, records[i - 1].dwSequence) << i;
        }
    }

    // The state form, apart from the records: the motion since the last call and the
    // buttons held.
    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -3);
    EXPECT_EQ(state.lZ, -120);
    tw::injectMouseMove(0, 0, 4, 6);
    tw::injectWheel(1);
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 4);
    EXPECT_EQ(state.lY, 6);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[3], 0);
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    pump();
}

TEST_F(DirectInput, OverflowKeepsTheNewestRecordsAndIsReportedOnce) {
    openDevices(64);
    for (int i = 1; i <= 70; ++i)
        tw::injectMouseMove(0, 0, i, 0);

    DIDEVICEOBJECTDATA record;
    DWORD count;
    ASSERT_EQ(readOne(record, count), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(record.dwData, 7u);
    const std::vector<DIDEVICEOBJECTDATA> rest = drain();
    ASSERT_EQ(rest.size(), 63u);
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_EQ(rest[i].dwData, 8u + i);
    EXPECT_EQ(readOne(record, count), DI_OK);
    EXPECT_EQ(count, 0u);

    // Peeking leaves the records; a null buffer takes them without copying.
    tw::injectMouseMove(0, 0, 1, 1);
    DIDEVICEOBJECTDATA two[2];
    count = 2;
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), two, &count, DIGDD_PEEK), DI_OK);
    EXPECT_EQ(count, 2u);
    count = INFINITE;
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DI_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(drain().empty());
    pump();
}

TEST_F(DirectInput, ForegroundLossReportsLostThenNotAcquiredUntilAcquiredAgain) {
    openDevices();
    tw::injectKey(tw::keyScancode("W"), true);
    tw::injectMouseMove(0, 0, 3, 0);
    tw::injectFocus(false);
    pump();

    DIDEVICEOBJECTDATA record;
    DWORD count;
    keys(DIERR_INPUTLOST);
    keys(DIERR_NOTACQUIRED);
    EXPECT_EQ(readOne(record, count), DIERR_INPUTLOST);
    EXPECT_EQ(readOne(record, count), DIERR_NOTACQUIRED);
    EXPECT_EQ(readOne(record, count), DIERR_NOTACQUIRED);

    // Not in front: acquisition is refused, and motion meanwhile is dropped.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
    keys(DIERR_NOTACQUIRED);
    tw::injectMouseMove(0, 0, 9, 0);

    tw::injectFocus(true);
    pump();
    keys(DIERR_NOTACQUIRED); // the focus alone does not acquire
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);
    EXPECT_EQ(keys()[17], 0x80); // still held
    EXPECT_TRUE(drain().empty());
    tw::injectMouseMove(0, 0, 4, 0);
    const std::vector<DIDEVICEOBJECTDATA> after = drain();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].dwData, 4u);

    // Minimising takes the foreground without an input event: the next read notices.
    ShowWindow(window, SW_MINIMIZE);
    pump();
    keys(DIERR_INPUTLOST);
    EXPECT_EQ(readOne(record, count), DIERR_INPUTLOST);
    ShowWindow(window, SW_RESTORE);
    pump();
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    keys();

    // An explicit Unacquire is not a loss.
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
    keys(DIERR_NOTACQUIRED);
    tw::injectKey(tw::keyScancode("W"), false);
    pump();
}

TEST_F(DirectInput, FaultPointsAndMisuseGiveTheirCodes) {
    const HRESULT failure = static_cast<HRESULT>(0x80040001u);
    plat::testing::failNext("DirectInput8Create", failure);
    EXPECT_EQ(
        DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8W, reinterpret_cast<void**>(&input), nullptr),
        failure);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(
        DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8W, reinterpret_cast<void**>(&input), nullptr),
        DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInputDevice8W, reinterpret_cast<void**>(&input),
                                 nullptr),
              E_NOINTERFACE);
    EXPECT_EQ(plat::testing::input::liveObjects(), 0);

    ASSERT_EQ(
        DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8W, reinterpret_cast<void**>(&input), nullptr),
        DI_OK);
    plat::testing::failNext("IDirectInput8::CreateDevice", failure, 1, 1);
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    EXPECT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), failure);
    EXPECT_EQ(mouse, nullptr);
    EXPECT_EQ(input->CreateDevice(IID_IUnknown, &mouse, nullptr), DIERR_DEVICENOTREG);
    ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    EXPECT_EQ(plat::testing::input::liveObjects(), 3);

    // Acquisition needs a data format, and the format must fit the device.
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    EXPECT_EQ(mouse->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window, DISCL_FOREGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);

    // The property must be the 20-byte record with its 16-byte header, for the device.
    DIPROPDWORD property{};
    property.diph.dwSize = 20;
    property.diph.dwHeaderSize = 20;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = 64;
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DIERR_INVALIDPARAM);
    property.diph.dwHeaderSize = 16;
    plat::testing::failNext("IDirectInputDevice8::SetProperty", failure);
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), failure);
    EXPECT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &property.diph), DI_OK);

    // A format cannot change while acquired; a read fault gives its code once.
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    plat::testing::failNext("IDirectInputDevice8::GetDeviceState", DIERR_INPUTLOST);
    keys(DIERR_INPUTLOST);
    keys();
    pump();
}

} // namespace
