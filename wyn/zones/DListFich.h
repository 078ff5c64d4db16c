// DListFich: the list of drawing files chosen by the user, which the
// commands working on sets of files walk, held by the file dialog that
// shows and edits it.
//
// m_Liste: three header strings, then the entries.
//   [0] "$L_FICH" (the project-file section of saved lists)
//   [1] the list's name ("" for a new list)
//   [2] its description ("Liste Fichiers départ" for a new list)
//   [3...] entries, a two-character prefix then the rest:
//     "D=" a folder, upper case, ending with "\"; it applies to the file
//          entries that follow it
//     "F=" a marked file: its name with extension, relative to the folder
//     "f=" an unmarked file (kept, passed over by the callers' walks)
//     "X=" a full path waiting for normalisation (it becomes marked)
//   A file entry may carry a free text after a "|" (F=PLAN.DWG|text),
//   handed out by the walk.
// A new object has a fourth string, the current project's folder, which is
// no entry and which the first normalisation drops.
// After TrieListe: no "X=", every file entry after a folder entry, texts
// upper-cased, entries in byte order of their keys (folder, the separator
// 0xA3, name, prefix: C:\AB\ before C:\A\, F= before f=), one entry per
// folder, one per name in a folder (a marked one wins). 0xA3 ("£") may not
// occur in folder or file names.
//
// Caller protocol: construct (title, filter, initial folder), set
// m_TypeCharge, DoModal; while m_Mode is not 0, SelectionMep then DoModal
// again; when the result is 1, Rembobine and FichierSuivant until 0,
// passing over the 'f' answers.
// Load kinds (m_TypeCharge): 0 a plain list; 1 or 2 the load buttons are
// offered; 4 the entity-buffer button. On return 2 "Charger Lecture", 1
// "Charger Interactif", the negated value "Entités Buffer AUTOCAD".
//
// The dialog (DoModal): the platform's file dialog with template 142 below
// it: the user adds files with "Ajouter", sees the list as a folder list
// (1010) and the files of the current folder (1012), images 0 marked, 1
// unmarked, 2 missing; it closes by "OK", a load button, a frame button
// or cancel. Frames (m_Mode): 2 draw the frames of the names accepted, 1
// frames drawn, let the user pick (SelectionMep), 0 none.
//   Strings: Windows-1252. Threads: the host's main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "platform/ui/messages.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/CFileDialog.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/CVekListCtrl.h"

class Cfichder;

class DListFich : public CFileDialog {
public:
    static constexpr int IDD = 142;
    static constexpr int IDC_LISTE_REP = 1010, IDC_LISTE_FICH = 1012, IDC_COMPTE = 1008;
    static constexpr int IDC_DOSSIER = 1009, IDC_REP_COURANT = 1021, IDC_MENU = 1015, IDC_OK = 1020,
                         IDC_LISTES = 1013, IDC_VIDER = 1019, IDC_SAUVER = 1016, IDC_LECTURE = 1082,
                         IDC_INTERACTIF = 1083, IDC_CADRES_LISTE = 1085, IDC_CADRES_FILTRE = 1086,
                         IDC_BUFFER = 1084, IDC_AIDE = 1036, IDC_CHANTIER = 1148;
    // The file dialog's name box (the template's 1148 is the button).
    static constexpr int IDC_NOM = 1148;
    static constexpr char kSepCle = '\xA3';
    static constexpr int kTailleNoms = 60000;

    // Title, filter ("description|pattern|...||", at most 499 characters)
    // and initial folder (at most 259) may be null or empty.
    DListFich(const char* titre, const char* filtre, const char* dossier, CWnd* parent);
    ~DListFich() override;

