/*
 * Fills a check list with the columns of another list and, on OK, applies the ticks to that list
 * as column widths. m_pList has to be set before the dialog opens; without it the list stays empty
 * and OK just closes.
 */
#include "widgal/widgets/CDialColonnes.h"

#include <algorithm>
#include <cstdlib>

#include "platform/sys/encoding.h"
#include "widgal/widgets/Ressources.h"

CDialColonnes::CDialColonnes(CWnd* parent)
    : Dialog(widgalTemplate(IDD_DIALCOLONNES), parent ? parent->hwnd() : 0)
{
}

void CDialColonnes::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_LISTE_COLONNES, m_List);
    // Only loading builds the list, and the two count tests keep a repeated exchange from adding
    // the column or the rows twice.
    if (dx.saving() || !m_List.isWindow()) return;
    if (m_List.columnCount() == 0) {
        m_List.setExtendedStyle(m_List.extendedStyle() | ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES |
                                ui::LVS_EX_FULLROWSELECT);
        m_List.InsertColumn(0, "Colonnes à afficher", ui::LVCFMT_RIGHT, 144, 'T', 0, 0);
    }
    if (m_List.itemCount() == 0 && m_pList) {
        const int columns = m_pList->columnCount();
        for (int c = m_nFirstCol; c < columns; ++c) {
            const int row = m_List.InsertItem(c, m_pList->columnTitle(c).substr(0, 100).c_str());
            m_List.setCheck(row, m_pList->GetColumnWidth(c) >= 1);
        }
    }
}

void CDialColonnes::onOK()
{
    if (m_pList) {
        const int columns = m_pList->columnCount();
        for (int c = m_nFirstCol; c < columns; ++c) {
            const std::string title = m_pList->columnTitle(c);
            int row = -1;
            // Rows are matched by title, ignoring case, so their order need not follow the column
            // numbers; the first match wins.
            for (int i = 0; i < m_List.itemCount() && row < 0; ++i)
                if (sys::equalsNoCase(m_List.itemText(i, 0), title)) row = i;
            if (row < 0) continue;
            // A hidden column keeps its width as a negative number: 80 unticked becomes -80, and
            // ticking it later gives 80 again.
            const int w = std::abs(m_pList->GetColumnWidth(c));
            if (m_List.check(row)) m_pList->SetColumnWidth(c, std::max(w, 20));
            else m_pList->SetColumnWidth(c, -w);
        }
        m_pList->SaveHeadToReg(nullptr, nullptr);
    }
    ui::Dialog::onOK();
}
