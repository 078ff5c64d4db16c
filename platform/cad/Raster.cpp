// Raster files (Raster.h) and the image definitions that read them.
#include "platform/cad/Raster.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <tiffio.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Scene.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace cad {

namespace {

// --- PNG ------------------------------------------------------------------------------

struct PngSource {
    const std::string* bytes;
    size_t pos;
};

void pngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (s->pos + n > s->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, s->bytes->data() + s->pos, n);
    s->pos += n;
}

void pngWrite(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void pngFlush(png_structp) {}

void pngQuiet(png_structp, png_const_charp) {}

uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    auto mul = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
    return static_cast<uint32_t>(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

bool decodePng(const std::string& bytes, RasterPixels& out, bool withPixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngQuiet, pngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngSource src{&bytes, 0};
    std::vector<png_byte> data;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, pngRead);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
        out.xdpi = rx * 0.0254;
        out.ydpi = ry * 0.0254;
    }
    if (withPixels) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t stride = png_get_rowbytes(png, info);
        data.resize(stride * static_cast<size_t>(out.height));
        for (int y = 0; y < out.height; ++y) rows.push_back(data.data() + stride * static_cast<size_t>(y));
        png_read_image(png, rows.data());
        out.argb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const png_byte* p = rows[static_cast<size_t>(y)] + 4 * static_cast<size_t>(x);
                out.argb[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
                    premultiply(p[0], p[1], p[2], p[3]);
            }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return out.width > 0 && out.height > 0;
}

// --- TIFF in memory ---------------------------------------------------------------------

struct TiffMemory {
    std::string data;
    toff_t pos = 0;
};

tsize_t tiffRead(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (m->pos >= m->data.size()) return 0;
    const size_t k = std::min<size_t>(static_cast<size_t>(n), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, k);
    m->pos += k;
    return static_cast<tsize_t>(k);
}

tsize_t tiffWrite(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (m->pos + static_cast<size_t>(n) > m->data.size()) m->data.resize(m->pos + static_cast<size_t>(n));
    std::memcpy(m->data.data() + m->pos, buf, static_cast<size_t>(n));
    m->pos += static_cast<toff_t>(n);
    return n;
}

toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
    m->pos = base + off;
    return m->pos;
}

int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->data.size(); }
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}
void tiffQuiet(const char*, const char*, va_list) {}

TIFF* tiffOpen(TiffMemory& m, const char* mode)
{
    static const bool quiet = (TIFFSetErrorHandler(tiffQuiet), TIFFSetWarningHandler(tiffQuiet), true);
    (void)quiet;
    return TIFFClientOpen("memoire", mode, &m, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
}

bool decodeTiff(const std::string& bytes, RasterPixels& out, bool withPixels)
{
    TiffMemory m;
    m.data = bytes;
    TIFF* t = tiffOpen(m, "r");
    if (!t) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr) && unit != RESUNIT_NONE) {
        const double k = unit == RESUNIT_CENTIMETER ? 2.54 : 1;
        out.xdpi = xr * k;
        out.ydpi = yr * k;
    }
    bool ok = w > 0 && h > 0;
    if (ok && withPixels) {
        std::vector<uint32_t> abgr(static_cast<size_t>(w) * h);
        ok = TIFFReadRGBAImageOriented(t, w, h, abgr.data(), ORIENTATION_TOPLEFT, 0) == 1;
        out.argb.resize(abgr.size());
        for (size_t k = 0; ok && k < abgr.size(); ++k) {
            const uint32_t p = abgr[k];
            out.argb[k] = premultiply(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p));
        }
    }
    TIFFClose(t);
    return ok;
}

// --- JPEG -------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

bool decodeJpeg(const std::string& bytes, RasterPixels& out, bool withPixels)
{
    jpeg_decompress_struct d;
    JpegError e;
    d.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = jpegFail;
    e.mgr.output_message = jpegQuiet;
    std::vector<uint8_t> row;
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    out.width = static_cast<int>(d.image_width);
    out.height = static_cast<int>(d.image_height);
    if (d.saw_JFIF_marker && d.X_density > 0 && d.Y_density > 0 && (d.density_unit == 1 || d.density_unit == 2)) {
        const double k = d.density_unit == 2 ? 2.54 : 1;  // dots per cm
        out.xdpi = d.X_density * k;
        out.ydpi = d.Y_density * k;
    }
    if (withPixels) {
        d.out_color_space = JCS_RGB;
        jpeg_start_decompress(&d);
        row.resize(static_cast<size_t>(d.output_width) * 3);
        out.argb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
        while (d.output_scanline < d.output_height) {
            const size_t y = d.output_scanline;
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&d, &r, 1);
            for (size_t x = 0; x < d.output_width; ++x)
                out.argb[y * static_cast<size_t>(out.width) + x] =
                    0xFF000000u | static_cast<uint32_t>(row[3 * x]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 | row[3 * x + 2];
        }
        jpeg_finish_decompress(&d);
    }
    jpeg_destroy_decompress(&d);
    return out.width > 0 && out.height > 0;
}