    // m_Resultat: 1 accepted, 2 cancelled.
    std::intptr_t DoModal() override;
    // The walk back to its start; 1.
    int Rembobine();
    // The next file entry: its full path (folder and name), its text after
    // "|" into texte when given; 'F' a marked file, 'f' an unmarked one, 0
    // at the end.
    int FichierSuivant(std::string& chemin, std::string* texte = nullptr);
    // Adds the change to the shared count (0 recounts the file entries,
    // marked and unmarked); the count.
    int MajCompte(int changement);
    // Appends one marked file (a folder entry first when it differs from
    // the last one); 1.
    int AjouteFichier(const char* chemin);
    // Every file of a drop appended so; their number.
    int AjouteDeposes(WPARAM depot);
    // Normalises the list.
    void TrieListe();
    // Whether the file exists (at most 260 characters), its extension
    // completed or replaced from m_Extensions; 1 when found (chemin then the
    // file found, info its status when given), else 0.
    int TrouveFichier(std::string& chemin, sys::FileInfo* info = nullptr);
    // A typed pattern expanded with the extensions of the selected filter;
    // the number of parts.
    int DevelopeMasque(std::string& motif);
    // The title of a DXF or DWG file ("Titre du Fichier " when none).
    static std::string GetTitre(const char* chemin);
    static int EcritTitre(const char* chemin, const char* titre);
    // Loads another saved list or saves this one through the project's
    // variable dialog.
    void OnDialVarCht();
    // The listing of the list, one line per file, opened in the editor.
    void ExporteListe();
    // The drawing side of a frame request (m_Mode 2: the frames of the
    // names accepted drawn first; 1: the user picks frames, each picked
    // one's file appended as "X=", then every frame erased); 1.
    int SelectionMep();
    // The frame of a DWG or DXF file on the layer "$MEP_SELECT_ZONE" in the
    // colour after couleur (1 to 15, then 1 again); 1 when drawn (and for
    // a DWG read but too narrow), else 0.
    static int DessineCadre(const char* chemin, short& couleur);

    // --- The window.
    bool OnInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    int OnFileNameOK() override;
    bool onCommand(int id, unsigned code, ui::Hwnd control) override;
    using CFileDialog::GetTemplateDialog;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onCancel() override;
    // Between the entries and the two lists: sauve from the lists into the
    // entries, else the lists rebuilt from the entries.
    void EchangeListes(bool sauve);
    // The folder box's text taken as a service, a folder, a file or a
    // pattern, and shown by the file dialog.
    void ChangeRepertoire();

    // --- Members, in order.
    CVekListCtrl m_ListeRep;
    CVekListCtrl m_ListeFich;
    CStringArray m_Liste;
    std::string m_RepCourant;
    CStringArray m_Extensions;
    int m_Affichage = 0;
    int m_MargeFich = 0, m_MargeCompte = 0, m_MargeSauve = 0;
    int m_TypeCharge = 0;
    int m_Mode = 0;
    std::string m_Titre;
    char m_Filtre[500] = {};
    char m_RepInitial[260] = {};
    int m_Resultat = 2;
    Cfichder* m_pFichder = nullptr;
    int m_Index = 0;
    int m_IndexRep = 0;

    // Module-wide: the dialog open (null: none), the count line's count,
    // the folder box's text remembered when it took the focus, the tick of
    // the last addition from the name box.
    static DListFich* s_Ouvert;
    static int s_Compte;
    static std::string s_TexteDossier;
    static std::uint32_t s_DernierAjout;

private:
    void Sauve() { EchangeListes(true); }
    void Recharge() { EchangeListes(false); }
    void Ferme(int resultat);
    void MenuFichiers();
    void MenuDossiers();
    void FinEditionFichier(const ui::NmLvDispInfo& info);
    void FinEditionDossier(const ui::NmLvDispInfo& info);
    void RetireDossiers();
    void EditeTitre();
    void ChangeType();
    void CadresListe();
    void CadresFiltre();
    void Explore(bool chantier);
    // The margins measured, or the three controls stretched to them.
    void Dimensionne(bool mesure);

    std::unique_ptr<char[]> m_pNoms;
    CComboBox m_Dossier;
    size_t m_PositionCourant = 0;  // the entry of m_RepCourant shown
    bool m_Mesure = false;         // the margins are measured
};

// The file dialog shows path: it goes to the name box and is accepted, the
// thread's messages are taken until a paint or message 1024 (at most
// 1,000 ms of the layer's clock), then the same once more.
void ValideDossierDialogue(CFileDialog& dialogue, const std::string& chemin);

// The normalisation of a list (header kept) as TrieListe does it.
void liste_fichiers_normalise(CStringArray& liste);
// One step of the walk as FichierSuivant does it (index and index_rep the
// walk's positions).
int liste_fichiers_suivant(const CStringArray& liste, int& index, int& index_rep, std::string& chemin,
                           std::string* texte);
