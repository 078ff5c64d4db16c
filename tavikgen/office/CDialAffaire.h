// CDialAffaire: the affair page of the office-management window (template
// 146, "Affaire"): a form over one GAFFAIRES row bound by the affair form
// table (ChampsFormulaire.h), with the operation codes (OpCodes.h) as its
// one extra value.
//   Showing (UpdateDialog): "$NEW$" starts a new affair (the number field
//   enabled), from the copy source when one is set (its closing date,
//   budget and archive place left empty and its number shown cut to 8
//   characters followed by "?"); another number reads that row. Flags bit
//   0 forces the load while the page is hidden; else the load waits for
//   the page to be shown. m_ModifAffaire of the window: 1 when DAT_AURIGE
//   is no valid date, 0 when DAT_DERMOU is none, else DAT_DERMOU later
//   than DAT_AURIGE.
//   Saving (UpdateDatabase): number without '?' and '*', title of 10
//   characters and INSEE field of 5 at least, a budget; only the columns
//   whose text changed are written (an empty opening date takes today);
//   with a change DAT_DERMOU is stamped. A duplicate then copies the
//   source's parties (GINTERVENANTS) under the new number with fresh
//   GI_INDEX values, once the affair row is written. The window then lists
//   and shows the number again.
//   Numbering (the number field left): "05+" (or "05*") proposes the
//   largest stored number of that start plus one, over LENAFFAIRE
//   characters (GENERAL of the TAVIK settings, 6 by default), a model of
//   '9' only growing by one digit; "05123-+" the next suffix after the
//   dash, on two digits at least. The pattern is a bound parameter. A
//   number that exists gives "Cette Affaire EXISTE DEJA\nEn prendre une
//   AUTRE".
//   Read-only connection: never marked changed, no new nor duplicate,
//   ModifEnCoursOk 1. Colours: 1047, 1001 and 1136 on the highlight
//   brush, 1084 and 1118 in blue.
// Threads: the office window's thread.
#pragma once

#include "tavikgen/api.h"
#include "tavikgen/office/CComboLibelle.h"
#include "tavikgen/office/PagesGesUlme.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CAdoComboBox.h"
#include "widgal/dbwidgets/CComboDate.h"
#include "widgal/widgets/CRetEdit.h"

// The affair page's controls.
constexpr int IDC_AFF_NUMERO = 1046, IDC_AFF_TITRE = 1047, IDC_AFF_RESPONSABLE = 1103, IDC_AFF_ACTIVITE = 1060,
              IDC_AFF_INSEE = 1001, IDC_AFF_NOTE = 1054, IDC_AFF_DCMDE = 1130, IDC_AFF_OUVERT = 1068,
              IDC_AFF_CLOTURE = 1070, IDC_AFF_DELAIS = 1071, IDC_AFF_LIEU = 1101, IDC_AFF_BUDGET = 1136,
              IDC_AFF_DERMOU = 1069, IDC_AFF_LIBACTIVITE = 1084, IDC_AFF_OPCODES = 1105,
              IDC_AFF_COMMUNE = 1118, IDC_AFF_BCOMMUNE = 1112, IDC_AFF_BOPCODES = 1141, IDC_AFF_LIEN = 1115,
              IDC_AFF_DELIEN = 1116, IDC_AFF_INFOLIEN = 1117, IDC_AFF_NOUVELLE = 1110, IDC_AFF_DUPLIQUE = 1113,
              IDC_AFF_SUPPRIMER = 1111, IDC_AFF_VALIDER = 1109, IDC_AFF_GEOF = 1114, IDC_AFF_VOIRGEOF = 1120,
              IDC_AFF_PDFGEOF = 1121, IDC_AFF_IEXPLORER = 1122;

class TAVIKGEN_API CDialAffaire : public CPageGesUlme {
public:
    CDialAffaire();
    ~CDialAffaire() override;
    CDialAffaire(const CDialAffaire&) = delete;
    CDialAffaire& operator=(const CDialAffaire&) = delete;

    int UpdateDialog(const char* ref, int flags) override;
    int UpdateDatabase() override;
    int ModifEnCoursOk() override;
    int Initialise() override;

    // The number the numbering proposes for a typed text (unchanged when
    // it holds neither '+' nor '*'); false when the stored numbers could
    // not be read (the text then left as typed).
    bool NumeroPropose(const CString& tape, CString& propose);
    // The portal map's call that finds a dossier, the number one quoted
    // text argument whatever it holds.
    static CString ScriptRechercheDossier(const char* numero);

    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialAffaire"; }

    // ---- members, in declaration order
    int m_Mode = 0;           // 0 nothing loaded, 1 creation, 2 modification
    int m_EtatEdition = -1;   // -1 loading, 0 shown or edited, 1 changes ignored
    CComboActivite m_ComboActivite;
    CStringArray m_Pseudo;    // [0]: the operation codes (GOPCODE)
    CComboDate m_DateCmde, m_DateOuvert, m_DateCloture, m_DateDelais;
    CAdoComboBox m_ComboLieu;
    MyRecordsetPtr* m_pRecord = nullptr;
    CString m_NoCourant;      // the number shown, "$NEW$" while creating
    CString m_SourceCopie;    // the affair being duplicated
    CRetEdit m_EditNumero;
    CRetEdit m_EditInutile;
    ui::Button m_BValider, m_BGeof, m_BPdf, m_BSupprimer;

private:
    void Charge(const char* ref, int flags);
    void Defauts();
    void AssigneModif(const COleDateTime& dermou, bool dermouOk, const COleDateTime& aurige, bool aurigeOk);
    void MajBoutonGeof();
    void MarqueModifie();
    CString Champ(int index) const;
    void PoseChamp(int index, const CString& valeur);
    void MajCommune();
    void MajOpCodes();
    void ChoisitCommune();
    void OnKillFocusNumero();
    void OnKillFocusInsee();
    void OnOpCodes();
    void OnNouvelle();
    void OnDuplique();
    void OnSupprimer();
    void OnValider();
    void OnGeofoncier();
    void OnPdfGeof();
    void OnVoirGeof(bool carte);
    void OnLien(int id);
    std::string AideSurvol(int id) override;
    int CopieIntervenants(const CString& numero);
    ui::Edit m_EditLibelle;
    CComboBox m_ComboResponsable;
};
