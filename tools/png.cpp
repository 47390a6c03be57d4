/*
 * Turns an image into PNG bytes and back, leaving deflate and checksums to zlib. Writing builds
 * the file in memory, signature first and then one chunk after another, and puts it on disk in a
 * single step. Reading walks the same chunks, gathers the palette and compressed data, and decodes
 * pixels only once the walk is over. Both directions share the signature and a row layout of one
 * filter byte followed by one or three bytes a pixel.
 */
#include "tools/png.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>

namespace pictures {
namespace {

constexpr char signature[] = "\x89PNG\r\n\x1a\n";
// Leaves out the literal's terminating zero, which is not part of the signature.
constexpr std::size_t signature_size = 8;

// PNG integers are big-endian, so the highest byte goes first: 13 becomes 00 00 00 0D.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  // Without the unsigned cast, a byte of 0x80 or more could sign-extend and overwrite the higher
  // bits.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(in[at + i]);
  return value;
}

// The length counts the data alone, while the CRC covers type and data; hence the joined body.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool write_png(const std::string& path, const Image& image) {
  std::map<std::uint32_t, std::uint8_t> palette;
  for (const std::uint32_t pixel : image.pixels) {
    // Counting stops at the 257th colour, which is enough to rule out a palette.
    if (palette.size() > 256) break;
    palette.emplace(pixel, 0);
  }
  const bool indexed = palette.size() <= 256;
  std::string plte;
  if (indexed) {
    std::uint8_t index = 0;
    // The map runs in ascending colour order, so each slot number matches its entry's position in
    // PLTE: colours 0x000000 and 0xFF0000 get 0 and 1.
    for (auto& [colour, slot] : palette) {
      slot = index++;
      plte += static_cast<char>(colour >> 16 & 0xFF);
      plte += static_cast<char>(colour >> 8 & 0xFF);
      plte += static_cast<char>(colour & 0xFF);
    }
  }
  std::string raw;
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = image.at(x, y);
      if (indexed) {
        raw += static_cast<char>(palette[pixel]);
      } else {
        raw += static_cast<char>(pixel >> 16 & 0xFF);
        raw += static_cast<char>(pixel >> 8 & 0xFF);
        raw += static_cast<char>(pixel & 0xFF);
      }
    }
  }
  // compressBound gives the worst case; compress2 then sets packed_size to the bytes used, and the
  // string is cut to that.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);

  std::string png(signature, signature_size);
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(image.width));
  put_u32(header, static_cast<std::uint32_t>(image.height));
  header += static_cast<char>(8);                // bit depth
  header += static_cast<char>(indexed ? 3 : 2);  // palette or RGB
  header += std::string(3, '\0');                // deflate, adaptive filters, no interlace
  put_chunk(png, "IHDR", header);
  if (indexed) put_chunk(png, "PLTE", plte);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  std::ofstream file(path, std::ios::binary);
  file << png;
  // Closing flushes the buffer, so a late write error still shows in good().
  file.close();
  return file.good();
}

std::optional<Image> read_png(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as empty and is turned away here too.
  if (data.size() < signature_size || data.compare(0, signature_size, signature, signature_size) != 0) return {};
  Image image;
  int colour_type = -1;
  std::vector<std::uint32_t> palette;
  std::string packed;
  for (std::size_t at = signature_size; at + 8 <= data.size();) {
    const std::uint32_t length = get_u32(data, at);
    const std::string type = data.substr(at + 4, 4);
    // The 12 bytes are length, type and CRC, four each; a chunk cut short rejects the file.
    if (at + 12 + length > data.size()) return {};
    const std::string body = data.substr(at + 8, length);
    if (type == "IHDR" && length == 13) {
      image.width = static_cast<int>(get_u32(body, 0));
      image.height = static_cast<int>(get_u32(body, 4));
      if (body[8] != 8 || body[12] != 0) return {};
      colour_type = body[9];
    } else if (type == "PLTE") {
      for (std::size_t i = 0; i + 2 < body.size(); i += 3)
        palette.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(body[i])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(body[i + 1])) << 8 |
                          static_cast<unsigned char>(body[i + 2]));
    } else if (type == "IDAT") {
      // Consecutive IDAT chunks hold pieces of one zlib stream, so they are joined before
      // unpacking.
      packed += body;
    }
    at += 12 + length;
  }
  // Without a valid IHDR the colour type is still -1, giving 0 and a rejection.
  const std::size_t bytes_per_pixel = colour_type == 3 ? 1 : colour_type == 2 ? 3 : 0;
  if (bytes_per_pixel == 0 || image.width <= 0 || image.height <= 0) return {};
  // A row 16 pixels wide takes 17 bytes with a palette and 49 as RGB.
  const std::size_t stride = 1 + bytes_per_pixel * static_cast<std::size_t>(image.width);
  uLongf raw_size = static_cast<uLongf>(stride * static_cast<std::size_t>(image.height));
  std::string raw(raw_size, '\0');
  // A stream too long for the buffer fails in uncompress; one too short shows in the changed
  // raw_size.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size())
    return {};
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(raw.data()) + stride * static_cast<std::size_t>(y);
    if (row[0] != 0) return {};  // only the unfiltered rows write_png writes
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* pixel = row + 1 + bytes_per_pixel * static_cast<std::size_t>(x);
      if (colour_type == 3) {
        if (pixel[0] >= palette.size()) return {};
        image.pixels.push_back(palette[pixel[0]]);
      } else {
        image.pixels.push_back(std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2]);
      }
    }
  }
  return image;
}

}  // namespace pictures
