#include "wyn/drafting/Utilitaires.h"

#include <string>

#include "platform/sys/msgbox.h"
#include "wyn/host/Wyn.h"

int ut_alerte(const char* texte, const char* detail)
{
    std::string t = texte ? texte : "";
    if (detail) t += std::string(" : \n") + detail;
    sys::messageBox(0, t, "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
    return 1;
}

int ut_saut_ligne()
{
    _print("\n");
    return 0;
}
