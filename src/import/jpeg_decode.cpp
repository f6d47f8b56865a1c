#include "import/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace kelmarin::jpeg {
namespace {

// libjpeg reports errors by a call that must not return: it jumps back to
// the setjmp below. Only plain data lives between the two, so the jump
// skips no destructor.
struct ErrorHandler {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool endedEarly;
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* handler = reinterpret_cast<ErrorHandler*>(info->err);
  (*info->err->format_message)(info, handler->message);
  std::longjmp(handler->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  auto* handler = reinterpret_cast<ErrorHandler*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) handler->endedEarly = true;
}

// Outside the function that calls setjmp, so that what the decoding sets
// is still there after a jump back.
struct Result {
  int width;
  int height;
  std::uint8_t* rgba;  // malloc'd
  JSAMPLE* row;        // malloc'd
};

// false with handler.message set. readPixels false stops after the header.
// Ends a decode that failed: the decoder and both buffers freed. Always false.
bool Abandon(jpeg_decompress_struct& info, Result& result) {
  jpeg_destroy_decompress(&info);
  std::free(result.row);
  std::free(result.rgba);
  result.row = nullptr;
  result.rgba = nullptr;
  return false;
}

bool Run(const std::uint8_t* bytes, std::size_t length, bool readPixels, ErrorHandler& handler, Result& result) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&handler.manager);
  handler.manager.error_exit = OnError;
  handler.manager.emit_message = OnMessage;
  handler.endedEarly = false;
  handler.message[0] = '\0';
  result.rgba = nullptr;
  result.row = nullptr;
  if (setjmp(handler.jump) != 0) return Abandon(info, result);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  result.width = static_cast<int>(info.image_width);
  result.height = static_cast<int>(info.image_height);
  if (!readPixels) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t channels = static_cast<std::size_t>(info.output_components);
  const std::size_t width = info.output_width, height = info.output_height;
  result.row = static_cast<JSAMPLE*>(std::malloc(width * channels));
  result.rgba = static_cast<std::uint8_t*>(std::malloc(width * height * 4));
  if (result.row == nullptr || result.rgba == nullptr) {
    std::snprintf(handler.message, sizeof handler.message, "out of memory");
    return Abandon(info, result);
  }
  // Adobe's programs store CMYK inverted (255 = no ink); others as it is.
  const bool inverted = info.saw_Adobe_marker != 0;
  while (info.output_scanline < info.output_height) {
    std::uint8_t* out = result.rgba + std::size_t(info.output_scanline) * width * 4;
    JSAMPROW rows[1] = {result.row};
    jpeg_read_scanlines(&info, rows, 1);
    for (std::size_t x = 0; x < width; ++x) {
      const JSAMPLE* p = result.row + x * channels;
      if (cmyk) {
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) {
          const unsigned ink = inverted ? p[c] : 255u - p[c];
          out[4 * x + std::size_t(c)] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
      } else {
        out[4 * x] = p[0];
        out[4 * x + 1] = p[1];
        out[4 * x + 2] = p[2];
      }
      out[4 * x + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(result.row);
  result.row = nullptr;
  if (handler.endedEarly) {
    std::snprintf(handler.message, sizeof handler.message, "the data ends early");
    std::free(result.rgba);
    result.rgba = nullptr;
    return false;
  }
  result.width = static_cast<int>(width);
  result.height = static_cast<int>(height);
  return true;
}

// Runs the decoder and answers in the library's form: the size on success,
// the decoder's reason otherwise. rgba is filled only when decode is asked.
bool RunReporting(const std::uint8_t* bytes, std::size_t length, bool decode, Result& result, int& width,
                  int& height, std::string& reason) {
  ErrorHandler handler;
  if (!Run(bytes, length, decode, handler, result)) {
    reason = handler.message;
    return false;
  }
  width = result.width;
  height = result.height;
  return true;
}

}  // namespace

bool ReadSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height, std::string& reason) {
  Result result{};
  return RunReporting(bytes, length, false, result, width, height, reason);
}

bool Decode(const std::uint8_t* bytes, std::size_t length, int& width, int& height, std::vector<std::uint8_t>& rgba,
            std::string& reason) {
  Result result{};
  if (!RunReporting(bytes, length, true, result, width, height, reason)) return false;
  rgba.assign(result.rgba, result.rgba + std::size_t(width) * std::size_t(height) * 4);
  std::free(result.rgba);
  return true;
}

}  // namespace kelmarin::jpeg
