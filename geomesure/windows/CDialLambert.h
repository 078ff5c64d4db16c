// CDialLambert: the editor of a Lambert conformal conic projection of the
// user's own (template 136): an ellipsoid chosen or completed (a with e, b
// or 1/f), the constants n, C, Xs, Ys from a tangent (phi0, K0) or secant
// (phi1, phi2) definition, a test conversion of a point between the
// chantier's projection and the new one (datum shift between the two
// ellipsoids), and the saving of both into the user's files: the ellipsoid
// in the settings "ProjectionsN" [ELLIPSOIDES] of the local store, the
// definition line in the local INI\ProjectionsN.DEF (a line of the same
// key, the name up to its ':' and at least 6 characters, is replaced; the
// file is rewritten whole or not at all).
//   Angles: radians inside, degrees shown; typed as degrees, "deg:min:sec",
//   or with a leading r (radians), d (degrees), g (grads). Lengths: metres.
//   Number display: see FormatReel.
//   Threads: the user-interface thread.
#pragma once

#include <string>

#include "geomesure/api.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/uitypes.h"

class GEOMESURE_API CDialLambert : public ui::Dialog {
public:
    explicit CDialLambert(CWnd* parent = nullptr);

    // A number as the dialog shows it: above 10000 in absolute value
    // "%.3f", else "%.13f", 0 empty; cut to 15 characters, then trailing
    // zeros dropped while longer than 8 characters and no '.' among the
    // two characters before the last.
    static std::string FormatReel(double v);
    // An angle text to radians (unit: radians per displayed unit); rewrite
    // set when the text was not a plain number of the displayed unit.
    static double LitAngle(const std::string& text, double unit, bool* rewrite = nullptr);
    // Isometric latitude and prime-vertical radius.
    static double LatitudeIsometrique(double phi, double e);
    static double GrandeNormale(double phi, double a, double e);

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    void OnCbnSelchangeCellipseList();
    void OnCbnSelendokCcurName();
    void OnCalculEllipsoide();
    void OnBnClickedBCalculTangeante();
    void OnBnClickedBCalculSequante();
    void OnBnClickedBXyTo() { convertit(true); }
    void OnBnClickedBXyFrom() { convertit(false); }
    void OnBnClickedBcalculSave();
    void OnBnClickedBSaveNetwork();
    void OnBnClickedBEditNetwork();
    std::string_view typeName() const override { return "CDialLambert"; }

    double m_Unite;  // radians per displayed unit (degrees)
    double m_Phi0 = 0, m_Phi1 = 0, m_Phi2 = 0, m_Lon0 = 0;
    double m_a = 6378137.0, m_b = 0;
    double m_dx = 0, m_dy = 0, m_dz = 0;
    CString m_Systeme;
    double m_e = 0.08181919106, m_InvF = 0;
    double m_X0 = 0, m_Y0 = 0, m_K0 = 0;
    CString m_Nom = "NOM :Nom de ma projection";
    double m_n = 0, m_C = 0, m_Xs = 0, m_Ys = 0;
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;

private:
    void completeEllipsoide();
    void convertit(bool versNouvelle);
    void ddxReel(ui::DataExchange& dx, int id, double& v);
    void ddxAngle(ui::DataExchange& dx, int id, double& v, bool reecrire);
    CComboBox m_Ellipsoides, m_Noms;
};
