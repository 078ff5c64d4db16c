// Fixed metrics of the headless dialog layer: every run measures and lays
// out alike, whatever machine it runs on.
//   Text: 6 pixels a character, 13 pixels a line (no leading), for the
//   default font; a font made with createFont measures with its own
//   character width and height.
//   Dialog units: 1.5 pixels across and 1.625 pixels down (a dialog font
//   whose average character is 6 x 13 pixels), rounded to the nearest
//   pixel as the platform's MapDialogRect rounds.
//   Icons 32 pixels, small icons 16, list rows 17, header rows 17.
//   Frames: a border 1 pixel, a sizing or dialog frame 3, a caption 18, a
//   menu bar 18, a client edge 2.
//   System colours: those of the platform's default scheme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/api.h"
#include "platform/ui/messages.h"

namespace ui {

constexpr int kCharWidth = 6;
constexpr int kLineHeight = 13;
constexpr int kIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kListRowHeight = 17;
constexpr int kHeaderHeight = 17;
constexpr int kCaptionHeight = 18;
constexpr int kMenuHeight = 18;
constexpr int kFrameWidth = 3;
constexpr int kBorderWidth = 1;
constexpr int kClientEdge = 2;

// System metrics, with the platform's index numbers.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
              SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7,
              SM_CYDLGFRAME = 8, SM_CXICON = 11, SM_CYICON = 12, SM_CYMENU = 15,
              SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXEDGE = 45, SM_CYEDGE = 46,
              SM_CXSMICON = 49, SM_CYSMICON = 50, SM_XVIRTUALSCREEN = 76,
              SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79,
              SM_CMONITORS = 80;
// The metric, 0 for an index not listed above.
UI_API int getSystemMetrics(int index);

// System colours, with the platform's index numbers.
constexpr int COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_HIGHLIGHT = 13,
              COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_3DFACE = 15,
              COLOR_BTNSHADOW = 16, COLOR_3DSHADOW = 16, COLOR_GRAYTEXT = 17,
              COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20, COLOR_3DHIGHLIGHT = 20,
              COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22;
// Black for an index not listed above.
UI_API Color getSysColor(int index);

// Fonts: a handle for a face and a size (0 is the default font).
using Font = std::uintptr_t;
struct FontInfo {
    std::string face = "MS Shell Dlg";
    int height = kLineHeight;  // pixels of a line
    int width = kCharWidth;    // pixels of a character
    int weight = 400;
};
// The same arguments give the same handle; height and width below 1 take
// the default's.
UI_API Font createFont(std::string_view face, int height, int width = 0, int weight = 400);
UI_API FontInfo fontInfo(Font font);

// Icons: a handle for a square picture (PNG bytes) of size pixels; the same
// picture gives the same handle, 0 is none.
using Icon = std::uintptr_t;
UI_API Icon createIcon(std::string_view png, int size = 32);
// The picture and its size; empty and 0 for an unknown handle.
UI_API std::string iconImage(Icon icon);
UI_API int iconSize(Icon icon);

struct Size {
    int cx = 0, cy = 0;
};
// One line of text; the size of several lines (split at '\n', a '\r'
// before it dropped) is the widest line by the number of lines.
UI_API Size textExtent(std::string_view text, Font font = 0);
UI_API int textWidth(std::string_view text, Font font = 0);

// Dialog units to pixels (x * 1.5, y * 1.625, rounded half away from 0).
UI_API int dluToPixelsX(int x);
UI_API int dluToPixelsY(int y);
UI_API Rect mapDialogRect(const Rect& dlu);

}  // namespace ui
