/*
 * Runs file calls against two images, one as the program sees it and one as the disk holds it. A
 * call enters through Enter, which traces it and applies the power cut, then picks up an injected
 * fault and checks the live image. A change goes through Record, which alters the live image at
 * once and queues the same operation. Fsync and SyncFolder carry matching queued operations over
 * to the durable image, and CrashImages replays subsets of what is still queued on top of it.
 */
#include "tests/settings/mem_fs.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <tuple>

namespace memfs {
namespace {

using Canon = std::map<std::string, std::tuple<int, std::string, Bytes>>;

// Puts each file's bytes in place of its inode number, so images built with different numbering
// can be equal. Data that no name leads to is ignored, and a name whose data is absent counts as
// an empty file.
Canon Canonical(const Image& image) {
  Canon out;
  for (const auto& [name, e] : image.names) {
    Bytes bytes;
    if (e.kind == fs::NodeKind::File) {
      auto it = image.data.find(e.inode);
      if (it != image.data.end()) bytes = it->second;
    }
    out[name] = {static_cast<int>(e.kind), e.target, bytes};
  }
  return out;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool Image::operator==(const Image& other) const { return Canonical(*this) == Canonical(other); }

std::string Image::Describe() const {
  std::ostringstream out;
  for (const auto& [name, e] : names) {
    out << name;
    if (e.kind == fs::NodeKind::Folder) out << "/";
    if (e.kind == fs::NodeKind::Link) out << " -> " << e.target;
    if (e.kind == fs::NodeKind::File) {
      auto it = data.find(e.inode);
      out << " [" << (it == data.end() ? 0 : it->second.size()) << " bytes]";
    }
    out << "\n";
  }
  return out.str();
}

// New inodes start above the highest one in the image, so a file created later cannot share the
// bytes of an old one.
MemFs::MemFs(const Image& durable) : m_live(durable), m_durable(durable) {
  for (const auto& [inode, bytes] : durable.data) m_nextInode = std::max(m_nextInode, inode + 1);
}

void MemFs::AddFolder(const std::string& path) {
  m_live.names[path] = Entry{fs::NodeKind::Folder, -1, {}};
  m_durable.names[path] = m_live.names[path];
}

// Takes a fresh inode even when the path exists, so a descriptor opened earlier keeps the old
// bytes.
void MemFs::PutFile(const std::string& path, const Bytes& bytes) {
  const int inode = m_nextInode++;
  m_live.names[path] = Entry{fs::NodeKind::File, inode, {}};
  m_live.data[inode] = bytes;
  m_durable.names[path] = m_live.names[path];
  m_durable.data[inode] = bytes;
}

void MemFs::PutLink(const std::string& path, const std::string& target) {
  m_live.names[path] = Entry{fs::NodeKind::Link, -1, target};
  m_durable.names[path] = m_live.names[path];
}

void MemFs::PutOther(const std::string& path) {
  m_live.names[path] = Entry{fs::NodeKind::Other, -1, {}};
  m_durable.names[path] = m_live.names[path];
}

void MemFs::SettleAll() {
  // The live image already includes the queued operations; left in the queue, they would be
  // applied a second time by a later flush.
  m_pending.clear();
  m_durable = m_live;
}

std::optional<Bytes> MemFs::FileBytes(const std::string& path) const {
  auto it = m_live.names.find(path);
  if (it == m_live.names.end() || it->second.kind != fs::NodeKind::File) return std::nullopt;
  return m_live.data.at(it->second.inode);
}

// The cut is kept as an index into the trace: with 5 calls traced, CutAfter(3) stores 8, so calls
// 5, 6 and 7 run and call 8 fails. Clearing the trace afterwards moves the cut further off.
void MemFs::CutAfter(size_t calls) { m_cutAt = m_trace.size() + calls; }

void MemFs::InjectAt(size_t callIndex, Fault fault) {
  m_faultAt = callIndex;
  m_fault = fault;
}

void MemFs::Apply(Image& image, const Op& op, WriteMode mode) {
  switch (op.kind) {
    case OpKind::Create:
      image.names[op.path] = Entry{fs::NodeKind::File, op.inode, {}};
      // Keeps bytes already there: a file flush can make the data durable before the operation
      // that creates the name is applied.
      image.data.try_emplace(op.inode);
      break;
    case OpKind::MakeFolder:
      image.names[op.path] = Entry{fs::NodeKind::Folder, -1, {}};
      break;
    case OpKind::Rename: {
      // A rename whose source never reached the disk has nothing to move.
      auto from = image.names.find(op.path);
      if (from == image.names.end()) break;
      auto to = image.names.find(op.path2);
      if (to != image.names.end() && to->second.kind == fs::NodeKind::Folder) break;
      // The entry is copied first because erasing it invalidates the iterator.
      Entry moved = from->second;
      image.names.erase(from);
      image.names[op.path2] = moved;
      break;
    }
    case OpKind::Unlink:
      image.names.erase(op.path);
      break;
    case OpKind::Write: {
      // Creates the data if needed, as a write may survive when the file's creation did not.
      Bytes& d = image.data[op.inode];
      size_t n = op.bytes.size();
      // A short write of 5 bytes lands 2. The file grows only to the end of what landed, and a gap
      // before the offset is filled with zeros.
      if (mode == WriteMode::Short) n /= 2;
      if (d.size() < op.offset + n) d.resize(op.offset + n, 0);
      for (size_t i = 0; i < n; ++i) d[op.offset + i] = mode == WriteMode::Zeros ? 0 : op.bytes[i];
      break;
    }
    case OpKind::Truncate:
      image.data[op.inode].resize(op.offset, 0);
      break;
  }
}

std::vector<Image> MemFs::CrashImages() const {
  // Every subset of the pending operations, and for each surviving write each
  // of its three outcomes: a mixed-radix count over the pending list.
  std::vector<Image> out;
  std::vector<int> choice(m_pending.size(), 0);
  // Digit 0 means the operation was lost. A write has three more digits, which less one are the
  // WriteMode values, so the order of that enum matters. One create and one write make 2 * 4 = 8
  // combinations.
  auto radix = [&](size_t i) { return m_pending[i].kind == OpKind::Write ? 4 : 2; };
  for (;;) {
    Image image = m_durable;
    for (size_t i = 0; i < m_pending.size(); ++i) {
      if (choice[i] == 0) continue;
      Apply(image, m_pending[i], static_cast<WriteMode>(choice[i] - 1));
    }
    if (std::find(out.begin(), out.end(), image) == out.end()) out.push_back(image);
    // Adds one with carry: with radices 2 and 4, digits {1, 2} become {0, 3}. When the carry runs
    // off the end, every combination has been tried; with nothing pending that happens after the
    // first pass, leaving just the durable image.
    size_t i = 0;
    while (i < choice.size() && ++choice[i] == radix(i)) choice[i++] = 0;
    if (i == choice.size()) break;
  }
  return out;
}

int MemFs::Enter(CallKind kind) {
  const size_t index = m_trace.size();
  m_trace.push_back(kind);
  // The call is already traced at this point, so failed calls keep their index. The cut comes
  // before the fault, which therefore stays unused once power is gone.
  if (m_cutAt && index >= *m_cutAt) return EIO;
  if (m_faultAt && *m_faultAt == index) {
    m_faultAt.reset();
    m_pendingFault = m_fault;
  }
  return 0;
}

// Each call takes the fault right after Enter, even one it has no answer to, such as NoSpace on a
// rename. Otherwise it would strike the next call instead.
std::optional<Fault> MemFs::TakeFault() {
  auto f = m_pendingFault;
  m_pendingFault.reset();
  return f;
}

void MemFs::Record(Op op) {
  // Must come before the move, which empties the operation.
  Apply(m_live, op, WriteMode::Whole);
  m_pending.push_back(std::move(op));
}

bool MemFs::IsFolder(const std::string& path) const {
  auto it = m_live.names.find(path);
  return it != m_live.names.end() && it->second.kind == fs::NodeKind::Folder;
}

int MemFs::Open(const std::string& pathIn, int flags, unsigned) {
  if (int e = Enter(CallKind::Open)) return -e;
  const auto fault = TakeFault();
  if (fault == Fault::Interrupt) return -EINTR;
  if (fault == Fault::IoError) return -EIO;
  std::string path = pathIn;
  auto it = m_live.names.find(path);
  if (it != m_live.names.end() && it->second.kind == fs::NodeKind::Link) {
    if (flags & O_NOFOLLOW) return -ELOOP;
    // One link is followed, and its target is looked up as a full path. With O_CREAT, a target
    // that does not exist is created under its own name.
    path = it->second.target;
    it = m_live.names.find(path);
  }
  const int access = flags & O_ACCMODE;
  Fd fd;
  fd.canRead = access == O_RDONLY || access == O_RDWR;
  fd.canWrite = access == O_WRONLY || access == O_RDWR;
  if (it == m_live.names.end()) {
    if (!(flags & O_CREAT)) return -ENOENT;
    if (!IsFolder(Parent(path))) return -ENOENT;
    fd.inode = m_nextInode++;
    Record(Op{OpKind::Create, path, {}, fd.inode, 0, {}});
  } else {
    if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
    fd.kind = it->second.kind;
    if (fd.kind == fs::NodeKind::Folder && fd.canWrite) return -EISDIR;
    if (fd.kind == fs::NodeKind::File) {
      fd.inode = it->second.inode;
      // For a truncation the offset field carries the new size, here 0. It stays pending, so a
      // crash can bring the old contents back.
      if ((flags & O_TRUNC) && fd.canWrite) Record(Op{OpKind::Truncate, path, {}, fd.inode, 0, {}});
    }
  }
  // Numbers are not reused, so a closed descriptor gives EBADF instead of reaching a newer file.
  const int n = m_nextFd++;
  m_fds[n] = fd;
  return n;
}

ssize_t MemFs::Read(int fdn, void* buf, size_t n) {
  if (int e = Enter(CallKind::Read)) return -e;
  const auto fault = TakeFault();
  if (fault == Fault::Interrupt) return -EINTR;
  if (fault == Fault::IoError) return -EIO;
  auto it = m_fds.find(fdn);
  if (it == m_fds.end() || !it->second.canRead) return -EBADF;
  Fd& fd = it->second;
  if (fd.kind == fs::NodeKind::Folder) return -EISDIR;
  if (fd.inode < 0) return 0;
  const Bytes& d = m_live.data[fd.inode];
  // The file may have been truncated through another descriptor; without this check the
  // subtraction below would wrap around.
  if (fd.offset >= d.size()) return 0;
  const size_t count = std::min(n, d.size() - fd.offset);
  std::memcpy(buf, d.data() + fd.offset, count);
  fd.offset += count;
  return static_cast<ssize_t>(count);
}

ssize_t MemFs::Write(int fdn, const void* buf, size_t n) {
  if (int e = Enter(CallKind::Write)) return -e;
  const auto fault = TakeFault();
  if (fault == Fault::Interrupt) return -EINTR;
  if (fault == Fault::NoSpace) return -ENOSPC;
  auto it = m_fds.find(fdn);
  if (it == m_fds.end() || !it->second.canWrite || it->second.inode < 0) return -EBADF;
  Fd& fd = it->second;
  // A single byte is still written whole, so a caller that loops on short writes makes progress.
  if (fault == Fault::ShortWrite && n > 1) n /= 2;
  const auto* p = static_cast<const std::uint8_t*>(buf);
  Record(Op{OpKind::Write, {}, {}, fd.inode, fd.offset, Bytes(p, p + n)});
  fd.offset += n;
  return static_cast<ssize_t>(n);
}

int MemFs::Fsync(int fdn) {
  if (int e = Enter(CallKind::Fsync)) return -e;
  const auto fault = TakeFault();
  if (fault == Fault::Interrupt) return -EINTR;
  if (fault == Fault::FlushFails) return -EIO;
  auto it = m_fds.find(fdn);
  if (it == m_fds.end()) return -EBADF;
  const int inode = it->second.inode;
  std::vector<Op> rest;
  for (Op& op : m_pending) {
    // Only this file's writes and truncations become durable. A new file's name stays pending
    // until its folder is flushed, so its data can be on disk with no name leading to it.
    if (!IsNameOp(op) && op.inode == inode) {
      Apply(m_durable, op, WriteMode::Whole);
    } else {
      rest.push_back(std::move(op));
    }
  }
  m_pending = std::move(rest);
  return 0;
}

int MemFs::Close(int fdn) {
  // After the cut this returns before the descriptor is released, so it still counts as open.
  if (int e = Enter(CallKind::Close)) return -e;
  const auto fault = TakeFault();
  // Like Linux, an interrupted close has still released the descriptor.
  if (m_fds.erase(fdn) == 0) return -EBADF;
  return fault == Fault::Interrupt ? -EINTR : 0;
}

int MemFs::Rename(const std::string& from, const std::string& to) {
  if (int e = Enter(CallKind::Rename)) return -e;
  if (TakeFault() == Fault::Interrupt) return -EINTR;
  if (m_live.names.count(from) == 0) return -ENOENT;
  if (IsFolder(to)) return -EISDIR;
  if (!IsFolder(Parent(to))) return -ENOENT;
  Record(Op{OpKind::Rename, from, to, -1, 0, {}});
  return 0;
}

int MemFs::Unlink(const std::string& path) {
  if (int e = Enter(CallKind::Unlink)) return -e;
  if (TakeFault() == Fault::Interrupt) return -EINTR;
  auto it = m_live.names.find(path);
  if (it == m_live.names.end()) return -ENOENT;
  if (it->second.kind == fs::NodeKind::Folder) return -EISDIR;
  // Only the name goes; the data stays under its inode, so open descriptors can still read it.
  Record(Op{OpKind::Unlink, path, {}, -1, 0, {}});
  return 0;
}

int MemFs::Mkdir(const std::string& path) {
  if (int e = Enter(CallKind::Mkdir)) return -e;
  if (TakeFault() == Fault::Interrupt) return -EINTR;
  if (m_live.names.count(path)) return -EEXIST;
  if (!IsFolder(Parent(path))) return -ENOENT;
  Record(Op{OpKind::MakeFolder, path, {}, -1, 0, {}});
  return 0;
}

int MemFs::SyncFolder(const std::string& path) {
  if (int e = Enter(CallKind::SyncFolder)) return -e;
  const auto fault = TakeFault();
  if (fault == Fault::Interrupt) return -EINTR;
  if (fault == Fault::FlushFails) return -EIO;
  if (!IsFolder(path)) return -ENOTDIR;
  // Operations with one path leave path2 empty, and Parent would give "." for it, wrongly matching
  // a flush of that folder.
  auto inFolder = [&](const std::string& p) { return !p.empty() && Parent(p) == path; };
  std::vector<Op> rest;
  for (Op& op : m_pending) {
    // A rename between folders becomes durable as a whole when either folder is flushed, so the
    // file is not left under both names or neither.
    if (IsNameOp(op) && (inFolder(op.path) || inFolder(op.path2))) {
      Apply(m_durable, op, WriteMode::Whole);
    } else {
      rest.push_back(std::move(op));
    }
  }
  m_pending = std::move(rest);
  return 0;
}

// Reports a link as a link, without following it; kind is left untouched on failure.
int MemFs::Lstat(const std::string& path, fs::NodeKind& kind) {
  if (int e = Enter(CallKind::Lstat)) return -e;
  if (TakeFault() == Fault::Interrupt) return -EINTR;
  auto it = m_live.names.find(path);
  if (it == m_live.names.end()) return -ENOENT;
  kind = it->second.kind;
  return 0;
}

int MemFs::Fstat(int fdn, fs::NodeKind& kind) {
  if (int e = Enter(CallKind::Fstat)) return -e;
  if (TakeFault() == Fault::Interrupt) return -EINTR;
  auto it = m_fds.find(fdn);
  if (it == m_fds.end()) return -EBADF;
  // The kind was stored at open, so the answer holds even after the name was renamed or removed.
  kind = it->second.kind;
  return 0;
}

}  // namespace memfs
