#include "trd/snapshot.h"

#include <dlfcn.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "trd/spectrum_api.h"

namespace kelmarin {
namespace {

constexpr std::size_t kPage = 16384;
constexpr std::size_t kSnaHeader = 27;
constexpr std::size_t kSna48Size = kSnaHeader + 3 * kPage;
constexpr std::size_t kSna128Size = kSna48Size + 4 + 5 * kPage;
constexpr std::size_t kSna128LongSize = kSna128Size + kPage;  // bank 2 or 5 paged in at 0xC000: stored twice
constexpr std::size_t kZ80V1Header = 30;
constexpr std::size_t kZ80V1Memory = 3 * kPage;
// libspectrum keeps up to 64 RAM pages of a machine (a Pentagon 1024's).
constexpr int kRamPages = 64;

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
std::uint32_t Dword(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
void PutDword(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// Where the plug-in is looked for: beside the program as installed (the
// path from the program's folder to the library folder), then where the
// build made it.
std::string ProgramFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  std::string text(path.data(), static_cast<std::size_t>(length));
  return text.substr(0, text.rfind('/') + 1);
}

// The plug-in, loaded at the first snapshot and kept for the run; null,
// saying why, when it cannot be found.
const KelmarinSpectrumApi* SpectrumApi(std::string& error) {
  static const std::pair<const KelmarinSpectrumApi*, std::string> loaded = [] {
    std::string reasons;
    for (const std::string& path :
         {ProgramFolder() + KELMARIN_SPECTRUM_RELATIVE, std::string(KELMARIN_SPECTRUM_BUILT)}) {
      void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) {
        const char* why = ::dlerror();
        reasons += std::string("; ") + (why != nullptr ? why : path.c_str());
        continue;
      }
      const auto entry = reinterpret_cast<KelmarinSpectrumApiFunction>(::dlsym(library, "kelmarin_spectrum_api"));
      const KelmarinSpectrumApi* api = entry != nullptr ? entry() : nullptr;
      if (api != nullptr && api->version == 1) return std::pair{api, std::string()};
      ::dlclose(library);
      reasons += "; " + path + " is not the plug-in of this version";
    }
    return std::pair<const KelmarinSpectrumApi*, std::string>{nullptr,
                                                              "snapshots cannot be read without the program's "
                                                              "libspectrum plug-in" +
                                                                  reasons};
  }();
  if (loaded.first == nullptr) error = loaded.second;
  return loaded.first;
}

// A snapshot as the plug-in holds it, released with it.
class Snap {
 public:
  Snap(const KelmarinSpectrumApi* api, void* snap) : api_(api), snap_(snap) {}
  Snap(const Snap&) = delete;
  Snap& operator=(const Snap&) = delete;
  ~Snap() {
    if (snap_ != nullptr) api_->release(snap_);
  }
  explicit operator bool() const { return snap_ != nullptr; }
  const KelmarinSpectrumApi& api() const { return *api_; }
  void* get() const { return snap_; }

