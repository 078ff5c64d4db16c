/*
 * Sets the drawing limits by widening the extents on each side, X and Y apart, and writing both
 * corners back.
 */
#include "wyn/script/Limites.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/Lisp.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/styles/dialcarto.h"

int S_LIMITES()
{
    double bas[3] = {0, 0, 0}, haut[3] = {0, 0, 0};
    getvar_point(u"EXTMIN", bas);
    getvar_point(u"EXTMAX", haut);
    if (std::fabs(haut[0] - bas[0]) < 1.0) {
        getvar_point(u"VIEWCTR", bas);
        std::copy(bas, bas + 3, haut);
    }
    const double marge = dialcarto_ecran ? dialcarto_ecran->facteur * 0.08 + 0.1 : 10.0;
    // With a margin of 10, X from 100 to 300 gives mx = 100 and limits 0 to 400; X from 100 to 110
    // gives 90 to 120.
    const double mx = std::max(marge, (haut[0] - bas[0]) / 2), my = std::max(marge, (haut[1] - bas[1]) / 2);
    const double limmax[3] = {haut[0] + mx, haut[1] + my, 0}, limmin[3] = {bas[0] - mx, bas[1] - my, 0};
    setvar_point(u"LIMMAX", limmax);
    setvar_point(u"LIMMIN", limmin);
    cad::retVoid();
    return 1;
}
