// The survey as a DXF drawing, and the points' change of projection: two
// commands of the main window over its whole "Points" table and field book.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "platform/sys/bus.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/CDialProjections.h"

namespace {

bool connu(double v) { return v != _RVIDE; }

}  // namespace

void CDialGeomesure::OnExportDXF()
{
    CLinesPoints* pts = m_DialPoints.m_pLinesPoints;
    CLinesCarnet* car = m_DialCarnet.m_pLinesCarnet;
    if (!pts || pts->GetSize() == 0) return;
    const CLinePoint* premier = pts->At(0);
    double xmin = premier->m_Pt.x, xmax = premier->m_Pt.x, ymin = premier->m_Pt.y, ymax = premier->m_Pt.y;
    for (int i = 1; i < pts->GetSize(); ++i) {
        const CLinePoint* p = pts->At(static_cast<unsigned>(i));
        if ((p->m_Flags & 1) || !connu(p->m_Pt.x) || !connu(p->m_Pt.y)) continue;
        xmin = std::min(xmin, p->m_Pt.x);
        xmax = std::max(xmax, p->m_Pt.x);
        ymin = std::min(ymin, p->m_Pt.y);
        ymax = std::max(ymax, p->m_Pt.y);
    }
    CFichierDxf dxf(fundal::formatC("C:\\TEMP\\Topo_%04x", static_cast<unsigned>(sys::getCurrentThreadId())).c_str(), 1);
    dxf.DefinitVue(xmin, xmax, ymin, ymax);
    dxf.AjouteCalque("POLYGO", 10);
    dxf.AjouteCalque("POLYGO_", 21);
    dxf.AjouteCalque("VISEES", 91);
    dxf.AjouteCalque("VISEES_", 71);
    dxf.AjouteCalque("PTS_VISES", 7);
    dxf.AjouteCalque("STATIONS", 7);
    dxf.AjouteCalque("ELLIPSES", -7);
    dxf.CalculeTailles(pts);
    // The names of the valid station lines: what CLinePoint::IsStation over
    // the whole book answers, without a pass over the book per point.
    std::unordered_set<std::string> stations;
    for (int i = 0; car && i < car->GetSize(); ++i)
        if (const CLineCarnet* l = car->At(static_cast<unsigned>(i)); !(l->m_Flags & 1) && l->m_Type[0] == 'S')
            stations.insert(l->m_Nom);
    auto estStation = [&](const CLinePoint* p) { return stations.count(p->m_Nom) != 0; };
    for (int i = 0; i < pts->GetSize(); ++i) {
        CLinePoint* p = pts->At(static_cast<unsigned>(i));
        if (!p || (p->m_Flags & 1) || !connu(p->m_Pt.x) || !connu(p->m_Pt.y)) continue;
        dxf.m_CalqueInsert = estStation(p) ? "STATIONS" : "PTS_VISES";
        dxf.AjouteInsert(p->m_Pt.x, p->m_Pt.y, p->m_Pt.z, p->m_Nom, p->m_Pt.z);
        if (connu(p->m_Ellipse.x)) {
            dxf.m_Calque = "ELLIPSES";
            dxf.AjouteRectangle(p->m_Pt.x, p->m_Pt.y, p->m_Pt.z, p->m_Ellipse.x, p->m_Ellipse.y, p->m_Ellipse.z);
        }
    }
    if (car) {
        CDataStation st(pts);
        st.TypesXY = "FCA";
        st.TypesZ = "FCA";
        st.Init(3);
        bool stationUtile = false;
        for (int i = 0; i < car->GetSize(); ++i) {
            CLineCarnet* l = car->At(static_cast<unsigned>(i));
            if (!l || (l->m_Flags & 1)) continue;
            if (l->m_Type[0] == 'S') {
                st.ReadLine(l, 3);
                stationUtile = st.pPtSt && connu(st.pPtSt->m_Pt.x) && connu(st.pPtSt->m_Pt.y);
                continue;
            }
            if (l->m_Type[0] != 'V' || !stationUtile) continue;
            if (st.ReadLine(l, 3) <= 0 || !st.pPtVi) continue;
            const CPoint3d t = st.pPtVi->m_Pt;
            const CPoint3d s = st.pPtSt->m_Pt;
            if (!connu(t.x) || !connu(s.x)) continue;
            const double zS = connu(s.z) ? s.z : connu(st.Z0) ? st.Z0 : 0;
            const double zT = connu(t.z) ? t.z : 0;
            const bool versStation = estStation(st.pPtVi);
            dxf.m_Calque = versStation ? "POLYGO" : "VISEES";
            dxf.m_CalqueInsert = versStation ? "STATIONS" : "PTS_VISES";
            dxf.AjouteVisee(s.x, s.y, zS != 0 ? zS : zT, t.x, t.y, zT != 0 ? zT : zS);
            if (zT == 0) {
                dxf.AjouteInsert(t.x, t.y, 0, l->m_Nom, 0);
                dxf.m_Calque = versStation ? "POLYGO_" : "VISEES_";
                dxf.AjouteLigne(t.x, t.y, zS, t.x, t.y, 0, 256);
            } else if (zS == 0) {
                dxf.m_Calque = "VISEES_";
                dxf.AjouteLigne(s.x, s.y, 0, s.x, s.y, zT, 256);
            }
        }
    }
    if (!dxf.Ecrire()) return;
    mMessageBox(0, "", "Fichier DXF créé :'%s'\nOuvre ce fichier avec le programme par défaut", dxf.m_Chemin.c_str());
    dxf.Ouvrir();
}

