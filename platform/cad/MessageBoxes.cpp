// Message boxes answered from the input while a script runs: the next
// token names a button by its label or its first letters ("O", "Non",
// "annuler"), Enter takes the default button, a cancel takes Cancel. Without
// a script, or when the token names no button (it is read again), the box
// takes its default button as a batch run does.
#include "platform/cad/HostState.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"

namespace cad {

namespace {

int answerFromInput(sys::Hwnd, std::string_view text, std::string_view title, unsigned type)
{
    const std::vector<int> buttons = sys::messageBoxButtons(type);
    int answer = 0;
    if (scriptRunning()) {
        InputItem item = nextInput(false, u"");
        if (item.kind == InputItem::Cancel) {
            for (int b : buttons)
                if (b == sys::IDCANCEL) answer = b;
        } else if (item.kind == InputItem::Text) {
            std::string word = sys::fromUtf16(item.text);
            for (char& c : word) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
            for (int b : buttons) {
                std::string label = sys::messageBoxLabel(b);
                for (char& c : label) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
                if (!word.empty() && label.compare(0, word.size(), word) == 0) {
                    answer = b;
                    break;
                }
            }
            if (!answer) unreadInput(item);
        }
    }
    return sys::printMessageBox(text, title, type, answer);
}

}  // namespace

void answerMessageBoxesFromInput() { sys::setMessageBoxHandler(answerFromInput); }

}  // namespace cad
