/*
 * Keeps etat_base's linked list of projects, sorted by number, with its current project, and runs
 * files of keyword lines. prj_cree removes the projects it replaces, links the new record in order
 * and hands it to prj_rend_courant, which copies its settings into variables_generales. Removal
 * has a fixed order: prj_libere unlinks and empties the record, then vb_record_libere deletes it.
 * A changed origin or frame goes through prj_vc_reinit first, since stored vectors depend on it.
 * cht_interprete finds handlers in a cached sorted index and can be re-entered by them, so it
 * keeps a stack of running paths.
 */
#include "wyn/vectorbase/Projets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/paths.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/MotsCles.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

CPoint3d origineDe(const Projet* p)
{
    CPoint3d o;
    std::memcpy(&o, &p->origine, sizeof o);
    return o;
}

// A live project has both the type letter 'T' and the marker MARQUE_VIVANT. prj_libere clears the
// marker, so a released record whose memory still exists fails this test.
bool vivant(const Projet* p)
{
    return p && p->type == 'T' && p->marque == MARQUE_VIVANT;
}

bool egalSansCasse(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (STR::Chr_majuscule[static_cast<unsigned char>(*a)] != STR::Chr_majuscule[static_cast<unsigned char>(*b)])
            return false;
    // The loop ends with the shorter string, so this is true only when both ended together: "Plan"
    // equals "PLAN" but not "Plan2".
    return *a == *b;
}

// Frees a project and its record.
void prjSupprime(Projet* p)
{
    prj_libere(p);
    vb_record_libere(p);
}

bool coucheAvecVecteurs(const Projet* p)
{
    for (auto* i = static_cast<const ItemBase*>(p->premier); i; i = i->suivant)
        if (i->type == 'Q' && vc_contient(reinterpret_cast<const Couche*>(i))) return true;
    return false;
}

}  // namespace

Projet* prj_cherche(int numero)
{
    if (numero < 1) return etat_base.courant;
    for (Projet* p = etat_base.projets; p; p = p->suivant)
        if (p->numero == numero) return p;
    return nullptr;
}

Projet* prj_cherche_nom(const char* titre)
{
    if (!titre) return nullptr;
    for (Projet* p = etat_base.projets; p; p = p->suivant)
        if (egalSansCasse(p->titre, titre)) return p;
    return nullptr;
}

Projet* prj_rend_courant(Projet* p)
{
    if (!vivant(p)) return nullptr;
    double tol;
    std::memcpy(&tol, &p->tolerance, sizeof tol);
    vb_distance_fixe(tol);
    // The low 16 bits are kept as they are, so a negative count, which the listing shows as
    // undefined, stays negative in NBC.
    variables_generales.NBC = static_cast<int16_t>(p->nbc & 0xFFFF);
    variables_generales.CDG = static_cast<int8_t>(p->cdg);
    // For the project that is already current, only the three settings above are refreshed: flag 1
    // is not raised and the palettes are not told.
    if (etat_base.courant != p) {
        etat_base.drapeaux |= 1;
        etat_base.courant = p;
        palettes_notifie();
    }
    return p;
}

void prj_libere(Projet* p)
{
    if (!vivant(p)) return;
    Projet* avant = nullptr;
    Projet* q = etat_base.projets;
    while (q && q != p) {
        avant = q;
        q = q->suivant;
    }
    // q is null for a record that was never linked, such as that of a ProjetTemporaire; its items
    // are still freed below.
    if (q) {
        if (avant) avant->suivant = p->suivant;
        else etat_base.projets = p->suivant;
    }
    p->suivant = nullptr;
    for (auto* i = static_cast<ItemBase*>(p->premier); i;) {
        // The successor is read first, because the item may be gone once it has been released.
        ItemBase* suivant = i->suivant;
        if (i->type == 'Q') vc_libere(reinterpret_cast<Couche*>(i), 2);
        else if (i->type == 'R') va_libere(reinterpret_cast<Application*>(i), 3);
        i = suivant;
    }
    // These four pointers led to items that have just been released, so none of them may survive.
    p->premier = p->integration = p->courant = p->maillage = nullptr;
    p->marque = 0;
    if (etat_base.courant == p) {
        // Cleared first, so that prj_rend_courant sees a change and notifies the palettes. It
        // stays null when no project is left.
        etat_base.courant = nullptr;
        if (etat_base.projets) prj_rend_courant(etat_base.projets);
    }
}

