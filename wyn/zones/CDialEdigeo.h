// CDialEdigeo: the EDIGEO import dialog (template 230). The user drops or
// pastes the header files (".THF") of the sets, chooses the department, the
// output mode, the mapping table, the projection and whether the cadastre
// database is updated, and presses "TRAITER": a CEdigeo worker imports
// every header of the list and the problems met replace the list.
//   One dialog lives for the plug-in's life (dial_edigeo), so its settings
//   stay from one use to the next.
//   Settings: "TAVIK", section "GESULME" (stores L, R): "DIRCADASTRE" the
//   cadastre base folder, "DataCadastre" the cadastre database.
//   Threads: the host's main thread.
#pragma once

#include <string>

#include "platform/ui/Dialog.h"

constexpr int IDD_EDIGEO = 230;
enum : int {
    IDC_EDI_LISTE = 1000, IDC_EDI_MAJ = 1285, IDC_EDI_TABLE = 1286, IDC_EDI_SORTIE = 1287, IDC_EDI_DEP = 1288,
    IDC_EDI_PROJ = 1289,
};

class CDialEdigeo : public ui::Dialog {
public:
    explicit CDialEdigeo(ui::Hwnd parent);
    ~CDialEdigeo() override;

    std::intptr_t doModal() override;
    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override;
    void OnDropdownTable();
    void onOK() override;
    std::string_view typeName() const override { return "CDialEdigeo"; }

    std::string departement = "45";
    int sortie = 0;
    std::string table = "EToCadastre.EDIGEO";
    int maj_cadastre = 1;
    std::string projection = "_AUTO";

private:
    ui::Hwnd survole_ = 0;
};

extern CDialEdigeo dial_edigeo;

// The command.
void SEDIGEO();
