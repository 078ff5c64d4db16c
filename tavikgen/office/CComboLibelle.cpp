#include "tavikgen/office/CComboLibelle.h"

#include "tavikgen/office/GesUlme.h"
#include "widgal/dbwidgets/Critere.h"

namespace {

constexpr unsigned kValeurChangee = 359;

}  // namespace

CComboLibelle::~CComboLibelle() = default;

int CComboLibelle::Initialise(CWnd* label, const char* query)
{
    const int r = CAdoComboBox::Initialise();
    if (query && OpenRecordSet(query, g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) == 0) {
        SetColumns();
        SetColumLink("0", "0");
    }
    m_pLibelle = label;
    return r;
}

void CComboLibelle::MajLibelle()
{
    if (!m_pLibelle) return;
    std::string libelle;
    const std::string code = GetValue();
    if (!code.empty() && HasRecordset()) {
        const std::string critere = widgal::critere(*m_pRecordset, "No", "=", code);
        if (Trouve(critere, "CComboLibelle")) libelle = m_pRecordset->GetStrValue("INTILULE");
    }
    m_pLibelle->setText(libelle);
}

LRESULT CComboLibelle::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = CAdoComboBox::WindowProc(message, wParam, lParam);
    if (message == ui::WM_SETTEXT || message == kValeurChangee) MajLibelle();
    return r;
}

int CComboActivite::Initialise(CWnd* label)
{
    const int r = CComboLibelle::Initialise(
        label, "SELECT NUM_PAR AS [No],VAL_ALP AS INTILULE FROM GPARAM WHERE FAM_PAR=\"DA\" ORDER BY NUM_PAR;");
    LoadHeadFromReg("GesUlmeCbActivite", -1);
    return r;
}

int CAdoTypeClientComboBox::Initialise(CWnd* label)
{
    const int r = CComboLibelle::Initialise(
        label, "SELECT NUM_PAR AS [No],VAL_ALP AS INTILULE FROM GPARAM WHERE FAM_PAR=\"DO\" ORDER BY NUM_PAR;");
    LoadHeadFromReg("GesUlmeCbDialTypeClient", -1);
    return r;
}
