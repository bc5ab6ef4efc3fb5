/*
 * Turns the JSON that export-controls writes into a ControlList: the whole file is parsed, each
 * entry of "windows" is copied in file order, and the result is checked at the end. An absent or
 * mistyped member is no error by itself; it takes the default of Qt's JSON accessors.
 */
#include "bench/peer-qt/control_list.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace peer {

bool ReadControlList(const QString& path, ControlList* out, QString* why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = path + ": " + file.errorString();
    return false;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (doc.isNull()) {
    *why = path + ": " + error.errorString();
    return false;
  }
  const QJsonObject top = doc.object();
  out->screenWidth = top["screen"].toObject()["w"].toInt();
  out->screenHeight = top["screen"].toObject()["h"].toInt();
  for (const QJsonValue& v : top["windows"].toArray()) {
    const QJsonObject o = v.toObject();
    Control c;
    c.id = o["id"].toInt();
    c.kind = o["kind"].toString();
    c.x = o["x"].toInt();
    c.y = o["y"].toInt();
    c.w = o["w"].toInt();
    c.h = o["h"].toInt();
    c.text = o["text"].toString();
    c.family = o["family"].toString();
    c.pixels = o["pixels"].toInt();
    c.checked = o["checked"].toBool();
    // True when absent, like the defaults in Control.
    c.visible = o["visible"].toBool(true);
    c.enabled = o["enabled"].toBool(true);
    c.centred = o["centred"].toBool();
    c.singleLine = o["singleLine"].toBool();
    c.multiLine = o["multiLine"].toBool();
    out->windows.push_back(c);
  }
  // Callers use windows.front() as the dialog without looking, so this must hold. On failure *out
  // may already be partly filled.
  if (out->screenWidth <= 0 || out->screenHeight <= 0 || out->windows.isEmpty() ||
      out->windows.front().kind != "dialog") {
    *why = path + ": no screen size or no dialog in it";
    return false;
  }
  return true;
}

}  // namespace peer
