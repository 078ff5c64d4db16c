// The zone actions that work in the drawing: the zone of a picked entity
// made current, entities moved or copied into a zone, whole zones moved
// into another.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/zones/Dtitre.h"
#include "wyn/zones/GestionZone.h"

namespace {

// An empty beginning matches any text; the zone moves below rely on it to leave everything in
// place when their target prefix is empty.
bool commencePar(const std::string& texte, const std::string& debut)
{
    return texte.size() >= debut.size() && sys::equalsNoCase(texte.substr(0, debut.size()), debut);
}

std::string calqueDe(const cad::Entity& e)
{
    cad::ObjectPtr<cad::LayerTableRecord> l(e.layerId(), cad::OpenMode::Read);
    return l ? sys::fromUtf16(l->name()) : std::string();
}

// The layer an entity gets in a zone: the zone's prefix and the entity's
// layer without its own zone prefix.
std::string calqueCible(const std::string& prefixe, const std::string& calque)
{
    // Only the part up to the first '$' is exchanged: with the prefix "B$", "A$MUR" and "MUR" both
    // give "B$MUR", and "A$X$Y" gives "B$X$Y".
    const size_t d = calque.find('$');
    return prefixe + (d == std::string::npos ? calque : calque.substr(d + 1));
}

void boite(const char* texte) { sys::messageBox(0, texte, "Wyn", sys::MB_OK | sys::MB_ICONWARNING); }

}  // namespace

