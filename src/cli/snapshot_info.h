// What info and snap list say about a snapshot: its format (and version),
// its compression, the machine, the paging port and the screens, and what
// is wrong with it.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/listing.h"

namespace kelmarin::cli {

// Writes the text lines (after the file's own line, which the caller
// writes) and the JSON fields of a snapshot, packed or not, and adds its
// problems; false, with nothing written, when the bytes are no snapshot.
bool DescribeSnapshot(std::span<const std::uint8_t> bytes, std::ostream& text, Json& json,
                      std::vector<std::string>& problems);

}  // namespace kelmarin::cli
