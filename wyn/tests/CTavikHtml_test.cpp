// The HTML report object on the control library's "tavik.Html"
// (tavik64.ocx, registered by the business library): two print models in
// the template folder shown in the template's hidden page of headless
// Chromium, an unknown one named in its box, the object missing; the print
// redirection through the real text window and back, and the dialogs'
// brushes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/com/Classes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Impression.h"
#include "widgal/db/CWidgalApp.h"

namespace {

constexpr const char* kClsid = "{4B1AC0FB-956C-42EB-9048-A5245FA97172}";

std::vector<std::string> boites(const ui::Driver& d)
{
    std::vector<std::string> v;
    for (const auto& b : d.boxes()) v.push_back(b.title + "|" + b.text);
    return v;
}

// Two print models; the first's page records what its function is given.
void modeles()
{
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\MODELES\\"), 0);
    ASSERT_TRUE(sys::createDirectories("C:\\MODELES"));
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES\\Facture.htm",
                                 "<html><head><title>Facture</title><script>\n"
                                 "function imprime(n) { new ActiveXObject('tavik.Html').SetStr('imprime', String(n)); }\n"
                                 "</script></head><body>\n<!--$SUB LIGNE -->\n<tr><td>###</td></tr>\n<!--/$SUB-->\n"
                                 "</body></html>"));
    ASSERT_TRUE(sys::replaceFile("C:\\MODELES\\Relevé.htm", "<html><body><p>relevé</p></body></html>"));
}

}  // namespace

TEST(CTavikHtml, WithoutTheControlLibrarysClassOpenModeleShowsItsBox)
{
    com::unregisterClass(kClsid);
    ui::Driver d;
    {
        CTavikHtml html;
        EXPECT_FALSE(html.m_pIHtml);
        EXPECT_EQ(html.m_hr, com::REGDB_E_CLASSNOTREG);
        EXPECT_EQ(html.OpenModele("Facture"), 0);
        EXPECT_EQ(boites(d), std::vector<std::string>{"Wyn|Probleme de crèation de TAVIKHTML (Vérifier tavik.ocx)"});
        // Other calls raise the interface's error, which callers catch.
        try {
            html.SetStr("NOM", "x");
            ADD_FAILURE() << "no error";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.code(), com::E_POINTER);
            EXPECT_EQ(e.interfaceId(), kIidIHtml);
        }
    }
    // Registered again, the real object is there.
    ASSERT_EQ(regocx(sys::windowsPath(TAVIK64_OCX).c_str()), 0);
    CTavikHtml html;
    EXPECT_TRUE(html.m_pIHtml);
}

TEST(CTavikHtml, ShowsAKnownTemplateAndNamesAnUnknownOne)
{
    modeles();
    const long vivants = com::liveObjects();
    {
        ui::Driver d;
        CTavikHtml html;
        ASSERT_TRUE(html.m_pIHtml);
        EXPECT_EQ(html.m_hr, com::S_OK);
        EXPECT_EQ(html.OpenModele("Facture"), 1);  // the page loaded in the hidden page
        EXPECT_EQ(html.GetStr("$MODELE"), "C:\\MODELES\\Facture.htm");
        EXPECT_TRUE(d.boxes().empty());
        EXPECT_EQ(html.OpenModele("Relevé"), 1);
        EXPECT_EQ(html.GetStr("$MODELE"), "C:\\MODELES\\Relevé.htm");
        // Unknown: "$MODELE" still names the last page, nothing is shown.
        html.OpenModele("Inventaire été");
        EXPECT_EQ(boites(d), std::vector<std::string>{"Wyn|Le Modele d'impression 'Inventaire été' est introuvable"});
        EXPECT_EQ(html.m_hr, com::S_OK);
        EXPECT_EQ(html.GetStr("$MODELE"), "C:\\MODELES\\Relevé.htm");

        EXPECT_EQ(html.OpenModele("Facture"), 1);
        EXPECT_EQ(html.SetStr("NOM", "Dupont & Fils"), com::S_OK);
        EXPECT_EQ(html.GetStr("NOM"), "Dupont & Fils");
        EXPECT_EQ(html.GetStr("ABSENT"), "");
        html.ExeScript("imprime(2)");  // in the template's page
        EXPECT_EQ(html.GetStr("imprime"), "2");
        // A script error is printed, the call itself succeeds.
        const std::string texte = tavik::test::consoleOutput([&] { html.ExeScript("casse()"); });
        EXPECT_NE(texte.find("****Probleme TavikOcx::CModele::ExeScript"), std::string::npos) << texte;
        EXPECT_EQ(html.m_hr, com::S_OK);
        html.IExplore("C:\\MODELES\\Facture.htm");
        html.CloseW();
        // A failed call raises the interface's error.
        try {
            html.CloseModele("fin");
            ADD_FAILURE() << "no error";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.code(), com::DISP_E_TYPEMISMATCH);
            EXPECT_EQ(e.interfaceId(), kIidIHtml);
        }
        EXPECT_EQ(html.CloseModele("22"), 2);  // the hidden page and the browser window, then the template
        EXPECT_EQ(boites(d).size(), 1u);
    }
    EXPECT_EQ(com::liveObjects(), vivants);  // released with the object and its pages
}

TEST(PrintRedirection, GoesToTheTextWindowThenBackToTheSavedRoutine)
{
    impression::imprime.clear();
    const print_routine avant = _print;
    _print = impression::capture;
    print_routine sauvee = nullptr;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        print_vers_texte(sauvee);
        _print("Vers la fenêtre %d\n", 1);
    });
    EXPECT_NE(fenetre.find("Vers la fenêtre 1\n"), std::string::npos) << fenetre;
    EXPECT_EQ(sauvee, static_cast<print_routine>(impression::capture));
    EXPECT_EQ(_print, static_cast<print_routine>(mprintf));
    EXPECT_EQ(impression::imprime, "");
    print_restaure(sauvee);
    _print("Retour %s", "ligne de commande");
    EXPECT_EQ(impression::imprime, "Retour ligne de commande");
    print_restaure(nullptr);  // nothing saved: nothing changes
    EXPECT_EQ(_print, static_cast<print_routine>(impression::capture));
    _print = avant;
}

TEST(DialogBrushes, SixLightColoursMadeOnce)
{
    brosses_couleurs();
    const ui::Color attendu[6] = {ui::rgb(255, 200, 200), ui::rgb(200, 255, 200), ui::rgb(200, 200, 255),
                                  ui::rgb(255, 255, 180), ui::rgb(180, 255, 255), ui::rgb(255, 180, 255)};
    const ui::Brush* premieres[6];
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(brosses_dialogues[i], nullptr) << i;
        EXPECT_EQ(brosses_dialogues[i]->color, attendu[i]) << i;
        EXPECT_FALSE(brosses_dialogues[i]->null) << i;
        premieres[i] = brosses_dialogues[i];
    }
    brosses_couleurs();  // the next document load keeps them
    for (int i = 0; i < 6; ++i) EXPECT_EQ(brosses_dialogues[i], premieres[i]) << i;
}