// Takes a closed curve as clipping polygon, selects what it encloses or crosses, cuts the curves
// at the polygon and puts the inner parts on the layers of m_ZoneCible. With copie the originals
// stay as they are; otherwise they are changed or replaced by their pieces. The return value is 1
// on each way out, so it tells nothing about success.
int GestionZone::ClippeEntites(int copie)
{
    _print("\nLes Entit\xE9s ne se trouvant pas dans l'ecran ne seront pas trait\xE9" "es.\nPolygone de Clippage ? ");
    cad::AdsName ss = {0, 0};
    std::vector<cad::ObjectId> choix;
    if (ss_get_filtre("_:S;0=TAVIKPOLY,QUORZPOLY,POLYLINE,LWPOLYLINE", ss, 0) < 1 ||
        ss_ids_visibles(ss, choix, 0) < 1) {
        boite("Entit\xE9 non Autoris\xE9" "e ");
        return 1;
    }
    const cad::ObjectId clipId = choix[0];
    cad::ObjectPtr<cad::Curve> clip(clipId, cad::OpenMode::Read);
    if (!clip) {
        boite("Type d'Entit\xE9 non Trait\xE9" "e");
        return 1;
    }
    // The vertices: the curve at its whole parameters.
    std::vector<cad::Point3> sommets;
    double debut = 0, fin = 0;
    clip->getStartParam(debut);
    clip->getEndParam(fin);
    // The 1e-9 keeps the last vertex when the end parameter falls just under a whole number, and
    // std::min keeps the point inside the curve. A range of 0 to 4 gives five points. An arc
    // segment counts here as its chord, since only its ends are sampled.
    for (double t = debut; t <= fin + 1e-9; t += 1) {
        cad::Point3 p;
        if (clip->getPointAtParam(std::min(t, fin), p) == cad::eOk) sommets.push_back(p);
    }
    if (sommets.size() < 2) {
        boite("Type d'Entit\xE9 non Trait\xE9" "e");
        return 1;
    }
    // The polygon must end on its first point. Ends more than 0.001 apart are accepted only on a
    // curve flagged closed, and the first point is then repeated; nearer ends are made exactly
    // equal.
    if (sommets.front().distanceTo(sommets.back()) > 0.001) {
        if (!clip->isClosed()) {
            boite("Entit\xE9 non Ferm\xE9" "e");
            return 1;
        }
        sommets.push_back(sommets.front());
    } else {
        sommets.back() = sommets.front();
    }
    // The vertices come in world coordinates while the selection reads its points in the user
    // coordinate system, so each one is converted first.
    std::vector<cad::Point3> scu;
    for (const cad::Point3& p : sommets) {
        double w[3] = {p.x, p.y, p.z}, u[3];
        pt_wcs_vers_ucs_copie(w, u);
        scu.push_back({u[0], u[1], u[2]});
    }
    std::vector<cad::ObjectId> ids;
    cad::AdsName sel = {0, 0};
    if (cad::ssGet(u"_CP", nullptr, nullptr, &scu, nullptr, sel) == cad::RTNORM) ss_ids_visibles(sel, ids, 4);
    const std::string prefixe = m_ZoneCible.empty() ? std::string() : m_ZoneCible + "$";
    int n = 0;
    if (!ids.empty()) {
        _print("\n%d Entit\xE9s \xE0 Copier dans la zone '%s'", static_cast<int>(ids.size()), m_ZoneCible.c_str());
        _UENT* record = nullptr;
        ProjetTemporaire projet("$clip$");
        // The contour is the polygon in the form the inside test needs. If it cannot be made, that
        // test is skipped below and each piece counts as inside.
        Couche* contour = nullptr;
        if (c_entget(clip.get(), &record, 1) == cad::RTNORM && record && projet.p)
            contour = vc_contour_cree(record, 0, projet.p);
        for (cad::ObjectId id : ids) {
            if (id == clipId) continue;
            cad::ObjectPtr<cad::Entity> e(id, copie ? cad::OpenMode::Read : cad::OpenMode::Write);
            if (!e) continue;
            const std::string calque = calqueDe(*e.get());
            // Left alone are layers beginning with '$' and those already in the target zone. An
            // empty prefix matches each layer, so without a target zone no entity is changed.
            if (calque.rfind('$', 0) == 0 || commencePar(calque, prefixe)) continue;
            cad::ObjectId lid;
            if (tbl_layer_id(calqueCible(prefixe, calque).c_str(), &lid, 1, Dessin()) != 0 || lid.isNull()) continue;
            ++n;
            std::unique_ptr<cad::Entity> clone;
            cad::Entity* cible = e.get();
            if (copie) {
                clone.reset(static_cast<cad::Entity*>(e->clone()));
                if (!clone) continue;
                cible = clone.get();
            }
            std::vector<cad::Entity*> morceaux;
            if (auto* courbe = dynamic_cast<cad::Curve*>(cible)) {
                std::vector<cad::Point3> points;
                // Only curves that meet the polygon are cut. Other entities, and curves without a
                // crossing, leave morceaux empty and are treated whole further down.
                if (courbe->intersectWith(clip.get(), cad::Intersect::OnBothOperands, points) == cad::eOk &&
                    !points.empty())
                    courbe->getSplitCurves(points, morceaux);
            }
            // The pieces take the place of the entity they come from: the clone is dropped when
            // copying, the original is erased when moving.
            if (!morceaux.empty()) {
                if (copie) clone.reset();
                else e->erase();
                for (cad::Entity* m : morceaux) {
                    // The piece is owned here until espace_ajoute accepts it; then it is released
                    // and closed. A piece that is skipped or refused is deleted at the end of its
                    // turn.
                    std::unique_ptr<cad::Entity> morceau(m);
                    bool dehors = false;
                    if (auto* mc = dynamic_cast<cad::Curve*>(m); mc && contour) {
                        double a = 0, b = 0;
                        mc->getStartParam(a);
                        mc->getEndParam(b);
                        cad::Point3 milieu;
                        // The cuts lie at the crossings with the polygon, so one inner point is
                        // enough to place a piece. The middle parameter is used, for example 3.5
                        // for a piece from 2 to 5, because the ends lie on the boundary itself.
                        if (mc->getPointAtParam((a + b) / 2, milieu) == cad::eOk) {
                            const double pt[3] = {milieu.x, milieu.y, milieu.z};
                            int32_t ipt[3];
                            prj_pt_vers_base(ipt, pt, projet.p);
                            dehors = vc_pinclus(contour, ipt) != 1;
                        }
                    }
                    // When copying, an outer piece is dropped since the original still shows it.
                    // When moving, the original is gone, so the outer piece is added too but keeps
                    // its layer.
                    if (dehors && copie) continue;
                    if (!dehors) m->setLayer(lid);
                    cad::ObjectId nouveau;
                    if (espace_ajoute(nouveau, m, -1, Dessin())) morceau.release()->close();
                }
                continue;
            }
            // An entity that was not cut changes layer as a whole, even if it is no curve and
            // reaches across the polygon.
            cible->setLayer(lid);
            if (copie) {
                cad::ObjectId nouveau;
                if (espace_ajoute(nouveau, cible, -1, Dessin())) clone.release()->close();
            }
        }
        if (contour) vc_libere(contour, 2);
        if (record) e_libere(&record);
    }
    _print("%d Entit\xE9s trait\xE9" "es", n);
    cad::prompt(u"\n");
    return 1;
}

