// A private X server for tests and benchmarks: Xvfb on a display number it picks itself.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace screen_test {

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { Stop(); }

  // geometry such as "800x480x24". False and a reason when Xvfb cannot be started.
  bool Start(const std::string& geometry, std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) return Fail(why, "pipe failed");
    m_pid = fork();
    if (m_pid < 0) return Fail(why, "fork failed");
    if (m_pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      // -displayfd: the server takes the first free display number and writes it to us.
      // -noreset: by default the server resets when its last client leaves and refuses new
      // ones meanwhile, so a test that closes its screen and opens another could find none.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return Fail(why, "Xvfb did not start (is it installed?)");
    }
    m_display = ":" + number;
    return true;
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

  const std::string& display() const { return m_display; }
  pid_t pid() const { return m_pid; }

 private:
  static bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
  }

  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace screen_test
