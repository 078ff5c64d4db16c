// The cartographic parameters' record.
#include "wyn/styles/dialcarto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Display.h"
#include "platform/cad/Object.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/wau_jeu.h"

// Holds the cartographic parameters and the two shared instances built from them, screen and
// stereo. Text enters through LitParametres, which lays the stored fields over the current
// members, may take the scale from the WAU table name, and ends in Normalise, where the factor and
// tolerance are computed; EcritParametres turns the members back into text. ChargeTables passes
// the object to a cartolgn for loading. carto_charge chains these steps and replaces both
// instances, so a pointer copied from either global does not outlive that call.
dialcarto* dialcarto_ecran = nullptr;
dialcarto* dialcarto_stereo = nullptr;

dialcarto::dialcarto(const char* c)
{
    // The field starts zeroed and at most 31 characters are copied, so the key stays terminated
    // even when cut.
    if (c) std::strncpy(cle, c, sizeof cle - 1);
}

dialcarto::~dialcarto()
{
    // This object owns the three tables, and each has its own release: the set is detached before
    // it is freed, the line table goes through DeleteCTbl, and ptbas goes to free, so it must come
    // from the malloc family.
    if (jeu) {
        wau_detache(jeu);
        wau_libere(jeu);
    }
    if (table_lignes) CTbl::DeleteCTbl(table_lignes);
    std::free(ptbas);
    poignee_retire(this);
}

void dialcarto::Normalise()
{
    const char* t = echelle;
    // Skips the "1/" of a written scale: "1/2000" and "2000" both read as 2000, giving a factor of
    // 0.2 and a tolerance of 0.04. A scale that is not above 0 gives the factor 0.1.
    if (std::strlen(t) > 3 && t[1] == '/') t += 2;
    const double n = fundal::atofC(t) / 10000;
    facteur = n > 0 ? n : 0.1;
    tolerance = 0.2 * facteur;
    STR::Majuscules(ordre_couleurs);
    STR::Majuscules(lgn_users);
    STR::Majuscules(wau_users);
    STR::Majuscules(user_ordre);
}

double dialcarto::Gisement() const
{
    // 400 is a marker, not an angle: it means follow the current view, so the result changes with
    // the view twist. Other values are converted from grads.
    if (gisement == 400) return -ed_viewtwist();
    return angle_gr_vers_rd(gisement);
}

namespace {

// Copies a text into a fixed field, cut to its size.
template <size_t N>
void copieChamp(char (&champ)[N], const std::string& v)
{
    // N is deduced from the array, so a bare pointer does not compile here. strncpy adds no
    // terminator when the text fills the field, hence the explicit one: an 81-byte field keeps 80
    // characters.
    std::strncpy(champ, v.c_str(), N - 1);
    champ[N - 1] = '\0';
}

bool chantierOuvert() { return !chtdef.m_NomCht.empty(); }

// The file name of a path, without folder and extension.
std::string nomSeul(const char* chemin)
{
    std::string n = chemin;
    // The folder is cut first, so that a dot in a folder name is not taken for the extension:
    // "C:\a.b\TABL0020.WAU" gives "TABL0020".
    const size_t b = n.find_last_of("/\\:");
    if (b != std::string::npos) n.erase(0, b + 1);
    const size_t p = n.rfind('.');
    if (p != std::string::npos) n.erase(p);
    return n;
}

bool commencePar(const char* t, const char* debut) { return strncasecmp(t, debut, std::strlen(debut)) == 0; }

// A table name as it is written: the extension added to a name longer than
// one character that has none.
std::string nomTable(const char* nom, const char* ext)
{
    std::string n = nom;
    if (n.size() > 1 && n.find('.') == std::string::npos) n += ext;
    return n;
}

}  // namespace

// Delegates with a null key to get the bare defaults, then reads. A text under 10 characters under
// another key falls back to the "dialcarto" record. With a chantier open even an empty text is
// passed on, which makes LitParametres turn to the settings and the chantier's tables.
dialcarto::dialcarto(const char* c, int) : dialcarto(nullptr)
{
    if (!c || !*c) return;
    std::strncpy(cle, c, sizeof cle - 1);
    std::string texte = Dicrvar("autocad", cle);
    if (texte.size() < 10 && std::strcmp(cle, "dialcarto") != 0) texte = Dicrvar("autocad", "dialcarto");
    if (texte.size() >= 11 || chantierOuvert()) LitParametres(texte.c_str());
}

