// CDorovevorDlg: the launcher's window (87 x 95 dialog units, window class
// "DorovevorExeClassName" so that a second start finds it), from which the
// user opens an affaire's folder, the chantier dialog, the address book, the
// office-management dialog, the two web-map portals and the tools' menu.
//
//   State word (m_Etat): 1 locked (the check box), 0x100 a tool runs from
//   the window, 0x200 the land surveyors' portal was opened, 0x400 the
//   national geoportal was opened, 0x800 a worker thread was started. A
//   non-zero word keeps the window open when it is deactivated; a zero one
//   ends the launcher then (unless minimised or an office-management or
//   geoportal dialog shows).
//   Settings: "TAVIK" [GENERAL] VERROUILLE_OP and LAST_SERV (the affaires
//   last opened, ';'-separated, 20 at most read), [DOROVEVOR] PMOVE ("left,
//   top, width, height", applied when inside the virtual screen by more
//   than 20 pixels at the left and top), "VB" [GESTION] STE_DER (the
//   company, "ULME") in the registry store, and DISQUE (L then R: the folder
//   whose sub-folders are the companies); "GESULME" [GEOPORTAIL] and
//   [GEOFONCIER] IEMODE (L then R, -1 when unset).
//   "GO" (or Enter in the affaire box): a text holding '.' or '\' is a
//   path (its folder), any other an affaire number (its service folder,
//   created with its parents after "CREER le dossier ..." is answered yes);
//   the folder is opened with explorer.exe, the folder one argument of its
//   own (a folder holding '"' is refused with a console line), and the
//   text goes to the top of the affaires listed once.
//   "Chantiers" and "Adresses" run their dialog in a worker thread of their
//   own under the business library's resource state.
//   F1: the help topic of the control in "Bureautique.chm" or "vek.chm".
// Threads: the program's main thread; the worker threads share the state
// word and the thread table only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Dialog.h"

namespace dorovevor {

constexpr const char* kClasse = "DorovevorExeClassName";

enum : int {
    IDD_DOROVEVOR_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDC_ADRESSES = 1008,
    IDC_CHANTIERS = 1009,
    IDC_GESULME = 1010,
    IDC_SOCIETE = 1011,
    IDC_OUTILS = 1012,
    IDC_GEOPORTAIL = 1013,
    IDC_VERROUILLE = 1014,
    IDC_AFFAIRE = 1015,
    IDC_GULMEGEOF = 1016,
    IDC_GEOFONCIER = 1017,
    IDC_GO = 1003,
    IDC_MENUGENERAL = 1005,
    IDM_ABOUTBOX = 16,
};

enum : std::uint32_t {
    kVerrouille = 1,
    kEnCours = 0x100,
    kGeofoncier = 0x200,
    kGeoportail = 0x400,
    kFils = 0x800,
};

class CDorovevorDlg : public ui::Dialog {
public:
    static constexpr int kMaxFils = 1000;

    explicit CDorovevorDlg(ui::Hwnd parent = 0);
    ~CDorovevorDlg() override;

    // Shared with the worker threads, which may outlive the window.
    using Etat = std::shared_ptr<std::atomic<std::uint32_t>>;
    Etat m_Etat = std::make_shared<std::atomic<std::uint32_t>>(0);
    std::uint32_t etat() const { return m_Etat->load(); }

    // ---- the actions
    void OnGo(bool entree);
    void OnGesulme();
    void OnGeoportail();
    void OnGeofoncier();
    void OnGulmeGeof();
    void OnChantiers();
    void OnAdresses();
    void OnVerrouille();
    void OnSocieteQuitte();
    void OnMenuGeneral();
    void OnOutils();
    // The rule of an activation change (after the default handling).
    void Activation(unsigned etat);
    // The affaire box's text and entries.
    std::string Affaire() const;

    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    // Ends the window: a modeless one is destroyed, which ends the
    // program's message loop.
    void Ferme(std::intptr_t resultat);
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    std::string_view typeName() const override { return "CDorovevorDlg"; }

    // The worker threads started and still running.
    int FilsVivants();

private:
    struct Fil {
        int id = 0;
        std::shared_ptr<std::atomic<bool>> vivant;
    };
    // Starts fn in a worker thread recorded in the table.
    void LanceFil(void (*fn)(std::string argument), std::string argument);
    void PlaceFenetre();
    void Aide(int controle);

    std::array<Fil, kMaxFils> m_Fils{};
    std::mutex m_Verrou;  // the thread table
};

// The window's template.
ui::DialogTemplate modeleDorovevor();

}  // namespace dorovevor
