// CDialControle: the options window of the data checks ("Contrôles",
// template 160): which checks run and the comparison tolerances (angles
// in mgon, distances and height differences in mm). One object lives from
// its first use to the unloading of the library, so the choices stay
// between runs.
//   Shown, the angle edits (1058, 1059) can be typed into only while
//   "Comparaison des mesures d'angle redondantes" (1109) is ticked, the
//   distance edits (1056, 1057) only while 1110 is. Tolerances show with
//   "%.1f"; read back, one of 0 or less becomes 1e-5.
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/api.h"
#include "widgal/widgets/uitypes.h"

// The choices of the checks.
struct GEOMESURE_API OptionsControle {
    // Defaults; the angle tolerances from the project's RMS (grads x 1000).
    OptionsControle();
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

class GEOMESURE_API CDialControle : public ui::Dialog, public OptionsControle {
public:
    explicit CDialControle(CWnd* parent = nullptr);

    // Shows the window modally: 1 (OK) or 2 (cancelled).
    virtual int DoModal();
    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void OnBnClickedAng();
    void OnBnClickedSeg();
    void OnBnClickedValider() { onOK(); }
    void OnBnClickedAnnuler() { onCancel(); }
    // Whether the two angle (distance) edits can be typed into.
    bool AnglesEditables() const { return bAngles != 0; }
    bool SegmentsEditables() const { return bSegments != 0; }
    std::string_view typeName() const override { return "CDialControle"; }

private:
    void editables();
};
