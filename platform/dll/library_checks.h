// What the host loader demands of a library file before it is mapped into a
// process: nobody but its owner may have changed it or the folder it lies in,
// and that owner is root or this process's own user. A library is the one file
// whose code we run as ours, so anything less means anyone could have written it.
#pragma once

#include <string>

namespace dll {

// path: absolute, as LoadLibraryW builds it. True when the file may be opened,
// or when it is missing (the open then fails as for any missing file). False
// with the reason in *why, e.g. "/x/libA.so is writable by others".
// The folder's own ancestors are not looked at: /tmp is world-writable and fine.
bool CheckLibraryFile(const std::string& path, std::string* why);

}  // namespace dll
