// CDialWhatToDraw: the small modal choice of what to draw before affairs
// are drawn in the CAD host or a web map: parcel centroids (0x1), chantier
// boxes of chantiers without outlines (0x2), outlines attached to the
// chantier (0x4). The choice validated last is remembered for the process
// (7 at the library's load).
// Threads: the user-interface thread.
#pragma once

#include "tavikgen/api.h"
#include "widgal/widgets/uitypes.h"

constexpr int IDD_WHATTODRAW = 154;
constexpr int IDC_WTD_CENTROS = 1132, IDC_WTD_RECTANGLES = 1134, IDC_WTD_CONTOURS = 1133;

class TAVIKGEN_API CDialWhatToDraw : public CDialog {
public:
    explicit CDialWhatToDraw(CWnd* parent = nullptr);
    bool onInitDialog() override;
    void onOK() override;
    std::string_view typeName() const override { return "CDialWhatToDraw"; }
    int m_WhatToDraw;
    // The remembered choice.
    static int s_Memoire;
};
