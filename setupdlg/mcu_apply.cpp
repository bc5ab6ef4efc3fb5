// Apply's MCU half: the sends, planned from the screen as it was when Apply was pressed, and
// how their outcome, the save and the tuner verdict make up the status line.
//
// Status line, strongest first: a failed save ("设置保存失败") whatever the MCU did; a tuner
// verdict that failed ("高频头选择失败"); a missing MCU window or an unhandled send
// ("设置已保存,MCU未响应"); else "设置成功,重启后生效". A peer that replies from inside its
// handler answers the tuner send before Apply has saved, so that verdict is kept and joins the
// final status. One that posts its reply is judged after Apply, and may not claim more than
// the Apply achieved: no success over a silent MCU, nothing over a failed save.
#include "mcu/mcu_protocol.h"
#include "setupdlg/fun_setup_dlg.h"

std::vector<CFunSetupDlg::McuSend> CFunSetupDlg::PlanMcuSends() {
  std::vector<McuSend> sends;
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
  NKDbgPrintfW(u"m_bRear = %d,m_bControlVol = %d\n", m_bRear, m_bControlVol);
  const struct {
    WPARAM item;
    LPARAM value;
    BOOL known;
  } voice[] = {{MCU_ITEM_REAR, m_bRear, m_bRearKnown}, {MCU_ITEM_CONTROL_VOL, m_bControlVol, m_bControlVolKnown}};
  for (const auto& v : voice) {
    if (v.known) sends.push_back({v.item, v.value});
    else NKDbgPrintfW(u"MSG_MCUSET  %d skipped: not reported by the MCU yet\n", static_cast<int>(v.item));
  }
  return sends;
}

BOOL CFunSetupDlg::SendPlanned(const std::vector<McuSend>& sends) {
  BOOL reached = m_hMcuWnd != 0;
  m_bApplying = 1;
  m_nTunerVerdict = kNoVerdict;
  for (const McuSend& s : sends) {
    // One unanswered send is enough: the rest would each wait the whole bound too.
    if (!reached) {
      NKDbgPrintfW(u"MSG_MCUSET  %d,%d skipped: the MCU is not answering\n", static_cast<int>(s.item), s.value);
      continue;
    }
    if (s.item == MCU_ITEM_TUNER) {
      m_bTunerAsked = 1;  // until its answer comes, during this send or a later one
      m_nTunerSent = s.value;
    }
    if (!SendToMcu(s.item, s.value)) {
      NKDbgPrintfW(u"MSG_MCUSET  %d,%d not handled\n", static_cast<int>(s.item), s.value);
      reached = 0;
    }
  }
  m_bTunerAsked = 0;
  m_bApplying = 0;
  return reached;
}

void CFunSetupDlg::ShowApplyResult(BOOL saved, BOOL mcuReached) {
  m_nApplyResult = !saved ? kSaveFailed : !mcuReached ? kMcuSilent : kSavedAndSent;
  if (!saved) SetStatus(m_pStatusTexts->saveFailed);
  else if (m_nTunerVerdict == kTunerFailed) SetStatus(m_pStatusTexts->tunerFailed);
  else if (!mcuReached) SetStatus(m_pStatusTexts->mcuSilent);
  else SetStatus(m_pStatusTexts->saved);
}

void CFunSetupDlg::JudgeTunerReply(LPARAM value) {
  if (m_bApplying) {
    // Inside Apply's sends only the answer to its own tuner send counts, against what it sent:
    // the boxes may already show what an earlier reply clicked.
    if (m_bTunerAsked) m_nTunerVerdict = value == m_nTunerSent ? kTunerMatched : kTunerFailed;
    m_bTunerAsked = 0;
    return;
  }
  // The first reply after Apply, when it is the tuner's, judged on the boxes as they are now.
  if (m_bWaitReply != 1 || m_nApplyResult == kSaveFailed) return;
  bool matches = value >= 0 && static_cast<size_t>(value) < m_arrTunerChecks.size() &&
                 m_arrTunerChecks[static_cast<size_t>(value)]->GetCheck() == BST_CHECKED;
  if (!matches) SetStatus(m_pStatusTexts->tunerFailed);
  else if (m_nApplyResult == kSavedAndSent) SetStatus(m_pStatusTexts->tunerMatched);
}
