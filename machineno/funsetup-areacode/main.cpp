// funsetup-areacode: loads AreaCode.dll from the library folder and makes the one
// SetAreaCode call for the keypad, in a process the keypad can lose without harm.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "machineno/area_code_protocol.h"
#include "machineno/funsetup-areacode/guard.h"
#include "peers/areacode/areacode.h"
#include "platform/base/utf.h"
#include "platform/base/version.h"
#include "platform/dbg/dbg.h"
#include "platform/dll/dll.h"

namespace {

using machineno::AreaCodeResult;

constexpr char kUsage[] =
    "Usage: funsetup-areacode --lib-dir DIR\n"
    "       funsetup-areacode --help | --version\n"
    "Loads AreaCode.dll (DIR/libAreaCode.so) and calls its SetAreaCode once with the\n"
    "machine number read from stdin (its bytes, without a NUL, up to end of file).\n"
    "The answer goes to descriptor 3, one line a record: \"debug TEXT\" for each of the\n"
    "loader's debug lines, then \"result set|failed|missing|noexport|empty\".\n"
    "An empty number loads the library but calls nothing (\"empty\").\n"
    "The library runs in a child process under an address-space limit, and everything\n"
    "it starts is killed before the answer is given.\n"
    "Example, with the stand-in library that stores under FUNSETUP_DEVICE_ROOT:\n"
    "  printf A1 | FUNSETUP_DEVICE_ROOT=/var/lib/funsetup/device \\\n"
    "    /usr/lib/funsetup/funsetup-areacode --lib-dir /usr/lib/funsetup 3>&1\n";

void WriteRecord(std::string_view tag, std::string_view text) {
  std::string line(tag);
  for (char c : text) line += c == '\n' ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line += '\n';
  // One write a record: the caller never sees half of one from us.
  while (write(machineno::kResultFd, line.data(), line.size()) < 0 && errno == EINTR) {
  }
}

int Answer(AreaCodeResult result) {
  WriteRecord(machineno::kResultRecord, machineno::ResultWordOf(result));
  return 0;
}

// The number, or false when stdin cannot be read or holds more than a number.
bool ReadNumber(std::string* number) {
  char buf[machineno::kMaxNumberBytes + 1];
  size_t have = 0;
  for (;;) {
    ssize_t n = read(0, buf + have, sizeof buf - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<size_t>(n);
    if (have > machineno::kMaxNumberBytes) return false;
  }
  number->assign(buf, have);
  return true;
}

// In the library's own process, its descriptor 3 leading to the helper.
int CallLibrary(const std::string& libDir, const std::string& number) {
  dbg::SetSink([](const std::u16string& text) { WriteRecord(machineno::kDebugRecord, utf::ToUtf8(text)); });
  dll::SetLibraryFolder(libDir);
  HMODULE lib = LoadLibraryW(u"AreaCode.dll");
  if (!lib) return Answer(AreaCodeResult::kMissing);
  auto setAreaCode = reinterpret_cast<SetAreaCodeProc>(GetProcAddressW(lib, kSetAreaCodeExport));
  AreaCodeResult result;
  if (number.empty()) {
    result = AreaCodeResult::kEmpty;
  } else if (!setAreaCode) {
    result = AreaCodeResult::kNoExport;
  } else {
    result = setAreaCode(number.c_str(), static_cast<int>(number.size())) ? AreaCodeResult::kSet
                                                                          : AreaCodeResult::kFailed;
  }
  Answer(result);
  FreeLibrary(lib);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of stderr (or of the answer) that went away must not end the call half done.
  std::signal(SIGPIPE, SIG_IGN);
  std::string libDir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("funsetup-areacode %s\n", kProgramVersion);
      return 0;
    }
    if (arg == "--lib-dir" && i + 1 < argc) {
      libDir = argv[++i];
    } else {
      std::fprintf(stderr, "funsetup-areacode: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (libDir.empty()) {
    std::fprintf(stderr, "funsetup-areacode: --lib-dir DIR is required\n%s", kUsage);
    return 2;
  }
  int flags = fcntl(machineno::kResultFd, F_GETFD);
  if (flags < 0) {
    std::fprintf(stderr, "funsetup-areacode: descriptor %d (the answer) is not open: %s\n", machineno::kResultFd,
                 std::strerror(errno));
    return 2;
  }
  // Whatever the library starts must not hold the answer open.
  fcntl(machineno::kResultFd, F_SETFD, flags | FD_CLOEXEC);

  std::string number;
  if (!ReadNumber(&number)) {
    WriteRecord(machineno::kDebugRecord, "funsetup-areacode: no number on stdin (at most " +
                                             std::to_string(machineno::kMaxNumberBytes) + " bytes)");
    return Answer(AreaCodeResult::kFailed);
  }
  std::string why;
  std::optional<int> status =
      helper::RunGuarded(machineno::kResultFd, [&] { return CallLibrary(libDir, number); }, &why);
  if (status) helper::EndLike(*status);
  if (!why.empty()) {
    WriteRecord(machineno::kDebugRecord, "funsetup-areacode: cannot call the library, " + why);
    return Answer(AreaCodeResult::kFailed);
  }
  // The caller gave up before the library's process ended.
  return 1;
}
