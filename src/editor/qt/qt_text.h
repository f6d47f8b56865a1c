// Text crossing between the core (byte strings) and Qt (QString). Paths and
// the texts that carry them (titles, messages, fields) use the file-name
// encoding, so a name with blanks or accents comes back byte for byte. The
// disk-image catalogue holds raw 8-bit names; those are shown one character
// per byte, and bytes with no printable character are shown as '?'.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace kelmarin::qt {

QString FromCoreText(std::string_view text);
std::string ToCoreText(const QString& text);

// One display character per byte: printable ASCII and Latin-1 as themselves,
// control bytes (0-31, 127-159) as '?'.
QString CatalogueDisplayText(std::string_view bytes);

}  // namespace kelmarin::qt
