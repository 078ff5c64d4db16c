// The semi and the traverse drawn into their zones.
#include "wyn/geocodif/DessinSemi.h"

#include <cstdio>
#include <cstring>

#include "fundal/geometry/angles.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/zones/GestionZone.h"

namespace {

// The path without its extension.
std::string sans_extension(const std::string& chemin)
{
    // A dot counts as the start of an extension when it comes after the last separator:
    // "C:\a.b\carnet" comes back whole, "C:\a.b\carnet.car" loses ".car".
    const size_t barre = chemin.find_last_of("\\/");
    const size_t point = chemin.rfind('.');
    return point != std::string::npos && (barre == std::string::npos || point > barre) ? chemin.substr(0, point)
                                                                                          : chemin;
}

// The extension goes first, then whatever precedes the last separator or colon: "D:\lev\mon
// lot.car" gives "mon lot".
std::string nom_fichier(const std::string& chemin)
{
    const std::string s = sans_extension(chemin);
    const size_t barre = s.find_last_of("\\/:");
    return barre == std::string::npos ? s : s.substr(barre + 1);
}

// Takes over e: once in the drawing it is closed and its id kept in e_dernier_id, otherwise it
// still belongs to this code and is deleted. Callers must not touch e afterwards.
void ajoute(cad::Entity* e, const std::string& calque)
{
    e->setLayer(sys::toUtf16(calque), true);
    cad::ObjectId id;
    if (espace_ajoute(id, e, -1, nullptr) && !id.isNull()) {
        e->close();
        e_dernier_id = id;
    } else {
        delete e;
    }
}

// A variable is written when it could be read (5100) and differs, so the call made for each semi
// point changes nothing after the first. The former values are not put back.
void unites_points()
{
    int v = 0;
    if (getvar_short(u"INSUNITS", v) == 5100 && v != 6) setvar_short(u"INSUNITS", 6);
    if (getvar_short(u"PDMODE", v) == 5100 && v != 3) setvar_short(u"PDMODE", 3);
}

std::string deux_decimales(double z)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.2f", z);
    // snprintf follows the C locale, which may write a decimal comma; the drawing gets a dot
    // either way: 12.5 gives "12.50".
    for (char* c = t; *c; ++c)
        if (*c == ',') *c = '.';
    return t;
}

}  // namespace

std::string codif_fichier_zone(CDialParamCodif* p, const char* zone)
{
    if (!p) return {};
    std::string dci = p->DCI;
    STR::Espace(dci.data());
    // STR::Espace worked on the raw buffer, so the length is set again from the terminating zero;
    // the size tests below depend on it.
    dci.resize(std::strlen(dci.c_str()));
    size_t marque = std::string::npos;
    for (size_t i = 0; i + 1 < dci.size(); ++i)
        if (dci[i] == '$' && (dci[i + 1] == 'c' || dci[i + 1] == 'C')) {
            dci[i + 1] = 'C';
            marque = i;
            break;
        }
    // The trimmed text, its marker in capitals, goes back into the parameters: the call changes p
    // and not just a local copy.
    p->DCI = dci;
    const std::string carnet = geomesure_fichier_carnet();
    std::string base;
    if (dci.size() < 2 || marque == 0) base = sans_extension(carnet);
    else if (marque == std::string::npos) base = dci;
    else {
        std::string nom = nom_fichier(carnet);
        for (char& c : nom)
            if (c == ' ') c = '_';
        // With DCI "D:\ch\$C_v2", field book "D:\lev\mon lot.car" and zone "S", the base is
        // "D:\ch\mon_lot_v2" and the result "D:\ch\mon_lot_v2_S".
        base = dci.substr(0, marque) + nom + dci.substr(marque + 2);
    }
    return base + "_" + (zone ? zone : "");
}

std::string codif_zone_active(const std::string& zone, const std::string& fichier, const std::string& titre)
{
    if (!gestionZone) return {};
    std::string entree;
    gestionZone->ChercheZone(entree, zone, 1);
    // AjouteZone is reached when the search left entree empty; a zone already listed is activated
    // without using fichier and titre.
    if (entree.empty() && !gestionZone->AjouteZone(zone, fichier, titre)) return {};
    std::string prefixe;
    gestionZone->ActiveZone(prefixe, zone);
    // Callers read an empty answer as a failure, so a zone activated without giving a prefix
    // answers with its own name and "$".
    return prefixe.empty() ? zone + "$" : prefixe;
}

