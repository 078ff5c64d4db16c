// DOS trace objects: per-module trace files switched on from the settings.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/FormatLarge.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"

// A DOS object built with a section and key opens a numbered trace file if the settings hold a
// number for it; both trace methods then append and flush, and the destructor closes the file.
// With no file open, trace returns 0 and the destructor does nothing.
DOS::DOS() = default;

DOS::DOS(const char* section, const char* key)
{
    if (!section || !*section) return;
    if (!key || !*key) key = "TRACE";
    double n = 0;
    // No number under this key means tracing is off.
    if (getr_ini("TAVIK", section, "L", key, &n) < 1) return;
    const std::string dossier = std::string(pvg->DirLocal) + "TRACE\\";
    sys::createDirectories(dossier);
    const std::string nom =
        fundal::formatC("%s%s_%d.txt", dossier.c_str(), section, static_cast<int>(n));
    m_Trace = sys::openFile(nom, "w");
    // The next object gets a fresh file: 4 opens section_4.txt and stores 5.
    const double suivant = n + 1;
    setr_ini("TAVIK", section, "L", key, &suivant);
    if (m_Trace) {
        std::fprintf(m_Trace, "\nDOS::trace(%s) OUVERT \n", nom.c_str());
        std::fflush(m_Trace);
    }
}

DOS::~DOS()
{
    if (!m_Trace) return;
    std::fputs("\nDOS::trace (STPRINT) FERMETURE\n", m_Trace);
    std::fclose(m_Trace);
}

int DOS::trace(const char* format, ...)
{
    if (!m_Trace) return 0;
    va_list args;
    va_start(args, format);
    std::string texte = fundal::vformatC(format, args);
    va_end(args);
    if (texte.size() > 1023) texte.resize(1023);
    std::fputs(texte.c_str(), m_Trace);
    // Flushed at each call, so the text survives a crash of the program.
    std::fflush(m_Trace);
    mprint(texte.c_str());
    return 1;
}

int DOS::trace(const sys::wchar* format, ...)
{
    if (!m_Trace) return 0;
    va_list args;
    va_start(args, format);
    std::u16string texte = fundal::vformatLarge(format, args);
    va_end(args);
    // Counted in UTF-16 units, before conversion; this overload writes to the file alone, without
    // mprint.
    if (texte.size() > 511) texte.resize(511);
    std::fputs(STR::WideToChar(texte.c_str()), m_Trace);
    std::fflush(m_Trace);
    return 1;
}
