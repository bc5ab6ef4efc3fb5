// A private bus per test, this process joined to it, and peers started on it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/base/utf.h"
#include "platform/bus/bus.h"
#include "platform/dbg/dbg.h"
#include "platform/win/win.h"
#include "tests/support/private_bus.h"

namespace bustest {

inline int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// A number as a command-line argument of the helper peer or the stand-in.
inline std::string Arg(unsigned long v) { return std::to_string(v); }

// The line the helper peer and the stand-in log for a message they receive, without its sender.
inline std::string RecvLine(UINT msg, WPARAM wParam, LPARAM lParam) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "recv 0x%04X %u %d", msg, wParam, lParam);
  return buf;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD source;
};

class BusFixture : public ::testing::Test {
 protected:
  static constexpr int kBoundMs = 600;

  void SetUp() override {
    std::string error;
    m_daemon = PrivateBus::Start(&error);
    ASSERT_TRUE(m_daemon) << error;
    dbg::SetSink([this](const std::u16string& s) { m_debug += utf::ToUtf8(s); });
    bus::SetSendTimeoutMs(kBoundMs);
    // This process plays the dialog, so it lets in what the dialog lets in.
    bus::AcceptFromOutside(mcu::kMessagesFromOutside);
    ASSERT_TRUE(bus::ConnectTo(m_daemon->Address()));
    m_dir = ::testing::TempDir() + "bus-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }

  void TearDown() override {
    m_children.clear();
    bus::Disconnect();
    bus::AcceptFromOutside({});
    ResetWindowSystem();
    dbg::SetSink({});
    m_daemon.reset();
    std::filesystem::remove_all(m_dir);
  }

  // A top-level window of this process that records what reaches it.
  HWND OwnWindow(const std::u16string& title) {
    return CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, title, 0, 0, 0, 0, 0, 0,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                             m_received.push_back(Received{h, m, w, l, GetMessageSource()});
                             if (m_onMessage) m_onMessage(m_received.back());
                             return DefWindowProcW(h, m, w, l);
                           });
  }

  // Starts a program on the private bus; *unique gets the name from its "ready" line when it prints one.
  Child* Start(std::vector<std::string> argv, std::string* unique = nullptr) {
    m_children.push_back(Child::Start(argv, m_daemon->Address()));
    Child* c = m_children.back().get();
    if (unique) {
      std::string line = c->ReadLine(5000);
      EXPECT_EQ(line.rfind("ready ", 0), 0u) << line;
      *unique = line.size() > 6 ? line.substr(6) : "";
    }
    return c;
  }

  // Runs this process's loop (bus and queue) until pred() holds or the time is up.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 3000) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      MSG m;
      while (PeekMessageW(&m)) DispatchMessageW(&m);
      if (pred()) return true;
      if (ElapsedMs(start) >= timeoutMs) return false;
      bus::Pump(5);
    }
  }

  HWND WaitFind(const std::u16string& name, int timeoutMs = 3000) {
    HWND h = 0;
    PumpUntil([&] { return (h = FindWindowW(nullptr, name.c_str())) != 0; }, timeoutMs);
    return h;
  }

  std::vector<Received> Of(UINT msg) const {
    std::vector<Received> out;
    for (const Received& r : m_received)
      if (r.msg == msg) out.push_back(r);
    return out;
  }

  // How often the debug output holds text.
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = m_debug.find(text); at != std::string::npos; at = m_debug.find(text, at + 1)) ++n;
    return n;
  }

  bool LogHas(const std::string& path, const std::string& text) {
    for (const std::string& l : ReadLines(path))
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<PrivateBus> m_daemon;
  std::vector<std::unique_ptr<Child>> m_children;
  std::vector<Received> m_received;
  std::function<void(const Received&)> m_onMessage;
  std::string m_debug;
  std::string m_dir;
};

}  // namespace bustest
