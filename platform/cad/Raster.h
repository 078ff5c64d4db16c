// Internal: raster files read and written through libpng, libtiff and
// libjpeg (JPEG is read only), in memory (every file goes through the
// system layer). ECW files are refused: no decoder exists here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cad {

// Pixels top row first, each 0xAARRGGBB (premultiplied alpha, as cairo
// keeps them); resolution in pixels per inch (0 when the file has none).
struct RasterPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    double xdpi = 0, ydpi = 0;
};

// PNG, TIFF or JPEG bytes; pixels too when asked. false for another format or a
// file that does not decode.
bool decodeRaster(const std::string& bytes, RasterPixels& out, bool withPixels);
// The pixels of an image file (a Windows path; a relative one is taken in
// the working drawing's folder); false when it does not read.
bool pixelsOfImage(const std::u16string& file, RasterPixels& out);
// PNG bytes of pixels (with their resolution when given).
std::string encodePng(const RasterPixels& in);
// TIFF bytes (RGB, deflate), with the resolution in pixels per inch.
std::string encodeTiff(const RasterPixels& in);

}  // namespace cad
