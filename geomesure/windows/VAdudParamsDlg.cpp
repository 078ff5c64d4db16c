/*
 * Shows a set of computation parameters, lets the user change them and stores them back. The
 * parameters are held by reference, so a read of the controls changes the caller's object at once,
 * not just on OK. doDataExchange carries the values both ways. The radio and method handlers read
 * the controls, then write them back, and that write is where OnUpdateCombo puts the selected
 * method's RMS into the fields.
 */
#include "geomesure/windows/VAdudParamsDlg.h"

#include <cstdlib>
#include <string>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/commun/reglages.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/windows/CDialLambert.h"
#include "geomesure/windows/Ressources.h"
#include "platform/ui/Controls.h"
#include "widgal/chantier/Cchantier.h"

using geomesure::ChampsTexte;

namespace {

constexpr int kDecimales[] = {IDC_P_DECXYZ, IDC_P_DECANGLE, IDC_P_DECDIST};

// Reads the combo's text, not its selection, so a typed value outside the list is accepted: 12
// stays 12. Writing selects the matching item, or puts the number in as text when the list lacks
// it.
void ddxEntierCombo(ui::DataExchange& dx, int id, int& valeur, ui::Dialog& d)
{
    if (dx.saving()) {
        valeur = std::atoi(ui::Window(d.item(id)).text().c_str());
        // atoi gives 0 for text that is no number, so an empty or unreadable entry also ends as 2,
        // without failing the exchange.
        if (valeur < 2) valeur = 2;
    } else {
        const ui::ComboBox c(d.item(id));
        const std::string t = std::to_string(valeur);
        const int i = c.findStringExact(-1, t);
        if (i >= 0) c.setCurSel(i);
        else c.setText(t);
    }
}

}  // namespace

VAdudParamsDlg::VAdudParamsDlg(CWnd* parent, VAdudParams* params)
    : Dialog(geomesureTemplate(IDD_PARAMS), parent ? parent->hwnd() : 0),
      m_Params(params ? *params : g_VAdudParams)
{
    handleCommand(IDC_P_NOUVEAU, ui::BN_CLICKED, [this] { OnBnClickedBNewproj(); });
    handleCommand(IDC_P_COORD1, ui::BN_CLICKED, [this] { OnBnClickedCoord1(); });
    handleCommand(IDC_P_COORD2, ui::BN_CLICKED, [this] { OnBnClickedCoord2(); });
    handleCommand(IDC_P_TACHEO1, ui::BN_CLICKED, [this] { OnBnClickedTacheo1(); });
    handleCommand(IDC_P_TACHEO2, ui::BN_CLICKED, [this] { OnBnClickedTacheo2(); });
    handleCommand(IDC_P_METH_COORD, ui::CBN_SELCHANGE, [this] { OnCbnSelChangeCoord(); });
    handleCommand(IDC_P_METH_TACHEO, ui::CBN_SELCHANGE, [this] { OnCbnSelChangeTacheo(); });
}

// Item i of a combo must be row i of its table, because OnUpdateCombo uses the combo's index on
// the table. A combo that sorted its items would attach the wrong RMS to a name.
void VAdudParamsDlg::litMethodes()
{
    m_MethodesCoord.clear();
    m_MethodesTacheo.clear();
    const ui::ComboBox coord(item(IDC_P_METH_COORD)), tacheo(item(IDC_P_METH_TACHEO));
    coord.resetContent();
    tacheo.resetContent();
    for (const std::string& cle : geomesure::clesSection("TOPO", "INSTRUMENTS_COORD")) {
        std::array<double, 2> m{};
        ChampsTexte champs(geomesure::valeurReglage("TOPO", "INSTRUMENTS_COORD", cle.c_str()), ';');
        // The fields come in the order OnUpdateCombo reads them: a setting of 0.02;0.03 gives RMS
        // XY 0.02 and RMS Z 0.03.
        for (double& v : m) champs.reel(v);
        m_MethodesCoord.push_back(m);
        coord.addString(cle);
    }
    for (const std::string& cle : geomesure::clesSection("TOPO", "INSTRUMENTS_TACHEO")) {
        std::array<double, 5> m{};
        ChampsTexte champs(geomesure::valeurReglage("TOPO", "INSTRUMENTS_TACHEO", cle.c_str()), ';');
        for (double& v : m) champs.reel(v);
        m_MethodesTacheo.push_back(m);
        tacheo.addString(cle);
    }
}

// The lists are filled before the base class is called, so that an exchange started there finds
// items to select.
bool VAdudParamsDlg::onInitDialog()
{
    ui::DataExchange attache(*this, false);
    ui::ddxControl(attache, IDC_P_PROJECTION, m_Projection);
    Cchantier::UpdateComboProjection("*", &m_Projection);
    for (int id : kDecimales) {
        const ui::ComboBox c(item(id));
        c.resetContent();
        for (int n = 2; n <= 8; ++n) c.addString(std::to_string(n));
    }
    litMethodes();
    return Dialog::onInitDialog();
}

