// An MCU transfer window in "another process", for in-process dialog tests: it can be missing,
// leave and come back under a new handle, leave sends unhandled, and reply from inside its handler.
#pragma once

#include <functional>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/win/win.h"
#include "tests/support/dialog_harness.h"

class FakeMcuRemote : public IRemoteWindows {
 public:
  static constexpr HWND kFirstHandle = 0x40000001u;

  // Installs itself; after ResetWindowSystem, which forgets it.
  void Install() { SetRemoteWindows(this); }

  // The window appears (under a new handle each time) or its process leaves the bus.
  void Appear() { m_hwnd = m_next++; }
  void Leave() { m_hwnd = 0; }
  HWND Handle() const { return m_hwnd; }

  // The window's handler of MSG_MCUSET: it may reply from inside (McuReply) as a peer replying by
  // send does; false leaves the send unhandled, as a peer that hangs until the bound.
  std::function<bool(WPARAM item, LPARAM value)> handler = [](WPARAM, LPARAM) { return true; };
  std::vector<McuMessage> sent;    // sends that reached the window, handled or not
  std::vector<HWND> sentTo;
  std::vector<McuMessage> posted;  // posts to the window
  std::vector<McuMessage> broadcasts;

  HWND Find(const std::u16string& name) override { return name == MCU_WINDOW_NAME ? m_hwnd : 0; }
  bool IsRemote(HWND hwnd) override { return hwnd != 0 && hwnd == m_hwnd; }
  DWORD OwnerOf(HWND) override { return 0; }
  bool Send(HWND hwnd, UINT msg, WPARAM w, LPARAM l, UINT, LRESULT* result) override {
    *result = 0;
    if (msg != MSG_MCUSET) return false;
    sent.push_back({msg, w, l});
    sentTo.push_back(hwnd);
    return handler(w, l);
  }
  BOOL Post(HWND, UINT msg, WPARAM w, LPARAM l) override {
    if (msg == MSG_MCUSET) posted.push_back({msg, w, l});
    return TRUE;
  }
  void Broadcast(UINT msg, WPARAM w, LPARAM l, bool) override { broadcasts.push_back({msg, w, l}); }
  void LocalWindowsChanged() override {}

 private:
  HWND m_hwnd = 0;
  HWND m_next = kFirstHandle;
};

// A reply of the MCU as the dialog handles it (source 0: the fake lives in this process).
inline void McuReply(TestDlg& d, WPARAM item, LPARAM value) {
  ::SendMessageW(d.m_hWnd, MSG_MCUSETRETURN, item, value);
}
