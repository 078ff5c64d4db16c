/*
 * Turns a box's type bits into an ordered button list, from which the default answer and the
 * printed line are derived. messageBox passes its arguments to the handler in g_handler; at start
 * that is batchBox, which prints the line and returns at once, without waiting for input. The
 * handler pointer is the only shared state, and it is atomic, so one thread may replace it while
 * another shows a box.
 */
#include "platform/sys/msgbox.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sys/encoding.h"

namespace sys {

namespace {

struct Button {
    int id;
    const char* label;
};

std::vector<Button> buttonsOf(unsigned type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Annuler"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abandonner"}, {IDRETRY, "Réessayer"}, {IDIGNORE, "Ignorer"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Oui"}, {IDNO, "Non"}, {IDCANCEL, "Annuler"}};
    case MB_YESNO:
        return {{IDYES, "Oui"}, {IDNO, "Non"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Réessayer"}, {IDCANCEL, "Annuler"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Annuler"}, {IDTRYAGAIN, "Recommencer"}, {IDCONTINUE, "Continuer"}};
    default:
        return {{IDOK, "OK"}};
    }
}

std::size_t defaultIndex(unsigned type, std::size_t count)
{
    // Bits 8-11 are a zero-based index: MB_YESNOCANCEL with MB_DEFBUTTON2 is 0x103, so index 1,
    // IDNO. An index past the last button falls back to the first.
    const std::size_t i = (type >> 8) & 0xF;
    return i < count ? i : 0;
}

int batchBox(Hwnd, std::string_view text, std::string_view title, unsigned type)
{
    return printMessageBox(text, title, type, 0);
}

std::atomic<MessageBoxHandler> g_handler{batchBox};

}  // namespace

int printMessageBox(std::string_view text, std::string_view title, unsigned type, int answer)
{
    const std::vector<Button> buttons = buttonsOf(type);
    std::size_t chosen = defaultIndex(type, buttons.size());
    // An answer that is no button of this box, such as batchBox's 0, leaves the default chosen.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == answer) chosen = i;
    std::string line;
    if (!title.empty()) line.append(title).append(" : ");
    line.append(text);
    if (buttons.size() > 1) {
        line += " (";
        for (std::size_t i = 0; i < buttons.size(); ++i) line.append(i ? "/" : "").append(buttons[i].label);
        line.append(" : ").append(buttons[chosen].label).append(")");
    }
    line += '\n';
    const std::string out = toUtf8(line);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    return buttons[chosen].id;
}

std::vector<int> messageBoxButtons(unsigned type)
{
    std::vector<int> ids;
    for (const Button& b : buttonsOf(type)) ids.push_back(b.id);
    return ids;
}

const char* messageBoxLabel(int answer)
{
    // Together these sets hold every id buttonsOf can return; a new id needs its set here too.
    static const unsigned kSets[] = {MB_OK, MB_YESNOCANCEL, MB_ABORTRETRYIGNORE, MB_CANCELTRYCONTINUE};
    // The label outlives the temporary list because it points to a string literal.
    for (unsigned set : kSets)
        for (const Button& b : buttonsOf(set))
            if (b.id == answer) return b.label;
    return "";
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return g_handler.exchange(handler ? handler : batchBox);
}

int messageBox(Hwnd owner, std::string_view text, std::string_view title, unsigned type)
{
    return g_handler.load()(owner, text, title, type);
}

int defaultAnswer(unsigned type)
{
    const std::vector<Button> buttons = buttonsOf(type);
    return buttons[defaultIndex(type, buttons.size())].id;
}

}  // namespace sys
