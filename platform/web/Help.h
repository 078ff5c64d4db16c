// Help for the user: the platform's help engine on this system.
//   A help file "X.chm" is the folder X/ of HTML pages (X itself when it is
//   a folder). Its pages open in the system browser (sys::openDocument:
//   xdg-open, or recorded when there is none):
//     topic (0): its page (a topic may name a sub-folder with '/' and end
//       with "#" and an anchor);
//     contents (1), search (3): the topic's page when there is one, else
//       the help's first page ("index.htm" or "index.html");
//     index (2): 1 (the help has none of its own; the keyword look-up
//       that follows shows the page);
//     keyword (13): the page named by the keyword + ".htm", else the
//       first page;
//   each 1 when opened; 0 for a missing page or file and any other command.
//   A text pop-up (14; file null, data the text, lines split by CR LF)
//   shows in the dialog layer as a pop-up window of class "TavikAidePopup"
//   40 pixels above the mouse (at the top of the screen when the mouse is
//   less than 20 pixels from it), replacing the previous one: 1.
// Threads: the pop-up belongs to the thread that shows it.
#pragma once

#include <cstdint>

#include "platform/web/api.h"

namespace web {

WEB_API int htmlHelp(const char* file, unsigned command, const char* data);
// The pop-up shown last by the calling thread (0 when none), and closing it.
WEB_API std::uint32_t helpPopup();
WEB_API void closeHelpPopup();

}  // namespace web
