// The programs on a device root someone has tampered with, or run where they must not guess: each
// writes nothing outside the root, leaves nothing the unit's user cannot use, and never shows a
// failure as success. Every case runs the real programs on temporary roots.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_record.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_record.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

using test_support::ReadText;
using namespace std::chrono_literals;

const SettingsRecord kGood = test_support::MakeRecord(1, {{7, 0}});

void NoBus() {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

CtlResult Ctl(const std::string& root, const std::vector<std::string>& args,
              const std::function<void()>& environment = NoBus) {
  std::vector<std::string> argv{FUNSETUP_CTL_BIN, "--root", root};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCapturing(argv, environment);
}

// The first dialog, headless, until it has loaded its settings and found no MCU.
void StartDialog(ProgramRun& run, const std::vector<std::string>& extra = {"--headless"}) {
  ASSERT_TRUE(run.Start(extra));
  ASSERT_TRUE(run.WaitForStderr("m_hMcuWnd  =0\n", 10s)) << run.Stderr();
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// A failed repair during the load is not silent: one debug line with the call and the system's
// reason, and the dialog still starts on the copy it loaded.
TEST(RootSafety, RepairThatFailsDuringTheLoadSaysWhy) {
  ProgramRun run;
  ASSERT_TRUE(test_support::WriteSettingsCopies(run.Root(), kGood));
  const auto bak = test_support::SettingsBak(run.Root());
  std::filesystem::remove(bak);
  std::filesystem::create_directories(bak / "in-the-way");
  StartDialog(run);
  EXPECT_NE(run.Stderr().find("Settings: repair failed: rename \\NandFlash\\VAQFuns\\Settings.ini.bak: Is a directory\n"),
            std::string::npos)
      << run.Stderr();
  EXPECT_TRUE(std::filesystem::is_directory(bak / "in-the-way"));
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsIni(run.Root())), test_support::ToBytes(kGood));
}

// A hard link at a lock's name leads outside the root: the lock is replaced, and the outside
// file keeps its bytes. The same for the dialog's lock (taken by a writing tool) and the stand-in's.
struct LinkedLockCase {
  const char* name;
  const char* lockName;
  std::function<void(const std::string& root)> run;
  friend void PrintTo(const LinkedLockCase& c, std::ostream* os) { *os << c.name; }
};

const LinkedLockCase kLinkedLockCases[] = {
    {"DialogLockByAWriter", ".funsetup.lock", [](const std::string& root) { Ctl(root, {"defaults", "--yes"}); }},
    {"TransferLock", ".mcu-transfer.lock",
     [](const std::string& root) {
       // Without a bus it ends after taking its lock.
       RunCapturing({MCU_TRANSFER_BIN, "--root", root}, NoBus);
     }},
};

class LinkedLock : public ::testing::TestWithParam<LinkedLockCase> {};

TEST_P(LinkedLock, IsReplacedAndNothingOutsideIsWritten) {
  TempDir dir("linked-lock");
  const std::string root = dir.str() + "/device", outside = dir.str() + "/outside.txt";
  std::filesystem::create_directories(root);
  std::ofstream(outside) << "keep me\n";
  std::filesystem::create_hard_link(outside, root + "/" + GetParam().lockName);
  GetParam().run(root);
  EXPECT_EQ(ReadText(outside), "keep me\n");
  struct stat st {};
  ASSERT_EQ(::lstat((root + "/" + GetParam().lockName).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(Locks, LinkedLock, ::testing::ValuesIn(kLinkedLockCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The lock holds as long as its holder lives: removed or renamed under a running dialog, it is
// taken back, and a second dialog on the root is still refused.
TEST(RootSafety, RemovedOrRenamedLockStillKeepsASecondDialogOut) {
  ProgramRun first;
  StartDialog(first);
  const std::string lock = first.Root() + "/.funsetup.lock";
  const std::string pidLine = std::to_string(first.Pid()) + "\n";
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "renamed" : "removed");
    if (rename) std::filesystem::rename(lock, first.Root() + "/old.lock");
    else std::filesystem::remove(lock);
    // However soon the second comes, it finds the lock held.
    ProgramRun second;
    ASSERT_TRUE(second.Start({"--headless", "--root", first.Root()}));
    const std::optional<int> status = second.WaitForExit(10s);
    ASSERT_TRUE(status) << "a second dialog runs: " << second.Stderr();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << second.Stderr();
    EXPECT_NE(second.Stderr().find("already running on " + first.Root()), std::string::npos) << second.Stderr();
    EXPECT_TRUE(Eventually([&] { return ReadText(lock) == pidLine; })) << ReadText(lock);
  }
  EXPECT_EQ(waitpid(first.Pid(), nullptr, WNOHANG), 0) << "the first dialog ended";
}

// Run as root on a root that belongs to the unit's user, the tools leave that user everything they
// create: the user's dialog then takes the lock and the user's tool saves.
class ForeignOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a root to another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as that user";
    // The temporary folder is root's and closed to others; the user must reach its root.
    ASSERT_EQ(::chmod(m_dir.str().c_str(), 0755), 0);
    std::filesystem::create_directories(m_root);
    ASSERT_EQ(::chown(m_root.c_str(), kUser, kGroup), 0);
  }

  // Every node beneath the root, with the owner it should not have.
  std::vector<std::string> NotTheUsers() const {
    std::vector<std::string> wrong;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_root)) {
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0 || st.st_uid != kUser || st.st_gid != kGroup)
        wrong.push_back(e.path().string() + " " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid));
    }
    return wrong;
  }

  // argv run as the unit's user.
  static CtlResult AsUser(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kUser),
                               "--regid=" + std::to_string(kGroup), "--clear-groups"});
    return RunCapturing(argv, NoBus);
  }

  static constexpr uid_t kUser = 65534;
  static constexpr gid_t kGroup = 65534;
  TempDir m_dir{"foreign-owner"};
  std::string m_root = m_dir.str() + "/device";
};

