// DOS: what works on other programs' windows and on dialogs. Windows and
// typing come with the message bus, the folder chooser with the dialog
// layer; until they are there these find nothing, type nothing and show
// nothing.
#include "fundal/system/DOS.h"

std::uint32_t DOS::FindWindowA(const char* title)
{
    (void)title;
    return 0;
}

int DOS::clav_write(const char* text, std::uint32_t window)
{
    (void)text;
    (void)window;
    return 0;
}

int DOS::GetFolder(std::uint32_t owner, const char* initial, char* result, const char* title)
{
    (void)owner;
    (void)initial;
    (void)title;
    if (result) *result = 0;
    return 0;
}
