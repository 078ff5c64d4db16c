// The HTML report object against a fake "tavik.Html" registered in the
// process (a template engine that knows two print models), the object
// missing, the print redirection through the real text window and back,
// and the dialogs' brushes.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "platform/com/Classes.h"
#include "platform/ui/Driver.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Services.h"
#include "wyn/tests/Impression.h"

namespace {

constexpr const char* kClsid = "{0A1B2C3D-0000-4000-8000-00000000C145}";

// What the fake object was asked, one line a call.
std::vector<std::string> g_Appels;

// The control library's report object as the plug-in sees it: its
// template engine knows "Facture" and "Relevé", and sets "$MODELE" to the
// page the last one it knew produced.
class HtmlFactice : public com::Object {
public:
    HtmlFactice() : Object(u"Html", kIidIHtml)
    {
        method(u"OpenModele", 1, 1, 0, [this](Call& c) {
            const std::string nom = c.text(0);
            g_Appels.push_back("OpenModele|" + nom);
            if (nom != "Facture" && nom != "Relevé") return com::Variant::text("");
            valeurs_["$MODELE"] = "C:\\MODELES\\" + nom + ".htm";
            return com::Variant::text("OK " + nom);
        });
        method(u"GetStr", 2, 1, 0, [this](Call& c) { return com::Variant::text(valeurs_[c.text(0)]); });
        method(u"SetStr", 3, 2, 0, [this](Call& c) {
            valeurs_[c.text(0)] = c.text(1);
            g_Appels.push_back("SetStr|" + c.text(0) + "|" + c.text(1));
            return com::Variant();
        });
        method(u"LoadHtml", 4, 2, 0, [](Call& c) {
            g_Appels.push_back("LoadHtml|" + c.text(0) + "|" + c.text(1));
            return com::Variant(7);
        });
        method(u"ExeScript", 5, 2, 0, [](Call& c) {
            if (c.text(0) == "casse()") throw com::Error(com::E_FAIL, "script en erreur");
            g_Appels.push_back("ExeScript|" + c.text(0) + "|" + c.text(1));
            return com::Variant();
        });
        method(u"IExplore", 6, 1, 0, [](Call& c) {
            g_Appels.push_back("IExplore|" + c.text(0));
            return com::Variant();
        });
        method(u"CloseW", 7, 0, 0, [](Call&) {
            g_Appels.push_back("CloseW");
            return com::Variant();
        });
        method(u"CloseModele", 8, 1, 0, [](Call& c) {
            g_Appels.push_back("CloseModele|" + c.text(0));
            return com::Variant(3);
        });
    }

private:
    std::map<std::string, std::string> valeurs_;
};

void enregistre()
{
    ASSERT_EQ(com::registerClass({kClsid, "tavik.Html.1", "tavik.Html", "Html Class", "Apartment", "",
                                  [] { return com::Ptr<com::Dispatch>::adopt(new HtmlFactice); }}),
              com::S_OK);
}

std::vector<std::string> boites(const ui::Driver& d)
{
    std::vector<std::string> v;
    for (const auto& b : d.boxes()) v.push_back(b.title + "|" + b.text);
    return v;
}

}  // namespace

TEST(CTavikHtml, WithoutTheControlLibrarysClassOpenModeleShowsItsBox)
{
    com::unregisterClass(kClsid);
    ui::Driver d;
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

TEST(CTavikHtml, ShowsAKnownTemplateAndNamesAnUnknownOne)
{
    enregistre();
    g_Appels.clear();
    const long vivants = com::liveObjects();
    {
        ui::Driver d;
        CTavikHtml html;
        ASSERT_TRUE(html.m_pIHtml);
        EXPECT_EQ(html.m_hr, com::S_OK);
        EXPECT_EQ(com::liveObjects(), vivants + 1);
        EXPECT_EQ(html.OpenModele("Facture"), 7);  // LoadHtml's answer
        EXPECT_EQ(g_Appels, (std::vector<std::string>{"OpenModele|Facture", "LoadHtml|C:\\MODELES\\Facture.htm|"}));
        EXPECT_TRUE(d.boxes().empty());
        // The engine does not know it: "$MODELE" still names the last page,
        // but nothing is shown again.
        g_Appels.clear();
        html.OpenModele("Inventaire été");
        EXPECT_EQ(g_Appels, std::vector<std::string>{"OpenModele|Inventaire été"});
        EXPECT_EQ(boites(d), std::vector<std::string>{"Wyn|Le Modele d'impression 'Inventaire été' est introuvable"});
        EXPECT_EQ(html.m_hr, com::S_OK);

        g_Appels.clear();
        EXPECT_EQ(html.SetStr("NOM", "Dupont & Fils"), com::S_OK);
        EXPECT_EQ(html.GetStr("NOM"), "Dupont & Fils");
        EXPECT_EQ(html.GetStr("ABSENT"), "");
        html.ExeScript("imprime(2)");
        html.IExplore("C:\\MODELES\\Facture.htm");
        html.CloseW();
        EXPECT_EQ(html.CloseModele("fin"), 3);
        EXPECT_EQ(g_Appels, (std::vector<std::string>{"SetStr|NOM|Dupont & Fils", "ExeScript|imprime(2)|jscript",
                                                      "IExplore|C:\\MODELES\\Facture.htm", "CloseW",
                                                      "CloseModele|fin"}));
        try {
            html.ExeScript("casse()");
            ADD_FAILURE() << "no error";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.code(), com::E_FAIL);
            EXPECT_EQ(e.interfaceId(), kIidIHtml);
            EXPECT_EQ(e.text(), "script en erreur");
        }
        EXPECT_EQ(html.m_hr, com::E_FAIL);
        EXPECT_EQ(boites(d).size(), 1u);
    }
    EXPECT_EQ(com::liveObjects(), vivants);  // released with the object
    com::unregisterClass(kClsid);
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