void dialcarto::Copie(const dialcarto& a)
{
    // The owned pointers jeu, table_lignes and ptbas are left out because each destructor releases
    // its own; copying them would free them twice. The key is left out too, so the copy keeps its
    // own.
    std::memcpy(lgn, a.lgn, sizeof lgn);
    std::memcpy(lgn_users, a.lgn_users, sizeof lgn_users);
    std::memcpy(wau, a.wau, sizeof wau);
    std::memcpy(wau_users, a.wau_users, sizeof wau_users);
    std::memcpy(echelle, a.echelle, sizeof echelle);
    std::memcpy(ordre_couleurs, a.ordre_couleurs, sizeof ordre_couleurs);
    couleur_depart = a.couleur_depart;
    epaisseur_zero = a.epaisseur_zero;
    epaisseur_ajout = a.epaisseur_ajout;
    utilise_wau = a.utilise_wau;
    utilise_lgn = a.utilise_lgn;
    hachures = a.hachures;
    paralleles = a.paralleles;
    epaisseurs = a.epaisseurs;
    representation = a.representation;
    proxy = a.proxy;
    ordre_entites = a.ordre_entites;
    gisement = a.gisement;
    std::memcpy(user_ordre, a.user_ordre, sizeof user_ordre);
    couleur_haute = a.couleur_haute;
    couleur_masque = a.couleur_masque;
    dist_hachure = a.dist_hachure;
    facteur = a.facteur;
    tolerance = a.tolerance;
    lt_faits = a.lt_faits;
    prefixe_calque = a.prefixe_calque;
    affichage = a.affichage;
    changements = a.changements;
    copie = true;
}

