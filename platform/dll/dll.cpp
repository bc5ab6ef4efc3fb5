/*
 * Loads shared libraries by bare device name from a single folder and hands out small numeric
 * handles for them. LoadLibraryW turns the name into a host path, asks the loader whether that
 * file may be opened, opens it and records it in a table, where GetProcAddressW and FreeLibrary
 * find it by handle. One mutex guards the table, the folder and the loader pointer.
 */
#include "platform/dll/dll.h"

#include <climits>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/dll/loader.h"

namespace {

// Each successful LoadLibraryW opens lib once and adds one to refs, and each FreeLibrary closes it
// once, so the loader's own count keeps pace with refs. The loader is stored because lib must go
// back to the one that opened it, even after SetLoader.
struct Module {
  void* lib;
  dll::ILoader* loader;
  int refs;
};

struct State {
  std::mutex mutex;
  bool folderSet = false;
  std::string folder;
  dll::ILoader* loader = nullptr;
  std::map<HMODULE, Module> modules;
  HMODULE next = 1;
};

State& S() {
  static State s;
  return s;
}

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'-' || c == u'+' || c == u'.';
}

bool IsDllExtension(std::u16string_view ext) {
  if (ext.size() != 4 || ext[0] != u'.') return false;
  const char16_t* want = u"dll";
  for (size_t i = 0; i < 3; ++i) {
    char16_t c = ext[i + 1];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != want[i]) return false;
  }
  return true;
}

}  // namespace

namespace dll {

std::string ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

// Only the text after the last dot is tested as an extension: "Area.Code.dll" becomes
// "libArea.Code.so", while "Area.Code" is refused.
std::string HostFileName(std::u16string_view name) {
  if (name.empty() || name.front() == u'.' || name.back() == u'.') return {};
  if (name.find(u"..") != std::u16string_view::npos) return {};
  for (char16_t c : name)
    if (!IsNameChar(c)) return {};
  std::u16string_view base = name;
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    // Any other extension would name a different kind of file.
    if (!IsDllExtension(name.substr(dot))) return {};
    base = name.substr(0, dot);
  }
  std::string host = "lib";
  // IsNameChar has let only ASCII through, so the narrowing loses nothing.
  for (char16_t c : base) host += static_cast<char>(c);
  host += ".so";
  if (host.size() > NAME_MAX) return {};
  return host;
}

void SetLibraryFolder(const std::string& dir) {
  std::error_code ec;
  std::string abs = dir.empty() ? std::string() : std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (ec) abs.clear();
  std::lock_guard lock(S().mutex);
  S().folder = abs;
  // Set even when the folder is empty, so LibraryFolder does not put the program's folder in its
  // place; LoadLibraryW then refuses every name.
  S().folderSet = true;
}

std::string LibraryFolder() {
  std::lock_guard lock(S().mutex);
  if (!S().folderSet) {
    S().folder = ProgramFolder();
    S().folderSet = true;
  }
  return S().folder;
}

void SetLoader(ILoader* loader) {
  std::lock_guard lock(S().mutex);
  S().loader = loader;
}

}  // namespace dll

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) return 0;
  std::string host = dll::HostFileName(name);
  std::string folder = dll::LibraryFolder();
  // No folder means no library, never a fallback to the search path.
  if (host.empty() || folder.empty() || folder.front() != '/') return 0;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += host;

  State& s = S();
  dll::ILoader* loader;
  {
    std::lock_guard lock(s.mutex);
    loader = s.loader ? s.loader : &dll::HostLoader();
  }
  std::string why;
  if (!loader->MayOpen(path, &why)) {
    NKDbgPrintfW(u"%s: refused: %s\n", name, utf::FromUtf8(why).c_str());
    return 0;
  }
  // Opened and closed outside the lock: a library's constructors may load others.
  void* lib = loader->Open(path);
  if (!lib) return 0;
  std::lock_guard lock(s.mutex);
  // For a file that is already open, dlopen returns the same pointer, so a match is a repeated
  // load and gets the handle it had before.
  for (auto& [handle, m] : s.modules) {
    if (m.lib == lib && m.loader == loader) {
      ++m.refs;
      return handle;
    }
  }
  HMODULE handle = s.next++;
  // 0 is the failure value of LoadLibraryW, so the counter skips it when it wraps.
  if (s.next == 0) s.next = 1;
  s.modules[handle] = Module{lib, loader, 1};
  return handle;
}

void* GetProcAddressW(HMODULE module, LPCWSTR procName) {
  if (!procName || !*procName) return nullptr;
  std::string name;
  for (const char16_t* p = procName; *p; ++p) {
    if (*p >= 0x80) return nullptr;
    name += static_cast<char>(*p);
  }
  State& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.modules.find(module);
  if (it == s.modules.end()) return nullptr;
  return it->second.loader->Symbol(it->second.lib, name);
}

BOOL FreeLibrary(HMODULE module) {
  State& s = S();
  Module m;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.modules.find(module);
    if (it == s.modules.end()) return FALSE;
    // Copied before the entry may be erased, so that Close can run after the lock is released: a
    // library's destructors may call back into these functions.
    m = it->second;
    if (--it->second.refs == 0) s.modules.erase(it);
  }
  m.loader->Close(m.lib);
  return TRUE;
}
