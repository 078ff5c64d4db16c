// The requests of the database side, sPtsZoom and the parcel files.
#include "wyn/cadastre/RemembRequetes.h"

#include <chrono>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/sys/bus.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/tavik_poly.h"

namespace {

// Carries out requests that arrive one at a time from the database side, keeping between them, in
// one shared Etat, the points to view, the parcel texts, the link being built and the open parcel
// file. Requests 2 and 4 only collect until their "F" sends the zoom command; sPtsZoom then draws
// the collected parcels and leads the user through the points. Requests 3 and 10 change the
// drawing directly. Parcel texts go through rememb_parcelles_dxf, which can keep its file open on
// this channel from one parcel to the next.
constexpr int kCanal = 48;

// What the requests leave for sPtsZoom and the next requests.
struct Etat {
    std::vector<CPoint3d> points_zoom;
    std::vector<std::string> textes_parcelles;
    CPoint3d point_courant{0, 0, 0};
    CPoint3d centre_lien{0, 0, 0};
    tavik_poly* lien_exploitation = nullptr;  // owned, never in the drawing
    int couleur_lien = 1;
    // The parcel file: open (0 none), its kind, the parcels drawn, and the
    // positions where its entities begin.
    int canal = 0;
    int genre = 0;
    int compteur = 0;
    std::vector<long> entites;
};

// Built at the first call and kept for the session, so a request finds what the earlier ones left.
Etat& etat()
{
    static Etat e;
    return e;
}

void premier_plan()
{
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
}

void envoie_zoom()
{
    SendMenuCommand("^C^Csptszoom", 0);
}

// May be called with no file open. The positions are dropped with the file because they are
// offsets into that file alone.
void ferme_fichier()
{
    Etat& e = etat();
    if (e.canal) d_rclose(e.canal);
    e.canal = 0;
    e.entites.clear();
}

void zoom(const CPoint3d& p)
{
    const double t[3] = {p.x, p.y, p.z};
    if (!ut_zoom_point(t, "remembrement", 0.0)) ut_zoom_point(t, nullptr, 0.0);
}

void lien(const char* texte)
{
    Etat& e = etat();
    switch (texte[0]) {
    case 'E':
        // A link still held here was never added to the drawing, so it must be deleted; a null
        // pointer is harmless to delete.
        delete e.lien_exploitation;
        e.lien_exploitation = nullptr;
        rememb_lit_lettre_xy(texte, e.centre_lien.x, e.centre_lien.y);
        premier_plan();
        break;
    case 'C': {
        rememb_lit_lettre_xy(texte, e.point_courant.x, e.point_courant.y);
        auto sommet = [&](const CPoint3d& p) {
            // The height is forced to 0, so the link stays flat. The link must exist before this
            // runs.
            const CPoint3d q(p.x, p.y, 0);
            e.lien_exploitation->ajouteVertex()->set(q, 0, 0, 0, 0, 0, 0, 0);
        };
        // The first parcel after "E" or "F" creates the link, so a centre without parcels leaves
        // no entity.
        if (!e.lien_exploitation) {
            acad_annule_commande(0);
            e.lien_exploitation = new tavik_poly();
            // From 14 the next link gets 15; from 15, 16 is above the limit and gives 1.
            e.couleur_lien = e.couleur_lien + 1 > 15 ? 1 : e.couleur_lien + 1;
            e.lien_exploitation->setColorIndex(e.couleur_lien);
            cad::ObjectId calque;
            if (tbl_layer_id("$LienExpl", &calque, 1) && !calque.isNull()) e.lien_exploitation->setLayer(calque);
            else e.lien_exploitation->setLayer(u"$LienExpl", true);
            // The centre is added once here, then each parcel adds two vertices: parcels P1 and P2
            // give centre, P1, centre, P2, centre, 5 in all.
            sommet(e.centre_lien);
        }
        sommet(e.point_courant);
        sommet(e.centre_lien);
        premier_plan();
        break;
    }
    case 'F':
        if (e.lien_exploitation) {
            cad::ObjectId id;
            // Once the drawing accepts the link it owns it, and close() ends our access. The
            // pointer is cleared below in either case, so a later "E" cannot delete it again.
            if (espace_ajoute(id, e.lien_exploitation, 1, nullptr)) e.lien_exploitation->close();
            else delete e.lien_exploitation;  // refused by the drawing: it is still ours
        }
        e.lien_exploitation = nullptr;
        premier_plan();
        e.points_zoom.assign(1, e.point_courant);
        envoie_zoom();
        break;
    default: premier_plan();
    }
}

}  // namespace

const std::vector<CPoint3d>& rememb_points_zoom() { return etat().points_zoom; }
const std::vector<std::string>& rememb_textes_parcelles() { return etat().textes_parcelles; }

// ------------------------------------------------------------- requests

