#include "cli/listing.h"

#include <QJsonDocument>

#include <cstdio>
#include <iomanip>
#include <iostream>

#include "trd/disk.h"

namespace kelmarin::cli {

std::string PrintableText(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(u));
      text += escaped;
    }
  }
  return text;
}

QString JsonText(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {

std::string TypeText(const TrdCatalogueEntry& entry) {
  return entry.type == 0 ? std::string() : std::string(1, static_cast<char>(entry.type));
}

}  // namespace

void PrintCatalogue(std::ostream& out, std::span<const TrdCatalogueEntry> entries, CatalogueKind kind,
                    bool screensOnly, std::string_view indent) {
  const bool trd = kind == CatalogueKind::Trd;
  out << indent << "  #  name      T  start  length  sectors" << (trd ? "  track  sector" : "") << '\n';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (screensOnly && e.length != kScreenLength) continue;
    out << indent << std::setw(3) << i << "  " << std::left << std::setw(8) << PrintableText(TrdEntryNameBytes(e))
        << "  " << std::setw(1) << PrintableText(TypeText(e)) << std::right << "  " << std::setw(5) << e.start << "  "
        << std::setw(6) << e.length << "  " << std::setw(7) << int(e.sectors);
    if (trd) out << "  " << std::setw(5) << int(e.firstTrack) << "  " << std::setw(6) << int(e.firstSector);
    if (trd && IsDeletedTrdEntry(e)) out << "  deleted";
    out << '\n';
  }
}

QJsonArray CatalogueJson(std::span<const TrdCatalogueEntry> entries, CatalogueKind kind, bool screensOnly) {
  QJsonArray array;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (screensOnly && e.length != kScreenLength) continue;
    QJsonObject o;
    o["index"] = static_cast<int>(i);
    o["name"] = JsonText(TrdEntryNameBytes(e));
    o["type"] = JsonText(TypeText(e));
    o["start"] = e.start;
    o["length"] = e.length;
    o["sectors"] = e.sectors;
    if (kind == CatalogueKind::Trd) {
      o["track"] = e.firstTrack;
      o["sector"] = e.firstSector;
      o["deleted"] = IsDeletedTrdEntry(e);
    }
    array.append(o);
  }
  return array;
}

void PrintJson(const QJsonValue& value) {
  const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
  const QByteArray text = document.toJson(QJsonDocument::Indented);
  std::cout.write(text.constData(), text.size());
  std::cout.flush();
}

}  // namespace kelmarin::cli
