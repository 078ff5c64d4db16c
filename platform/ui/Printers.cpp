/*
 * The printer list is rebuilt on each call: entries come from the ini section, then each is
 * overlaid with the copy count and collation stored in the registry. Lookup by name, the user's
 * default and the print dialog all work from that list, which always holds at least one printer.
 * The only state kept in memory is the application's printer, guarded by a mutex; until it is set,
 * the default is worked out afresh on each request. The dialog writes to its caller's data only on
 * OK.
 */
#include "platform/ui/Printers.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "platform/sys/encoding.h"
#include "platform/sys/ini.h"
#include "platform/sys/registry.h"
#include "platform/sys/screen.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace ui {

namespace {

// Ends with a backslash because the printer's name is appended directly to form its key.
constexpr const char* kSettings = "Printers\\Settings\\";

std::string trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// The result always has at least one part, so front() is valid even for an empty string. Empty
// fields are kept in place: "a,,b" gives "a", "" and "b".
std::vector<std::string> split(std::string_view s)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = s.find(',', from);
        parts.push_back(trim(s.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from)));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return parts;
}

// Overlays the stored values on p. A missing key or value leaves the matching field as it was, and
// the two values are read independently of each other.
void readSettings(Printer& p)
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, kSettings + p.name, k) != sys::kErrorSuccess) return;
    std::uint32_t v = 0;
    // Accepts 1 to 9999; a stored 0 or 10000 is ignored and the former count stays.
    if (k.getDword("Copies", v) == sys::kErrorSuccess && v > 0 && v < 10000) p.copies = static_cast<int>(v);
    if (k.getDword("Collate", v) == sys::kErrorSuccess) p.collate = v != 0;
}

// Guards g_appSet and g_app together.
std::mutex g_m;
bool g_appSet = false;
Printer g_app;

}  // namespace

std::vector<Printer> printers()
{
    std::vector<Printer> list;
    const std::string ini = sys::platformIni();
    for (const std::string& name : sys::profileKeys(ini, "IMPRIMANTES")) {
        const auto line = sys::profileValue(ini, "IMPRIMANTES", name);
        if (!line || trim(name).empty()) continue;
        const std::vector<std::string> parts = split(*line);
        // A usable line needs both a driver and a port; others are skipped without a word.
        if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) continue;
        Printer p;
        p.name = trim(name);
        p.driver = parts[0];
        p.port = parts[1];
        if (parts.size() > 2) {
            int dpi = 0;
            auto [end, ec] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), dpi);
            // The whole field must be a number from 72 to 4800. "600" is taken, but "600x" stops
            // before its end and "50" is too low, so both keep the 300 of Printer.
            if (ec == std::errc() && end == parts[2].data() + parts[2].size() && dpi >= 72 && dpi <= 4800)
                p.dpi = dpi;
        }
        list.push_back(std::move(p));
    }
    // Added before the settings are read, so the fallback gets its stored copies and collation
    // too. defaultPrinter relies on the list not being empty.
    if (list.empty()) list.push_back(Printer{"PDF", "tavik-pdf", "PDF:", 300});
    for (Printer& p : list) readSettings(p);
    return list;
}

// The first match wins; out is left untouched when there is none.
bool findPrinter(std::string_view name, Printer& out)
{
    for (const Printer& p : printers())
        if (sys::equalsNoCase(p.name, name)) {
            out = p;
            return true;
        }
    return false;
}

Printer defaultPrinter()
{
    const std::vector<Printer> list = printers();
    sys::RegKey k;
    std::string device;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, kDeviceKey, k) == sys::kErrorSuccess &&
        k.getString("device", device) == sys::kErrorSuccess) {
        // Only the name counts here: "PDF,tavik-pdf,PDF:" gives "PDF", and the driver and port are
        // those of the list.
        const std::string name = split(device).front();
        for (const Printer& p : list)
            if (sys::equalsNoCase(p.name, name)) return p;
    }
    return list.front();
}

