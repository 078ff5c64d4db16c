// CFileDialog: the platform's open and save dialog on the dialog layer
// (template 1536): the folder shown, its sub-folders ("[name]", "[..]" to
// go up) then its files that match the chosen filter, a file name field and
// the filter list. Everything is listed and tested through the system
// layer's paths (platform/sys/files.h).
//   Filter: "description|pattern;pattern|...||", as the platform takes it.
//   OK: a name typed (relative to the folder shown, or a full path) is the
//   answer (the default extension added when it has none); a folder name
//   opens that folder; a name with * or ? becomes the filter; with the
//   field empty, the files selected in the list are the answer (several
//   with OFN_ALLOWMULTISELECT). OFN_FILEMUSTEXIST refuses a missing file,
//   OFN_OVERWRITEPROMPT asks before an existing one is replaced.
//   An initial name the platform refuses (characters < > | " or control
//   bytes, or longer than the buffer) makes DoModal fail at once (0) with
//   CommDlgExtendedError FNERR_INVALIDFILENAME.
//   Before it acts on an empty or wildcard name, OK asks the dialog with
//   WM_CANCELMODE: an answer of 0 means the message was taken.
//   A wildcard name with a folder ("C:\AFF\*.cht") opens that folder and
//   filters by its last part; a file typed with another existing folder
//   opens that folder, the name box keeping the bare name.
//   Explorer hooks, as the platform's Explorer-style dialog gives them:
//   with OFN_ENABLETEMPLATE and m_ofn.lpTemplateName, the template of that
//   id from m_ofn.hInstance (null: the module current when DoModal runs,
//   ModuleState.h) is made a child dialog below the standard controls; its
//   controls' commands and notifications come to this object's handlers,
//   its keys to this dialog's manager, and its controls are items of this
//   dialog. The name box answers as control 1148 (IDC_NOM_FICHIER). While
//   the dialog runs, GetPathName is the path it shows (the folder joined
//   with the name box). OnInitDone runs once the dialog and its template
//   are ready; OnFileNameChange when the list's selection or the folder
//   changes; OnTypeChange when another filter is picked; OnFileNameOK when
//   OK accepts a path, before the dialog ends: non-zero keeps it open. OK
//   is also the command IDOK sent to the dialog, so a program may steer
//   the dialog by writing into the name box and sending it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "widgal/api.h"
#include "widgal/mfc/ModuleState.h"
#include "widgal/widgets/uitypes.h"

constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_ENABLEHOOK = 0x20,
                        OFN_ENABLETEMPLATE = 0x40, OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800,
                        OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000, OFN_ENABLESIZING = 0x800000;
constexpr unsigned FNERR_INVALIDFILENAME = 0x3002;
constexpr unsigned WM_CANCELMODE = 0x001F;

class WIDGAL_API CFileDialog : public ui::Dialog {
public:
    CFileDialog(int openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                std::uint32_t flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr, std::uint32_t structSize = 0);

    ~CFileDialog() override;

    virtual std::intptr_t DoModal();
    std::intptr_t doModal() override { return DoModal(); }
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }

    // Explorer hooks (see above). OnInitDialog runs once the template's
    // child is made and the data exchanged, before the folder is listed.
    virtual bool OnInitDialog() { return true; }
    virtual int OnFileNameOK() { return 0; }
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnTypeChange() {}

    CString GetPathName() const;  // the first answer; while running, the path shown
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;  // the folder shown
    std::vector<CString> GetPathNames() const;  // every answer
    unsigned CommDlgExtendedError() const { return m_nError; }

    bool onInitDialog() override;
    void onOK() override;
    std::string_view typeName() const override { return "CFileDialog"; }

    struct OpenFileName {
        std::uint32_t Flags = 0;
        CString lpstrInitialDir;
        CString lpstrTitle;
        int nFilterIndex = 1;
        int nMaxFile = 260;
        HINSTANCE hInstance = nullptr;  // the module of the template; null: the current one
        int lpTemplateName = 0;         // the child template's id (OFN_ENABLETEMPLATE)
    } m_ofn;
    CString m_szFileName;  // the file name buffer: the initial name, then the answer
    int m_bOpenFileDialog = 1;

protected:
    void Remplir();
    void Ouvre(const std::string& folder);
    std::vector<std::string> Motifs() const;
    // The child dialog of the template, or null.
    ui::Dialog* GetTemplateDialog() const { return m_pModele.get(); }

    CString m_strDefExt;
    std::vector<std::pair<CString, CString>> m_Filtres;  // description, patterns
    CString m_strDossier;  // the folder shown, without a trailing backslash
    CString m_strMotif;    // a pattern typed, replacing the filter's
    std::vector<CString> m_Reponses;
    unsigned m_nError = 0;

private:
    class Modele;
    std::unique_ptr<ui::Dialog> m_pModele;
    ui::DialogTemplate m_Modele;  // the child template found by DoModal
    int m_nModeleY = 0;           // where it goes, dialog units
    bool m_bInitDone = false;
};