void CDialGeomesure::OnFuncChangeProjection()
{
    CDialProjections d(this);
    d.m_ProjOrigine = g_VAdudParams.m_Projection;
    d.m_TitreDial = "Transformer Points Courants";
    if (d.Choose(3) != 1) return;
    CLinesPoints* pts = m_DialPoints.m_pLinesPoints;
    if (!pts) return;
    g_VAdudParams.m_Projection = d.m_ProjFinale;
    int n = 0;
    for (int i = 0; i < pts->GetSize(); ++i) {
        CLinePoint* p = pts->At(static_cast<unsigned>(i));
        CString ok, nom;
        if (p->GetValue(CODE("OK"), ok) <= 0 || ok.empty() || ok[0] == '0') continue;
        if (p->GetValue(CODE("No"), nom) <= 0 || nom.empty()) continue;
        int change = 0;
        if (connu(p->m_Pt.x) && connu(p->m_Pt.y)) {
            double xyz[3] = {p->m_Pt.x, p->m_Pt.y, p->m_Pt.z};
            change = d.Transform(xyz, xyz) ? 1 : 0;
            if (change) {
                p->m_Pt.x = xyz[0];
                p->m_Pt.y = xyz[1];
                if (connu(p->m_Pt.z)) p->m_Pt.z = xyz[2];
                p->SetModified(1);
            }
        }
        double ref[3] = {_RVIDE, _RVIDE, 0};
        if (p->GetReal(CODE("10"), ref[0]) && p->GetReal(CODE("11"), ref[1])) {
            const bool avecZ = p->GetReal(CODE("12"), ref[2]) != 0;
            if (!avecZ) ref[2] = 0;
            if (d.Transform(ref, ref)) {
                change |= 1;
                const int codes[3] = {CODE("10"), CODE("11"), CODE("12")};
                for (int k = 0; k < (avecZ ? 3 : 2); ++k)
                    p->SetValue(codes[k], connu(ref[k]) ? g_VAdudParams.FormatXYZ(ref[k]) : "");
            }
        }
        if (change) ++n;
    }
    if (n > 0) {
        mMessageBox(0, "Changement de projection", "%d Points transformés", n);
        UpdateDialog(1);
    }
}
