// The setup dialog's first screen in Qt 5 Widgets, for side-by-side measurements with funsetup:
// the same controls, labels, font, pixel size and geometry, read from what export-controls wrote
// from the program's own windows. It has none of the dialog's rules: a click toggles one box.
//   qt-setup-peer [--controls FILE] [--headless | --screenshot FILE] [--full-repaint] [Qt options]
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "bench/peer-qt/control_list.h"
#include "bench/peer-qt/png_out.h"
#include "platform/base/version.h"

namespace {

// frame-probe's marker mode can wait for this text. kHelp spells it out again, so change both
// together.
constexpr const char* kInitialisedMarker = "qt-setup-peer: initialised";

struct Options {
  // The macro must be a string literal: QStringLiteral needs one, and kHelp joins it to its
  // neighbours.
  QString controls = QStringLiteral(QT_PEER_DEFAULT_CONTROLS);
  QString screenshot;
  bool headless = false;
  bool fullRepaint = false;
};

const char kHelp[] =
    "usage: qt-setup-peer [options] [Qt options such as -platform xcb|offscreen]\n"
    "The setup dialog's first screen in Qt 5 Widgets, built from export-controls' list.\n\n"
    "  --controls FILE    the control list (default: " QT_PEER_DEFAULT_CONTROLS ")\n"
    "  --headless         print \"qt-setup-peer: initialised\" on stderr once the dialog is built and\n"
    "                     shown, then run (use with -platform offscreen)\n"
    "  --screenshot FILE  write the first frame to a PNG the way funsetup does, then exit\n"
    "  --full-repaint     a click repaints the whole window, as funsetup's screen does\n"
    "  --help, --version\n";

// Our classic flat grey, so both programs fill the same pixels.
QPalette ClassicPalette() {
  QPalette p;
  const QColor face(0xC0, 0xC0, 0xC0);
  // All three groups are set, or a disabled or inactive widget would keep colours of the default
  // palette. Disabled differs in two ways: its Base is the face grey, so a disabled edit loses its
  // white field, and its text is 0x80 grey.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, face);
    p.setColor(g, QPalette::Button, face);
    p.setColor(g, QPalette::Base, g == QPalette::Disabled ? face : Qt::white);
    p.setColor(g, QPalette::WindowText, g == QPalette::Disabled ? QColor(0x80, 0x80, 0x80) : Qt::black);
    p.setColor(g, QPalette::ButtonText, g == QPalette::Disabled ? QColor(0x80, 0x80, 0x80) : Qt::black);
    p.setColor(g, QPalette::Text, g == QPalette::Disabled ? QColor(0x80, 0x80, 0x80) : Qt::black);
    p.setColor(g, QPalette::Light, Qt::white);
    p.setColor(g, QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
    p.setColor(g, QPalette::Dark, QColor(0x80, 0x80, 0x80));
    p.setColor(g, QPalette::Mid, QColor(0x80, 0x80, 0x80));
    p.setColor(g, QPalette::Shadow, Qt::black);
  }
  return p;
}

// The dialog is the parent of each widget made here and deletes it, so the caller must not.
QWidget* MakeWidget(const peer::Control& c, QWidget* dialog, const Options& o) {
  QWidget* w = nullptr;
  if (c.kind == "check") {
    auto* box = new QCheckBox(c.text, dialog);
    box->setChecked(c.checked);
    // Connected after setChecked, so the initial state causes no repaint request. Without the
    // option Qt repaints just what the box itself invalidates.
    if (o.fullRepaint) QObject::connect(box, &QCheckBox::toggled, dialog, [dialog] { dialog->update(); });
    w = box;
  } else if (c.kind == "button" || c.kind == "defbutton") {
    auto* button = new QPushButton(c.text, dialog);
    button->setDefault(c.kind == "defbutton");
    // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
    // would then take over the default button's frame.
    button->setAutoDefault(false);
    w = button;
  } else if (c.kind == "static") {
    auto* label = new QLabel(c.text, dialog);
    label->setAlignment((c.centred ? Qt::AlignHCenter : Qt::AlignLeft) |
                        (c.singleLine ? Qt::AlignVCenter : Qt::AlignTop));
    // A label that is not single-line wraps at its width and starts at the top.
    label->setWordWrap(!c.singleLine);
    w = label;
  } else if (c.kind == "edit" && c.multiLine) {
    auto* edit = new QPlainTextEdit(c.text, dialog);
    w = edit;
  } else if (c.kind == "edit") {
    auto* edit = new QLineEdit(c.text, dialog);
    edit->setAlignment(c.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    w = edit;
  } else {
    // Any other kind becomes an empty widget that still takes its place and size.
    w = new QWidget(dialog);
  }
  // 0 means the exporter found no matching size; the widget then keeps the application's font.
  if (c.pixels > 0) {
    QFont font(c.family);
    font.setPixelSize(c.pixels);
    w->setFont(font);
  }
  w->setGeometry(c.x, c.y, c.w, c.h);
  w->setEnabled(c.enabled);
  // Set before the dialog is shown. A child hidden explicitly stays hidden when its parent
  // appears.
  w->setVisible(c.visible);
  return w;
}

// False means stop and return *exitCode. Help and version set it to 0; errors leave the caller's
// value, which main sets to 2.
bool ParseOptions(int argc, char** argv, Options* o, int* exitCode) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Holds i by reference, so taking a value also moves the loop past it.
    auto value = [&](QString* out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "qt-setup-peer: %s needs a value\n", a);
        return false;
      }
      *out = QString::fromLocal8Bit(argv[++i]);
      return true;
    };
    if (!std::strcmp(a, "--help")) {
      std::fputs(kHelp, stdout);
      *exitCode = 0;
      return false;
    } else if (!std::strcmp(a, "--version")) {
      std::printf("qt-setup-peer %s (Qt %s)\n", kProgramVersion, qVersion());
      *exitCode = 0;
      return false;
    } else if (!std::strcmp(a, "--controls") || !std::strcmp(a, "--screenshot")) {
      // The third character tells the two apart: 'c' in --controls, 's' in --screenshot.
      if (!value(a[2] == 'c' ? &o->controls : &o->screenshot)) return false;
    } else if (!std::strcmp(a, "--headless")) {
      o->headless = true;
    } else if (!std::strcmp(a, "--full-repaint")) {
      o->fullRepaint = true;
    } else if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "qt-setup-peer: unknown option %s (see --help)\n", a);
      return false;
    } else if (a[0] == '-' && i + 1 < argc && argv[i + 1][0] != '-') {
      ++i;  // a Qt option and its value, for QApplication
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int exitCode = 2;
  // Before QApplication: --help must work without a display.
  if (!ParseOptions(argc, argv, &o, &exitCode)) return exitCode;
  // An unusable list ends with status 1, before any display is needed; a bad command line ends
  // with 2.
  peer::ControlList list;
  QString why;
  if (!peer::ReadControlList(o.controls, &list, &why)) {
    std::fprintf(stderr, "qt-setup-peer: %s\n", qPrintable(why));
    return 1;
  }
  QApplication app(argc, argv);
  // Style and palette are set before the first widget exists, so every widget starts out with
  // them.
  QApplication::setStyle(QStyleFactory::create("Windows"));
  QApplication::setPalette(ClassicPalette());

  // Safe to take: ReadControlList fails unless the first entry is a dialog. This reference and
  // firstTextControl point into `list`, which must not grow from here on.
  const peer::Control& top = list.windows.front();
  QDialog dialog(nullptr, Qt::FramelessWindowHint);
  dialog.setWindowTitle(top.text);
  dialog.setGeometry(top.x, top.y, top.w, top.h);
  QWidget* firstText = nullptr;
  const peer::Control* firstTextControl = nullptr;
  // Starts at 1, since entry 0 is the dialog itself. The order matters: later siblings lie above
  // earlier ones.
  for (int i = 1; i < list.windows.size(); ++i) {
    QWidget* w = MakeWidget(list.windows[i], &dialog, o);
    // Remembers the first control with both a size and a family, as the sample for the font check
    // below.
    if (!firstText && list.windows[i].pixels > 0 && !list.windows[i].family.isEmpty()) {
      firstText = w;
      firstTextControl = &list.windows[i];
    }
  }
  dialog.show();
  if (o.headless) {
    std::fprintf(stderr, "%s\n", kInitialisedMarker);
    std::fflush(stderr);
  }
  // A face fontconfig does not know would quietly be replaced and the pictures would part.
  // Asked after the marker: it loads the font database, which the headless figure must not include.
  if (firstText && QFontInfo(firstText->font()).family() != firstTextControl->family)
    std::fprintf(stderr, "qt-setup-peer: asked for the font %s, got %s\n", qPrintable(firstTextControl->family),
                 qPrintable(QFontInfo(firstText->font()).family()));
  if (!o.screenshot.isEmpty()) {
    // After the loop's first pass, as funsetup writes its screenshot from the idle hook.
    QTimer::singleShot(0, &dialog, [&] {
      QString writeWhy;
      // grab() renders the dialog into a pixmap instead of reading the screen, so it also works
      // with the offscreen platform.
      const bool ok = peer::WritePngLikeFunsetup(dialog.grab().toImage(), o.screenshot, &writeWhy);
      if (!ok) std::fprintf(stderr, "qt-setup-peer: screenshot not written: %s\n", qPrintable(writeWhy));
      // Ends exec() below, and this value becomes the exit status. The lambda holds locals of main
      // by reference, which is sound because main is still inside exec() when it runs.
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
