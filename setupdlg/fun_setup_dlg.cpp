#include "setupdlg/fun_setup_dlg.h"

#include "platform/afx/control_table.h"

#include "res/resources.h"
#include "res/texts.h"

namespace {

#define CTL(n) ControlMember<CFunSetupDlg>{n, [](CFunSetupDlg& d) -> CWnd& { return d.m_Ctl##n; }}
// Declaration order of the members, which is also the binding order.
constexpr ControlMember<CFunSetupDlg> kControls[] = {
  CTL(1121), CTL(1120), CTL(1119), CTL(1118), CTL(1117), CTL(1116), CTL(1115), CTL(1114), CTL(1113),
  CTL(1112), CTL(1110), CTL(1109), CTL(1108), CTL(1111), CTL(1106), CTL(1105), CTL(1107), CTL(1104),
  CTL(1103), CTL(1102), CTL(1101), CTL(1100), CTL(1099), CTL(1098), CTL(1097), CTL(1096), CTL(1095),
  CTL(1094), CTL(1093), CTL(1091), CTL(1092), CTL(1090), CTL(1089), CTL(1088), CTL(1087), CTL(1085),
  CTL(1086), CTL(1084), CTL(1083), CTL(1082), CTL(1081), CTL(1080), CTL(1079), CTL(1078), CTL(1077),
  CTL(1076), CTL(1074), CTL(1073), CTL(1072), CTL(1031), CTL(1026), CTL(1030), CTL(1029), CTL(1028),
  CTL(1027), CTL(1025), CTL(1024), CTL(1023), CTL(1018), CTL(1017), CTL(1021), CTL(1020), CTL(1022),
  CTL(1019), CTL(1011), CTL(1016), CTL(1015), CTL(1014), CTL(1010), CTL(1009), CTL(1008), CTL(1007), CTL(1),
  CTL(1006), CTL(1004), CTL(1003), CTL(1002), CTL(1001), CTL(1000),};
#undef CTL

}  // namespace

BEGIN_MESSAGE_MAP(CFunSetupDlg, CDialog)
  ON_BN_CLICKED(1014, &CFunSetupDlg::OnFmPlus)
  ON_BN_CLICKED(1015, &CFunSetupDlg::OnFmMinus)
  ON_BN_CLICKED(1006, &CFunSetupDlg::OnApplyButton)
  ON_WM_DESTROY()
  ON_BN_CLICKED(1020, &CFunSetupDlg::OnAmPlus)
  ON_BN_CLICKED(1021, &CFunSetupDlg::OnAmMinus)
  ON_BN_CLICKED(1031, &CFunSetupDlg::OnMachineNumber)
  ON_BN_CLICKED(1091, &CFunSetupDlg::OnNextPage)
  ON_BN_CLICKED(1092, &CFunSetupDlg::OnPrevPage)
END_MESSAGE_MAP()

CFunSetupDlg::CFunSetupDlg(CWnd* parent)
    : CDialog(IDD, parent),
      m_hIcon(0),
      m_nFmSens(0),
      m_nAmSens(0),
      m_hMcuWnd(0),
      m_bWaitReply(0),
      m_bMultiAngle(0),
      m_bRear(0),
      m_bControlVol(1) {
  // The store has loaded and repaired the settings files by now, before any window exists.
  m_hIcon = ::LoadIconW(::GetModuleInstance(), IDI_APP_ICON);
  m_Font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Tahoma");
}

CFunSetupDlg::~CFunSetupDlg() {
  // The lists only refer to members; the members themselves go in reverse order after this.
  m_arrEncoderChecks.clear();
  m_arrTunerChecks.clear();
}

CWnd* CFunSetupDlg::Control(UINT id) {
  return FindControl<CFunSetupDlg>(kControls, *this, id);
}

void CFunSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  BindControls<CFunSetupDlg>(pDX, kControls, *this);
}

void CFunSetupDlg::SetLabels() {
  for (const res::ControlText& t : res::kSetupDialogTexts) {
    Control(static_cast<UINT>(t.id))->SetWindowText(t.text);
    // The previous-page button starts disabled: page 1 is reached only from the next page.
    if (t.id == 1092) m_Ctl1092.EnableWindow(FALSE);
  }
}

bool CFunSetupDlg::IsTicked(UINT id) { return Box(id).GetCheck() == BST_CHECKED; }

void CFunSetupDlg::SetCheck(UINT id, int state) { Box(id).SetCheck(state); }

void CFunSetupDlg::SimulateClick(UINT id) { ::SendMessageW(m_hWnd, WM_COMMAND, id, 0); }

void CFunSetupDlg::SetStatus(const CString& text) { m_Ctl1019.SetWindowText(text); }

void CFunSetupDlg::OnDestroy() {
  m_Font.DeleteObject();
  CDialog::OnDestroy();
}
