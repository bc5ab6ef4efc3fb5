#include "tools/funsetup-ctl/mcu_session.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "platform/bus/trust.h"
#include "platform/win/win.h"

namespace ctl {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the loop (queue and bus) until done() or the deadline; the bus wait blocks, it does not spin.
bool PumpUntil(Clock::time_point deadline, const std::function<bool()>& done) {
  for (;;) {
    MSG m;
    while (PeekMessageW(&m)) DispatchMessageW(&m);
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    bus::Pump(static_cast<int>(std::min<long long>(left, 100)));
  }
}

}  // namespace

std::unique_ptr<McuSession> McuSession::Open(int timeoutMs, std::string* why) {
  std::unique_ptr<McuSession> s(new McuSession(timeoutMs));
  if (!s->Start(why)) return nullptr;
  return s;
}

bool McuSession::Start(std::string* why) {
  bus::SetSendTimeoutMs(m_timeoutMs);
  // What the dialog lets in, and the MCU window only from the holder of the MCU's name.
  bus::AcceptFromOutside(mcu::kMessagesFromOutside);
  bus::TrustTitleOnlyFrom(MCU_WINDOW_NAME, mcu::kMcuReservedBusName);
  std::string busWhy;
  if (!bus::Connect(&busWhy)) {
    *why = busWhy;
    return false;
  }
  m_hMcuWnd = FindWindowW(nullptr, MCU_WINDOW_NAME);
  if (!m_hMcuWnd) {
    *why = "no MCU window (\"DVDTransferMSGWND\") on the bus: is the MCU transfer process running?";
    return false;
  }
  m_mcuProcess = GetWindowProcess(m_hMcuWnd);
  // Titled from the start: the MCU answers the window "FunSetup", and a title is claimed on the
  // bus before anything this process sends afterwards.
  m_hWnd = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, SETUP_WINDOW_TITLE, 0, 0, 0, 0, 0, 0,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnMessage(h, m, w, l); });
  if (!m_hWnd) {
    *why = "cannot create the window \"FunSetup\"";
    return false;
  }
  // Told to the MCU alone (no broadcast: the unit's other programs would take it for the dialog's
  // start): a new FunSetup to answer. The MCU hands over answers it kept for an earlier one; they
  // answer no question of ours, so they are dropped.
  LRESULT result = 0;
  if (!SendMessageTimeoutW(m_hMcuWnd, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM, SMTO_NORMAL,
                           static_cast<UINT>(m_timeoutMs), &result)) {
    *why = Unanswered("MSG_SETUP_STARTED");
    return false;
  }
  PumpUntil(Clock::now(), [] { return false; });
  m_answers.clear();
  return true;
}

McuSession::~McuSession() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  bus::Disconnect();
}

LRESULT McuSession::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // As the dialog does: an answer counts only from the process owning the MCU window.
  if (msg == MSG_MCUSETRETURN && GetMessageSource() == m_mcuProcess && m_mcuProcess != 0)
    m_answers.push_back({wParam, lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::string McuSession::Unanswered(const char* what) const {
  if (!IsWindow(m_hMcuWnd)) return std::string("the MCU window went away before it answered ") + what;
  return std::string("the MCU window did not answer ") + what + " within " + std::to_string(m_timeoutMs) + " ms";
}

std::optional<LPARAM> McuSession::Exchange(const McuRequest& request, std::string* why) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
  const std::string what = std::string("MSG_MCUSET for ") + McuItemName(request.item);
  m_answers.clear();
  LRESULT result = 0;
  if (!SendMessageTimeoutW(m_hMcuWnd, MSG_MCUSET, request.item, request.value, SMTO_NORMAL,
                           static_cast<UINT>(m_timeoutMs), &result)) {
    *why = Unanswered(what.c_str());
    return std::nullopt;
  }
  auto answer = m_answers.end();
  PumpUntil(deadline, [&] {
    answer = std::find_if(m_answers.begin(), m_answers.end(), [&](const Answer& a) { return a.item == request.item; });
    return answer != m_answers.end() || !IsWindow(m_hMcuWnd);
  });
  if (answer == m_answers.end()) {
    *why = IsWindow(m_hMcuWnd) ? std::string("the MCU sent no MSG_MCUSETRETURN for ") + McuItemName(request.item) +
                                     " within " + std::to_string(m_timeoutMs) + " ms"
                               : "the MCU window went away before it answered " + what;
    return std::nullopt;
  }
  return answer->value;
}

}  // namespace ctl