void codif_zone_vide(const std::string& zone)
{
    if (gestionZone) {
        gestionZone->VideZone(zone);
        gestionZone->RetireZone(zone);
    }
    codif_rafraichit(codif_dialogue());
}

void codif_rafraichit(CDialCodif* d)
{
    // m carries what dial_masque hid over to dial_restaure; the two calls go as a pair around the
    // change of foreground window.
    masque_dialogues m;
    dial_masque(m, d ? d->hwnd() : 0, g_pParamCodif && g_pParamCodif->hwnd() ? g_pParamCodif->hwnd() : 0);
    if (const auto h = static_cast<sys::Hwnd>(cad::mainWindow())) sys::setForegroundWindow(h);
    dial_restaure(m);
}

int codif_point_semi(const double xyz[3], const char* nom, double h)
{
    CDialParamCodif* p = g_pParamCodif;
    if (!p || !xyz) return 0;
    unites_points();
    // A missing altitude becomes 0 and is written "0.00". x and y are taken as they come, so
    // callers drop the points without them, as codif_semi does.
    const double z = xyz[2] == _RVIDE ? 0 : xyz[2];
    const cad::Point3 pt{xyz[0], xyz[1], z};
    const std::string zone = p->zS + "$";
    // Bit 0 of tD chooses the method: clear, a point entity with separate texts on their own
    // layers; set, one block whose attributes carry number and altitude.
    if (!(p->tD & 1)) {
        ajoute(new cad::PointEntity(pt), zone + "PTSEMI");
        cad::ObjectId standard;
        tbl_style_id("Standard", &standard, 1);
        if (p->cN) {
            auto* t = new cad::Text;
            t->setPosition(pt);
            t->setHeight(h);
            if (!standard.isNull()) t->setTextStyle(standard);
            t->setTextString(sys::toUtf16(nom ? nom : ""));
            ajoute(t, zone + "NOSEMI");
        }
        if (p->cA) {
            auto* t = new cad::Text;
            t->setHeight(h);
            if (!standard.isNull()) t->setTextStyle(standard);
            t->setTextString(sys::toUtf16(deux_decimales(z)));
            // Vertical mode 3 hangs the altitude below the point while the number stands on it,
            // which keeps them apart. A text justified this way is placed by its alignment point,
            // hence both points are set.
            t->setHorizontalMode(0);
            t->setVerticalMode(3);
            t->setPosition(pt);
            t->setAlignmentPoint(pt);
            ajoute(t, zone + "ZSEMI");
        }
        return 1;
    }
    const double q[3] = {pt.x, pt.y, pt.z};
    const std::string calque = zone + "NUMPT";
    const cad::ObjectId id = acad_insert_bloc("1TOPOPT", q, 0, 0.1, 0.1, 1.0, 256, calque.c_str());
    if (id.isNull()) return 1;
    e_dernier_id = id;
    cad::BlockReference* b = nullptr;
    if (cad::openObject(b, id, cad::OpenMode::Write) != cad::eOk) return 1;
    // The attribute is opened by the search, so it is closed in both cases; an unwanted number is
    // erased from this insertion and leaves the block definition as it is.
    if (cad::Attribute* a = acad_attrib_cherche(b, "NOM")) {
        a->setHeight(h);
        if (!p->cN) a->erase();
        else a->setTextString(sys::toUtf16(nom ? nom : ""));
        a->close();
    }
    cad::Attribute* a = acad_attrib_cherche(b, "ALTI");
    if (!a) a = acad_attrib_cherche(b, "SALTI");
    if (a) {
        a->setHeight(h);
        if (!p->cA) a->erase();
        else {
            a->setTextString(sys::toUtf16(deux_decimales(z)));
            // With both texts shown the altitude takes the tag SALTI. acad_vers_points still takes
            // it for an altitude, since it looks for "ALTI" anywhere in the tag.
            if (p->cN) a->setTag(u"SALTI");
        }
        a->close();
    }
    b->close();
    return 1;
}

