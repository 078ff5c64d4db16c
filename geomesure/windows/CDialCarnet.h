// CDialCarnet: the field-book page of the survey main window: it opens,
// appends (1), synchronises by index (2), converts and saves field-book
// files (flag 0x10000: the Psion database reader), shows the book
// filtered by its display configuration ("VIEWS_CARNET"), completes the
// missing target heights and writes the JOB file.
//   A file that is not ".Carnet" is converted into a ".Carnet" file beside
//   it (in "VAdud\" for a file of the chantier's folder).
//   Threads: the user-interface thread.
#pragma once

#include "geomesure/windows/CDialTable.h"
#include "geomesure/windows/VAdudListCtrl.h"

class CLinesCarnet;
class CLinesPoints;
class CDialExportTopo;

class GEOMESURE_API CDialCarnet : public CDialTable {
public:
    explicit CDialCarnet(CWnd* parent = nullptr);
    ~CDialCarnet() override;

    void Initialise();
    int OpenCarnet(const char* path, int flags);
    int SaveCarnet(const char* path, int flags, CDialExportTopo* exportDefinition = nullptr);
    int OnAddOpenCarnet(int mode);
    int SaveAsJobCovadis(const char* path);
    void OnOpenCarnet() { OnAddOpenCarnet(0); }
    void OnAddOtherCarnet() { OnAddOpenCarnet(1); }
    void OnSynchroCarnet() { OnAddOpenCarnet(2); }
    void OnSaveCarnet() { SaveCarnet(nullptr, 0); }
    void OnSaveAsCarnet();
    void OnSaveTableAs();
    void OnEditCarnet();
    void OnCloseCarnet();
    // The number of heights filled in.
    int OnMajHmires();
    void OnCorrDerive() {}
    void OnCancelCorrDerive() {}
    int UpdateDialog(int flags) override;
    static int _mListCarnetUpdate(VAdudListCtrl& list, CDialDefAffichage& config, CLinesPoints* points);

    CLinesBuf* Table() const override;
    VAdudListCtrl& Liste() override { return m_ListCarnet; }
    int ListId() const override { return IDC_LIST; }
    int Recharge() override { return OpenCarnet(nullptr, 0); }
    CString Aide(int id) const override;

    void doDataExchange(ui::DataExchange& dx) override;
    std::string_view typeName() const override { return "CDialCarnet"; }

    CLinesCarnet* m_pLinesCarnet = nullptr;
    VAdudListCtrl m_ListCarnet;

private:
    static constexpr int IDC_LIST = 1000;
    CLinesPoints* pointsPrincipaux() const;
    void rafraichit();
};
