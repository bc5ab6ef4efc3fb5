#include "peers/mcu-transfer/transfer_window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"

namespace mcu {

TransferWindow::TransferWindow(const Options& options, McuValues& values, ValuesSaver& saver, MessageLog& log)
    : m_options(options), m_values(values), m_saver(saver), m_log(log) {}

TransferWindow::~TransferWindow() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
}

HWND TransferWindow::Create() {
  m_hwnd = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, MCU_WINDOW_NAME, 0, 0, 0, 0, 0, 0,
                          [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
  return m_hwnd;
}

LRESULT TransferWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DWORD source = GetMessageSource();
  if (source) m_log.Received(msg, wParam, lParam, bus::PeerName(source));
  switch (msg) {
    case MSG_MCUSET:
      OnMcuSet(source, wParam, lParam);
      return 0;
    case MSG_SETUP_STARTED:
      m_dialog = 0;  // a new dialog: look it up again
      FlushKept();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void TransferWindow::OnMcuSet(DWORD asker, WPARAM item, LPARAM value) {
  if (value != MCU_QUERY) {
    switch (m_values.Set(item, value)) {
      case SetResult::UnknownItem:  // refused below, as a query of it is
        break;
      case SetResult::OutOfRange:  // an MCU keeps what it has and says so
        m_log.Note("refused " + std::string(kItems[item].name) + " " + std::to_string(value) + ": takes " +
                   AcceptedRange(item));
        break;
      case SetResult::Stored:
        m_saver.Changed();
        break;
    }
  }
  LPARAM stored = 0;
  if (!m_values.Get(item, &stored)) {
    RefuseUnknownItem(item);
    return;
  }
  if (item == MCU_ITEM_TUNER && m_options.wrongTuner) stored = (stored + 1) % 4;
  if (m_options.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_options.delayMs));
  Reply(asker, item, stored);
}

// A sender over the bus gets an error, not a value it could take for an answer.
void TransferWindow::RefuseUnknownItem(WPARAM item) {
  m_log.Note("unknown item " + std::to_string(item));
  bus::RefuseCurrentSend("unknown MCU item " + std::to_string(item));
}

HWND TransferWindow::Dialog() {
  if (m_dialog && IsWindow(m_dialog)) return m_dialog;
  m_dialog = FindWindowW(nullptr, SETUP_WINDOW_TITLE);
  return m_dialog;
}

void TransferWindow::Reply(DWORD asker, WPARAM item, LPARAM value) {
  if (m_options.reply == ReplyMode::None) {
    m_log.Replied("none", item, value);
    return;
  }
  // Kept replies mean the last search failed; only an announcement or a window change can
  // make the dialog findable, and both flush, so this reply need not search again.
  HWND dialog = m_kept.empty() ? Dialog() : 0;
  if (!dialog) {
    // An older answer to the same asker about the same item is stale: the latest replaces it.
    std::erase_if(m_kept, [&](const Kept& k) { return k.asker == asker && k.item == item; });
    m_kept.push_back({asker, item, value});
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
  std::vector<Kept> kept;
  kept.swap(m_kept);
  for (const Kept& k : kept) Deliver(dialog, k.item, k.value);
}

void TransferWindow::PeerWindowsChanged() { FlushKept(); }

}  // namespace mcu
