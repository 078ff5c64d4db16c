// The DMPC export files of the client-firm module: lines, headers, names.
#include "wyn/cadastre/TressalonAccess.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/sys/files.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/host/Wyn.h"

using fundal::formatC;

std::string dmpc_jeton_fichier(std::string_view texte)
{
    std::string r;
    for (size_t i = 0; i < texte.size(); ++i) {
        // Taken as unsigned so that accented Windows-1252 bytes, from 0x80 up, do not compare
        // below 0x20 and get replaced where char is signed.
        const unsigned char c = static_cast<unsigned char>(texte[i]);
        // Only a pair of dots is replaced, one "_" per dot, and a single dot is kept: "a..b" gives
        // "a__b", "..." gives "__.".
        if (c == '.' && i + 1 < texte.size() && texte[i + 1] == '.') {
            r += "__";
            ++i;
        } else if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') {
            r += '_';
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

std::string dmpc_numero_mere(std::string_view numero)
{
    // Read before the loop strips the sign. Only a leading "+" counts: "0+12" gives "12" without
    // DP, and a number made of zeros alone gives an empty text.
    const bool dp = !numero.empty() && numero[0] == '+';
    size_t i = 0;
    while (i < numero.size() && (numero[i] == '0' || numero[i] == '+')) ++i;
    return (dp ? "DP" : "") + std::string(numero.substr(i));
}

void dmpc_section_export(std::string_view section, std::string& tete, std::string& reste)
{
    size_t i = 0;
    long v = 0;
    while (i < section.size() && section[i] >= '0' && section[i] <= '9') {
        // The value stops growing at nine digits, so it fits a 32-bit long, while i still passes
        // every digit and none is left in reste.
        if (v < 100000000) v = v * 10 + (section[i] - '0');
        ++i;
    }
    // The digit count decides, not the value: "000A" gives "000" and "A", "12AB" gives "012" and
    // "AB", "A" leaves tete empty.
    tete = i ? formatC("%03ld", v) : std::string();
    reste = std::string(section.substr(i));
}

std::string dmpc_entete_commune(int commune, std::string_view insee)
{
    return formatC("%3d_%5s", commune, dmpc_jeton_fichier(insee).c_str());
}

std::string dmpc_ligne_export(const ligne_export_dmpc& l)
{
    std::string tete, reste;
    dmpc_section_export(l.section, tete, reste);
    return formatC("%s;%s;%s;%s;*;%s;%d;%c;%.0f;%s;%s;", l.insee.c_str(), tete.c_str(), reste.c_str(),
                   dmpc_numero_mere(l.mere).c_str(), l.releve.c_str(), l.nouveau, l.affectation, l.surface,
                   l.dmpc_no.c_str(), l.dmpc_date.c_str()) +
           l.emetteur1 + ";" + l.emetteur2 + ";" + l.emetteur_no + "\n";
}

std::string dmpc_dossier_export(std::string_view base)
{
    std::string b(base);
    const size_t sep = b.find_last_of("\\/");
    const size_t point = b.rfind('.');
    // A dot counts as the extension only after the last separator, so the dot of a folder such as
    // "C:\v1.2\base" cuts nothing.
    if (point != std::string::npos && (sep == std::string::npos || point > sep)) b.erase(point);
    return b + "_DMPC";
}

std::string dmpc_ecrit_export(const std::string& dossier, const std::string& entete, std::string_view texte)
{
    sys::createDirectories(dossier);
    for (int n = 1; n <= 99; ++n) {
        const std::string chemin = dossier + "\\DMPC_" + entete + formatC("_%02d.TXT", n);
        if (sys::fileExists(chemin)) continue;
        // The "x" mode refuses a name created since the test above; EEXIST then moves on to the
        // next number, and other failures end the search.
        std::FILE* f = sys::openFile(chemin, "wbx");
        if (!f) {
            if (errno == EEXIST) continue;
            _print("\nFichier DMPC : impossible d'écrire %s", chemin.c_str());
            return {};
        }
        const bool ok = std::fwrite(texte.data(), 1, texte.size(), f) == texte.size();
        // fclose comes first in the test so the file is closed even after a short write; buffered
        // data may also fail only at that point.
        if (std::fclose(f) != 0 || !ok) {
            _print("\nFichier DMPC : impossible d'écrire %s", chemin.c_str());
            return {};
        }
        return chemin;
    }
    _print("\nFichier DMPC : plus de 99 fichiers pour %s", entete.c_str());
    return {};
}

std::string dmpc_texte_raye(std::string_view texte)
{
    const std::string t(texte);
    int k = STR::Num(t.c_str(), 0);
    // "12A" keeps k = 2 and gives "=", "1234" has k = 4 brought down to 1 and gives "===", "123"
    // gives an empty text.
    if (k > 3) k -= 3;
    const long n = static_cast<long>(t.size()) - k;
    return n > 0 ? std::string(static_cast<size_t>(n), '=') : std::string();
}