 private:
  const KelmarinSpectrumApi* api_;
  void* snap_;
};

// The plug-in takes the format by these numbers.
static_assert(static_cast<int>(SnapshotFormat::Sna) == 1 && static_cast<int>(SnapshotFormat::Z80) == 2 &&
              static_cast<int>(SnapshotFormat::Szx) == 3);

// The snapshot as libspectrum reads it; empty, saying why, when it refuses.
std::unique_ptr<Snap> ReadSnap(std::span<const std::uint8_t> bytes, SnapshotFormat format, std::string& error) {
  const KelmarinSpectrumApi* api = SpectrumApi(error);
  if (api == nullptr) return nullptr;
  std::array<char, 256> why{};
  void* snap = api->read(bytes.data(), bytes.size(), static_cast<int>(format), why.data(), why.size());
  if (snap == nullptr) {
    error = "libspectrum cannot read it as " + std::string(SnapshotFormatName(format)) +
            (why[0] == 0 ? std::string() : ": " + std::string(why.data()));
    return nullptr;
  }
  return std::make_unique<Snap>(api, snap);
}

// The unpacked bytes of a .z80 block in the format's run-length code
// (ED ED count byte); false unless it comes to exactly size bytes and, for
// version 1, the end marker 00 ED ED 00 follows straight after them.
bool UnpackZ80(std::span<const std::uint8_t> packed, std::size_t size, bool endMarker, std::vector<std::uint8_t>& plain,
               std::size_t* used = nullptr) {
  plain.clear();
  std::size_t i = 0;
  while (plain.size() < size) {
    if (i >= packed.size()) return false;
    if (i + 3 < packed.size() && packed[i] == 0xED && packed[i + 1] == 0xED) {
      const std::size_t count = packed[i + 2];
      if (count == 0 || plain.size() + count > size) return false;
      plain.insert(plain.end(), count, packed[i + 3]);
      i += 4;
    } else {
      plain.push_back(packed[i++]);
    }
  }
  if (endMarker) {
    if (i + 4 > packed.size() || packed[i] != 0 || packed[i + 1] != 0xED || packed[i + 2] != 0xED || packed[i + 3] != 0)
      return false;
    i += 4;
  }
  if (used != nullptr) *used = i;
  return true;
}

// The run-length code of a .z80 block: a run of five or more equal bytes,
// or of two or more 0xED, as ED ED count byte; a single ED is followed by
// its next byte as it is, never by the start of a run.
std::vector<std::uint8_t> PackZ80(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> packed;
  packed.reserve(plain.size());
  std::size_t i = 0;
  while (i < plain.size()) {
    const std::uint8_t b = plain[i];
    std::size_t run = 1;
    while (i + run < plain.size() && plain[i + run] == b && run < 255) ++run;
    if (run >= 5 || (b == 0xED && run >= 2)) {
      packed.insert(packed.end(), {0xED, 0xED, static_cast<std::uint8_t>(run), b});
      i += run;
    } else if (b == 0xED) {
      packed.push_back(b);
      ++i;
      if (i < plain.size()) packed.push_back(plain[i++]);
    } else {
      packed.push_back(b);
      ++i;
    }
  }
  return packed;
}

bool IsZ80V2Start(std::span<const std::uint8_t> start) {
  if (start.size() < 35 || Word(start, 6) != 0) return false;
  const std::uint16_t extra = Word(start, 30);
  const std::uint8_t hardware = start[34];
  return (extra == 23 || extra == 54 || extra == 55) && (hardware <= 15 || hardware == 128);
}

// A version 1 .z80: a program counter, a sound interrupt mode, and memory
// that is all there.
bool IsZ80V1(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  if (start.size() < kZ80V1Header || Word(start, 6) == 0 || (start[29] & 3) == 3) return false;
  const bool compressed = start[12] != 0xFF && (start[12] & 0x20) != 0;
  if (!compressed) return fileSize == kZ80V1Header + kZ80V1Memory;
  if (start.size() != fileSize) return false;
  std::vector<std::uint8_t> plain;
  std::size_t used = 0;
  return UnpackZ80(start.subspan(kZ80V1Header), kZ80V1Memory, true, plain, &used) && kZ80V1Header + used == fileSize;
}

int Z80Version(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 32 && Word(bytes, 6) == 0) return Word(bytes, 30) == 23 ? 2 : 3;
  return 1;
}

// Where a 128K .sna keeps bank in its file.
std::optional<std::size_t> Sna128BankOffset(std::span<const std::uint8_t> bytes, int bank) {
  const int paged = bytes[kSna48Size + 2] & 7;
  if (bank == 5) return kSnaHeader;
  if (bank == 2) return kSnaHeader + kPage;
  if (bank == paged) return kSnaHeader + 2 * kPage;
  std::size_t at = kSna48Size + 4;
  for (int b = 0; b < 8; ++b) {
    if (b == 2 || b == 5 || b == paged) continue;
    if (b == bank) return at;
    at += kPage;
  }
  return std::nullopt;
}

bool PutSna(std::span<const std::uint8_t> bytes, int bank, const ScreenImage& screen, std::vector<std::uint8_t>& out,
            std::string& error) {
  std::optional<std::size_t> at;
  if (bytes.size() == kSna48Size) {
    if (bank == 5) at = kSnaHeader;
    // A 48K .sna keeps its program counter on the stack: a screen put over
    // those two bytes would change where the machine goes on.
    const std::size_t sp = Word(bytes, 23);
    if (sp + 1 >= 0x4000 && sp < 0x4000 + kScreenSize) {
      error = "its saved program counter is on the stack at " + std::to_string(sp) +
              ", inside the screen: a new screen would change where the program goes on";
      return false;
    }
  } else {
    at = Sna128BankOffset(bytes, bank);
  }
  if (!at || *at + kScreenSize > bytes.size()) {
    error = "it holds no screen in bank " + std::to_string(bank);
    return false;
  }
  out.assign(bytes.begin(), bytes.end());
  std::copy(screen.begin(), screen.end(), out.begin() + static_cast<std::ptrdiff_t>(*at));
  // Bank 5 paged in at 0xC000 as well is stored a second time, after bank 2.
  if (bytes.size() == kSna128LongSize && bank == 5 && (bytes[kSna48Size + 2] & 7) == 5)
    std::copy(screen.begin(), screen.end(), out.begin() + static_cast<std::ptrdiff_t>(kSnaHeader + 2 * kPage));
  return true;
}

bool PutZ80V1(std::span<const std::uint8_t> bytes, const ScreenImage& screen, std::vector<std::uint8_t>& out,
              std::string& error) {
  const bool compressed = bytes[12] != 0xFF && (bytes[12] & 0x20) != 0;
  if (!compressed) {
    out.assign(bytes.begin(), bytes.end());
    std::copy(screen.begin(), screen.end(), out.begin() + kZ80V1Header);
    return true;
  }
  std::vector<std::uint8_t> memory;
  std::size_t used = 0;
  if (!UnpackZ80(bytes.subspan(kZ80V1Header), kZ80V1Memory, true, memory, &used)) {
    error = "its memory does not unpack to 48K followed by its end marker";
    return false;
  }
  std::copy(screen.begin(), screen.end(), memory.begin());
  out.assign(bytes.begin(), bytes.begin() + kZ80V1Header);
  const std::vector<std::uint8_t> packed = PackZ80(memory);
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), {0x00, 0xED, 0xED, 0x00});
  // Whatever followed the end marker stays.
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kZ80V1Header + used), bytes.end());
  return true;
}

