// The edit session: its openings, the selection of stretches, the pending
// vertices of the input, the integrity check and the input loop.
#include "wyn/polyline/spoly_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fundal/console/console.h"
#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/PolyLisp.h"
#include "wyn/polyline/SegmentJig.h"
#include "wyn/polyline/tavik_poly.h"

spoly_partage_t spoly_partage;
int spoly_derniere_sorte = 1;

const char* spoly_mot_classe() { return spoly_derniere_sorte == 1 ? "TAVIKPOLY" : "QUORZPOLY"; }

namespace {

// A keyword's 1-based place in its half of this list is its status number, so the French half and
// the half after "_" must keep the same length and order. FD is 30 in the first half and 33 in the
// second. The "~" marks only group the words for the reader and are taken out once.
const std::u16string& liste()
{
    static const std::u16string l = [] {
        std::u16string s =
            u"A AC L C O M MR T E H P Z F ~ G N B GT GF GA W S U Q ~ X ZC ZT ZR ~ FC FI FD FJ FPA FS FR FRP FZ FPO ~ "
            u"DL3 DL2 ~ DC2 DC3 DCD DCR ~ QFS ? XD "
            u" _ A AC L C O M MR T TH H P Z F ~ G N B GH GE GA W HA U Q ~ X ZC ZT ZN ~ FC FI FO FJ FPA FD FR FRP FL "
            u"FPO ~ DL3 DL2 ~ DC2 DC3 DCD DCN ~ QFS ? XD ";
        for (size_t p; (p = s.find(u" ~")) != std::u16string::npos;) s.erase(p, 2);
        return s;
    }();
    return l;
}

std::u16string minuscules(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

// A stable name for a vertex in the trace lines: its 1-based place in the
// chain (0 when it is not there).
unsigned numero(const CPolyArc3D* p, const CPolyVertex* v) { return p && v ? p->indexVertex(v) + 1 : 0; }

// OSMODE for one prompt: the mode's own value in, the user's back out, and
// the mode's value takes what OSMODE then is; on every way out.
struct OsmodePrompt {
    int& valeurMode;
    int utilisateur;
    explicit OsmodePrompt(int& v) : valeurMode(v), utilisateur(spoly_edit::echangeOsmode(v)) {}
    ~OsmodePrompt()
    {
        int courant = valeurMode;
        if (getvar_short(u"OSMODE", courant) == cad::RTNORM) valeurMode = courant;
        setvar_short(u"OSMODE", utilisateur);
    }
};

// Stores the source vertex's address in extra, which SegmentJig::update reads back when it moves a
// stretch. The link is good only while the source vertex exists, so code that copies a jig vertex
// back into the polyline sets extra to 0.
void lien(CPolyVertex* copie, const CPolyVertex* source)
{
    copie->extra = static_cast<int64_t>(reinterpret_cast<intptr_t>(source));
}

}  // namespace

const char16_t* spoly_mots_cles() { return liste().c_str(); }

// Gives the status number of a typed word, 0 when it is unknown. A leading "_" looks only in the
// global half; without it the French half is tried first, then the global one. So "fd" gives 30,
// "_FD" 33, and "TH", absent from the French half, 9.
int spoly_statut(const std::u16string& mot)
{
    if (mot.empty()) return 0;
    const std::u16string& l = liste();
    std::vector<std::u16string> fr, gl;
    bool global = false;
    for (size_t i = 0; i < l.size();) {
        while (i < l.size() && l[i] == u' ') ++i;
        if (i >= l.size()) break;
        size_t j = l.find(u' ', i);
        if (j == std::u16string::npos) j = l.size();
        const std::u16string w = l.substr(i, j - i);
        if (w == u"_") global = true;
        else (global ? gl : fr).push_back(minuscules(w));
        i = j;
    }
    const bool souligne = mot[0] == u'_';
    const std::u16string m = minuscules(souligne ? mot.substr(1) : mot);
    const auto cherche = [&](const std::vector<std::u16string>& v) {
        for (size_t k = 0; k < v.size(); ++k)
            if (v[k] == m) return static_cast<int>(k) + 1;
        return 0;
    };
    if (souligne) return cherche(gl);
    const int r = cherche(fr);
    return r ? r : cherche(gl);
}

// --- Construction and end of life -------------------------------------------------

spoly_edit::spoly_edit(cad::ObjectId id, const cad::Entity* proto, bool lectureSeule_)
{
    // SHORTCUTMENU is set to 0 for the life of the session; the old value is kept only if it could
    // be read, and the destructor then puts it back.
    int v = 0;
    if (getvar_short(u"SHORTCUTMENU", v) == cad::RTNORM) {
        shortcutSauve = v;
        setvar_short(u"SHORTCUTMENU", 0);
    }
    idPoly = id;
    // A borrowed polyline stays marked as such even when it opens for writing, so the destructor
    // does not erase it.
    emprunte = lectureSeule_;
    // dansGroupe leaves undo recording on for this first opening only; the close and second
    // opening below come with it off.
    dansGroupe = true;
    const bool ecrit = id && ouvreEcriture();
    dansGroupe = false;
    if (ecrit) {
        ferme();
        ouvreEcriture();
    } else if (lectureSeule_ && id) {
        // A borrowed polyline that refuses writing is opened for reading, and the constructor then
        // returns with poly still open; the paths that can write end with it closed.
        if (!ouvreLecture()) {
            idPoly = cad::ObjectId();
            return;
        }
        ferme();
        ouvreLecture();
        lectureSeule = true;
        return;
    } else if (!proto) {
        idPoly = cad::ObjectId();
        mMessageBox(sys::MB_OK | sys::MB_ICONERROR, "TAVIK", "Pas d'ID de Poly Valide en Entrée >> *** Erreur le 28/12/2011***");
        return;
    } else {
        auto* modele = dynamic_cast<const CPolyArc3D*>(proto);
        CPolyArc3D* n = modele ? modele->nouveau() : new tavik_poly();
        if (cad::Database* db = cad::workingDatabase()) {
            n->setLayer(db->clayer());
            std::u16string lt;
            if (cad::getVarString(u"CELTYPE", lt)) n->setLinetype(lt);
            std::u16string couleur;
            if (cad::getVarString(u"CECOLOR", couleur)) {
                const std::string c = etroit(couleur.c_str());
                n->setColorIndex(c == "BYLAYER" ? 256 : c == "BYBLOCK" ? 0 : std::max(0, std::atoi(c.c_str())));
            }
        }
        if (!espace_ajoute(idPoly, n, -1, nullptr)) {
            delete n;
            idPoly = cad::ObjectId();
            return;
        }
        poly = n;
        ouverture = 0x303;
    }
    spoly_derniere_sorte = static_cast<int>(poly->kind());
    poly->setVisibility(cad::Visibility::Visible);
    poly->disableUndoRecording(true);
    poly->assertWriteEnabled(false, true);
    ferme();
}

spoly_edit::~spoly_edit()
{
    try {
        if (shortcutSauve >= 0) setvar_short(u"SHORTCUTMENU", shortcutSauve);
    } catch (...) {
    }
    try {
        if (!lectureSeule && idPoly && ouvreEcriture()) {
            // The pending vertices must go first, or they would count in nbVertex: one real vertex
            // with one pending would pass as a polyline and not be erased.
            abandonneAttente();
            surligne(false);
            // A polyline borrowed by FReprend is never erased.
            if (poly->nbVertex() < 2 && !emprunte) {
                poly->videVertex();
                poly->erase();
            } else {
                poly->disableUndoRecording(false);
            }
        } else {
            surligne(false);
        }
        ferme();
    } catch (...) {
        dpri("\nProbleme avec la COMMANDE spoly_edit::~spoly_edit()");
    }
    delete psegment;
}

// --- Openings -------------------------------------------------------------------------

bool spoly_edit::ouvreEcriture()
{
    ferme();
    if (!idPoly || lectureSeule) return false;
    cad::Object* o = nullptr;
    if (cad::openObject(o, idPoly, cad::OpenMode::Write) != cad::eOk) return false;
    poly = cast(o);
    if (!poly) {
        o->close();
        return false;
    }
    ouverture = 0x303;
    // The host forgets an object's undo switch at its last close: the
    // session's "no undo outside its groups" is set again at each opening.
    poly->disableUndoRecording(!dansGroupe);
    poly->assertWriteEnabled(dansGroupe, true);
    return true;
}

bool spoly_edit::ouvreLecture()
{
    ferme();
    if (!idPoly) return false;
    cad::Object* o = nullptr;
    if (cad::openObject(o, idPoly, cad::OpenMode::Read) != cad::eOk) return false;
    poly = cast(o);
    if (!poly) {
        o->close();
        return false;
    }
    ouverture = 0x101;
    return true;
}

void spoly_edit::ferme()
{
    if (poly) poly->close();
    poly = nullptr;
    ouverture = 0;
}

int spoly_edit::echangeOsmode(int valeur)
{
    int avant = 0;
    getvar_short(u"OSMODE", avant);
    setvar_short(u"OSMODE", valeur);
    return avant;
}

std::u16string spoly_edit::texteTape() const { return psegment ? psegment->texte : std::u16string(); }

// --- Selection ----------------------------------------------------------------------------

bool spoly_edit::selectionne(CPolyVertex* v, CPolyVertex* w)
{
    // Sets the start, end and direction of the selected stretch: v = kToutPoly takes the whole
    // polyline, w = kUnSegment one segment from v, and a null w goes from v to the end. The
    // polyline must be open. When both ends fall on one vertex, distDebut and distFin must already
    // be set, because they decide the direction or the full turn.
    if (!poly || !poly->head()) return false;
    if (v == kToutPoly) {
        distDebut = distFin = 0;
        pvdebut = pvfin = poly->head();
        const CPolyVertex *h = poly->head(), *t = poly->tail();
        // Ends that meet in plan within _ecpt also count as closed. Start and end are then both
        // the head, and tours = 1 tells this full turn from an empty stretch.
        const bool ferme = (poly->flags() & 1) || (h != t && h->m_Pt.dist2dTo(t->m_Pt) < _ecpt);
        if (!ferme) pvfin = poly->tail();
        tours = 1;
        troncon = 1;
        if (!pvcourant) pvcourant = poly->tail();
        return true;
    }
    if (!v || poly->indexVertex(v) < 0) return false;
    if (w == kUnSegment) {
        pvdebut = pvcourant = v;
        troncon = 2;
        tours = 0;
        // Soft vertices (mou) belong to the segment that contains them, so the end is the next
        // hard vertex; without one it is v itself.
        CPolyVertex* x = poly->suivant(v);
        while (x && x != v && x->mou()) x = poly->suivant(x);
        pvfin = x ? x : v;
        return true;
    }
    pvdebut = pvcourant = v;
    pvfin = w ? w : poly->fermeEffectif() ? poly->head() : poly->tail();
    if (troncon == 0) troncon = 1;
    const int iv = poly->indexVertex(v), iw = poly->indexVertex(pvfin);
    if (iv < 0 || iw < 0) return false;
    tours = 0;
    const bool ferme = poly->fermeEffectif();
    const int signe = troncon < 0 ? -1 : 1;
    // Both ends on one vertex: the distances decide. With distDebut = 8 and distFin = 3, an open
    // polyline is run backwards, while a closed one run forwards has to go all the way round, so
    // tours = 1.
    if (v == pvfin) {
        if (!ferme) {
            if (troncon == 1 || troncon == -1) troncon = distDebut > distFin ? -1 : 1;
        } else if ((signe > 0 && distDebut > distFin) || (signe < 0 && distDebut < distFin)) {
            tours = 1;
        }
    } else if (!ferme && (troncon == 1 || troncon == -1)) {
        // On an open polyline the index order fixes the direction; on a closed one both ways reach
        // the end, so the caller's choice stands.
        troncon = iw < iv ? -1 : 1;
    }
    return true;
}

// Gives the ends in chain order: a stretch selected backwards, with troncon negative, comes out
// swapped together with its distances, so that callers can walk it with suivant.
void spoly_edit::bornes(CPolyVertex*& premier, CPolyVertex*& dernier, double& d1, double& d2) const
{
    premier = pvdebut;
    dernier = pvfin;
    d1 = distDebut;
    d2 = distFin;
    if (troncon < 0) {
        std::swap(premier, dernier);
        std::swap(d1, d2);
    }
}

int spoly_edit::surligne(bool oui)
{
    if (surbrillance) cad::highlight(idPoly, false);
    surbrillance = 0;
    marqueurs.clear();
    if (!oui || troncon == 0 || !idPoly) return 0;
    const bool ouvert = poly != nullptr;
    if (!ouvert && !ouvreLecture()) return 0;
    CPolyVertex *a, *b;
    double d1, d2;
    bornes(a, b, d1, d2);
    int n = 0;
    if (poly->indexVertex(a) < 0) {
        dpri("\n******** ERREUR ***pv1 = %x ****", numero(poly, a));
        beep_erreur(0, 0);
    } else {
        const int total = poly->fermeEffectif() ? poly->nbVertex() : poly->nbVertex() - 1;
        CPolyVertex* x = a;
        for (int k = 0; x && k <= poly->nbVertex(); ++k) {
            // At k = 0 the end vertex does not stop the walk when tours is set: on a closed
            // polyline of 4 vertices with both ends on the head, 4 segments are taken, not 0. The
            // limit on k stops a walk that would never meet b.
            if (x == b && (k > 0 || !tours)) break;
            CPolyVertex* s = poly->suivant(x);
            if (!s) break;
            marqueurs.push_back(poly->indexVertex(x) + 1);
            ++n;
            x = s;
        }
        if (n >= total) {
            marqueurs.clear();
            cad::highlight(idPoly, true);
            surbrillance = 1;
        } else if (n > 0) {
            cad::highlight(idPoly, true, marqueurs);
            surbrillance = 2;
        }
    }
    if (!ouvert) ferme();
    return n;
}

// --- Pending vertices and repairs --------------------------------------------------------------

void spoly_edit::abandonneAttente()
{
    if (!poly) return;
    // The soft vertex of the arc goes first. If it was current, pvcourant is cleared, and the null
    // then lets the replacement below take its place.
    if (pvarc) {
        if (poly->indexVertex(pvarc) >= 0) {
            if (pvcourant == pvarc) pvcourant = nullptr;
            poly->supprimeVertex(pvarc, 0);
        }
        pvarc = nullptr;
    }
    if (!pvnouveau) return;
    if (poly->indexVertex(pvnouveau) >= 0) {
        const bool courant = pvcourant == pvnouveau || !pvcourant;
        const bool borne = pvdebut == pvnouveau || pvfin == pvnouveau;
        // The neighbours are looked up before the deletion, while the vertex still has its links.
        // The lookup can come round to the pending vertex itself, which does not count as a
        // neighbour.
        CPolyVertex* avant = poly->precedentDur(pvnouveau);
        CPolyVertex* apres = poly->suivantDur(pvnouveau);
        if (avant == pvnouveau) avant = nullptr;
        if (apres == pvnouveau) apres = nullptr;
        // The replacement is the vertex that entry came from: the one after when vertices are
        // added backwards (sens < 0), else the one before.
        CPolyVertex* remplace = sens < 0 ? (apres ? apres : avant) : (avant ? avant : apres);
        poly->supprimeVertex(pvnouveau, 0);
        if (courant) pvcourant = remplace;
        if (borne) {
            if (pvcourant) selectionne(pvcourant, kUnSegment);
            else troncon = 0;
        }
    }
    pvnouveau = nullptr;
}

// Used after an edit that may have deleted vertices: drops each pointer no longer found in the
// chain and picks others from those left. False means that no polyline is open or that it is
// empty.
bool spoly_edit::repare()
{
    if (!poly || !poly->head()) {
        pvcourant = pvdebut = pvfin = pvarc = pvnouveau = nullptr;
        return false;
    }
    const auto dans = [&](CPolyVertex* v) { return v && poly->indexVertex(v) >= 0; };
    if (!dans(pvarc)) pvarc = nullptr;
    if (!dans(pvnouveau)) pvnouveau = nullptr;
    const bool c = dans(pvcourant), d = dans(pvdebut), f = dans(pvfin);
    if (c && d && f) return true;
    if (!c && d && f) {
        pvcourant = poly->head();
        return true;
    }
    if (!c) pvcourant = nullptr;
    if (!d) pvdebut = nullptr;
    if (!f) pvfin = nullptr;
    if (!pvcourant) pvcourant = pvdebut ? pvdebut : pvfin ? pvfin : poly->tail();
    if (!pvdebut) pvdebut = pvcourant;
    if (!pvfin) pvfin = pvcourant;
    if (pvdebut == pvfin) {
        CPolyVertex* n = poly->suivantDur(pvfin);
        if (n) pvfin = n;
    }
    return true;
}

// --- Integrity and trace ----------------------------------------------------------------------

int spoly_edit::integrite()
{
    // Checks that the links agree in both directions, that the chain ends at the tail and that
    // pvcourant lies in it. It returns the number of errors, and edit leaves its loop when that is
    // not 0.
    if (!poly) return 0;
    if (spoly_partage.casseChaine) spoly_partage.casseChaine(poly, true);
    int erreurs = 0;
    const unsigned id = static_cast<unsigned>(poly->handle().value());
    CPolyVertex* tete = poly->head();
    if (tete && tete->back()) {
        dpri("\n Head Bach n'est pas nul >> Mauvaise tete =%x != %x ", 1u, 0u);
        ++erreurs;
    }
    bool vu = !pvcourant;
    const CPolyVertex* dernier = nullptr;
    int i = 0;
    std::vector<const CPolyVertex*> sommets;
    for (const CPolyVertex* v = tete; v && i <= poly->nbVertex() + 1; v = v->next(), ++i) {
        sommets.push_back(v);
        if (v->next() && v->next()->back() != v) {
            dpri("\npoly %x pvi=%x , sommet No %d probleme next<>back ", id, static_cast<unsigned>(i + 1), i + 1);
            ++erreurs;
        }
        if (v == pvcourant) vu = true;
        dernier = v;
    }
    if (dernier != poly->tail()) {
        dpri("\n Tail =%x != %x n'est pas le dernier sommet ", static_cast<unsigned>(i),
             static_cast<unsigned>(poly->nbVertex()));
        ++erreurs;
    }
    if (!vu) {
        dpri("\n pvcourant =%x introuvable ", 0u);
        ++erreurs;
    }
    if (erreurs) {
        dpri("\n%d erreurs sur la poly :%x de %d sommets >>", erreurs, id, poly->nbVertex());
        for (size_t k = 0; k < sommets.size(); ++k) dpri(" %d=%x !", static_cast<int>(k + 1), static_cast<unsigned>(k + 1));
        for (int b = 0; b < 5; ++b) beep_erreur(0, 0);
    }
    if (spoly_partage.casseChaine) {
        spoly_partage.casseChaine(poly, false);
        spoly_partage.casseChaine = nullptr;
    }
    return erreurs;
}

void spoly_edit::trace(const CPolyVertex* v, int sensTrace)
{
    if (!v) return;
    int actif = 0;
    getvar_short(u"CMDACTIVE", actif);
    if (actif > 3) return;
    const CPolyVertex* f = sensTrace == 1 && v->back() ? v->back() : v;
    _print("\npv=%x Tefs=%d,%d=%s Ep=%8.4f H=%8.4f 70=%x Z=%.4f", numero(poly, v), f->forme, f->qualif,
           forme_nom(f->forme16()), v->largeur(), v->epaisseur(), static_cast<unsigned>(f->flags), v->m_Pt.z);
}

void spoly_edit::menu(int etat)
{
    if (etat == menuCourant) return;
    menuCourant = etat;
    spoly_partage.etatMenu = etat;
    static const char* const kNoms[] = {"1", "PSAISIE", "PMODIF", "PWAY"};
    const char* nom = kNoms[std::clamp(etat, 0, 3)];
    const char* groupe = cad::menuGroup(u"vek")       ? "vek"
                         : cad::menuGroup(u"veklite") ? "veklite"
                         : cad::menuGroup(u"QUORZPOLY") ? "QUORZPOLY"
                                                        : nullptr;
    if (!groupe) return;
    if (spoly_crochet_menu) {
        spoly_crochet_menu(nom, etat);
        return;
    }
    menu_cmd_str((std::string("P0=") + groupe + ".COMMAND_" + nom).c_str());
    menu_cmd_str((std::string("A1=") + groupe + ".AUX1").c_str());
}

// --- The input loop --------------------------------------------------------------------------------

void spoly_edit::edit()
{
    // Each pass checks the chain, closes the polyline and then runs either the Go mode, when a
    // stretch is selected (troncon not 0), or one point entry. The jig is made once and kept for
    // the session. Status 23 from the Go mode or quitte ends the loop; an exception ends it with a
    // message, and the display and menu are still put back afterwards.
    try {
        if (!idPoly || !ouvreLecture()) return;
        if (!psegment) psegment = new SegmentJig(poly);
        sens = sens < 0 ? -1 : 1;
        CPolyArc3D* e = psegment->entite;
        e->setPropertiesFrom(poly);
        e->setMatrice(poly->repere(), 0);
        std::string lt = etroit(poly->linetype().c_str());
        STR::Majuscules(lt.data());
        cad::ObjectId lid;
        if (tbl_ltype_id("LSAISIE", &lid, 1) == 0 && lid) e->setLinetype(lid);
        // Mode 12 leaves the choice to the linetype: a name that starts with N or L12, once
        // upper-cased, gives contour entry (11), another name plain entry (0).
        if (modeSaisie == 12) modeSaisie = lt.rfind("N", 0) == 0 || lt.rfind("L12", 0) == 0 ? 11 : 0;
        psegment->setMode(2);
        decideAvant = true;
        quitte = false;
        while (!quitte) {
            if (!ouvreLecture()) break;
            if (integrite()) {
                _print("\nsort du mode edit **** Erreur *****\n");
                break;
            }
            ferme();
            if (troncon != 0) {
                menu(2);
                const int st = spoly_mode_go(*this, 1, nullptr, 0);
                decideAvant = true;
                if (st == 23) break;
                continue;
            }
            saisieUnPas();
        }
    } catch (...) {
        dpri("\nProbleme avec la COMMANDE spoly_edit::edit()");
    }
    ferme();
    if (ouvreLecture()) {
        cad::updateDisplay();
        ferme();
    }
    menu(0);
    _print("\n");
}

// Finds the contour altitude: a non-zero ELEVATION is used without asking, else a jig in mode 8
// takes a number or a point. Another answer leaves altitude as it was. The polyline is closed for
// the prompt and opened again, which may fail, so the caller tests poly afterwards.
void spoly_edit::altitudeContour()
{
    double e = 0;
    if (getvar_real(u"ELEVATION", e) == cad::RTNORM && e != 0) {
        altitude = e;
        return;
    }
    SegmentJig jig(poly);
    jig.setMode(8);
    CPolyVertex depart;
    if (pvcourant) depart.copie(pvcourant);
    jig.mobile = jig.entite->ajouteVertex(&depart);
    jig.setInvite(u"\nAltitude de la courbe de niveau ( Point ou Chiffre ) \n", u"*");
    ferme();
    int st;
    {
        OsmodePrompt os(spoly_partage.osmodeAltitude);
        st = jig.acquiert();
    }
    if (st == 12) {
        altitude = jig.acquis.z;
        altitudeTapee = true;
        altitudeNombre = altitude;
    } else if (st == 0) {
        altitude = jig.acquis.z;
    }
    if (altitude != 0) setvar_real(u"ELEVATION", altitude);
    ouvreEcriture();
}

// Puts the pending vertex, and a soft one for an arc, in the real polyline; a pending vertex left
// from the last prompt is used again. On return pvcourant is the pending vertex, which the jig
// copies and does not move.
void spoly_edit::prepareAttente()
{
    if (!pvnouveau) {
        CPolyVertex* c = pvcourant;
        CPolyVertex* copie = poly->insereVertex(c, c);
        copie->extra = 0;
        CPolyVertex* dernierInsere = copie;
        if (arcEnCours) {
            CPolyVertex* c2 = poly->insereVertex(copie, copie);
            pvarc = copie;
            pvarc->flags = 1;
            dernierInsere = c2;
        }
        // Going backwards, the old vertex c itself becomes the pending one and the last inserted
        // copy takes its place: the chain c, soft vertex, copy reads as pending, arc, old current.
        // Forwards the same chain reads old current, arc, pending.
        if (sens < 0 && c) {
            pvnouveau = c;
            pvcourant = dernierInsere;
        } else {
            pvnouveau = dernierInsere;
        }
        if (!pvcourant) pvcourant = pvnouveau;
    }
    spoly_memo_t& m = spoly_partage.memo;
    if (m.drapeaux & 4) {
        m.drapeaux &= ~7;
        // A new width gets a vertex of its own after the current one, so that the vertex already
        // placed keeps its old width.
        if (sens > 0 && pvcourant->largeur_ != m.largeur) {
            CPolyVertex* k = poly->insereVertex(pvcourant, pvcourant);
            k->epaisseur_ = m.epaisseur;
            k->largeur_ = m.largeur;
            pvcourant = k;
        }
        CPolyVertex* cible = sens < 0 ? pvnouveau : pvcourant;
        cible->forme = m.forme;
        cible->qualif = m.qualif;
        if (pvarc) {
            pvarc->forme = m.forme;
            pvarc->qualif = m.qualif;
        }
        pvnouveau->epaisseur_ = m.epaisseur;
        pvnouveau->largeur_ = m.largeur;
    }
    if (pvnouveau->traits() & 32) pvnouveau->qualif = 0;
    pvnouveau->forme = 0;
    pvnouveau->flags = 0;
    pvcourant = pvnouveau;
    pvnouveau->m_Bulge = 0;
    // The bulge of the segment that leads to the pending vertex is on the vertex before it; it
    // starts straight, until the smoothing sets it.
    if (sens > 0)
        if (CPolyVertex* b = pvnouveau->back()) b->m_Bulge = 0;
}

// Fills the jig's copy with the vertices around the pending one, each linked to its source by
// lien. An imposed shape (modes 1 to 9) takes the whole polyline instead and moves its tail.
void spoly_edit::prepareJig()
{
    SegmentJig* j = psegment;
    CPolyArc3D* e = j->entite;
    e->videVertex();
    j->gisDebut = j->gisFin = -1000;
    j->session = this;
    e->setMatrice(poly->repere(), 0);
    if (modeSaisie >= 1 && modeSaisie <= 9) {
        j->setMode(7);
        _print(" Forme imposee ");
        for (const CPolyVertex* v = poly->head(); v; v = v->next()) lien(e->ajouteVertex(v), v);
        e->setFlags(poly->flags());
        j->mobile = e->tail();
        return;
    }
    e->setAngleLissage(poly->angleLissage());
    e->setLargeurDefaut(poly->largeurDefaut());
    CPolyVertex* m = e->ajouteVertex(pvnouveau);
    lien(m, pvnouveau);
    j->mobile = m;
    const int borne = poly->nbVertex();
    CPolyVertex* tete = pvnouveau;
    int reels = 0, k = 0;
    // Walks back over at most two hard vertices and stops sooner at one preceded by another hard
    // one. With hard V1 and V2, a soft vertex, hard V3 and then the pending one, V3 does not stop
    // the walk because a soft vertex precedes it, and the copy starts at V2. The limit on k ends
    // the walk on a closed chain.
    for (CPolyVertex* x = poly->precedent(pvnouveau); x && x != pvnouveau && reels < 2 && k < borne; ++k) {
        lien(e->insereVertex(nullptr, x), x);
        tete = x;
        if (!x->mou()) {
            ++reels;
            const CPolyVertex* xb = poly->precedent(x);
            if (x->flags == 0 && xb && !xb->mou()) break;
        }
        x = poly->precedent(x);
    }
    CPolyVertex* queue = pvnouveau;
    reels = 0;
    k = 0;
    for (CPolyVertex* x = poly->suivant(pvnouveau); x && x != pvnouveau && x != tete && reels < 2 && k < borne; ++k) {
        lien(e->ajouteVertex(x), x);
        queue = x;
        if (!x->mou()) {
            ++reels;
            const CPolyVertex* xn = poly->suivant(x);
            if (x->flags == 0 && xn && !xn->mou()) break;
        }
        x = poly->suivant(x);
    }
    // The bearings of the segments just outside the copy are given to the smoothing to hold its
    // ends; -1000 stays where there is no such segment.
    if (CPolyVertex* p = poly->precedent(tete); p && tete != pvnouveau) {
        CArc3d a(p, tete->m_Pt);
        j->gisDebut = a.m_GisFin;
    }
    if (CPolyVertex* n = poly->suivant(queue); n && queue != pvnouveau) {
        CArc3d a(queue, n->m_Pt);
        j->gisFin = a.m_GisDebut;
    }
    j->setMode(2);
    _print(arcEnCours ? "Arc " : "Ligne ");
}

// One entry step: decides between arc and line, settles the altitude for contours, places the
// pending vertices, fills the jig and drags it with the polyline closed, then hands the status to
// resultatSaisie. If the polyline does not open at the start, the session ends.
void spoly_edit::saisieUnPas()
{
    if (!ouvreEcriture()) {
        quitte = true;
        return;
    }
    // Arc or line: the deciding neighbour of the current vertex.
    CPolyVertex* c = pvcourant;
    CPolyVertex* decideur = nullptr;
    if (c) {
        // With decideAvant the segment ahead is asked first, then the one behind; after a point
        // has been entered only the one behind decides, so arc follows arc and line follows line.
        if (decideAvant) {
            decideur = c->avance(sens);
            if (!decideur) decideur = c->avance(-sens);
        } else {
            decideur = c->avance(-sens);
        }
    }
    arcEnCours = decideur && decideur->mou();
    if (poly_mode_spatial && poly->nbVertex() == 0) {
        double n[3];
        poly_normale_courante(n);
        poly->setNormale(n, 1);
        psegment->entite->setMatrice(poly->repere(), 0);
    }
    if (modeSaisie != 0 && modeSaisie != 10 && modeSaisie != 11) {
        arcEnCours = false;
        sens = 1;
    }
    if (modeSaisie == 11 && (!poly->head() || poly->head()->m_Pt.z == 0) && altitude == 0) altitudeContour();
    if (!poly) return;
    if (modeSaisie == 10 || modeSaisie == 11) {
        int reels = poly->nbVertex() - (pvnouveau ? 1 : 0) - (pvarc ? 1 : 0);
        if (reels > 0) {
            CPolyVertex* f = poly->head();
            if (f == pvnouveau || f == pvarc) f = nullptr;
            if (f) {
                if (modeSaisie == 11 && (f->m_Pt.z == 0 || (reels == 1 && altitude != 0))) f->m_Pt.z = altitude;
                // The head's altitude is rounded to 0.05, or to 0.01 when a number was typed:
                // 12.337 gives 12.35 in the first case. A head within 0.05 of the typed number
                // takes it exactly, so a typed 12.345 is not rounded.
                const double pas = altitudeTapee ? 100.0 : 20.0;
                double z = std::floor(f->m_Pt.z * pas + 0.5) / pas;
                if (altitudeTapee && std::fabs(altitudeNombre - f->m_Pt.z) <= 0.05) z = altitudeNombre;
                f->m_Pt.z = z;
                if (z != 0) {
                    altitude = z;
                    setvar_real(u"ELEVATION", z);
                }
            }
            arcEnCours = true;
            modeSaisie = 0;
        }
    }
    // A current point more than 0.1 off the contour altitude, such as 50.2 against 50, brings the
    // question: Yes moves the contour to the point, No moves the point to the contour. The
    // polyline is closed while the box is shown.
    if (altitude != 0 && c && c->m_Pt.z != 0 && std::fabs(c->m_Pt.z - altitude) > 0.1 && c != pvnouveau) {
        const double z = c->m_Pt.z;
        ferme();
        const int r = mMessageBox(sys::MB_YESNO | sys::MB_ICONERROR, "TAVIK",
                                  "!!*** Attention Problème de Z ***!!\r\nZ général C.niv.=%.4f Z du Point=%.4f\r\nMettre quand même Z à %.4f",
                                  altitude, z, z);
        if (!ouvreEcriture()) return;
        if (r == sys::IDYES) {
            altitude = z;
        } else {
            c->m_Pt.z = altitude;
            setvar_real(u"ELEVATION", altitude);
        }
    }
    psegment->session = this;
    prepareAttente();
    prepareJig();
    int st = -1;
    try {
        trace(pvcourant, sens);
        ferme();
        psegment->setInvite(u"Saisie Point Suivant: <? ou F1 aide>: ", u"*");
        menu(1);
        st = psegment->acquiert();
    } catch (...) {
        ferme();
        mMessageBox(sys::MB_OK, "TAVIK", "Probleme avec psegment->getSegment()");
        return;
    }
    resultatSaisie(st);
}

// Acts on the status of one prompt and prepares the next: it settles, drops or keeps the pending
// vertices, chooses how arc or line is decided next and sets quitte for the end. The positive case
// numbers are the places of the words in liste, the same for both halves.
int spoly_edit::resultatSaisie(int st)
{
    SegmentJig* j = psegment;
    switch (st) {
    case 0: {
        if (!ouvreEcriture()) return st;
        if (modeSaisie >= 1 && modeSaisie <= 9) {
            const CPolyArc3D* e = j->entite;
            const CPolyVertex* source = modeSaisie == 4 && e->tail() ? e->tail()->back() : e->tail();
            if (source && poly->tail()) {
                poly->tail()->copie(source);
                poly->tail()->extra = 0;
            }
            pvnouveau = pvarc = nullptr;
            pvcourant = poly->tail();
            if (spoly_forme_imposee(*this, poly) > 0) quitte = true;
            pvcourant = poly->tail();
        } else if (pvnouveau && j->mobile) {
            pvnouveau->copie(j->mobile);
            pvnouveau->extra = 0;
            if (sens > 0)
                if (const CPolyVertex* b = pvnouveau->back())
                    pvnouveau->qualif = (b->traits() & 32) ? 0 : b->qualif;
            // A z within 0.05 of the contour altitude takes it exactly, so that small differences
            // do not spread along the contour.
            if (altitude != 0 && std::fabs(pvnouveau->m_Pt.z - altitude) < 0.05) pvnouveau->m_Pt.z = altitude;
            poly->lisse(pvnouveau, nullptr, -1000.0, -1000.0);
            pvcourant = pvnouveau;
            pvnouveau = pvarc = nullptr;
        }
        decideAvant = false;
        ferme();
        return st;
    }
    case 1:   // A
    case 3:   // L
    case 8: {  // T
        if (!ouvreEcriture()) return st;
        if ((st == 1 || st == 3) && pvarc) {
            if (poly->indexVertex(pvarc) >= 0) poly->supprimeVertex(pvarc, 0);
            pvarc = nullptr;
        }
        // Forwards, the segment being entered starts at the last hard vertex, so that one is made
        // current for the call; backwards it starts at the pending vertex, which is current
        // already.
        if (sens > 0 && pvnouveau) {
            CPolyVertex* a = pvnouveau->back();
            while (a && a->mou()) a = a->back();
            if (a) pvcourant = a;
        }
        ferme();
        spoly_propriete(*this, st, j, 0);
        pvcourant = pvnouveau ? pvnouveau : pvcourant;
        troncon = 0;
        decideAvant = false;
        return st;
    }
    case 2: {  // AC
        if (!ouvreEcriture()) return st;
        if (pvnouveau) {
            CPolyVertex* a = sens < 0 ? pvnouveau->next() : pvnouveau->back();
            while (a && a->mou()) a = sens < 0 ? a->next() : a->back();
            if (a) pvcourant = a;
        }
        if (pvarc) {
            if (poly->indexVertex(pvarc) >= 0) poly->supprimeVertex(pvarc, 0);
            pvarc = nullptr;
        }
        ferme();
        spoly_propriete(*this, st, j, 0);
        if (pvnouveau) pvcourant = pvnouveau;
        troncon = 0;
        decideAvant = false;
        return st;
    }
    case 6:   // M
    case 12:  // Z
    case 14:  // G
    case 15:  // N
    case 16:  // B
    case 17:  // GT
    case 18:  // GF
    case 19:  // GA
    case 20: {  // W
        const int r = spoly_mode_go(*this, 1, nullptr, st);
        decideAvant = true;
        troncon = 0;
        if (r == 23) quitte = true;
        return r;
    }
    case 21:  // S: the pending vertices go, so that the next ones come on the other side
        if (ouvreEcriture()) {
            abandonneAttente();
            ferme();
        }
        sens = -sens;
        decideAvant = true;
        return st;
    case 22:    // U
    case 33: {  // FS
        if (!ouvreEcriture()) return st;
        // Backspace (22) and Delete (33) arrive here through the key filter. Once the pending
        // vertices are gone, pvcourant is the last point entered, the one to delete.
        abandonneAttente();
        troncon = 0;
        CPolyVertex* v = pvcourant;
        if (v) {
            CPolyVertex* n = v;
            do n = sens > 0 ? n->back() : n->next();
            while (n && n->mou());
            poly->supprimeVertex(v, -sens);
            // A neighbour that is missing, is the head or went with v gives way to the end where
            // entry goes on: the tail forwards, the head backwards.
            if (!n || n == poly->head() || poly->indexVertex(n) < 0) n = sens > 0 ? poly->tail() : poly->head();
            pvcourant = n;
            if (pvcourant) poly->lisse(pvcourant, nullptr, -1000.0, -1000.0);
        }
        decideAvant = true;
        ferme();
        return st;
    }
    case 23:  // Q
    case 44:  // QFS
    case -4:  // Escape
    case -1:  // Enter
        if (ouvreEcriture()) {
            abandonneAttente();
            if (pvcourant) poly->lisse(pvcourant, nullptr, -1000.0, -1000.0);
            ferme();
        }
        quitte = true;
        return 23;
    case 28:  // FC
    case 31:  // FJ
    case 37:  // FPO
        if (ouvreEcriture()) {
            abandonneAttente();
            if (pvcourant) selectionne(pvcourant, kUnSegment);
            ferme();
        }
        spoly_mots(*this, st, j, 0);
        decideAvant = true;
        return st;
    case 34: {  // FR
        if (!ouvreEcriture()) return st;
        if (pvnouveau) {
            if (sens < 0) {
                // Backwards the stretch is built by hand, from the next hard vertex down to the
                // pending one, because selectionne with kUnSegment only goes forwards.
                CPolyVertex* a = pvnouveau->next();
                while (a && a->mou()) a = a->next();
                pvdebut = a ? a : pvnouveau;
                pvfin = pvcourant = pvnouveau;
                troncon = -1;
                distDebut = distFin = 0;
                tours = 0;
            } else {
                CPolyVertex* a = pvnouveau->back();
                while (a && a->mou()) a = a->back();
                if (a) selectionne(a, kUnSegment);
            }
            // The pending vertex was made by doubling its neighbour and the drag moved only the
            // jig's copy; the shift gives the segment a length before spoly_freprend runs.
            pvnouveau->m_Pt.x += 0.1234;
            if (pvarc) pvarc->m_Pt.x += 0.1234;
        }
        ferme();
        spoly_freprend(*this);
        surligne(false);
        if (ouvreEcriture()) {
            // The call may have changed the chain, so the pointers are checked first; making the
            // pending vertex current then lets abandonneAttente put its neighbour in its place.
            repare();
            if (pvnouveau) pvcourant = pvnouveau;
            abandonneAttente();
            ferme();
        }
        troncon = 0;
        decideAvant = true;
        return st;
    }
    case 7:   // MR
    case 29:  // FI
    case 30:  // FD
    case 32:  // FPA
    case -3:
        return st;
    default: {
        // C, O, E, H, P, F, X, ZC, ZT, ZR, FRP, FZ, DL*, DC*, ?, XD.
        const int r = spoly_mots(*this, st, j, 0);
        if (ouvreLecture()) {
            // The command may have deleted the soft vertex of the arc, and the pointer must not
            // outlive it.
            if (pvarc && poly->indexVertex(pvarc) < 0) pvarc = nullptr;
            ferme();
        }
        if (r == 23) quitte = true;
        troncon = 0;
        decideAvant = false;
        return r;
    }
    }
}
