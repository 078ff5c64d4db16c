/*
 * Runs the options window of the data checks and keeps the choices in the OptionsControle base.
 * doDataExchange copies them between members and controls in both directions, while the two click
 * handlers copy their own box at once and call editables, which locks or frees the tolerance
 * edits. editables reads the members, not the boxes, so a member must be up to date before the
 * call.
 */
#include "geomesure/calculs/CDialControle.h"

#include <cstdlib>

#include "fundal/strings/NumText.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/windows/Ressources.h"
#include "platform/ui/Controls.h"

OptionsControle::OptionsControle()
    : TolAH(g_VAdudParams.m_EmqAH * 1000), TolAV(g_VAdudParams.m_EmqAV * 1000)
{
}

CDialControle::CDialControle(CWnd* parent)
    : Dialog(geomesureTemplate(IDD_CONTROLE), parent ? parent->hwnd() : 0)
{
    handleCommand(IDC_CTRL_ANGLES, ui::BN_CLICKED, [this] { OnBnClickedAng(); });
    handleCommand(IDC_CTRL_SEGMENTS, ui::BN_CLICKED, [this] { OnBnClickedSeg(); });
}

int CDialControle::DoModal()
{
    return doModal() == ui::IDOK ? 1 : 2;
}

bool CDialControle::onInitDialog()
{
    const bool r = Dialog::onInitDialog();
    editables();
    return r;
}

void CDialControle::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxCheck(dx, IDC_CTRL_ANGLES, bAngles);
    ui::ddxCheck(dx, IDC_CTRL_SEGMENTS, bSegments);
    ui::ddxCheck(dx, IDC_CTRL_PARITE, bParite);
    ui::ddxCheck(dx, IDC_CTRL_SELFST, bSelfSt);
    ui::ddxCheck(dx, IDC_CTRL_HPVIDE, bHpVide);
    ui::ddxCheck(dx, IDC_CTRL_PTSCAR, bPtsCar);
    ui::ddxCheck(dx, IDC_CTRL_PTSFIXES, bPtsFixes);
    const std::pair<int, double*> tolerances[] = {
        {IDC_CTRL_TOLAH, &TolAH}, {IDC_CTRL_TOLAV, &TolAV}, {IDC_CTRL_TOLDIST, &TolDist}, {IDC_CTRL_TOLDZ, &TolDZ}};
    for (const auto& [id, t] : tolerances) {
        if (dx.saving()) {
            *t = fundal::atofC(itemText(id).c_str());
            // The negated test also catches a NaN. After this floor the edit shows "0.0", which
            // reads back as 1e-5 again.
            if (!(*t > 0)) *t = 1e-5;
        } else {
            setItemText(id, fundal::formatC("%.1f", *t));
        }
    }
    if (!dx.saving()) editables();
}

void CDialControle::editables()
{
    // Without a window there are no edits to set, and the members alone hold the choices.
    if (!isWindow()) return;
    for (int id : {IDC_CTRL_TOLAH, IDC_CTRL_TOLAV}) ui::Edit(item(id)).setReadOnly(!bAngles);
    for (int id : {IDC_CTRL_TOLDIST, IDC_CTRL_TOLDZ}) ui::Edit(item(id)).setReadOnly(!bSegments);
}

void CDialControle::OnBnClickedAng()
{
    bAngles = isButtonChecked(IDC_CTRL_ANGLES) ? 1 : 0;
    editables();
}

void CDialControle::OnBnClickedSeg()
{
    bSegments = isButtonChecked(IDC_CTRL_SEGMENTS) ? 1 : 0;
    editables();
}
