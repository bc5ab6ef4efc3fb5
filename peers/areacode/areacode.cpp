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

#elif defined(AREACODE_VARIANT_DAEMON)

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A library that leaves a daemon behind, the usual way: fork, setsid, fork again; the daemon
// keeps every descriptor it inherited and sleeps. Its pid goes into the file named by
// AREACODE_RECORD_FILE before the call returns 1. With AREACODE_DAEMON_HANGS the process
// between stays too, a tree two deep, and the call never returns.
AREACODE_EXPORT int SetAreaCode(const char*, int) {
  const char* path = std::getenv("AREACODE_RECORD_FILE");
  int ready[2];
  if (pipe(ready) != 0) return 0;
  pid_t first = fork();
  if (first < 0) return 0;
  if (first == 0) {
    setsid();
    pid_t daemon = fork();
    if (daemon == 0) {
      for (;;) pause();
    }
    if (daemon > 0 && path && *path) {
      const std::string temp = std::string(path) + ".tmp";
      if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(daemon));
        if (std::fclose(f) == 0) std::rename(temp.c_str(), path);
      }
    }
    const char done = daemon > 0 ? 1 : 0;
    if (write(ready[1], &done, 1) < 0) _exit(1);
#if defined(AREACODE_DAEMON_HANGS)
    for (;;) pause();
#endif
    _exit(0);
  }
  close(ready[1]);
  char done = 0;
  const bool started = read(ready[0], &done, 1) == 1 && done == 1;
  close(ready[0]);
#if defined(AREACODE_DAEMON_HANGS)
  for (;;) pause();
#endif
  waitpid(first, nullptr, 0);
  return started ? 1 : 0;
}

#elif defined(AREACODE_VARIANT_HOG)

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstddef>

// A library that maps and touches 4 GiB in 64 MiB pieces; 0 as soon as a piece is refused,
// 1 once it had it all. With no address-space limit at all it returns 1 without trying,
// sparing the machine that runs the tests.
AREACODE_EXPORT int SetAreaCode(const char*, int) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1;
  constexpr size_t kPiece = size_t{64} << 20;
  constexpr int kPieces = 64;
  void* pieces[kPieces] = {};
  int got = 0;
  for (; got < kPieces; ++got) {
    // Populated at once: every page is taken, as a write to each would, only sooner.
    void* p = mmap(nullptr, kPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) break;
    pieces[got] = p;
  }
  const bool all = got == kPieces;
  for (int i = 0; i < got; ++i) munmap(pieces[i], kPiece);
  return all ? 1 : 0;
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