Projet* prj_cree(int numero, const char* titre_donne)
{
    // The title may be a project's that goes below.
    char t[81] = "";
    if (titre_donne) std::snprintf(t, sizeof t, "%s", titre_donne);
    const char* titre = titre_donne ? t : nullptr;
    Projet* premier = etat_base.projets;
    // Done before the number is settled, so that 0 and -1 are worked out without the default
    // project: on a base that held only that one, both lead to 500.
    if (premier && std::strcmp(premier->titre, PRJ_TITRE_DEFAUT) == 0) prjSupprime(premier);
    if (titre && *titre)
        if (Projet* meme = prj_cherche_nom(titre)) numero = meme->numero;
    if (numero == -1) numero = etat_base.courant ? etat_base.courant->numero : 0;
    if (numero <= 0) {
        int candidat = 500;
        Projet* p = etat_base.projets;
        if (p) {
            // The list is sorted, so one pass finds the first free number from there. With 3, 500,
            // 501 and 700 the candidate goes 500, 500, 501, 502 and stops at 700, giving 502; with
            // 600 as the first project it starts at 601.
            candidat = std::max(candidat, p->numero + 1);
            for (p = p->suivant; p && p->numero <= candidat; p = p->suivant)
                candidat = std::max(candidat, p->numero + 1);
        }
        numero = candidat;
    }
    // The largest number accepted is that of a signed 16-bit integer.
    if (numero > 32767) return nullptr;
    // The number is above 0 by now; below 1, prj_cherche would return the current project and that
    // one would be removed.
    if (Projet* ancien = prj_cherche(numero)) prjSupprime(ancien);
    Projet* n = prj_record_nouveau(numero, t);
    if (!n) return nullptr;
    Projet* avant = nullptr;
    Projet* q = etat_base.projets;
    // Finds the place between the last smaller number and the first larger one. No equal number
    // remains, since its project was removed above.
    while (q && q->numero < numero) {
        avant = q;
        q = q->suivant;
    }
    n->suivant = q;
    if (avant) avant->suivant = n;
    else etat_base.projets = n;
    return prj_rend_courant(n);
}

Projet* prj_reinit_base()
{
    while (etat_base.projets) prjSupprime(etat_base.projets);
    // With the list empty, the palettes are told that there is no current project before the
    // default one is created and announced in turn.
    etat_base.courant = nullptr;
    palettes_notifie();
    return prj_cree(1, PRJ_TITRE_DEFAUT);
}

void prj_origine_fixe(Projet* p, const double point[3])
{
    if (!p) return;
    const CPoint3d o = origineDe(p);
    // The comparison is exact: setting the same point again leaves the layers alone, while a
    // difference in one coordinate reinitialises all of them.
    if (o.x != point[0] || o.y != point[1] || o.z != point[2]) prj_vc_reinit(p, nullptr, nullptr);
    const CPoint3d n(point[0], point[1], point[2]);
    std::memcpy(&p->origine, &n, sizeof n);
    // Must come after prj_vc_reinit, which sets the mode to 0 when no layer holds vectors any
    // more.
    p->mode_origine = 1;
}

int prj_meme_origine(const Projet* a, const Projet* b)
{
    if (!a || !b || a->mode_origine != b->mode_origine) return 0;
    if (a == b) return 1;
    // Frames are compared byte for byte, so 0.0 and -0.0 count as different. The modes are already
    // known to be equal here, so testing bit 2 of one is enough.
    if (a->mode_origine & 2) return std::memcmp(&a->repere, &b->repere, sizeof a->repere) == 0 ? 1 : 0;
    const CPoint3d oa = origineDe(a), ob = origineDe(b);
    return oa.x == ob.x && oa.y == ob.y && oa.z == ob.z ? 1 : 0;
}

// Frees the layers whose name begins with one of the given letters and runs vc_init again on the
// others, or only on those matching the application's pattern when one is given. Returns the
// number of layers met, including those left untouched.
int prj_vc_reinit(Projet* p, Application* appli, const char* lettres)
{
    if (!p) return 0;
    int n = 0;
    for (auto* i = static_cast<ItemBase*>(p->premier); i;) {
        ItemBase* suivant = i->suivant;
        if (i->type == 'Q') {
            auto* c = reinterpret_cast<Couche*>(i);
            ++n;
            // The test for an empty name is needed because strchr also finds the terminating zero,
            // which would make a nameless layer match any set of letters.
            if (lettres && c->nom[0] && std::strchr(lettres, c->nom[0])) {
                vc_libere(c, 2);
            } else if (!appli || STR::Teste_ASCII(c->nom, appli->motif, nullptr)) {
                char nom[33];
                // The name is passed from a copy, so that vc_init does not receive a pointer into
                // the very layer it sets up again.
                std::memcpy(nom, c->nom, sizeof nom);
                vc_init(nom, "=", "*", "=", 0, p);
            }
        }
        i = suivant;
    }
    // Without vectors nothing is tied to the origin any more, so the project goes back to having
    // none.
    if (!coucheAvecVecteurs(p)) p->mode_origine = 0;
    return n;
}

