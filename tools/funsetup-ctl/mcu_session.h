// funsetup-ctl in the dialog's place on the window bus, for one run of `mcu get` or `mcu set`:
// the same accepted messages, the same trust in the MCU window, a window titled "FunSetup" so
// that the MCU's answers come here, and a bound on every wait. The caller holds the device
// root's "funsetup" lock meanwhile, so no dialog starts in the middle and takes the answers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"
#include "tools/funsetup-ctl/mcu_items.h"

namespace ctl {

class McuSession {
 public:
  // Joins the bus and finds the MCU window; nullptr and *why when either fails.
  static std::unique_ptr<McuSession> Open(int timeoutMs, std::string* why);
  ~McuSession();
  McuSession(const McuSession&) = delete;
  McuSession& operator=(const McuSession&) = delete;

  // Sends the request and waits for the MCU's MSG_MCUSETRETURN of that item, all within the bound;
  // the value it reports, or std::nullopt and *why.
  std::optional<LPARAM> Exchange(const McuRequest& request, std::string* why);

 private:
  explicit McuSession(int timeoutMs) : m_timeoutMs(timeoutMs) {}
  bool Start(std::string* why);
  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::string Unanswered(const char* what) const;

  struct Answer {
    UINT item;
    LPARAM value;
  };
  int m_timeoutMs;
  HWND m_hMcuWnd = 0;
  DWORD m_mcuProcess = 0;
  HWND m_hWnd = 0;
  std::vector<Answer> m_answers;
};

}  // namespace ctl