// Moves or copies the given entities to the layers of the zone cible and returns how many went
// through. An entity that cannot be opened, given its layer or added is passed over without
// stopping the others.
int GestionZone::ReaffecteEntites(const std::string& cible, int copie, const std::vector<cad::ObjectId>& ids)
{
    const std::string prefixe = cible.empty() ? std::string() : cible + "$";
    int n = 0;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (!e) continue;
        const std::string calque = calqueDe(*e.get());
        // An empty prefix begins every layer: nothing moves into the base
        // drawing this way.
        if (calque.rfind('$', 0) == 0 || commencePar(calque, prefixe)) continue;
        cad::ObjectId lid;
        if (tbl_layer_id(calqueCible(prefixe, calque).c_str(), &lid, 1, Dessin()) != 0 || lid.isNull()) continue;
        if (!copie) {
            if (e->setLayer(lid) != cad::eOk) continue;
        } else {
            // The clone gets its layer before it joins the drawing and stays owned here until
            // then, so a refusal at either step deletes it and leaves the original unchanged.
            std::unique_ptr<cad::Entity> c(static_cast<cad::Entity*>(e->clone()));
            if (!c || c->setLayer(lid) != cad::eOk) continue;
            cad::ObjectId nouveau;
            if (!espace_ajoute(nouveau, c.get(), -1, Dessin())) continue;
            c.release()->close();
        }
        ++n;
    }
    return n;
}

// Moves all entities of the zones selected in the list to the zone cible and returns their number.
// Unlike ReaffecteEntites it accepts an empty target: "A$MUR" then becomes "MUR", a layer of the
// base drawing.
int GestionZone::ReaffecteLignes(const std::string& cible)
{
    if (!m_Liste.isWindow()) return 0;
    const std::string prefixeCible = cible.empty() ? std::string() : cible + "$";
    std::vector<std::string> sources;
    for (int i = m_Liste.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = m_Liste.nextItem(i, ui::LVNI_SELECTED))
        sources.push_back(m_Liste.itemText(i, 1).empty() ? std::string() : m_Liste.itemText(i, 1) + "$");
    if (sources.empty()) return 0;
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, 1, Dessin());
    int n = 0;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (!e) continue;
        const std::string calque = calqueDe(*e.get());
        for (const std::string& source : sources) {
            std::string nouveau;
            if (source.size() > 1) {
                if (!commencePar(calque, source)) continue;
                nouveau = prefixeCible + calque.substr(calque.find('$') + 1);
            } else {
                // Any '$' in the layer name means that the entity belongs to a zone, so it is not
                // taken for the base drawing.
                if (calque.find('$') != std::string::npos) continue;
                nouveau = prefixeCible + calque;
            }
            cad::ObjectId lid;
            if (tbl_layer_id(nouveau.c_str(), &lid, 1, Dessin()) == 0 && !lid.isNull() &&
                e->setLayer(lid) == cad::eOk)
                ++n;
            // One source at most applies to an entity: after a match the remaining ones are not
            // tried, whether or not the layer could be set.
            break;
        }
    }
    return n;
}

