// The controls both export dialogs share: the parameter set (1071), the
// output path's file dialog (1077) and folder browser (1078), the error
// drawing's file dialog (1083), the WAU table (1032: its files, the table
// looked for when left), the WAU users (1033) and the integration
// projects (1179), and the controls' background colours. Each dialog
// keeps one, made over itself.
//   Threads: the host's main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Dialog.h"
#include "widgal/mfc/CComboBox.h"

class CParamsExport;

enum : int {
    IDC_EXPORT_JEU = 1071, IDC_EXPORT_SOURCE = 1064, IDC_EXPORT_MOTIF = 1062, IDC_EXPORT_FICHIER = 1077,
    IDC_EXPORT_DOSSIER = 1078, IDC_EXPORT_ERREUR = 1067, IDC_EXPORT_FICHIER_ERREUR = 1083, IDC_EXPORT_WAU = 1032,
    IDC_EXPORT_USER = 1033, IDC_EXPORT_PROJET = 1179,
};

class CExportCommun {
public:
    // n: the entries of the set.
    CExportCommun(ui::Dialog& dialogue, CParamsExport& parametres, size_t n);
    // The handlers registered (from the dialog's onInitDialog).
    void Installe();
    void JeuParametres();
    void FichierSortie();
    void DossierSortie();
    void FichierErreur();
    void QuitteTable();
    void RemplitTables();
    void RemplitUsers();
    void RemplitProjets();
    // The colour message of a control: the background of the controls
    // that name the treatment (cyan) and of its options (pink).
    ui::LResult Couleur(ui::WParam w, ui::LParam l) const;

private:
    ui::Dialog& d_;
    CParamsExport& p_;
    size_t n_;
    CComboBox wau_, projets_;
};

// The folder of the default project file ("C:\" without one).
std::string export_dossier_projet();
// The plug-in's open dialog over a name; the chosen path or empty.
std::string export_choisit_fichier(const std::string& nom, const char* extension, const char* filtre,
                                   std::uint32_t drapeaux);
