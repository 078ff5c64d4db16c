// A scene as an SVG picture (Scene.h).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/cad/Scene.h"
#include "platform/sys/encoding.h"

namespace cad {

namespace {

// A number with two decimals, the C way; -0.00 is 0.00.
std::string num(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v) < 0.005 ? 0.0 : v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

std::string hexColor(uint32_t rgb)
{
    static const char* d = "0123456789abcdef";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += d[(rgb >> shift) & 15];
    return s;
}

std::string escape(const std::string& utf8)
{
    std::string o;
    for (char c : utf8) {
        switch (c) {
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '&': o += "&amp;"; break;
        case '"': o += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') o += c;
        }
    }
    return o;
}

std::string text16(const std::u16string& s) { return escape(sys::toUtf8(sys::fromUtf16(s))); }

const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& bytes)
{
    std::string o;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6) o += kBase64[(v >> k) & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        o += kBase64[(v >> 18) & 63];
        o += kBase64[(v >> 12) & 63];
        o += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        o += '=';
    }
    return o;
}

// The SVG font of a drawing font: a TrueType font by its name, the
// drawing's shape fonts as a sans-serif.
std::string fontFamily(const std::u16string& file)
{
    std::string f = sys::fromUtf16(file);
    const size_t slash = f.find_last_of("\\/");
    if (slash != std::string::npos) f = f.substr(slash + 1);
    const size_t dot = f.rfind('.');
    if (dot != std::string::npos && sys::equalsNoCase(f.substr(dot), ".ttf"))
        return escape(sys::toUtf8(f.substr(0, dot))) + ", DejaVu Sans, sans-serif";
    return "DejaVu Sans, sans-serif";
}

class Writer {
public:
    Writer(const Scene& s, std::string unit) : s_(s), unit_(std::move(unit)) {}

    std::string x(double v) const { return num(v); }
    std::string y(double v) const { return num(s_.height - v); }

