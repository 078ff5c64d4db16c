// Entity links by the "WYN" extended data.
#include "wyn/vectorbase/Liens.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/CPoint3d.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/BaseLispInterne.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

// Adds, removes, shows and derives entity links held as strings in the "WYN" extended data. The
// interactive side asks for an action and a name, then repeats over selections until one is empty
// or refused; removal and viewing both go through lien_traite, which consumes its pattern list and
// so needs a fresh one each time. The batch side goes from linkxdata to liens, which numbers the
// masters first, then gives each unnumbered slave the number of a containing or near master.
// Numbers are written through ecritNumero, and the three globals carry state between calls.
std::string lien_nom;
std::string lien_dernier;
// A set counts as held when either word is nonzero. Whoever frees it must zero both words at once,
// or the next test would free it again.
cad::AdsName lien_selection = {0, 0};

namespace {

// Takes the text by value, so the in-place upper-casing touches only this copy and the caller's
// string stays as it was.
std::string majuscules(std::string t)
{
    STR::Majuscules(t.data());
    return t;
}

// An empty debut matches any string. The keys passed down to it here end in '$', so "MUR$" takes
// "MUR$5" but not "MURET$5".
bool commencePar(const std::string& s, const std::string& debut)
{
    return s.size() >= debut.size() && s.compare(0, debut.size(), debut) == 0;
}

// Lets a name held in upper case, as lien_nom is, find strings that were stored in mixed case.
bool commenceParSansCasse(const std::string& s, const std::string& debut)
{
    return commencePar(majuscules(s), majuscules(debut));
}

// The group-1000 strings of the application "WYN" of an object, narrow.
std::vector<std::string> chainesWyn(const cad::Object* o)
{
    // The strings keep the order of the groups, and retireChaines counts in the same order: index
    // k here and flag k there mean the same string. A null object or absent data gives an empty
    // list.
    std::vector<std::string> r;
    const cad::GroupList* x = o ? o->xDataGroups() : nullptr;
    if (!x) return r;
    const std::u16string wyn = cad::foldName(u"WYN");
    bool dedans = false;
    for (const cad::Group& g : *x) {
        // A 1001 group opens the data of one application, so dedans turns on at "WYN" and off
        // again at the next application's name. Both names go through foldName before they are
        // compared.
        if (g.code == 1001) dedans = cad::foldName(g.s) == wyn;
        else if (dedans && g.code == 1000) r.push_back(sys::fromUtf16(g.s));
    }
    return r;
}

// The "WYN" groups of the object without the strings marked in retire.
bool retireChaines(cad::Object* o, const std::vector<bool>& retire)
{
    const cad::GroupList* x = o->xDataGroups();
    if (!x) return false;
    const std::u16string wyn = cad::foldName(u"WYN");
    // The new chain starts with its own application header, so the loop drops the headers it
    // meets. Several "WYN" sections would be joined under this one, and the groups of other
    // applications are not copied.
    cad::GroupList chaine{cad::Group(1001, u"WYN")};
    bool dedans = false;
    size_t k = 0;
    for (const cad::Group& g : *x) {
        if (g.code == 1001) {
            dedans = cad::foldName(g.s) == wyn;
            continue;
        }
        if (!dedans) continue;
        // k moves on for a group-1000 string whether it is kept or not, since the increment sits
        // inside the test; other codes do not advance it. With the flags {false, true}, strings A
        // and B leave only A. Strings past the end of retire are kept.
        if (g.code == 1000 && k < retire.size() && retire[k++]) continue;
        chaine.push_back(g);
    }
    // With relRb as the deleter, the chain is released once setXData has run, whatever status it
    // returns.
    struct Libere {
        void operator()(cad::ResBuf* r) const { cad::relRb(r); }
    };
    std::unique_ptr<cad::ResBuf, Libere> rb(cad::groupsToRb(chaine));
    return o->setXData(rb.get()) == cad::eOk;
}

// Gives 0 both for a missing key and for a stored 0; trouve tells the two apart. A caller that
// treats 0 as unlinked, as liens does, can leave it out.
long numeroDe(_UENT* r, const std::string& nom, bool* trouve = nullptr)
{
    char valeur[64] = "";
    const bool t = xd_lit_texte(r, nom.c_str(), valeur, sizeof valeur) != nullptr;
    if (trouve) *trouve = t;
    return t ? std::atol(valeur) : 0;
}

// The link key written into the entity's own "WYN" data (while XDT allows):
// the record read may hold a closing vertex or completions that are not
// the entity's, so nothing else of it is written back.
bool ecritNumero(_UENT* r, const std::string& nom, long numero)
{
    // Refuses before anything is opened; the callers then leave the entity out of their counts of
    // new links.
    if (nom.empty() || !xd_autorise()) return false;
    cad::ObjectId id;
    const cad::AdsName e = {r->source[0], r->source[1]};
    if (cad::getObjectId(id, e) != cad::eOk) return false;
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Write);
    // The object is written first, under the upper-case name that lien_traite compares with. Only
    // when that succeeds is the record in memory updated, so the two stay in step.
    if (!o || !xd_ecrit_objet(o.get(), majuscules(nom).c_str(), std::to_string(numero).c_str())) return false;
    xd_ecrit_wyn(r, nom.c_str(), std::to_string(numero).c_str());
    return true;
}

