/*
 * Holds field book lines and serves the residuals of one sight at a time from a kept CDataStation.
 * GetCurEcarts compares line addresses with those the station object read last and reads again
 * only what differs. OublieEcarts drops these addresses, and InitLastCalcul resets the marks on
 * lines and points before a new computation.
 */
#include "geomesure/tables/CLinesCarnet.h"

#include "geomesure/calculs/CDataStation.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CCodeArray.h"
#include "geomesure/tables/CLinesPoints.h"

CLinesCarnet::CLinesCarnet(CWnd* owner)
{
    m_pOwner = owner;
    m_Separ = ';';
}

CLinesCarnet::~CLinesCarnet() { delete m_pEcarts; }

CLineBuf* CLinesCarnet::NewLineBuf(int size) { return new CLineCarnet(this, size); }

CLineCarnet* CLinesCarnet::At(unsigned int index) const
{
    return static_cast<CLineCarnet*>(LigneAt(static_cast<int>(index)));
}

int CLinesCarnet::AddListCodes(CCodeArray& codes)
{
    CLinesBuf::AddListCodes(codes);
    for (const char* c : {"02", "05", "_G", "mG", "mH", "mV", "mD"})
        if (codes.Find(c) < 0) codes.Add(CCodeArray::CodeDe(c));
    return codes.GetSize();
}

CLinesPoints* CLinesCarnet::GetLinesPoints() { return m_fnLinesPoints ? m_fnLinesPoints() : nullptr; }

void CLinesCarnet::OublieEcarts()
{
    // Lines are recognised by address alone, so a line whose content changed, or a new one at a
    // freed address, would pass for already read unless both pointers are cleared.
    if (m_pEcarts) m_pEcarts->pLigneSt = m_pEcarts->pLigneVi = nullptr;
}

CDataStation* CLinesCarnet::GetCurEcarts(CLineCarnet* line)
{
    CLinesPoints* points = GetLinesPoints();
    if (!points || !line) return nullptr;
    // The station object is bound to the points table it was built with, so another table needs a
    // new one.
    if (m_pEcarts && m_pEcarts->pPoints != points) {
        delete m_pEcarts;
        m_pEcarts = nullptr;
    }
    if (!m_pEcarts) m_pEcarts = new CDataStation(points);
    CDataStation& st = *m_pEcarts;
    if (st.pLigneVi != line) {
        CLineCarnet* station = line->m_Type[0] == 'V' ? line->GetStation() : nullptr;
        // Cleared before the checks below, so that leaving early for a line without station does
        // not keep the former sight as the current one.
        st.pLigneVi = nullptr;
        if (!station) return nullptr;
        if (st.pLigneSt != station) {
            st.pLigneSt = nullptr;
            if (!st.ReadLine(station, 3)) return nullptr;
        }
        if (!st.ReadLine(line, 3)) return nullptr;
        st.UpdateEcarts(nullptr, nullptr);
    }
    return st.FlagsEcarts ? &st : nullptr;
}

void CLinesCarnet::InitLastCalcul(CLinesPoints* points)
{
    // Points are cleared before the lines are walked, because the second loop puts flag 8 back on
    // station points. Flags 13 (1, 4 and 8) become 1 here. Find is called without a position and
    // so answers null for a devalidated point, which gets no mark.
    for (int i = 0; points && i < points->GetSize(); ++i) points->At(static_cast<unsigned>(i))->m_Flags &= 3;
    for (int i = GetSize() - 1; i >= 0; --i) {
        CLineCarnet* l = At(static_cast<unsigned>(i));
        l->m_Flags &= 3;
        if (points && l->m_Type[0] == 'S')
            if (CLinePoint* p = points->Find(l->m_Nom)) p->m_Flags |= 8;
    }
    g_VAdudParams.m_NbHorsTolerance = 0;
}
