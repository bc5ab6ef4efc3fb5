// The real loader against the built stand-in and its test builds: the four
// outcomes the machine-number dialog tells apart, and that a library outside
// the library folder is never loaded.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peers/areacode/areacode.h"
#include "platform/dll/dll.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class HostLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    m_savedFolder = dll::LibraryFolder();
    const char* root = std::getenv(areacode::kRootEnv);
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    if (root) m_savedRoot = root;
    setenv(areacode::kRootEnv, m_root.str().c_str(), 1);
  }
  void TearDown() override {
    dll::SetLibraryFolder(m_savedFolder);
    if (m_savedRoot.empty()) unsetenv(areacode::kRootEnv);
    else setenv(areacode::kRootEnv, m_savedRoot.c_str(), 1);
  }

  TempDir m_root;
  TempDir m_empty;
  std::string m_savedFolder;
  std::string m_savedRoot;
};

// In the order a caller meets them: no handle, a handle without the function, a function that
// returns 0, and a function that returns nonzero.
enum class Outcome { kMissing, kNoExport, kCallFails, kSuccess };

struct OutcomeCase {
  const char* what;
  std::string folder;  // "" = an empty folder
  Outcome outcome;
};

TEST_F(HostLoadTest, TheFourOutcomes) {
  const OutcomeCase cases[] = {
      {"missing", "", Outcome::kMissing},
      {"no export", NOEXPORT_DIR, Outcome::kNoExport},
      {"export fails", FAILS_DIR, Outcome::kCallFails},
      {"stand-in", AREACODE_DIR, Outcome::kSuccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a stored file, so the exists check below speaks for this case
    // alone, whatever the order of the table.
    fs::remove_all(m_root.path() / "NandFlash");
    // An empty entry is swapped for a real but empty folder: this case is about a file that is not
    // there, not about having no library folder set.
    dll::SetLibraryFolder(c.folder.empty() ? m_empty.str() : c.folder);

    HMODULE h = LoadLibraryW(u"AreaCode.dll");
    ASSERT_EQ(h != 0, c.outcome != Outcome::kMissing);
    if (!h) continue;
    auto proc = reinterpret_cast<SetAreaCodeProc>(GetProcAddressW(h, u"SetAreaCode"));
    ASSERT_EQ(proc != nullptr, c.outcome != Outcome::kNoExport);
    if (proc) {
      EXPECT_EQ(proc("A1", 2) != 0, c.outcome == Outcome::kSuccess);
      fs::path stored = m_root.path() / areacode::kFolder / areacode::kFile;
      // A failing call must leave no file behind; a successful one stores the two characters of
      // "A1" and a newline.
      ASSERT_EQ(fs::exists(stored), c.outcome == Outcome::kSuccess);
      if (fs::exists(stored)) {
        std::ifstream in(stored);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "A1\n");
      }
    }
    EXPECT_TRUE(FreeLibrary(h));
  }
}

// dlsym on a library handle also searches the libraries it links to, so a bare lookup would find
// SetAreaCode through Depender. GetProcAddressW has to tell a library's own exports from those,
// while DependerCallsThrough, defined in Depender itself, is still found.
TEST_F(HostLoadTest, AnExportOfADependencyDoesNotCount) {
  dll::SetLibraryFolder(DEPENDER_DIR);
  HMODULE h = LoadLibraryW(u"Depender.dll");
  ASSERT_NE(h, 0u);
  EXPECT_NE(GetProcAddressW(h, u"DependerCallsThrough"), nullptr);
  EXPECT_EQ(GetProcAddressW(h, u"SetAreaCode"), nullptr);
  FreeLibrary(h);
}

// Runs the probe with the given directory and LD_LIBRARY_PATH; its one output line.
std::string Probe(const std::vector<std::string>& args, const std::string& cwd) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    close(pipeFd[1]);
    // Exit codes 3 and 4 mark a failed chdir or exec; the parent turns any nonzero status into
    // "probe failed". _exit skips the exit handlers and buffers inherited from the test process.
    if (chdir(cwd.c_str()) != 0) _exit(3);
    // The dynamic loader reads LD_LIBRARY_PATH when a program starts, so it has to be set before
    // execv, not inside the probe.
    setenv("LD_LIBRARY_PATH", cwd.c_str(), 1);
    std::vector<char*> argv;
    std::string probe = DLL_PROBE;
    argv.push_back(probe.data());
    // execv wants mutable char pointers, hence a copy. The vector must not grow or change once the
    // pointers into its strings are taken.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(probe.c_str(), argv.data());
    _exit(4);
  }
  // As long as the parent holds its own write end open, the read loop never sees end of file.
  close(pipeFd[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  // Waited for only after the pipe is drained, so the child cannot block on a full pipe while the
  // parent waits for it.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "probe failed";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The copy is planted under the translated name and also under names closer to the one asked for,
// so a search by either spelling would find it and show up as a path instead of "missing".
TEST_F(HostLoadTest, ALibraryPlantedInTheCurrentDirectoryOrSearchPathIsNotLoaded) {
  TempDir plant;
  fs::path real = fs::path(AREACODE_DIR) / "libAreaCode.so";
  for (const char* name : {"libAreaCode.so", "AreaCode.dll", "AreaCode.so"})
    fs::copy_file(real, plant.path() / name);

  EXPECT_EQ(Probe({"--lib-dir", m_empty.str(), "AreaCode.dll"}, plant.str()), "missing");
  // The same copy is loadable when it is the library folder, so the refusal above is the folder's doing.
  EXPECT_EQ(Probe({"--lib-dir", plant.str(), "AreaCode.dll"}, plant.str()),
            (plant.path() / "libAreaCode.so").string());
  // Without --lib-dir the folder is the program's own, never the current one.
  EXPECT_EQ(Probe({"AreaCode.dll"}, plant.str()),
            (fs::canonical(DLL_PROBE).parent_path() / "libAreaCode.so").string());
}

}  // namespace
