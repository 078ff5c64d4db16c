// What the fuzzed code uses of the host, reduced to what a run without a
// CAD program needs: printers that print nothing, the beep counter, the
// general variables, no settings and no drawing objects.
#include <cstdarg>
#include <cstdio>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {
int rien(const char*, ...)
{
    return 0;
}
int g_beeps = 0;
}  // namespace

print_routine _print = rien;
int16_t origine_appel = 2;
int mode_acad = 1;
VariablesGenerales variables_generales;
DOS wyn_trace;

DOS::DOS() {}
DOS::~DOS() {}
int DOS::trace(const char*, ...)
{
    return 0;
}
int DOS::Gets_ini(const char*, const char*, const char*, const char*, char* buf, int)
{
    if (buf) *buf = 0;
    return -1;
}

int mprintf(const char*, ...)
{
    return 0;
}

int dpri(const char*, ...)
{
    return 0;
}

int snprintf_c(char* buffer, size_t taille, const char* format, ...)
{
    va_list a;
    va_start(a, format);
    const int n = std::vsnprintf(buffer, taille, format, a);
    va_end(a);
    return n;
}

void beep_erreur(int, int)
{
    ++g_beeps;
}

int beep_compte()
{
    return g_beeps;
}

int getvar_point(const char16_t*, double[3])
{
    return -5001;
}

void* uval_rbval(int, void* valeur)
{
    return valeur;
}

const char* e_classe_objet(const int64_t[2])
{
    return "";
}

namespace sys {
int messageBox(Hwnd, std::string_view, std::string_view, unsigned)
{
    return IDOK;
}
}  // namespace sys
