// A private bus per test, this process joined to it, and peers started on it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/dbg/dbg.h"
#include "platform/base/utf.h"
#include "platform/win/win.h"
#include "tests/support/private_bus.h"

namespace bustest {

inline constexpr UINT kMcuSet = 0x9780;
inline constexpr UINT kMcuSetReturn = 0x9781;
inline constexpr UINT kSetupStarted = 0x9775;
inline constexpr UINT kRdsChanged = 0x9524;

inline int ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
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
    daemon_ = PrivateBus::Start(&error);
    ASSERT_TRUE(daemon_) << error;
    dbg::SetSink([this](const std::u16string& s) { debug_ += utf::ToUtf8(s); });
    bus::SetSendTimeoutMs(kBoundMs);
    ASSERT_TRUE(bus::ConnectTo(daemon_->Address()));
    dir_ = ::testing::TempDir() + "bus-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    children_.clear();
    bus::Disconnect();
    ResetWindowSystem();
    dbg::SetSink({});
    daemon_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A top-level window of this process that records what reaches it.
  HWND OwnWindow(const std::u16string& title) {
    return CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, title, 0, 0, 0, 0, 0, 0,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                             received_.push_back(Received{h, m, w, l, GetMessageSource()});
                             if (onMessage_) onMessage_(received_.back());
                             return DefWindowProcW(h, m, w, l);
                           });
  }

  // Starts a program on the private bus; *unique gets the name from its "ready" line when it prints one.
  Child* Start(std::vector<std::string> argv, std::string* unique = nullptr) {
    children_.push_back(Child::Start(argv, daemon_->Address()));
    Child* c = children_.back().get();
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
    for (const Received& r : received_)
      if (r.msg == msg) out.push_back(r);
    return out;
  }

  bool LogHas(const std::string& path, const std::string& text) {
    for (const std::string& l : ReadLines(path))
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<PrivateBus> daemon_;
  std::vector<std::unique_ptr<Child>> children_;
  std::vector<Received> received_;
  std::function<void(const Received&)> onMessage_;
  std::string debug_;
  std::string dir_;
};

}  // namespace bustest
