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
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_ALLOWMULTISELECT = 0x200,
                        OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_EXPLORER = 0x80000;
constexpr unsigned FNERR_INVALIDFILENAME = 0x3002;
constexpr unsigned WM_CANCELMODE = 0x001F;

class WIDGAL_API CFileDialog : public ui::Dialog {
public:
    CFileDialog(int openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                std::uint32_t flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr, std::uint32_t structSize = 0);

    virtual std::intptr_t DoModal();
    std::intptr_t doModal() override { return DoModal(); }
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }

    CString GetPathName() const;  // the first answer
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
    } m_ofn;
    CString m_szFileName;  // the file name buffer: the initial name, then the answer
    int m_bOpenFileDialog = 1;

protected:
    void Remplir();
    void Ouvre(const std::string& folder);
    std::vector<std::string> Motifs() const;

    CString m_strDefExt;
    std::vector<std::pair<CString, CString>> m_Filtres;  // description, patterns
    CString m_strDossier;  // the folder shown, without a trailing backslash
    CString m_strMotif;    // a pattern typed, replacing the filter's
    std::vector<CString> m_Reponses;
    unsigned m_nError = 0;
};