void VAdudParamsDlg::OnUpdateCombo()
{
    VAdudParams& p = m_Params;
    // An index of -1 (nothing selected) or one past the table, say 5 with three methods, leaves
    // the RMS as they are.
    if (!p.m_EmqCoordPerso && p.m_iMethodeCoord >= 0 &&
        p.m_iMethodeCoord < static_cast<int>(m_MethodesCoord.size())) {
        p.m_EmqXY = m_MethodesCoord[p.m_iMethodeCoord][0];
        p.m_EmqZ = m_MethodesCoord[p.m_iMethodeCoord][1];
    }
    if (!p.m_EmqTacheoPerso && p.m_iMethodeTacheo >= 0 &&
        p.m_iMethodeTacheo < static_cast<int>(m_MethodesTacheo.size())) {
        const auto& m = m_MethodesTacheo[p.m_iMethodeTacheo];
        p.m_EmqAH = m[0];
        p.m_EmqAV = m[1];
        p.m_EmqDi = m[2];
        p.m_EmqDZ = m[3];
        p.m_EmqPointe = m[4];
    }
}

void VAdudParamsDlg::doDataExchange(ui::DataExchange& dx)
{
    VAdudParams& p = m_Params;
    if (!dx.saving()) OnUpdateCombo();
    ui::ddxText(dx, IDC_P_TITRE, p.m_Titre);
    // A projection the list does not hold stays as it was.
    if (dx.saving()) {
        if (const int i = m_Projection.GetCurSel(); i >= 0) m_Projection.GetLBText(i, p.m_Projection);
    } else if (m_Projection.hwnd()) {
        // SelectString accepts an item that merely begins with the text, so the exact name is
        // tried first.
        const int i = m_Projection.FindStringExact(-1, p.m_Projection.c_str());
        if (i >= 0) m_Projection.SetCurSel(i);
        else m_Projection.SelectString(-1, p.m_Projection.c_str());
    }
    ddxEntierCombo(dx, IDC_P_DECXYZ, p.m_NbDecXYZ, *this);
    ddxEntierCombo(dx, IDC_P_DECDIST, p.m_NbDecDist, *this);
    ddxEntierCombo(dx, IDC_P_DECANGLE, p.m_NbDecAngle, *this);
    ddxEntierCombo(dx, IDC_P_ARRET, p.m_FacteurArret, *this);
    ui::ddxCBIndex(dx, IDC_P_TYPECALCUL, p.m_TypeCalcul);
    // Follows the consecutive numbers from IDC_P_EMQXY: 0 and 1 belong to the coordinate method, 2
    // to 5 to the tacheometer method. The read-only loops below rely on the same split.
    double* emq[] = {&p.m_EmqXY, &p.m_EmqZ, &p.m_EmqAH, &p.m_EmqAV, &p.m_EmqDi, &p.m_EmqDZ};
    for (int i = 0; i < 6; ++i) ui::ddxText(dx, IDC_P_EMQXY + i, *emq[i]);
    ui::ddxText(dx, IDC_P_EMQPOINTE, p.m_EmqPointe);
    ui::ddxText(dx, IDC_P_ZMOYEN, p.m_ZMoyen);
    ui::ddxText(dx, IDC_P_TOLXY, p.m_TolXY);
    ui::ddxText(dx, IDC_P_TOLZ, p.m_TolZ);
    ui::ddxCheck(dx, IDC_P_DZXYAV, p.m_DZparXYAV);
    ui::ddxCheck(dx, IDC_P_REPETEES, p.m_DevaliderRepetees);
    ui::ddxCheck(dx, IDC_P_G0, p.m_SupprimerG0);
    ui::ddxCheck(dx, IDC_P_CONTROLE, p.m_ConvertirControle);
    ui::ddxCBIndex(dx, IDC_P_METH_COORD, p.m_iMethodeCoord);
    ui::ddxCBIndex(dx, IDC_P_METH_TACHEO, p.m_iMethodeTacheo);
    // After a failed read the method names and the custom flags keep their former values.
    if (dx.failed()) return;
    if (dx.saving()) {
        p.m_NomMethodeCoord = ui::Window(item(IDC_P_METH_COORD)).text();
        p.m_NomMethodeTacheo = ui::Window(item(IDC_P_METH_TACHEO)).text();
        p.m_EmqCoordPerso = isButtonChecked(IDC_P_COORD2) ? 1 : 0;
        p.m_EmqTacheoPerso = isButtonChecked(IDC_P_TACHEO2) ? 1 : 0;
        return;
    }
    checkRadioButton(IDC_P_COORD1, IDC_P_COORD2, p.m_EmqCoordPerso ? IDC_P_COORD2 : IDC_P_COORD1);
    checkRadioButton(IDC_P_TACHEO1, IDC_P_TACHEO2, p.m_EmqTacheoPerso ? IDC_P_TACHEO2 : IDC_P_TACHEO1);
    ui::Window(item(IDC_P_METH_COORD)).enable(!p.m_EmqCoordPerso);
    ui::Window(item(IDC_P_METH_TACHEO)).enable(!p.m_EmqTacheoPerso);
    // Fields ruled by a method are read-only, yet a read still takes their text, which is the
    // method's RMS written before.
    for (int i = 0; i < 2; ++i) ui::Edit(item(IDC_P_EMQXY + i)).setReadOnly(!p.m_EmqCoordPerso);
    for (int i = 2; i < 6; ++i) ui::Edit(item(IDC_P_EMQXY + i)).setReadOnly(!p.m_EmqTacheoPerso);
    ui::Edit(item(IDC_P_EMQPOINTE)).setReadOnly(!p.m_EmqTacheoPerso);
}