// The selection filter of the link's style element: its block, text-style
// and line-style lists each as a pair under <and, the pairs under <or,
// the layers (any zone prefix) beside them. "" when there is nothing.
std::string filtreStyle(const CWauGattrib* g)
{
    if (!g) return "";
    std::vector<std::string> paires;
    const auto paire = [&](const char* types, int code, const char* liste) {
        if (!liste || !*liste) return;
        // The list "*" accepts any name, so only the type test is kept. A null or empty list has
        // already returned and contributes no pair at all.
        std::string p = std::string("-4=<and;0=") + types;
        if (std::strcmp(liste, "*") != 0) p += ";" + std::to_string(code) + "=" + liste;
        paires.push_back(p + ";-4=and>");
    };
    paire("INSERT", 2, g->criteres[0]);
    paire("TEXT,MTEXT", 7, g->criteres[1]);
    paire("TAVIKPOLY,QUORZPOLY,LINE,ARC,LWPOLYLINE", 7, g->criteres[2]);
    std::string reste;
    // A single pair needs no <or around it. With blocks "A" and text styles "*" the result is
    // -4=<or;-4=<and;0=INSERT;2=A;-4=and>;-4=<and;0=TEXT,MTEXT;-4=and>;-4=or>.
    if (paires.size() == 1) {
        reste = paires[0];
    } else if (paires.size() > 1) {
        reste = "-4=<or";
        for (const std::string& p : paires) reste += ";" + p;
        reste += ";-4=or>";
    }
    const char* calques = g->criteres[3];
    if (!calques || !*calques || std::strcmp(calques, "*") == 0) return reste;
    // Each name of the list gets "*$" in front, so "A,B" becomes "8=*$A,*$B". debut is 0 only for
    // the first name, which is what leaves out a leading comma.
    std::string c = "8=";
    size_t debut = 0;
    const std::string l = calques;
    for (;;) {
        const size_t virgule = l.find(',', debut);
        c += (debut ? ",*$" : "*$") + l.substr(debut, virgule == std::string::npos ? std::string::npos : virgule - debut);
        if (virgule == std::string::npos) break;
        debut = virgule + 1;
    }
    // The layers restrict all the pairs together, hence the outer <and; without any pair the layer
    // test stands alone.
    if (reste.empty()) return c;
    return "-4=<and;" + reste + ";" + c + ";-4=and>";
}

void ajoute()
{
    // Built once before the loop, from the WAU_GATTRIB element named like the link. With no style
    // set loaded, or no such element, the filter is empty.
    const std::string filtre =
        variables_generales.WAU
            ? filtreStyle(static_cast<const CWauGattrib*>(static_cast<const CElement*>(wau_cherche(
                  static_cast<const wau_jeu*>(variables_generales.WAU), WAU_GATTRIB, lien_nom.c_str(), 0))))
            : std::string();
    for (;;) {
        _print("\nSélectionnez les objets RELIER :");
        const std::vector<cad::ObjectId> ids = selection_visible(filtre.c_str());
        if (ids.empty()) return;
        // The records are held for the whole turn, because the number to write is known only after
        // every selected entity has been read.
        std::vector<RecordGarde> records;
        long numero = 0;
        bool trouve = false;
        for (const cad::ObjectId& id : ids) {
            _UENT* r = record_de_id(id, 0);
            if (!r) continue;
            records.emplace_back(r);
            bool a = false;
            const long n = numeroDe(r, lien_nom, &a);
            if (a) {
                // The last linked entity read decides: with numbers 12, none and 15, all three are
                // to get 15. Members of link 12 outside the selection keep 12.
                numero = n;
                trouve = true;
            }
        }
        // A new number is drawn only when no selected entity has one, so adding to an existing
        // link extends it and uses up no number.
        if (!trouve) numero = uid_suivant("LINKXDATA");
        int nouveaux = 0;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            bool a = false;
            // The flag is needed beside the comparison, as a missing key also reads as 0.
            if (numeroDe(it->r, lien_nom, &a) == numero && a) continue;
            if (ecritNumero(it->r, lien_nom, numero)) ++nouveaux;
        }
        // The first count covers all the records read, including those already in the link. The ID
        // is shown in hexadecimal while the stored string is decimal: 26 shows as 1a.
        _print("\n %d Entites Reliées (%d Nouvelles) ID=%lx ", static_cast<int>(records.size()), nouveaux,
               static_cast<unsigned long>(numero));
    }
}

