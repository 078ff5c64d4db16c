// CDialEditBox and EditStringBox: the one-call text prompt. A resizable
// dialog (template 101) with one field, of one line or (flag 4) of
// several, optional upper case (8), lower case (16), horizontal scrolling
// (128), a character limit and a help button.
//   m_rcSize, when more than 10 pixels each way, sizes the dialog: its
//   width is the rectangle's height and its height the rectangle's width,
//   the order the callers have always passed them in.
//   EditStringBox: the length of the text on OK (the text set), -1 on any
//   other end (the text as it was).
#pragma once

#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CDialEditBox : public ui::Dialog {
public:
    explicit CDialEditBox(CWnd* parent = nullptr);

    static int EditStringBox(CString& text, int maxChars, const char* title, int flags, const char* helpTopic,
                             const char* helpFile, CWnd* parent);

    std::intptr_t DoModal() { return doModal(); }
    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void OnSize(UINT type, int cx, int cy);
    void OnAide();
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialEditBox"; }

    CString m_strTitle;
    CString m_strHelpTopic;
    CString m_strHelpFile;
    RECT m_rcSize{};
    int m_nMaxChars = 0;
    int m_nFlags = 0;
    CString m_strText;
};

WIDGAL_API int EditStringBox(CString& text, int maxChars, const char* title, int flags, const char* helpTopic,
                             const char* helpFile, CWnd* parent);
