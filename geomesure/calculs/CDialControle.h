// CDialControle: the options of the data checks ("Contrôles"): which
// checks run and the comparison tolerances (angles in mgon, distances and
// height differences in mm). One object lives from its first use to the
// unloading of the library, so the choices stay between runs.
//   The window itself (its check boxes 1109-1118 and edits 1056-1059)
//   comes with the windows; until then a showing takes its default
//   button, OK, as batch runs do, after the data exchange.
//   Threads: one thread.
#pragma once

#include "geomesure/api.h"

namespace ui {
class Window;
}
using CWnd = ui::Window;  // the widget library's window

class GEOMESURE_API CDialControle {
public:
    // Defaults; the angle tolerances from the project's RMS (grads x 1000).
    explicit CDialControle(CWnd* parent = nullptr);
    virtual ~CDialControle() = default;

    // 1 (OK) or 2 (cancelled).
    virtual int DoModal();
    // Reading back: a tolerance of 0 or less becomes 1e-5.
    void DoDataExchange();
    void OnBnClickedAng(int coche);
    void OnBnClickedSeg(int coche);
    // Whether the two angle (distance) edits can be typed into.
    bool AnglesEditables() const { return bAngles != 0; }
    bool SegmentsEditables() const { return bSegments != 0; }

    int bAngles = 1;
    int bSegments = 1;
    int bParite = 1;
    int bSelfSt = 1;
    int bHpVide = 0;
    int bPtsCar = 1;
    int bPtsFixes = 1;
    double TolAH;
    double TolAV;
    double TolDist = 5.0;
    double TolDZ = 5.0;
    int bCompAH = 1, bCompAV = 1, bCompDist = 1, bCompDZ = 1;
};
