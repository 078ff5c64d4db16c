// Printing: canvases (Canvas.h) become the pages of a PDF file written
// under $TAVIK_ROOT\print\, through cairo. A pixel is 0.75 point (96 dots
// an inch); a page's size is its canvas's. Text is set in a monospaced
// face at the canvas's character size.
// Threads: one document per thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Canvas.h"

namespace ui {

// An A4 page at 96 dots an inch.
constexpr int kA4Width = 794, kA4Height = 1123;

class UI_API PdfDocument {
public:
    // The file's name without folder nor extension ('\', '/' and ':'
    // become '_').
    explicit PdfDocument(std::string_view name);
    Canvas& addPage(int width = kA4Width, int height = kA4Height);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Writes $TAVIK_ROOT\print\<name>.pdf (replacing it, atomically); its
    // Windows path, or empty when it could not be written (no page, cairo
    // failed, the file could not be replaced).
    std::string print() const;

private:
    std::string name_;
    std::vector<Canvas> pages_;
};

// The folder of the printed files (Windows form, no trailing backslash).
UI_API std::string printFolder();

}  // namespace ui
