// CDialParamCodif: the parameters of the geocodification (dialog template
// 238, "Paramètres de la GéoCodification"), one object for the life of the
// plug-in (made at load, destroyed at unload: g_pParamCodif).
//   The record, ParamVersChaine / ChaineVersParam:
//   "WT=%s;WS=%s;WL=%s;Ec=%d;cH=%d;cT=%d;sH=%s;sT=%s;zS=%s;zP=%s;zC=%s;
//   zD=%s;tD=%d;cN=%d;cA=%d;DCI=%s;DCF=%s"; unknown keys ignored, missing
//   ones keep their values. Stored in the drawing variable
//   "VADUD_PARAM_CODIF" ("$Geomesure", "PARAM_CODIF", the record) and in
//   the chantier's "$Geomesure;PARAM_CODIF;…" line.
//   Checked values: zone names (zS, zP, zC, zD) are letters, digits, "_"
//   and "-" only, at most 29 characters, upper-cased, since they end up in
//   layer names, selection filters and file names; no value holds ";". A
//   stored record with such a value keeps that field and prints one line.
//   sH and sT that are not positive numbers are computed from the scale.
//   Numbers are written and read with ".", whatever the locale.
//   Threads: the host's main thread only.
#pragma once

#include <string>

#include "platform/ui/Dialog.h"

class CDialParamCodif : public ui::Dialog {
public:
    static constexpr int IDD = 238;
    static constexpr int kNbEchelles = 16;
    static const int kEchelles[kNbEchelles];

    CDialParamCodif();
    ~CDialParamCodif() override;

    std::string ParamVersChaine() const;
    void ChaineVersParam(const char* texte);
    // The denominator of the scale Ec (500 outside the table).
    int Echelle() const;
    // sH and sT computed from the scale when cH / cT; one that is not a
    // positive number is computed and its check turned on.
    void Calcule();
    // The number of sH and sT (0 when they do not read).
    double HauteurTexte() const;
    double Tolerance() const;
    // The zone-name rule: the upper-cased name, or "" when refused.
    static std::string ZoneValide(const std::string& nom);

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    void onOK() override;
    std::string_view typeName() const override { return "CDialParamCodif"; }

    std::string WT = "TABL0020.WAU", WS, WL;
    int Ec = 2, cH = 1, cT = 1;
    std::string sH, sT;
    std::string zS = "SEMI", zP = "POLYGO", zC = "CI", zD = "DES";
    int tD = 2, cN = 1, cA = 0;
    std::string DCI = "$C", DCF;
    // Set at the first showing of the dialog (the automatic defaults then
    // computed once).
    bool initialise = false;
};

// The plug-in's parameters object (null outside the plug-in's life).
extern CDialParamCodif* g_pParamCodif;
void codif_param_cree();
void codif_param_detruit();
// The record read from the drawing, else from the chantier.
void codif_param_charge();
// The record written to the drawing and, when a chantier is open, to it.
void codif_param_sauve();
// The automatic defaults, once (the scale of the carto parameters, sH and
// sT): the initialised flag set.
void codif_param_auto();
// What every step asks first: the dialog shown while the parameters are
// not initialised (on OK the survey window's chantier data saved). Whether
// they are.
bool codif_param_pret();
// A number with 5 decimals, "." as the separator.
std::string codif_reel(double v);
