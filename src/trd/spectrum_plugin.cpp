// The plug-in between the snapshot reader and libspectrum (trd/spectrum_api.h):
// each call of the table is one or two calls of the library.
#include <libspectrum.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "trd/spectrum_api.h"

namespace {

// libspectrum reports its errors through one function; the last one is kept
// for the message, instead of going to stderr.
thread_local std::array<char, 256> lastError{};

libspectrum_error KeepError(libspectrum_error error, const char* format, va_list ap) {
  std::vsnprintf(lastError.data(), lastError.size(), format, ap);
  return error;
}

bool Started() {
  static const bool started = [] {
    libspectrum_error_function = KeepError;
    return libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
  }();
  return started;
}

libspectrum_snap* Snap(void* snap) { return static_cast<libspectrum_snap*>(snap); }

void* Read(const unsigned char* bytes, std::size_t size, int format, char* error, std::size_t errorSize) {
  const libspectrum_id_t type = format == 1   ? LIBSPECTRUM_ID_SNAPSHOT_SNA
                                : format == 2 ? LIBSPECTRUM_ID_SNAPSHOT_Z80
                                              : LIBSPECTRUM_ID_SNAPSHOT_SZX;
  if (!Started()) {
    std::snprintf(error, errorSize, "libspectrum cannot start");
    return nullptr;
  }
  lastError[0] = 0;
  libspectrum_snap* snap = libspectrum_snap_alloc();
  if (libspectrum_snap_read(snap, bytes, size, type, nullptr) != LIBSPECTRUM_ERROR_NONE) {
    libspectrum_snap_free(snap);
    std::snprintf(error, errorSize, "%s", lastError.data());
    return nullptr;
  }
  return snap;
}

void Release(void* snap) { libspectrum_snap_free(Snap(snap)); }

const char* MachineName(void* snap) { return libspectrum_machine_name(libspectrum_snap_machine(Snap(snap))); }

int PagesScreens(void* snap) {
  return (libspectrum_machine_capabilities(libspectrum_snap_machine(Snap(snap))) &
          LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY) != 0;
}

int PagingPort(void* snap) { return libspectrum_snap_out_128_memoryport(Snap(snap)); }

const unsigned char* Page(void* snap, int index) { return libspectrum_snap_pages(Snap(snap), index); }

// One name and one call per field; the table is laid out by hand.
struct NamedField {
  const char* name;
  long (*get)(libspectrum_snap*);
};
// clang-format off
#define KELMARIN_FIELD(f) \
  NamedField{#f, [](libspectrum_snap* s) { return static_cast<long>(libspectrum_snap_##f(s)); }}
const std::array kFields{
    KELMARIN_FIELD(machine), KELMARIN_FIELD(a), KELMARIN_FIELD(f), KELMARIN_FIELD(bc), KELMARIN_FIELD(de),
    KELMARIN_FIELD(hl), KELMARIN_FIELD(a_), KELMARIN_FIELD(f_), KELMARIN_FIELD(bc_), KELMARIN_FIELD(de_),
    KELMARIN_FIELD(hl_), KELMARIN_FIELD(ix), KELMARIN_FIELD(iy), KELMARIN_FIELD(i), KELMARIN_FIELD(r),
    KELMARIN_FIELD(sp), KELMARIN_FIELD(pc), KELMARIN_FIELD(memptr), KELMARIN_FIELD(iff1), KELMARIN_FIELD(iff2),
    KELMARIN_FIELD(im), KELMARIN_FIELD(tstates), KELMARIN_FIELD(halted), KELMARIN_FIELD(out_ula),
    KELMARIN_FIELD(out_128_memoryport), KELMARIN_FIELD(out_plus3_memoryport), KELMARIN_FIELD(out_scld_hsr),
    KELMARIN_FIELD(out_scld_dec), KELMARIN_FIELD(custom_rom), KELMARIN_FIELD(beta_active),
};
#undef KELMARIN_FIELD
// clang-format on
#undef KELMARIN_FIELD

const std::array<const char*, kFields.size()> kFieldNames = [] {
  std::array<const char*, kFields.size()> names{};
  for (std::size_t i = 0; i < kFields.size(); ++i) names[i] = kFields[i].name;
  return names;
}();

long Field(void* snap, int index) { return kFields.at(static_cast<std::size_t>(index)).get(Snap(snap)); }

const KelmarinSpectrumApi kApi{1,
                               Read,
                               Release,
                               MachineName,
                               PagesScreens,
                               PagingPort,
                               Page,
                               static_cast<int>(kFieldNames.size()),
                               kFieldNames.data(),
                               Field};

}  // namespace

extern "C" __attribute__((visibility("default"))) const KelmarinSpectrumApi* kelmarin_spectrum_api() { return &kApi; }
