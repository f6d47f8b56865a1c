// A private folder for the targets that go through files: made once per
// process (under $TMPDIR, else in /dev/shm so the files stay in memory) and
// removed when the process ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelmarin::fuzz {

// The folder's path, without a trailing slash.
const std::string& TempDir();
// TempDir()/name.
std::string TempPath(const std::string& name);
// Makes path hold exactly bytes; aborts when it cannot, as nothing else the
// target checks would then mean anything.
void PutFile(const std::string& path, std::span<const std::uint8_t> bytes);
// The whole file; empty when it cannot be read.
std::vector<std::uint8_t> FileContents(const std::string& path);

}  // namespace kelmarin::fuzz
