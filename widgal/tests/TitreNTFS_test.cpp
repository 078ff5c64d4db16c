// Document titles: set and read back, kept through copies and atomic
// rewrites, written only when they change, and the platform's failures.
#include "widgal/titres/TitreNTFS.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/system/DOS.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/fault.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr int kInvalidFunction = static_cast<int>(0x80030001);
constexpr int kFileNotFound = static_cast<int>(0x80030002);
constexpr int kInvalidPointer = static_cast<int>(0x80030009);
constexpr int kWriteFault = static_cast<int>(0x8003001D);
constexpr int kInvalidName = static_cast<int>(0x800300FC);

class Titres : public DossierDeTest {
protected:
    void TearDown() override { sys::fault::clear(); }

    // GetTitreNTFS's result and texts as "code|title|subject|comments|author",
    // "-" for a null text.
    static std::string lit(const std::string& path)
    {
        char* t[4] = {};
        std::string r = std::to_string(GetTitreNTFS(path.c_str(), t));
        for (char* s : t) {
            r += std::string("|") + (s ? s : "-");
            std::free(s);
        }
        return r;
    }
    static std::string poste() { return DOS::ComputerName(); }
};

}  // namespace

TEST_F(Titres, SetCreatesTheTitleAndTheAuthorAndLeavesNullTextsAsTheyAre)
{
    ecrit(P("plan.cht"), "$VARCHT;TITRE;t\r\n");
    EXPECT_EQ(lit(P("plan.cht")), std::to_string(kFileNotFound) + "|-|-|-|-") << "no properties yet";
    EXPECT_EQ(SetTitreNTFS(P("plan.cht").c_str(), "Lotissement « Les Prés »", nullptr, nullptr), 0);
    EXPECT_EQ(lit(P("plan.cht")), "0|Lotissement « Les Prés »|-|-|" + poste());
    EXPECT_EQ(SetTitreNTFS(P("plan.cht").c_str(), "T2", "Sujet", "Remarques"), 0);
    EXPECT_EQ(SetTitreNTFS(P("plan.cht").c_str(), "T3", nullptr, nullptr), 0);
    EXPECT_EQ(lit(P("plan.cht")), "0|T3|Sujet|Remarques|" + poste());
    EXPECT_EQ(SetTitreNTFS(P("plan.cht").c_str(), "T3", "", nullptr), 0);
    EXPECT_EQ(lit(P("plan.cht")), "0|T3||Remarques|" + poste()) << "an empty text is a text";
}

TEST_F(Titres, TheSameTitlesOnTheSameComputerAreNotWrittenAgain)
{
    ecrit(P("a.cht"), "x");
    ASSERT_EQ(SetTitreNTFS(P("a.cht").c_str(), "Plan", "S", nullptr), 0);
    // The calls a read of the properties makes; a Set that writes nothing
    // makes no more.
    sys::fault::failCall(1000, EIO);
    lit(P("a.cht"));
    const int lecture = sys::fault::calls();
    for (const char* subject : {"S", static_cast<const char*>(nullptr)}) {
        sys::fault::failFrom(lecture + 1, EIO);
        EXPECT_EQ(SetTitreNTFS(P("a.cht").c_str(), "Plan", subject, nullptr), 0);
        EXPECT_FALSE(sys::fault::clear()) << "written again";
    }
    // A changed text, or another computer's name as author, is written.
    sys::fault::failFrom(lecture + 1, EIO);
    EXPECT_EQ(SetTitreNTFS(P("a.cht").c_str(), "Plan", "S", "nouveau"), kWriteFault);
    sys::fault::clear();
    ASSERT_TRUE(sys::setFileProperties(P("a.cht"), {{"author", "AUTRE"}}));
    EXPECT_EQ(SetTitreNTFS(P("a.cht").c_str(), "Plan", "S", nullptr), 0);
    EXPECT_EQ(lit(P("a.cht")), "0|Plan|S|-|" + poste());
}

