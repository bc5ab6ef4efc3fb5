// A private Weston compositor for tests: its own runtime folder (mode 0700) and socket, no
// weston.ini, the pixman renderer. Headless has no input seat at all; on a test X server it runs
// as one X window whose pointer is the compositor's seat, so xdotool there clicks into clients.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"

namespace screen_test {

class WestonServer {
 public:
  WestonServer() : m_runtime("funsetup-weston") {}
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;
  ~WestonServer() { Stop(); }

  // Weston's kiosk shell ("kiosk-shell.so") instead of its desktop; before Start.
  void SetShell(std::string shell) { m_shell = std::move(shell); }

  // xDisplay empty: the headless back end; else the X11 back end on that display. False and a
  // reason (with the end of Weston's log) when it does not come up.
  bool Start(const std::string& xDisplay, int width, int height, std::string* why) {
    chmod(m_runtime.str().c_str(), 0700);
    const std::string log = Log();
    m_pid = fork();
    if (m_pid < 0) return Fail(why, "fork failed");
    if (m_pid == 0) {
      int null = open("/dev/null", O_RDONLY);
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(null, 0);
      dup2(out, 1);
      dup2(out, 2);
      setenv("XDG_RUNTIME_DIR", m_runtime.str().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      if (xDisplay.empty()) unsetenv("DISPLAY");
      else setenv("DISPLAY", xDisplay.c_str(), 1);
      std::vector<std::string> args{"weston",
                                    xDisplay.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
                                    "--use-pixman", "--no-config", "--idle-time=0",
                                    "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                    "--socket=" + std::string(kSocket),
                                    // The screenshot protocol, for reading back what is shown.
                                    "--debug"};
      if (!m_shell.empty()) args.push_back("--shell=" + m_shell);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("weston", argv.data());
      _exit(127);
    }
    // Up once its socket takes a connection, and its shell is running.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
         std::chrono::steady_clock::now() < end;) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return Fail(why, "weston ended at start (is it installed?): " + LogTail());
      }
      // The desktop shell is up once it launches its client; a kiosk shell has none to launch.
      if (Connectable() && LogHas(m_shell.empty() ? "launching '" : m_shell + "'")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    return Fail(why, "weston did not come up: " + LogTail());
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  // WAYLAND_DISPLAY for clients: the socket's full path, so no XDG_RUNTIME_DIR is needed to find it.
  std::string socket() const { return m_runtime.str() + "/" + kSocket; }
  pid_t pid() const { return m_pid; }

  // What the compositor shows, through weston-screenshooter; empty when it fails.
  test_support::RgbImage Screenshot() const {
    const std::string dir = m_runtime.str() + "/shots";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string cmd = "cd '" + dir + "' && WAYLAND_DISPLAY='" + socket() +
                            "' timeout 10 weston-screenshooter >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".png") return test_support::ReadPng(e.path().string());
    return {};
  }

  std::string LogTail() const {
    std::string all = ReadLog();
    return all.size() > 400 ? all.substr(all.size() - 400) : all;
  }

 private:
  static constexpr const char* kSocket = "wl-test";

  std::string Log() const { return m_runtime.str() + "/weston.log"; }
  std::string ReadLog() const {
    std::ifstream f(Log());
    return {std::istreambuf_iterator<char>(f), {}};
  }
  bool LogHas(const std::string& text) const { return ReadLog().find(text) != std::string::npos; }

  bool Connectable() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = socket();
    if (path.size() >= sizeof addr.sun_path) {
      close(fd);
      return false;
    }
    path.copy(addr.sun_path, path.size());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }

  static bool Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
  }

  TempDir m_runtime;
  std::string m_shell;
  pid_t m_pid = -1;
};

}  // namespace screen_test
