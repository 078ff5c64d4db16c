// Fonts as the platform describes them (LogFont) and its font dialog.
//   The faces the platform knows: a fixed list (fontFaces), for the screen
//   and for the printers; every printer sets its text in a monospaced face
//   whatever the face asked (Print.h), so its list is that of the faces
//   a document may name.
//   The dialog (template kFontDialogId): the face (kIdFace, the list of the
//   kinds asked: CF_SCREENFONTS, CF_PRINTERFONTS), the style (kIdStyle:
//   "Normal", "Italique", "Gras", "Gras italique"), the size in points
//   (kIdSize, typed or picked) and underline (kIdUnderline). It starts from
//   the font given with CF_INITTOLOGFONTSTRUCT, else from the first face at
//   10 points. On OK the font holds the choice: the height is -(points x
//   96 / 72) rounded (screen units), the weight 400 or 700, the pitch and
//   family and the character set of the face; the other fields as given.
//   A face not in the list, or a size that is not a number from 1 to 999,
//   shows a message and keeps the dialog open.
// Threads: the caller's.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

struct LogFont {
    int height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    int italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    int outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::string faceName;  // at most 31 characters
};

inline constexpr unsigned CF_SCREENFONTS = 0x1, CF_PRINTERFONTS = 0x2, CF_INITTOLOGFONTSTRUCT = 0x40,
                          CF_EFFECTS = 0x100;
inline constexpr int kFontDialogId = 1543;
inline constexpr int kIdFace = 0x470, kIdStyle = 0x471, kIdSize = 0x472, kIdUnderline = 0x411;

struct FontFace {
    std::string name;
    int pitchAndFamily = 0;  // FIXED_PITCH 1, VARIABLE_PITCH 2, FF_ROMAN 0x10, FF_SWISS 0x20, FF_MODERN 0x30
    int charSet = 0;         // ANSI_CHARSET 0, DEFAULT_CHARSET 1
};
// The faces of the kinds asked, by name.
UI_API std::vector<FontFace> fontFaces(unsigned kinds);

struct ChooseFontData {
    LogFont font;                 // in (with CF_INITTOLOGFONTSTRUCT) and out
    unsigned flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    int pointSize = 0;            // out: tenths of a point
};

// The modal dialog; true when confirmed.
UI_API bool chooseFont(ChooseFontData& data, Hwnd owner);

// The font handle of the dialog layer (metrics.h) for a LogFont: its face,
// its height in pixels (a negative height is the character height), its
// weight; 0 for a height of 0.
UI_API Font fontOf(const LogFont& font);

}  // namespace ui
