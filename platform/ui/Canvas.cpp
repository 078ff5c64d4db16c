/*
 * Drawing calls become a list of operations in device pixels, which can later be written out as
 * plain text lines or as an SVG picture. A drawing call adds the current origin to its coordinates
 * and copies the colours, pen, brush or font it needs into an Op, so a later state change leaves
 * recorded operations alone. Rectangles, text, frame controls and pictures are cut to the clip
 * before they are stored. A picture given as a source stays pending until a reader calls take. The
 * last function turns raw pixels into PNG bytes through cairo and shares no state with the canvas.
 */
#include "platform/ui/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/sys/encoding.h"

namespace ui {

// The buffer holds exactly '#', six hexadecimal digits and the closing zero, so a longer format
// needs a larger buffer. Red 255, green 128 and blue 0 give "#ff8000".
std::string colorText(Color c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", redOf(c), greenOf(c), blueOf(c));
    return buf;
}

void Canvas::setSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

// std::exchange stores the new value and hands back the old one, so a caller can put the old
// colour back with a second call. The other state setters that return a value work the same way.
Color Canvas::setTextColor(Color c)
{
    return std::exchange(state_.text, c);
}

Color Canvas::setBkColor(Color c)
{
    return std::exchange(state_.bk, c);
}

int Canvas::setBkMode(int mode)
{
    return std::exchange(state_.bkMode, mode);
}

Pen Canvas::selectPen(const Pen& pen)
{
    return std::exchange(state_.pen, pen);
}

Brush Canvas::selectBrush(const Brush& brush)
{
    return std::exchange(state_.brush, brush);
}

Font Canvas::selectFont(Font font)
{
    return std::exchange(state_.font, font);
}

// The origin is replaced, not added to the previous one. Operations already recorded and a clip
// already set stay where they are, because both were converted to device pixels when they were
// given.
Point Canvas::setOrigin(Point origin)
{
    return std::exchange(state_.origin, origin);
}

// The clip is kept in device pixels, converted with the origin in force now; moving the origin
// afterwards does not move it. A new clip replaces the old one and is not intersected with it.
void Canvas::setClip(const Rect& clip)
{
    // An empty or inverted rectangle removes the clip. It does not mean that everything is cut
    // away.
    if (clip.right <= clip.left || clip.bottom <= clip.top) {
        state_.clipped = false;
        return;
    }
    state_.clip = toDevice(clip);
    state_.clipped = true;
}

// Copies the whole state: colours, pen, brush, font, origin, clip and current position. The
// recorded operations are not part of it, so restoring undoes no drawing.
void Canvas::saveState()
{
    saved_.push_back(state_);
}

void Canvas::restoreState()
{
    // A restore without a matching save leaves the state as it is; calling back() on the empty
    // stack would be undefined.
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

// Drops the operations, the saved states and the current state, which returns to its defaults. The
// canvas size is kept.
void Canvas::clear()
{
    ops_.clear();
    saved_.clear();
    state_ = State{};
}

// The other canvas's operations are already in device pixels, so only offset is added; this
// canvas's own origin and clip play no part here.
void Canvas::append(const Canvas& other, Point offset)
{
    // Each operation is copied before it is moved, which leaves the other canvas untouched. For a
    // pending picture the copy shares the same LaterPicture, so its source still runs once for
    // both canvases.
    for (Op op : other.ops_) {
        op.rect = Rect{op.rect.left + offset.x, op.rect.top + offset.y, op.rect.right + offset.x,
                       op.rect.bottom + offset.y};
        for (Point& p : op.points) p = Point{p.x + offset.x, p.y + offset.y};
        ops_.push_back(std::move(op));
    }
}

Rect Canvas::toDevice(const Rect& r) const
{
    return Rect{r.left + state_.origin.x, r.top + state_.origin.y, r.right + state_.origin.x,
                r.bottom + state_.origin.y};
}

Point Canvas::toDevice(Point p) const
{
    return Point{p.x + state_.origin.x, p.y + state_.origin.y};
}

// Intersects a device rectangle with the clip in place. With a clip from x 10 to 50, a rectangle
// from 0 to 20 becomes 10 to 20, while one from 60 to 80 becomes 60 to 50 and the result is false.
// A rectangle that is empty to begin with gives false even without a clip.
bool Canvas::cut(Rect& r) const
{
    if (state_.clipped) {
        r.left = std::max(r.left, state_.clip.left);
        r.top = std::max(r.top, state_.clip.top);
        r.right = std::min(r.right, state_.clip.right);
        r.bottom = std::min(r.bottom, state_.clip.bottom);
    }
    return r.right > r.left && r.bottom > r.top;
}

// The colour is the argument, not the current brush, and the brush is left alone. Nothing is
// recorded when the rectangle is empty or wholly outside the clip.
void Canvas::fillRect(const Rect& r, Color c)
{
    Op op;
    op.kind = Kind::Fill;
    op.rect = toDevice(r);
    if (!cut(op.rect)) return;
    op.color = c;
    ops_.push_back(std::move(op));
}

void Canvas::frameRect(const Rect& r, Color c)
{
    Op op;
    op.kind = Kind::Frame;
    op.rect = toDevice(r);
    if (!cut(op.rect)) return;
    op.color = c;
    ops_.push_back(std::move(op));
}

void Canvas::rectangle(const Rect& r)
{
    // With neither an outline nor a filling there is nothing to show, so no operation is recorded.
    if (state_.pen.null && state_.brush.null) return;
    Op op;
    op.kind = Kind::Rectangle;
    op.rect = toDevice(r);
    if (!cut(op.rect)) return;
    op.outlined = !state_.pen.null;
    op.color = state_.pen.color;
    op.width = state_.pen.width;
    op.filled = !state_.brush.null;
    op.fill = state_.brush.color;
    ops_.push_back(std::move(op));
}

// The position is kept before the origin is added. lineTo adds the origin to both ends when it
// records, so a change of origin between the two calls moves the start as well.
void Canvas::moveTo(int x, int y)
{
    state_.pos = Point{x, y};
}

void Canvas::lineTo(int x, int y)
{
    const Point from = toDevice(state_.pos);
    const Point to = toDevice(Point{x, y});
    // The position moves on before the tests that may return early, so the next segment starts at
    // the right place even when this one is not recorded. The start had to be read before this.
    state_.pos = Point{x, y};
    if (state_.pen.null) return;
    if (state_.clipped) {
        const Rect& c = state_.clip;
        const auto inside = [&c](Point p) {
            return p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom;
        };
        // A line with at least one end inside the clip is recorded whole, not shortened. The right
        // and bottom edges count as inside here, unlike in cut, where a rectangle starting on them
        // is empty.
        if (!inside(from) && !inside(to)) return;
    }
    Op op;
    op.kind = Kind::Line;
    op.points = {from, to};
    op.color = state_.pen.color;
    op.width = state_.pen.width;
    ops_.push_back(std::move(op));
}

void Canvas::polygon(const std::vector<Point>& points)
{
    // One point makes no shape, and without pen and brush nothing would show; in both cases the
    // call records nothing.
    if (points.size() < 2 || (state_.pen.null && state_.brush.null)) return;
    Op op;
    op.kind = Kind::Polygon;
    for (Point p : points) op.points.push_back(toDevice(p));
    op.outlined = !state_.pen.null;
    op.color = state_.pen.color;
    op.width = state_.pen.width;
    op.filled = !state_.brush.null;
    op.fill = state_.brush.color;
    ops_.push_back(std::move(op));
}

FontInfo Canvas::fontMetrics() const
{
    return fontInfo(state_.font);
}

Size Canvas::textExtent(std::string_view text) const
{
    return ui::textExtent(text, state_.font);
}

// Records one line of text, dropping the characters that do not fit wholly between the left and
// right of the clip. Every character is f.width wide, so positions are plain multiplications. The
// line is given before the origin is added.
void Canvas::addText(const Rect& line, std::string_view text, unsigned format)
{
    const FontInfo f = fontInfo(state_.font);
    Rect r = toDevice(line);
    // Characters outside the clip are not shown; cut whole characters.
    if (state_.clipped) {
        // With characters 7 wide, a line starting at 0 and a clip from 10 to 40, first stops at 2
        // (x 14) and last at 5 (x 35), so three characters remain and the rectangle becomes 14 to
        // 35. Both loops measure from the old r.left, so it may move only after them.
        std::size_t first = 0, last = text.size();
        while (first < last && r.left + static_cast<int>(first) * f.width < state_.clip.left) ++first;
        while (last > first &&
               r.left + static_cast<int>(last) * f.width > state_.clip.right)
            --last;
        r.left += static_cast<int>(first) * f.width;
        r.right = r.left + static_cast<int>(last - first) * f.width;
        text = text.substr(first, last - first);
        // Vertically a line is either kept at its full height or dropped; a line half under the
        // clip is still recorded whole.
        if (r.bottom <= state_.clip.top || r.top >= state_.clip.bottom) return;
    }
    if (text.empty()) return;
    Op op;
    op.kind = Kind::Text;
    op.rect = r;
    op.text.assign(text);
    op.color = state_.text;
    op.fill = state_.bk;
    // The background colour is always copied, but readers paint it only when filled is set, which
    // depends on the background mode at this moment.
    op.filled = state_.bkMode == OPAQUE;
    // Only the horizontal alignment bits survive. The layout bits have done their work by now,
    // since the rectangle already holds the final place.
    op.flags = format & (DT_CENTER | DT_RIGHT);
    op.font = f.face;
    ops_.push_back(std::move(op));
}

// The box is computed from the fixed metrics: five characters of width 7 give a box 35 wide and
// one line high. Newlines, tabs and '&' are not interpreted here, unlike in drawText.
void Canvas::textOut(int x, int y, std::string_view text)
{
    const FontInfo f = fontInfo(state_.font);
    addText(Rect{x, y, x + static_cast<int>(text.size()) * f.width, y + f.height}, text, DT_LEFT);
}

namespace {

// The lines of a text as drawText lays them out within width pixels.
std::vector<std::string> layoutLines(std::string_view text, unsigned format, int width, int cw)
{
    std::vector<std::string> lines;
    // Prepares one line in a fixed order: mnemonics out, then tabs, then wrapping. Tab stops and
    // widths must count only characters that are shown, so the '&' marks have to go first.
    const auto push = [&](std::string_view line) {
        std::string s(line);
        if (!(format & DT_NOPREFIX)) {
            // '&' marks a mnemonic and is not shown; "&&" shows one '&'.
            std::string t;
            for (std::size_t i = 0; i < s.size(); ++i) {
                // The mark is skipped and the character after it is copied as it stands, so "&Open
                // && go" becomes "Open & go". A single '&' at the very end has nothing to mark and
                // disappears.
                if (s[i] == '&' && i + 1 < s.size()) ++i;
                else if (s[i] == '&') continue;
                t += s[i];
            }
            s = t;
        }
        if (format & DT_EXPANDTABS) {
            std::string t;
            for (char c : s) {
                // Fills up to the next multiple of 8 columns: "ab" and a tab get 6 spaces, and a
                // tab already at column 8 gets 8.
                if (c == '\t') t.append(8 - t.size() % 8, ' ');
                else t += c;
            }
            s = t;
        }
        // A width of zero or less turns wrapping off, so measuring with an empty rectangle yields
        // unwrapped lines.
        if ((format & DT_WORDBREAK) && width > 0 && static_cast<int>(s.size()) * cw > width) {
            const std::size_t per = static_cast<std::size_t>(std::max(1, width / cw));
            while (s.size() > per) {
                // Looks for the last space that leaves at most per characters on the line. With
                // per 10, "hello brave world" is cut at 5, and "brave world" (11 characters) again
                // at 5, giving three lines. A word without a usable space is cut hard at per; a
                // space at 0 is not used because it would give an empty line.
                std::size_t cutAt = s.rfind(' ', per);
                if (cutAt == std::string::npos || cutAt == 0) cutAt = per;
                lines.push_back(s.substr(0, cutAt));
                s.erase(0, cutAt);
                while (!s.empty() && s.front() == ' ') s.erase(0, 1);
            }
        }
        lines.push_back(s);
    };
    if (format & DT_SINGLELINE) {
        std::string s;
        // Line ends are removed without a space in their place, so "a\r\nb" is laid out as "ab".
        for (char c : text)
            if (c != '\r' && c != '\n') s += c;
        push(s);
        return lines;
    }
    std::size_t start = 0;
    // The part after the last '\n' is also a line, even when empty: "a\n" gives two lines and an
    // empty text gives one. Heights computed from the count include such lines.
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        push(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

// layoutLines splits and wraps the text, then each line is cut to the rectangle and handed to
// addText, which applies the origin and the clip. The returned height counts every line laid out,
// also those left out for lack of room.
int Canvas::drawText(std::string_view text, Rect& r, unsigned format)
{
    const FontInfo f = fontInfo(state_.font);
    const int width = r.right - r.left;
    std::vector<std::string> lines = layoutLines(text, format, width, f.width);
    const int height = static_cast<int>(lines.size()) * f.height;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& l : lines) widest = std::max(widest, static_cast<int>(l.size()) * f.width);
        r.right = r.left + widest;
        r.bottom = r.top + height;
        return height;
    }
    int y = r.top;
    // Vertical placement applies to single-line text only; other text starts at the top. A
    // 13-pixel line centred in a rectangle 21 high starts 4 below the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = r.top + (r.bottom - r.top - f.height) / 2;
        else if (format & DT_BOTTOM) y = r.bottom - f.height;
    }
    for (std::string& line : lines) {
        // A line that starts above the bottom is recorded at full height even if it reaches past
        // it.
        if (!(format & DT_NOCLIP) && y >= r.bottom) break;
        if ((format & DT_END_ELLIPSIS) && static_cast<int>(line.size()) * f.width > width) {
            // Three characters are kept free for the dots: a width of 70 with characters 7 wide
            // leaves 7 letters and "...". In a narrower box fit stops at 0 and only the dots
            // remain.
            const int fit = std::max(0, width / f.width - 3);
            line = line.substr(0, static_cast<std::size_t>(fit)) + "...";
        }
        const int w = static_cast<int>(line.size()) * f.width;
        int x = r.left;
        // For a line wider than the rectangle the centred x lies left of r.left. Five characters
        // of width 10 in a width of 30 start 10 too far left, and the trimming below then keeps
        // the middle three.
        if (format & DT_CENTER) x = r.left + (width - w) / 2;
        else if (format & DT_RIGHT) x = r.right - w;
        Rect box{x, y, x + w, y + f.height};
        std::string_view shown = line;
        if (!(format & DT_NOCLIP)) {
            // Whole characters within the rectangle.
            std::size_t first = 0, last = line.size();
            while (first < last && box.left + static_cast<int>(first) * f.width < r.left) ++first;
            while (last > first && box.left + static_cast<int>(last) * f.width > r.right) --last;
            // The right edge must be set first, since both edges are measured from the old
            // box.left.
            box.right = box.left + static_cast<int>(last) * f.width;
            box.left += static_cast<int>(first) * f.width;
            shown = shown.substr(first, last - first);
        }
        addText(box, shown, format);
        y += f.height;
    }
    return height;
}

int Canvas::drawText(std::string_view text, const Rect& r, unsigned format)
{
    Rect copy = r;
    // The size found by DT_CALCRECT would be lost with the copy, so that bit is removed and the
    // call always draws. Passing the non-const copy selects the other overload.
    return drawText(text, copy, format & ~DT_CALCRECT);
}

void Canvas::drawImage(const Rect& r, std::string png)
{
    Rect d = toDevice(r);
    // When the clip leaves nothing of the rectangle the picture is dropped. In the overload taking
    // a source, that source is then never called.
    if (!cut(d)) return;
    Op op;
    op.kind = Kind::Image;
    op.rect = d;
    op.text = std::move(png);
    ops_.push_back(std::move(op));
}

// A picture waiting for its first reader.
struct LaterPicture {
    std::function<std::string()> source;
    std::string png;
    bool taking = false, taken = false;
    const std::string& bytes()
    {
        // Taking it may handle messages that read the canvas again: that
        // reader gets nothing.
        if (!taken && !taking) {
            taking = true;
            // The source is moved out before the call, so it and what it holds are released after
            // one use. An empty source yields empty bytes.
            std::function<std::string()> f = std::move(source);
            png = f ? f() : std::string();
            taken = true;
            taking = false;
        }
        return png;
    }
};

void Canvas::drawImage(const Rect& r, std::function<std::string()> source)
{
    Rect d = toDevice(r);
    if (!cut(d)) return;
    Op op;
    op.kind = Kind::Image;
    op.rect = d;
    // The holder is shared, because copies of this operation must find the bytes that the first
    // reader obtained.
    op.later = std::make_shared<LaterPicture>();
    op.later->source = std::move(source);
    ops_.push_back(std::move(op));
}

// Replaces pending pictures by their bytes in op.text. A picture whose taking is under way is
// passed over, so a reader called from inside its source returns instead of looping.
void Canvas::take() const
{
    for (;;) {
        // The search starts again from the beginning after each picture, since running a source
        // may have changed ops_ and made iterators useless.
        auto it = std::find_if(ops_.begin(), ops_.end(), [](const Op& op) { return op.later && !op.later->taking; });
        if (it == ops_.end()) return;
        // Held here: taking it may repaint this very canvas.
        const std::shared_ptr<LaterPicture> later = it->later;
        later->bytes();
        // The operation is looked up again by its holder, not by position. If the canvas was
        // repainted meanwhile there may be no match, and the bytes are then simply not stored
        // here.
        for (Op& op : ops_)
            if (op.later == later) {
                op.text = later->png;
                op.later.reset();
            }
    }
}

void Canvas::drawFrameControl(const Rect& r, unsigned type, unsigned state)
{
    Op op;
    op.kind = Kind::FrameControl;
    op.rect = toDevice(r);
    if (!cut(op.rect)) return;
    // Type and state share one number: type 4 with state 0x10 gives 0x40010. controlText and svg
    // take the halves apart in the same way.
    op.flags = (type << 16) | (state & 0xFFFF);
    ops_.push_back(std::move(op));
}

namespace {

std::string rectText(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string controlText(unsigned flags)
{
    const unsigned type = flags >> 16, state = flags & 0xFFFF;
    std::string s;
    if (type == DFC_BUTTON) {
        // The push bit is tested before the low four bits, which tell a radio button from a check
        // box. A button state of 0x404 reads "radio checked".
        if (state & DFCS_BUTTONPUSH) s = "push";
        else if ((state & 0xF) == DFCS_BUTTONRADIO) s = "radio";
        else s = "check";
    } else if (type == DFC_SCROLL) {
        s = "combo-arrow";
    } else {
        s = "control " + std::to_string(type);
    }
    if (state & DFCS_PUSHED) s += " pushed";
    if (state & DFCS_CHECKED) s += " checked";
    if (state & DFCS_INACTIVE) s += " inactive";
    if (state & DFCS_FLAT) s += " flat";
    return s;
}

std::string xmlEscaped(std::string_view cp1252)
{
    std::string out;
    // The text is converted to UTF-8 before escaping. The bytes of a multi-byte UTF-8 character
    // are all above 127, so looking at single bytes cannot mistake part of one for '&' or '<'.
    for (char c : sys::toUtf8(cp1252)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string base64(std::string_view bytes)
{
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form a 24-bit number that is written as four 6-bit digits, with '=' for
        // missing bytes: "M" becomes "TQ==". The cast to unsigned char keeps bytes above 127 from
        // being sign-extended over their neighbours.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? a[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? a[v & 63] : '=';
    }
    return out;
}

std::string svgColor(Color c)
{
    return colorText(c);
}

}  // namespace

std::string Canvas::text() const
{
    // Pending pictures must be taken first, because the dump gives the number of bytes of each
    // one.
    take();
    std::string out;
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Kind::Fill:
            out += "fill " + rectText(op.rect) + " " + colorText(op.color);
            break;
        case Kind::Frame:
            out += "frame " + rectText(op.rect) + " " + colorText(op.color);
            break;
        case Kind::Rectangle:
            out += "rect " + rectText(op.rect) + " pen " +
                   (op.outlined ? colorText(op.color) : std::string("none")) + " brush " +
                   (op.filled ? colorText(op.fill) : std::string("none"));
            break;
        case Kind::Line:
            out += "line " + std::to_string(op.points[0].x) + "," + std::to_string(op.points[0].y) +
                   "-" + std::to_string(op.points[1].x) + "," + std::to_string(op.points[1].y) + " " +
                   colorText(op.color);
            break;
        case Kind::Polygon:
            out += "polygon";
            for (Point p : op.points) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
            out += " pen " + (op.outlined ? colorText(op.color) : std::string("none")) + " brush " +
                   (op.filled ? colorText(op.fill) : std::string("none"));
            break;
        case Kind::Text:
            out += "text " + rectText(op.rect) + " " + colorText(op.color) + " \"" + op.text + "\"";
            break;
        case Kind::FrameControl:
            out += "control " + rectText(op.rect) + " " + controlText(op.flags);
            break;
        case Kind::Image:
            out += "image " + rectText(op.rect) + " png " + std::to_string(op.text.size()) + " octets";
            break;
        }
        out += '\n';
    }
    return out;
}

std::string Canvas::svg() const
{
    take();
    int w = width_, h = height_;
    // Without a usable size the picture grows to the furthest right and bottom edge found in the
    // operations. A dimension that was given acts as a minimum in that case.
    if (w <= 0 || h <= 0) {
        for (const Op& op : ops_) {
            w = std::max(w, op.rect.right);
            h = std::max(h, op.rect.bottom);
            for (Point p : op.points) {
                w = std::max(w, p.x);
                h = std::max(h, p.y);
            }
        }
    }
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                      "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) +
                      " " + std::to_string(h) + "\">\n";
    const auto box = [](const Rect& r) {
        return "x=\"" + std::to_string(r.left) + "\" y=\"" + std::to_string(r.top) + "\" width=\"" +
               std::to_string(r.right - r.left) + "\" height=\"" + std::to_string(r.bottom - r.top) +
               "\"";
    };
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Kind::Fill:
            out += "<rect " + box(op.rect) + " fill=\"" + svgColor(op.color) + "\"/>\n";
            break;
        case Kind::Frame:
            out += "<rect " + box(op.rect) + " fill=\"none\" stroke=\"" + svgColor(op.color) +
                   "\" stroke-width=\"1\"/>\n";
            break;
        case Kind::Rectangle:
            out += "<rect " + box(op.rect) + " fill=\"" +
                   (op.filled ? svgColor(op.fill) : std::string("none")) + "\" stroke=\"" +
                   (op.outlined ? svgColor(op.color) : std::string("none")) + "\" stroke-width=\"" +
                   std::to_string(op.width) + "\"/>\n";
            break;
        case Kind::Line:
            out += "<line x1=\"" + std::to_string(op.points[0].x) + "\" y1=\"" +
                   std::to_string(op.points[0].y) + "\" x2=\"" + std::to_string(op.points[1].x) +
                   "\" y2=\"" + std::to_string(op.points[1].y) + "\" stroke=\"" + svgColor(op.color) +
                   "\" stroke-width=\"" + std::to_string(op.width) + "\"/>\n";
            break;
        case Kind::Polygon: {
            std::string pts;
            for (Point p : op.points) pts += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
            if (!pts.empty()) pts.pop_back();
            out += "<polygon points=\"" + pts + "\" fill=\"" +
                   (op.filled ? svgColor(op.fill) : std::string("none")) + "\" stroke=\"" +
                   (op.outlined ? svgColor(op.color) : std::string("none")) + "\"/>\n";
            break;
        }
        case Kind::Text:
            // An opaque background becomes a rectangle of its own and must come before the text,
            // since SVG paints later elements on top.
            if (op.filled) out += "<rect " + box(op.rect) + " fill=\"" + svgColor(op.fill) + "\"/>\n";
            // The baseline lies 3 pixels above the bottom of the line. textLength makes the viewer
            // spread the glyphs over the recorded width, so its own monospace font cannot shift
            // the layout.
            out += "<text x=\"" + std::to_string(op.rect.left) + "\" y=\"" +
                   std::to_string(op.rect.bottom - 3) +
                   "\" font-family=\"monospace\" font-size=\"10\" textLength=\"" +
                   std::to_string(op.rect.right - op.rect.left) + "\" fill=\"" + svgColor(op.color) +
                   "\" xml:space=\"preserve\">" + xmlEscaped(op.text) + "</text>\n";
            break;
        case Kind::FrameControl: {
            const unsigned state = op.flags & 0xFFFF;
            out += "<rect " + box(op.rect) + " fill=\"" +
                   svgColor((state & DFCS_PUSHED) ? rgb(204, 204, 204) : rgb(240, 240, 240)) +
                   "\" stroke=\"" + svgColor(rgb(160, 160, 160)) + "\"/>\n";
            if (state & DFCS_CHECKED) {
                const Rect& r = op.rect;
                // The tick joins three points inside the box: for 0,0-13,13 they are 3,6 then 6,10
                // then 10,3.
                out += "<polyline points=\"" + std::to_string(r.left + 3) + "," +
                       std::to_string((r.top + r.bottom) / 2) + " " +
                       std::to_string((r.left + r.right) / 2) + "," + std::to_string(r.bottom - 3) +
                       " " + std::to_string(r.right - 3) + "," + std::to_string(r.top + 3) +
                       "\" fill=\"none\" stroke=\"#000000\"/>\n";
            }
            break;
        }
        case Kind::Image:
            out += "<image " + box(op.rect) + " preserveAspectRatio=\"none\" href=\"data:image/png;base64," +
                   base64(op.text) + "\"/>\n";
            break;
        }
    }
    out += "</svg>\n";
    return out;
}

