// The calls of libspectrum the snapshot reader needs, behind a table of C
// functions in a plug-in of the program's own (libkelmarin-spectrum.so,
// trd/spectrum_plugin.cpp). libspectrum brings glib, gcrypt, audiofile and
// the C++ runtime as shared libraries; loading them costs kelmarin-cli more
// start-up time than the rest of a call, so they are loaded only when a
// snapshot is read. The plug-in links libspectrum, so the package's
// dependencies still come from its libraries.
#pragma once

#include <cstddef>

extern "C" {

// Version 1 of the table.
struct KelmarinSpectrumApi {
  int version;
  // The snapshot read by libspectrum as format (1 SNA, 2 Z80, 3 SZX); null,
  // with libspectrum's reason in error, when it refuses.
  void* (*read)(const unsigned char* bytes, std::size_t size, int format, char* error, std::size_t errorSize);
  void (*release)(void* snap);
  const char* (*machineName)(void* snap);
  // Whether the machine pages its memory as a 128K one (banks 5 and 7 hold
  // screens), and the last byte written to port 0x7FFD.
  int (*pagesScreens)(void* snap);
  int (*pagingPort)(void* snap);
  // RAM page index (0-63): its 16384 bytes, or null when the machine has none.
  const unsigned char* (*page)(void* snap, int index);
  // The registers and ports that must survive a write, by index.
  int fieldCount;
  const char* const* fieldNames;
  long (*field)(void* snap, int index);
};

// The plug-in's one export.
const KelmarinSpectrumApi* kelmarin_spectrum_api();
using KelmarinSpectrumApiFunction = const KelmarinSpectrumApi* (*)();
}
