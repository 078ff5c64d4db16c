// The commune chooser (template 227, "Choix de la Commune et du No INSEE"):
// the communes of GCommunes with their department's name (GPARAM family
// "DE"), filtered by department (the code's first two characters) and by
// part of the name, both bound values. Run modally through ChoixCommune, or
// modelessly by the office window (CDialGesUlme::GetCommune), answering
// into two controls of another window.
//
//   ChoixCommune: a code "a;b;c" opens on c and answers "a;b;" + the code
//   chosen. IDOK with the chosen code and the commune's and department's
//   names, IDCANCEL; 0 when the office database cannot be opened.
//   Default department: "GESULME" [GESULME] DEPARTEMENT (L then R, three
//   characters at most), "45" when absent, read by the first chooser made.
//   The last filters and the last code chosen live for the process.
//   Modeless answer: message 3024 (1 OK, 2 Cancel; lParam the chooser) to
//   the answer window; the code into its first control, "commune\n
//   département" into the second (" : " in place of the line feed when
//   that control is wider than 300 pixels).
//   Import (1004): a fixed-column file (LitLigneCommune) copied into a
//   temporary database (a unique file of the user's temporary folder,
//   removed afterwards), then merged into GCommunes by one outer-join
//   update (existing communes changed, new ones added). The count shown is
//   the communes stored; each unreadable line is printed with its number.
//   Settings "GESULME" [GESULME] (L then R): SAISIE_MDB, the file the
//   "Saisir Commune" button opens ("G:\GESULME\datas.mdb"), COMMUNES_TXT,
//   the import's initial name ("G:\GESULME\COMMUNES\*.*").
// Threads: the user-interface thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavikgen/api.h"
#include "tavikgen/office/Communes.h"
#include "widgal/dbwidgets/CAdoComboBox.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/CRetEdit.h"

class CDialGesUlme;

constexpr int IDD_CHOIXCOMMUNE = 227;
constexpr int IDC_CC_DEPARTEMENT = 1068, IDC_CC_NOM = 1107, IDC_CC_FILTRER = 1114, IDC_CC_LISTE = 1108,
              IDC_CC_ZOOM = 1119, IDC_CC_SAISIR = 1149, IDC_CC_IMPORTER = 1004;
// The message a modeless chooser sends its answer window.
constexpr unsigned WM_REPONSE_COMMUNE = 3024;

// Imports a commune file into GCommunes of the open office database: the
// communes stored; -1 when the file cannot be read, -2 when the merge
// fails. Unreadable lines go into *rejets as "ligne %d : texte" when given
// (and are printed on the console).
TAVIKGEN_API int ImporteFichierCommunes(const std::string& fichier, std::vector<std::string>* rejets = nullptr);

class TAVIKGEN_API CChoixCommune : public CDialog {
public:
    explicit CChoixCommune(const char* code = "", CDialGesUlme* dialogue = nullptr);
    ~CChoixCommune() override;
    CChoixCommune(const CChoixCommune&) = delete;
    CChoixCommune& operator=(const CChoixCommune&) = delete;

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    // Activation goes to the owning office window's handler: the office
    // window counts as active while its chooser is.
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CChoixCommune"; }

    // Refreshes the list with the filters.
    void Rafraichit();
    // The filters taken from the controls, then a refresh.
    void Filtre();
    // 1004: chooses a file and imports it; the count shown.
    int ImportCommunes();
    // Prepares a request: the prefix split off the code, the filters, the
    // list (the modeless re-use runs it for each request).
    void Prepare();

    // Where the import asks for its file (the file dialog when null): true
    // with the chosen path. Where "Saisir Commune" opens its file
    // (sys::openDocument when null).
    static bool (*s_ChoixFichier)(const std::string& initial, std::string& chosen);
    static bool (*s_Ouvre)(const std::string& path);

    // ---- members, in declaration order
    CAdoComboBox m_ComboDep;
    CAdoListCtrl m_Liste;
    MyRecordsetPtr* m_pRsListe = nullptr;  // owned
    CString m_FiltreNom;
    CString m_FiltreDep = "+";
    CString m_Code;
    CString m_NomDep, m_NomCommune;
    CString m_Prefixe;
    int m_IdCode = 0, m_IdNoms = 0;
    int m_FiltreModifie = 0;
    CDialGesUlme* m_pDialGesUlme = nullptr;
    CWnd* m_pReponse = nullptr;
    CRetEdit m_EditNom;

private:
    void Centre();
    void Saisir();
    void MontreReponse();
    bool m_bComboLie = false, m_bDisposition = false;
};

TAVIKGEN_API int ChoixCommune(CString& code, CString* commune, CString* departement, CDialGesUlme* dialogue);
