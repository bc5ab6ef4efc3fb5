#include "machineno/area_code_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/dll/dll.h"
#include "platform/win/remote.h"
#include "res/texts.h"

extern char** environ;

namespace machineno {
namespace {

using Clock = std::chrono::steady_clock;

// How long a helper that was told to stop may take to end what it started.
constexpr int kHelperEndMs = 2 * kEndProcessesMs;

struct ResultText {
  AreaCodeResult result;
  const char16_t* text;
};
constexpr ResultText kResultTexts[] = {
    {AreaCodeResult::kSet, res::kTextNumberSet},         {AreaCodeResult::kFailed, res::kTextNumberFailed},
    {AreaCodeResult::kMissing, res::kTextFileMissing},   {AreaCodeResult::kNoExport, res::kTextNullExport},
    {AreaCodeResult::kEmpty, nullptr},
};

int g_boundMs = kAreaCodeBoundMs;
std::string g_helper;

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  void Reset(int fd = -1) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

std::u16string Line(const std::string& text) { return u"AreaCode.dll: " + utf::FromUtf8(text) + u"\n"; }
std::string SystemReason(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// Above the standard descriptors and 3, so each lands on its child number by a real dup2.
int High(int fd) {
  if (fd < 0) return -1;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// The helper with its stdin holding the number and descriptor 3 the write end of *answer.
// Every other descriptor is closed in it; it leads a process group of its own.
pid_t Spawn(const std::string& helper, const std::string& libDir, std::string_view number, Fd* answer,
            std::string* why) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return *why = "no pipe" + SystemReason(errno), -1;
  Fd inRead(High(in[0])), inWrite(in[1]);
  if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) return *why = "no pipe" + SystemReason(errno), -1;
  answer->Reset(out[0]);
  Fd outWrite(High(out[1]));
  if (inRead.get() < 0 || outWrite.get() < 0) return *why = "no descriptor" + SystemReason(errno), -1;
  // Written before the child exists: small enough for the pipe, and no reader to vanish.
  if (!number.empty() && write(inWrite.get(), number.data(), number.size()) != static_cast<ssize_t>(number.size()))
    return *why = "cannot hand over the number" + SystemReason(errno), -1;
  inWrite.Reset();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inRead.get(), 0);
  // The library's own output has no reader; diagnostics go to stderr, which is shared.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outWrite.get(), kResultFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kResultFd + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  // The caller blocks its stop signals and ignores SIGPIPE; the helper starts plain.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string lib = libDir;
  std::string option = "--lib-dir";
  std::string program = helper;
  char* argv[] = {program.data(), option.data(), lib.data(), nullptr};
  pid_t pid = -1;
  int error = posix_spawn(&pid, helper.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return *why = "cannot run " + helper + SystemReason(error), -1;
  return pid;
}

int LeftMs(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the answer until end of file; false when the deadline came first.
bool ReadAnswer(int fd, Clock::time_point deadline, std::string* answer) {
  for (;;) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n > 0) {
      if (answer->size() < kMaxAnswerBytes) answer->append(buf, static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return true;
    int left = LeftMs(deadline);
    if (left == 0) return false;
    // The screen keeps painting while we wait; only this pipe's readiness ends the wait early.
    WaitWhileBlocked(fd, POLLIN, left);
  }
}

bool HasExited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits for the helper to end without reaping it, so its process group stays its own.
bool WaitForExit(pid_t pid, Clock::time_point deadline) {
  Fd pidFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  while (!HasExited(pid)) {
    int left = LeftMs(deadline);
    if (left == 0) return false;
    if (pidFd.get() >= 0) {
      WaitWhileBlocked(pidFd.get(), POLLIN, left);
    } else {
      // Without pidfd (before Linux 5.3) look again every few milliseconds.
      WaitWhileBlocked(-1, 0, std::min(left, 20));
    }
  }
  return true;
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The result of the answer's lines, forwarding the debug ones; nothing for a garbled answer.
std::optional<AreaCodeResult> ParseAnswer(std::string_view answer) {
  std::optional<AreaCodeResult> result;
  bool garbled = answer.size() >= kMaxAnswerBytes;
  while (!answer.empty()) {
    size_t end = answer.find('\n');
    if (end == std::string_view::npos) {
      garbled = true;
      break;
    }
    std::string_view line = answer.substr(0, end);
    answer.remove_prefix(end + 1);
    if (line.starts_with(kDebugRecord) && !result) {
      line.remove_prefix(kDebugRecord.size());
      NKDbgPrintfW(u"%s\n", utf::FromUtf8(line).c_str());
      continue;
    }
    bool known = false;
    if (line.starts_with(kResultRecord) && !result) {
      line.remove_prefix(kResultRecord.size());
      for (const auto& w : kResultWords)
        if (w.word == line) result = w.result, known = true;
    }
    garbled = garbled || !known;
  }
  if (garbled) return std::nullopt;
  return result;
}

}  // namespace

AreaCodeOutcome CallSetAreaCode(const std::string& libDir, std::string_view number) {
  AreaCodeOutcome outcome;
  const std::string helper = AreaCodeHelper();
  if (helper.empty()) return outcome.why = Line("cannot find the program's folder"), outcome;
  if (number.size() > kMaxNumberBytes) return outcome.why = Line("the number is too long"), outcome;

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_boundMs);
  Fd answerFd;
  std::string why;
  pid_t pid = Spawn(helper, libDir, number, &answerFd, &why);
  if (pid < 0) return outcome.why = Line(why), outcome;

  std::string answer;
  bool ended = ReadAnswer(answerFd.get(), deadline, &answer) && WaitForExit(pid, deadline);
  if (!ended) {
    // Closing the answer tells the helper the call is over: it kills what the library started,
    // daemons included, and ends. Only a helper that does not is killed outright.
    answerFd.Reset();
    WaitForExit(pid, Clock::now() + std::chrono::milliseconds(kHelperEndMs));
  }
  // A helper that is not ours may have left something in its group; the helper, not yet
  // reaped, keeps the group's number from being reused until then.
  killpg(pid, SIGKILL);
  kill(pid, SIGKILL);  // in case the library moved the helper out of its group
  int status = Reap(pid);

  std::optional<AreaCodeResult> result = ParseAnswer(answer);
  const std::string name = kAreaCodeHelperName;
  if (!ended) {
    why = name + " gave no answer within " + std::to_string(g_boundMs) + " ms and was stopped";
  } else if (WIFSIGNALED(status)) {
    why = name + " ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = name + " ended with exit status " + std::to_string(WEXITSTATUS(status));
  } else if (!result) {
    why = name + " gave no valid answer";
  } else {
    outcome.result = *result;
    return outcome;
  }
  outcome.why = Line(why);
  return outcome;
}

const char16_t* AreaCodeResultText(AreaCodeResult result) {
  for (const auto& row : kResultTexts)
    if (row.result == result) return row.text;
  return res::kTextNumberFailed;
}

void SetAreaCodeBoundMs(int ms) { g_boundMs = ms > 0 ? ms : kAreaCodeBoundMs; }
void SetAreaCodeHelper(const std::string& path) { g_helper = path; }

std::string AreaCodeHelper() {
  if (!g_helper.empty()) return g_helper;
  const std::string folder = dll::ProgramFolder();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / kAreaCodeHelperName).string();
}

}  // namespace machineno