bool PutZ80Pages(std::span<const std::uint8_t> bytes, int bank, const ScreenImage& screen,
                 std::vector<std::uint8_t>& out, std::string& error) {
  // Page 8 is bank 5 in every mode; 128K paging keeps bank n as page n + 3.
  const int wanted = bank + 3;
  std::size_t at = 32 + Word(bytes, 30);
  while (at + 3 <= bytes.size()) {
    const std::size_t length = Word(bytes, at);
    const int page = bytes[at + 2];
    const bool raw = length == 0xFFFF;
    const std::size_t dataLength = raw ? kPage : length;
    const std::size_t data = at + 3;
    if (data + dataLength > bytes.size()) break;
    if (page == wanted) {
      out.assign(bytes.begin(), bytes.end());
      if (raw) {
        std::copy(screen.begin(), screen.end(), out.begin() + static_cast<std::ptrdiff_t>(data));
        return true;
      }
      std::vector<std::uint8_t> memory;
      if (!UnpackZ80(bytes.subspan(data, dataLength), kPage, false, memory)) {
        error = "its page " + std::to_string(page) + " does not unpack to 16384 bytes";
        return false;
      }
      std::copy(screen.begin(), screen.end(), memory.begin());
      const std::vector<std::uint8_t> packed = PackZ80(memory);
      out.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      out.push_back(0);
      out.push_back(0);
      PutWord(out, at, packed.size());
      out.push_back(static_cast<std::uint8_t>(page));
      out.insert(out.end(), packed.begin(), packed.end());
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(data + dataLength), bytes.end());
      return true;
    }
    at = data + dataLength;
  }
  error = "it holds no page " + std::to_string(wanted) + " (bank " + std::to_string(bank) + ")";
  return false;
}

