// CDadresses: the address book's modal dialog ("Recherche ,Saisie
// ,Modification d'adresses et de personnes"): the addresses above, the
// persons of the current address below, two search rows combined by "OU"
// or "ET", an office filter, in-place edits, the editor (CmodifAdresse),
// deletion, e-mail, and the choice handed back in an ADR record.
//
//   Searches (RequeteRecherche): every typed value reaches the database as
//   a bound parameter; LIKE patterns carry it with its wild-card and
//   bracket characters in classes, so a quote, '*', '%', '?', '_', '#' or
//   '[' is matched as itself. Field names come from the fixed lists only.
//   Settings: registry store (B) of the settings "DATABASE", section
//   "DATAGRID": SIZE ("%d,%d,%d,%d", bottom, left, right, top of the window)
//   and PARAM ("%d %d %d|%s|%s|%s|%s|%s": 0, the two field choices, the
//   OU/ET text, AdrNo, PersNo, the two values), written at closing. List
//   layouts: "Dadresses_Adresses", "Dadresses_Personnes", and the column
//   editors' "Dadresses_TypeCli", "Dadresses_TypeActiv".
//   Head office (UpdateSynchroSiege): "VB" [FACTURATION] SERVEUR_SIEGE (L
//   then R), used when longer than 5 characters; the record's field-list
//   text (DATE stamped and the record updated) goes as "MAJADRESSE=" + kind
//   + ";" + text when it has 5 fields or more; NotSync is set to 0 for a
//   reply that is not empty and does not begin with '$', else 1 (stored by
//   the caller's next update). The number of fields sent, or 0.
// Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "tavikgen/adresses/ADR.h"
#include "tavikgen/api.h"
#include "widgal/dbwidgets/CAdoComboBox.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/widgets/uitypes.h"

class CDadresses;

class TAVIKGEN_API CAdoListCtrlAdresse : public CAdoListCtrl {
public:
    CDadresses* m_pDadresses = nullptr;
    int SetCurrentSubItem(int item, int col, POINT* pt) override;
    int CurRecordSetIsUpdated() override;
    std::string_view typeName() const override { return "CAdoListCtrlAdresse"; }
};

class TAVIKGEN_API CAdoListCtrlPersonnes : public CAdoListCtrl {
public:
    CDadresses* m_pDadresses = nullptr;
    int SetCurrentSubItem(int item, int col, POINT* pt) override;
    int CurRecordSetIsUpdated() override;
    std::string_view typeName() const override { return "CAdoListCtrlPersonnes"; }
};

// The two search rows and the office filter of a search.
struct TAVIKGEN_API FiltresAdresses {
    std::string valeur1, champ1;  // first row: value, field of 1048
    std::string valeur2, champ2;  // second row: value, field of 1049
    bool et = false;              // "ET": AND; "OU": OR
    std::string bureau;           // office filter (addresses only), empty: none
};

// The query of a list (0 addresses, 1 persons) for a search: "SELECT * FROM
// ADRESSES|PERSONNES" with a WHERE clause of '?' conditions, and their
// values in order. A list without applicable rows gets every row (and the
// office filter).
TAVIKGEN_API std::string RequeteRecherche(int liste, const FiltresAdresses& filtres, std::vector<db::Value>& valeurs);
// A text as a LIKE pattern of itself (no wild card left).
TAVIKGEN_API std::string MotifLitteral(const std::string& texte);

class TAVIKGEN_API CDadresses : public ui::Dialog {
public:
    explicit CDadresses(CWnd* parent);
    ~CDadresses() override;

    ADR* m_pAdr = nullptr;
    _ConnectionPtr m_pConnexion;
    CString m_Societe = "ULME";
    CString m_Titre;
    int m_Suspendu = 0;
    CString m_BoutonOuEt = "OU";
    CString m_Valeur2;
    CString m_Valeur1;
    CAdoListCtrl* m_pDerniereListe = nullptr;
    MyRecordsetPtr m_pAdresses;
    CAdoListCtrlAdresse m_ListeAdresses;
    int m_AdrNoMemo = 0;
    MyRecordsetPtr m_pPersonnes;
    CAdoListCtrlPersonnes m_ListePersonnes;
    int m_PersNoMemo = 0;
    // The column editors, owned by the address list once handed to it.
    CAdoComboBox* m_ComboTCli = nullptr;
    CAdoComboBox* m_ComboTActiv = nullptr;

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    void onOK() override;
    void onCancel() override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDadresses"; }

    // Reloads a list with a query (its '?' taking the values) or, null, all
    // rows of its table. 1; -1 after the report "CDadresses::Querry", the
    // list as it was.
    int Querry(CAdoListCtrl* liste, const char* requete, const std::vector<db::Value>& valeurs = {});
    int AddComboAdresses(CComboBox* combo);
    int SavePosition(int retrouver);
    static int UpdateSynchroSiege(int genre, MyRecordsetPtr* rs);

    void OnRecherche();
    void OnOuEt();
    void OnAfficherTout();
    void OnNouvelle();
    void OnModifierCourante();
    void OnModifications();
    void OnSupprimerCourante();
    void OnEmail();
    void OnValider();
    void OnAnnuler();

    // The linking of the lists (the overrides of SetCurrentSubItem).
    void AdresseChoisie(int item);
    void PersonneChoisie(int item);

private:
    bool m_bConnecte = false;
    bool m_bEdition = false;
    void Positionne(const std::string& personne);
    void Recharge();
    void EcritReglages();
    int FindNo(CAdoListCtrl& liste, const char* champ, int numero);
    int FindTexte(CAdoListCtrl& liste, const char* champ, const std::string& valeur);
};
