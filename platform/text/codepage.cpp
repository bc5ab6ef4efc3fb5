/*
 * Turns UTF-16 text into GBK or UTF-8 bytes. WideCharToMultiByte checks its arguments, builds the
 * whole result in a string and copies it out only if it fits, so a failed call leaves the caller's
 * buffer and usedDefault untouched. GBK text goes character by character through one iconv
 * descriptor, opened on first use and shared under a mutex; ASCII bypasses it.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/utf.h"

namespace {

// glibc's CP936 table is the same as the unit's, including 0x80 for the euro sign.
class Gbk {
 public:
  Gbk() : m_cd(iconv_open("CP936", "UTF-32LE")) {}
  ~Gbk() {
    // iconv_open reports failure as -1, not null. Encode then returns nullopt, so non-ASCII
    // characters turn into the fallback.
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  Gbk(const Gbk&) = delete;
  Gbk& operator=(const Gbk&) = delete;

  // Bytes for one character, or nothing when the table has none.
  std::optional<std::string> Encode(char32_t c) {
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // A descriptor carries conversion state, so two threads must not use it at once.
    std::lock_guard lock(m_mutex);
    // Low byte first by hand, to match UTF-32LE whatever the host's byte order.
    unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
    char buf[8];
    char* inp = reinterpret_cast<char*>(in);
    size_t inLeft = sizeof in;
    char* outp = buf;
    size_t outLeft = sizeof buf;
    // Back to the initial state, so a failed conversion before this one cannot affect it.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(m_cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
      return std::nullopt;
    return std::string(buf, static_cast<size_t>(outp - buf));
  }

 private:
  iconv_t m_cd;
  std::mutex m_mutex;
};

Gbk& GbkTable() {
  static Gbk gbk;
  return gbk;
}

std::string ToGbk(std::u16string_view s, char fallback, bool& used) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    std::optional<std::string> bytes;
    // A surrogate without its partner skips the table and becomes one fallback.
    if (c < 0xD800 || c > 0xDFFF) bytes = GbkTable().Encode(c);
    if (bytes) {
      out += *bytes;
    } else {
      out += fallback;
      used = true;
    }
  }
  return out;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWide, char* out, int cbOut,
                        const char* defaultChar, BOOL* usedDefault) {
  if (!wide || cchWide == 0 || cchWide < -1 || cbOut < 0 || (cbOut > 0 && !out) || flags != 0) return 0;
  // With -1 the NUL counts as text: "ab" has length 3.
  size_t len = cchWide == -1 ? std::char_traits<char16_t>::length(wide) + 1 : static_cast<size_t>(cchWide);
  std::u16string_view text(wide, len);

  std::string bytes;
  bool used = false;
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_GBK:
      bytes = ToGbk(text, defaultChar ? defaultChar[0] : '?', used);
      break;
    case CP_UTF8:
      if (defaultChar || usedDefault) return 0;
      bytes = utf::ToUtf8(text);
      break;
    default:
      return 0;
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return 0;
  int size = static_cast<int>(bytes.size());
  if (cbOut == 0) {
    if (usedDefault) *usedDefault = used ? TRUE : FALSE;
    return size;
  }
  if (size > cbOut) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  return size;
}