std::string pngOfPixels(int width, int height, const std::vector<uint32_t>& argb)
{
    // Pixels beyond width x height are ignored; too few give an empty result. The product is
    // computed in size_t so that large dimensions do not overflow int.
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return {};
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // Rows are found through the stride, which cairo chooses and which may be larger than four
        // bytes per pixel times the width.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Cairo keeps its pixels premultiplied.
            const uint32_t c = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const uint32_t a = c >> 24;
            // Scales a channel by alpha with rounding: 200 at alpha 128 gives (25600 + 127) / 255
            // = 100. At alpha 255 the value is unchanged and at 0 it becomes 0.
            auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre((c >> 16) & 0xFF) << 16) | (pre((c >> 8) & 0xFF) << 8) | pre(c & 0xFF);
        }
    }
    // Cairo has to be told that its memory was written directly, just as it was flushed before the
    // first write.
    cairo_surface_mark_dirty(s);
    std::string out;
    // Cairo calls this for each piece of the encoded file, with the output string as closure. It
    // captures nothing, so it converts to the plain function pointer cairo expects.
    const auto ecrit = [](void* closure, const unsigned char* octets, unsigned int n) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(octets), n);
        return CAIRO_STATUS_SUCCESS;
    };
    const bool ok = cairo_surface_write_to_png_stream(s, ecrit, &out) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok ? out : std::string();
}

}  // namespace ui
