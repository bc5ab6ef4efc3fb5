// Outside text (arguments, paths, lines of an imported file) as the tool prints it: a terminal
// must not take any of it for a control sequence, and JSON must stay valid UTF-8.
#pragma once

#include <cstdio>
#include <string>

namespace ctl {

// The length of the UTF-8 sequence that starts at s[at] (shortest form, no surrogate), or 0 when
// the byte there starts none.
inline size_t Utf8SequenceAt(const std::string& s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  const size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  unsigned long cp = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(at + i) & 0x3F);
  }
  constexpr unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// True for U+0080 to U+009F as UTF-8: C1 controls, which some terminals obey like ESC [.
inline bool IsC1Control(const std::string& s, size_t at, size_t n) {
  return n == 2 && static_cast<unsigned char>(s[at]) == 0xC2 && static_cast<unsigned char>(s[at + 1]) < 0xA0;
}

inline std::string HexByte(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02x", c);
  return buf;
}

// Control characters (C0, DEL, C1) and bytes that are not UTF-8 as \xHH; the rest as it is.
inline std::string ShownText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = Utf8SequenceAt(s, i);
    if (n == 0 || c < 0x20 || c == 0x7F || IsC1Control(s, i, n)) {
      for (size_t k = 0; k < (n == 0 ? 1 : n); ++k) out += HexByte(static_cast<unsigned char>(s[i + k]));
      i += n == 0 ? 1 : n;
      continue;
    }
    out.append(s, i, n);
    i += n;
  }
  return out;
}

}  // namespace ctl
