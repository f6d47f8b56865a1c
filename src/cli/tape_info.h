// What kelmarin-cli info says about a tape and about an entry of one.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/listing.h"

namespace kelmarin::cli {

// The tape's format and version, every block (its type, offset, size, the
// offset and length of its data and its check byte), its entries, and what
// is wrong with it, added to problems.
void DescribeTape(const std::string& file, std::span<const std::uint8_t> bytes, bool wantJson, std::ostream& text,
                  Json& json, std::vector<std::string>& problems);

// The entry's line: its index, name, type, start, length and block.
void DescribeTapeEntry(const std::string& argument, const ScreenInput& input, std::ostream& text, Json& json);

}  // namespace kelmarin::cli
