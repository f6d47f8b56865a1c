#include "import/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "import/rgba.h"

namespace kelmarin::jpeg {
namespace {

// libjpeg reports errors by a call that must not return: it jumps back to
// the setjmp below. Only plain data lives between the two, so the jump
// skips no destructor. The progress monitor rides in the same block so that
// it finds the jump.
struct Handler {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  Failure failure;
  bool endedEarly;
  int scan;                 // the last scan counted
  std::uint64_t blocks;     // walked by the scans so far
  std::uint64_t maxBlocks;  // kMaxPasses times the picture's
};

Handler& HandlerOf(j_common_ptr info) { return *reinterpret_cast<Handler*>(info->err); }

[[noreturn]] void OnError(j_common_ptr info) {
  Handler& handler = HandlerOf(info);
  const int code = info->err->msg_code;
  if (handler.failure == Failure::None)
    handler.failure = code == JERR_NO_BACKING_STORE || code == JERR_TFILE_CREATE ? Failure::OverBudget
                      : code == JERR_OUT_OF_MEMORY                               ? Failure::OutOfMemory
                                                                                 : Failure::Damaged;
  std::longjmp(handler.jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) HandlerOf(info).endedEarly = true;
}

std::uint64_t BlocksOf(const jpeg_component_info& component) {
  return std::uint64_t(component.width_in_blocks) * component.height_in_blocks;
}

// Called before each step of reading the scans in, so at least once in
// each scan: a scan beyond either limit ends the decode before it is walked.
void OnProgress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  Handler& handler = HandlerOf(info);
  if (decompress->input_scan_number == handler.scan) return;
  handler.scan = decompress->input_scan_number;
  for (int c = 0; c < decompress->comps_in_scan; ++c) handler.blocks += BlocksOf(*decompress->cur_comp_info[c]);
  if (handler.scan > kMaxScans || handler.blocks > handler.maxBlocks) {
    handler.failure = Failure::TooManyScans;
    std::longjmp(handler.jump, 1);
  }
}

// Outside the function that calls setjmp, so that what the decoding sets
// is still there after a jump back.
struct Result {
  int width;
  int height;
  JSAMPLE* row;  // malloc'd
};

// Ends a decode that failed: the decoder and the row freed.
Failure Abandon(jpeg_decompress_struct& info, Handler& handler, Result& result) {
  jpeg_destroy_decompress(&info);
  std::free(result.row);
  result.row = nullptr;
  return handler.failure == Failure::None ? Failure::Damaged : handler.failure;
}

// pixels null stops after the header.
Failure Run(const std::uint8_t* bytes, std::size_t length, std::size_t workingMemory,
            std::vector<std::uint32_t>* pixels, Handler& handler, Result& result) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&handler.manager);
  handler.manager.error_exit = OnError;
  handler.manager.emit_message = OnMessage;
  handler.progress = {};
  handler.progress.progress_monitor = OnProgress;
  handler.failure = Failure::None;
  handler.endedEarly = false;
  handler.scan = 0;
  handler.blocks = 0;
  handler.maxBlocks = 0;
  result.row = nullptr;
  if (setjmp(handler.jump) != 0) return Abandon(info, handler, result);
  jpeg_create_decompress(&info);
  info.progress = &handler.progress;
  // Without a backing store, a picture whose coefficients need more than
  // this (a progressive one keeps them all) is refused by the library.
  info.mem->max_memory_to_use = static_cast<long>(workingMemory);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  result.width = static_cast<int>(info.image_width);
  result.height = static_cast<int>(info.image_height);
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&info);
    return Failure::None;
  }
  for (int c = 0; c < info.num_components; ++c) handler.maxBlocks += BlocksOf(info.comp_info[c]);
  handler.maxBlocks *= kMaxPasses;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t channels = static_cast<std::size_t>(info.output_components);
  const std::size_t width = info.output_width, height = info.output_height;
  result.row = static_cast<JSAMPLE*>(std::malloc(width * channels));
  if (result.row == nullptr || !AllocatePixels(*pixels, width * height)) {
    handler.failure = Failure::OutOfMemory;
    return Abandon(info, handler, result);
  }
  // Adobe's programs store CMYK inverted (255 = no ink); others as it is.
  const bool inverted = info.saw_Adobe_marker != 0;
  while (info.output_scanline < info.output_height) {
    std::uint32_t* out = pixels->data() + std::size_t(info.output_scanline) * width;
    JSAMPROW rows[1] = {result.row};
    jpeg_read_scanlines(&info, rows, 1);
    for (std::size_t x = 0; x < width; ++x) {
      const JSAMPLE* p = result.row + x * channels;
      std::uint32_t rgb = 0;
      if (cmyk) {
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) {
          const unsigned ink = inverted ? p[c] : 255u - p[c];
          rgb = rgb << 8 | (ink * k + 127) / 255;
        }
      } else {
        rgb = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
      }
      out[x] = rgb;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(result.row);
  result.row = nullptr;
  // libjpeg pads a picture whose data ends early and only warns: that is damage here.
  if (handler.endedEarly) return Failure::Damaged;
  result.width = static_cast<int>(width);
  result.height = static_cast<int>(height);
  return Failure::None;
}

}  // namespace

Failure ReadSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height) {
  Handler handler;
  Result result{};
  const Failure failure = Run(bytes, length, 0, nullptr, handler, result);
  if (failure != Failure::None) return failure;
  width = result.width;
  height = result.height;
  return Failure::None;
}

Failure Decode(const std::uint8_t* bytes, std::size_t length, std::size_t workingMemory,
               std::vector<std::uint32_t>& pixels, int& width, int& height) {
  Handler handler;
  Result result{};
  const Failure failure = Run(bytes, length, workingMemory, &pixels, handler, result);
  if (failure != Failure::None) {
    pixels.clear();
    pixels.shrink_to_fit();
    return failure;
  }
  width = result.width;
  height = result.height;
  return Failure::None;
}

}  // namespace kelmarin::jpeg
