// The text and JSON forms of what the commands report: names with their
// unprintable bytes escaped, catalogue tables, and JSON documents on stdout.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "trd/catalogue.h"

namespace kelmarin::cli {

// Bytes 32-126 as they are, others as \xNN.
std::string PrintableText(std::string_view bytes);

// Each byte as the character of the same number (Latin-1), for JSON.
QString JsonText(std::string_view bytes);

enum class CatalogueKind { Trd, Scl };

// One row per entry (those of length 6912 only with screensOnly): index,
// name, type, start, length, sectors, and for a TRD first track and sector.
void PrintCatalogue(std::ostream& out, std::span<const TrdCatalogueEntry> entries, CatalogueKind kind,
                    bool screensOnly, std::string_view indent);
QJsonArray CatalogueJson(std::span<const TrdCatalogueEntry> entries, CatalogueKind kind, bool screensOnly);

void PrintJson(const QJsonValue& value);

}  // namespace kelmarin::cli
