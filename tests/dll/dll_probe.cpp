// Loads a library the way the program does, in a process of its own so the
// test controls its current directory and LD_LIBRARY_PATH from the start.
// Usage: dll_probe [--lib-dir DIR] NAME. Prints the file that defines
// SetAreaCode, or "missing" / "noexport".
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/utf.h"
#include "platform/dll/dll.h"

int main(int argc, char** argv) {
  int i = 1;
  if (argc > 2 && std::strcmp(argv[1], "--lib-dir") == 0) {
    dll::SetLibraryFolder(argv[2]);
    i = 3;
  }
  if (i >= argc) return 2;
  std::u16string name = utf::FromUtf8(argv[i]);
  HMODULE h = LoadLibraryW(name.c_str());
  if (!h) {
    std::puts("missing");
    return 0;
  }
  void* proc = GetProcAddressW(h, u"SetAreaCode");
  Dl_info info{};
  if (!proc || !dladdr(proc, &info) || !info.dli_fname) {
    std::puts("noexport");
  } else {
    std::puts(info.dli_fname);
  }
  FreeLibrary(h);
  return 0;
}
