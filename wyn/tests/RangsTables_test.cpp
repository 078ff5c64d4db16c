// The three tables walked: no BASIC row, no LISP row and no command row is
// left on the "not available" handler but the few listed below.
// Which folder a row belongs to is the comment of its line in the table's
// source, read here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/sys/encoding.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Commandes.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"

namespace {

// Rows of other folders (the cadastre's DMPC workstation and client-firm
// module) expected to be left until their own work lands; any other row
// on the shared handler is a failure.
const std::set<std::string> kAutres = {"SDMPC", "SDMPCCMDE"};

// name -> folder comment of each row of a table's source.
std::map<std::string, std::string> commentaires(const std::string& fichier)
{
    std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/wyn/host/" + fichier);
    EXPECT_TRUE(in.good()) << fichier;
    std::map<std::string, std::string> m;
    const std::regex rang("\\{\\s*u?\"([^\"]+)\".*//\\s*(\\w+)\\s*$");
    for (std::string l; std::getline(in, l);) {
        std::smatch s;
        if (std::regex_search(l, s, rang)) m[s[1]] = s[2];
    }
    return m;
}

void verifie(const std::string& nom, const std::string& dossier, std::vector<std::string>& restants)
{
    const bool ici = dossier == "script" || dossier == "drafting";
    EXPECT_TRUE(!ici && kAutres.count(nom)) << nom << " (" << dossier << ") is still not available";
    restants.push_back(nom);
}

TEST(RangsTables, OnlyTheListedRowsAreLeftUnavailable)
{
    std::vector<std::string> restants;
    for (int i = 0; i < nb_b2c_foncs; ++i)
        EXPECT_NE(b2c_foncs[i].fonction, &b2c_non_disponible) << "BASIC " << b2c_foncs[i].nom;
    const auto lisp = commentaires("table_lisp.cpp");
    for (int i = 0; i < nb_lisp_foncs; ++i) {
        if (lisp_foncs[i].fonction != &lisp_non_disponible) continue;
        const std::string nom = sys::fromUtf16(lisp_foncs[i].nom);
        ASSERT_TRUE(lisp.count(nom)) << nom;
        verifie(nom, lisp.at(nom), restants);
    }
    const auto cmdes = commentaires("table_commandes.cpp");
    for (int i = 0; i < nb_arx_cmdes; ++i) {
        if (arx_cmdes[i].fonction != &cmde_non_disponible) continue;
        const std::string nom = sys::fromUtf16(arx_cmdes[i].nom);
        ASSERT_TRUE(cmdes.count(nom)) << nom;
        verifie(nom, cmdes.at(nom), restants);
    }
    // The rows expected left are still there to be built: the list stays true.
    EXPECT_EQ(std::set<std::string>(restants.begin(), restants.end()), kAutres);
}

}  // namespace