TEST_F(Titres, AFileWithATitleOnly)
{
    ecrit(P("b.cht"), "x");
    ASSERT_TRUE(sys::setFileProperties(P("b.cht"), {{"title", "Seul"}}));
    EXPECT_EQ(lit(P("b.cht")), "0|Seul|-|-|-");
}

TEST_F(Titres, TitlesFollowCopiesAndRewrites)
{
    ecrit(P("projet.cht"), "$VARCHT;TITRE;ancien\r\n");
    ASSERT_EQ(SetTitreNTFS(P("projet.cht").c_str(), "Projet", "Bornage", nullptr), 0);
    const std::string attendu = "0|Projet|Bornage|-|" + poste();
    ASSERT_TRUE(sys::copyFile(P("projet.cht"), P("copie.cht"), true));
    EXPECT_EQ(lit(P("copie.cht")), attendu);
    ASSERT_TRUE(sys::replaceFile(P("copie.cht"), "réécrit"));
    EXPECT_EQ(lit(P("copie.cht")), attendu);
    Cchantier c;
    c.m_NomCht = P("projet.cht");
    ASSERT_GE(c.Setvar("$VARCHT", "TITRE", "un titre bien plus long qu'avant"), 2);
    c.Close();
    EXPECT_EQ(lit(P("projet.cht")), attendu);
}

TEST_F(Titres, FailuresGiveThePlatformsCodesAndLeaveTheTextsAlone)
{
    ecrit(P("c.cht"), "x");
    ASSERT_EQ(SetTitreNTFS(P("c.cht").c_str(), "Titre", nullptr, nullptr), 0);
    const std::string longue(1024, 'a');
    const struct {
        const char* path;
        int get, set;
    } cas[] = {
        {nullptr, kInvalidName, kInvalidName},
        {"", kInvalidName, kInvalidName},
        {longue.c_str(), kInvalidName, kInvalidName},
        {"C:\\T\\absent.cht", kFileNotFound, kFileNotFound},
    };
    char marque = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.path ? std::string(c.path).substr(0, 20) : "null");
        char* t[4] = {&marque, &marque, &marque, &marque};
        EXPECT_EQ(GetTitreNTFS(c.path, t), c.get);
        for (char* s : t) EXPECT_EQ(s, &marque);
        EXPECT_EQ(SetTitreNTFS(c.path, "T", nullptr, nullptr), c.set);
    }
    EXPECT_EQ(GetTitreNTFS(P("c.cht").c_str(), nullptr), kInvalidPointer);
    // A file system without extended attributes: the file opens, its
    // attributes fail.
    sys::fault::failFrom(2, ENOTSUP);
    char* t[4] = {&marque, &marque, &marque, &marque};
    EXPECT_EQ(GetTitreNTFS(P("c.cht").c_str(), t), kInvalidFunction);
    EXPECT_EQ(t[0], &marque);
    sys::fault::failFrom(2, ENOTSUP);
    EXPECT_EQ(SetTitreNTFS(P("c.cht").c_str(), "Autre", nullptr, nullptr), kInvalidFunction);
    sys::fault::clear();
    EXPECT_EQ(lit(P("c.cht")), "0|Titre|-|-|" + poste());
}

TEST_F(Titres, ASetThatFailsAtAnyCallLeavesTheOldTitles)
{
    ecrit(P("d.cht"), "x");
    for (int n = 1;; ++n) {
        ASSERT_TRUE(sys::setFileProperties(P("d.cht"), {{"title", "ancien"}, {"author", "AUTRE"}}));
        sys::fault::failCall(n, EIO);
        const int r = SetTitreNTFS(P("d.cht").c_str(), "nouveau", "sujet", nullptr);
        const bool fired = sys::fault::clear();
        SCOPED_TRACE(n);
        EXPECT_EQ(r == 0, !fired);
        EXPECT_EQ(lit(P("d.cht")), r == 0 ? "0|nouveau|sujet|-|" + poste() : "0|ancien|-|-|AUTRE");
        if (!fired) break;
        ASSERT_LT(n, 20);
    }
}
