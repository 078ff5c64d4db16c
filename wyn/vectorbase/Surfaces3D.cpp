// Surfaces of contours on the mesh (SVSUR3D).
#include "wyn/vectorbase/Surfaces3D.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Selection.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

int surf3d_decimales = -1;

namespace {

std::string modele()
{
    char t[300] = "";
    if (DOS::Gets_ini("TAVIK", "WYNARX", "LR", "MODELSURF3D", t, sizeof t) > 5) return t;
    return std::string(pvg ? pvg->DirRef : "") + "ACCESS\\WYNARX\\SURF3D.HTM";
}

// The temporary contour layer, gone on every exit.
struct CoucheContour {
    Couche* c = nullptr;
    ~CoucheContour()
    {
        if (c) vc_libere(c, 2);
    }
};

void points(const Vecteur* v, int32_t p[3][3])
{
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 36);
}

void surfaces()
{
    if (surf3d_decimales < 0) {
        int n = 2;
        const int rc = get_int_defaut(u"\nNombre de décimales ", n);
        if (rc == cad::RTCAN) return;
        surf3d_decimales = n;
    }
    _print("\n*** Calcul de surface3d sur MAILLAGE ***");
    Projet* projet = etat_base.courant;
    auto* faces = projet ? reinterpret_cast<Couche*>(vc_cherche("_FACES", 'Q', projet)) : nullptr;
    if (!faces || std::abs(vc_compte(faces, 0, 0)) < 1) {
        sys::messageBox(0, "Projet courant Non Maillé; pas de faces", "Wyn", sys::MB_OK | sys::MB_ICONINFORMATION);
        return;
    }
    _print("\nContour a Traiter : ");
    SelectionGarde selection;
    if (ss_get_filtre("0=TAVIKPOLY,POLYLINE,LWPOLYLINE", selection.ss, 0) <= 0) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(selection.ss, ids);
    if (ids.empty()) return;

    CTavikHtml rapport;
    if (rapport.OpenModele(modele().c_str()) < 1) return;
    // The page the template produced, shown at the end.
    const std::string page = rapport.GetStr("$MODELE");
    rapport.SetStr("$NDEC", std::to_string(surf3d_decimales).c_str());
    rapport.ExeScript("INITGEN();");
    rapport.ExeScript("Surf3dTete();");
    vc_desel_tout(faces);
    CoucheContour contour;
    for (const cad::ObjectId& id : ids) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, id) != cad::eOk) continue;
        RecordGarde r(AutoCAD_lit_e_s(nullptr, nom, 1));
        if (!r || e_poly_seqend(r.r) == 0) continue;
        contour.c = vc_init("$contour", "*", "*", nullptr, 1, projet);
        if (!contour.c) continue;
        vc_integre_entite(r.r, contour.c);
        vc_boite_recalcule(contour.c, 1);
        if (poly_pose(r.r, faces, 0, 0) < 0) {
            _print("\nNe traite pas polyligne Avec ARCS");
            continue;
        }
        const double plan = std::fabs(ent_poly_surface(r.r, nullptr, 0, 0));
        double facesPlan = 0, faces3d = 0;
        for (Vecteur* v = vc_premier(faces); v; v = vect_suivant(faces, v)) {
            if (vc_type_base(v->type) != VC_FACE3) continue;
            int32_t p[3][3];
            points(v, p);
            const int32_t centre[3] = {p[0][0] / 3 + p[1][0] / 3 + p[2][0] / 3, p[0][1] / 3 + p[1][1] / 3 + p[2][1] / 3,
                                       0};
            if (vc_pinclus(contour.c, centre) <= 0) continue;
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) m[i][k] = p[i][k] * ECH_INV;
            facesPlan += std::fabs(triangle_surface(m, 0));
            faces3d += triangle_surface(m, 1);
            if (variables_generales.AFF) ed_vecteur(v);
            v->dg[0] |= 8;
            v->dg[1] |= 8;
        }
        char sid[256] = "";
        xd_lit_texte(r.r, "SID", sid, sizeof sid);
        char ligne[1400];
        snprintf_c(ligne, sizeof ligne, "Surf3dImp(%s,%d,%.4f,%.4f,%.4f);", chaine_script(sid).c_str(), r->e.c62,
                   plan, facesPlan, faces3d);
        rapport.ExeScript(ligne);
    }
    rapport.ExeScript("Surf3dTotal();");
    rapport.ExeScript("Surf3dEnd();");
    rapport.IExplore(page.c_str());
}

}  // namespace

std::string chaine_script(std::string_view texte)
{
    std::string r = "\"";
    for (size_t i = 0; i < texte.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(texte[i]);
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '"': r += "\\\""; break;
        case '\'': r += "\\'"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        case '<':
            r += i + 1 < texte.size() && texte[i + 1] == '/' ? "<\\" : "<";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char t[8];
                std::snprintf(t, sizeof t, "\\x%02x", c);
                r += t;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

void SVSUR3D()
{
    try {
        surfaces();
    } catch (...) {
        mprintf("\n********** ERREUR c_SVSur3D()");
    }
}
