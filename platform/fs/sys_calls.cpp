/*
 * Hands path calls straight to the host and returns failures as negative errno values. An
 * interrupted call comes back as -EINTR, so repeating it is left to the caller; the descriptor
 * calls come from the base class.
 */
#include "platform/fs/sys_calls.h"
#include "platform/fs/sys_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fs {
namespace {

class HostSysCalls final : public HostDescriptorCalls {
 public:
  int Open(const std::string& path, int flags, unsigned mode) override {
    return Result(::open(path.c_str(), flags, static_cast<mode_t>(mode)));
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Result(std::rename(from.c_str(), to.c_str()));
  }
  int Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }
  int Mkdir(const std::string& path) override { return Result(::mkdir(path.c_str(), 0755)); }
  int SyncFolder(const std::string& path) override {
    // O_DIRECTORY makes a name that is not a folder fail here.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    // Taken before close, which could overwrite errno.
    int r = Result(::fsync(fd));
    ::close(fd);
    return r;
  }
  int Lstat(const std::string& path, NodeKind& kind) override {
    struct stat st {};
    // On failure kind keeps the caller's value.
    if (::lstat(path.c_str(), &st) != 0) return -errno;
    kind = KindOf(st.st_mode);
    return 0;
  }
};

}  // namespace

ISysCalls& SystemCalls() {
  static HostSysCalls calls;
  return calls;
}

}  // namespace fs