// Carries out one action code and returns 0 for an unknown code or an abandoned pick. A 1 means
// that the code was handled, not that something changed.
int GestionZone::ActionZone(int code)
{
    switch (code) {
    case 100: {
        MajEtat(0);
        LitTable();
        for (;;) {
            cad::ObjectId id;
            if (spoly_selection(&id, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr) != cad::RTNORM)
                return 0;
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            if (!e) return 0;
            const std::string calque = calqueDe(*e.get());
            const size_t d = calque.find('$');
            // A layer with no '$', or with one in first place, names no zone, and the user is
            // asked again. "A12$MUR" has its '$' at 3 and gives "A12".
            if (d == std::string::npos || d == 0) continue;
            std::string entree, f, z, dr, t, dt;
            ChercheZone(entree, calque.substr(0, d), 1);
            // An 'L' as third flag is what ChargeZone writes for its flag 2; such a zone is not
            // made current.
            if (entree.empty() || !LitZone(entree, f, z, dr, t, dt) || dr.size() < 3 || dr[2] == 'L') return 1;
            FixeZoneCourante(z);
            MajEtat(1);
            return 1;
        }
    }
    case 101:
        // Without a list ChargeFichiers shows its own file dialog.
        ChargeFichiers(nullptr);
        return 1;
    case 102:
    case 103: {
        _print(code == 102 ? "\nEntités à mettre dans la zone '%s'" : "\nEntités à Copier dans la zone '%s'",
               m_ZoneCible.c_str());
        cad::AdsName ss = {0, 0};
        int n = 0;
        if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) == cad::RTNORM) {
            std::vector<cad::ObjectId> ids;
            cad::ssIds(ss, ids);
            // The identifiers have been copied out, so the selection set can be freed before the
            // entities are changed.
            cad::ssFree(ss);
            n = ReaffecteEntites(m_ZoneCible, code == 103, ids);
        }
        _print("%d Entités traitées", n);
        cad::prompt(u"\n");
        return 1;
    }
    case 104:
    case 105:
        return ClippeEntites(code == 105);
    default:
        return 0;
    }
}

// Lets the user choose among the zones of the table. Returns -1 when there are none, else the
// dialog's result; zone is written only when that is 1, so a cancelled dialog leaves the caller's
// value.
int GestionZone::ChoixZone(std::string& zone, const std::string& titre)
{
    Dtitre d;
    d.m_Mode = 3;
    LitTable();
    for (const std::string& entree : m_Zones) {
        std::string f, z, dr, t, dt;
        if (!LitZone(entree, f, z, dr, t, dt)) continue;
        char ligne[600];
        // The no-break space marks where the name ends, because the padding adds ordinary spaces
        // after it. "A12" gives the name, the mark, six spaces, then " : " and the file; the cut
        // at the mark returns "A12" exactly.
        std::snprintf(ligne, sizeof ligne, "%-10s : %s", (z + "\xA0").c_str(), f.c_str());
        d.m_Items.push_back(ligne);
        if (sys::equalsNoCase(z, zone)) d.m_Defaut = ligne;
    }
    if (d.m_Items.empty()) return -1;
    d.m_Titre = titre;
    const int r = d.DoModal();
    if (r == 1) {
        const size_t p = d.m_TexteCombo.find('\xA0');
        if (p != std::string::npos) zone = d.m_TexteCombo.substr(0, p);
    }
    return r;
}

void GestionZone::ReaffecteZones()
{
    MajListe(1);
    std::string cible;
    if (ChoixZone(cible, "Zone de réaffectation de ce(s) Zone(s)") != 1) return;
    ReaffecteLignes(cible);
}

// Asks for a target zone, makes it m_ZoneCible and runs action 102, which moves the entities then
// selected. It does nothing without a zone manager or when the choice is cancelled.
void SZENT()
{
    // Kept while the plug-in is loaded, offered first next time.
    static std::string derniere;
    GestionZone* g = gestionZone;
    if (!g) return;
    if (g->ChoixZone(derniere, "Zone de réaffectation de ce(s) Zone(s)") != 1) return;
    g->m_ZoneCible = derniere;
    g->ActionZone(102);
}
