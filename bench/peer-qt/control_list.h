// The setup dialog's first screen as export-controls wrote it from the program's own windows.
#pragma once

#include <QString>
#include <QVector>

namespace peer {

struct Control {
  int id = 0;
  QString kind;  // dialog, check, button, defbutton, static, edit
  int x = 0, y = 0, w = 0, h = 0;  // on the screen
  QString text;
  QString family;
  int pixels = 0;  // em height the program draws the text at
  bool checked = false, visible = true, enabled = true;
  bool centred = false, singleLine = false, multiLine = false;
};

struct ControlList {
  int screenWidth = 0, screenHeight = 0;
  QVector<Control> windows;  // the dialog first, then its controls in creation order
};

// False and a reason when the file is missing or is not such a list.
bool ReadControlList(const QString& path, ControlList* out, QString* why);

}  // namespace peer
