// The printers: the list of platform.ini (lines that do not read left
// out), the default one without it, the user's default from the registry,
// the stored settings and the print dialog driven by a ui::Driver.
#include <gtest/gtest.h>

#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Printers.h"
#include "testsupport/child.h"

namespace {

// Each printer becomes one string, "name|driver|port|dpi", so that a single comparison covers the
// fields and the order of the list.
std::vector<std::string> noms()
{
    std::vector<std::string> r;
    for (const ui::Printer& p : ui::printers()) r.push_back(p.name + "|" + p.driver + "|" + p.port + "|" + std::to_string(p.dpi));
    return r;
}

}  // namespace

TEST(Printers, TheListOfThePlatformAndItsDefault)
{
    EXPECT_EQ(noms(), std::vector<std::string>{"PDF|tavik-pdf|PDF:|300"});
    EXPECT_EQ(ui::defaultPrinter().name, "PDF");
    {
        // The ini file counts while this object lives. "Sans port" has no port and is left out;
        // "Bureau" gives no resolution and "Faux" one that is not a number, so both get 300.
        tavik::test::PlatformIni ini("[IMPRIMANTES]\r\nBureau=tavik-pdf,LPT1:\r\nSans port=tavik-pdf\r\n"
                                     "Traceur=tavik-pdf,USB001,600\r\nFaux=tavik-pdf,X,douze\r\n");
        EXPECT_EQ(noms(), (std::vector<std::string>{"Bureau|tavik-pdf|LPT1:|300", "Traceur|tavik-pdf|USB001|600",
                                                    "Faux|tavik-pdf|X|300"}));
        EXPECT_EQ(ui::defaultPrinter().name, "Bureau");  // the first until the user chose
        sys::RegKey k;
        ASSERT_EQ(sys::RegKey::create(sys::RegRoot::CurrentUser, ui::kDeviceKey, k), sys::kErrorSuccess);
        // The value reads "name,driver,port", and the name is matched without regard to case. A
        // name that is not in the list, as below, falls back to the first printer.
        k.setString("device", "traceur,tavik-pdf,USB001");
        EXPECT_EQ(ui::defaultPrinter().name, "Traceur");
        k.setString("device", "Absente,tavik-pdf,X");
        EXPECT_EQ(ui::defaultPrinter().name, "Bureau");
        EXPECT_EQ(ui::printerResolution("TRACEUR"), 600);
        // An unknown printer has resolution 0, not the default of 300.
        EXPECT_EQ(ui::printerResolution("Absente"), 0);
        ui::Printer p;
        ASSERT_TRUE(ui::findPrinter("Traceur", p));
        EXPECT_EQ(p.copies, 1);
        p.copies = 4;
        p.collate = true;
        EXPECT_TRUE(ui::storePrinterSettings(p));
        ASSERT_TRUE(ui::findPrinter("Traceur", p));
        EXPECT_EQ(p.copies, 4);
        EXPECT_TRUE(p.collate);
    }
    // With the ini object gone, the list is the single built-in printer again.
    EXPECT_EQ(noms().size(), 1u);
}

TEST(Printers, ThePrintDialog)
{
    tavik::test::PlatformIni ini("[IMPRIMANTES]\r\nBureau=tavik-pdf,LPT1:\r\nTraceur=tavik-pdf,USB001,600\r\n");
    ui::PrintDialogData d;
    d.printer = "Traceur";
    d.copies = 2;
    {
        ui::Driver driver;
        // The step is queued before the dialog exists: printDialog() returns only when the dialog
        // closes, so the answer must be ready beforehand.
        driver.close(ui::IDOK);
        ASSERT_TRUE(ui::printDialog(d, 0));
    }
    EXPECT_EQ(d.printer, "Traceur");
    EXPECT_EQ(d.copies, 2);
    EXPECT_FALSE(d.selection);  // not allowed: not chosen
    {
        ui::Driver driver;
        driver.select(ui::kIdPrinter, "Bureau").check(ui::kIdCollate, true).close(ui::IDOK);
        // This must be set before the dialog opens, as it decides whether the selection can be
        // chosen.
        d.allowSelection = true;
        ASSERT_TRUE(ui::printDialog(d, 0));
    }
    EXPECT_EQ(d.printer, "Bureau");
    EXPECT_TRUE(d.collate);
    EXPECT_TRUE(d.selection);  // preselected when allowed
    ui::Driver annule;
    annule.close(ui::IDCANCEL);
    EXPECT_FALSE(ui::printDialog(d, 0));
}
