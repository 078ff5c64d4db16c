// Message boxes: one seam that the dialog layer answers. Until it does (a
// batch run), a box takes its default button and is printed on the
// standard error, in one line: the title and " : " when there is a title,
// the text, and, for a box of several buttons, the buttons and the answer:
//   Enregistrer : Fichier modifié (Oui/Non/Annuler : Oui)
#pragma once

#include <string_view>
#include <vector>

#include "platform/sys/api.h"
#include "platform/sys/window.h"

namespace sys {

// Type bits, as on the platform.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                   MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
                   MB_CANCELTRYCONTINUE = 0x6, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100,
                   MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300, MB_SYSTEMMODAL = 0x1000,
                   MB_TASKMODAL = 0x2000;
// Answers.
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
              IDNO = 7, IDTRYAGAIN = 10, IDCONTINUE = 11;

using MessageBoxHandler = int (*)(Hwnd owner, std::string_view text, std::string_view title,
                                  unsigned type);

// Installs the handler (null: the batch one); returns the previous.
SYS_API MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
SYS_API int messageBox(Hwnd owner, std::string_view text, std::string_view title,
                       unsigned type);
// The answer of the box's default button (an unknown button set is MB_OK).
SYS_API int defaultAnswer(unsigned type);
// The buttons of a box, in order, and the French label of an answer.
SYS_API std::vector<int> messageBoxButtons(unsigned type);
SYS_API const char* messageBoxLabel(int answer);
// Prints a box's line as a batch run does, with the given answer (0: the
// default button's); returns the answer.
SYS_API int printMessageBox(std::string_view text, std::string_view title, unsigned type, int answer);

}  // namespace sys
