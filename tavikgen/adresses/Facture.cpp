#include "tavikgen/adresses/Facture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/net/CWSocket.h"

namespace facture {
int g_AttenteVerrouMs = 5000;
}

namespace {

std::string reglage(const char* cle)
{
    char buf[301] = {};
    if (gets_ini("VB", "FACTURATION", "LR", cle, buf, sizeof buf) <= 0) return {};
    return buf;
}

// The folder code and the series come from peers of the request server
// too: they must name one folder and one file part, never climb out.
bool nomSimple(const char* s)
{
    const std::string t = s ? s : "";
    if (t == "." || t == "..") return false;
    return t.find_first_of("\\/:") == std::string::npos;
}

// The counter text with the next number in it; 0 when it holds none yet.
long prochain(const std::string& ancien, std::string& nouveau)
{
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    while (debut < ancien.size()) {
        std::size_t fin = ancien.find('\n', debut);
        if (fin == std::string::npos) fin = ancien.size();
        std::string l = ancien.substr(debut, fin - debut);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() >= 4) lignes.push_back(std::move(l));
        debut = fin + 1;
    }
    long numero = 0;
    char texte[32];
    for (auto& l : lignes) {
        if (l.size() < 7 || !sys::equalsNoCase(std::string_view(l).substr(0, 7), "DER_NO=")) continue;
        numero = std::strtol(l.c_str() + 7, nullptr, 10) + 1;
        if (numero < 1) numero = 1;
        std::snprintf(texte, sizeof texte, "DER_NO=%05ld", numero);
        l = texte;
        break;
    }
    if (numero == 0) {
        numero = 1;
        lignes.emplace_back("DER_NO=00001");
    }
    nouveau.clear();
    for (const auto& l : lignes) nouveau += l + "\n";
    return numero;
}

}  // namespace

TAVIKGEN_C const char* GetFactureDevis(unsigned int flags, const char* dossier, const char* serie, const char* note)
{
    static std::string resultat;
    resultat.clear();
    const bool devis = flags & 0x1;
    const bool ici = flags & 0x2;
    if (!dossier) dossier = "";
    if (!serie) serie = "";

    const std::string lieu = [] {
        std::string l = reglage("LIEU");
        return l.empty() ? std::string("00") : l;
    }();
    std::string serveur = reglage(devis ? "SERVEUR_DEVIS" : "SERVEUR_SIEGE");
    if (serveur.size() < 2) serveur.clear();

    std::string texteNote = note ? note : "";
    if (texteNote.empty()) {
        char date[64] = {};
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        std::strftime(date, sizeof date, "%d/%m/%Y %H:%M:%S", &tm);
        char poste[261] = {};
        getsVar("NOMPOSTE", poste, sizeof poste);
        texteNote = std::string(date) + ";Lieu:" + lieu + ";Poste:" + poste + " ";
    }

    const bool mail = serveur.size() >= 4 && sys::equalsNoCase(std::string_view(serveur).substr(0, 4), "MAIL");
    if (!ici && !serveur.empty() && !mail) {
        char n[16];
        std::snprintf(n, sizeof n, "%u", flags);
        const std::string requete = std::string("GETFACTURE=") + n + '\xFE' + dossier + '\xFE' + serie + '\xFE' +
                                    texteNote + '\xFE';
        const char* reponse =
            CWSocket::ServeurCommand(serveur.c_str(), requete.c_str(), static_cast<int>(requete.size()), 0);
        // Error replies begin with '$': never an invoice number.
        if (reponse && *reponse && *reponse != '$') {
            resultat = reponse;
            return resultat.c_str();
        }
        if (sys::messageBox(0, "Serveur de Nos de Factures Non Disponible\r\nVoulez vous une Facture en Local ?", "",
                            sys::MB_YESNO | sys::MB_ICONQUESTION) != sys::IDYES)
            return resultat.c_str();
    }

    std::string racine = reglage("DIR_FACTURE");
    if (racine.size() < 4) {
        sys::messageBox(0, "Vous devez déclarer un Dossier pour Nos de Factures", "", sys::MB_OK);
        return resultat.c_str();
    }
    if (!nomSimple(dossier) || !nomSimple(serie)) return resultat.c_str();
    if (racine.back() != '\\' && racine.back() != '/') racine += '\\';
    const std::string dossierCode = racine + dossier;
    DOS::CreateDir(dossierCode.c_str(), 2);
    const char* sous = devis ? "\\Devis" : "\\Factures";
    const std::string compteur = dossierCode + sous + "_" + dossier + "_" + serie + ".TXT";

    long numero = 0;
    {
        // The lock spans the read and the replacement, so two allocations
        // never read the same counter; the replacement is atomic, so a
        // writer that dies leaves the previous counter whole.
        sys::WriteLock verrou(compteur, facture::g_AttenteVerrouMs);
        if (!verrou.locked()) return resultat.c_str();
        std::string ancien;
        if (!sys::readFile(compteur, ancien)) {
            if (errno != ENOENT) return resultat.c_str();
            ancien.clear();
        }
        std::string nouveau;
        numero = prochain(ancien, nouveau);
        if (!sys::replaceFile(compteur, nouveau)) return resultat.c_str();
    }

    std::string place = lieu + "-";
    if (!devis && (ici || serveur.empty())) place.clear();
    char texte[300];
    std::snprintf(texte, sizeof texte, "F%s-%s%05ld", serie, place.c_str(), numero);
    if (devis) texte[0] = 'D';
    resultat = texte;

    const std::string journal = dossierCode + sous + "\\en_cours\\" + serie + "\\" + resultat;
    const std::string ligne = std::string("Creation Nouveau No de ") + (sous + 1) + " ; " + resultat + " (" + journal +
                              ") ;" + texteNote;
    DOS::AppendFile(journal.c_str(), ligne.c_str(), 3);
    return resultat.c_str();
}