bool PutSzx(std::span<const std::uint8_t> bytes, int bank, const ScreenImage& screen, std::vector<std::uint8_t>& out,
            std::string& error) {
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = Dword(bytes, at + 4);
    const std::size_t data = at + 8;
    if (size > bytes.size() - data) break;
    const bool ramp = bytes[at] == 'R' && bytes[at + 1] == 'A' && bytes[at + 2] == 'M' && bytes[at + 3] == 'P';
    if (ramp && size >= 3 && bytes[data + 2] == bank) {
      const bool compressed = (Word(bytes, data) & 1) != 0;
      const std::span<const std::uint8_t> page = bytes.subspan(data + 3, size - 3);
      if (!compressed) {
        if (page.size() != kPage) break;
        out.assign(bytes.begin(), bytes.end());
        std::copy(screen.begin(), screen.end(), out.begin() + static_cast<std::ptrdiff_t>(data + 3));
        return true;
      }
      std::vector<std::uint8_t> memory(kPage);
      uLongf length = kPage;
      if (uncompress(memory.data(), &length, page.data(), static_cast<uLong>(page.size())) != Z_OK || length != kPage) {
        error = "its RAMP chunk of page " + std::to_string(bank) + " does not unpack to 16384 bytes";
        return false;
      }
      std::copy(screen.begin(), screen.end(), memory.begin());
      std::vector<std::uint8_t> packed(compressBound(kPage));
      uLongf packedLength = packed.size();
      if (compress2(packed.data(), &packedLength, memory.data(), kPage, Z_BEST_COMPRESSION) != Z_OK) {
        error = "zlib could not pack the page";
        return false;
      }
      packed.resize(packedLength);
      out.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(data + 3));
      PutDword(out, at + 4, packed.size() + 3);
      out.insert(out.end(), packed.begin(), packed.end());
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(data + size), bytes.end());
      return true;
    }
    at = data + size;
  }
  error = "it holds no whole RAMP chunk of page " + std::to_string(bank);
  return false;
}

}  // namespace

SnapshotFormat RecogniseSnapshot(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  if (start.size() >= 8 && start[0] == 'Z' && start[1] == 'X' && start[2] == 'S' && start[3] == 'T')
    return SnapshotFormat::Szx;
  if ((fileSize == kSna48Size || fileSize == kSna128Size || fileSize == kSna128LongSize) &&
      start.size() >= kSnaHeader && start[25] <= 2 && start[26] <= 7)
    return SnapshotFormat::Sna;
  if (IsZ80V2Start(start) || IsZ80V1(start, fileSize)) return SnapshotFormat::Z80;
  return SnapshotFormat::None;
}

const char* SnapshotFormatName(SnapshotFormat format) {
  switch (format) {
    case SnapshotFormat::Sna: return "SNA";
    case SnapshotFormat::Z80: return "Z80";
    case SnapshotFormat::Szx: return "SZX";
    case SnapshotFormat::None: break;
  }
  return "no snapshot";
}

std::string SnapshotScreenName(const Snapshot& snapshot, const SnapshotScreen& screen) {
  if (!snapshot.pagesScreens) return "screen";
  return "bank" + std::to_string(screen.bank) + (screen.shown ? "*" : "");
}

