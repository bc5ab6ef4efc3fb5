// The window-system operations the dialogs are written against: handles,
// window procedures, built-in controls, a message queue and a modal loop.
// One user-interface thread per process; nothing here is thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

// --- messages ---------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;  // the click message: a control clicks itself
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr WORD BN_CLICKED = 0;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// --- styles -------------------------------------------------------------------
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000u;
constexpr DWORD DS_SETFONT = 0x0040u;

constexpr DWORD BS_PUSHBUTTON = 0x0000u;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
constexpr DWORD BS_TYPEMASK = 0x000Fu;

constexpr DWORD SS_LEFT = 0x0000u;
constexpr DWORD SS_CENTER = 0x0001u;
constexpr DWORD SS_CENTERIMAGE = 0x0200u;

constexpr DWORD ES_CENTER = 0x0001u;
constexpr DWORD ES_MULTILINE = 0x0004u;
constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
constexpr DWORD ES_NOHIDESEL = 0x0100u;
constexpr DWORD ES_OEMCONVERT = 0x0400u;
constexpr DWORD ES_READONLY = 0x0800u;
constexpr DWORD ES_WANTRETURN = 0x1000u;
constexpr DWORD ES_NUMBER = 0x2000u;

// --- window placement -----------------------------------------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr HWND HWND_BROADCAST = 0xFFFFu;
constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;  // (HWND)-1

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  bool operator==(const RECT&) const = default;
};

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD source = 0;  // 0: this process; otherwise the sending process's bus id
};

// --- fonts and icons --------------------------------------------------------------
constexpr int FW_NORMAL = 400;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FF_DONTCARE = 0;

struct LOGFONTW {
  LONG lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0,
       lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  std::u16string lfFaceName;
  int pointSize = 0;  // set for template fonts ("System", 8): height then follows from it
};

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
BOOL DeleteObject(HFONT font);
const LOGFONTW* GetFontInfo(HFONT font);  // nullptr for a deleted or unknown handle
int LiveFontCount();

// An icon image: width x height palette indices into 16 RGB colours.
struct IconImage {
  int width = 0, height = 0;
  const std::uint32_t* palette = nullptr;  // 16 entries, 0x00RRGGBB
  const std::uint8_t* pixels = nullptr;    // width*height indices, rows top to bottom
  const std::uint8_t* mask = nullptr;      // width*height, 1 = transparent; may be null
};
struct IconGroup {
  int resourceId = 0;
  std::vector<IconImage> images;
};
HICON LoadIconW(HINSTANCE instance, int resourceId);  // 0 when the group is not registered
const IconGroup* GetIconInfo(HICON icon);
HINSTANCE GetModuleInstance();

// --- dialog templates -------------------------------------------------------------
enum class ControlKind { PushButton, CheckBox, Static, Edit };

struct DialogItemTemplate {
  int id;
  ControlKind kind;
  DWORD style;  // WS_CHILD | WS_VISIBLE | the kind's own styles
  const char16_t* caption;
  int x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
  int resourceId;
  DWORD style;
  DWORD exStyle;
  const char16_t* fontFace;
  int pointSize;
  int x, y, cx, cy;  // dialog units
  std::vector<DialogItemTemplate> items;
};

void RegisterDialogTemplate(const DialogTemplate* tmpl);
void RegisterIconGroup(const IconGroup* group);
const DialogTemplate* FindDialogTemplate(int resourceId);

// Dialog base units of a template font: pixels = units * base / 4 (x) or / 8 (y).
struct DialogBaseUnits {
  int x, y;
};
DialogBaseUnits GetDialogBaseUnits(const char16_t* face, int pointSize);
RECT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y, int cx, int cy);

