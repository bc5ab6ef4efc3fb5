#include "peers/mcu-transfer/transfer_window.h"

#include <chrono>
#include <thread>

#include "platform/bus/bus.h"

namespace mcu {

TransferWindow::TransferWindow(const Options& options, McuValues& values, MessageLog& log)
    : options_(options), values_(values), log_(log) {}

TransferWindow::~TransferWindow() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

HWND TransferWindow::Create() {
  hwnd_ = CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, kTransferWindowName, 0, 0, 0, 0, 0, 0,
                          [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
  return hwnd_;
}

LRESULT TransferWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (DWORD source = GetMessageSource()) log_.Received(msg, wParam, lParam, bus::PeerName(source));
  switch (msg) {
    case MSG_MCUSET:
      OnMcuSet(wParam, lParam);
      return 0;
    case MSG_SETUP_STARTED:
      dialog_ = 0;  // a new dialog: look it up again
      FlushKept();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void TransferWindow::OnMcuSet(WPARAM item, LPARAM value) {
  LPARAM stored = 0;
  if (!values_.Get(item, &stored)) {
    log_.Note("unknown item " + std::to_string(item));
    return;
  }
  if (value != MCU_QUERY) {
    if (!values_.Set(item, value)) log_.Note("could not write " + values_.Path());
    values_.Get(item, &stored);
  }
  if (item == 0 && options_.wrongTuner) stored = (stored + 1) % 4;
  if (options_.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.delayMs));
  Reply(item, stored);
}

HWND TransferWindow::Dialog() {
  if (dialog_ && IsWindow(dialog_)) return dialog_;
  dialog_ = FindWindowW(nullptr, kDialogWindowName);
  return dialog_;
}

void TransferWindow::Reply(WPARAM item, LPARAM value) {
  if (options_.reply == ReplyMode::None) {
    log_.Replied("none", item, value);
    return;
  }
  HWND dialog = Dialog();
  if (!dialog) {
    kept_.emplace_back(item, value);
    log_.Replied("pending", item, value);
    return;
  }
  FlushKept();  // older replies first
  Deliver(dialog, item, value);
}

void TransferWindow::Deliver(HWND dialog, WPARAM item, LPARAM value) {
  if (options_.reply == ReplyMode::Send) {
    SendMessageW(dialog, MSG_MCUSETRETURN, item, value);
    log_.Replied("send", item, value);
  } else {
    PostMessageW(dialog, MSG_MCUSETRETURN, item, value);
    log_.Replied("post", item, value);
  }
}

void TransferWindow::FlushKept() {
  if (kept_.empty()) return;
  HWND dialog = Dialog();
  if (!dialog) return;
  std::vector<std::pair<WPARAM, LPARAM>> kept;
  kept.swap(kept_);
  for (auto [item, value] : kept) Deliver(dialog, item, value);
}

void TransferWindow::PeerWindowsChanged() { FlushKept(); }

}  // namespace mcu
