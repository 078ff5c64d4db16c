// The help engine behind DOS::AideHtml: by default the web layer's
// (platform/web/Help.h), where a help file X.chm is the folder X/ of HTML
// pages opened in the system browser and text pop-ups show in the dialog
// layer.
#pragma once

#include "fundal/api.h"

// The platform's help commands, with their numbers.
constexpr unsigned kHelpDisplayTopic = 0x00;
constexpr unsigned kHelpDisplayToc = 0x01;
constexpr unsigned kHelpDisplayIndex = 0x02;
constexpr unsigned kHelpDisplaySearch = 0x03;
constexpr unsigned kHelpKeywordLookup = 0x0D;
constexpr unsigned kHelpDisplayTextPopup = 0x0E;

// Carries out one help command: file is the help file's path (null for a
// text pop-up), data the topic, keyword or pop-up text. Non-zero when a
// window was shown; while null there is no help engine and the help calls
// return 0.
FUNDAL_C int (*g_HtmlHelp)(const char* file, unsigned command, const char* data);
