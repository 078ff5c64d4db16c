// The platform's find and replace dialogs: modeless, owned by a window
// that they tell what the user asks through the registered message
// "commdlg_FindReplace" (findReplaceMessage), sent with lParam the
// dialog's FindReplace record.
//   Find (template kFindDialogId): the text (kIdFindWhat), whole word
//   (kIdWholeWord), match case (kIdMatchCase), up or down (kIdUp, kIdDown),
//   "Suivant" (IDOK) and "Annuler" (IDCANCEL); FR_HIDEWHOLEWORD leaves the
//   whole-word box out. Replace (kReplaceDialogId) adds the replacement
//   (kIdReplaceWith), "Remplacer" (kIdReplace) and
//   "Remplacer tout" (kIdReplaceAll), and searches down.
//   Each button sends the message with the flags of the dialog's state and
//   one of FR_FINDNEXT, FR_REPLACE, FR_REPLACEALL; closing it sends
//   FR_DIALOGTERM, after which the record must not be used: the window
//   goes once the owner has answered (and the object with it when
//   autoDelete is set, for one made with new). The buttons
//   that act stay greyed while the text to find is empty.
// Threads: the owner's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Dialog.h"

namespace ui {

inline constexpr unsigned FR_DOWN = 0x1, FR_WHOLEWORD = 0x2, FR_MATCHCASE = 0x4, FR_FINDNEXT = 0x8,
                          FR_REPLACE = 0x10, FR_REPLACEALL = 0x20, FR_DIALOGTERM = 0x40,
                          FR_HIDEWHOLEWORD = 0x10000;
inline constexpr int kFindDialogId = 1540, kReplaceDialogId = 1541;
inline constexpr int kIdFindWhat = 0x480, kIdReplaceWith = 0x481, kIdWholeWord = 0x410, kIdMatchCase = 0x411,
                     kIdUp = 0x420, kIdDown = 0x421, kIdReplace = 0x400, kIdReplaceAll = 0x401;

// The number of "commdlg_FindReplace".
UI_API unsigned findReplaceMessage();

struct FindReplace {
    unsigned flags = FR_DOWN;
    std::string findWhat, replaceWith;
    Hwnd owner = 0;
};

class UI_API FindReplaceDialog : public Dialog {
public:
    FindReplaceDialog() = default;
    // Makes and shows the dialog (find only, or find and replace); false
    // when it cannot be made.
    bool create(bool findOnly, std::string_view findWhat, std::string_view replaceWith, unsigned flags,
                Hwnd owner);
    // The dialog whose record a message carries.
    static FindReplaceDialog* fromNotify(LParam lParam);

    const FindReplace& data() const { return data_; }
    std::string findString() const { return data_.findWhat; }
    std::string replaceString() const { return data_.replaceWith; }
    bool searchDown() const { return (data_.flags & FR_DOWN) != 0; }
    bool matchCase() const { return (data_.flags & FR_MATCHCASE) != 0; }
    bool matchWholeWord() const { return (data_.flags & FR_WHOLEWORD) != 0; }
    bool findNext() const { return (data_.flags & FR_FINDNEXT) != 0; }
    bool replaceCurrent() const { return (data_.flags & FR_REPLACE) != 0; }
    bool replaceAll() const { return (data_.flags & FR_REPLACEALL) != 0; }
    bool isTerminating() const { return (data_.flags & FR_DIALOGTERM) != 0; }
    bool findOnly() const { return findOnly_; }

    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    bool onCommand(int id, unsigned code, Hwnd control) override;
    LResult windowProc(unsigned message, WParam wParam, LParam lParam) override;
    void postNcDestroy() override;
    std::string_view typeName() const override { return "FindReplaceDialog"; }

    bool autoDelete = false;

private:
    void tell(unsigned what);
    void enableButtons();
    FindReplace data_;
    bool findOnly_ = true;
    bool closing_ = false;
};

}  // namespace ui
