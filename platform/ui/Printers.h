// Printers, as the platform lists and chooses them. Printing on any of
// them writes a PDF under $TAVIK_ROOT\print\ (Print.h).
//   The list: the section [IMPRIMANTES] of $TAVIK_ROOT\platform.ini, one
//   line a printer, "<name>=<driver>,<port>[,<dots an inch>]"; without the
//   section (or with no usable line) the one printer "PDF", driver
//   "tavik-pdf", port "PDF:", 300 dots an inch.
//   The user's default: the value "device" ("<name>,<driver>,<port>") of
//   the current user's key kDeviceKey, when it names a printer of the list;
//   else the first of the list.
//   Stored settings: each printer's copy count and collation, kept under
//   the current user's "Printers\Settings\<name>" (1 copy, no collation
//   until written).
//   The print dialog (printDialog): template kPrintDialogId, the printer
//   combo (kIdPrinter), the copies field (kIdCopies), collation
//   (kIdCollate) and the range: all (kIdAll) or selection (kIdSelection,
//   disabled unless allowed). OK confirms.
// Threads: any; the dialog on its caller's thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

struct Printer {
    std::string name, driver, port;
    int dpi = 300;
    int copies = 1;        // stored settings
    bool collate = false;
};

inline constexpr const char* kDeviceKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

UI_API std::vector<Printer> printers();
// A printer of the list by name, without regard to case; false when none.
UI_API bool findPrinter(std::string_view name, Printer& out);
UI_API Printer defaultPrinter();
// Writes the printer's stored settings; false when the registry refuses.
UI_API bool storePrinterSettings(const Printer& printer);
// The resolution of a printer's context (dots an inch, both ways); 0 for
// a printer not in the list.
UI_API int printerResolution(std::string_view name);

// The application's printer: the default until set.
UI_API Printer applicationPrinter();
UI_API void setApplicationPrinter(const Printer& printer);

inline constexpr int kPrintDialogId = 1538;
inline constexpr int kIdPrinter = 1139, kIdCopies = 1154, kIdCollate = 1041, kIdAll = 1056,
                     kIdSelection = 1057;

struct PrintDialogData {
    std::string printer;          // in: the one shown first (empty: the default); out: chosen
    int copies = 1;               // in and out
    bool collate = false;         // in and out
    bool allowSelection = false;  // in: the selection may be chosen (and is preselected)
    bool selection = false;       // out: the selection was chosen
};

// The modal print dialog; true when confirmed (data then holds the choice).
UI_API bool printDialog(PrintDialogData& data, Hwnd owner);

}  // namespace ui
