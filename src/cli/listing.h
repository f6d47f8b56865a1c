// The text and JSON forms of what the commands report: names with their
// unprintable bytes escaped, catalogue tables, and JSON documents on stdout.
#pragma once

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "trd/catalogue.h"

namespace kelmarin::cli {

// Objects keep their fields in the order they are set, so a report reads
// top to bottom as the text form does.
using Json = nlohmann::ordered_json;

// Bytes 32-126 as they are, others (and the backslash) as \xNN: catalogue
// names, whose bytes are not text of any known encoding.
std::string PrintableText(std::string_view bytes);

// Control characters as \xNN, other bytes as they are: names given on the
// command line or read from a disk image must not reach the terminal as
// escape sequences or line breaks, while UTF-8 paths still read as typed.
// The controls are C0, DEL and C1, the C1 ones as the byte 0x80-0x9F outside
// a UTF-8 sequence or as U+0080-U+009F encoded.
std::string TerminalText(std::string_view bytes);

// A message as TerminalText shows it, with every byte that is no part of a
// UTF-8 sequence as \xNN as well: valid UTF-8 for a JSON string.
std::string JsonMessageText(std::string_view bytes);

// Each byte as the character of the same number (U+0000 to U+00FF), for the
// JSON form of catalogue names and header fields: a reader gets every byte
// back by taking each character's number.
std::string JsonText(std::string_view bytes);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// Sets object[key] to a file name given on the command line. A name that is
// valid UTF-8 is kept as it is; any other has its stray bytes shown as
// U+FFFD there, and object[key + "_bytes"] then holds the exact name as hex
// digits, two a byte, so that it can be got back.
void SetNameField(Json& object, const std::string& key, std::string_view name);

enum class CatalogueKind { Trd, Scl };

// One row per entry (with screensOnly those the browser lists, ListedAsScreen): index,
// name, type, start, length, sectors, and for a TRD first track and sector.
void PrintCatalogue(std::ostream& out, std::span<const TrdCatalogueEntry> entries, CatalogueKind kind, bool screensOnly,
                    std::string_view indent);
Json CatalogueJson(std::span<const TrdCatalogueEntry> entries, CatalogueKind kind, bool screensOnly);

// The document on stdout, indented, with a final newline.
void PrintJson(const Json& value);

// A JSON array printed on stdout an element at a time, laid out as
// PrintJson lays out the whole array, so that a report of any number of
// files holds one element in memory at once.
class JsonArrayPrinter {
 public:
  void Add(const Json& element);
  // Closes the array ("[]" when nothing was added).
  void End();

 private:
  bool started_ = false;
};

}  // namespace kelmarin::cli
