// Printing of the editor: the header and footer of a page, the page
// breaks of a text and the drawing of a page on a canvas of the dialog
// layer (a page of the PDF that the printers write, or of the preview).
//   Header and footer: the first "&p" becomes the page number, the first
//   "&f" the document's path, the first "&t" its title; then the text is
//   a time format of the C run time, in fr-FR (%a %A %b %B %x %c from the
//   suite's French tables; %c is the date "dd/mm/yyyy" and the time
//   "hh:mm:ss"; %p is empty; "#" drops leading zeros), of at most 127
//   characters (empty when longer). A conversion the run time does not
//   know is kept as written.
//   Pages: the text's lines (CR LF), tabs expanded to the tab stops,
//   broken at the width of the printable area in characters of the font,
//   as many a page as the height leaves for lines of the font's height h.
//   A header takes h plus a quarter of h and the rule, the text starting a
//   further quarter of h lower; a footer leaves h plus twice a quarter of h
//   at the bottom.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"

namespace tavikpad {

// The time format of the run time on t (local time); empty when the
// result exceeds 127 characters.
std::string formate_temps(const std::string& format, std::time_t t);

// A header or footer for a page.
std::string texte_marge(const std::string& modele, int page, const std::string& chemin, const std::string& titre,
                        std::time_t quand);

struct MiseEnPage {
    ui::Rect zone;              // the printable area, in pixels of the page
    ui::Font police = 0;        // the text's font (0: the default one)
    int tabulation = 8;         // characters between tab stops
    std::string tete, pied;     // as made for the page (empty: none)
};

// The pages of a text: the position of each page's first character.
std::vector<std::size_t> pagine(const std::string& texte, const MiseEnPage& m, bool tete, bool pied);

// Draws page n (from 0) of the text, its header and footer as given.
void dessine_page(ui::Canvas& c, const std::string& texte, const std::vector<std::size_t>& pages, std::size_t n,
                  const MiseEnPage& m);

// The printable area of an A4 page of the dialog layer.
ui::Rect zone_imprimable();

}  // namespace tavikpad