void RemembrExploite(const sys::Msg* message)
{
    std::string texte;
    if (!rememb_texte_requete(pvg->AccesTexte, sizeof pvg->AccesTexte, texte)) {
        mprintf("\nRemembrExploite : requête refusée");
        return;
    }
    // A null message gives code 0, which matches no request.
    const int code = message ? static_cast<int>(message->wParam) : 0;
    mprintf("\nRemembrExploite:%d '%s'(%d)", code, texte.c_str(), static_cast<int>(texte.size()));
    Etat& e = etat();
    const char* t = texte.c_str();
    switch (code) {
    case 1:
        if (!*t) break;
        premier_plan();
        rememb_lit_xy(t, e.point_courant.x, e.point_courant.y);
        e.points_zoom.assign(1, e.point_courant);
        envoie_zoom();
        break;
    case 2:
        if (!*t) break;
        if (*t == 'D') {
            e.points_zoom.clear();
        } else if (*t == 'F') {
            premier_plan();
            acad_annule_commande(1);
            envoie_zoom();
        } else {
            rememb_lit_xy(t, e.point_courant.x, e.point_courant.y);
            e.points_zoom.push_back(e.point_courant);
        }
        break;
    case 3:
        rememb_parcelles_dxf(t, 1);
        premier_plan();
        break;
    case 4:
        if (*t == 'D') {
            e.points_zoom.clear();
            e.textes_parcelles.clear();
        } else if (*t == 'F') {
            acad_annule_commande(1);
            envoie_zoom();
        } else {
            // Kept as raw text; it is parsed only when sPtsZoom hands it to rememb_parcelles_dxf.
            e.textes_parcelles.push_back(texte);
        }
        break;
    case 10: lien(t); break;
    default: break;
    }
    mprintf(" Fin RemembrExploite");
}

int rememb_parcelles_dxf(const char* texte, int fermer)
{
    Etat& e = etat();
    if (!texte) return 0;
    // Only the first letter counts, so "D" and "DEBUT" do the same, as do "F" and "FIN".
    if (texte[0] == 'D') {
        e.compteur = 0;
        return 0;
    }
    if (texte[0] == 'F') {
        ferme_fichier();
        premier_plan();
        _print("\n %d Parcelles crées\n", e.compteur);
        return 0;
    }
    int genre = 0;
    long position = 0;
    if (!rememb_lit_parcelle(texte, genre, position) || position <= 0) return 0;
    // The file is reopened only when the kind changes or none is open, which saves reading its
    // entity positions again for each parcel.
    if (!e.canal || genre != e.genre) {
        ferme_fichier();
        e.genre = genre;
        const std::string base = chtdef.m_Fichiers;
        if (base.size() < 2) return 0;
        const std::string fichier = std::string(DOS::GetPName(base.c_str(), "URN")) + (genre == 1 ? "$N8.DXF" : "$N3.DXF");
        // The vector base's channel format only: a drawing would need a side
        // database, where positions mean nothing.
        if (d_ropen(kCanal | 0x10000, fichier.c_str(), nullptr) != 1) {
            // The channel is released on any result but 1, and e.canal stays 0, so the next parcel
            // tries to open again.
            d_rclose(kCanal);
            return 0;
        }
        e.canal = kCanal;
        rememb_entites_fichier(kCanal, e.entites);
    }
    _UENT* parcelle[2] = {nullptr, nullptr};
    if (rememb_lit_parcelle_fichier(kCanal, e.entites, position, parcelle) > 0) {
        ++e.compteur;
        // e_make works from the record, which remains ours and is freed after it; a missing second
        // record is skipped.
        for (_UENT*& r : parcelle) {
            if (r) e_make(r);
            e_libere(&r);
        }
    }
    if (fermer) ferme_fichier();
    return 1;
}

int acad_annule_commande(int force)
{
    // When forced, all four rounds run: 8 Ctrl+C and at least 80 ms of waiting.
    for (int i = 0; i < 4; ++i) {
        std::string commandes;
        getvar_str(u"CMDNAMES", commandes);
        if (!force && commandes.empty()) break;
        acad_tape("\x03\x03", 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 1;
}

// ------------------------------------------------------------- sPtsZoom

namespace {

void spts_zoom()
{
    Etat& e = etat();
    premier_plan();
    if (!e.textes_parcelles.empty()) {
        // The texts are moved to a local list, so the loop below does not depend on the shared
        // one. The clear() then guarantees that one is empty, which a move alone does not promise.
        const std::vector<std::string> textes = std::move(e.textes_parcelles);
        e.textes_parcelles.clear();
        rememb_parcelles_dxf("DEBUT", 0);
        for (const std::string& t : textes) rememb_parcelles_dxf(t.c_str(), 0);
        rememb_parcelles_dxf("FIN", 0);
    }
    int n = static_cast<int>(e.points_zoom.size());
    if (n == 0) return;
    int i = 0, suivant = 2;
    // With 3 points, Enter goes from 1 to 2, then 3; suivant becomes 4, is brought back to 1 here,
    // and the next Enter returns to the first point.
    while (n > 0) {
        if (suivant > n) suivant = 1;
        if (i < n) zoom(e.points_zoom[static_cast<size_t>(i)]);
        if (n == 1) return;
        int choix = 0;
        for (;;) {
            char invite[200];
            snprintf_c(invite, sizeof invite, "\nEn cours Point %d/%d ; ESC=Fin ; Suivant Désiré <%d>", i + 1, n,
                       suivant);
            int v = 0;
            const int r = cad::getInt(large(invite), v);
            n = static_cast<int>(e.points_zoom.size());
            // If the list shrank during the prompt, suivant may now exceed n; the range check then
            // refuses it and the question is asked again from 1.
            if (r == cad::RTNONE) v = suivant;
            else if (r != cad::RTNORM) return;
            if (v >= 1 && v <= n) {
                choix = v;
                break;
            }
            // With an empty list no answer can pass the range check, so the loop must end here.
            if (n == 0) return;
            if (suivant > n) suivant = 1;
        }
        i = choix - 1;
        suivant = i + 2;
    }
}

}  // namespace

void sPtsZoom()
{
    try {
        spts_zoom();
    } catch (...) {
        _print("\nProbleme avec sPtsZoom");
    }
}
