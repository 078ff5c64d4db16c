/*
 * Supplies the measurements, colours, fonts and icons with which the dialog layer lays itself out.
 * Most answers are constants; only the screen metrics ask the system for its monitors. Fonts and
 * icons live in two process-wide tables, each under its own mutex, that grow but never shrink, so
 * a handle (index + 1) stays valid once given. Text is measured from the character size stored
 * with its font, and dialog units become pixels through one shared rounding helper.
 */
#include "platform/ui/metrics.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/sys/screen.h"

namespace ui {

int getSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // Takes the first monitor as the primary one. front() requires the list to have at least
        // one entry.
        const sys::Rect r = sys::monitors().front().bounds;
        return index == SM_CXSCREEN ? r.right - r.left : r.bottom - r.top;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorderWidth;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrameWidth;
    case SM_CXICON:
    case SM_CYICON:
        return kIconSize;
    case SM_CYMENU:
        return kMenuHeight;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kClientEdge;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return kSmallIconSize;
    case SM_XVIRTUALSCREEN:
        return sys::virtualScreen().left;
    case SM_YVIRTUALSCREEN:
        return sys::virtualScreen().top;
    case SM_CXVIRTUALSCREEN: {
        const sys::Rect r = sys::virtualScreen();
        return r.right - r.left;
    }
    case SM_CYVIRTUALSCREEN: {
        const sys::Rect r = sys::virtualScreen();
        return r.bottom - r.top;
    }
    case SM_CMONITORS:
        return static_cast<int>(sys::monitors().size());
    default:
        return 0;
    }
}

Color getSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_3DHIGHLIGHT:
        return rgb(255, 255, 255);
    case COLOR_HIGHLIGHT:
        return rgb(0, 120, 215);
    case COLOR_3DFACE:
        return rgb(240, 240, 240);
    case COLOR_3DSHADOW:
        return rgb(160, 160, 160);
    case COLOR_GRAYTEXT:
        return rgb(109, 109, 109);
    case COLOR_3DDKSHADOW:
        return rgb(105, 105, 105);
    case COLOR_3DLIGHT:
        return rgb(227, 227, 227);
    default:
        return rgb(0, 0, 0);
    }
}

namespace {

struct Fonts {
    std::mutex m;
    std::vector<FontInfo> list;  // handle = index + 1
};

Fonts& fonts()
{
    // Allocated once and not deleted, so the table still exists when destructors of other static
    // objects use a font at exit.
    static auto* f = new Fonts;
    return *f;
}

}  // namespace

Font createFont(std::string_view face, int height, int width, int weight)
{
    FontInfo info;
    if (!face.empty()) info.face.assign(face);
    if (height > 0) info.height = height;
    if (width > 0) info.width = width;
    info.weight = weight;
    Fonts& f = fonts();
    std::lock_guard<std::mutex> g(f.m);
    // The search runs after the defaults are filled in, so createFont("", 0) and a call spelling
    // out the default values share one handle. That handle is nonzero, though it measures like
    // handle 0.
    for (std::size_t i = 0; i < f.list.size(); ++i) {
        const FontInfo& k = f.list[i];
        if (k.face == info.face && k.height == info.height && k.width == info.width &&
            k.weight == info.weight)
            return i + 1;
    }
    f.list.push_back(info);
    return f.list.size();
}

FontInfo fontInfo(Font font)
{
    Fonts& f = fonts();
    std::lock_guard<std::mutex> g(f.m);
    // Handle 0 and handles beyond the table fall back to the default font. The result is a copy,
    // since a reference could dangle once another thread makes the vector grow.
    if (font == 0 || font > f.list.size()) return FontInfo{};
    return f.list[font - 1];
}

namespace {
struct Icons {
    std::mutex m;
    std::vector<std::pair<std::string, int>> list;  // handle = index + 1
};
Icons& icons()
{
    static auto* i = new Icons;
    return *i;
}
}  // namespace

Icon createIcon(std::string_view png, int size)
{
    // Refused input gives 0, the handle that means no icon.
    if (png.empty() || size < 1) return 0;
    Icons& k = icons();
    std::lock_guard<std::mutex> g(k.m);
    for (std::size_t i = 0; i < k.list.size(); ++i)
        if (k.list[i].first == png && k.list[i].second == size) return i + 1;
    k.list.emplace_back(std::string(png), size);
    return k.list.size();
}

std::string iconImage(Icon icon)
{
    Icons& k = icons();
    std::lock_guard<std::mutex> g(k.m);
    return icon == 0 || icon > k.list.size() ? std::string() : k.list[icon - 1].first;
}

int iconSize(Icon icon)
{
    Icons& k = icons();
    std::lock_guard<std::mutex> g(k.m);
    return icon == 0 || icon > k.list.size() ? 0 : k.list[icon - 1].second;
}

Size textExtent(std::string_view text, Font font)
{
    const FontInfo info = fontInfo(font);
    Size s;
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        // A '\r' goes only when a '\n' follows it. "ab\r\ncde" measures 18 by 26 in the default
        // font, but a final "ab\r" counts three characters.
        if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos)
            line.remove_suffix(1);
        // Counts bytes: a letter of two bytes in UTF-8 is two characters wide.
        s.cx = std::max(s.cx, static_cast<int>(line.size()) * info.width);
        ++lines;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    s.cy = lines * info.height;
    return s;
}

int textWidth(std::string_view text, Font font)
{
    return textExtent(text, font).cx;
}

namespace {

// n * num / den rounded half away from zero, as MulDiv.
int mulDiv(int n, int num, int den)
{
    const long long p = static_cast<long long>(n) * num;
    // Rounds the absolute value and restores the sign afterwards, so both directions mirror each
    // other: -3 * 3 / 2 gives (9 + 1) / 2 = 5, then -5. den must be positive.
    const long long q = (std::llabs(p) + den / 2) / den;
    return static_cast<int>(p < 0 ? -q : q);
}

}  // namespace

int dluToPixelsX(int x)
{
    return mulDiv(x, 3, 2);
}

int dluToPixelsY(int y)
{
    return mulDiv(y, 13, 8);
}

Rect mapDialogRect(const Rect& dlu)
{
    // Converts edges, not sizes, so neighbouring rectangles still touch. Equal widths may differ
    // by a pixel: 0 to 1 becomes 0 to 2, but 1 to 2 becomes 2 to 3.
    return Rect{dluToPixelsX(dlu.left), dluToPixelsY(dlu.top), dluToPixelsX(dlu.right),
                dluToPixelsY(dlu.bottom)};
}

}  // namespace ui
