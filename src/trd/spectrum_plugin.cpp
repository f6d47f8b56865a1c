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

#define KELMARIN_FIELDS(X)                                                                                            \
  X(machine)                                                                                                          \
  X(a)                                                                                                                \
  X(f) X(bc) X(de) X(hl) X(a_) X(f_) X(bc_) X(de_) X(hl_) X(ix) X(iy) X(i) X(r) X(sp) X(pc) X(memptr) X(iff1) X(iff2) \
      X(im) X(tstates) X(halted) X(out_ula) X(out_128_memoryport) X(out_plus3_memoryport) X(out_scld_hsr)             \
          X(out_scld_dec) X(custom_rom) X(beta_active)
#define KELMARIN_FIELD_NAME(f) #f,
#define KELMARIN_FIELD_CALL(f) [](libspectrum_snap* s) { return static_cast<long>(libspectrum_snap_##f(s)); },
constexpr std::array kFieldNames{KELMARIN_FIELDS(KELMARIN_FIELD_NAME)};
const std::array<long (*)(libspectrum_snap*), kFieldNames.size()> kFieldCalls{KELMARIN_FIELDS(KELMARIN_FIELD_CALL)};
#undef KELMARIN_FIELD_CALL
#undef KELMARIN_FIELD_NAME
#undef KELMARIN_FIELDS

long Field(void* snap, int index) { return kFieldCalls.at(static_cast<std::size_t>(index))(Snap(snap)); }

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
