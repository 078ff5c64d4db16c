// CDchantier: the chantier file dialog. Every program that lets the user
// choose a chantier (.CHT) calls CDchantier::Dial_cht; the plug-in and the
// office pages also call CDchantier::Dial_tables for a chantier's tables.
//
// Dial_cht (chantier, options, caption, instance) -> the dialog's result,
// IDOK (1) when a file was chosen, IDCANCEL (2) otherwise. Static, safe to
// call from any program of the suite on its user-interface thread; it
// switches to the library's module state itself and never throws.
//   chantier: the object that receives the choice (Cchantier::Set on the
//   chosen file); null is chtdef. Its path (at least 2 characters) decides
//   where the dialog starts unless option 2: a name without '\' or '/' is
//   a service (Cchantier::Serv_dir), started on <service folder><name>.CHT;
//   any other path is started on as it is ("...\" gets "*.cht").
//   options (0 means 27 = 1 + 2 + 8 + 16):
//     1   a missing .cht typed may be created from a prototype (asked,
//         then the prototype chosen with Dial_cht(options 12)), after which
//         the dialog stays open on the new chantier;
//     2   start on the last chantier chosen (settings "fichder" [chtder]
//         FILE0); with 8, OK records the choice at the head of that list;
//     4   without 2: the same with the prototypes' list [chtdefaut];
//     8   OK records the file in the list of 2 (else 4), and the chosen
//         chantier's moved-folder variables are brought up to date
//         (Cchantier::Maj_DirCht);
//     16  OK needs a title of at least 2 characters, and offers to choose a
//         projection when none is;
//     64  the filter also offers *.DXF and a file that is not a .cht is
//         accepted: the chantier's path becomes that file, its service the
//         one holding it, its title empty.
//   caption: the dialog's title when longer than one character.
//   instance: not used.
//   After OK on a chantier whose $VARCHT;TABLES_DEF names fewer than four
//   tables, Dial_tables asks for them. The chantier's reset-header flag
//   (m_Etat2) takes the box "Réinit entète DWG".
//
// Dial_tables (chantier, caption, instance) -> the result of CDialTables
// (CDialTables.h) on the chantier (null: chtdef), IDOK once its four
// tables are found and saved.
//
// The extra area (template 200) under the file list shows the title,
// projection, drawing kind and office affair of the chantier under the
// cursor; its combos take an affair folder, a service name, a pattern or a
// file (the dialog then goes there, writing into the name box, control
// 1148, and sending itself OK: SendWM_OK); a folder typed that does not
// exist is offered for creation with the affair's name as the new
// chantier's ("Creer l'Affaire :'<name>'\r\nEt Creer le répertoire
// :'<folder>'", yes/no, No by default). A Return typed in a combo or the
// title box applies it and leaves the dialog open, and so does OK within
// 500 ms of leaving one. The title box writes $VARCHT;TITRE (and the
// file's document title), the projection $GESULME;PROJECTION (cut after a
// ':' past the third character: "L-93 :"), "Zones en DWG" $VARCHT;DWG_DXF.
// With the office switch on (pvg->EnLigne), "GESULME" opens the office
// dialog on the chantier's affair and "Creer dans GESULME" adds the affair
// (GAFFAIRES) and the chantier (GCHTMinMax) when missing, values bound,
// then writes $GESULME;INFOS; with it off, those controls are hidden.
// The office dialog is reached through s_OuvreGesUlme (by default the
// office window run modally on the filter); set to null, the request is
// one console line.
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

#include "tavikgen/api.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/CFileDialog.h"
#include "widgal/recent/Cfichder.h"

class TAVIKGEN_API CDchantier : public CFileDialog {
public:
    CDchantier(int open, const char* defaultExtension, const char* fileName, unsigned long flags,
               const char* filter, CWnd* parent);
    ~CDchantier() override;

    static int Dial_cht(Cchantier* chantier, int options, const char* caption, HINSTANCE instance);
    static int Dial_tables(Cchantier* chantier, const char* caption, HINSTANCE instance);

    // Applies the text of the affair or prototype combo (focus state 1001
    // or 1002): a service, a file, a folder or a pattern; 1 when applied.
    int maj(int setFocus);
    // Writes text into the name box of dialog (a file dialog) and sends it
    // OK twice, asking first to create a missing folder; the text as last
    // sent ("*." replaced by the new affair's name and "."), empty when the
    // creation was declined.
    CString SendWM_OK(CWnd* dialog, const char* text);
    // Fills combo (null: 1048) when it holds fewer than 2 entries and
    // chooses the first entry beginning with name.
    void UpdateProjection(const char* name, CComboBox* combo);
    void UpdateRefArc(const char* reference);
    // Shows the chantier of the dialog's path when it changed.
    int FileNameChange(int setFocus);
    // A debugging aid: the focus moved ten times, each control printed.
    void GetIDdialog();

    void doDataExchange(ui::DataExchange& dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnInitDialog() override;
    int OnFileNameOK() override;
    void OnInitDone() override;
    void OnFileNameChange() override;
    void OnTypeChange() override;
    void onOK() override;
    std::string_view typeName() const override { return "CDchantier"; }

    void OnSetfocusAffaire();
    void OnSelchangeAffaire();
    void OnKillfocusAffaire();
    void OnSetfocusDefaut();
    void OnSelchangeDefaut();
    void OnCbnKillfocusDefaut();
    void OnSetfocusTitrecht();
    void OnKillfocusTitrecht();
    void OnCompress();
    void OnTables();
    void OnZoneDwg();
    void OnBnClickedExplorer();
    void OnBnClickedBGesulme();
    void OnBnClickedBCreeGesulme();
    void OnCbnSelendokCProjection();
    void OnEnUpdateGRefArc();

    // ---- members, in order
    int m_bReinit = 0;               // "Réinit entète DWG"
    int m_bDwg = 1;                  // "Zones en DWG"
    char m_Motif[40] = "*.CHT";      // pattern of the file type chosen
    int m_nFocus = 0;                // 0, 1001, 1002, 1008; -1 while a text is applied
    int m_nOptions = 27;
    char m_szPath[264] = {};         // the path last shown in the extra area
    Cfichder* m_pAffaires = nullptr;  // recent chantiers (combo 1001), owned
    Cfichder* m_pDefauts = nullptr;   // recent prototypes (combo 1002), owned
    std::uint32_t m_nLeave = 0;       // when a combo or the title box was last left

    CComboBox m_cAffaire, m_cDefaut, m_cProjection;

    // The CDchantier made last (while it lives).
    static CDchantier* s_pDernier;
    // Opens the office dialog with a filter ("WHERE REF_ARC='...'", or
    // empty); installed by the office dialog's library part. Null: the
    // request is printed on the console.
    static int (*s_OuvreGesUlme)(const char* filter);

private:
    void SauveTitre();
    void Montre(const std::string& path);  // title, affair, projection, kind of a chantier
    void OuvreGesUlme();
    CDchantier* m_pPrecedent = nullptr;
};