void enleve(const std::string& cle)
{
    for (;;) {
        _print("\nSélectionnez les objets à RETIRER :");
        std::vector<cad::ObjectId> ids = selection_visible("");
        if (ids.empty()) return;
        // Rebuilt on every turn because lien_traite empties it. The key has nothing after its '$',
        // so any number under that name is removed, but only from the selected entities.
        CMyCStringArray motifs;
        motifs.push_back(cle);
        _print("\n Lien supprimé sur %d Entites ", lien_traite(motifs, &ids, 1));
    }
}

// The first "WYN" string of the object that begins with the key, or "".
std::string premiereChaine(cad::ObjectId id, const std::string& cle)
{
    // An entity that cannot be opened gives a null pointer, which chainesWyn turns into an empty
    // list, so it reads as unlinked.
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    for (const std::string& s : chainesWyn(o.get()))
        if (commenceParSansCasse(s, cle)) return s;
    return "";
}

// The selected entities only tell which links to delete; the null ids passed below make the
// removal reach the other members in the drawing.
void supprime(const std::string& cle)
{
    for (;;) {
        _print("\nSélectionnez les Liens à supprimer :");
        std::vector<cad::ObjectId> ids = selection_visible("");
        if (ids.empty()) return;
        CMyCStringArray motifs;
        for (const cad::ObjectId& id : ids) {
            const std::string s = premiereChaine(id, cle);
            if (s.empty()) continue;
            // The '!' limits the pattern to one number: "MUR$3!" leaves "MUR$31" alone. Find keeps
            // a single pattern per link when several of its members were selected.
            const std::string m = s + "!";
            if (motifs.Find(m.c_str(), 0) < 0) motifs.push_back(m);
        }
        _print("\n Lien supprimé sur %d Entites ", motifs.empty() ? 0 : lien_traite(motifs, nullptr, 1));
    }
}

// Shows one link per pick and repeats until entSel returns something other than RTNORM. Each
// completed turn ends with no set held in lien_selection.
void voir(const std::string& cle)
{
    for (;;) {
        cad::AdsName e = {0, 0};
        cad::Point3 pt;
        if (cad::entSel(u"\nSélectionnez les Liens à Voir :", e, pt) != cad::RTNORM) return;
        cad::ObjectId id;
        if (cad::getObjectId(id, e) != cad::eOk) continue;
        CMyCStringArray motifs;
        const std::string s = premiereChaine(id, cle);
        if (!s.empty()) motifs.push_back(majuscules(s) + "!");
        // An old set must go before lien_traite runs, since flag 2 adds to what lien_selection
        // already holds and would mix two links.
        if (lien_selection[0] || lien_selection[1]) cad::ssFree(lien_selection);
        lien_selection[0] = lien_selection[1] = 0;
        const int n = motifs.empty() ? 0 : lien_traite(motifs, nullptr, 2);
        _print("\n Lien Trouvé sur sur %d Entites (%s)", n, lien_dernier.c_str());
        // The host runs no command inside another: the members become the
        // pick-first selection, as "_SELECT" would leave them.
        std::vector<cad::ObjectId> membres;
        // The members are copied out as ids because the set itself is freed below, before the next
        // pick.
        if (n && (lien_selection[0] || lien_selection[1])) cad::ssIds(lien_selection, membres);
        if (!membres.empty()) cad::setPickFirst(membres);
        if (lien_selection[0] || lien_selection[1]) cad::ssFree(lien_selection);
        lien_selection[0] = lien_selection[1] = 0;
    }
}