int codif_semi(CDialCodif* d, const std::vector<CLinePoint*>* points)
{
    CDialParamCodif* p = g_pParamCodif;
    if (!codif_param_pret()) return 0;
    // Given points are added to what the zone already holds; a full redraw empties it first so
    // that nothing is drawn twice.
    if (!points) codif_zone_vide(p->zS);
    if (d) d->updateData(true);
    const std::string fichier = codif_fichier_zone(p, p->zS.c_str()) + ".dwg";
    if (codif_zone_active(p->zS, fichier, "Semi issu de Geomesure").empty()) return 0;
    if (d) d->Progression(0, 100);
    const double h = p->HauteurTexte();
    vadud_acad_dessin()->InitSize(h / 3);
    int n = 0;
    // Declared outside the block below because points refers to it during the whole loop; it
    // borrows the table's pointers and frees none.
    std::vector<CLinePoint*> tous;
    if (!points) {
        if (CLinesPoints* t = geomesure_points())
            for (int i = 0; i < t->GetSize(); ++i) tous.push_back(t->At(static_cast<unsigned>(i)));
        points = &tous;
    }
    const size_t total = points->size();
    for (size_t i = 0; i < total; ++i) {
        CLinePoint* pt = (*points)[i];
        if (d) d->Progression(static_cast<int>(i * 100 / (total ? total : 1)), -1);
        // Points without x or y are skipped and not counted; a missing z passes, as
        // codif_point_semi turns it into 0.
        if (!pt || !pt->EstValide() || pt->m_Pt.x == _RVIDE || pt->m_Pt.y == _RVIDE) continue;
        const double xyz[3] = {pt->m_Pt.x, pt->m_Pt.y, pt->m_Pt.z};
        n += codif_point_semi(xyz, pt->m_Nom, h);
    }
    if (d) d->Progression(0, -1);
    codif_rafraichit(d);
    return n;
}

int codif_polygo(CDialCodif* d)
{
    CDialParamCodif* p = g_pParamCodif;
    if (!codif_param_pret()) return 0;
    codif_zone_vide(p->zP);
    if (d) d->updateData(true);
    const std::string fichier = codif_fichier_zone(p, p->zP.c_str()) + ".dwg";
    if (codif_zone_active(p->zP, fichier, "Polygo issue de Geomesure").empty()) return 0;
    CLinesPoints* pts = geomesure_points();
    CLinesCarnet* car = geomesure_carnet();
    if (!pts || !car) return 0;
    if (d) d->Progression(0, car->GetSize());
    int n = 0;
    for (int i = 0; i < car->GetSize(); ++i) {
        if (d) d->Progression(i, -1);
        CLineCarnet* l = car->At(static_cast<unsigned>(i));
        // A field-book line counts as a sight when its type begins with 'V'; its start is the
        // station it hangs from, its end the point it names.
        if (!l || !l->EstValide() || l->m_Type[0] != 'V') continue;
        CLineCarnet* st = l->GetStation();
        if (!st) continue;
        CLinePoint* a = pts->Find(st->m_Nom);
        CLinePoint* b = pts->Find(l->m_Nom);
        if (!a || !b || !a->EstValide() || !b->EstValide()) continue;
        // The flag given to DrawVisee is 2 when the sighted point is itself a station of the field
        // book, 0 when it is not.
        const int drapeau = b->IsStation(car, 0) >= 0 ? 2 : 0;
        if (a->m_Pt.x == _RVIDE || a->m_Pt.y == _RVIDE || b->m_Pt.x == _RVIDE || b->m_Pt.y == _RVIDE) continue;
        double xa[3] = {a->m_Pt.x, a->m_Pt.y, a->m_Pt.z == _RVIDE ? 0 : a->m_Pt.z};
        double xb[3] = {b->m_Pt.x, b->m_Pt.y, b->m_Pt.z == _RVIDE ? 0 : b->m_Pt.z};
        n += vadud_acad_dessin()->DrawVisee(xa, xb, drapeau);
    }
    if (d) d->Progression(0, -1);
    codif_rafraichit(d);
    return n;
}
