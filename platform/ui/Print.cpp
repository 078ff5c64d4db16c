#include "platform/ui/Print.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace ui {

namespace {

constexpr double kPoint = 0.75;  // points a pixel

cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void colour(cairo_t* cr, Color c)
{
    cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

void box(cairo_t* cr, const Rect& r)
{
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void render(cairo_t* cr, const Canvas& page)
{
    for (const Canvas::Op& op : page.ops()) {
        switch (op.kind) {
        case Canvas::Kind::Fill:
            colour(cr, op.color);
            box(cr, op.rect);
            cairo_fill(cr);
            break;
        case Canvas::Kind::Frame:
            colour(cr, op.color);
            cairo_set_line_width(cr, 1);
            cairo_rectangle(cr, op.rect.left + 0.5, op.rect.top + 0.5, op.rect.right - op.rect.left - 1,
                            op.rect.bottom - op.rect.top - 1);
            cairo_stroke(cr);
            break;
        case Canvas::Kind::Rectangle:
        case Canvas::Kind::Polygon:
            if (op.kind == Canvas::Kind::Rectangle) {
                box(cr, op.rect);
            } else {
                cairo_move_to(cr, op.points[0].x, op.points[0].y);
                for (std::size_t i = 1; i < op.points.size(); ++i) cairo_line_to(cr, op.points[i].x, op.points[i].y);
                cairo_close_path(cr);
            }
            if (op.filled) {
                colour(cr, op.fill);
                if (op.outlined) cairo_fill_preserve(cr);
                else cairo_fill(cr);
            }
            if (op.outlined) {
                colour(cr, op.color);
                cairo_set_line_width(cr, op.width);
                cairo_stroke(cr);
            }
            cairo_new_path(cr);
            break;
        case Canvas::Kind::Line:
            colour(cr, op.color);
            cairo_set_line_width(cr, op.width);
            cairo_move_to(cr, op.points[0].x + 0.5, op.points[0].y + 0.5);
            cairo_line_to(cr, op.points[1].x + 0.5, op.points[1].y + 0.5);
            cairo_stroke(cr);
            break;
        case Canvas::Kind::Text: {
            if (op.filled) {
                colour(cr, op.fill);
                box(cr, op.rect);
                cairo_fill(cr);
            }
            const int height = op.rect.bottom - op.rect.top;
            cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, height * 0.8);
            colour(cr, op.color);
            cairo_move_to(cr, op.rect.left, op.rect.top + height * 0.78);
            cairo_show_text(cr, sys::toUtf8(op.text).c_str());
            break;
        }
        case Canvas::Kind::FrameControl: {
            const unsigned state = op.flags & 0xFFFF;
            colour(cr, (state & DFCS_PUSHED) ? rgb(204, 204, 204) : rgb(240, 240, 240));
            box(cr, op.rect);
            cairo_fill_preserve(cr);
            colour(cr, rgb(160, 160, 160));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (state & DFCS_CHECKED) {
                const Rect& r = op.rect;
                colour(cr, rgb(0, 0, 0));
                cairo_move_to(cr, r.left + 3, (r.top + r.bottom) / 2.0);
                cairo_line_to(cr, (r.left + r.right) / 2.0, r.bottom - 3);
                cairo_line_to(cr, r.right - 3, r.top + 3);
                cairo_stroke(cr);
            }
            break;
        }
        case Canvas::Kind::Image: {
            struct Reader {
                const std::string* bytes;
                std::size_t at;
            } reader{&op.text, 0};
            cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
                [](void* closure, unsigned char* data, unsigned int length) {
                    auto* rd = static_cast<Reader*>(closure);
                    if (rd->at + length > rd->bytes->size()) return CAIRO_STATUS_READ_ERROR;
                    std::memcpy(data, rd->bytes->data() + rd->at, length);
                    rd->at += length;
                    return CAIRO_STATUS_SUCCESS;
                },
                &reader);
            if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(image) > 0 &&
                cairo_image_surface_get_height(image) > 0) {
                cairo_save(cr);
                cairo_translate(cr, op.rect.left, op.rect.top);
                cairo_scale(cr, double(op.rect.right - op.rect.left) / cairo_image_surface_get_width(image),
                            double(op.rect.bottom - op.rect.top) / cairo_image_surface_get_height(image));
                cairo_set_source_surface(cr, image, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(image);
            break;
        }
        }
    }
}

}  // namespace

std::string printFolder()
{
    return sys::windowsPath(sys::rootHostPath() + "/print");
}

PdfDocument::PdfDocument(std::string_view name) : name_(name)
{
    for (char& c : name_)
        if (c == '\\' || c == '/' || c == ':') c = '_';
    if (name_.empty()) name_ = "document";
}

Canvas& PdfDocument::addPage(int width, int height)
{
    pages_.emplace_back(width, height);
    return pages_.back();
}

std::string PdfDocument::print() const
{
    if (pages_.empty()) return {};
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        collect, &bytes, pages_.front().width() * kPoint, pages_.front().height() * kPoint);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    for (const Canvas& page : pages_) {
        cairo_pdf_surface_set_size(surface, page.width() * kPoint, page.height() * kPoint);
        cairo_save(cr);
        cairo_scale(cr, kPoint, kPoint);
        render(cr, page);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok || !finished) return {};
    const std::string folder = printFolder();
    const std::string path = folder + "\\" + name_ + ".pdf";
    if (!sys::createDirectories(folder) || !sys::replaceFile(path, bytes)) return {};
    return path;
}

}  // namespace ui