// One round of dialogue: an action, a name, then the loop of that action. Cancelling either
// question leaves lien_nom unchanged.
void slink()
{
    cad::initGet(cad::kArbitrary, u"AjA EnE SuS VoV DeD");
    std::u16string mot;
    const int rc = cad::getKword(u"Liason d'entités : Ajout ; Enleve ; Supprime Liens ; Voir Liens : ", mot);
    if ((rc != cad::RTKWORD && rc != cad::RTNORM) || mot.empty()) return;
    // The host matches a keyword by its capitals; a first letter answers too.
    const char lettre = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(mot[0] < 256 ? mot[0] : 0)]);
    // strchr also finds the terminating zero of its string, so a lettre of 0 would pass without
    // the second test. Characters from 256 up were mapped to 0 to keep the table index in range.
    if (!std::strchr("AESVD", lettre) || !lettre) return;
    if (lettre == 'D') return;
    std::u16string nom;
    const std::string invite = "\nNom de la Liaison <" + lien_nom + "> ";
    const int r2 = cad::getString(true, large(invite.c_str()), nom, 0);
    if (r2 != cad::RTNORM && r2 != cad::RTNONE) return;
    std::string n = etroit(nom.c_str());
    STR::Espace(n.data());
    // Espace works on the raw buffer and can move the terminating zero, so the length of the
    // string is set again from it.
    n.resize(std::strlen(n.c_str()));
    // An empty answer keeps the name offered in the prompt, so successive calls can go on with the
    // same link.
    if (!n.empty()) lien_nom = majuscules(n);
    const std::string cle = lien_nom + "$";
    switch (lettre) {
    case 'A': ajoute(); break;
    case 'E': enleve(cle); break;
    case 'S': supprime(cle); break;
    case 'V': voir(cle); break;
    default: break;
    }
}

// --- linkxdata.

struct Maitre {
    // Only the box and the number of a master are kept; the polyline itself is read again by
    // litMaitre when the box shows that it may matter.
    cad::ObjectId id;
    double min[3], max[3];
    long numero;
};

// The points of a slave for the proximity rule: an INSERT's point; a
// polyline's vertices and the middle of each bulged segment.
std::vector<CPoint3d> pointsEsclave(_UENT* r)
{
    // A type other than INSERT or POLYLINE gives no points, so such a slave is never linked by
    // proximity. A closed square with one bulged side gives five: four corners and one arc middle.
    std::vector<CPoint3d> p;
    if (r->type == T_INSERT) {
        const double* q = r->e.pts[0];
        if (q[0] != _RVIDE) p.emplace_back(q[0], q[1], q[2]);
        return p;
    }
    if (r->type != T_POLYLINE) return p;
    _UENT* premier = ent_poly_premier_vertex(r);
    const bool ferme = r->e.c70[0] & 1;
    for (_UENT* v = premier; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
        const CPoint3d a(v->v.pt[0], v->v.pt[1], v->v.pt[2]);
        p.push_back(a);
        if (v->v.renflement == 0) continue;
        _UENT* s = v->suivant;
        // The last vertex has no successor: its bulge counts only when the closed bit is set, and
        // then runs back to the first vertex. A polyline of one vertex has no such side.
        if (!s || s->genre != 2 || s->type != T_VERTEX) {
            if (!ferme || v == premier) continue;
            s = premier;
        }
        const CArc3d arc(a, CPoint3d(s->v.pt[0], s->v.pt[1], s->v.pt[2]), v->v.renflement);
        p.push_back(arc.ptmilieu());
    }
    return p;
}

// A master read with its vertices; a polyline completed with its end
// record (closing vertex and SEQEND), whatever its linetype: one closed by
// its flag alone would otherwise lose its closing side in the contour.
_UENT* litMaitre(cad::ObjectId id)
{
    _UENT* r = record_de_id(id, 1);
    if (r && r->type == T_POLYLINE) e_poly_seqend(r);
    return r;
}

