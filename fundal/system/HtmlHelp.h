// The help engine behind DOS::AideHtml. A help file X.chm is the folder
// X/ of HTML pages; the web layer opens its pages in the system browser.
#pragma once

#include "fundal/api.h"

// The platform's help commands, with their numbers.
constexpr unsigned kHelpDisplayTopic = 0x00;
constexpr unsigned kHelpDisplayToc = 0x01;
constexpr unsigned kHelpDisplayIndex = 0x02;
constexpr unsigned kHelpDisplaySearch = 0x03;
constexpr unsigned kHelpKeywordLookup = 0x0D;
constexpr unsigned kHelpDisplayTextPopup = 0x0E;

// A text pop-up shows 40 pixels above the mouse (at the top of the screen
// when the mouse is less than 20 pixels from it; at -1, -1 when its
// position cannot be read), in the default colours and margins, owned by
// the desktop.
// Carries out one help command: file is the help file's path (null for a
// text pop-up), data the topic, keyword or pop-up text. Non-zero when a
// window was shown; while null there is no help engine and the help calls
// return 0. By default the help file is the folder of its pages, and:
//   topic (0): its page (a topic may name a sub-folder with '/' and end
//     with "#" and an anchor);
//   contents (1), search (3): the topic's page when there is one, else
//     the help's first page ("index.htm" or "index.html");
//   index (2): 1 (the help has none of its own; the keyword look-up that
//     follows shows the page);
//   keyword (13): the page named by the keyword + ".htm", else the first
//     page;
// each opened in the system browser when there is one, else recorded
// (sys::openDocument): 1. A missing page, any other command and the text
// pop-ups (which the dialog layer will show) give 0.
FUNDAL_C int (*g_HtmlHelp)(const char* file, unsigned command, const char* data);