int prj_origine_auto(Projet* p, int mode)
{
    if (!p) return 0;
    // Starts as the world system, so that mode 2 takes the path without a frame unless WORLDUCS is
    // read as 0.
    int monde = 1;
    if (mode == 2) getvar_short(u"WORLDUCS", monde);
    if (mode == 2 && monde == 0) {
        double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        getvar_point(u"UCSORG", o);
        getvar_point(u"UCSXDIR", x);
        getvar_point(u"UCSYDIR", y);
        // The third axis is the cross product of the first two, X by Y.
        const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
        // The decimals kept are the base 10 logarithm of ECH: an ECH of 10000 gives 4.
        for (double& v : o) v = arrondi(v, std::log10(ECH));
        Mat3D m;
        m.SetIDN();
        m.setCoordSystem(o, x, y, z);
        // Vectors are stored in the frame: a new frame empties the layers.
        if (p->mode_origine != 3 || std::memcmp(&p->repere, &m, sizeof m) != 0) prj_vc_reinit(p, nullptr, nullptr);
        std::memcpy(&p->repere, &m, sizeof m);
        p->mode_origine = 3;
        return 2;
    }
    if (mode == 1) {
        double c[3] = {0, 0, 0};
        getvar_point(u"VIEWCTR", c);
        // VIEWCTR is given in the current user coordinate system, while the origin is kept in
        // world coordinates.
        pt_ucs_vers_wcs(c);
        // Adding a half before floor rounds to the nearest thousand, halves going up: 1499 gives
        // 1000, 1500 gives 2000 and -1500 gives -1000.
        const double o[3] = {std::floor(c[0] / 1000 + 0.5) * 1000, std::floor(c[1] / 1000 + 0.5) * 1000, 0};
        prj_origine_fixe(p, o);
        return 1;
    }
    if (coucheAvecVecteurs(p)) prj_vc_reinit(p, nullptr, nullptr);
    p->mode_origine = 0;
    return 0;
}

// --- Keyed change of a project's fields.

namespace {

const char* nomItem(const void* item)
{
    const auto* i = static_cast<const ItemBase*>(item);
    return i && (i->type == 'Q' || i->type == 'R') ? i->nom : nullptr;
}

void listeProjet(const Projet* p)
{
    double aire, tol;
    std::memcpy(&aire, &p->aire, 8);
    std::memcpy(&tol, &p->tolerance, 8);
    _print("\nAIR| aire.................................. %f m", aire);
    _print("\nCDG| contour tourne à...................... %s", p->cdg == 1 ? "droite" : "gauche");
    _print("\nNBC| nombre de vecteurs par contour........ ");
    if (p->nbc < 0) _print("indéfini");
    else _print("%d", p->nbc);
    const struct {
        const char* tete;
        const void* item;
    } items[] = {{"\nPA1| première couche ou application........ ", p->premier},
                 {"\nPAC| couche ou application courante........ ", p->courant},
                 {"\nPAI| couche ou application d'intégration... ", p->integration},
                 {"\nPAM| couche ou application de maillage..... ", p->maillage}};
    for (const auto& i : items) {
        const char* n = nomItem(i.item);
        _print("%s%s", i.tete, n ? n : "aucune");
    }
    _print("\nPEX| divers................................ %s", p->divers[0] ? p->divers : "aucun");
    _print("\nTIT| titre................................. %s", p->titre[0] ? p->titre : "aucun");
    _print("\nTOL| tolérance............................. %f m", tol);
    _print("\n======================== Informations  (lecture seule) ========================");
    _print("\nnpr| numéro du projet...................... %d ", p->numero);
}

// The layer or application of the project that a handle designates.
ItemBase* itemDe(const Projet* p, int genre, const void* v)
{
    if ((genre != cad::RTENAME && genre != cad::RTSTR) || !v) return nullptr;
    // Copied into a local handle, because the value arrives as untyped bytes.
    ent_handle h;
    std::memcpy(h, v, sizeof h);
    const int k = eh_valide(h);
    if (k != 'Q' && k != 'R') return nullptr;
    auto* i = static_cast<ItemBase*>(eh_record(h));
    // An item of another project is refused; linking it here would let two projects release the
    // same record.
    if (!i || rec_type(i, 8182) == 0 || i->projet != p) return nullptr;
    return i;
}

// The chain begins at the item; those that stood before it follow the last
// one, so that every item stays in the chain.
void premierItem(Projet* p, ItemBase* item)
{
    auto* tete = static_cast<ItemBase*>(p->premier);
    if (tete == item) return;
    // In the chain A B C D with C chosen, avant stops at B and fin at D. B then ends the chain, D
    // leads to A, and the order becomes C D A B. An item that is not in the chain changes nothing.
    ItemBase* avant = tete;
    while (avant && avant->suivant != item) avant = avant->suivant;
    if (!avant) return;
    ItemBase* fin = item;
    while (fin->suivant) fin = fin->suivant;
    avant->suivant = nullptr;
    fin->suivant = tete;
    p->premier = item;
}

}  // namespace

