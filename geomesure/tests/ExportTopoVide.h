// The shared ASCII formats put back as the library loads them.
#pragma once

#include "geomesure/formats/CDialExportTopo.h"

inline void videExportTopo()
{
    g_DialExportTopo.m_Flags = 0;
    g_DialExportTopo.m_pOwner = nullptr;
    g_DialExportTopo.m_ExportPoint.clear();
    g_DialExportTopo.m_ExportStation.clear();
    g_DialExportTopo.m_ExportVisee.clear();
    g_DialExportTopo.m_ImportPoint.clear();
}
