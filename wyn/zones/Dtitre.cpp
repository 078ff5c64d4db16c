/*
 * Builds a modal dialog from a template made in memory and shapes it by m_Mode when it opens. The
 * edit field and the list share one rectangle, so both start hidden and onInitDialog shows one of
 * them. doDataExchange attaches m_Combo and copies the texts between controls and members;
 * onInitDialog then fills the list and may set m_Deroule, which the WM_SHOWWINDOW handler reads to
 * drop the list. The mode, title, items and default must therefore be set before DoModal.
 */
#include "wyn/zones/Dtitre.h"

#include <cstdio>

#include "fundal/system/DOS.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/messages.h"
#include "widgal/chantier/Cchantier.h"

namespace {

ui::DialogTemplate modele()
{
    using namespace ui;
    ControlSpec texte = editBox(Dtitre::IDC_TEXTE, 7, 7, 236, 12, WS_BORDER | ES_AUTOHSCROLL);
    ControlSpec choix = comboBox(Dtitre::IDC_CHOIX, 7, 7, 236, 120, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL);
    ControlSpec exemple = label(Dtitre::IDC_EXEMPLE, "", 7, 24, 236, 18);
    // Shown by OnInitDialog as the mode asks.
    texte.style &= ~WS_VISIBLE;
    choix.style &= ~WS_VISIBLE;
    exemple.style &= ~WS_VISIBLE;
    DialogTemplate t = dialogTemplate(Dtitre::IDD, "", 250, 66, kModalDialogStyle,
                                      {texte, choix, exemple, defPushButton(IDOK, "OK", 7, 46, 60, 14),
                                       pushButton(IDCANCEL, "Annuler", 73, 46, 50, 14)});
    t.font = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

}  // namespace

Dtitre::Dtitre(HWND parent) : CDialog(modele(), static_cast<ui::Hwnd>(parent))
{
    // The list opens once the window shows, not before.
    handleMessage(ui::WM_SHOWWINDOW, [this](ui::WParam w, ui::LParam) -> ui::LResult {
        if (w && m_Deroule && m_Combo.hwnd()) m_Combo.showDropDown(true);
        return 0;
    });
}

Dtitre::~Dtitre() { m_Combo.unsubclass(); }

void Dtitre::doDataExchange(ui::DataExchange& dx)
{
    // The combo is attached at the first exchange, whichever its direction; later exchanges find
    // the handle set and skip this.
    if (!m_Combo.hwnd()) m_Combo.subclass(item(IDC_CHOIX));
    if (dx.saving()) {
        m_Texte = itemText(IDC_TEXTE);
        m_TexteCombo = m_Combo.text();
    } else {
        setItemText(IDC_TEXTE, m_Texte);
        m_Combo.setText(m_TexteCombo);
    }
}

bool Dtitre::onInitDialog()
{
    CDialog::onInitDialog();
    ui::Window(item(IDC_TEXTE)).show(sys::SW_SHOW);
    std::string projet = DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
    // With no project name the example still needs a prefix: "05000" gives "05000DES".
    if (projet.empty()) projet = "05000";
    if (m_Mode == 1 || m_Mode == 3) {
        ui::Window(item(IDC_TEXTE)).show(sys::SW_HIDE);
        m_Combo.ResetContent();
        for (const std::string& s : m_Items) m_Combo.AddString(s.c_str());
        if (m_Defaut.empty()) {
            // The list is sorted, so row 0 is the first in sort order, not necessarily m_Items[0].
            m_Combo.SetCurSel(0);
            m_Deroule = 1;
        } else if (m_Combo.SelectString(-1, m_Defaut.c_str()) == CComboBox::CB_ERR) {
            m_Combo.SetWindowText(m_Defaut.c_str());
            m_Deroule = 1;
        }
        m_Combo.show(sys::SW_SHOW);
    }
    bool focus = true;
    if (m_Mode == 2) {
        setItemText(ui::IDOK, "CREER ZONES");
        const char* p = projet.c_str();
        char exemple[400];
        std::snprintf(exemple, sizeof exemple,
                      "Exemple : 'DES,PR1,PROFIL5,/050DES' Créera :\r\n %sDES,%sPR1,%sPROFIL5 et 050DES", p, p, p);
        setItemText(IDC_EXEMPLE, exemple);
        ui::Window(item(IDC_EXEMPLE)).show(sys::SW_SHOW);
        gotoControl(item(IDC_TEXTE));
        // Returning false keeps the dialog manager from moving the focus away from the edit field
        // chosen above.
        focus = false;
    }
    setText(m_Titre);
    return focus;
}
