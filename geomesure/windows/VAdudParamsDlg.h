// VAdudParamsDlg: the dialog "Paramètres" (template 134) that edits a set
// of computation parameters (the library's global one by default): title,
// projection (with "NOUVEAU", the Lambert editor), decimals, stop factor,
// computation kind, default RMS taken from an instrument method of the
// settings "TOPO" ([INSTRUMENTS_COORD]: RMS XY;Z, [INSTRUMENTS_TACHEO]:
// AH;AV;Di;DZ;pointing, stores L then R) or typed in (the "custom" radios),
// mean Z, tolerances and the four options.
//   Reading the controls: decimals and stop factor below 2 become 2; OK
//   makes the source level 10. The hint of the control under the mouse goes
//   into the title; F1 opens the topic "DIAL_TopoParams".
//   Threads: the user-interface thread.
#pragma once

#include <array>
#include <vector>

#include "geomesure/api.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/uitypes.h"

class VAdudParams;

class GEOMESURE_API VAdudParamsDlg : public ui::Dialog {
public:
    // params null: the library's global parameters.
    explicit VAdudParamsDlg(CWnd* parent = nullptr, VAdudParams* params = nullptr);

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    // The controls read, the source level 10, closed.
    void onOK() override;
    int OnHelpInfo();
    void OnBnClickedBNewproj();
    void OnBnClickedCoord1() { radio(true, 0); }
    void OnBnClickedCoord2() { radio(true, 1); }
    void OnBnClickedTacheo1() { radio(false, 0); }
    void OnBnClickedTacheo2() { radio(false, 1); }
    void OnCbnSelChangeCoord();
    void OnCbnSelChangeTacheo();
    // The selected methods' RMS copied into the parameters (unless custom).
    void OnUpdateCombo();
    // The hint of a control (its number, or its parent's).
    CString Aide(int id) const;
    std::string_view typeName() const override { return "VAdudParams"; }

    VAdudParams& m_Params;
    // The methods read when the dialog opens.
    std::vector<std::array<double, 2>> m_MethodesCoord;
    std::vector<std::array<double, 5>> m_MethodesTacheo;

private:
    void radio(bool coord, int perso);
    void litMethodes();
    CComboBox m_Projection;
    HWND m_DernierSurvol = 0;
};