bool ReadSnapshot(std::span<const std::uint8_t> bytes, Snapshot& snapshot, std::string& error) {
  const SnapshotFormat format = RecogniseSnapshot(bytes, bytes.size());
  if (format == SnapshotFormat::None) {
    error = "it is not an SNA, Z80 or SZX snapshot";
    return false;
  }
  const std::unique_ptr<Snap> snap = ReadSnap(bytes, format, error);
  if (!snap) return false;
  const KelmarinSpectrumApi& api = snap->api();
  Snapshot read;
  read.format = format;
  read.z80Version = format == SnapshotFormat::Z80 ? Z80Version(bytes) : 0;
  const char* name = api.machineName(snap->get());
  read.machine = name != nullptr ? name : "unknown machine";
  read.pagesScreens = api.pagesScreens(snap->get()) != 0;
  std::array<int, 2> banks{5, 7};
  if (read.pagesScreens) {
    read.pagingPort = api.pagingPort(snap->get());
    if ((read.pagingPort & 0x08) != 0) std::swap(banks[0], banks[1]);
  }
  for (const int bank : banks) {
    if (bank == 7 && !read.pagesScreens) continue;
    const std::uint8_t* page = api.page(snap->get(), bank);
    if (page == nullptr) continue;
    SnapshotScreen screen;
    screen.bank = bank;
    screen.shown = bank == banks[0];
    std::copy_n(page, kScreenSize, screen.screen.begin());
    read.screens.push_back(screen);
  }
  if (read.screens.empty() || !read.screens.front().shown) {
    error = "libspectrum found no screen in it: the " + read.machine + " has no bank " + std::to_string(banks[0]);
    return false;
  }
  snapshot = std::move(read);
  return true;
}

bool SameSnapshotBesideScreen(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, int bank,
                              const ScreenImage& screen, std::string& error) {
  const SnapshotFormat format = RecogniseSnapshot(before, before.size());
  if (RecogniseSnapshot(after, after.size()) != format) {
    error = "the new file is no longer a " + std::string(SnapshotFormatName(format)) + " snapshot";
    return false;
  }
  const std::unique_ptr<Snap> old = ReadSnap(before, format, error);
  if (!old) return false;
  const std::unique_ptr<Snap> now = ReadSnap(after, format, error);
  if (!now) {
    error = "the new file cannot be read back: " + error;
    return false;
  }
  const KelmarinSpectrumApi& api = old->api();
  for (int f = 0; f < api.fieldCount; ++f) {
    if (api.field(old->get(), f) != api.field(now->get(), f)) {
      error = "the new file reads back with another " + std::string(api.fieldNames[f]);
      return false;
    }
  }
  for (int p = 0; p < kRamPages; ++p) {
    const std::uint8_t* a = api.page(old->get(), p);
    const std::uint8_t* b = api.page(now->get(), p);
    if ((a == nullptr) != (b == nullptr)) {
      error = "the new file reads back with page " + std::to_string(p) + (a == nullptr ? " added" : " missing");
      return false;
    }
    if (a == nullptr) continue;
    const std::size_t from = p == bank ? kScreenSize : 0;
    if (p == bank && !std::equal(screen.begin(), screen.end(), b)) {
      error = "the new file reads back with another screen in bank " + std::to_string(bank);
      return false;
    }
    if (!std::equal(a + from, a + kPage, b + from)) {
      error = "the new file reads back with other bytes in page " + std::to_string(p);
      return false;
    }
  }
  return true;
}

bool PutSnapshotScreen(std::span<const std::uint8_t> bytes, int bank, const ScreenImage& screen,
                       std::vector<std::uint8_t>& out, std::string& error) {
  const SnapshotFormat format = RecogniseSnapshot(bytes, bytes.size());
  std::vector<std::uint8_t> result;
  bool put = false;
  switch (format) {
    case SnapshotFormat::Sna: put = PutSna(bytes, bank, screen, result, error); break;
    case SnapshotFormat::Z80:
      if (Z80Version(bytes) == 1) {
        put = bank == 5 && PutZ80V1(bytes, screen, result, error);
        if (bank != 5 && error.empty()) error = "a version 1 .z80 holds no bank " + std::to_string(bank);
      } else {
        put = PutZ80Pages(bytes, bank, screen, result, error);
      }
      break;
    case SnapshotFormat::Szx: put = PutSzx(bytes, bank, screen, result, error); break;
    case SnapshotFormat::None: error = "it is not an SNA, Z80 or SZX snapshot"; break;
  }
  if (!put) return false;
  std::string differs;
  if (!SameSnapshotBesideScreen(bytes, result, bank, screen, differs)) {
    error = "nothing was written, the snapshot would change: " + differs;
    return false;
  }
  out = std::move(result);
  return true;
}

}  // namespace kelmarin