// --- windows --------------------------------------------------------------------------
enum class WindowKind { Generic, Dialog, PushButton, CheckBox, Static, Edit };

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A window with no parent is top-level. The procedure, when set, sees every message;
// it passes what it does not handle to DefWindowProcW.
HWND CreateWindowExW(WindowKind kind, DWORD style, DWORD exStyle, const std::u16string& text, int x, int y,
                     int width, int height, HWND parent, int id, WNDPROC proc);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SetWindowProc(HWND hwnd, WNDPROC proc);

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Blocks until a message is queued (or a wait source dispatches one). FALSE on WM_QUIT.
BOOL GetMessageW(MSG* msg);
// Non-blocking: TRUE and the message when one is queued.
BOOL PeekMessageW(MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// The process that sent or posted the message now being handled; 0 for this process.
DWORD GetMessageSource();

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND GetParent(HWND hwnd);
HWND GetOwner(HWND hwnd);
// The visible top-level window of this process that is in front, 0 when none.
HWND GetActiveWindow();
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
WindowKind GetWindowKind(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);
DWORD GetWindowExStyle(HWND hwnd);
// Process that owns a window: 0 for this process, else the owner's bus id.
DWORD GetWindowProcess(HWND hwnd);

BOOL SetWindowTextW(HWND hwnd, const std::u16string& text);
std::u16string GetWindowTextW(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);  // the window's own visible flag
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL CenterWindow(HWND hwnd);
// Rectangle relative to the parent's client area (the screen for top-level windows).
RECT GetWindowRect(HWND hwnd);
BOOL IsTopmost(HWND hwnd);
HFONT GetWindowFont(HWND hwnd);
HICON GetWindowIcon(HWND hwnd, WPARAM which);

// Children in creation (z-) order, and this process's top-level windows, bottom first.
std::vector<HWND> GetChildWindows(HWND parent);
std::vector<HWND> GetTopLevelWindows();

int GetSystemMetrics(int index);
void SetScreenSize(int width, int height);

// --- dialogs ----------------------------------------------------------------------------
// Creates the dialog (a top-level window, owned by owner when given) and its controls
// from a registered template, sends WM_INITDIALOG,
// runs a nested loop until EndDialog, destroys the window and returns EndDialog's result
// (-1 when the template is unknown).
int DialogBoxParamW(int templateId, HWND owner, WNDPROC proc, std::function<void(HWND)> onCreated = {});
BOOL EndDialog(HWND dialog, int result);

// The user's click, as the screen and the tests both make it: an auto check box
// toggles itself, then the parent gets WM_COMMAND(id, BN_CLICKED, control).
void ClickControl(HWND control);

// --- waiting --------------------------------------------------------------------------------
// Descriptors the loop blocks on together with the queue; the callback runs when one is readable.
void AddWaitSource(int fd, std::function<void()> onReadable);
void RemoveWaitSource(int fd);
// SIGINT and SIGTERM become a quit of every loop; the descriptor, or -1 when none could be made.
int WatchStopSignals();
void UnwatchStopSignals(int fd);
// Runs whenever the loop is about to block with an empty queue (the screen paints here).
void SetIdleHook(std::function<void()> hook);
// Called after any change of a window's visible state (text, check, geometry, ...).
void SetChangeListener(std::function<void(HWND)> listener);

// --- windows of other processes ----------------------------------------------------------------
// The second source of windows. Without one, only this process's windows exist.
class IRemoteWindows {
 public:
  virtual ~IRemoteWindows() = default;
  virtual HWND Find(const std::u16string& windowName) = 0;
  virtual bool IsRemote(HWND hwnd) = 0;
  virtual DWORD OwnerOf(HWND hwnd) = 0;
  // Waits a bounded time, handling messages sent to this process meanwhile; 0 when not answered.
  virtual LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // To the top-level windows of every other process; a send waits for all of them.
  virtual void Broadcast(UINT msg, WPARAM wParam, LPARAM lParam, bool send) = 0;
  // This process's top-level windows and their titles changed.
  virtual void LocalWindowsChanged() = 0;
};
void SetRemoteWindows(IRemoteWindows* remote);
IRemoteWindows* GetRemoteWindows();

// Entry points for the bus: a message from another process to one of ours.
LRESULT DeliverSentMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DeliverPostedMessage(DWORD source, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Tests: forget every window, queue entry, font, wait source and hook of this process.
void ResetWindowSystem();
