// Altitude attributes of blocks on two face layers (SVCDZINS).
#include "wyn/channels/Altitudes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/FormatDelta.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"

// Compares two altitudes for each selected block: the two project numbers come from a LISP list,
// each project's face layer is looked up, the user is asked for decimals, format and thresholds,
// and then the blocks' attribute records are updated one by one. The three variables hold the last
// accepted answers and serve as defaults in the next run, so cancelling halfway keeps the answers
// already given. Both face layers must exist and hold something before the first prompt appears. A
// block is handed back for writing only when one of its texts changed.
int altitudes_decimales = 2;
std::string altitudes_format = "Ep.=*100";
std::string altitudes_seuils;

namespace {

// The two project numbers after the element 50 of liproj; false without.
bool projets_liproj(int numeros[2])
{
    cad::ResBuf* l = nullptr;
    if (cad::getSym(u"liproj", &l) != cad::RTNORM || !l) {
        if (l) cad::relRb(l);
        return false;
    }
    // Once getSym has succeeded the list must be released here; the destructor does it on
    // whichever return is taken below.
    struct Libere {
        cad::ResBuf* l;
        ~Libere() { cad::relRb(l); }
    } libere{l};
    // LISP numbers can arrive as short, long or real. A real is cut toward zero, so 50.0 and 50.9
    // both read as 50.
    const auto entier = [](const cad::ResBuf* r, int& n) {
        if (r->restype == cad::RTSHORT) n = r->resval.rint;
        else if (r->restype == cad::RTLONG) n = r->resval.rlong;
        else if (r->restype == cad::RTREAL) n = static_cast<int>(r->resval.rreal);
        else return false;
        return true;
    };
    for (const cad::ResBuf* r = l; r; r = r->rbnext) {
        int v = 0;
        if (!entier(r, v) || v != 50) continue;
        // Two forms are accepted after the 50: a point whose x and y are the numbers, or two
        // separate numbers. Both 50 (3.0 4.0) and 50 3 4 give projects 3 and 4. If neither form
        // fits, the walk goes on to a later 50.
        const cad::ResBuf* a = r->rbnext;
        if (a && (a->restype == cad::RTPOINT || a->restype == cad::RT3DPOINT)) {
            numeros[0] = static_cast<int>(a->resval.rpoint[0]);
            numeros[1] = static_cast<int>(a->resval.rpoint[1]);
            return true;
        }
        const cad::ResBuf* b = a ? a->rbnext : nullptr;
        if (a && b && entier(a, numeros[0]) && entier(b, numeros[1])) return true;
    }
    return false;
}

// The project is set only together with a usable layer. A negative number, an unknown project, or
// a missing or empty layer leaves both results null, so the caller needs to test the layer alone.
Couche* faces_du_projet(int numero, Projet** projet)
{
    *projet = nullptr;
    if (numero < 0) return nullptr;
    Projet* p = prj_cherche(numero);
    auto* c = p ? reinterpret_cast<Couche*>(vc_cherche("_FACES", 'Q', p)) : nullptr;
    if (!c || vc_non_vide(c, 0) <= 0) return nullptr;
    *projet = p;
    return c;
}

// A text prompt of the host; false on cancel.
bool demande(const std::string& invite, std::string& reponse, size_t longueur)
{
    std::u16string r;
    const int rc = cad::getString(true, large(invite.c_str()), r, longueur);
    // RTNONE, a bare Enter, counts as an answer and lets the caller fall back on its remembered
    // value.
    if (rc != cad::RTNORM && rc != cad::RTNONE) return false;
    reponse = etroit(r.c_str());
    return true;
}

void altitudes()
{
    int numeros[2] = {-1, -1};
    Projet* projets[2] = {nullptr, nullptr};
    Couche* faces[2] = {nullptr, nullptr};
    if (projets_liproj(numeros))
        for (int k = 0; k < 2; ++k) faces[k] = faces_du_projet(numeros[k], &projets[k]);
    if (!faces[0] || !faces[1]) {
        sys::messageBox(0, "Projets Non initialisés ou DOVIREV non executé", "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
        return;
    }
    _print("\n Projets : %d / %d ", numeros[0], numeros[1]);
    int decimales = altitudes_decimales;
    // Cancelling leaves the remembered count as it was. A negative answer becomes 0, because C
    // treats a negative precision in %.*f as if none were given and would print six decimals.
    if (get_int_defaut(u"Nombre de décimale sur les Z ", decimales) == cad::RTCAN) return;
    if (decimales < 0) decimales = 0;
    altitudes_decimales = decimales;

    FormatDelta format;
    for (;;) {
        std::string r;
        if (!demande("\nFormat de DELTA <" + altitudes_format + "> : ", r, 200)) return;
        if (r.empty()) r = altitudes_format;
        // An answer is remembered only after delta_lit has accepted it; otherwise the question is
        // asked again.
        if (!delta_lit(r, format)) continue;
        altitudes_format = r;
        break;
    }
    // The thresholds are compared with the difference after scaling, so the defaults are built
    // from the format's factor.
    if (altitudes_seuils.empty()) altitudes_seuils = seuils_defaut(format.facteur);
    {
        std::string r;
        if (!demande("\nCouleur selon seuils ; Vide si pas de seuils : (SeuiMin=Coul1,SeuilMax=CoulMax)<" +
                         altitudes_seuils + "> : ",
                     r, 200))
            return;
        if (!r.empty()) altitudes_seuils = r;
    }
    const SeuilsDelta seuils = seuils_lit(altitudes_seuils);

    const std::vector<cad::ObjectId> ids = selection_visible("0=INSERT");
    int traites = 0, modifies = 0;
    const char* const tags[2] = {"ALT_REF", "ALT_C"};
    for (const cad::ObjectId& id : ids) {
        RecordGarde r(record_de_id(id, 1));
        if (!r || r->type != T_INSERT) continue;
        _UENT* attributs[3] = {e_attrib_cherche(r.r, tags[0]), e_attrib_cherche(r.r, tags[1]),
                               e_attrib_cherche(r.r, "DELTA")};
        // A block takes part only if it carries all three attributes.
        if (!attributs[0] || !attributs[1] || !attributs[2]) continue;
        double alti[2];
        bool change = false, sans_face = false;
        for (int k = 0; k < 2 && !sans_face; ++k) {
            _UENT* a = attributs[k];
            // A text already present wins over the faces: it is rounded for the calculation but
            // not rewritten. Emptying the attribute is how to have it computed again.
            if (a->e.texte && *a->e.texte) {
                alti[k] = arrondi(fundal::atofC(a->e.texte), decimales);
                continue;
            }
            // The point is converted for the same project whose faces are queried; the shared
            // index k keeps the two in step.
            double rel[3];
            prj_pt_relatif(rel, r->e.pts[0], projets[k]);
            const double z = maille_z_point(faces[k], rel, 0, nullptr);
            if (z == _RVIDE) {
                sans_face = true;
                break;
            }
            alti[k] = arrondi(z, decimales);
            std::string t = fundal::formatC("%.*f", decimales, alti[k]);
            e_write(a, 1, t.data());
            change = true;
        }
        // Without a face under the point there is no difference to show, so the block is neither
        // counted nor passed to e_smod.
        if (sans_face) continue;
        // Rounding before scaling drops the binary residue of the subtraction: 102.37 - 102.34 at
        // 2 decimals gives 0.03, and a factor of 100 makes it 3. A positive result means ALT_C is
        // above ALT_REF.
        const double difference = arrondi(alti[1] - alti[0], decimales) * format.facteur;
        const std::string texte = delta_ecrit(format, difference, decimales);
        _UENT* delta = attributs[2];
        if (!delta->e.texte || texte != delta->e.texte) {
            change = true;
            // The comparisons are strict: a difference equal to a threshold does not take that
            // threshold's colour.
            if (seuils.bas && difference < seuils.min) delta->e.c62 = static_cast<int16_t>(seuils.couleur_bas);
            else if (seuils.haut && difference > seuils.max) delta->e.c62 = static_cast<int16_t>(seuils.couleur_haut);
            std::string t = texte;
            e_write(delta, 1, t.data());
        }
        ++traites;
        if (change) {
            ++modifies;
            e_smod(r.r);
        }
    }
    _print("\n %d Entités traitées ; %d Modifiées  ", traites, modifies);
    ed_redraw();
}

}  // namespace

void SVCDZINS()
{
    // No exception may leave the command and reach the host, so a failure ends in a message.
    try {
        altitudes();
    } catch (...) {
        _print("\nProbleme avec SVCDZINS");
    }
}
