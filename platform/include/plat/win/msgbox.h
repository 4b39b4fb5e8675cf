// Message boxes and string resources.
//
// MessageBoxA/W append {caption, text, type} to the message-box journal, write one line to
// stderr and answer at once with the first button of the type (IDOK for MB_OK); they never
// block. With BRK_MSGBOX=sdl and a display, the box is shown with SDL and waits.
#pragma once

#include "plat/win/types.h"

#include <string>

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// String resources, registered by the program's generated resource table.
using LPWSTR = wchar_t*;
// Copies string resource id into buffer, cut to size - 1 characters and terminated; returns
// the characters copied. With size 0, buffer receives a read-only pointer to the text.
// 0 with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such string.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

namespace plat::win {

void registerStringResource(UINT id, const std::wstring& text);
// An icon resource; its image file (PNG) is used by the SDL window when it exists.
void registerIconResource(UINT id, const std::string& imageFile);

} // namespace plat::win
