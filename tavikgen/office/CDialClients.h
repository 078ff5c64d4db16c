// CDialClients: the clients page of the office-management window (template
// 147, "Clients"): the parties (GINTERVENANTS) of the current affair in a
// list, the selected one in a small form (client type, name, person) tied
// by the client form table (ChampsFormulaire.h), with its links to the
// address book (address and person numbers).
//   Showing (UpdateDialog): the rows of the affair, a bound parameter;
//   "$NEW$" or no number empties the list. Flags bit 0 forces the load
//   while the page is hidden.
//   Saving (UpdateDatabase): refused with a message for an empty name;
//   only changed columns and links are written, a new row taking a fresh
//   GI_INDEX (NouvelIndex). With a change the affair is marked modified
//   and the page reloaded. "VALIDER MODIF" stays disabled while the affair
//   has no number ("$NEW$"), so that no party is stored under "$NEW$".
//   Deleting asks "Voulez vous EFFACER le CLIENT : '<NOM>'".
//   Read-only connection: "NOUVEAU" disabled, edits never enable a save.
// Threads: the office window's thread.
#pragma once

#include "tavikgen/api.h"
#include "tavikgen/office/CComboLibelle.h"
#include "tavikgen/office/PagesGesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"

constexpr int IDC_CLI_LISTE = 1116, IDC_CLI_TYPE = 1041, IDC_CLI_NOM = 1117, IDC_CLI_NOM2 = 1120,
              IDC_CLI_LIBTYPE = 1127, IDC_CLI_INFO = 1119, IDC_CLI_NOUVEAU = 1129, IDC_CLI_SUPPRIMER = 1004,
              IDC_CLI_VALIDER = 1005, IDC_CLI_ADRESSE = 1102;

class ADR;
class CDialClients;

class TAVIKGEN_API CAdoListClient : public CAdoListCtrl {
public:
    CDialClients* m_pDial = nullptr;
    int onSubItemChange(int item, int col) override;
    void onSubItemChanged(int prevItem, int prevColumn) override;
    std::string_view typeName() const override { return "CAdoListClient"; }
};

class TAVIKGEN_API CDialClients : public CPageGesUlme {
public:
    CDialClients();
    ~CDialClients() override;
    CDialClients(const CDialClients&) = delete;
    CDialClients& operator=(const CDialClients&) = delete;

    int UpdateDialog(const char* affaire, int flags) override;
    int UpdateDatabase() override;
    int ModifEnCoursOk() override;

    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialClients"; }

    // The form emptied (numbers -1, "VALIDER MODIF" disabled).
    void Efface();
    // The list's current row shown in the form.
    void LigneCourante();
    // The address-book text of field 1119; a negative number keeps the
    // stored one.
    void MajInfo(int adrNo, int persNo);
    // 1102: the address and person chosen in the address book.
    void OnAdresse();
    void OnNouveau();
    void OnSupprimer();

    // Where 1102 asks the address book (ADR::GetAdresse when null): the
    // dialog's result, the record filled on IDOK.
    static int (*s_ChoixAdresse)(ADR& adr, const char* titre, const char* position);

    // ---- members, in declaration order
    int m_EtatEdition = -1;  // -1 empty or cleared, 0 shown or edited, 1 changes ignored
    CString m_NoCourant;
    CAdoListClient m_Liste;
    int m_GI_INDEX = -1;
    int m_AdrNoCharge = -1, m_AdrNo = -1;
    int m_PersNoCharge = -1, m_PersNo = -1;
    ui::Button m_BValider;
    CAdoTypeClientComboBox m_ComboType;

private:
    void Active(int id, bool oui) const;
    std::string AideSurvol(int id) override;
    CString Champ(int index) const;
    void PoseChamp(int index, const CString& valeur);
    MyRecordsetPtr m_Rs;  // the list's rows
    ui::Edit m_EditLibelle;
};
