#include "geomesure/formats/TopoTrace.h"

#include <cstdarg>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"

int TopoTrace(const char* format, ...)
{
    if (!format || !g_pSpadG || !g_pSpadG->Text(0)) return 0;
    char texte[10000];
    va_list args;
    va_start(args, format);
    fundal::vsnprintfC(texte, sizeof texte, format, args);
    va_end(args);
    return mprint(texte) ? static_cast<int>(std::char_traits<char>::length(texte)) : 0;
}
