// Stand-ins for the file-name rules, the Hobeta header and the whole-file
// replacement of the saving code, with the same declarations, until that
// code is part of this branch. Deleted then; nothing else changes.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelmarin {

using HobetaHeader = std::array<std::uint8_t, 17>;
std::uint16_t HobetaChecksum(std::span<const std::uint8_t, 15> bytes);
HobetaHeader BuildHobetaHeader(std::string_view path);

std::string EnsureExtension(std::string_view name, std::string_view ext);
std::optional<std::string> ExtensionPart(std::string_view name);
std::string WithoutExtension(std::string_view name);

using ByteSpan = std::span<const std::uint8_t>;
bool ReplaceFile(const std::string& path, std::initializer_list<ByteSpan> parts);

}  // namespace kelmarin
