// CDialProjections: the choice of an origin and a final projection, of the
// altitude system of each side (altitude grids) and of a height constant
// (template 239), then the conversion of any number of points with that
// choice (Transform). m_Mode says which side the user may change: 1 the
// origin, 2 the final side.
//   Altitude systems: " " (none), "$Hauteur Ellipsoide", then the grids of
//   the settings "projections" [ALTITUDES] as key=file; a grid that cannot
//   be found or loaded leaves its side without altitude change and adds a
//   line to m_Erreurs.
//   The projections and grids pointed to belong to the base library's lists.
#pragma once

#include "fundal/geodesy/AltiConvert.h"
#include "fundal/geodesy/CtesProj.h"
#include "widgal/api.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CDialProjections : public ui::Dialog {
public:
    explicit CDialProjections(CWnd* parent = nullptr);
    ~CDialProjections() override;

    virtual std::intptr_t Choose(int mode);
    virtual int Transform(const double* in, double* out);

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onOK() override {}  // Enter alone does not close: button 1074 confirms
    void OnBnClickedApply();
    void OnBnClickedBPathFrom();
    void OnBnClickedBPathTo();
    void OnBnClickedBPath(int control);
    std::string_view typeName() const override { return "CDialProjections"; }

    CString m_TexteOK;
    CString m_TitreDial;
    CString m_ProjOrigine;
    CString m_ProjFinale;
    CtesProj* m_pProjOrigine = nullptr;
    CtesProj* m_pProjFinale = nullptr;
    int m_Mode = 3;
    double m_Geo[3] = {0, 0, 0};
    CString m_AltiOrigine;
    CString m_AltiFinale;
    AltiConvert* m_pAltiOrigine = nullptr;
    AltiConvert* m_pAltiFinale = nullptr;
    double m_DeltaZ = 0;
    CString m_Erreurs;  // one line per grid that could not be used

protected:
    AltiConvert* Grille(const CString& text);

    CComboBox m_ComboOrigine, m_ComboFinale, m_ComboAltiOrigine, m_ComboAltiFinale;
};
