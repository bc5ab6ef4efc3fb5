// The device's integer and text types. Widths are fixed to what the unit uses,
// because handles and message parameters are printed and passed as 32-bit values.
#pragma once

#include <cstdint>
#include <string>

using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using WPARAM = std::uint32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;
using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;

// Handles are plain 32-bit numbers; 0 is "none".
using HANDLE = std::uint32_t;
using HWND = std::uint32_t;
using HFONT = std::uint32_t;
using HICON = std::uint32_t;
using HMODULE = std::uint32_t;
using HINSTANCE = std::uint32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using CString = std::u16string;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16); }
