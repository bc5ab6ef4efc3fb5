// System debug output: printf-style UTF-16 formats into one sink.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include "platform/base/wintypes.h"

// Supports %d %i %u %x %X %c %s (UTF-16 string) %% with flags, width and precision.
void NKDbgPrintfW(LPCWSTR format, ...);

namespace dbg {
std::u16string FormatV(LPCWSTR format, va_list args);
std::u16string Format(LPCWSTR format, ...);
// The sink gets each call's text whole. Default: UTF-8 on stderr. An empty function restores it.
void SetSink(std::function<void(const std::u16string&)> sink);
}  // namespace dbg