uint8_t unpremultiply(uint32_t c, int shift)
{
    const uint32_t a = c >> 24, v = (c >> shift) & 0xFF;
    return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
}

}  // namespace

bool decodeRaster(const std::string& bytes, RasterPixels& out, bool withPixels)
{
    out = {};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return decodePng(bytes, out, withPixels);
    if (bytes.size() >= 4 && (std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0))
        return decodeTiff(bytes, out, withPixels);
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0)
        return decodeJpeg(bytes, out, withPixels);
    return false;
}

std::string encodePng(const RasterPixels& in)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngQuiet, pngQuiet);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(in.width) * 4);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &bytes, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(in.width), static_cast<png_uint_32>(in.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (in.xdpi > 0 && in.ydpi > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(in.xdpi / 0.0254 + 0.5),
                     static_cast<png_uint_32>(in.ydpi / 0.0254 + 0.5), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const uint32_t c = in.argb[static_cast<size_t>(y) * static_cast<size_t>(in.width) + static_cast<size_t>(x)];
            png_byte* p = row.data() + 4 * static_cast<size_t>(x);
            p[0] = unpremultiply(c, 16);
            p[1] = unpremultiply(c, 8);
            p[2] = unpremultiply(c, 0);
            p[3] = static_cast<png_byte>(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string encodeTiff(const RasterPixels& in)
{
    TiffMemory m;
    TIFF* t = tiffOpen(m, "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(in.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(in.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (in.xdpi > 0 && in.ydpi > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(in.xdpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(in.ydpi));
    }
    std::vector<uint8_t> row(static_cast<size_t>(in.width) * 3);
    bool ok = true;
    for (int y = 0; ok && y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            // Transparent pixels are the paper's white.
            const uint32_t c = in.argb[static_cast<size_t>(y) * static_cast<size_t>(in.width) + static_cast<size_t>(x)];
            const uint32_t a = c >> 24;
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = (c >> (16 - 8 * k)) & 0xFF;
                row[3 * static_cast<size_t>(x) + static_cast<size_t>(k)] = static_cast<uint8_t>(v + 255 - a);
            }
        }
        ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(t);
    return ok ? m.data : std::string();
}

// --- Image definitions --------------------------------------------------------------------

namespace {

// A Windows path of an image: relative ones from the drawing's folder.
std::string imagePath(const std::u16string& name, const Database* db)
{
    std::string f = sys::fromUtf16(name);
    const bool absolute = (f.size() >= 2 && f[1] == ':') || (!f.empty() && f[0] == '\\');
    if (absolute || !db) return f;
    std::string dir = db->fileName();
    const size_t slash = dir.find_last_of('\\');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    while (f.rfind(".\\", 0) == 0) f.erase(0, 2);
    return dir + f;
}

bool isEcw(const std::u16string& file)
{
    if (file.size() < 4) return false;
    std::u16string ext = file.substr(file.size() - 4);
    for (char16_t& c : ext) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    return ext == u".ECW";
}

}  // namespace

std::u16string RasterImageDef::activeFileName() const
{
    return sys::toUtf16(imagePath(file_, database() ? database() : workingDatabase()));
}

ErrorStatus RasterImageDef::load()
{
    std::string bytes;
    RasterPixels px;
    if (isEcw(file_)) {
        // No ECW decoder exists on this platform: said once per load, the
        // definition stays unloaded.
        printText(u"\n" + file_ + u" : image ECW non lue (aucune bibliothèque ECW ici ; convertissez-la en TIFF, PNG ou JPEG)\n");
        assertWriteEnabled();
        loaded_ = 0;
        return eFileAccessErr;
    }
    if (!sys::readFile(sys::fromUtf16(activeFileName()), bytes) || !decodeRaster(bytes, px, false)) {
        assertWriteEnabled();
        loaded_ = 0;
        return eFileAccessErr;
    }
    assertWriteEnabled();
    size_ = {static_cast<double>(px.width), static_cast<double>(px.height), 0};
    if (px.xdpi > 0 && px.ydpi > 0) {
        pixel_ = {25.4 / px.xdpi, 25.4 / px.ydpi, 0};
        units_ = 5;
    }
    loaded_ = 1;
    return eOk;
}

bool pixelsOfImage(const std::u16string& file, RasterPixels& px)
{
    std::string bytes;
    return sys::readFile(imagePath(file, workingDatabase()), bytes) && decodeRaster(bytes, px, true);
}

std::string pngOfImage(const std::u16string& file, int& width, int& height)
{
    std::string bytes;
    RasterPixels px;
    width = height = 0;
    if (!sys::readFile(imagePath(file, workingDatabase()), bytes) || !decodeRaster(bytes, px, true)) return {};
    width = px.width;
    height = px.height;
    if (bytes.rfind("\x89PNG", 0) == 0) return bytes;
    return encodePng(px);
}

}  // namespace cad
