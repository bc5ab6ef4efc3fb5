// The store on a file system whose inode numbers do not fit in 32 bits: an XFS image with
// allocation groups far enough apart, loop-mounted for the test. A 32-bit build without 64-bit
// file offsets fails every stat there with EOVERFLOW, so valid settings would read as missing
// and a save would fail.
#include "settings/settings_file.h"

#include "platform/fs/device_path.h"
#include "settings/option_index.h"
#include "tests/support/settings_record.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using test_support::MakeRecord;
using test_support::ReadHostFile;
using test_support::ToBytes;
using test_support::WriteHostFile;

constexpr std::uint64_t kPast32Bits = std::uint64_t{1} << 32;

// stat64 whatever the build's offsets, so the test sees the numbers a faulty build cannot.
std::uint64_t InodeOf(const std::filesystem::path& p) {
  struct stat64 st {};
  return ::stat64(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class LargeInodes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting the XFS image needs root";
    // Our own mount namespace: the mount goes away with this process, even after a crash. The
    // scratch folder bound onto itself and made private keeps it from reaching other namespaces
    // ("/" itself is no mount point inside a chroot).
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "unshare: " << std::strerror(errno);
    ASSERT_EQ(::mount(m_dir.str().c_str(), m_dir.str().c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("none", m_dir.str().c_str(), nullptr, MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    const std::string image = (m_dir / "xfs.img").string();
    m_mnt = m_dir / "mnt";
    std::filesystem::create_directory(m_mnt);
    // Three allocation groups of about 550 GiB, sparse: the third one's inodes start at 2^32.
    ASSERT_TRUE(Shell("truncate -s 1700G " + image)) << "cannot make the sparse image";
    ASSERT_TRUE(Shell("mkfs.xfs -q -K -l size=64m -d agcount=3 " + image)) << "mkfs.xfs failed (xfsprogs installed?)";
    ASSERT_TRUE(Shell("mount -t xfs -o loop " + image + " " + m_mnt.string())) << "cannot loop-mount the image";
    m_mounted = true;
    // New folders go round the groups; each folder on the way to the settings is one numbered
    // past 2^32, so the stat of every node the store touches sees such a number.
    m_root = LargeFolder(m_mnt / "device");
    LargeFolder(m_root / "NandFlash");
    LargeFolder(test_support::SettingsFolder(m_root));
    fs::SetDeviceRoot(m_root.string());
  }
  void TearDown() override {
    if (m_mounted) ::umount2(m_mnt.c_str(), MNT_DETACH);
    ::umount2(m_dir.str().c_str(), MNT_DETACH);
  }

  std::filesystem::path LargeFolder(const std::filesystem::path& p) {
    for (int i = 0; i < 16; ++i) {
      const std::filesystem::path candidate = p.string() + "." + std::to_string(i);
      std::filesystem::create_directory(candidate);
      if (InodeOf(candidate) > kPast32Bits) {
        std::filesystem::rename(candidate, p);
        return p;
      }
    }
    ADD_FAILURE() << "no folder numbered past 2^32 beside " << p;
    return p;
  }

  TempDir m_dir{"large-inode"};
  std::filesystem::path m_mnt;
  std::filesystem::path m_root;
  bool m_mounted = false;
};

TEST_F(LargeInodes, ValidSettingsLoadAndASaveIsWritten) {
  const SettingsRecord stored = MakeRecord(0, {{OPT_USB, 1}});
  ASSERT_TRUE(WriteHostFile(test_support::SettingsIni(m_root), ToBytes(stored)));
  ASSERT_TRUE(WriteHostFile(test_support::SettingsBak(m_root), ToBytes(stored)));
  ASSERT_GT(InodeOf(test_support::SettingsIni(m_root)), kPast32Bits);

  CSettingsFile file;
  ASSERT_TRUE(file.IsLoaded()) << "valid settings read as missing";
  EXPECT_EQ(file.GetOption(OPT_USB), static_cast<UINT>(OPTION_ON));

  file.SetOption(OPT_USB, OPTION_OFF);
  ASSERT_TRUE(file.Save());
  const SettingsRecord saved = MakeRecord(0);
  EXPECT_EQ(ReadHostFile(test_support::SettingsIni(m_root)), ToBytes(saved));
  EXPECT_EQ(ReadHostFile(test_support::SettingsBak(m_root)), ToBytes(saved));
}

// No copy yet: the store writes both into the folder numbered past 2^32.
TEST_F(LargeInodes, ASaveIntoAnEmptyFolderMakesBothCopies) {
  CSettingsFile file;
  EXPECT_FALSE(file.IsLoaded());
  file.SetOption(OPT_USB, OPTION_ON);
  ASSERT_TRUE(file.Save());
  const auto ini = ReadHostFile(test_support::SettingsIni(m_root));
  ASSERT_TRUE(ini.has_value());
  EXPECT_EQ((*ini)[OPT_USB], 1);
  EXPECT_EQ(ReadHostFile(test_support::SettingsBak(m_root)), ini);
}

}  // namespace
