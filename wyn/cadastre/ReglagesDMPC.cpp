/*
 * Resolves DMPC parameters and menu symbols for a commune and builds the texts that depend on
 * them. dmpc_chaine_reglages gives the settings names in order of priority, and both lookups walk
 * that list and stop at the first name that answers. dmpc_parametre asks the current project
 * before the list, while dmpc_charge_symboles uses the list alone. The symbols land in
 * g_SymbolesDMPC, which callers share, so a reload for another commune changes what the others
 * see.
 */
#include "wyn/cadastre/ReglagesDMPC.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/Interne.h"

table_symboles_dmpc g_SymbolesDMPC;

namespace {

constexpr int kValeurMax = 5000;

// A settings value read into a string: the reader's result.
int lit(const std::string& nom, const char* section, const char* cle, std::string& valeur, int taille)
{
    // The reader is told taille, one less than the buffer holds, so a value filling it completely
    // still ends with a null.
    std::string tampon(static_cast<size_t>(taille) + 1, '\0');
    const int n = gets_ini(nom.c_str(), section, "LR", cle, tampon.data(), taille);
    // A result of 0 or less empties valeur; going through c_str() drops the unused null bytes of
    // the buffer.
    valeur = n > 0 ? std::string(tampon.c_str()) : std::string();
    return n;
}

}  // namespace

std::vector<std::string> dmpc_chaine_reglages(const char* commune)
{
    std::vector<std::string> noms;
    const std::string dep = commune ? std::string(commune).substr(0, 2) : std::string();
    // "38185" adds DMPC38 and "2A004" adds DMPC2A, since atoi stops at the letter; a null, empty
    // or "00" start adds nothing.
    if (std::atoi(dep.c_str()) > 0) noms.push_back("DMPC" + dep);
    noms.push_back("DMPC00");
    noms.push_back("TAVIK");
    return noms;
}

int dmpc_parametre(const char* commune, CString& resultat, const char* nom, const char* section)
{
    if (!nom) return 0;
    if (!chtdef.m_NomCht.empty()) {
        CStringArray champs;
        if (chtdef.Getvar("#DMPCINI", nom, 3, champs) > 0 && champs.size() >= 3) {
            // A project line with its three fields wins over the settings even when the third is
            // empty.
            resultat = champs[2];
            return 1;
        }
    }
    int n = 0;
    for (const std::string& reglage : dmpc_chaine_reglages(commune)) {
        std::string valeur;
        n = lit(reglage, section ? section : "DMPCVAR", nom, valeur, kValeurMax);
        // A one-character value does not stop the search: the next name of the chain is tried.
        if (n > 1) {
            resultat = valeur;
            return n;
        }
    }
    // Nothing found: the caller's value stays, so that a caller using it as
    // a default (a file-name pattern) never gets the project file's path.
    return n;
}

bool dmpc_symbole_lit(symbole_dmpc& s, const char* cle, const char* valeur)
{
    if (!cle || !valeur || !*valeur) return false;
    // The split needs a writable text, hence the copy.
    std::string v = valeur;
    MyPCharArray champs;
    if (STR::Separe(v.data(), ';', champs, 200) < 4) return false;
    s = symbole_dmpc{};
    cadastre::copie(s.nom, cle);
    // "12;AB;150;Borne" gives valeur 12, code AB, menu 150 and libelle Borne.
    s.valeur = std::atoi(champs[0]);
    cadastre::copie(s.code, champs[1]);
    s.menu = std::atoi(champs[2]);
    cadastre::copie(s.libelle, champs[3]);
    return true;
}

int dmpc_charge_symboles(const char* commune, int charger)
{
    table_symboles_dmpc& t = g_SymbolesDMPC;
    if (!charger) return t.nombre;
    if (t.nombre > 0 && (!commune || !*commune)) return t.nombre;
    std::string cles, source;
    for (const std::string& nom : dmpc_chaine_reglages(commune)) {
        // The null key asks for the names of the section's keys instead of a value; they come back
        // as one text separated by ';'.
        if (lit(nom, "DMPCSYM", nullptr, cles, kValeurMax) > 0 && !cles.empty()) {
            source = nom;
            break;
        }
    }
    if (source.empty()) return t.nombre;
    MyPCharArray liste;
    const int n = STR::Separe(cles.data(), ';', liste, 200);
    // The vector grows but does not shrink, so nombre, not its size, tells how many records are
    // valid.
    if (t.symboles.size() < static_cast<size_t>(n) + 1) t.symboles.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) t.symboles[static_cast<size_t>(i)] = symbole_dmpc{};
    t.nombre = 0;
    t.source = source;
    for (int i = 0; i < n; ++i) {
        const char* cle = liste[static_cast<unsigned>(i)];
        if (!cle || !*cle) continue;
        std::string valeur;
        // Values come from the name that listed the keys, not from the whole chain, so one table
        // does not mix two settings.
        lit(source, "DMPCSYM", cle, valeur, 1000);
        // The count moves only when the value parses, so a bad one leaves its slot to the next
        // key: three keys with the second bad fill records 0 and 1.
        if (dmpc_symbole_lit(t.symboles[static_cast<size_t>(t.nombre)], cle, valeur.c_str())) ++t.nombre;
    }
    return t.nombre;
}

const CString& dmpc_chemin_template(const char* commune, CString& resultat)
{
    // The default goes in first because dmpc_parametre leaves resultat alone when it finds
    // nothing.
    resultat = std::string(pvg ? pvg->DirRef : "") + "ENTETES\\TEMPLATES\\CART_DMPC.dwg";
    dmpc_parametre(commune, resultat, "TEMPLATE_DWT", "DMPCVAR");
    return resultat;
}

std::string dmpc_nom_fichier(const char* modele, const char* d, const char* c, const char* s, const char* p)
{
    std::string r = modele ? modele : "";
    const struct {
        const char* marque;
        const char* texte;
    } remplacements[] = {{"%d", d}, {"%c", c}, {"%s", s}, {"%p", p}};
    for (const auto& x : remplacements) {
        if (!x.texte) continue;
        const size_t n = std::strlen(x.texte);
        // The search resumes after the inserted text; otherwise a replacement containing its own
        // marker would loop forever. "P%d%s" with "38" and "AB" gives "P38AB".
        for (size_t pos = r.find(x.marque); pos != std::string::npos; pos = r.find(x.marque, pos + n))
            r.replace(pos, 2, x.texte);
    }
    return r;
}

int cs_ajoute_format(CString* texte, const char* format, ...)
{
    if (!texte || !format) return 0;
    va_list a;
    va_start(a, format);
    std::string t = fundal::vformatC(format, a);
    va_end(a);
    // The cut comes before the append, so the returned count matches what texte gained.
    if (t.size() > 1023) t.resize(1023);
    *texte += t;
    return static_cast<int>(t.size());
}
