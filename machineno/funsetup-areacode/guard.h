// The helper keeps the library out of its own process: the library runs in a child, the
// helper is that child's subreaper, and nothing the library starts outlives the helper.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace helper {

// Address space the library's process may map beyond what it has mapped before loading it.
// An honest SetAreaCode writes a few bytes to flash; a library that allocates without end
// meets a failed allocation instead of taking the unit's memory.
inline constexpr size_t kLibraryAddressSpace = size_t{512} << 20;

// Runs work in a child whose descriptor 3 is a pipe back to this process and whose return
// value is its exit status, under the address-space limit. Waits until the child ends or
// the reader of answerFd goes away (the caller gave up), then kills every process below this
// one, the child's daemons included, reaps them, and only then passes on to answerFd what
// the child wrote. The child's wait status; nothing when it was not seen to end, with *why
// filled in when the child could not be started.
std::optional<int> RunGuarded(int answerFd, const std::function<int()>& work, std::string* why);

// Ends this process the way the child's wait status says it ended (exit code or signal).
[[noreturn]] void EndLike(int status);

}  // namespace helper