void VAdudParamsDlg::onOK()
{
    if (!updateData(true)) return;
    m_Params.m_NiveauSource = 10;  // confirmed by the user
    endDialog(ui::IDOK);
}

// Reads first so that pending edits survive, then sets the flag, then writes. Going back to the
// method (perso 0) replaces typed RMS with the method's; perso 1 keeps the values and opens the
// fields for typing.
void VAdudParamsDlg::radio(bool coord, int perso)
{
    if (!updateData(true)) return;
    (coord ? m_Params.m_EmqCoordPerso : m_Params.m_EmqTacheoPerso) = static_cast<unsigned char>(perso);
    updateData(false);
}

// The read stores the new index, and the write then copies that method's RMS and shows them; a
// failed read leaves the fields alone.
void VAdudParamsDlg::OnCbnSelChangeCoord()
{
    if (updateData(true)) updateData(false);
}

void VAdudParamsDlg::OnCbnSelChangeTacheo()
{
    if (updateData(true)) updateData(false);
}

// The projections are loaded again before the combo is refilled, whatever the editor returned, so
// that the list reflects what it may have changed.
void VAdudParamsDlg::OnBnClickedBNewproj()
{
    updateData(true);
    CDialLambert lambert(this);
    lambert.doModal();
    CtesProj::InitProjections(1);
    Cchantier::UpdateComboProjection("*", &m_Projection);
}

// Controls without a hint of their own, such as the tolerances, give the general title with the
// projection last stored in the parameters.
CString VAdudParamsDlg::Aide(int id) const
{
    switch (id) {
    case IDC_P_PROJECTION: return "Choix d'un système de Projection";
    case IDC_P_TITRE: return "Titre général du Dossier (à mettre en tête de listing)";
    case IDC_P_NOUVEAU: return "Gestion/création de nouveaux systèmes de projections";
    case IDC_P_DECXYZ: case IDC_P_DECDIST: case IDC_P_DECANGLE:
        return "définition du nombre de décimale necessaire par type de données (Sauvegarde et Impression)";
    case IDC_P_EMQXY: case IDC_P_EMQXY + 1: case IDC_P_EMQXY + 2: case IDC_P_EMQXY + 3: case IDC_P_EMQXY + 4:
    case IDC_P_EMQXY + 5:
        return "définition des erreurs moyennes quadratiques par type de données. Utilisé par la gestion des "
               "erreurs et l'affectation des poids par défaut pour la compensation en Bloc.";
    case IDC_P_ARRET:
        return "Si lors des calculs, un écart dépasse N fois l'Emq par défaut, alors il y a arèt des calculs ou de "
               "la compensation en Bloc.";
    case IDC_P_TYPECALCUL:
        return "Permet de ne calculer que la plani ou que l'alti. Même si demande de calcul XYZ, si Z est "
               "sélectionné>>Calcul Z seul";
    case IDC_P_ZMOYEN: return "Z Moyen à prendre pour le calcul de correction de distance (cas ou point sans Z)";
    case IDC_P_REPETEES:
        return "Lors de la préparation, élimimer 2 visées consécutives (même si écart faible (< 0.1 grade))";
    case IDC_P_G0: return "Supprimer les G0 enregistrés par l'appareil";
    default: return "Paramêtres Topo Projection : " + m_Params.m_Projection;
    }
}

LRESULT VAdudParamsDlg::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_SETCURSOR) {
        const HWND sous = static_cast<HWND>(wParam);
        // WM_SETCURSOR comes with mouse moves, so the title is set just when the control changes.
        // Over the dialog's bare surface the last hint stays.
        if (sous && sous != hwnd_ && sous != m_DernierSurvol) {
            m_DernierSurvol = sous;
            // A control inside another (a combo's edit) names its parent.
            const HWND parent = CWnd(sous).parent();
            const int id = parent && parent != hwnd_ && CWnd(parent).id() > 0 ? CWnd(parent).id() : CWnd(sous).id();
            setText(Aide(id));
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}

int VAdudParamsDlg::OnHelpInfo()
{
    return DOS::Aide("VEK", "DIAL_TopoParams", 2);
}

bool VAdudParamsDlg::preTranslateMessage(sys::Msg& msg)
{
    // F1 is consumed only if the help call returns a positive value; otherwise the base class
    // handles the key.
    if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_F1 && OnHelpInfo() > 0) return true;
    return Dialog::preTranslateMessage(msg);
}