TEST_F(ForeignOwner, WhatRootCreatesGoesToTheRootsOwner) {
  // A stale lock file left by root, as an earlier run would: taken and handed over. A link at
  // the transfer process's lock is replaced by a fresh file, which goes to the owner too.
  std::ofstream(m_root + "/.funsetup.lock") << "2147483\n";
  std::filesystem::create_symlink(m_dir.str() + "/elsewhere", m_root + "/.mcu-transfer.lock");
  CtlResult r = Ctl(m_root, {"defaults", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A damaged primary is set aside and repaired, as root.
  test_support::WriteHostFile(test_support::SettingsIni(m_root), test_support::ToBytes(test_support::Damaged(kGood)));
  r = Ctl(m_root, {"repair"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunCapturing({FUNSETUP_CTL_BIN, "--root", m_root, "--lib-dir", BIN_DIR, "machine-number", "set", "12345678"},
                   NoBus);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(m_root + "/NandFlash/AreaCode"));
  RunCapturing({MCU_TRANSFER_BIN, "--root", m_root}, NoBus);
  EXPECT_EQ(NotTheUsers(), std::vector<std::string>{});

  // The user's own tool saves, and the user's dialog takes the lock.
  r = AsUser({FUNSETUP_CTL_BIN, "--root", m_root, "set", "usb=on"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = AsUser({FUNSETUP_BIN, "--root", m_root, "--screenshot", m_root + "/shot.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
}

// A lock file an earlier run as root left behind, which the user cannot write: not held, so the
// user's tool replaces it with one of its own instead of failing with "Permission denied".
TEST_F(ForeignOwner, UnwritableStaleLockIsReplacedByTheUser) {
  const std::string lock = m_root + "/.funsetup.lock";
  std::ofstream(lock) << "2147483\n";
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  const CtlResult r = AsUser({FUNSETUP_CTL_BIN, "--root", m_root, "defaults", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(NotTheUsers(), std::vector<std::string>{});
}

// Without a usable HOME or XDG_STATE_HOME no program guesses a shared folder: each asks for --root
// and ends with 2, and nothing appears under /tmp/.local.
struct NoHomeCase {
  const char* name;
  std::vector<std::string> argv;
  const char* program;
  friend void PrintTo(const NoHomeCase& c, std::ostream* os) { *os << c.name; }
};

const NoHomeCase kNoHomeCases[] = {
    {"Dialog", {FUNSETUP_BIN, "--headless"}, "funsetup"},
    {"TransferProcess", {MCU_TRANSFER_BIN}, "mcu-transfer"},
    {"Tool", {FUNSETUP_CTL_BIN, "defaults", "--yes"}, "funsetup-ctl"},
};

class NoHome : public ::testing::TestWithParam<NoHomeCase> {};

TEST_P(NoHome, AsksForARootAndExitsWithTwo) {
  const bool sharedExisted = std::filesystem::exists("/tmp/.local/state/funsetup");
  for (const char* home : {"", "relative/home"}) {
    SCOPED_TRACE(std::string("HOME=") + home);
    const CtlResult r = RunCapturing(GetParam().argv, [&] {
      NoBus();
      unsetenv("XDG_STATE_HOME");
      if (*home) setenv("HOME", home, 1);
      else unsetenv("HOME");
    });
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, std::string(GetParam().program) +
                         ": no device root: neither HOME nor XDG_STATE_HOME is an absolute path; give one with "
                         "--root DIR\n");
  }
  if (!sharedExisted) {
    EXPECT_FALSE(std::filesystem::exists("/tmp/.local/state/funsetup"));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, NoHome, ::testing::ValuesIn(kNoHomeCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Output paths that are not regular files: a character device or a FIFO with a reader is written
// in place, anything else refused with one line; none is ever replaced. The nodes live in a tmpfs
// of a mount namespace of the test's own, so the host's /dev is never touched.
std::string Shell(const std::string& script) {
  const CtlResult r = RunCapturing({"/bin/sh", "-c", script}, NoBus, "", 60000);
  return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

class OutputNode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace and device nodes";
    if (Unshared("true").rfind("status 0", 0) != 0) GTEST_SKIP() << "no mount namespace here";
    ASSERT_TRUE(test_support::WriteSettingsCopies(m_root, kGood));
    std::filesystem::create_directories(m_dev);
  }
  // script runs in a mount namespace of its own whose mounts reach no other: there the mount that
  // holds the scratch folder is made private. unshare's own --propagation private remounts "/",
  // which is no mount point inside a chroot.
  std::string Unshared(const std::string& script) {
    return Shell("unshare -m --propagation unchanged sh -c 'mount --make-rprivate \"$(stat -c %m " + m_dir.str() +
                 ")\" && " + script + "'");
  }
  // script runs in such a namespace with a tmpfs at m_dev holding null (1,3) and a block node.
  std::string InNamespace(const std::string& script) {
    return Unshared("mount -t tmpfs none " + m_dev + " && mknod " + m_dev + "/null c 1 3 && chmod 666 " + m_dev +
                    "/null && mknod " + m_dev + "/block b 7 200 && " + script);
  }

  TempDir m_dir{"output-node"};
  std::string m_root = m_dir.str() + "/device", m_dev = m_dir.str() + "/dev";
};

TEST_F(OutputNode, CharacterDeviceIsWrittenInPlaceAndOtherNodesAreRefused) {
  const std::string ctl = std::string(FUNSETUP_CTL_BIN) + " --root " + m_root;
  const std::string shot = std::string(FUNSETUP_BIN) + " --root " + m_root + " --screenshot ";
  const std::string out = InNamespace(ctl + " export " + m_dev + "/null && echo export=$? && " + shot + m_dev +
                                      "/null && echo shot=$? && stat -c %F " + m_dev + "/null; " + ctl + " export " +
                                      m_dev + "/block; echo block=$?; stat -c %F " + m_dev + "/block; ls -a " + m_dev);
  EXPECT_NE(out.find("export=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("shot=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("character special file\n"), std::string::npos) << out;
  EXPECT_NE(out.find("block=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("funsetup-ctl: export: cannot write " + m_dev + "/block: open " + m_dev +
                     "/block: Operation not supported\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("block special file\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(".tmp"), std::string::npos) << "a temporary left beside the nodes: " << out;
  EXPECT_FALSE(std::filesystem::exists(m_dev + "/null")) << "the namespace's node leaked out";
}

TEST_F(OutputNode, FifoWithAReaderGetsTheExportAndStaysAFifo) {
  const std::string fifo = m_dir.str() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The reader is there before the export; what it writes waits in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const CtlResult r = Ctl(m_root, {"export", fifo});
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(reader);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(got.rfind("# funsetup-ctl settings, format 1\n", 0), 0u) << got;
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A primary longer than a record, whatever its first 86 bytes, is damaged: the load sets it aside
// by a rename (the very file, not a copy) and takes the backup; verify calls it a repair.
TEST(RootSafety, OversizedPrimaryIsSetAsideNotCopied) {
  ProgramRun run;
  ASSERT_TRUE(test_support::WriteSettingsCopies(run.Root(), kGood));
  const std::string ini = test_support::SettingsIni(run.Root()).string();
  std::filesystem::resize_file(ini, 256u << 20);  // sparse: large, and cheap to make
  struct stat big {};
  ASSERT_EQ(::stat(ini.c_str(), &big), 0);

  const CtlResult verify = Ctl(run.Root(), {"verify"});
  EXPECT_EQ(verify.status, 3) << verify.out << verify.err;

  StartDialog(run);
  struct stat aside {};
  ASSERT_EQ(::stat((ini + ".damaged").c_str(), &aside), 0);
  EXPECT_EQ(aside.st_ino, big.st_ino) << "set aside by a copy";
  EXPECT_EQ(test_support::ReadHostFile(ini), test_support::ToBytes(kGood));
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsBak(run.Root())), test_support::ToBytes(kGood));
}

}  // namespace