// Changes the record alone: TOL, NBC and CDG in variables_generales take the new values when
// prj_rend_courant runs on the project.
int prj_modifie(Projet* p, const char* cle, int genre, const void* valeur, int projet_seul)
{
    if (!vivant(p) || !cle) return 0;
    char k[64];
    std::snprintf(k, sizeof k, "%s", cle);
    // Keys are compared in capitals, on a copy cut at 63 characters, so the caller's string is not
    // modified.
    STR::Majuscules(k);
    auto est = [&k](const char* n) { return std::strcmp(k, n) == 0; };
    if (est("?")) {
        listeProjet(p);
        return 1;
    }
    if (est("PA1") || est("PAI") || est("PAC") || est("PAM")) {
        ItemBase* i = itemDe(p, genre, valeur);
        if (!i) return 0;
        if (est("PA1")) premierItem(p, i);
        else if (est("PAI")) p->integration = i;
        else if (est("PAC")) p->courant = i;
        else p->maillage = i;
        return 1;
    }
    const bool texte = genre == cad::RTSTR && valeur;
    if (est("PEXT") || est("TITRE")) {
        if (!texte) return 0;
        char* cible = est("PEXT") ? p->divers : p->titre;
        // Both text fields take at most 80 characters and the terminating zero; a longer text is
        // cut.
        std::snprintf(cible, 81, "%s", static_cast<const char*>(valeur));
        return 1;
    }
    auto* appli = static_cast<Application*>(p->integration);
    // Unless projet_seul is set, a new tolerance or vector count also goes to the integration
    // item, provided it is an application: a layer has another record type.
    const bool integrationAppli = !projet_seul && appli && appli->type == 'R';
    if (est("TOL") || est("AIRE")) {
        double r;
        if (!ValeurTypee{genre, valeur}.litReel(r)) return 0;
        if (est("AIRE")) {
            std::memcpy(&p->aire, &r, 8);
            return 1;
        }
        std::memcpy(&p->tolerance, &r, 8);
        if (integrationAppli) appli->tolerance = r;
        return 1;
    }
    if (est("NBC") || est("CDG")) {
        int32_t n;
        if (!ValeurTypee{genre, valeur}.litEntier(n)) return 0;
        if (est("CDG")) {
            // Only the low byte is stored. A value of -1 is kept as 255 and becomes -1 again when
            // prj_rend_courant casts it to a signed byte.
            p->cdg = static_cast<uint8_t>(n & 0xFF);
            return 1;
        }
        p->nbc = static_cast<int16_t>(n);
        if (integrationAppli) appli->nbc = p->nbc;
        return 1;
    }
    return 0;
}

// --- Listing of the base.

namespace {

long long numeroPoignee(const void* record)
{
    if (!record) return 0;
    ent_handle h;
    eh_pose(h, record);
    return h[1];
}

}  // namespace