// The plan distance from the point to the nearest point of the polyline's
// segments and arcs, an end standing for a foot beyond it (the nearest
// vertex search measures offset plus overshoot, which misses corners).
double distancePlan(_UENT* poly, const double p[3])
{
    double meilleure = 1e300;
    for (_UENT* v = ent_poly_premier_vertex(poly); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
        _UENT* s = v->suivant;
        // Segments are pairs of successive vertices, so the closing side is measured only because
        // litMaitre added the end vertex. Fewer than two vertices leave the result at 1e300.
        if (!s || s->genre != 2 || s->type != T_VERTEX) break;
        double pied[3], valeurs[3];
        const int r = pt_proche_arc(pied, valeurs, v->v.pt, s->v.pt, v->v.renflement, p, 0);
        // For the segment (0,0) to (10,0) and the point (13,4), the foot falls beyond the end, so
        // the distance is 5, taken to (10,0). Z plays no part.
        const double d = r == 1 ? dist2d(p, pied) : std::fmin(dist2d(p, v->v.pt), dist2d(p, s->v.pt));
        meilleure = std::fmin(meilleure, d);
    }
    return meilleure;
}

// Two passes over two selections: the first sees that each usable master has a number, the second
// numbers the slaves that have none. Mode 1 keeps the masters as boxes and tests containment;
// otherwise their vectors go into one application of a temporary project, which vc_proche
// searches.
void liens(int mode, const std::string& nom, const std::string& filtreMaitres, const std::string& filtreEsclaves,
           double distance)
{
    const std::vector<cad::ObjectId> maitres = selection_visible(filtreMaitres.c_str());
    const std::vector<cad::ObjectId> esclaves = selection_visible(filtreEsclaves.c_str());
    if (variables_generales.AID)
        _print("\n Base : %d entités ; A Linker : %d entités", static_cast<int>(maitres.size()),
               static_cast<int>(esclaves.size()));
    if (maitres.empty() || esclaves.empty()) {
        _print("\n Base Vide ou Pas d'entités à traiter ");
        return;
    }
    VariablesGardees gardees(2);
    ProjetTemporaire temporaire("$LINK$");
    Projet* p = temporaire.p;
    if (!p) return;
    Couche* base = vc_init("VCBASE", "*", "*", "90", 0, p);
    Application* tout = va_init("TOUT", -1, "VCBASE", nullptr, p);
    if (!base || !tout) return;
    tout->itg = 1;
    tout->nbc = 2000;

    std::vector<Maitre> noeuds;
    int crees = 0, nombreMaitres = 0;
    for (const cad::ObjectId& id : maitres) {
        RecordGarde r(litMaitre(id));
        if (!r) continue;
        // An INSERT is accepted as master for proximity only, since containment needs an outline.
        if (r->type != T_POLYLINE && !(mode == 2 && r->type == T_INSERT)) continue;
        Maitre m{id, {0, 0, 0}, {0, 0, 0}, 0};
        {
            // The entity is open for reading only inside this block: ecritNumero opens the same
            // object for writing further down and needs this pointer released first. An entity
            // without extents is dropped before it uses up a number.
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            cad::Extents3d x;
            if (!e || e->getGeomExtents(x) != cad::eOk) continue;
            const double bas[3] = {x.min.x, x.min.y, x.min.z}, haut[3] = {x.max.x, x.max.y, x.max.z};
            std::memcpy(m.min, bas, sizeof bas);
            std::memcpy(m.max, haut, sizeof haut);
        }
        m.numero = numeroDe(r.r, nom);
        // A stored 0 counts as no number. If the write is refused, the new number still serves for
        // this run but is not counted as created.
        if (m.numero == 0) {
            m.numero = uid_suivant("LINKXDATA");
            if (ecritNumero(r.r, nom, m.numero)) ++crees;
        }
        // Group 90 carries the number into the integrated vectors, where the slave pass reads it
        // back as four bytes, so it has to be set before vc_integre_entite.
        r->e.c90[0] = static_cast<int32_t>(m.numero);
        ++nombreMaitres;
        if (mode == 1) noeuds.push_back(m);
        else vc_integre_entite(r.r, tout);
    }
    if (variables_generales.AID) {
        if (mode == 1)
            _print("\nLINKCONT '%s' %d Entités Maitre , %d Link Créés", nom.c_str(), nombreMaitres, crees);
        else
            _print("\nLINKPROX '%s' %d Entités Maitre , %d Vecteurs Intégrés , %d Link Créés", nom.c_str(),
                   nombreMaitres, std::abs(vc_compte(tout, 0, 0)), crees);
    }

    int existants = 0;
    crees = 0;
    for (const cad::ObjectId& id : esclaves) {
        RecordGarde r(record_de_id(id, 1));
        if (!r) continue;
        // A slave keeps the number it has, so a second run changes only newcomers. A polyline
        // selected both as master and as slave also stops here once the first pass has written its
        // number.
        if (numeroDe(r.r, nom) != 0) {
            ++existants;
            continue;
        }
        long numero = 0;
        if (mode == 1) {
            double pt[3];
            if (!ent_point_reference(pt, r.r, p)) continue;
            const Maitre* proche = nullptr;
            double meilleure = distance;
            for (const Maitre& m : noeuds) {
                // The largest overshoot of the point beyond the box in plan, negative inside: for
                // a box from 0 to 10 and the point (13,5) it is 3. The polyline lies within its
                // box and cannot be nearer than that, so a limit of 2 skips this master without
                // reading it.
                const double ecart =
                    std::fmax(std::fmax(m.min[0] - pt[0], pt[0] - m.max[0]), std::fmax(m.min[1] - pt[1], pt[1] - m.max[1]));
                if (ecart > distance) continue;
                RecordGarde poly(litMaitre(m.id));
                if (!poly) continue;
                if (ecart < _ecpt) {
                    // A polyline of negative area is reversed before the contour is built from it.
                    // Only the record changes; nothing here writes the new direction to the
                    // drawing.
                    if (ent_poly_surface(poly.r, nullptr, 0, 0) < 0) ent_poly_inverse(poly.r);
                    Couche* c = vc_contour_cree(poly.r, 0, p);
                    int32_t ipt[3];
                    const bool dedans = c && prj_pt_vers_base(ipt, pt, p) && vc_pinclus(c, ipt) > 0;
                    // The contour is released before the answer is used, as the break below would
                    // otherwise leave it behind.
                    if (c) vc_libere(c, 2);
                    if (dedans) {
                        // The first master found to contain the point wins, even over a near one
                        // met earlier, hence the reset of proche.
                        numero = m.numero;
                        proche = nullptr;
                        break;
                    }
                }
                if (distance > 0) {
                    const double d = distancePlan(poly.r, pt);
                    // meilleure starts at the limit and the test is strict. With a limit of 5,
                    // masters at 4 then 3 give the one at 3; one at exactly 5 is refused, and of
                    // two equals the first stays.
                    if (d < meilleure) {
                        meilleure = d;
                        proche = &m;
                    }
                }
            }
            if (!numero && proche) numero = proche->numero;
        } else {
            const std::vector<CPoint3d> points = pointsEsclave(r.r);
            double meilleure = 1e300;
            // The points are walked from last to first and an equal distance replaces the choice,
            // so in a tie the point nearest the start of the polyline decides.
            for (auto it = points.rbegin(); it != points.rend(); ++it) {
                const double q[3] = {it->x, it->y, it->z};
                int32_t ipt[3];
                prj_pt_vers_base(ipt, q, p);
                int trouve = 0;
                double d = 0;
                Vecteur* v = vc_proche(tout, ipt, nullptr, 2, distance, 0, &trouve, &d, nullptr);
                if (!v || !trouve || d > meilleure) continue;
                int32_t n = 0;
                int longueur = 0;
                // A vector without a full group 90 leaves n at 0, and a number still 0 at the end
                // writes nothing.
                if (const void* a = vect_attribut(v, 90, &longueur); a && longueur >= 4) std::memcpy(&n, a, 4);
                numero = n;
                meilleure = d;
            }
        }
        if (numero && ecritNumero(r.r, nom, numero)) ++crees;
    }
    if (variables_generales.AID) _print("\n %d Link Existants , %d Link Créés", existants, crees);
}

}  // namespace

