/*
 * Replaces the stored number through a temporary file, so a reader finds either the old line or
 * the new one. StoreNumber walks down from the root, opening each folder relative to the
 * descriptor of the one above, then writes, syncs and renames inside the last folder. Fd closes
 * each descriptor once it is no longer needed.
 */
#include "peers/areacode/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "peers/areacode/areacode.h"
#include "platform/fs/root_owner.h"

namespace areacode {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (m_fd >= 0) close(m_fd);
      m_fd = o.m_fd;
      o.m_fd = -1;
    }
    return *this;
  }
  int get() const { return m_fd; }
  bool ok() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// Opens (creating if needed) one folder level below parent; a link there is refused.
Fd OpenSubfolder(const char* root, int parent, const char* name) {
  if (mkdirat(parent, name, 0755) == 0) {
    fs::AdoptRootOwnerAt(root, parent, name);
  } else if (errno != EEXIST) {
    return Fd();
  }
  return Fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool StoreNumber(const char* root, std::string_view number) {
  if (!root || root[0] != '/') return false;
  // The root itself is the operator's choice and may be a link.
  Fd dir(open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::string folder = kFolder;
  for (size_t start = 0; dir.ok() && start < folder.size();) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    // The child is opened before the assignment closes its parent. "NandFlash/AreaCode" takes two
    // rounds: characters 0 to 8, then 10 to 17, after which start is 19 and the loop ends.
    dir = OpenSubfolder(root, dir.get(), folder.substr(start, end - start).c_str());
    start = end + 1;
  }
  if (!dir.ok()) return false;

  const std::string tmp = std::string(kFile) + ".tmp";
  // A temporary file left by an interrupted run would make the O_EXCL open below fail.
  unlinkat(dir.get(), tmp.c_str(), 0);
  bool ok;
  {
    Fd file(openat(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.ok()) fs::AdoptRootOwner(root, file.get());
    // The data is synced before the rename, so the final name is not given to contents that may
    // not have reached the disk.
    ok = file.ok() && WriteAll(file.get(), std::string(number) + "\n") && fsync(file.get()) == 0;
  }
  // rename replaces a link at the name rather than writing through it.
  ok = ok && renameat(dir.get(), tmp.c_str(), dir.get(), kFile) == 0;
  if (!ok) {
    unlinkat(dir.get(), tmp.c_str(), 0);
    return false;
  }
  return fsync(dir.get()) == 0;
}

}  // namespace areacode