int dialcarto::LitParametres(const char* texte)
{
    std::string record;
    bool reglages = false;
    if (!texte || !*texte) {
        // Marks a text taken from the settings: from here on it limits which fields may be
        // replaced.
        reglages = true;
        char buf[5001] = {};
        // A missing key answers the section's key list: only a text with the
        // record's fourteen separators is taken.
        if (gets_ini("tavik", "autocad", "B", "dialcarto", buf, 5000) > 0 &&
            std::count(buf, buf + std::strlen(buf), ';') == 14)
            record = buf;
    } else {
        record = texte;
    }
    const bool cht = chantierOuvert();
    char chtWau[260] = {}, chtLgn[260] = {};
    // The chantier's tables go in before the record is applied. Names in a drawing's record then
    // replace them, while a settings record leaves them in place.
    if (cht) {
        chtdef.GetTables(chtWau, chtLgn, nullptr, nullptr, 0);
        copieChamp(wau, chtWau);
        copieChamp(lgn, chtLgn);
    }
    if (!record.empty()) {
        std::vector<std::string> f;
        size_t d = 0;
        // Pads to fifteen entries, so the indexes below are valid for a short record:
        // "A.LGN;;B.WAU" gives two names and thirteen empty fields. An empty field leaves its
        // member unchanged.
        while (f.size() < 15) {
            while (d < record.size() && (record[d] == ' ' || record[d] == '\t')) ++d;
            size_t e = record.find(';', d);
            if (e == std::string::npos) e = record.size();
            f.push_back(d < record.size() ? record.substr(d, e - d) : std::string());
            d = e + 1;
        }
        std::string message;
        char ligne[1200];
        if (!reglages) {
            if (!f[0].empty()) {
                // A difference from the chantier only warns; the record's name is still the one
                // kept. Both warnings are gathered in message and shown in one box after the
                // fields are read.
                if (cht && strcasecmp(f[0].c_str(), chtLgn) != 0) {
                    std::snprintf(ligne, sizeof ligne,
                                  " La LGN cht:%s ne Correspond pas à la LGN Carto :%s \r\n", chtLgn, f[0].c_str());
                    message = ligne;
                }
                copieChamp(lgn, f[0]);
            }
            if (!f[1].empty()) copieChamp(lgn_users, f[1]);
            if (!f[2].empty()) {
                if (cht && strcasecmp(f[2].c_str(), chtWau) != 0) {
                    std::snprintf(ligne, sizeof ligne, "%s La Wau cht:%s ne Correspond pas à la Wau Carto :%s \r\n",
                                  message.c_str(), chtWau, f[2].c_str());
                    message = ligne;
                }
                copieChamp(wau, f[2]);
            }
            if (!f[3].empty()) copieChamp(wau_users, f[3]);
            if (!f[4].empty()) copieChamp(echelle, f[4]);
        }
        if (!f[5].empty()) {
            copieChamp(ordre_couleurs, f[5]);
            if (cht && (strcasecmp(ordre_couleurs, "E") == 0 || strcasecmp(ordre_couleurs, "EIWCL") == 0))
                copieChamp(ordre_couleurs, "ZEIWCL");
        }
        if (!f[6].empty()) {
            // Text that is not a number reads as 0 and so also ends as 256.
            couleur_depart = std::atoi(f[6].c_str());
            if (couleur_depart < 1 || couleur_depart > 256) couleur_depart = 256;
        }
        if (!f[7].empty()) epaisseur_zero = fundal::atofC(f[7].c_str());
        if (!f[8].empty()) epaisseur_ajout = fundal::atofC(f[8].c_str());
        if (!f[9].empty()) {
            const std::string& c = f[9];
            // Flags are found by position, and a missing digit counts as 0: "111" turns parallels
            // and thicknesses off. Only the entity order keeps its value when the text is too
            // short.
            auto chiffre = [&](size_t i) { return i < c.size() ? c[i] - '0' : 0; };
            utilise_wau = chiffre(0);
            utilise_lgn = chiffre(1);
            hachures = chiffre(2);
            paralleles = chiffre(3);
            epaisseurs = chiffre(4);
            if (!reglages) representation = chiffre(5);
            if (c.size() > 7) ordre_entites = chiffre(7);
        }
        if (!f[10].empty() && !reglages) gisement = fundal::atofC(f[10].c_str());
        if (!f[11].empty()) copieChamp(user_ordre, f[11]);
        if (!f[12].empty()) couleur_haute = std::atoi(f[12].c_str());
        if (!f[13].empty()) couleur_masque = std::atoi(f[13].c_str());
        if (!f[14].empty()) dist_hachure = fundal::atofC(f[14].c_str());
        if (!message.empty()) mMessageBox(sys::MB_ICONWARNING, "TAVIK CARTO", "%s", message.c_str());
    }
    // The scale from the WAU name's trailing number (TABL0020 -> 1/2000).
    if (reglages || record.empty() || std::strncmp(echelle, "1/", 2) != 0) {
        // Reached also when a record holds a plain scale such as "2000", so a usable number in the
        // WAU name overrides it; a scale written "1/..." in a drawing's record is kept.
        const std::string nom = nomSeul(wau);
        size_t debut = nom.size();
        while (debut > 0 && std::strchr("+-0123456789.", nom[debut - 1])) --debut;
        const std::string suite = nom.substr(debut);
        // A single trailing character is not taken as a scale.
        if (suite.size() >= 2) {
            double n = fundal::atofC(suite.c_str());
            if (n > 0) {
                // Only suffixes longer than three characters are adjusted. "PAP1050" keeps 50 and
                // gives 5000; another name ending in 2500 falls back to 20 and gives 2000.
                if (suite.size() > 3) {
                    if (commencePar(nom.c_str(), "PAP")) n = std::fmod(n, 1000.0);
                    else if (n > 1000) n = 20;
                }
                copieChamp(echelle, fundal::formatC("%g", n * 100));
            }
            // Uses the scale just set: TABL0020 gives the users "2000,CARTO".
            if (commencePar(nom.c_str(), "TABL")) {
                char u[sizeof wau_users + 40];
                std::snprintf(u, sizeof u, "%s,CARTO", echelle);
                copieChamp(wau_users, u);
            }
        }
    }
    // Must come last, since it derives the factor from the final scale and upper-cases the users
    // just read.
    Normalise();
    copie = false;
    return 1;
}

