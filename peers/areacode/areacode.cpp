#include "peers/areacode/areacode.h"

#define AREACODE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(AREACODE_VARIANT_NOEXPORT)

// A build without the export, for the caller's "export missing" path.
AREACODE_EXPORT int AreaCodeVariant() { return 1; }

#elif defined(AREACODE_VARIANT_FAILS)

// A build whose export always reports failure.
AREACODE_EXPORT int SetAreaCode(const char*, int) { return 0; }

#else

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
  if (!IsValidNumber(text, length)) return 0;
  std::string_view number(text, static_cast<size_t>(length));
  return areacode::StoreNumber(std::getenv(areacode::kRootEnv), number) ? 1 : 0;
}

#endif
