/*
 * Converts text between byte strings and QString: one pair goes through Qt's file-name encoding in
 * each direction, and a separate function maps bytes to characters one by one.
 */
#include "editor/qt/qt_text.h"

#include <QFile>

namespace kelmarin::qt {

QString FromCoreText(std::string_view text) {
  return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ToCoreText(const QString& text) { return QFile::encodeName(text).toStdString(); }

QString CatalogueDisplayText(std::string_view bytes) {
  QString shown;
  shown.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
    // Byte 0x41 gives 'A', 0xE9 gives U+00E9 and 0x85 gives '?'.
    shown.append(control ? QChar(u'?') : QChar(static_cast<char16_t>(byte)));
  }
  return shown;
}

}  // namespace kelmarin::qt
