// The text window's settings: the program's private profile TAVIKPAD.INI
// of the Windows folder (%SystemRoot%), as the framework keeps a program's
// profile.
//   "Settings": "WindowPos" (the main window's placement, ten numbers),
//   "ShowCmd" (3), "TabStops" (32), "ligne_max" (5001), "WordWrap" (1),
//   "IVersion" (below 1 on the first start). "Font" and "PrintFont": a
//   logical font each ("Height", "Weight", "Italic", "Underline",
//   "PitchAndFamily", "CharSet" (1), "FaceName" ("System", at most 31
//   characters)), read only when its height is not 0. "PageSetup":
//   "Version", "Header" ("P:&p le %c &t"), "Footer" (""), "HeaderTime" and
//   "FooterTime" (1: the system time, 0: the file's). "Recent File List":
//   "File1" to "File15", the most recent first.
//   Each value is read into a current and a remembered copy; at exit those
//   whose current value changed are written (fonts field by field),
//   "ligne_max" always. A value that is not a whole number, or a font whose
//   numbers are not, is ignored: the default stays.
//   First start ("IVersion" below 1): "IVersion" 1, the display font
//   Courier New bold of height -12 and the printer font the same with
//   height 0 (written as its height alone), "WordWrap" 1; the page
//   settings likewise when "Version" is below 1.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/FontDialog.h"

namespace tavikpad {

class CReglages {
public:
    // The profile's path (Windows form).
    static std::string fichier();

    // Step 2 of the start: "ShowCmd".
    void LitShowCmd();
    // Step 9: the view settings (with the first start's defaults) and the
    // page settings (with theirs).
    void LitVue();
    void LitPage();
    // The recent-file list (step 8) and its writing at exit.
    void LitRecents();
    void EcritRecents() const;
    // At exit: the page settings, the view settings and "ShowCmd" that
    // changed; "ligne_max" always.
    void Ecrit();
    void EcritLigneMax() const;

    // "WindowPos": false when absent or not ten numbers.
    struct Placement {
        unsigned flags = 0, showCmd = 1;
        int minX = 0, minY = 0, maxX = 0, maxY = 0, left = 0, top = 0, right = 0, bottom = 0;
    };
    static bool LitPlacement(Placement& p);
    static void EcritPlacement(const Placement& p);

    // Adds a file at the head of the recent list (at most 15, each once).
    void AjouteRecent(const std::string& chemin);

    int showCmd = 3, tabStops = 32, ligneMax = 5001, wordWrap = 1, iVersion = 0;
    ui::LogFont font, printFont;
    int pageVersion = 0;
    std::string header = "P:&p le %c &t", footer;
    int headerTime = 1, footerTime = 1;
    std::vector<std::string> recents;

    // The values as read (what exit compares with).
    int showCmd0 = 3, tabStops0 = 32, wordWrap0 = 1;
    ui::LogFont font0, printFont0;
    std::string header0 = "P:&p le %c &t", footer0;
    int headerTime0 = 1, footerTime0 = 1;
};

// The program's settings.
CReglages& reglages();

}  // namespace tavikpad
