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

// The counter text advanced by n, and the first of the n numbers; with no
// counter line yet they start at 1.
long prochains(const std::string& ancien, long n, std::string& nouveau)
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
    long premier = 0;
    char texte[32];
    for (auto& l : lignes) {
        if (l.size() < 7 || !sys::equalsNoCase(std::string_view(l).substr(0, 7), "DER_NO=")) continue;
        premier = std::strtol(l.c_str() + 7, nullptr, 10) + 1;
        if (premier < 1) premier = 1;
        std::snprintf(texte, sizeof texte, "DER_NO=%05ld", premier + n - 1);
        l = texte;
        break;
    }
    if (premier == 0) {
        premier = 1;
        std::snprintf(texte, sizeof texte, "DER_NO=%05ld", n);
        lignes.emplace_back(texte);
    }
    nouveau.clear();
    for (const auto& l : lignes) nouveau += l + "\n";
    return premier;
}

}  // namespace

namespace facture {

Demande::Demande(unsigned int flags, const char* dossier, const char* serie, const char* note)
    : flags_(flags), devis_(flags & 0x1), ici_(flags & 0x2), dossier_(dossier ? dossier : ""), serie_(serie ? serie : ""),
      note_(note ? note : "")
{
    lieu_ = reglage("LIEU");
    if (lieu_.empty()) lieu_ = "00";
    serveur_ = reglage(devis_ ? "SERVEUR_DEVIS" : "SERVEUR_SIEGE");
    if (serveur_.size() < 2) serveur_.clear();
    if (note_.empty()) {
        char date[64] = {};
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        std::strftime(date, sizeof date, "%d/%m/%Y %H:%M:%S", &tm);
        char poste[261] = {};
        getsVar("NOMPOSTE", poste, sizeof poste);
        note_ = std::string(date) + ";Lieu:" + lieu_ + ";Poste:" + poste + " ";
    }
}

bool Demande::distante() const
{
    const bool mail = serveur_.size() >= 4 && sys::equalsNoCase(std::string_view(serveur_).substr(0, 4), "MAIL");
    return !ici_ && !serveur_.empty() && !mail;
}

std::string Demande::requete() const
{
    return "GETFACTURE=" + std::to_string(flags_) + '\xFE' + dossier_ + '\xFE' + serie_ + '\xFE' + note_ + '\xFE';
}

bool Demande::locale()
{
    std::string racine = reglage("DIR_FACTURE");
    if (racine.size() < 4) {
        sys::messageBox(0, "Vous devez déclarer un Dossier pour Nos de Factures", "", sys::MB_OK);
        return false;
    }
    if (!nomSimple(dossier_.c_str()) || !nomSimple(serie_.c_str())) return false;
    if (racine.back() != '\\' && racine.back() != '/') racine += '\\';
    dossierCode_ = racine + dossier_;
    DOS::CreateDir(dossierCode_.c_str(), 2);
    sous_ = devis_ ? "\\Devis" : "\\Factures";
    compteur_ = dossierCode_ + sous_ + "_" + dossier_ + "_" + serie_ + ".TXT";
    return true;
}

std::string Demande::donne(long numero) const
{
    std::string place = lieu_ + "-";
    if (!devis_ && (ici_ || serveur_.empty())) place.clear();
    char texte[300];
    std::snprintf(texte, sizeof texte, "F%s-%s%05ld", serie_.c_str(), place.c_str(), numero);
    if (devis_) texte[0] = 'D';
    const std::string resultat = texte;
    const std::string journal = dossierCode_ + sous_ + "\\en_cours\\" + serie_ + "\\" + resultat;
    const std::string ligne = std::string("Creation Nouveau No de ") + (sous_.c_str() + 1) + " ; " + resultat + " (" +
                              journal + ") ;" + note_;
    DOS::AppendFile(journal.c_str(), ligne.c_str(), 3);
    return resultat;
}

long avance(const std::string& compteur, long n)
{
    if (n < 1) return 0;
    // The lock spans the read and the replacement, so two allocations
    // never read the same counter; the replacement is atomic and flushed,
    // so a writer that dies leaves the previous counter whole, and a number
    // given is never given again.
    sys::WriteLock verrou(compteur, g_AttenteVerrouMs);
    if (!verrou.locked()) return 0;
    std::string ancien;
    if (!sys::readFile(compteur, ancien)) {
        if (errno != ENOENT) return 0;
        ancien.clear();
    }
    std::string nouveau;
    const long premier = prochains(ancien, n, nouveau);
    return sys::replaceFile(compteur, nouveau) ? premier : 0;
}

}  // namespace facture

TAVIKGEN_C const char* GetFactureDevis(unsigned int flags, const char* dossier, const char* serie, const char* note)
{
    static std::string resultat;
    resultat.clear();
    facture::Demande d(flags, dossier, serie, note);
    if (d.distante()) {
        const std::string requete = d.requete();
        const char* reponse =
            CWSocket::ServeurCommand(d.serveur().c_str(), requete.c_str(), static_cast<int>(requete.size()), 0);
        // Error replies begin with '$': never an invoice number.
        if (reponse && *reponse && *reponse != '$') {
            resultat = reponse;
            return resultat.c_str();
        }
        if (sys::messageBox(0, "Serveur de Nos de Factures Non Disponible\r\nVoulez vous une Facture en Local ?", "",
                            sys::MB_YESNO | sys::MB_ICONQUESTION) != sys::IDYES)
            return resultat.c_str();
    }
    if (!d.locale()) return resultat.c_str();
    const long numero = facture::avance(d.compteur(), 1);
    if (numero) resultat = d.donne(numero);
    return resultat.c_str();
}
