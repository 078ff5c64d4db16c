// CmodifAdresse: the editor of one address and its persons ("Saisie
// Modification d'une ADRESSE"), opened by the address book (CDadresses) on
// its connection.
//
//   Opening: m_AdrNo positive opens that address and the persons with that
//   AdrNo; otherwise the address and persons of m_Code (an empty code
//   matches nothing) and, with no address found, a new address record.
//   m_PersNo makes that person current.
//   Storing (VALIDER, "<<", ">>", "Nouvelle Personne", "Nouvelle
//   Adresse"): telephones reformatted (FormatTelephone); an address or a
//   person without a number gets one (NouveauNumero); the fields written,
//   DATE stamped, the record pushed to the head office
//   (CDadresses::UpdateSynchroSiege) and stored; a new person also takes
//   its address's AdrNo and CODE. A database error shows its text.
//   "Nouvelle Adresse" starts a new address: code, AdrNo and person emptied.
//   Towns (1087, when dropped down): the communes of the database named by
//   "GESULME" [GESULME] COMMUNES (L then R; "G:\GESTION\GENERAL\COMMUNES.mdb"
//   when shorter than 10 characters) whose CP begins with the typed
//   postcode and whose NOM holds the typed town (bound values), by name,
//   shown "CP|NOM"; a choice fills the postcode and the town.
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "tavikgen/api.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/uitypes.h"

class CDadresses;

// A telephone or fax number in groups of two: fewer than 5 characters as
// they are; dots become blanks; a text whose third character from the end
// is a blank stays (trimmed); otherwise the digits in groups of two from
// the end, the first group of up to three.
TAVIKGEN_API std::string FormatTelephone(const std::string& texte);

class TAVIKGEN_API CmodifAdresse : public ui::Dialog {
public:
    explicit CmodifAdresse(CDadresses* parent);
    ~CmodifAdresse() override;

    _ConnectionPtr m_pConnexion;
    CDadresses* m_pParent;
    MyRecordsetPtr m_Adresse;
    MyRecordsetPtr m_Personne;
    int m_PersNo = 0;
    int m_AdrNo = -1;
    CString m_Code;
    CString m_Societe;
    // The form, one text a field.
    CString m_ACode, m_ANom, m_AAdr1, m_AAdr2, m_ACp, m_AVille, m_AEmail, m_ATel, m_AFax, m_ATcli, m_ATactiv,
        m_ATva, m_ASiret, m_ABureau, m_AMemo;
    CString m_PNom, m_PTitre, m_PPrenom, m_PTel, m_PTel1, m_PFax, m_PEmail, m_PAdr1, m_PMemo;

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    void onOK() override;
    std::string_view typeName() const override { return "CmodifAdresse"; }

    // Reads the form and stores it; false when the data exchange failed.
    bool Stocke();
    void Ouvre();
    void Affiche();
    void OnPrecedente();
    void OnSuivante();
    void OnNouvellePersonne();
    void OnEffacerPersonne();
    void OnNouvelleAdresse();
    void OnCodeChange();
    void OnVilles();
    void OnVilleChoisie();
    void OnBureaux();

private:
    bool m_bPersonne = false;  // a person is current
    bool m_bEcrit = false;     // the form is being written by the program
};
