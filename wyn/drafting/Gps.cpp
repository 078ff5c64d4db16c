/*
 * Uses a GPS receiver to zoom to the current position, to set the offset between measured and
 * drawing coordinates, and to return a point to Lisp. All commands work on the first receiver of
 * the VAdudGps list and initialise it when there is none. The offset is stored in the receiver,
 * while the measuring time stays in temps_mesure between calls.
 */
#include "wyn/drafting/Gps.h"

#include <cstdio>
#include <string>

#include "fundal/strings/NumText.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/gps/VAdudGps.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "wyn/drafting/Vues.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

// In milliseconds; 0 means not asked yet, and SGPSOFFSET then starts from the receiver's
// m_TempsCourt.
int temps_mesure = 0;

VAdudGps* recepteur() { return VAdudGps::m_pFirstVAdudGps; }

void rappels_dessin() { g_pVAdudAcad = vadud_acad_dessin(); }

// A receiver, the unconfigured one with its dialog when none is set up.
VAdudGps* recepteur_ou_parametres(bool& parametres)
{
    // parametres tells the caller that the dialog was just shown; S_POINTGPS then returns nil
    // instead of measuring.
    parametres = false;
    if (!recepteur()) VAdudGps::Init(0);
    if (!recepteur()) {
        VAdudGps::Init(1);
        VAdudGps::ShowParam();
        rappels_dessin();
        parametres = true;
    }
    return recepteur();
}

}  // namespace

void SGPSPARAM()
{
    if (!recepteur()) VAdudGps::Init(1);
    VAdudGps::ShowParam();
    rappels_dessin();
}

void SGPSZOOM()
{
    if (!recepteur()) VAdudGps::Init(0);
    VAdudGps* g = recepteur();
    if (!g) return;
    if (g->read(2000, 1) > 0) {
        const double p[3] = {g->m_Point.x, g->m_Point.y, g->m_Point.z};
        ut_zoom_point(p, nullptr, 0);
    }
}

void SGPSOFFSET()
{
    bool parametres = false;
    VAdudGps* g = recepteur_ou_parametres(parametres);
    if (!g) return;
    if (temps_mesure == 0) temps_mesure = g->m_TempsCourt;
    int temps = temps_mesure;
    const std::string invite = fundal::formatC("Temp de prise de mesure (en 1/1000 de seconde) : <%d> ", temps);
    const int r = cad::getInt(sys::toUtf16(invite), temps);
    if (r == cad::RTCAN) return;
    // Enter keeps the last time; only a cancel ends the command.
    if (r != cad::RTNORM) temps = temps_mesure;
    temps_mesure = temps;
    const CPoint3d ancien = g->m_Offset;
    // Cleared so that the reading comes without the old offset. The old one is put back if the
    // reading fails or no point is given.
    g->m_Offset = CPoint3d(0, 0, 0);
    if (g->read(temps, 0) > 0 && g->m_Point.x != 0) {
        const double base[3] = {g->m_Point.x, g->m_Point.y, g->m_Point.z};
        double topo[3] = {0, 0, 0};
        if (get_point_base(base, u"Point Topo Correspondant :", topo) != cad::RTNORM) {
            g->m_Offset = ancien;
            return;
        }
        // Measured X 100.0 and picked X 100.5 give an offset of 0.5.
        g->m_Offset = CPoint3d(topo[0] - base[0], topo[1] - base[1], topo[2] - base[2]);
    } else {
        g->m_Offset = ancien;
    }
    double dz = g->m_Offset.z;
    const std::string z = fundal::formatC("\nNouvel Offset en Z : <%.3f> ", dz);
    if (cad::getReal(sys::toUtf16(z), dz) == cad::RTNORM) g->m_Offset.z = dz;
    _print("\nNouvel Offset = %.3f,%.3f,%.3f", g->m_Offset.x, g->m_Offset.y, g->m_Offset.z);
}

int S_POINTGPS()
{
    bool parametres = false;
    VAdudGps* g = recepteur_ou_parametres(parametres);
    if (!g || parametres) return cad::retNil();
    const arg_valeur a = arg_lu();
    int temps = 0;
    // An integer is taken as milliseconds, a real as seconds: 1.5 becomes 1500.
    if (a.court()) temps = a.s();
    else if (a.reel()) temps = static_cast<int>(a.r() * 1000);
    else return cad::retNil();
    if (temps == 0 || g->read(temps, 0) <= 0) return cad::retNil();
    _print("\nNbre mesure=%d Nbre sat = %d ; HDOP = %.2f", g->m_NbMesures, g->m_NbSat, g->m_Rereriion);
    return cad::retPoint({g->m_Point.x, g->m_Point.y, g->m_Point.z});
}
