#include "widgal/dbwidgets/CADOSelTable.h"

#include "platform/ui/Controls.h"
#include "widgal/widgets/Ressources.h"

namespace {

// The library's own dialog behind Database::SelectTable.
const bool g_Installe = (Database::s_Dialogue = &CADOSelTable::Choisir, true);

}  // namespace

CADOSelTable::CADOSelTable(CADOSelTableModel& model, CWnd* parent)
    : Dialog(widgalTemplate(IDD_SELTABLE), parent ? parent->hwnd() : 0), m_Model(model)
{
    handleCommand(IDC_LISTE_TABLES, ui::LBN_SELCHANGE, [this] { OnSelChange(); });
    handleCommand(IDC_TABLES, ui::BN_CLICKED, [this] { OnCoches(); });
    handleCommand(IDC_REQUETES, ui::BN_CLICKED, [this] { OnCoches(); });
    handleCommand(IDC_OK_TABLE, ui::BN_CLICKED, [this] { onOK(); });
}

int CADOSelTable::Choisir(CADOSelTableModel& model)
{
    (void)g_Installe;
    CADOSelTable dlg(model);
    return dlg.doModal() == ui::IDOK ? 1 : 0;
}

void CADOSelTable::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxCheck(dx, IDC_TABLES, m_Model.m_bTables);
    ui::ddxCheck(dx, IDC_REQUETES, m_Model.m_bVues);
}

bool CADOSelTable::onInitDialog()
{
    Dialog::onInitDialog();
    m_Model.OnInitDialog();
    setItemText(IDC_SOURCE, m_Model.m_Source);
    Montre();
    return true;
}

void CADOSelTable::Montre()
{
    const ui::ListBox list(item(IDC_LISTE_TABLES));
    list.resetContent();
    for (const CString& name : m_Model.m_Liste) list.addString(name);
    for (const int i : m_Model.m_Selection) list.setSel(i, true);
    if (m_Model.m_Courant >= 0) list.setCurSel(m_Model.m_Courant);
    for (const int i : m_Model.m_Selection) list.setSel(i, true);
}

void CADOSelTable::OnSelChange()
{
    const ui::ListBox list(item(IDC_LISTE_TABLES));
    // The list's caret is not told in extended selection: every change is
    // handed over, the current item's last.
    const int current = list.curSel();
    for (int i = 0; i < list.count(); ++i) {
        const bool on = list.selected(i);
        if (i != current && on != (m_Model.m_Selection.count(i) != 0)) m_Model.OnSelChange(i, on);
    }
    if (current >= 0) m_Model.OnSelChange(current, list.selected(current));
    for (int i = 0; i < list.count(); ++i) {
        const bool wanted = m_Model.m_Selection.count(i) != 0;
        if (list.selected(i) != wanted) list.setSel(i, wanted);
    }
}

void CADOSelTable::OnCoches()
{
    updateData(true);
    const int current = ui::ListBox(item(IDC_LISTE_TABLES)).curSel();
    if (current >= 0) m_Model.m_Courant = current;
    m_Model.Remplir();
    Montre();
}

void CADOSelTable::onOK()
{
    updateData(true);
    endDialog(m_Model.OnOK() ? ui::IDOK : ui::IDCANCEL);
}
