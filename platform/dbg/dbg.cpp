/*
 * Expands printf-style UTF-16 formats and delivers the text to one process-wide sink, or to stderr
 * when none is set. FormatV does the work: it copies plain characters, gathers each conversion
 * spec in ASCII and leaves only the integers to snprintf. Format returns the text and NKDbgPrintfW
 * emits it. Arguments are taken by the format alone, so their types and order must match it.
 */
#include "platform/dbg/dbg.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/utf.h"

namespace {

std::function<void(const std::u16string&)>& Sink() {
  static std::function<void(const std::u16string&)> sink;
  return sink;
}

// Widening byte by byte is enough because the input is snprintf's integer output, which is ASCII.
std::u16string Widen(const char* s) {
  std::u16string out;
  for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

}  // namespace

namespace dbg {

std::u16string FormatV(LPCWSTR format, va_list args) {
  std::u16string out;
  if (!format) return out;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    // Collect one conversion spec in ASCII so the numeric cases can use snprintf.
    std::string spec = "%";
    const char16_t* q = p + 1;
    while (*q && std::strchr("-+ #0", static_cast<char>(*q)) && *q < 128) spec += static_cast<char>(*q++);
    bool starWidth = false;
    if (*q == u'*') { starWidth = true; spec += '*'; ++q; }
    while (*q >= u'0' && *q <= u'9') spec += static_cast<char>(*q++);
    if (*q == u'.') {
      spec += '.';
      ++q;
      while (*q >= u'0' && *q <= u'9') spec += static_cast<char>(*q++);
    }
    while (*q == u'l' || *q == u'h') ++q;  // every integer argument is 32-bit here
    char16_t conv = *q;
    // The format ended inside a spec. The loop must stop here, since p = q and then ++p would step
    // past the terminator.
    if (conv == 0) { out += u'%'; break; }
    char buf[128];
    // A '*' width comes before its value in the argument list, so it is taken first: "%*d" with 5
    // and 42 gives three spaces and 42.
    int width = starWidth ? va_arg(args, int) : 0;
    switch (conv) {
      case u'd': case u'i': case u'u': case u'x': case u'X': {
        spec += static_cast<char>(conv == u'i' ? 'd' : conv);
        int v = va_arg(args, int);
        if (starWidth) std::snprintf(buf, sizeof buf, spec.c_str(), width, v);
        else std::snprintf(buf, sizeof buf, spec.c_str(), v);
        out += Widen(buf);
        break;
      }
      case u'c':
        out += static_cast<char16_t>(va_arg(args, int));
        break;
      case u's': case u'S': {
        const char16_t* s = va_arg(args, const char16_t*);
        out += s ? std::u16string(s) : std::u16string(u"(null)");
        break;
      }
      case u'%':
        out += u'%';
        break;
      default:
        // An unknown conversion is copied out as written, from the '%' to the conversion
        // character.
        out.append(p, static_cast<size_t>(q - p + 1));
        break;
    }
    p = q;
  }
  return out;
}

std::u16string Format(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = FormatV(format, args);
  va_end(args);
  return s;
}

void SetSink(std::function<void(const std::u16string&)> sink) { Sink() = std::move(sink); }

}  // namespace dbg

void NKDbgPrintfW(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = dbg::FormatV(format, args);
  va_end(args);
  if (Sink()) {
    Sink()(text);
  } else {
    std::string bytes = utf::ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
}
