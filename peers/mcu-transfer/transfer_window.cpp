#include "peers/mcu-transfer/transfer_window.h"

#include <chrono>
#include <thread>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"

namespace mcu {

TransferWindow::TransferWindow(const Options& options, McuValues& values, MessageLog& log)
    : m_options(options), m_values(values), m_log(log) {}

TransferWindow::~TransferWindow() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
}

HWND TransferWindow::Create() {
  m_hwnd = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, MCU_WINDOW_NAME, 0, 0, 0, 0, 0, 0,
                          [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
  return m_hwnd;
}

LRESULT TransferWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (DWORD source = GetMessageSource()) m_log.Received(msg, wParam, lParam, bus::PeerName(source));
  switch (msg) {
    case MSG_MCUSET:
      OnMcuSet(wParam, lParam);
      return 0;
    case MSG_SETUP_STARTED:
      m_dialog = 0;  // a new dialog: look it up again
      FlushKept();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void TransferWindow::OnMcuSet(WPARAM item, LPARAM value) {
  LPARAM stored = 0;
  if (!m_values.Get(item, &stored)) {
    m_log.Note("unknown item " + std::to_string(item));
    return;
  }
  if (value != MCU_QUERY) {
    if (!m_values.Set(item, value)) m_log.Note("could not write " + m_values.Path());
    m_values.Get(item, &stored);
  }
  if (item == MCU_ITEM_TUNER && m_options.wrongTuner) stored = (stored + 1) % 4;
  if (m_options.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_options.delayMs));
  Reply(item, stored);
}

HWND TransferWindow::Dialog() {
  if (m_dialog && IsWindow(m_dialog)) return m_dialog;
  m_dialog = FindWindowW(nullptr, SETUP_WINDOW_TITLE);
  return m_dialog;
}

void TransferWindow::Reply(WPARAM item, LPARAM value) {
  if (m_options.reply == ReplyMode::None) {
    m_log.Replied("none", item, value);
    return;
  }
  HWND dialog = Dialog();
  if (!dialog) {
    m_kept.emplace_back(item, value);
    m_log.Replied("pending", item, value);
    return;
  }
  FlushKept();  // older replies first
  Deliver(dialog, item, value);
}

void TransferWindow::Deliver(HWND dialog, WPARAM item, LPARAM value) {
  if (m_options.reply == ReplyMode::Send) {
    SendMessageW(dialog, MSG_MCUSETRETURN, item, value);
    m_log.Replied("send", item, value);
  } else {
    PostMessageW(dialog, MSG_MCUSETRETURN, item, value);
    m_log.Replied("post", item, value);
  }
}

void TransferWindow::FlushKept() {
  if (m_kept.empty()) return;
  HWND dialog = Dialog();
  if (!dialog) return;
  std::vector<std::pair<WPARAM, LPARAM>> kept;
  kept.swap(m_kept);
  for (auto [item, value] : kept) Deliver(dialog, item, value);
}

void TransferWindow::PeerWindowsChanged() { FlushKept(); }

}  // namespace mcu
