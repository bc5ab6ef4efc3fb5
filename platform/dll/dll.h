// Shared-library loading. A program asks for a library by its bare device
// name ("AreaCode.dll"); it is looked for in exactly one folder, the library
// folder, and nowhere else: not the current directory, not the loader's search
// path. So a library planted anywhere else is never run.
//
// Host file name: "X.dll" (extension in any case, or no extension) stands for
// "libX.so" in the library folder; X keeps its case. Anything that is not a
// bare name of letters, digits, '_', '-', '+' and inner dots is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

// 0 when the name is refused or the file is missing or not loadable. The host
// loader also refuses a file that others could have changed (library_checks.h),
// with one debug line "<name>: refused: <reason>"; that too counts as missing.
// Loading the same file again returns the same handle and counts a reference.
HMODULE LoadLibraryW(LPCWSTR name);
// The export of that very module (not one of its dependencies), or null.
void* GetProcAddressW(HMODULE module, LPCWSTR procName);
// Drops one reference; FALSE for a handle that is not loaded.
BOOL FreeLibrary(HMODULE module);

namespace dll {

// The folder of the running program's own file, its links resolved; "" when unknown.
std::string ProgramFolder();

// Default: the folder of the running program. A relative folder is made
// absolute at once, so a later change of directory does not move it.
void SetLibraryFolder(const std::string& dir);
std::string LibraryFolder();

// The host file name for a device library name, "" when the name is refused.
std::string HostFileName(std::u16string_view name);

}  // namespace dll