int prj_liste(int numero, int avec_couches)
{
    int projets = 0;
    // Counts the whole list, whatever the filter applied below.
    for (Projet* p = etat_base.projets; p; p = p->suivant) ++projets;
    _print("\n%d projets utilisés", projets);
    int items = 0;
    for (Projet* p = etat_base.projets; p; p = p->suivant) {
        if (numero > 0 && p->numero != numero) continue;
        if (numero < 0 && p != etat_base.courant) continue;
        _print("\n***** projet n°%3d, adresse de départ %lld", p->numero, numeroPoignee(p->premier));
        if (p == etat_base.courant) _print("   >>>>> projet courant <<<<<");
        _print("%s", p->titre[0] ? p->titre : ">>>>> sans titre <<<<<");
        for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant) {
            ++items;
            if (i->type == 'R') {
                // One fixed column per role, so an application that serves for integration and
                // meshing but is not current prints as "I M".
                const char roles[4] = {p->integration == i ? 'I' : ' ', p->courant == i ? 'C' : ' ',
                                       p->maillage == i ? 'M' : ' ', 0};
                _print("\n%s appli.", roles);
            } else {
                _print("\n    couche");
            }
            // An item with a cleared marker or a foreign type is reported with a beep, yet still
            // counted and listed.
            if (i->marque != MARQUE_VIVANT || (i->type != 'Q' && i->type != 'R')) {
                _print(" invalide");
                beep_erreur();
            }
            _print(" \"%s\" [%lld], ", i->nom, numeroPoignee(i));
            if (i->type == 'Q') {
                const auto* c = reinterpret_cast<const Couche*>(i);
                _print("%s, %d, ", c->calques, static_cast<int32_t>(c->types_permis));
                // The attribute table ends at the first entry of -10, or after 30 entries when it
                // is full.
                for (int k = 0; k < 30 && c->attributs[k][0] != -10; ++k)
                    _print("%d(%d),", c->attributs[k][0], c->attributs[k][1]);
                _print(".");
            } else if (i->type == 'R') {
                auto* a = reinterpret_cast<Application*>(i);
                _print("%s", a->motif);
                if (avec_couches) {
                    _print("\n    >>> ");
                    Couche* couches[VA_COUCHES_MAX];
                    const int n = va_couches(a->motif, p, couches);
                    if (n == 0) _print("Aucune couche référencée...");
                    for (int k = 0; k < n; ++k) _print("%-10s", couches[k]->nom);
                }
            }
        }
        if (p->suivant) _print("\n>> Projet suivant n° %d", p->suivant->numero);
    }
    if (!etat_base.projets) _print("\nLa base est vide...  ");
    _print("\n");
    return items;
}

// --- The chantier runner.

namespace {

// The sorted index of each table met.
std::map<const ChtMotCle*, std::vector<const ChtMotCle*>> index;

// Built at the first use and kept by the table's address, so a table must neither change nor go
// away afterwards. The order is that of strcmp, which the binary search relies on; equal keywords
// keep their order in the table.
const std::vector<const ChtMotCle*>& indexDe(const ChtMotCle* table)
{
    auto it = index.find(table);
    if (it != index.end()) return it->second;
    std::vector<const ChtMotCle*> v;
    for (const ChtMotCle* e = table; e->motcle && e->motcle[0]; ++e) v.push_back(e);
    std::stable_sort(v.begin(), v.end(),
                     [](const ChtMotCle* a, const ChtMotCle* b) { return std::strcmp(a->motcle, b->motcle) < 0; });
    return index.emplace(table, std::move(v)).first->second;
}

// The resolved paths of the files being run, outermost first.
std::vector<std::string> chantiersEnCours;
constexpr size_t kProfondeurMax = 16;

// The file's real path on the host (links resolved), so that two names of
// one file are one; its located name when it cannot be resolved.
std::string cheminResolu(const std::string& chemin)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(sys::hostPath(chemin), ec);
    return ec ? chemin : p.string();
}

}  // namespace

const ChtMotCle* cht_table = cht_motcles;
bool cht_dernier_ouvert = false;

int cht_motcle_trie(const ChtMotCle* table)
{
    return table ? static_cast<int>(indexDe(table).size()) : 0;
}

int cht_motcle_cherche(const char* champ, const ChtMotCle* table)
{
    if (!champ || !table) return -1;
    const size_t n = std::strlen(champ);
    // The field and its terminating zero must fit in the 256 bytes of cle, so 255 characters is
    // the longest keyword.
    if (n == 0 || n >= 256) return -1;
    char cle[256];
    std::memcpy(cle, champ, n + 1);
    // Only the field is put in capitals, so a keyword written in the table with small letters
    // would never be found.
    STR::Majuscules(cle);
    const auto& v = indexDe(table);
    size_t bas = 0, haut = v.size();
    while (bas < haut) {
        const size_t m = (bas + haut) / 2;
        const int c = std::strcmp(cle, v[m]->motcle);
        if (c == 0) return static_cast<int>(m);
        if (c < 0) haut = m;
        else bas = m + 1;
    }
    return -1;
}

