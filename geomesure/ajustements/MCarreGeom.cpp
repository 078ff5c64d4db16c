// The fit driver: weight classes, working copies, dispatch to the solvers
// and the geometry window.
#include <cmath>
#include <memory>
#include <unordered_set>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/FenetreGeom.h"
#include "geomesure/ajustements/MCarre.h"
#include "geomesure/ajustements/sObjetsGeom.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/bus.h"

using fundal::formatC;

namespace {

// The RMS of the point's weight class, when it has one in the table.
void classePoids(CLinesPoints* t)
{
    for (int i = 0; t && i < t->GetSize(); ++i) {
        CLinePoint* p = t->At(static_cast<unsigned>(i));
        if (p->m_Poids < 0) continue;
        for (const EmqGeom& c : g_VAdudParams.m_EmqGeom) {
            if (c.type >= 0 && static_cast<int>(c.type) == p->m_Poids) {
                p->m_Emq.set(c.emq[0], c.emq[1], c.emq[2]);
                break;
            }
        }
    }
}

// Copies (name, coordinates, RMS) of the records; only the valid ones
// when asked.
std::unique_ptr<CLinesPoints> copie(CLinesPoints* t, bool valides)
{
    auto c = std::make_unique<CLinesPoints>(nullptr);
    c->m_Separ = ';';
    for (int i = 0; t && i < t->GetSize(); ++i) {
        CLinePoint* p = t->At(static_cast<unsigned>(i));
        if (valides && !p->EstValide()) continue;
        c->Add(p->m_Nom, &p->m_Pt, &p->m_Emq);
    }
    return c;
}

// Empty coordinates as 0, RMS + the addend; false at an empty RMS.
bool prepare(CLinesPoints& t, double ajout)
{
    for (int i = 0; i < t.GetSize(); ++i) {
        CLinePoint* p = t.At(static_cast<unsigned>(i));
        for (unsigned j = 0; j < 3; ++j) {
            if (p->m_Pt[j] == _RVIDE) p->m_Pt[j] = 0;
            if (p->m_Emq[j] == _RVIDE) return false;
            p->m_Emq[j] += ajout;
        }
    }
    return true;
}

// The best of 20 azimuths x 6 polar angles as the start direction, then
// the fit again from it with the trace on.
int cylindre(sObjetsGeom* set, CLinesPoints* points)
{
    set->m_bDessin = false;
    double meilleure = 1e10, azimut = -1, polaire = 0;
    const double pas = _200rd / 10;
    for (double a = 0; a < _400rd; a += pas) {
        for (double b = 0; b <= _100rd; b += pas) {
            if (C_MCarreCylindre(set, points, std::cos(a) * std::sin(b), std::sin(a) * std::sin(b),
                                 std::cos(b)) &&
                set->m_Cylindre.m_Emq[2] < meilleure) {
                meilleure = set->m_Cylindre.m_Emq[2];
                azimut = a;
                polaire = b;
            }
        }
    }
    set->m_bDessin = true;
    if (azimut < 0) return 0;
    return C_MCarreCylindre(set, points, std::cos(azimut) * std::sin(polaire),
                            std::sin(azimut) * std::sin(polaire), std::cos(polaire));
}

// The window's table takes copies of every input record; records it held
// that the caller does not hand back are freed.
void remplit(FenetreGeom& f, CLinesPoints* points)
{
    CLinesPoints& t = *f.m_pLines;
    std::unordered_set<const void*> rendus;
    for (int i = 0; points && i < points->GetSize(); ++i) rendus.insert(points->GetAt(i));
    for (int i = 0; i < t.GetSize(); ++i)
        if (!rendus.count(t.GetAt(i))) delete t.At(static_cast<unsigned>(i));
    t.RemoveAll(0);
    t.m_pObjetGeom = f.m_pObjet;
    for (int i = 0; points && i < points->GetSize(); ++i) {
        CLinePoint* in = points->At(static_cast<unsigned>(i));
        auto* r = new CLinePoint(&t, 0);
        r->UpdateFrom(in);
        if (CLineBuf* garde = t.Add(r, 1)) {
            garde->m_Flags = in->m_Flags;
            static_cast<CLinePoint*>(garde)->m_Poids = in->m_Poids;
        }
    }
}

}  // namespace

int C_MCarreGeom(sObjetsGeom* set, int kind, CLinesPoints* points, CLinesPoints* finalPoints,
                 FenetreGeom* window, int options)
{
    if (!set) return 0;
    set->m_TypeCalcul = kind;
    delete set->m_pDxf;
    set->m_pDxf = new CFichierDxf(
        formatC("C:\\TEMP\\Topo_%04x", static_cast<unsigned>(sys::getCurrentThreadId())).c_str(), 1);

    classePoids(points);
    classePoids(finalPoints);
    std::unique_ptr<CLinesPoints> A = copie(points, true);
    std::unique_ptr<CLinesPoints> B = copie(finalPoints, true);
    if (!prepare(*A, set->m_AjoutEmq) || !prepare(*B, set->m_AjoutEmq)) {
        mprintf("erreur EMQ vide");
        return 0;
    }
    if (kind == 6 && !finalPoints) {
        mprintf("\n\nPour calculer une transformation d'Helmert il faut avoir deux jeux de "
                "coordonnées\r\nArrêt du calcul.");
        return 0;
    }

    const bool nouvelle = !window;
    if (nouvelle) {
        window = FenetreGeom::Nouvelle(set->m_pParent);
        window->m_pObjets = set;
        if (finalPoints) window->m_pPointsFinaux = copie(finalPoints, false).release();
    }
    window->m_TypeObjet = kind;
    std::unique_ptr<CLinesPoints> C = copie(A.get(), false);

    int resultat = 0;
    CObjetGeom* objet = nullptr;
    const bool globale = window->m_bFonctionGlobale;
    if (kind == 3) {
        resultat = cylindre(set, C.get());
        objet = &set->m_Cylindre;
        set->m_Cylindre.m_Type = 3;
    } else if (kind == 6) {
        resultat = set->HelmertTables(C.get(), finalPoints, options);
        objet = &set->m_Helmert;
    } else if (globale || kind == 7) {
        // A line has no fit of its own.
        resultat = C_MCarreGenerique(set, kind, C.get());
        objet = set->m_pObjetCourant;
    } else if (kind == 1) {
        resultat = C_MCarrePlan(set, C.get());
        objet = &set->m_Plan;
    } else if (kind == 2) {
        resultat = C_MCarreCercle(set, C.get());
        objet = &set->m_Cercle;
    } else if (kind == 4) {
        resultat = set->MCarreSphere(C.get());
        objet = &set->m_Sphere;
    } else if (kind == 5) {
        resultat = C_MCarreEllipse(set, C.get());
        objet = &set->m_Ellipse;
    }
    set->m_Resultat = resultat;
    if (!resultat && objet)
        for (int i = 9; i <= 16; ++i) objet->m_Param[i] = 0;
    window->m_pObjet = objet;
    window->m_Resultat = resultat;
    window->MajResume();
    window->m_Affichage = objet ? ColonnesType(*objet) : CString("???");
    if (!resultat) mMessageBox(0, "!Géométrie", "%s", "Le calcul des Moindres Carrés a échoué");
    window->m_pLines->m_bNoDelete = 0;
    remplit(*window, points);
    window->Montre(nouvelle);
    window->Rafraichit();
    return 1;
}