bool storePrinterSettings(const Printer& printer)
{
    sys::RegKey k;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, kSettings + printer.name, k) != sys::kErrorSuccess)
        return false;
    // A count below 1 is written as 1, since readSettings would ignore a 0. Collation is not
    // written when writing the copies failed.
    return k.setDword("Copies", static_cast<std::uint32_t>(std::max(1, printer.copies))) == sys::kErrorSuccess &&
           k.setDword("Collate", printer.collate ? 1 : 0) == sys::kErrorSuccess;
}

int printerResolution(std::string_view name)
{
    Printer p;
    return findPrinter(name, p) ? p.dpi : 0;
}

Printer applicationPrinter()
{
    {
        // The lock covers only the flag and the copy; it is released before defaultPrinter reads
        // the ini file and the registry.
        std::lock_guard<std::mutex> lock(g_m);
        if (g_appSet) return g_app;
    }
    return defaultPrinter();
}

void setApplicationPrinter(const Printer& printer)
{
    std::lock_guard<std::mutex> lock(g_m);
    g_app = printer;
    g_appSet = true;
}

namespace {

// Holds a reference to the caller's data, which must outlive the dialog.
class PrintDialog : public Dialog {
public:
    PrintDialog(PrintDialogData& data, Hwnd owner)
        : Dialog(ui::dialogTemplate(kPrintDialogId, "Imprimer", 240, 120, kModalDialogStyle,
                                {label(-1, "Imprimante :", 7, 9, 50, 8), comboBox(kIdPrinter, 60, 7, 173, 80),
                                 groupBox(-1, "Étendue", 7, 28, 110, 50),
                                 radioButton(kIdAll, "Tout", 14, 40, 90, 10, WS_GROUP | WS_TABSTOP),
                                 radioButton(kIdSelection, "Sélection", 14, 55, 90, 10),
                                 label(-1, "Copies :", 125, 40, 40, 8), editBox(kIdCopies, 170, 38, 40, 12),
                                 checkBox(kIdCollate, "Copies assemblées", 125, 57, 100, 10),
                                 defPushButton(IDOK, "OK", 128, 98, 50, 14),
                                 pushButton(IDCANCEL, "Annuler", 183, 98, 50, 14)}),
                 owner),
          data_(data)
    {
    }

    bool onInitDialog() override
    {
        const bool r = Dialog::onInitDialog();
        const ComboBox combo(item(kIdPrinter));
        const std::string first = data_.printer.empty() ? defaultPrinter().name : data_.printer;
        // Stays 0 when the wanted name is not in the list, so the first row is then selected.
        int shown = 0;
        for (const Printer& p : printers()) {
            const int i = combo.addString(p.name);
            if (sys::equalsNoCase(p.name, first)) shown = i;
        }
        combo.setCurSel(shown);
        setItemInt(kIdCopies, std::max(1, data_.copies));
        checkButton(kIdCollate, data_.collate ? 1 : 0);
        sys::enableWindow(item(kIdSelection), data_.allowSelection);
        checkRadioButton(kIdAll, kIdSelection, data_.allowSelection ? kIdSelection : kIdAll);
        return r;
    }

    void onOK() override
    {
        const ComboBox combo(item(kIdPrinter));
        data_.printer = combo.lbText(combo.curSel());
        bool ok = false;
        const int copies = itemInt(kIdCopies, &ok, false);
        // An unreadable or zero count becomes 1.
        data_.copies = ok && copies > 0 ? copies : 1;
        data_.collate = isButtonChecked(kIdCollate) == 1;
        data_.selection = data_.allowSelection && isButtonChecked(kIdSelection) == 1;
        endDialog(IDOK);
    }

private:
    PrintDialogData& data_;
};

}  // namespace

bool printDialog(PrintDialogData& data, Hwnd owner)
{
    PrintDialog d(data, owner);
    return d.doModal() == IDOK;
}

}  // namespace ui