// Works one name at a time: each turn takes the first pattern, passes once over the entities for
// its name, then drops the patterns that begin with that name. "MUR$3!", "MUR$7!" and "AXE$2!"
// thus cost two passes, not three.
int lien_traite(CMyCStringArray& motifs, const std::vector<cad::ObjectId>* ids, int drapeaux)
{
    std::vector<cad::ObjectId> tous;
    if (!ids) {
        ssget_ids(u"X", nullptr, nullptr, nullptr, tous);
        ids = &tous;
    }
    int n = 0;
    while (!motifs.empty()) {
        std::string motif = motifs[0];
        size_t dollar = motif.find('$');
        // A pattern without '$', such as "MUR", becomes "MUR$". It is stored back as well, because
        // the erasure at the end of the turn looks for that prefix and must remove at least this
        // entry for the loop to end.
        if (dollar == std::string::npos || dollar == 0) {
            motif += '$';
            motifs[0] = motif;
            dollar = motif.find('$');
        }
        const std::string nom = motif.substr(0, dollar + 1);
        const std::string nomMaj = majuscules(nom);
        const bool seul = motif.size() == nom.size();
        const bool joker = nom.find_first_of("*?") != std::string::npos;
        const auto correspond = [&](const std::string& s) {
            if (seul) {
                if (nom == "*$") return true;
                if (joker) return STR::Teste_ASCII(s.c_str(), nomMaj.c_str(), nullptr) == 1;
                return commencePar(s, nomMaj);
            }
            // The string is looked up with '!' added, the form in which numbered patterns are
            // held, so the numbers listed for this name are settled in the same pass.
            return commencePar(s, nomMaj) && motifs.Find((s + "!").c_str(), 0) >= 0;
        };
        for (const cad::ObjectId& id : *ids) {
            // Opened for writing whatever the flags, even when links are only viewed; an object
            // that refuses is passed over.
            cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Write);
            if (!o) continue;
            const std::vector<std::string> chaines = chainesWyn(o.get());
            std::vector<bool> retire(chaines.size(), false);
            bool retrait = false;
            for (size_t k = 0; k < chaines.size(); ++k) {
                if (!correspond(chaines[k])) continue;
                lien_dernier = chaines[k];
                if (drapeaux & 1) retire[k] = retrait = true;
                if (drapeaux & 2) {
                    cad::AdsName e;
                    if (cad::getAdsName(e, id) == cad::eOk) cad::ssAdd(e, lien_selection, lien_selection);
                }
                // Strings are counted, not objects: an entity with two matching strings adds 2.
                ++n;
            }
            // Removal waits until all the strings of the object have been tested, so the flags
            // still match its groups and one write is enough.
            if (retrait) retireChaines(o.get(), retire);
        }
        // Runs backwards so that an erasure does not shift the entries still to be tested.
        for (size_t k = motifs.size(); k-- > 0;)
            if (commencePar(motifs[k], nom)) motifs.erase(motifs.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return n;
}

void linkxdata(int mode, const char* nom, const char* maitres, const char* esclaves, double distance)
{
    std::string n = nom ? nom : "", m = maitres ? maitres : "", s = esclaves ? esclaves : "";
    if (mode & 8) {
        vclisp::Args a;
        if (!a.texte(n) || n.empty() || !a.texte(m) || !a.texte(s)) {
            a.mauvais();
            return;
        }
        // The distance may be a real, an integer or left out, which counts as 0; anything else is
        // an argument error.
        a.suivant();
        if (a.type == cad::RTREAL && a.valeur) {
            distance = *static_cast<const double*>(a.valeur);
        } else if (a.estEntier()) {
            distance = a.entierLu();
        } else if (!a.estFin()) {
            a.mauvais();
            return;
        } else {
            distance = 0;
        }
    }
    if (variables_generales.AID) variables_generales.AID = 3;
    mode &= 7;
    // Containment works with a distance of 0, but proximity needs a reach and stops here without
    // one. Flag 8 is already masked off, so a call with 9 arrives as mode 1.
    if (n.empty() || m.empty() || s.empty() || !(distance > 0 || mode == 1)) return;
    liens(mode, majuscules(n), m, s, distance);
}

// Exceptions end here with a message. The set is freed after the try block, so a view interrupted
// halfway leaves none held.
void SLINK()
{
    try {
        slink();
    } catch (...) {
        _print("\nProbleme avec SLINK");
    }
    if (lien_selection[0] || lien_selection[1]) cad::ssFree(lien_selection);
    lien_selection[0] = lien_selection[1] = 0;
}

// Calls linkxdata with mode 9, containment plus arguments from LISP. The result is void whether or
// not links were made.
int S_LINKCONT()
{
    linkxdata(1 | 8, nullptr, nullptr, nullptr, 0);
    cad::prompt(u"\n");
    return cad::retVoid();
}

// Mode 10, proximity: without a positive distance among the arguments, linkxdata returns before
// selecting anything.
int S_LINKPROX()
{
    linkxdata(2 | 8, nullptr, nullptr, nullptr, 0);
    cad::prompt(u"\n");
    return cad::retVoid();
}
