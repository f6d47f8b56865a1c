#include "cli/listing.h"

#include <cstdio>
#include <iomanip>
#include <iostream>

#include "model/bytes.h"
#include "trd/container.h"
#include "trd/disk.h"

namespace kelmarin::cli {

namespace {

// The bytes with every byte that keep() refuses written as \xNN.
template <typename Keep>
std::string Escaped(std::string_view bytes, Keep keep) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (keep(u)) text += c;
    else text += "\\x" + HexDigits(u);
  }
  return text;
}

}  // namespace

// The backslash is escaped too, so a name that really contains a backslash and an x cannot be
// mistaken for an escaped byte.
std::string PrintableText(std::string_view bytes) {
  return Escaped(bytes, [](unsigned char u) { return u >= 32 && u < 127 && u != '\\'; });
}

namespace {

std::size_t Utf8SequenceLength(std::string_view bytes);

// Whether a terminal may act on the character: C0 controls, DEL, and the C1
// controls U+0080 to U+009F, which a UTF-8 terminal takes from their two-byte
// form (0xC2 0x80 to 0xC2 0x9F) and a Latin-1 one from the single byte.
bool IsControlSequence(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead < 32 || lead == 127;
  return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

// The bytes with every control, in either form, written as \xNN, byte by
// byte. A byte that is no part of a UTF-8 sequence is kept when keepStray
// says so, and never when it would be a C1 control on its own.
std::string WithoutControls(std::string_view bytes, bool keepStray) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t length = Utf8SequenceLength(bytes);
    const auto u = static_cast<unsigned char>(bytes[0]);
    bool keep;
    if (length == 0) {
      length = 1;
      keep = keepStray && u >= 0xA0;
    } else {
      keep = !IsControlSequence(bytes.substr(0, length));
    }
    if (keep) {
      text.append(bytes.substr(0, length));
    } else {
      for (const char c : bytes.substr(0, length)) text += "\\x" + HexDigits(static_cast<unsigned char>(c));
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace

std::string TerminalText(std::string_view bytes) { return WithoutControls(bytes, true); }

std::string JsonMessageText(std::string_view bytes) { return WithoutControls(bytes, false); }

// Bytes from 0x80 become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, which
// is U+00E9. The JSON library throws on malformed UTF-8 when dumping, so raw name bytes must pass
// through here first.
std::string JsonText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (u >> 6));
      text += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The view must not be empty; both callers check that before calling.
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Narrowing the second byte is enough to exclude the bad forms. ED A0 80 would encode the
  // surrogate U+D800, but A0 exceeds the 9F limit after ED, so the result is 0. The limits after
  // E0 and F0 stop overlong forms, and the one after F4 stops values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first because a sequence cut off at the end has no further bytes to look
  // at.
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// The extra field appears only for malformed names. Bytes 61 FF 62 are shown as a, U+FFFD, b, with
// 61ff62 as the exact form.
void SetNameField(Json& object, const std::string& key, std::string_view name) {
  if (IsUtf8(name)) {
    object[key] = std::string(name);
    return;
  }
  std::string shown;
  std::string hex;
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    hex += kHex[u >> 4];
    hex += kHex[u & 15];
  }
  while (!name.empty()) {
    const std::size_t length = Utf8SequenceLength(name);
    if (length == 0) {
      shown += "\xEF\xBF\xBD";  // U+FFFD
      // Dropping a single byte lets a valid sequence right after a stray one still be recognised.
      name.remove_prefix(1);
    } else {
      shown.append(name.substr(0, length));
      name.remove_prefix(length);
    }
  }
  object[key] = shown;
  object[key + "_bytes"] = hex;
}

namespace {

std::string TypeText(const TrdCatalogueEntry& entry) {
  return entry.type == 0 ? std::string() : std::string(1, static_cast<char>(entry.type));
}

}  // namespace

void PrintCatalogue(std::ostream& out, std::span<const TrdCatalogueEntry> entries, CatalogueKind kind, bool screensOnly,
                    std::string_view indent) {
  const bool trd = kind == CatalogueKind::Trd;
  out << indent << "  #  name      T  start  length  sectors" << (trd ? "  track  sector" : "") << '\n';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (screensOnly && !ListedAsScreen(e)) continue;
    out << indent << std::setw(3) << i << "  " << std::left << std::setw(8) << PrintableText(TrdEntryNameBytes(e))
        << "  " << std::setw(1) << PrintableText(TypeText(e)) << std::right << "  " << std::setw(5) << e.start << "  "
        << std::setw(6) << e.length << "  " << std::setw(7) << int(e.sectors);
    if (trd) out << "  " << std::setw(5) << int(e.firstTrack) << "  " << std::setw(6) << int(e.firstSector);
    if (trd && IsDeletedTrdEntry(e)) out << "  deleted";
    out << '\n';
  }
}

Json CatalogueJson(std::span<const TrdCatalogueEntry> entries, CatalogueKind kind, bool screensOnly) {
  Json array = Json::array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (screensOnly && !ListedAsScreen(e)) continue;
    Json o;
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
    array.push_back(o);
  }
  return array;
}

namespace {

// A value as PrintJson shows it, indented by indent more spaces than dump()
// gives it, without a final newline.
std::string JsonShown(const Json& value, int indent) {
  // Every string put into a document is valid UTF-8 by the rules above; the
  // replacing handler is the last guard, so that a string that slipped by
  // shows U+FFFD where dump() would otherwise throw and end the run.
  const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  // JSON escapes C0 controls itself; C1 ones (U+0080-U+009F, as a catalogue
  // byte 0x80-0x9F becomes) get the same \u00XX form, so that the document
  // can go to a terminal. In valid UTF-8 0xC2 only ever leads a character.
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (static_cast<unsigned char>(text[i]) == 0xC2 && next >= 0x80 && next <= 0x9F) {
      shown += "\\u00" + HexDigits(static_cast<std::uint8_t>(next));
      ++i;
    } else {
      shown += text[i];
      if (text[i] == '\n' && indent > 0) shown.append(static_cast<std::size_t>(indent), ' ');
    }
  }
  if (indent > 0) shown.insert(0, static_cast<std::size_t>(indent), ' ');
  return shown;
}

}  // namespace

void PrintJson(const Json& value) { std::cout << JsonShown(value, 0) << std::endl; }

void JsonArrayPrinter::Add(const Json& element) {
  std::cout << (started_ ? ",\n" : "[\n") << JsonShown(element, 2);
  started_ = true;
}

void JsonArrayPrinter::End() {
  std::cout << (started_ ? "\n]" : "[]") << std::endl;
  started_ = true;
}

}  // namespace kelmarin::cli