int cht_interprete(const char* chemin, const ChtMotCle* table)
{
    // Cleared before the early exits, so that each refused run reads as not opened.
    cht_dernier_ouvert = false;
    if (!chemin || !table) return 0;
    // Tested before opening: with 16 runs in progress a seventeenth is refused.
    if (chantiersEnCours.size() >= kProfondeurMax) {
        _print("\n** chantier %s : plus de %d chantiers imbriqués\n", chemin, static_cast<int>(kProfondeurMax));
        return 0;
    }
    Cchantier cht;
    const char* ouvert = cht.Open(chemin);
    if (!ouvert) return 0;
    const std::string fichier = ouvert;
    const std::string resolu = cheminResolu(fichier);
    if (std::find(chantiersEnCours.begin(), chantiersEnCours.end(), resolu) != chantiersEnCours.end()) {
        _print("\n** chantier %s : déjà en cours d'exécution\n", fichier.c_str());
        return 0;
    }
    // The reference stays good during nested runs, because adding another table to a std::map does
    // not move the existing entries.
    const auto& v = indexDe(table);
    chantiersEnCours.push_back(resolu);
    // Off the stack, and the running flag as it was, however the run ends
    // (a handler's exception included).
    struct Sortie {
        // Read before the flag is raised below. A nested run finds it set and leaves it set for
        // the run around it; the outermost one clears it.
        uint32_t enCours = etat_base.drapeaux & 2;
        bool faite = false;
        void fin()
        {
            // Called once explicitly and once by the destructor; without this guard the enclosing
            // run's path would be popped too.
            if (faite) return;
            faite = true;
            chantiersEnCours.pop_back();
            etat_base.drapeaux = (etat_base.drapeaux & ~2u) | enCours;
        }
        ~Sortie() { fin(); }
    } sortie;
    etat_base.drapeaux |= 2;
    int numeroLigne = 0, reussies = 0, erreurs = 0;
    char* brut = nullptr;
    for (int n; (n = cht.Lisligne(brut)) > 0;) {
        numeroLigne += n;
        std::string ligne = brut ? brut : "";
        // The length test comes first because the last condition reads the second character. Such
        // lines count as neither run nor wrong.
        if (ligne.size() < 2 || ligne[0] == '#' || ligne[0] == '$' || ligne[0] == '\'' || ligne[1] == '#') continue;
        // Kept for the error message before the line is cut up in its own buffer.
        const std::string garde = ligne.substr(0, 67);
        MyPCharArray champs;
        const int nombre = STR::Separe(ligne.data(), ';', champs, 0);
        if (nombre < 1) continue;
        const int k = cht_motcle_cherche(champs[0], table);
        int resultat = 0;
        if (k >= 0) {
            // cht_motcle_cherche returns a position in the sorted index, not in the table, hence
            // the lookup through v.
            const ChtMotCle* e = v[static_cast<size_t>(k)];
            if (e->mode >= 3) continue;
            // In the fields after the keyword, an apostrophe begins a remark and the field ends
            // there: "12'width" becomes "12".
            for (int i = 1; i < nombre; ++i)
                if (char* apostrophe = std::strchr(champs[i], '\'')) *apostrophe = 0;
            resultat = e->traite ? e->traite(nombre - 1, champs.m_pData + 1) : 0;
        }
        // An unknown keyword and one without a handler both arrive here with 0 and are counted as
        // errors, like a handler's own refusal.
        if (resultat != 0) {
            ++reussies;
            continue;
        }
        if (erreurs++ == 0) _print("\n");
        _print("** ERR L%d chantier %s : '%s'\n", numeroLigne, fichier.c_str(), garde.c_str());
    }
    cht.Close();
    // Ends the run before the palettes are told, so they see the running flag as it was before
    // this file.
    sortie.fin();
    // Set last, because a file run by a handler writes the same variable.
    cht_dernier_ouvert = true;
    if (etat_base.drapeaux & 1) palettes_notifie();
    // Errors hide the successes: five good lines and two bad ones return -2.
    return erreurs ? -erreurs : reussies;
}

int cht_interprete(const char* chemin)
{
    return cht_interprete(chemin, cht_table);
}
