// The tools' menu of the launcher's "M>" button: the two web-map portals,
// the .BEN label converter (ConversionBen.h), the batch update of the
// chantiers (MajChantiers.h) and the import of parcel owners (DUDI) into
// an Access database. Each tool runs inside the menu command, the window's
// running bit set meanwhile so that the launcher does not end itself under
// the tool's first dialog.
// Threads: the launcher's main thread.
#pragma once

namespace dorovevor {

class CDorovevorDlg;

enum : int {
    ID_OUTIL_GEOFONCIER = 1,
    ID_OUTIL_GEOPORTAIL = 2,
    ID_OUTIL_BEN = 3,
    ID_OUTIL_CHANTIERS = 4,
    ID_OUTIL_DUDI = 10,
};

// Shows the menu at the cursor and runs the chosen tool.
void MenuOutils(CDorovevorDlg& fenetre);
// Command 3: the .BEN files chosen in the file dialog, each converted.
void ConversionsBen(CDorovevorDlg& fenetre);
// Command 10: the owners' import of the business library.
void ImportDudi(CDorovevorDlg& fenetre);

}  // namespace dorovevor
