#include "geomesure/calculs/CDialControle.h"

#include "geomesure/params/VAdudParams.h"

CDialControle::CDialControle(CWnd*)
    : TolAH(g_VAdudParams.m_EmqAH * 1000), TolAV(g_VAdudParams.m_EmqAV * 1000)
{
}

int CDialControle::DoModal()
{
    DoDataExchange();
    return 1;
}

void CDialControle::DoDataExchange()
{
    for (double* t : {&TolAH, &TolAV, &TolDist, &TolDZ})
        if (!(*t > 0)) *t = 1e-5;
}

void CDialControle::OnBnClickedAng(int coche) { bAngles = coche; }
void CDialControle::OnBnClickedSeg(int coche) { bSegments = coche; }
