// A private D-Bus daemon and child processes joined to it, for tests and benchmarks.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace bustest {

// dbus-daemon --session on a fresh socket, or with configFile's policy, ended with the object.
class PrivateBus {
 public:
  static std::unique_ptr<PrivateBus> Start(std::string* error, const std::string& configFile = "");
  // A session daemon listening at socketPath; Address() is "unix:path=socketPath" without the
  // daemon's guid, so that a daemon started again there is the same bus to its clients.
  static std::unique_ptr<PrivateBus> StartAt(const std::string& socketPath, std::string* error);
  ~PrivateBus();
  const std::string& Address() const { return m_address; }
  void Kill();

 private:
  static std::unique_ptr<PrivateBus> Start(std::string* error, const std::string& configFile,
                                           const std::string& listen);
  pid_t m_pid = -1;
  std::string m_address;
};

// A program run with DBUS_SESSION_BUS_ADDRESS set; its standard output is readable line by line.
class Child {
 public:
  static std::unique_ptr<Child> Start(const std::vector<std::string>& argv, const std::string& busAddress);
  ~Child();  // SIGKILL if still running
  pid_t Pid() const { return m_pid; }
  // "" when no whole line came within the time.
  std::string ReadLine(int timeoutMs);
  void Signal(int sig);
  // Exit status (or 128 + signal); -1 when it did not end within the time.
  int Wait(int timeoutMs);
  bool Running();

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  int m_status = -1;
  std::string m_buffer;
};

}  // namespace bustest
