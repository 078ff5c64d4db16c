/*
 * Carries out the command lines of chantier files. A handler receives the count and the array of
 * its fields, checks that enough are present, finds the project, layer or application they name
 * and calls the matching base function; the table at the end ties keywords to handlers. VAINIT,
 * VCINIT and VCCOPY work in etat_base.courant and fail when no project is current.
 */
#include "wyn/vectorbase/MotsCles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// An absent or null field reads as "", so optional fields need no test of n where they are used.
const char* champ(int n, char** c, int i) { return i < n && c[i] ? c[i] : ""; }

// The project of a PRJ line: by title when one is given, else by number
// (0 and below, or no number: the current one).
Projet* projetDe(int n, char** c)
{
    const char* titre = champ(n, c, 1);
    if (*titre) return prj_cherche_nom(titre);
    return prj_cherche(std::atoi(champ(n, c, 0)));
}

int prj(int n, char** c)
{
    if (n < 1) return 0;
    Projet* p = projetDe(n, c);
    return p && prj_rend_courant(p) ? 1 : 0;
}

int prjinit(int n, char** c)
{
    if (n < 1) return 0;
    const char* titre = champ(n, c, 1);
    // Number and title are both handed over, and an empty title becomes null.
    return prj_cree(std::atoi(c[0]), *titre ? titre : nullptr) ? 1 : 0;
}

int prjdel(int n, char** c)
{
    if (n < 1) return 0;
    Projet* p = projetDe(n, c);
    if (!p) return 0;
    // prj_libere still needs p, so the record itself is freed last.
    prj_libere(p);
    vb_record_libere(p);
    return 1;
}

int vainit(int n, char** c)
{
    Projet* p = etat_base.courant;
    if (n < 5 || !p) return 0;
    Application* a = va_init(c[0], vt_masque_texte(c[2]), c[1], nullptr, p);
    if (!a) return 0;
    std::string options = c[3];
    STR::Majuscules(options.data());
    if (options.find('I') != std::string::npos || !p->integration) p->integration = a;
    if (options.find('C') != std::string::npos || !p->courant) p->courant = a;
    vamod_traite(a, "TIT", 5005, c[4]);
    vamod_traite(a, "TLI", 5005, champ(n, c, 5));
    vamod_traite(a, "PLN", 5005, champ(n, c, 6));
    return 1;
}

int vadel(int n, char** c)
{
    if (n < 1) return 0;
    // An unknown name is no error: with nothing to delete the line still answers 1.
    if (auto* a = reinterpret_cast<Application*>(vc_cherche(c[0], 'R'))) va_libere(a, 2);
    return 1;
}

int vcinit(int n, char** c)
{
    Projet* p = etat_base.courant;
    if (n < 2 || !p) return 0;
    return vc_init(c[0], c[1], "*", n >= 3 ? c[2] : nullptr, 0, p) ? 1 : 0;
}

int vcdel(int n, char** c)
{
    if (n < 1) return 0;
    if (auto* couche = reinterpret_cast<Couche*>(vc_cherche(c[0], 'Q'))) vc_libere(couche, 2);
    return 1;
}

int varmod(int n, char** c)
{
    for (int i = 0; i < n; ++i) {
        // Each field is NAME,VALUE: "aid,1" gives "AID" and "1". The copy is upper-cased whole
        // before the split, so the value changes too. A field with fewer than two parts is passed
        // over and the line still succeeds.
        std::string f = c[i];
        STR::Majuscules(f.data());
        MyPCharArray parties;
        if (STR::Separe(f.data(), ',', parties, 0) < 2) continue;
        varmod_traite(parties[0], 5005, parties[1]);
    }
    return 1;
}

int vccopy(int n, char** c)
{
    Projet* p = etat_base.courant;
    if (n < 2 || !p) return 0;
    Projet* source = prj_cherche_nom(c[0]);
    if (!source) return 0;
    // The layer is looked up in the source project, then copied into the current one.
    auto* couche = reinterpret_cast<Couche*>(vc_cherche(c[1], 'Q', source));
    if (!couche) return 0;
    return vc_prj_copie(p, couche, 0) ? 1 : 0;
}

// A nested run with errors, or a file that cannot be run, is an error of
// the line; a file that opens and runs no line is not.
int chtload(int n, char** c)
{
    if (n < 1) return 0;
    const int r = cht_interprete(c[0]);
    if (r > 0) return r;
    return r == 0 && cht_dernier_ouvert ? 1 : 0;
}

int declaration(int, char**) { return 1; }

}  // namespace

// The size is repeated in the header, so a new keyword means changing both; its row goes before
// the empty one that ends the table.
const ChtMotCle cht_motcles[13] = {
    {"PRJ", prj, 2, "SE POSITIONNER SUR LE GROUPE VECTEUR DESIRE"},
    {"PRJINIT", prjinit, 2, "SE POSITIONNER SUR LE GROUPE VECTEUR DESIRE+INIT"},
    {"PRJDEL", prjdel, 2, "DETRUIRE TOUTES APLICATIONS ET COUCHES D'UN GROUPE VECTEUR"},
    {"VAINIT", vainit, 2, "INITIALISATION D'UNE APPLICATION"},
    {"VADEL", vadel, 2, "LIBERATION D'UNE APPLICATION"},
    {"VCINIT", vcinit, 2, "INITIALISATION D'UNE COUCHE DE VECTEURS"},
    {"VCDEL", vcdel, 2, "LIBERATION D'UNE COUCHE DE VECTEURS"},
    {"VARMOD", varmod, 2, "MODIFICATION D'UNE VARIABLE GENERALE"},
    {"VCCOPY", vccopy, 2, "COPIE UNE COUCHE D'UN PROJET VERS UN AUTRE"},
    {"CHTLOAD", chtload, 2, "EXECUTION DES COMMANDES D'UN AUTRE CHANTIER"},
    {"CHTIVAR", declaration, 4, "Insersion des variables d'un Chantier en lecture seulle"},
    {"VAR", declaration, 4, "EXEMPLE DE VARIABLE A COPIER POSSIBLE"},
    {"", nullptr, 0, ""},
};
