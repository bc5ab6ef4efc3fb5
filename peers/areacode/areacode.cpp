#include "peers/areacode/areacode.h"

#define AREACODE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(AREACODE_VARIANT_NOEXPORT)

// A build without the export, for the caller's "export missing" path.
AREACODE_EXPORT int AreaCodeVariant() { return 1; }

#elif defined(AREACODE_VARIANT_FAILS)

// A build whose export always reports failure.
AREACODE_EXPORT int SetAreaCode(const char*, int) { return 0; }

#elif defined(AREACODE_VARIANT_CRASHES)

#include <csignal>

// A library that crashes in the call. The default action first: a sanitizer's handler
// would turn the crash into an exit status.
AREACODE_EXPORT int SetAreaCode(const char*, int) {
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
  return 1;
}

#elif defined(AREACODE_VARIANT_EXITS)

#include <cstdlib>

// A library that ends its host process in the call.
AREACODE_EXPORT int SetAreaCode(const char*, int) { std::exit(3); }

#elif defined(AREACODE_VARIANT_HANGS)

#include <unistd.h>

// A library whose call never returns.
AREACODE_EXPORT int SetAreaCode(const char*, int) {
  for (;;) pause();
}

#elif defined(AREACODE_VARIANT_RECORDS)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A build that writes down what the caller handed over: the length on a line, then the bytes
// up to and including the NUL (at most 64 looked at), into the file named by
// AREACODE_RECORD_FILE. Nonzero once written, so the caller shows success.
AREACODE_EXPORT int SetAreaCode(const char* text, int length) {
  const char* path = std::getenv("AREACODE_RECORD_FILE");
  if (!path || !*path || !text) return 0;
  constexpr size_t kLook = 64;
  const size_t n = strnlen(text, kLook);
  std::string record = std::to_string(length) + "\n" + std::string(text, n < kLook ? n + 1 : n);
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  const bool written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
  return std::fclose(f) == 0 && written ? 1 : 0;
}

#else

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "peers/areacode/store.h"

namespace {

constexpr int kMaxLength = 8;

bool IsValidNumber(const char* text, int length) {
  if (!text || length < 1 || length > kMaxLength) return false;
  // The text must end where the length says: no NUL inside, NUL right after.
  if (strnlen(text, kMaxLength + 1) != static_cast<size_t>(length)) return false;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace

AREACODE_EXPORT int SetAreaCode(const char* text, int length) {
#if defined(AREACODE_VARIANT_NOISY)
  // A library that chatters on stdout, words a caller might mistake for an answer included.
  static constexpr char kJunk[] = "result failed\nexit 1\n\x01\xff junk\n";
  if (write(1, kJunk, sizeof kJunk - 1) < 0) {
  }
#endif
  if (!IsValidNumber(text, length)) return 0;
  std::string_view number(text, static_cast<size_t>(length));
  return areacode::StoreNumber(std::getenv(areacode::kRootEnv), number) ? 1 : 0;
}

#endif
