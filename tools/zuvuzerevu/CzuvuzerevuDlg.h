// The translator's window (dialog 102, "zuvuzerevu"): a dictionary named
// by its folder and name, files dropped on the window to collect their new
// texts into it, the four sorts of the dictionary, the translation batch
// files (".TRA") and the two help builders; everything it does is told in
// its log box.
//   Batch lines, split at ';' (at most 101 fields, each trimmed), the
//   command compared exactly; a first field beginning with "'" is a comment:
//     SETDIR;source folder;target folder
//     LOADDICO;name;extension    word, exclusion and target lists loaded,
//                                their sizes checked, the kind set
//     MAJDICO;files              new pieces collected (the list rewritten)
//     TRANSLATE;files;target     each file translated to the target ("*"
//                                after its first character: the text before
//                                it + the file's name; ending with '\': the
//                                folder + the file's name; else itself)
//     XCOPY;arguments            the program "XCOPY.exe" started with them
//                                (no command interpreter), as mapped by
//                                [PROGRAMMES]
//   When the word and target lists differ in size, their lines side by side
//   go to a new file of the user's temporary folder, which a message names.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "tools/zuvuzerevu/Dico.h"

namespace zuvuzerevu {

constexpr int IDD_ZUVUZEREVU_DIALOG = 102, IDD_ABOUTBOX = 100;
constexpr int IDC_DIR_DICO = 1000, IDC_NOM_DICO = 1004, IDC_BATCH = 1010, IDC_MODE = 1017, IDC_LOG = 1020,
              IDC_TRI_ASC = 1021, IDC_TRI_DSC = 1022, IDC_TRI_LASC = 1023, IDC_TRI_LDSC = 1024,
              IDC_AIDE_TXT = 1025, IDC_AIDE_HTM = 1026, IDC_TYPE = 1027, IDC_TEST = 1028;
constexpr unsigned IDM_ABOUTBOX = 0x0010;

class CAboutDlg : public ui::Dialog {
public:
    CAboutDlg();
    std::string_view typeName() const override { return "CAboutDlg"; }
};

class CzuvuzerevuDlg : public ui::Dialog {
public:
    CzuvuzerevuDlg();

    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CzuvuzerevuDlg"; }

    // Inserts text at the log's caret.
    void Log(const std::string& texte);
    // Takes the window's values: the folder (a '\' added), the paths.
    void Valeurs();
    void OnDropFiles(ui::WParam drop);
    // Drops of files, as the window takes them.
    void TraiteFichiers(const std::vector<std::string>& fichiers);
    // Sorts the word list file: "A", "D", "AL", "DL".
    void TrieDico(const char* mode);
    // The batch runner: a file dialog, then ExecuteTraFichier.
    void ExecuteTra();
    void ExecuteTraFichier(const std::string& fichier);
    void OnTest();
    void OnAbout();

    std::string m_DirDico;   // control 1000
    std::string m_NomDico = "RIEN-CPP";  // control 1004
    int m_Type = 0;          // control 1027
    int m_Mode = 0;          // control 1017
    std::string m_FicDico, m_FicExclus;
    std::string m_DirCible;  // the target folder of SETDIR
    std::string m_DernierTra;
    CTraducteur m_Trad;
};

// The application: the window shown modally; the program ends with it.
class CzuvuzerevuApp {
public:
    int InitInstance();
};


}  // namespace zuvuzerevu