    std::string pathData(const Prim& p) const
    {
        std::string d;
        const size_t n = p.pts.size();
        auto point = [&](const Point3& q) { return x(q.x) + " " + y(q.y); };
        d += "M" + point(p.pts[0]);
        const size_t segs = p.closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            const Point3& a = p.pts[i];
            const Point3& b = p.pts[(i + 1) % n];
            const double bulge = i < p.bulges.size() ? p.bulges[i] : 0;
            if (bulge == 0) {
                d += "L" + point(b);
                continue;
            }
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            const double r = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
            // Counter-clockwise (y up) is the negative sweep of y-down SVG.
            d += "A" + num(r) + " " + num(r) + " 0 " + (std::fabs(bulge) > 1 ? "1" : "0") + " " +
                 (bulge > 0 ? "0" : "1") + " " + point(b);
        }
        if (p.closed) d += "Z";
        return d;
    }

    std::string stroke(const Prim& p) const
    {
        const double pixel = s_.unitsPerMm * 25.4 / 96;  // one screen pixel
        double width = pixel;
        if (s_.lineweights) width = std::max(pixel, p.lineweightMm * s_.unitsPerMm);
        std::string a = " stroke=\"" + hexColor(p.rgb) + "\" stroke-width=\"" + num(width) + "\"";
        std::vector<double> dashes = p.dashes;
        if (p.highlighted) dashes = {6 * pixel, -3 * pixel};
        if (!dashes.empty()) {
            a += " stroke-dasharray=\"";
            for (size_t i = 0; i < dashes.size(); ++i) {
                // A dot is a very short dash drawn with a round cap.
                a += (i ? " " : "") + num(dashes[i] == 0 ? 0.01 : std::fabs(dashes[i]));
            }
            // SVG alternates dash and gap: a pattern starting with a gap is
            // shifted.
            a += "\"";
            if (dashes[0] < 0) a += " stroke-dashoffset=\"" + num(std::fabs(dashes[0])) + "\"";
        }
        if (p.highlighted) a += " class=\"surbrillance\"";
        return a;
    }

    std::string clip(const Prim& p) const
    {
        return p.clip >= 0 ? " clip-path=\"url(#c" + std::to_string(p.clip) + ")\"" : std::string();
    }

    std::string element(const Prim& p) const
    {
        switch (p.kind) {
        case Prim::Path:
            return "<path d=\"" + pathData(p) + "\" fill=\"none\"" + stroke(p) + clip(p) + "/>";
        case Prim::Circle:
            if (p.filled)
                return "<circle cx=\"" + x(p.center.x) + "\" cy=\"" + y(p.center.y) + "\" r=\"" + num(p.radius) +
                       "\" fill=\"" + hexColor(p.rgb) + "\" stroke=\"none\"" + clip(p) + "/>";
            return "<circle cx=\"" + x(p.center.x) + "\" cy=\"" + y(p.center.y) + "\" r=\"" + num(p.radius) +
                   "\" fill=\"none\"" + stroke(p) + clip(p) + "/>";
        case Prim::Loops: {
            std::string d;
            for (size_t l = 0; l < p.loopStarts.size(); ++l) {
                const size_t from = p.loopStarts[l], to = l + 1 < p.loopStarts.size() ? p.loopStarts[l + 1] : p.pts.size();
                for (size_t k = from; k < to; ++k) d += (k == from ? "M" : "L") + x(p.pts[k].x) + " " + y(p.pts[k].y);
                d += "Z";
            }
            return "<path d=\"" + d + "\" fill=\"" + hexColor(p.rgb) + "\" fill-rule=\"evenodd\" stroke=\"none\"" +
                   clip(p) + "/>";
        }
        case Prim::Text: {
            const double w = std::hypot(p.xdir.x, p.xdir.y), h = std::hypot(p.ydir.x, p.ydir.y);
            if (w <= 0 || h <= 0) return {};
            // Local x along the baseline, local y down the glyphs' height.
            const double a = p.xdir.x / w, b = -p.xdir.y / w, c = -p.ydir.x / h, d = p.ydir.y / h;
            // The height of a drawing's text is its capitals' height.
            const double size = h / 0.72;
            return "<text x=\"0\" y=\"0\" transform=\"matrix(" + num4(a) + " " + num4(b) + " " + num4(c) + " " +
                   num4(d) + " " + x(p.origin.x) + " " + y(p.origin.y) + ")\" font-family=\"" + fontFamily(p.font) +
                   "\" font-size=\"" + num(size) + "\" textLength=\"" + num(w) +
                   "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + hexColor(p.rgb) + "\"" + clip(p) + ">" +
                   text16(p.text) + "</text>";
        }
        case Prim::Image: {
            int pw = 0, ph = 0;
            const std::string png = pngOfImage(p.file, pw, ph);
            // Image space: (0, 0) top left, (pw, ph) bottom right.
            const Point3 top = p.origin + p.ydir;
            if (png.empty() || pw <= 0 || ph <= 0) {
                Prim frame = p;
                frame.kind = Prim::Path;
                frame.pts = {p.origin, p.origin + p.xdir, p.origin + p.xdir + p.ydir, top};
                frame.bulges.assign(4, 0.0);
                frame.closed = true;
                return "<path d=\"" + pathData(frame) + "\" fill=\"none\"" + stroke(frame) + clip(p) + "><title>" +
                       text16(p.file) + "</title></path>";
            }
            const double a = p.xdir.x / pw, b = -p.xdir.y / pw, c = -p.ydir.x / ph, d = p.ydir.y / ph;
            return "<image width=\"" + std::to_string(pw) + "\" height=\"" + std::to_string(ph) +
                   "\" preserveAspectRatio=\"none\" transform=\"matrix(" + num6(a) + " " + num6(b) + " " + num6(c) +
                   " " + num6(d) + " " + x(top.x) + " " + y(top.y) + ")\" href=\"data:image/png;base64," +
                   base64(png) + "\"" + clip(p) + "/>";
        }
        }
        return {};
    }

    static std::string num4(double v)
    {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v) < 5e-5 ? 0.0 : v, std::chars_format::fixed, 4);
        return std::string(buf, r.ptr);
    }
    static std::string num6(double v)
    {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v) < 5e-7 ? 0.0 : v, std::chars_format::fixed, 6);
        return std::string(buf, r.ptr);
    }

    // The prims from..to, each entity's in a group of its own.
    void range(std::string& o, size_t from, size_t to) const
    {
        int open = -1;
        for (size_t i = from; i < to; ++i) {
            const Prim& p = s_.prims[i];
            if (p.group != open) {
                if (open >= 0) o += "</g>\n";
                open = p.group;
                if (open >= 0) {
                    const SceneGroup& g = s_.groups[static_cast<size_t>(open)];
                    o += "<g data-handle=\"" + escape(g.handle) + "\" data-type=\"" + escape(g.type) +
                         "\" data-layer=\"" + text16(g.layer) + "\">\n";
                }
            }
            const std::string e = element(p);
            if (!e.empty()) o += e + "\n";
        }
        if (open >= 0) o += "</g>\n";
    }

    std::string write() const
    {
        std::string o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(s_.width) + unit_ + "\" height=\"" +
             num(s_.height) + unit_ + "\" viewBox=\"0 0 " + num(s_.width) + " " + num(s_.height) + "\">\n";
        if (!s_.clips.empty()) {
            o += "<defs>\n";
            for (size_t i = 0; i < s_.clips.size(); ++i) {
                o += "<clipPath id=\"c" + std::to_string(i) + "\"><path d=\"";
                const auto& c = s_.clips[i];
                for (size_t k = 0; k < c.size(); ++k) o += (k ? "L" : "M") + x(c[k].x) + " " + y(c[k].y);
                o += "Z\"/></clipPath>\n";
            }
            o += "</defs>\n";
        }
        o += "<rect width=\"" + num(s_.width) + "\" height=\"" + num(s_.height) + "\" fill=\"" +
             hexColor(s_.background) + "\"/>\n";
        const size_t split = std::min(s_.firstTransient, s_.prims.size());
        o += "<g id=\"dessin\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
        range(o, 0, split);
        o += "</g>\n<g id=\"provisoire\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
        range(o, split, s_.prims.size());
        o += "</g>\n</svg>\n";
        return o;
    }

private:
    const Scene& s_;
    std::string unit_;
};

}  // namespace

std::string sceneSvg(const Scene& scene, const char* unit) { return Writer(scene, unit ? unit : "").write(); }

}  // namespace cad
