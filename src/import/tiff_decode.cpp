#include "import/tiff_decode.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstring>

#include <tiffio.h>

#include "import/rgba.h"

// The shared library's name, as the build found it.
#ifndef KELMARIN_TIFF_LIBRARY
#define KELMARIN_TIFF_LIBRARY "libtiff.so.6"
#endif

namespace kelmarin::tiff {
namespace {

// The calls made, looked up once in the library loaded on first use; typed
// by the library's own header, so a wrong call does not compile.
struct Calls {
  decltype(&TIFFOpenOptionsAlloc) optionsAlloc = nullptr;
  decltype(&TIFFOpenOptionsFree) optionsFree = nullptr;
  decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) setMaxSingleMemAlloc = nullptr;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
  decltype(&TIFFClientOpenExt) clientOpen = nullptr;
  decltype(&TIFFGetField) getField = nullptr;
  decltype(&TIFFRGBAImageOK) imageOk = nullptr;
  decltype(&TIFFReadRGBAImageOriented) readRgba = nullptr;
  decltype(&TIFFClose) close = nullptr;
  bool loaded = false;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const Calls& Library() {
  static const Calls calls = [] {
    Calls c;
    // Kept loaded for the rest of the run.
    void* library = dlopen(KELMARIN_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return c;
    c.loaded = Find(library, "TIFFOpenOptionsAlloc", c.optionsAlloc) &&
               Find(library, "TIFFOpenOptionsFree", c.optionsFree) &&
               Find(library, "TIFFOpenOptionsSetMaxSingleMemAlloc", c.setMaxSingleMemAlloc) &&
               Find(library, "TIFFOpenOptionsSetErrorHandlerExtR", c.setErrorHandler) &&
               Find(library, "TIFFOpenOptionsSetWarningHandlerExtR", c.setWarningHandler) &&
               Find(library, "TIFFClientOpenExt", c.clientOpen) && Find(library, "TIFFGetField", c.getField) &&
               Find(library, "TIFFRGBAImageOK", c.imageOk) && Find(library, "TIFFReadRGBAImageOriented", c.readRgba) &&
               Find(library, "TIFFClose", c.close);
    return c;
  }();
  return calls;
}

// The file in memory, as libtiff's client calls see it; and whether the
// library refused an allocation over the limit it was given.
struct Source {
  const std::uint8_t* bytes;
  std::size_t length;
  std::size_t at;
  bool overLimit;
};

tmsize_t Read(thandle_t handle, void* out, tmsize_t count) {
  auto* source = static_cast<Source*>(handle);
  if (count < 0) return -1;
  const std::size_t n = std::min(std::size_t(count), source->length - source->at);
  std::memcpy(out, source->bytes + source->at, n);
  source->at += n;
  return tmsize_t(n);
}
tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->length : 0;
  // Offsets wrap as unsigned numbers; past the end reads nothing.
  const std::uint64_t to = base + offset;
  source->at = to > source->length ? source->length : std::size_t(to);
  return to;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<Source*>(handle)->length; }
// The bytes are already in memory: libtiff reads them where they lie.
int Map(thandle_t handle, void** base, toff_t* size) {
  auto* source = static_cast<Source*>(handle);
  *base = const_cast<std::uint8_t*>(source->bytes);
  *size = source->length;
  return 1;
}
void Unmap(thandle_t, void*, toff_t) {}

// The library's texts are not shown; only an allocation refused over the
// limit is told apart (its reporting function names itself as the module).
int OnError(TIFF*, void* data, const char* module, const char*, va_list) {
  if (module != nullptr && std::strstr(module, "allocExt") != nullptr) static_cast<Source*>(data)->overLimit = true;
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open file with the given limit on any one allocation, closed on leaving.
class File {
 public:
  File(const Calls& calls, Source& source, std::uint64_t limit) : calls_(calls) {
    TIFFOpenOptions* options = calls.optionsAlloc();
    if (options == nullptr) return;
    calls.setMaxSingleMemAlloc(options, tmsize_t(limit));
    calls.setErrorHandler(options, OnError, &source);
    calls.setWarningHandler(options, OnWarning, &source);
    source.at = 0;
    tiff_ = calls.clientOpen("picture", "r", &source, Read, Write, Seek, Close, Size, Map, Unmap, options);
    calls.optionsFree(options);
  }
  ~File() {
    if (tiff_ != nullptr) calls_.close(tiff_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  TIFF* get() const { return tiff_; }

 private:
  const Calls& calls_;
  TIFF* tiff_ = nullptr;
};

// libtiff's RGBA pixels carry their alpha multiplied in already.
void LayOverPremultiplied(std::uint32_t* pixels, std::size_t count, std::uint32_t background) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t abgr = pixels[i], alpha = TIFFGetA(abgr);
    const std::uint32_t channel[3] = {TIFFGetR(abgr), TIFFGetG(abgr), TIFFGetB(abgr)};
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t back = (background >> (16 - 8 * c)) & 0xFF;
      const std::uint32_t value = channel[c] + (back * (255 - alpha) + 127) / 255;
      rgb = rgb << 8 | (value > 255 ? 255 : value);
    }
    pixels[i] = rgb;
  }
}

Failure DecodeFirst(const Calls& calls, Source& source, std::uint32_t background, std::uint64_t maxPixels,
                    std::uint64_t budget, std::vector<std::uint32_t>& pixels, std::uint64_t& width,
                    std::uint64_t& height) {
  std::uint32_t w = 0, h = 0;
  {
    const File file(calls, source, budget);
    if (file.get() == nullptr || calls.getField(file.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 ||
        calls.getField(file.get(), TIFFTAG_IMAGELENGTH, &h) != 1)
      return Failure::Damaged;
  }
  width = w;
  height = h;
  const std::uint64_t count = std::uint64_t(w) * h;
  if (count == 0 || count > maxPixels) return Failure::TooLarge;
  // Opened again with what is left of the budget once the file and the
  // result are counted, which bounds every buffer the library takes.
  const std::uint64_t held = 4 * count + source.length;
  if (held >= budget) return Failure::OverBudget;
  const File file(calls, source, budget - held);
  if (file.get() == nullptr) return source.overLimit ? Failure::OverBudget : Failure::Damaged;
  char reason[1024];
  if (calls.imageOk(file.get(), reason) != 1) return Failure::Unsupported;
  if (!AllocatePixels(pixels, std::size_t(count))) return Failure::OutOfMemory;
  if (calls.readRgba(file.get(), w, h, pixels.data(), ORIENTATION_TOPLEFT, 1) != 1)
    return source.overLimit ? Failure::OverBudget : Failure::Damaged;
  LayOverPremultiplied(pixels.data(), pixels.size(), background);
  return Failure::None;
}

}  // namespace

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background, std::uint64_t maxPixels,
               std::uint64_t budget, std::vector<std::uint32_t>& pixels, std::uint64_t& width, std::uint64_t& height) {
  const Calls& calls = Library();
  if (!calls.loaded) return Failure::NoLibrary;
  Source source{bytes, length, 0, false};
  const Failure failure = DecodeFirst(calls, source, background, maxPixels, budget, pixels, width, height);
  if (failure != Failure::None) {
    pixels.clear();
    pixels.shrink_to_fit();
  }
  return failure;
}

}  // namespace kelmarin::tiff
