// The hidden top-level window "DVDTransferMSGWND" and its answers to MSG_MCUSET.
//
// Replies go to the window "FunSetup". The dialog asks before it has that title, so a
// reply that finds no such window is kept, and the kept replies go out, in order, as
// soon as the dialog announces itself (MSG_SETUP_STARTED) or any process on the bus
// reports new top-level windows and "FunSetup" is then found. Only the latest reply per
// item and asker is kept, and while replies are kept no new one searches for the dialog
// (only those two events can make it findable).
#pragma once

#include <vector>

#include "peers/mcu-transfer/mcu_values.h"
#include "peers/mcu-transfer/message_log.h"
#include "peers/mcu-transfer/options.h"
#include "peers/mcu-transfer/values_saver.h"
#include "platform/win/win.h"

namespace mcu {

class TransferWindow {
 public:
  TransferWindow(const Options& options, McuValues& values, ValuesSaver& saver, MessageLog& log);
  ~TransferWindow();
  TransferWindow(const TransferWindow&) = delete;
  TransferWindow& operator=(const TransferWindow&) = delete;

  HWND Create();
  HWND Handle() const { return m_hwnd; }
  // Another process's windows changed: a kept reply may now find the dialog.
  void PeerWindowsChanged();

 private:
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  struct Kept {
    DWORD asker;
    WPARAM item;
    LPARAM value;
  };
  void OnMcuSet(DWORD asker, WPARAM item, LPARAM value);
  void Reply(DWORD asker, WPARAM item, LPARAM value);
  void RefuseUnknownItem(WPARAM item);
  void Deliver(HWND dialog, WPARAM item, LPARAM value);
  void FlushKept();
  HWND Dialog();

  Options m_options;
  McuValues& m_values;
  ValuesSaver& m_saver;
  MessageLog& m_log;
  HWND m_hwnd = 0;
  HWND m_dialog = 0;
  std::vector<Kept> m_kept;
};

}  // namespace mcu
