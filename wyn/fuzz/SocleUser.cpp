// Stand-ins for the interpreter's fuzz target: what its commands call of
// the drawing, the vector base's contours, the host's LISP, BASIC and
// prompts, reduced to answers that create nothing.
#include <cstring>
#include <string>

#include "platform/cad/Lisp.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Commands.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Pose.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/Basic.h"
#include "wyn/script/Cadre.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Integration.h"

// --- The export context; the cadastre is its own, without a database
// (SocleCadastre.cpp).
CParamsExport::~CParamsExport() { delete parc; }
cad::Database* CParamsExport::cible(int, const char*) { return nullptr; }
int CParamsExport::TraiteEntite(_UENT*, cad::Database*, int) { return 1; }
int CParamsExport::EcritEntite(_UENT*, cad::Database*, int, const char*) { return 0; }
int CParamsExport::Integre(cad::Database*) { return 0; }
int CParamsExport::ChargeWau() { return 0; }
int CParamsExport::OuvreSortie(const char*) { return 0; }
int CParamsExport::FermeSortie(cad::Database*, const char*, int) { return 0; }
int CParamsExport::TraiteBase(cad::Database*, cad::Database*) { return 0; }
double user_facteur_carto(const CParamsExport*) { return 0.1; }

// --- BASIC: every call refused before it gets here; the key left blank.
int b2c_rec_cle(const void*, void* cle)
{
    std::memcpy(cle, "    \0\0\0\0", 8);
    return 0;
}
bool b2c_fonc_risque(const char*) { return true; }
int c_wynfunc(const char*, int*, const void*, int, void*, int) { return 8; }

// --- LISP and prompts: no symbol set, no function, the pause cancelled.
namespace cad {
int putSym(std::u16string_view, const ResBuf*) { return RTERROR; }
int invoke(const ResBuf*, ResBuf** r)
{
    if (r) *r = nullptr;
    return RTERROR;
}
int getString(bool, std::u16string_view, std::u16string&, size_t) { return RTCAN; }
int runCommandText(std::u16string_view) { return RTERROR; }
}  // namespace cad

// --- Drawing styles and record operations: nothing applied.
const char* e_nom_style(const _UENT*, int* genre)
{
    if (genre) *genre = 0;
    return nullptr;
}
CWauElement* e_wau_applique(_UENT*, const wau_jeu*, int, CWauElement*) { return nullptr; }
int e_arrondi(_UENT*, int, int, int) { return 0; }
int e_invsens(_UENT*) { return 0; }
double ent_poly_surface(_UENT*, double* perimetre, double, int)
{
    if (perimetre) *perimetre = 10;
    return 1;
}
int ent_poly_inverse(_UENT*) { return 0; }
_UENT* ent_coupe(_UENT*, double, const double*, int) { return nullptr; }
// Along the x axis, so that a walk goes on to its caps.
int ent_point_a_distance(_UENT*, double d, double, double p[3], double* g)
{
    p[0] = d;
    p[1] = p[2] = 0;
    if (g) *g = 0;
    return 1;
}
int poly_decale(_UENT** r, _UENT*, const double*, double, double, int, int)
{
    if (r) *r = nullptr;
    return 0;
}

// --- Contours and the point base: none.
Vecteur* vc_ptcopy(int, const double*, const char*) { return nullptr; }
void* vc_point(void*, const int32_t*, const char*, int, double, double, int* n, liste_codee*)
{
    if (n) *n = 0;
    return nullptr;
}
int vc_pinclus(void*, const int32_t*) { return 0; }
int vc_pose(void*, _UENT*, int, double, double) { return -1; }
Couche* vc_contour_cree(_UENT*, int, Projet*) { return nullptr; }
_UENT* vc_contour(Couche*, const int32_t*, int) { return nullptr; }
