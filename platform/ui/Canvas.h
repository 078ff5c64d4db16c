// A recording device context: owner drawing, previews and every control's
// own painting draw into one, which keeps the drawing as a list of
// operations in pixels. A canvas can be read back as text (one line per
// operation, for tests and dumps), as an SVG picture, or printed (Print.h).
//   State as on the platform: text colour, background colour and mode, a
//   pen (colour, width; a null pen draws no outline), a brush (colour; a
//   null brush fills nothing), a font, a current position, an origin added
//   to every coordinate, and a clip rectangle outside which nothing is
//   recorded (an operation is cut to it). saveState and restoreState nest.
//   Text is measured with the fixed metrics (metrics.h); drawText records
//   the lines as they would show: split at '\n' unless single-line, cut
//   with an ellipsis when DT_END_ELLIPSIS asks, lines below the rectangle
//   left out unless DT_NOCLIP.
//   A picture may be given as its source, for one that costs to take and
//   that nobody may look at (a page pane's browser picture): it is taken
//   when the canvas is first read (ops, text, svg, printing), once for the
//   canvas and the copies made of it.
// Threads: one thread at a time per canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/api.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"

namespace ui {

constexpr unsigned DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                   DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                   DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Frame controls.
constexpr unsigned DFC_BUTTON = 4, DFC_SCROLL = 3;
constexpr unsigned DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTONPUSH = 0x10,
                   DFCS_SCROLLCOMBOBOX = 0x5, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200,
                   DFCS_CHECKED = 0x400, DFCS_FLAT = 0x4000;

struct Pen {
    Color color = 0;
    int width = 1;
    bool null = false;
};
struct Brush {
    Color color = rgb(255, 255, 255);
    bool null = false;
};

struct LaterPicture;

class UI_API Canvas {
public:
    enum class Kind { Fill, Frame, Rectangle, Line, Polygon, Text, FrameControl, Image };
    struct Op {
        Kind kind = Kind::Fill;
        Rect rect;                  // Fill, Frame, Rectangle, Text (its line), FrameControl
        std::vector<Point> points;  // Line (two), Polygon
        std::string text;           // Text: the line as shown; Image: the PNG bytes
        Color color = 0;            // fill, frame, pen or text colour
        Color fill = 0;             // Rectangle and Polygon: the brush; Text: the background
        bool filled = false;        // Rectangle, Polygon: a brush; Text: opaque background
        bool outlined = false;      // Rectangle, Polygon: a pen
        int width = 1;              // pen width
        unsigned flags = 0;         // FrameControl: type << 16 | state; Text: DT_ alignment
        std::string font;           // Text: the face
        // Image: the source of a picture not taken yet (none once read).
        std::shared_ptr<LaterPicture> later;
    };

    Canvas() = default;
    // A canvas of a given size (for printing and SVG).
    Canvas(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    void setSize(int width, int height);

    // State; each setter returns the previous value.
    Color setTextColor(Color c);
    Color textColor() const { return state_.text; }
    Color setBkColor(Color c);
    Color bkColor() const { return state_.bk; }
    int setBkMode(int mode);
    int bkMode() const { return state_.bkMode; }
    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    Font selectFont(Font font);
    Font font() const { return state_.font; }
    Point setOrigin(Point origin);
    Point origin() const { return state_.origin; }
    // Clip rectangle in the current coordinates (empty: none).
    void setClip(const Rect& clip);
    void saveState();
    void restoreState();

    // Drawing.
    void fillRect(const Rect& r, Color c);
    void frameRect(const Rect& r, Color c);  // a 1-pixel outline
    void rectangle(const Rect& r);           // pen outline, brush fill
    void moveTo(int x, int y);
    void lineTo(int x, int y);               // pen; the end point is not drawn
    void polygon(const std::vector<Point>& points);
    void textOut(int x, int y, std::string_view text);
    // Returns the height of the text drawn; with DT_CALCRECT it records
    // nothing and sets r's right and bottom to the text's extent.
    int drawText(std::string_view text, Rect& r, unsigned format);
    int drawText(std::string_view text, const Rect& r, unsigned format);
    void drawFrameControl(const Rect& r, unsigned type, unsigned state);
    // A picture (PNG bytes) scaled into r; or its source, called when the
    // canvas is first read.
    void drawImage(const Rect& r, std::string png);
    void drawImage(const Rect& r, std::function<std::string()> source);
    // The text's extent in the current font.
    Size textExtent(std::string_view text) const;
    FontInfo fontMetrics() const;

    const std::vector<Op>& ops() const
    {
        take();
        return ops_;
    }
    void clear();
    // Adds another canvas's operations, moved by offset.
    void append(const Canvas& other, Point offset);

    // One line per operation: "fill 0,0-10,17 #ffffff", "text 4,2-40,15
    // #000000 \"Nom\"" ... Colours in #rrggbb.
    std::string text() const;
    // A standalone SVG picture of the canvas's size (UTF-8).
    std::string svg() const;

private:
    struct State {
        Color text = 0;
        Color bk = rgb(255, 255, 255);
        int bkMode = OPAQUE;
        Pen pen;
        Brush brush;
        Font font = 0;
        Point origin;
        Rect clip;
        bool clipped = false;
        Point pos;
    };
    Rect toDevice(const Rect& r) const;
    Point toDevice(Point p) const;
    bool cut(Rect& r) const;  // false when nothing is left
    void addText(const Rect& line, std::string_view text, unsigned format);
    // The pictures given by their sources, taken. Reading changes nothing
    // of what the canvas holds, only when its pictures are taken.
    void take() const;

    State state_;
    std::vector<State> saved_;
    mutable std::vector<Op> ops_;
    int width_ = 0, height_ = 0;
};

// "#rrggbb".
UI_API std::string colorText(Color c);

// PNG bytes of width x height pixels, top row first, each 0xAARRGGBB
// (straight alpha); empty when they do not encode.
UI_API std::string pngOfPixels(int width, int height, const std::vector<uint32_t>& argb);

}  // namespace ui
