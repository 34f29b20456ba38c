/*
 * Turns the bytes of a PNG file into packed pixels that a test can compare. ReadPng walks the
 * chunks, takes size and colour type from the header, gathers the compressed data, inflates it in
 * one go and then undoes the row filters from top to bottom, since a row can depend on the one
 * above. Failures are reported through the error text of the returned image, not by throwing.
 */
#pragma once
// Just enough of a PNG reader to look at what a renderer drew: 8-bit RGB or RGBA, not
// interlaced, inflated with zlib and unfiltered.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBBAA, row by row
  // Check this first: on a failure the size may already be set and the rows decoded so far may be
  // in pixels.
  std::string error;             // why the file could not be read ("" when it could)
};

namespace png_detail {

inline uint32_t BigEndian(std::string_view bytes, size_t at) {
  // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended over the
  // higher bytes.
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

inline int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // The order of the tests settles ties: a before b, b before c. With a = 10, b = 20, c = 15, p is
  // 15 and the distances are 5, 5, 0, so c is returned.
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace png_detail

inline PngImage ReadPng(std::string_view bytes) {
  using png_detail::BigEndian;
  PngImage image;
  if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    image.error = "no PNG signature";
    return image;
  }
  size_t channels = 0;
  std::string compressed;
  // A chunk is length, type, data and checksum, so 12 bytes besides its data: a 13-byte header
  // chunk at 8 puts the next one at 33.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = BigEndian(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) break;
    const std::string_view data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      image.width = BigEndian(data, 0);
      image.height = BigEndian(data, 4);
      const int depth = static_cast<unsigned char>(data[8]), colour = static_cast<unsigned char>(data[9]),
                interlace = static_cast<unsigned char>(data[12]);
      if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
        image.error = "not 8-bit RGB or RGBA without interlace";
        return image;
      }
      channels = colour == 6 ? 4u : 3u;
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of a single zlib stream, so they are joined before inflating.
      compressed.append(data);
    }
    at += 12 + length;
  }
  if (channels == 0 || image.width == 0 || image.height == 0) {
    image.error = "no image header";
    return image;
  }
  const size_t stride = image.width * channels;
  // Each row has one filter byte ahead of its pixels: 2 RGB pixels take 7 bytes.
  std::vector<unsigned char> raw((stride + 1) * image.height);
  uLongf rawLength = raw.size();
  if (uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK ||
      rawLength != raw.size()) {
    image.error = "the image data does not inflate to its size";
    return image;
  }
  std::vector<unsigned char> previous(stride, 0), row(stride);
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    const unsigned char* line = &raw[y * (stride + 1)];
    const int filter = line[0];
    if (filter > 4) {
      image.error = "an unknown row filter";
      return image;
    }
    for (size_t i = 0; i < stride; ++i) {
      // The left neighbour is a whole pixel back, not a byte, and is read already unfiltered.
      const int a = i >= channels ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= channels ? previous[i - channels] : 0;
      int predictor = 0;
      if (filter == 1)
        predictor = a;
      else if (filter == 2)
        predictor = b;
      else if (filter == 3)
        predictor = (a + b) / 2;
      else if (filter == 4)
        predictor = png_detail::Paeth(a, b, c);
      // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
      row[i] = static_cast<unsigned char>(line[1 + i] + predictor);
    }
    for (uint32_t x = 0; x < image.width; ++x) {
      const unsigned char* p = &row[x * channels];
      image.pixels.push_back(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
                             (channels == 4 ? p[3] : 255u));
    }
    previous = row;
  }
  return image;
}
