// An in-memory file system that keeps what would survive a power cut apart
// from what the program sees. A file flush makes that file's data and size
// durable; a folder flush makes the names in it durable. At a cut, any subset
// of the still pending operations may have reached the disk, applied in
// program order, and a surviving write may be whole, zero-filled or cut short.
#pragma once

#include "platform/fs/sys_calls.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace memfs {

using Bytes = std::vector<std::uint8_t>;

struct Entry {
  fs::NodeKind kind = fs::NodeKind::File;
  int inode = -1;      // files only
  std::string target;  // links only
  bool operator==(const Entry&) const = default;
};

// One complete picture of the names and file contents.
struct Image {
  std::map<std::string, Entry> names;
  std::map<int, Bytes> data;
  bool operator==(const Image& other) const;
  // Names with their kinds and the bytes they lead to; inode numbers do not count.
  std::string Describe() const;
};

enum class CallKind { Open, Read, Write, Fsync, Close, Rename, Unlink, Mkdir, SyncFolder, Lstat, Fstat };

// IoError fails an open or a read; FlushFails a file or folder flush.
enum class Fault { Interrupt, ShortWrite, NoSpace, FlushFails, IoError };

class MemFs final : public fs::ISysCalls {
 public:
  MemFs() = default;
  explicit MemFs(const Image& durable);

  // Set-up helpers; what they create is durable at once.
  void AddFolder(const std::string& path);
  void PutFile(const std::string& path, const Bytes& bytes);
  void PutLink(const std::string& path, const std::string& target);
  void PutOther(const std::string& path);
  // Everything pending reaches the disk, as at a clean shutdown.
  void SettleAll();

  std::optional<Bytes> FileBytes(const std::string& path) const;
  const Image& Live() const { return m_live; }
  const Image& Durable() const { return m_durable; }
  size_t OpenDescriptors() const { return m_fds.size(); }
  size_t PendingCount() const { return m_pending.size(); }

  // Calls made so far, by kind, in order.
  const std::vector<CallKind>& Trace() const { return m_trace; }
  void ClearTrace() { m_trace.clear(); }

  // Power is lost once this many further calls have run: later calls fail
  // with EIO and change nothing.
  void CutAfter(size_t calls);
  // Every state the disk can be in after the cut, without repeats.
  std::vector<Image> CrashImages() const;

  // The call with this index in Trace() order meets the fault, once.
  void InjectAt(size_t callIndex, Fault fault);

  int Open(const std::string& path, int flags, unsigned mode) override;
  ssize_t Read(int fd, void* buf, size_t n) override;
  ssize_t Write(int fd, const void* buf, size_t n) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Mkdir(const std::string& path) override;
  int SyncFolder(const std::string& path) override;
  int Lstat(const std::string& path, fs::NodeKind& kind) override;
  int Fstat(int fd, fs::NodeKind& kind) override;

 private:
  enum class OpKind { Create, MakeFolder, Rename, Unlink, Write, Truncate };
  enum class WriteMode { Whole, Zeros, Short };
  struct Op {
    OpKind kind;
    std::string path;
    std::string path2;
    int inode = -1;
    size_t offset = 0;
    Bytes bytes;
  };
  struct Fd {
    int inode = -1;  // -1 for a folder or other node
    fs::NodeKind kind = fs::NodeKind::File;
    size_t offset = 0;
    bool canRead = false;
    bool canWrite = false;
  };

  static void Apply(Image& image, const Op& op, WriteMode mode);
  static bool IsNameOp(const Op& op) { return op.kind != OpKind::Write && op.kind != OpKind::Truncate; }
  // Counts the call; returns the errno to fail it with, or 0.
  int Enter(CallKind kind);
  std::optional<Fault> TakeFault();
  void Record(Op op);
  bool IsFolder(const std::string& path) const;

  Image m_live;
  Image m_durable;
  std::vector<Op> m_pending;
  std::map<int, Fd> m_fds;
  int m_nextFd = 3;
  int m_nextInode = 1;
  std::vector<CallKind> m_trace;
  std::optional<size_t> m_cutAt;
  std::optional<size_t> m_faultAt;
  Fault m_fault = Fault::Interrupt;
  std::optional<Fault> m_pendingFault;
};

}  // namespace memfs
