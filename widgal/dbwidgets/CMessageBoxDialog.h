// CMessageBoxDialog: the suite's message box. The platform's style bits
// (button sets 0-9, icon, default button, help, alignment) plus its own: a
// count-down after which the box answers with its default button (or, in
// disabled mode, after which its buttons become usable), "Oui pour Tous" /
// "Non pour Tous", skip and ignore-all sets, a "do not show again" check
// box whose answer is remembered, right-aligned buttons, silence.
// Controls and layout are computed at run time in dialog units
// (template 241), so the box fits any message.
//   Count-down: timer 2201, one tick a second on the dialog layer's clock;
//   the default button's caption shows "%s = %d" while it runs.
//   Remembered answers: 32-bit values of the registry key
//   g_RegTAVIK_32 "\<program>\MessageBoxes", under m_NomValeur, or the help
//   identifier when there is one, else a name made from a 64-bit hash of
//   the whole message ("Msg" and 16 hex digits), so that two messages do
//   not share an answer. Registry failures only forget.
//   Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

constexpr std::uint32_t MB_NEPLUSAFFICHER = 0x01000000;
constexpr std::uint32_t MB_NEPLUSDEMANDER = 0x02000000;
constexpr std::uint32_t MB_OUIPOURTOUS = 0x04000000;
constexpr std::uint32_t MB_NONPOURTOUS = 0x08000000;
constexpr std::uint32_t MB_BOUTONSADROITE = 0x10000000;
constexpr std::uint32_t MB_SANSSON = 0x20000000;
constexpr std::uint32_t MB_CONTINUEABANDON = 7;
constexpr std::uint32_t MB_PASSERANNULER = 8;
constexpr std::uint32_t MB_IGNORERANNULER = 9;
constexpr std::uint32_t MB_HELP = 0x4000;
constexpr int IDOUIPOURTOUS = 14, IDNONPOURTOUS = 15, IDPASSER = 16, IDPASSERTOUT = 17, IDIGNORERTOUT = 18;
constexpr int IDC_NEPLUS = 19;
constexpr unsigned kMessageBoxTimer = 2201;

// An icon: a resource number of the platform's (IDI_...), 0 for none.
using HICON = std::uintptr_t;

struct tagMSGBOXBTN {
    int id;
    unsigned texteId;
};

class WIDGAL_API CMessageBoxDialog : public ui::Dialog {
public:
    CMessageBoxDialog(CWnd* parent, const char* message, const char* title = nullptr, unsigned style = 0,
                      unsigned helpId = 0);
    CMessageBoxDialog(CWnd* parent, unsigned messageId, unsigned titleId = 0, unsigned style = 0,
                      unsigned helpId = 0);
    ~CMessageBoxDialog() override;

    void SetStyle(unsigned style) { m_Style = style; }
    unsigned GetStyle() const { return m_Style; }
    void SetMessage(const char* text) { m_Message = text ? text : ""; }
    void SetMessage(unsigned id);
    CString GetMessageA() const { return m_Message; }
    void SetTitle(const char* text);
    void SetTitle(unsigned id);
    CString GetTitle() const { return m_Titre; }
    void SetMessageIcon(HICON icon) { m_Icone = icon; }
    HICON GetMessageIcon() const { return m_Icone; }
    void SetTimeout(int seconds, int disabled)
    {
        m_Delai = seconds;
        m_DelaiBloque = disabled;
    }
    int GetTimeoutSeconds() const { return m_Delai; }
    int GetTimeoutDisabled() const { return m_DelaiBloque; }

    // The button chosen, or the remembered answer without showing anything.
    std::intptr_t DoModal();
    std::intptr_t doModal() override { return DoModal(); }
    void EndDialog(int result);
    // Forgets every remembered answer of the program.
    static void ResetMessageBoxes();
    // The name the answer is remembered under.
    CString GenerateRegistryKey() const;
    // The registry key of the remembered answers.
    static std::string RegistryPath();

    bool onInitDialog() override;
    bool preTranslateMessage(sys::Msg& msg) override;
    bool onCommand(int id, unsigned code, HWND control) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CMessageBoxDialog"; }

    // The buttons, in display order, after the box was shown.
    const std::vector<tagMSGBOXBTN>& Buttons() const { return m_Boutons; }
    int DefaultButton() const { return m_BoutonDefaut; }
    int EscapeButton() const { return m_BoutonEchap; }

    CString m_Message;
    CString m_Titre;
    unsigned m_Style = 0;
    unsigned m_AideId = 0;
    HICON m_Icone = 0;
    int m_Delai = 0;
    int m_DelaiBloque = 0;
    unsigned m_IdTimer = 0;
    CString m_NomValeur;

protected:
    void ParseStyle();
    void AddButton(int id, unsigned textId, bool isDefault, bool isEscape);
    int XDialogUnitToPixel(int x);
    int YDialogUnitToPixel(int y);
    void CreateMessageControl();
    void CreateCheckboxControl();
    void CreateButtonControls();
    void DefineLayout();
    void OnTimer();
    bool Countdown() const { return m_IdTimer != 0; }
    void EnableAll(bool on);

    std::vector<tagMSGBOXBTN> m_Boutons;
    int m_BoutonDefaut = -1;
    int m_BoutonEchap = -1;
    HWND m_IconControl = 0;
    HWND m_MessageControl = 0;
    HWND m_CheckBox = 0;
    ui::Size m_Dlu{};
    ui::Size m_IconSize{};
    ui::Size m_MessageSize{};
    ui::Size m_CheckSize{};
    ui::Size m_ButtonSize{};
};

// Shows a box whose message and title are the text.
WIDGAL_API int MyAfxMessageBox(const char* text, unsigned style = 0, unsigned helpId = 0);
