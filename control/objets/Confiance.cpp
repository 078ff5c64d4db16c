/*
 * Decides what a page may do from its address or from a path it names, comparing real host paths
 * once links are resolved. pageDeConfiance gets the path from cheminDeAdresse, then looks in
 * g_ecrites and under the configured folders; cheminPermis tests a path against the suite's root.
 * pageEcrite maintains g_ecrites under g_m. A path that cannot be resolved is refused.
 */
#include "control/objets/Confiance.h"

#include <limits.h>
#include <stdlib.h>

#include <mutex>
#include <set>

#include "control/modele/Outils.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "platform/web/Page.h"

namespace {

std::mutex g_m;
std::set<std::string> g_ecrites;  // real host paths

std::string reel(const std::string& hote)
{
    char buf[PATH_MAX];
    return ::realpath(hote.c_str(), buf) ? std::string(buf) : std::string();
}

// The real path of a host path whose end may not exist yet: the deepest
// existing folder resolved, the rest appended; "" when the rest climbs.
std::string reelAVenir(const std::string& hote)
{
    std::string tete = hote, reste;
    // With only /r/a existing, /r/a/new/f.txt first gives up "/f.txt", then "/new"; /r/a resolves
    // and "/new/f.txt" is put back behind it.
    for (;;) {
        const std::string r = reel(tete);
        if (!r.empty()) return reste.empty() ? r : r + reste;
        const std::size_t slash = tete.rfind('/');
        if (slash == std::string::npos || slash == 0) return {};
        const std::string partie = tete.substr(slash);
        if (partie == "/.." || partie == "/.") return {};
        reste = partie + reste;
        tete.resize(slash);
    }
}

bool sous(const std::string& chemin, const std::string& dossier)
{
    if (dossier.empty()) return false;
    // The closing slash keeps /r/ab from passing as a file under /r/a; the folder itself does not
    // count as under itself.
    const std::string d = dossier.back() == '/' ? dossier : dossier + "/";
    return chemin.compare(0, d.size(), d) == 0;
}

int hexa(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string cheminDeAdresse(std::string_view adresse)
{
    if (adresse.substr(0, 7) != "file://") return {};
    std::string utf8;
    for (std::size_t i = 7; i < adresse.size(); ++i) {
        const char c = adresse[i];
        if (c == '?' || c == '#') break;
        // "%41" becomes 4 * 16 + 1 = 65, "A". A percent sign without two hex digits after it is
        // kept as it stands.
        if (c == '%' && i + 2 < adresse.size() && hexa(adresse[i + 1]) >= 0 && hexa(adresse[i + 2]) >= 0) {
            utf8 += static_cast<char>(hexa(adresse[i + 1]) * 16 + hexa(adresse[i + 2]));
            i += 2;
        } else {
            utf8 += c;
        }
    }
    return utf8;
}

bool pageLocale(std::string_view adresse)
{
    return web::isLocalAddress(adresse);
}

bool pageDeConfiance(std::string_view adresse)
{
    if (!web::isLocalAddress(adresse)) return false;
    if (web::isWrittenPage(adresse)) return true;
    const std::string chemin = reel(cheminDeAdresse(adresse));
    if (chemin.empty()) return false;
    {
        // The lock covers the lookup alone, so it is not held while the folders below are resolved
        // on disk.
        std::lock_guard<std::mutex> lock(g_m);
        if (g_ecrites.count(chemin)) return true;
    }
    std::string dossiers = std::string(pvg->DirLocal) + ";" + pvg->DirRef + ";" + dossiersModeles();
    std::size_t debut = 0;
    while (debut <= dossiers.size()) {
        std::size_t fin = dossiers.find(';', debut);
        if (fin == std::string::npos) fin = dossiers.size();
        const std::string d = dossiers.substr(debut, fin - debut);
        // Empty fields are skipped, and a folder that does not exist resolves to "", which sous
        // refuses.
        if (d.size() >= 2 && sous(chemin, reel(sys::hostPath(d)))) return true;
        debut = fin + 1;
    }
    return false;
}

bool cheminPermis(std::string_view chemin)
{
    if (chemin.empty()) return false;
    const std::string plein = sys::fullPath(chemin);
    if (plein.size() >= 2 && plein[1] == ':' && (plein[0] == 'Z' || plein[0] == 'z')) return false;
    const std::string racine = reel(sys::rootHostPath());
    const std::string r = reelAVenir(sys::hostPath(plein));
    return !r.empty() && !racine.empty() && sous(r, racine);
}

void pageEcrite(const std::string& chemin, bool ecrite)
{
    // The file must exist for its real path to be found: enter it after it is made, withdraw it
    // before it is deleted.
    const std::string r = reel(sys::hostPath(chemin));
    if (r.empty()) return;
    std::lock_guard<std::mutex> lock(g_m);
    if (ecrite) g_ecrites.insert(r);
    else g_ecrites.erase(r);
}
