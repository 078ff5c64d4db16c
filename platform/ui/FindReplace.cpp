/*
 * Builds the find and replace dialogs from one class and reports the user's requests to an owner
 * window. create fills the shared record data_ and the template, onInitDialog copies the record
 * into the controls, and tell reads the controls back into it before sending its address to the
 * owner. Closing runs in two steps: a final notification, then a posted message that destroys the
 * window.
 */
#include "platform/ui/FindReplace.h"

#include "platform/sys/messages.h"
#include "platform/ui/Controls.h"

namespace ui {

// The name is registered on the first call and the number kept, so later calls return the same
// value.
unsigned findReplaceMessage()
{
    static const unsigned m = sys::registerWindowMessage("commdlg_FindReplace");
    return m;
}

bool FindReplaceDialog::create(bool findOnly, std::string_view findWhat, std::string_view replaceWith,
                               unsigned flags, Hwnd owner)
{
    findOnly_ = findOnly;
    // Only the three search options enter the record; FR_HIDEWHOLEWORD is read from the argument
    // further down. Flags 0x10005 for a find dialog store 0x5 and leave the box out.
    data_.flags = flags & (FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
    if (!findOnly) data_.flags |= FR_DOWN;
    data_.findWhat = findWhat;
    data_.replaceWith = replaceWith;
    data_.owner = owner;
    std::vector<ControlSpec> c{label(-1, "&Rechercher :", 6, 9, 52, 8), editBox(kIdFindWhat, 60, 7, 114, 12, WS_BORDER)};
    int y = 26;
    if (!findOnly) {
        c.push_back(label(-1, "Rem&placer par :", 6, 27, 52, 8));
        c.push_back(editBox(kIdReplaceWith, 60, 25, 114, 12, WS_BORDER));
        y = 44;
    }
    if (!(flags & FR_HIDEWHOLEWORD)) c.push_back(checkBox(kIdWholeWord, "Mot &entier seulement", 6, y, 100, 10));
    c.push_back(checkBox(kIdMatchCase, "Respecter la &casse", 6, y + 14, 100, 10));
    if (findOnly) {
        c.push_back(groupBox(-1, "Direction", 110, y - 2, 64, 28));
        c.push_back(radioButton(kIdUp, "&Haut", 114, y + 10, 28, 10, WS_GROUP | WS_TABSTOP));
        c.push_back(radioButton(kIdDown, "&Bas", 144, y + 10, 28, 10));
    }
    c.push_back(defPushButton(IDOK, "&Suivant", 182, 5, 64, 14));
    if (!findOnly) {
        c.push_back(pushButton(kIdReplace, "&Remplacer", 182, 22, 64, 14));
        c.push_back(pushButton(kIdReplaceAll, "Remplacer &tout", 182, 39, 64, 14));
    }
    c.push_back(pushButton(IDCANCEL, "Annuler", 182, findOnly ? 22 : 56, 64, 14));
    DialogTemplate t = ui::dialogTemplate(findOnly ? kFindDialogId : kReplaceDialogId,
                                      findOnly ? "Rechercher" : "Remplacer", 252, findOnly ? 62 : 76,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, std::move(c));
    setTemplate(std::move(t));
    return createModeless(owner, true);
}

FindReplaceDialog* FindReplaceDialog::fromNotify(LParam lParam)
{
    // The pointer is only compared with the records of live dialogs, so an lParam from elsewhere
    // gives null.
    auto* record = reinterpret_cast<FindReplace*>(lParam);
    if (!record) return nullptr;
    // The record is the first member a dialog hands out: find the dialog
    // that owns it among the windows of the thread.
    for (Hwnd h : sys::enumThreadWindows(sys::getCurrentThreadId()))
        if (auto* d = dynamic_cast<FindReplaceDialog*>(Window::fromHandle(h)); d && &d->data_ == record) return d;
    return nullptr;
}

bool FindReplaceDialog::onInitDialog()
{
    const bool r = Dialog::onInitDialog();
    setItemText(kIdFindWhat, data_.findWhat);
    if (!findOnly_) setItemText(kIdReplaceWith, data_.replaceWith);
    // The box is missing when create was given FR_HIDEWHOLEWORD.
    if (item(kIdWholeWord)) checkButton(kIdWholeWord, matchWholeWord() ? BST_CHECKED : BST_UNCHECKED);
    checkButton(kIdMatchCase, matchCase() ? BST_CHECKED : BST_UNCHECKED);
    if (findOnly_) checkRadioButton(kIdUp, kIdDown, searchDown() ? kIdDown : kIdUp);
    enableButtons();
    return r;
}

void FindReplaceDialog::enableButtons()
{
    const bool some = !itemText(kIdFindWhat).empty();
    for (int id : {static_cast<int>(IDOK), kIdReplace, kIdReplaceAll})
        if (const Hwnd b = item(id)) sys::enableWindow(b, some);
}

// Rebuilds the flags from nothing, so the action bit of the previous request does not linger.
// Match case ticked in a replace dialog with FR_REPLACE gives 0x4 + 0x1 + 0x10 = 0x15. The message
// is sent, not posted: the owner has read the record when this returns.
void FindReplaceDialog::tell(unsigned what)
{
    data_.findWhat = itemText(kIdFindWhat);
    if (!findOnly_) data_.replaceWith = itemText(kIdReplaceWith);
    unsigned f = 0;
    if (isButtonChecked(kIdWholeWord) == BST_CHECKED) f |= FR_WHOLEWORD;
    if (isButtonChecked(kIdMatchCase) == BST_CHECKED) f |= FR_MATCHCASE;
    if (!findOnly_ || isButtonChecked(kIdDown) == BST_CHECKED) f |= FR_DOWN;
    data_.flags = f | what;
    if (data_.owner && sys::isWindow(data_.owner))
        sys::sendMessage(data_.owner, findReplaceMessage(), 0, reinterpret_cast<LParam>(&data_));
}

void FindReplaceDialog::onOK()
{
    if (!itemText(kIdFindWhat).empty()) tell(FR_FINDNEXT);
}

namespace {
constexpr unsigned kGone = WM_USER + 0x7F0;
}

void FindReplaceDialog::onCancel()
{
    if (closing_) return;
    // Set before the owner is told, so a second cancel during or after that call sends no second
    // FR_DIALOGTERM.
    closing_ = true;
    tell(FR_DIALOGTERM);
    post(kGone);
}

LResult FindReplaceDialog::windowProc(unsigned message, WParam wParam, LParam lParam)
{
    if (message == kGone) {
        // Reached from the message queue, after the onCancel call that posted it has returned.
        destroy();
        return 0;
    }
    return Dialog::windowProc(message, wParam, lParam);
}

void FindReplaceDialog::postNcDestroy()
{
    // Must stay the last statement: the object is gone afterwards.
    if (autoDelete) delete this;
}

bool FindReplaceDialog::onCommand(int id, unsigned code, Hwnd control)
{
    if (id == kIdFindWhat && code == EN_CHANGE) {
        enableButtons();
        return true;
    }
    if (code == BN_CLICKED && (id == kIdReplace || id == kIdReplaceAll)) {
        if (!itemText(kIdFindWhat).empty()) tell(id == kIdReplace ? FR_REPLACE : FR_REPLACEALL);
        return true;
    }
    return Dialog::onCommand(id, code, control);
}

}  // namespace ui
