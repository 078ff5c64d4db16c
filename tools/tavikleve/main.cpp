// tavikleve POINTS FIELDBOOK FOLDER: computes a survey with the survey
// library — the known points (.Points), the field book (any format the
// library reads: .Carnet, Leica .GSI …), approximate coordinates, the block
// adjustment in plan and height, the radiated points — and writes into
// FOLDER the points table (NAME.Points), the field book as the library
// keeps it (NAME.Carnet) and the adjustment's HTML report beside it
// (NAME_BLOC.HTM), NAME being the field book's. One line tells the figures.
// Paths are the host's; exit status 0 when the adjustment converged.
#include <cstdio>
#include <optional>
#include <string>

#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/encoding.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/sys/screen.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage : tavikleve POINTS CARNET DOSSIER\n");
        return 2;
    }
    const std::string points = sys::windowsPath(argv[1]), carnet = sys::windowsPath(argv[2]);
    std::string dossier = sys::windowsPath(argv[3]);
    if (!dossier.empty() && dossier.back() != '\\') dossier += '\\';
    std::string nom = carnet.substr(carnet.find_last_of('\\') + 1);
    nom = nom.substr(0, nom.find_last_of('.'));
    // A batch run: the engine's console output is dropped (no text window
    // is started) and the report is not opened in a browser (the user's
    // setting is put back at the end).
    mprintEnabled = 0;
    const std::string ini = sys::platformIni();
    const std::optional<std::string> navigateur = sys::profileValue(ini, "PROGRAMMES", "iexplore.exe");
    sys::writeProfileString("PROGRAMMES", "iexplore.exe", "true", ini);
    struct Remet {
        const std::string& ini;
        const std::optional<std::string>& avant;
        ~Remet() { sys::writeProfileString("PROGRAMMES", "iexplore.exe", avant ? avant->c_str() : nullptr, ini); }
    } remet{ini, navigateur};

    g_VAdudParams.SetDefaultValues();
    CLinesPoints pts;
    CLinesCarnet car;
    const int connus = pts.LoadFromFile(points.c_str(), 1);
    const int lignes = car.LoadFromFile(carnet.c_str(), 1);
    if (connus <= 0 || lignes <= 0) {
        std::fprintf(stderr, "tavikleve : %s ou %s illisible\n", argv[1], argv[2]);
        return 1;
    }
    car.m_NomFichier = dossier + nom + ".Carnet";
    pts.m_NomFichier = dossier + nom + ".Points";
    CFunctCalculs c(&pts, &car);
    c.C_PrepareCalculs(7);
    c.C_CalculApproches(0);
    const int bloc = c.C_CalculBlock(3, false);
    c.C_Rayonnes();
    car.SaveToFile(car.m_NomFichier.c_str(), 1);
    pts.SaveToFile(pts.m_NomFichier.c_str(), 1);
    const std::string ligne = fundal::formatC(
        "Calcul : %d lignes de carnet, %d points connus, %d points calculés, emq XY %.1f mm, Z %.1f mm -> %s",
        lignes, connus, pts.GetSize() - connus, c.EmqXY * 1000, c.EmqZ * 1000,
        sys::hostPath(dossier + nom + "_BLOC.HTM").c_str());
    std::printf("%s\n", sys::toUtf8(ligne).c_str());
    return bloc == 1 ? 0 : 1;
}
