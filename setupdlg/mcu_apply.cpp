// Apply's MCU half: the sends, planned from the screen as it was when Apply was pressed. How
// their outcome, the save and the tuner verdict make up the status line is m_apply's
// (apply_exchange.h); here they are only fed to it.
#include "mcu/mcu_protocol.h"
#include "setupdlg/fun_setup_dlg.h"

std::vector<ApplyExchange::Send> CFunSetupDlg::PlanMcuSends() {
  std::vector<ApplyExchange::Send> sends;
  // Pass order: in pass i the encoder word of box i, then tuner i.
  for (size_t i = 0; i < 4; ++i) {
    if (m_arrEncoderChecks[i]->GetCheck() == BST_CHECKED)
      sends.push_back({MCU_ITEM_PANEL_KEYS, EncoderWord(static_cast<int>(i))});
    if (i < m_arrTunerChecks.size() && m_arrTunerChecks[i]->GetCheck() == BST_CHECKED)
      sends.push_back({MCU_ITEM_TUNER, static_cast<LPARAM>(i)});
  }

  // "Adjustable" is the case where neither of the other two is ticked.
  m_bRear = IsTicked(IDC_VOICE_NORMAL) ? 0 : 1;
  m_bControlVol = IsTicked(IDC_VOICE_FIXED) ? 0 : 1;
  NKDbgPrintfW(kDbgNaviVoiceFlags, m_bRear, m_bControlVol);
  const struct {
    WPARAM item;
    LPARAM value;
    BOOL known;
  } voice[] = {{MCU_ITEM_REAR, m_bRear, m_bRearKnown}, {MCU_ITEM_CONTROL_VOL, m_bControlVol, m_bControlVolKnown}};
  for (const auto& v : voice) {
    if (v.known) sends.push_back({v.item, v.value});
    else NKDbgPrintfW(kDbgVoiceItemUnknown, static_cast<int>(v.item));
  }
  return sends;
}

void CFunSetupDlg::RunPlannedSends() {
  while (std::optional<ApplyExchange::Step> step = m_apply.NextSend()) {
    const ApplyExchange::Send& s = step->send;
    // One unanswered send is enough: the rest would each wait the whole bound too.
    if (step->skip) {
      NKDbgPrintfW(kDbgSendSkipped, static_cast<int>(s.item), s.value);
      continue;
    }
    BOOL handled = SendToMcu(s.item, s.value);
    if (!handled) NKDbgPrintfW(kDbgSendUnhandled, static_cast<int>(s.item), s.value);
    m_apply.SendEnded(handled != 0);
  }
}
