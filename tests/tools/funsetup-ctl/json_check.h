// A strict reader of one JSON text (RFC 8259: UTF-8 only, no control character unescaped, no
// lone surrogate), for checking what --json prints. Gives every string in it, decoded, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jsoncheck {

// Walks JSON text by recursive descent with a single cursor, m_at, which each parser moves past
// what it accepts. Value picks the parser from the first byte; Object and Array call back into
// Value for what they hold, and String appends its decoded text to m_strings as it closes, so a
// key comes before the strings of its value. Numbers and the words true, false and null are
// checked but not kept. Failure travels up as false, with the reason in m_error. Neither the
// cursor nor m_error is reset, so a Reader serves one Read.
class Reader {
 public:
  explicit Reader(const std::string& text) : m_s(text) {}

  // The strings (keys and values) in order, or nothing and *error.
  std::optional<std::vector<std::string>> Read(std::string* error) {
    m_strings.clear();
    // The comma expression skips trailing space only after a good value. An empty m_error here
    // therefore means the value was fine and something followed it, as in "1 2".
    if (!Value() || (SkipSpace(), m_at != m_s.size())) {
      *error = m_error.empty() ? "text after the value at byte " + std::to_string(m_at) : m_error;
      return std::nullopt;
    }
    return m_strings;
  }

 private:
  // The first reason wins: a caller that fails in turn, such as Object with "no key" after a bad
  // String, cannot hide the inner one. Always false, so a parser can return it directly.
  bool Fail(const std::string& why) {
    if (m_error.empty()) m_error = why + " at byte " + std::to_string(m_at);
    return false;
  }
  void SkipSpace() {
    while (m_at < m_s.size() && (m_s[m_at] == ' ' || m_s[m_at] == '\t' || m_s[m_at] == '\n' || m_s[m_at] == '\r'))
      ++m_at;
  }
  // Leading space is consumed even when c is not there, so a following Fail reports the byte after
  // the space.
  bool Eat(char c) {
    SkipSpace();
    if (m_at < m_s.size() && m_s[m_at] == c) return ++m_at, true;
    return false;
  }
  bool Word(const char* w) {
    const std::string word(w);
    // compare shortens its range at the end of the text, so a cut-off "tru" is merely unequal.
    if (m_s.compare(m_at, word.size(), word) != 0) return Fail("bad word");
    m_at += word.size();
    return true;
  }
  bool Value() {
    SkipSpace();
    if (m_at >= m_s.size()) return Fail("no value");
    const char c = m_s[m_at];
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') return String();
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number();
  }
  bool Object() {
    ++m_at;
    if (Eat('}')) return true;
    do {
      SkipSpace();
      if (m_at >= m_s.size() || m_s[m_at] != '"' || !String()) return Fail("no key");
      if (!Eat(':')) return Fail("no colon");
      if (!Value()) return false;
    } while (Eat(','));
    return Eat('}') || Fail("no closing brace");
  }
  bool Array() {
    ++m_at;
    if (Eat(']')) return true;
    do {
      // A comma must be followed by a value: "[1,]" reaches Number at the bracket and fails with
      // "bad number at byte 3".
      if (!Value()) return false;
    } while (Eat(','));
    return Eat(']') || Fail("no closing bracket");
  }
  bool Number() {
    const size_t start = m_at;
    if (m_at < m_s.size() && m_s[m_at] == '-') ++m_at;
    auto digits = [&] {
      const size_t from = m_at;
      while (m_at < m_s.size() && m_s[m_at] >= '0' && m_s[m_at] <= '9') ++m_at;
      return m_at > from;
    };
    if (!digits()) return Fail("bad number");
    // Only the integer digits have been read so far, so "0.5" and "-0" pass while "01" and "-01"
    // are too long.
    if (m_s[start] == '0' || (m_s[start] == '-' && m_s[start + 1] == '0')) {
      if (m_at - start > (m_s[start] == '-' ? 2u : 1u)) return Fail("leading zero");
    }
    if (m_at < m_s.size() && m_s[m_at] == '.' && (++m_at, !digits())) return Fail("bad fraction");
    if (m_at < m_s.size() && (m_s[m_at] == 'e' || m_s[m_at] == 'E')) {
      ++m_at;
      if (m_at < m_s.size() && (m_s[m_at] == '+' || m_s[m_at] == '-')) ++m_at;
      if (!digits()) return Fail("bad exponent");
    }
    return true;
  }
  // Encodes one code point as UTF-8, for example 0xE9 as C3 A9. String has already ruled out
  // surrogates.
  static void Put(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool Hex4(uint32_t* v) {
    if (m_at + 4 > m_s.size()) return Fail("short \\u");
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_s[m_at++];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return Fail("bad \\u digit");
      *v = *v * 16 + static_cast<uint32_t>(d);
    }
    return true;
  }
  // One UTF-8 sequence as the raw text holds it; false when it is not one.
  bool RawChar(std::string& out) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(m_s[i]); };
    const unsigned char c = b(m_at);
    // n is the number of continuation bytes the lead byte promises; -1 marks a byte that cannot
    // start a sequence.
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || m_at + n >= m_s.size()) return Fail("not UTF-8");
    uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i <= n; ++i) {
      if ((b(m_at + i) & 0xC0) != 0x80) return Fail("not UTF-8");
      cp = cp << 6 | (b(m_at + i) & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // The minimum for each length refuses overlong forms: C0 80 decodes to 0, below the 0x80 that
    // two bytes require.
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Fail("not UTF-8");
    out.append(m_s, m_at, n + 1);
    m_at += n + 1;
    return true;
  }
  // Expects m_at on the opening quote, which both callers have checked.
  bool String() {
    ++m_at;
    std::string out;
    for (;;) {
      if (m_at >= m_s.size()) return Fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(m_s[m_at]);
      if (c == '"') break;
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        if (!RawChar(out)) return false;
        continue;
      }
      if (++m_at >= m_s.size()) return Fail("unterminated escape");
      const char e = m_s[m_at++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (m_s.compare(m_at, 2, "\\u") != 0) return Fail("lone high surrogate");
            m_at += 2;
            if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return Fail("lone high surrogate");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Put(out, cp);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    ++m_at;
    m_strings.push_back(out);
    return true;
  }

  // Held by reference, so the text must outlive the Reader.
  const std::string& m_s;
  size_t m_at = 0;
  std::string m_error;
  std::vector<std::string> m_strings;
};

// *error is written only on failure and must not be null then.
inline std::optional<std::vector<std::string>> Strings(const std::string& text, std::string* error) {
  return Reader(text).Read(error);
}

}  // namespace jsoncheck
