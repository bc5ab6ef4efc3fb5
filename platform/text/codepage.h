// Wide text to 8-bit code pages. The unit's ANSI code page is the Chinese
// one, 936 (GBK); UTF-8 is there for the host side.
#pragma once

#include "platform/base/wintypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_GBK = 936;
constexpr UINT CP_UTF8 = 65001;

// cchWide -1: the text up to and including its NUL. cbOut 0: only report the
// size in bytes (with the NUL when it was counted in). Returns 0 on a bad
// argument, an unknown code page or flag, or a buffer that is too small.
// A character code page 936 lacks becomes defaultChar[0] (or '?') and sets
// *usedDefault; for UTF-8 both must be null.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWide, char* out, int cbOut,
                        const char* defaultChar, BOOL* usedDefault);