std::string dialcarto::EcritParametres(int destinations, const char* c) const
{
    char chiffres[9];
    const int fl[8] = {utilise_wau, utilise_lgn, hachures, paralleles, epaisseurs, representation, proxy, ordre_entites};
    // Each flag must stay one character, as the reader goes by position; a value outside 0 to 9 is
    // written as 0.
    for (int k = 0; k < 8; ++k) chiffres[k] = static_cast<char>('0' + (fl[k] >= 0 && fl[k] <= 9 ? fl[k] : 0));
    chiffres[8] = '\0';
    // The field order must match the indexes in LitParametres, and the fourteen separators are
    // what it counts before accepting a settings text.
    const std::string t = fundal::formatC(
        "%s;%s;%s;%s;%s;%s;%d;%.2f;%.2f;%s0000000000;%2f;%s;%d;%d;%f", nomTable(lgn, ".LGN").c_str(), lgn_users,
        nomTable(wau, ".WAU").c_str(), wau_users, echelle, ordre_couleurs, couleur_depart, epaisseur_zero,
        epaisseur_ajout, chiffres, gisement, user_ordre, couleur_haute, couleur_masque, dist_hachure);
    if (c && *c) {
        if (destinations & 1) Dicwvar("autocad", c, t.c_str());
        if (destinations & 2) sets_ini("tavik", "autocad", "B", c, t.c_str());
    }
    return t;
}

int dialcarto::ChargeTables()
{
    // While the dialog is shown its controls hold the latest names, so they are copied into the
    // members before the load uses them.
    if (hwnd()) {
        auto prend = [this](int id, auto& champ) {
            copieChamp(champ, sys::getWindowText(item(id)));
        };
        prend(1032, wau);
        prend(1033, wau_users);
        prend(1034, lgn);
        prend(1035, lgn_users);
    }
    cartolgn d(this);
    const int n = Wauload(&d);
    if (this == dialcarto_ecran) pages_wau_noms();
    return n;
}

void carto_charge()
{
    delete dialcarto_ecran;
    // Cleared before the new object is built, so an exception in its constructor does not leave
    // the global pointing at freed memory.
    dialcarto_ecran = nullptr;
    dialcarto_ecran = new dialcarto("dialcarto", 0);
    if (!dialcarto_ecran->jeu) {
        const int n = dialcarto_ecran->ChargeTables();
        _print("\n %d Ligne Carto CHARGEES ", n);
    }
    // 3 sets both destination bits, so the drawing and the settings receive the same record.
    dialcarto_ecran->EcritParametres(3, "dialcarto");
    cad::ObjectId id;
    copieChamp(ltype_defaut, tbl_ltype_id("DUPLAN", &id, 0) == 0 ? "DUPLAN" : "BYLAYER");
    delete dialcarto_stereo;
    dialcarto_stereo = nullptr;
    const std::string stereo = Dicrvar("autocad", "dialcartoStereo");
    if (stereo.size() > 10) {
        int lt = 1;
        // A failed read puts back 1, leaving linetypes enabled.
        if (geti_ini("QUORZ", "STEREO", "PLR", "ENABLELINETYPE", &lt) < 0) lt = 1;
        if (cad::GsModel* m = cad::gsModel(cad::workingDatabase())) m->enableLinetypes(lt != 0);
        // Built without a key so that the constructor reads nothing; given the stereo key, it
        // could fall back to the screen record.
        dialcarto_stereo = new dialcarto(nullptr);
        dialcarto_stereo->LitParametres(stereo.c_str());
        cartolgn d(dialcarto_stereo);
        _print("\n %d Ligne Carto pour la Stereo CHARGEES ", Wauload(&d));
    }
}

void SCARTOS0()
{
    try {
        if (dialcarto_stereo) {
            // carto_charge makes stereo parameters from a stored text of more than 10 characters,
            // so the variable must change along with the object. It is written first: if that
            // throws, the object and its pointer are still valid.
            Dicwvar("autocad", "dialcartoStereo", "");
            delete dialcarto_stereo;
            dialcarto_stereo = nullptr;
        }
    } catch (...) {
        dpri("\nProbleme avec la COMMANDE c_scartoStereoOff()");
    }
}
