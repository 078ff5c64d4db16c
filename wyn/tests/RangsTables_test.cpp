// The three tables walked: no BASIC row, and no LISP or command row of the
// script and drafting folders, is left on the "not available" handler.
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

// Rows of other folders (zones, cadastre, terrain) expected to be left
// until their own issues land; listed, never a failure here.
const std::set<std::string> kAutres = {"SCAL", "SCALCMDE", "SDMPC", "SDMPCCMDE", "SDMPCCOTE", "SCENTBLOQUE",
                                       "STRESSALON", "STOPO", "SCODIF", "SMEMO", "SZOOM", "S_SEMINUM",
                                       "S_SEMIPLUS", "S_SEMIMOINS"};

// Script and drafting rows whose handlers are being built on other
// branches at the same time (the automatic altitudes' command, the
// traceability selection, and the text, GPS, cursor, substitution, image,
// numbering and croquis commands). This list must become empty: it is
// emptied when those branches are merged.
const std::set<std::string> kAilleurs = {"SALTIAUTO", "S_SSTRACE",  "STXTMT",     "SGPSPARAM", "SGPSZOOM",
                                         "SGPSOFFSET", "SZOOMC",    "SRETOK",     "SFICHEXE",  "SSUBSTITUE",
                                         "SLOADLOC",  "SIMAGEDIR",  "SRENUM",     "SALTIPT",   "SCRODRANOM",
                                         "SCRODRA",   "STIFFCAD",   "S_POINTGPS"};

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
    if (dossier != "script" && dossier != "drafting") {
        if (!kAutres.count(nom)) restants.push_back(nom + " (" + dossier + ")");
        return;
    }
    EXPECT_TRUE(kAilleurs.count(nom)) << nom << " (" << dossier << ") is still not available";
}

TEST(RangsTables, NoScriptOrDraftingRowLeftUnavailable)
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
    std::string autres;
    for (const std::string& r : restants) autres += " " + r;
    if (!autres.empty()) RecordProperty("autres_restants", autres);
}

}  // namespace
