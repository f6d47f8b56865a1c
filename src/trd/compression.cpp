#include "trd/compression.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace kelmarin {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

bool UnpackGzip(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& plain, std::string& error) {
  z_stream stream{};
  // 15 window bits, +16: a gzip wrapper only.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) {
    error = "zlib cannot start";
    return false;
  }
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, kChunk> buffer{};
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(packed.size(), UINT_MAX));
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), buffer.begin(), buffer.end() - stream.avail_out);
    if (out.size() > kUnpackedLimit) {
      inflateEnd(&stream);
      error = "it unpacks to more than " + std::to_string(kUnpackedLimit / (1024 * 1024)) + " MB";
      return false;
    }
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  const bool ended = status == Z_STREAM_END;
  const std::size_t used = packed.size() - stream.avail_in;
  inflateEnd(&stream);
  if (!ended) {
    error = status == Z_DATA_ERROR || status == Z_NEED_DICT ? "its gzip data is damaged"
                                                            : "its gzip data ends before the stream does";
    return false;
  }
  if (used != packed.size()) {
    error = "it holds " + std::to_string(packed.size() - used) + " bytes after its gzip stream";
    return false;
  }
  plain = std::move(out);
  return true;
}

bool UnpackBzip2(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& plain, std::string& error) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
    error = "libbz2 cannot start";
    return false;
  }
  std::vector<std::uint8_t> out;
  std::array<char, kChunk> buffer{};
  // libbz2 takes char pointers but never writes through next_in.
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(packed.data()));
  stream.avail_in = static_cast<unsigned>(std::min<std::size_t>(packed.size(), UINT_MAX));
  int status = BZ_OK;
  while (status == BZ_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<unsigned>(buffer.size());
    status = BZ2_bzDecompress(&stream);
    const std::size_t got = buffer.size() - stream.avail_out;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (out.size() > kUnpackedLimit) {
      BZ2_bzDecompressEnd(&stream);
      error = "it unpacks to more than " + std::to_string(kUnpackedLimit / (1024 * 1024)) + " MB";
      return false;
    }
    if (status == BZ_OK && stream.avail_in == 0 && got == 0) break;
  }
  const bool ended = status == BZ_STREAM_END;
  const std::size_t left = stream.avail_in;
  BZ2_bzDecompressEnd(&stream);
  if (!ended) {
    error = status == BZ_OK ? "its bzip2 data ends before the stream does" : "its bzip2 data is damaged";
    return false;
  }
  if (left != 0) {
    error = "it holds " + std::to_string(left) + " bytes after its bzip2 stream";
    return false;
  }
  plain = std::move(out);
  return true;
}

bool PackGzip(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& packed, std::string& error) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    error = "zlib cannot start";
    return false;
  }
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(plain.size())) + 32);
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    error = "zlib could not pack it";
    return false;
  }
  packed = std::move(out);
  return true;
}

bool PackBzip2(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& packed, std::string& error) {
  // libbz2's bound for the buffer-to-buffer call: 1% and 600 bytes more.
  std::vector<std::uint8_t> out(plain.size() + plain.size() / 100 + 601);
  auto length = static_cast<unsigned>(out.size());
  const int status = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                              const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                                              static_cast<unsigned>(plain.size()), 9, 0, 0);
  if (status != BZ_OK) {
    error = "libbz2 could not pack it";
    return false;
  }
  out.resize(length);
  packed = std::move(out);
  return true;
}

}  // namespace

Compression CompressionOf(std::span<const std::uint8_t> start) {
  // gzip: 1F 8B, method 8 (deflate), the three reserved flag bits clear.
  if (start.size() >= 10 && start[0] == 0x1F && start[1] == 0x8B && start[2] == 8 && (start[3] & 0xE0) == 0)
    return Compression::Gzip;
  // bzip2: "BZh", the block size '1'-'9', then the pi block magic or the
  // square root of pi that ends an empty stream.
  constexpr std::array<std::uint8_t, 6> kBlock{0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
  constexpr std::array<std::uint8_t, 6> kEnd{0x17, 0x72, 0x45, 0x38, 0x50, 0x90};
  if (start.size() >= 10 && start[0] == 'B' && start[1] == 'Z' && start[2] == 'h' && start[3] >= '1' &&
      start[3] <= '9') {
    const auto magic = start.subspan(4, 6);
    if (std::equal(magic.begin(), magic.end(), kBlock.begin()) || std::equal(magic.begin(), magic.end(), kEnd.begin()))
      return Compression::Bzip2;
  }
  return Compression::None;
}

const char* CompressionName(Compression compression) {
  switch (compression) {
    case Compression::Gzip: return "gzip";
    case Compression::Bzip2: return "bzip2";
    case Compression::None: break;
  }
  return "none";
}

bool Unpack(std::span<const std::uint8_t> packed, Compression compression, std::vector<std::uint8_t>& plain,
            std::string& error) {
  switch (compression) {
    case Compression::Gzip: return UnpackGzip(packed, plain, error);
    case Compression::Bzip2: return UnpackBzip2(packed, plain, error);
    case Compression::None: break;
  }
  plain.assign(packed.begin(), packed.end());
  return true;
}

bool Pack(std::span<const std::uint8_t> plain, Compression compression, std::vector<std::uint8_t>& packed,
          std::string& error) {
  if (plain.size() > kUnpackedLimit) {
    error = "it is too large to pack";
    return false;
  }
  switch (compression) {
    case Compression::Gzip: return PackGzip(plain, packed, error);
    case Compression::Bzip2: return PackBzip2(plain, packed, error);
    case Compression::None: break;
  }
  packed.assign(plain.begin(), plain.end());
  return true;
}

}  // namespace kelmarin
