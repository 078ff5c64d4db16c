// The user's temporary files: which folder the environment gives, the
// names and modes of the files made in it, names already taken passed over.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/frame/Temporaires.h"
#include "testsupport/child.h"

namespace {

class Temporaires : public ::testing::Test {
protected:
    void SetUp() override { efface(); }
    void TearDown() override { efface(); }
    static void efface()
    {
        ::unsetenv("TEMP");
        ::unsetenv("TMP");
    }
    static void pose(const char* nom, const char* valeur)
    {
        if (valeur) ::setenv(nom, valeur, 1);
        else ::unsetenv(nom);
    }
    // The file's permission bits on the host.
    static unsigned mode(const std::string& chemin)
    {
        struct stat st {};
        EXPECT_EQ(::stat(sys::hostPath(chemin).c_str(), &st), 0) << chemin;
        return st.st_mode & 0777;
    }
};

std::string nomAttendu(const std::string& dossier, const char* tete, char s, unsigned n, const char* extension)
{
    return dossier + tete + s + std::to_string(sys::processId()) + s + std::to_string(n) + extension;
}

// The number a made name ends with before its extension.
unsigned numero(const std::string& chemin, std::size_t extension)
{
    const std::string sans = chemin.substr(0, chemin.size() - extension);
    return static_cast<unsigned>(std::stoul(sans.substr(sans.find_last_of("._") + 1)));
}

}  // namespace

TEST_F(Temporaires, TheFolderIsTempElseTmpElseTheDefault)
{
    const std::string hote = tavik::test::rootPath() + "/hote tmp";
    const struct {
        const char *temp, *tmp, *refuse, *defaut;
        std::string dossier;
    } cas[] = {
        {"C:\\T1", "C:\\T2", "", "C:\\TEMP", "C:\\T1\\"},
        {"C:\\T1\\", nullptr, "", "C:\\TEMP", "C:\\T1\\"},
        {nullptr, "C:\\T2", "", "C:\\TEMP", "C:\\T2\\"},
        {"", "C:\\T2", "", "C:\\TEMP", "C:\\T2\\"},
        // A value of 2 characters or fewer is no folder.
        {"C:", "C:\\T2", "", "C:\\TEMP", "C:\\T2\\"},
        {"C:", "D:", "", "C:\\TEMP", "C:\\TEMP\\"},
        {nullptr, nullptr, "", "C:\\TEMP", "C:\\TEMP\\"},
        {nullptr, nullptr, "", "C:\\Temp", "C:\\Temp\\"},
        // A path holding a refused character is passed over.
        {"C:\\A\"B", "C:\\T2", "\"", "C:\\TEMP", "C:\\T2\\"},
        {"C:\\A]B", "C:\\B]C", "]", "C:\\TEMP", "C:\\TEMP\\"},
        {"C:\\A]B", nullptr, "\"", "C:\\TEMP", "C:\\A]B\\"},
        // A host path, as the suite reads the environment.
        {hote.c_str(), nullptr, "", "C:\\TEMP", sys::windowsPath(hote) + "\\"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << (c.temp ? c.temp : "-") << " " << (c.tmp ? c.tmp : "-") << " "
                                        << c.refuse << " " << c.defaut);
        pose("TEMP", c.temp);
        pose("TMP", c.tmp);
        EXPECT_EQ(temporaires::dossierUtilisateur(c.refuse, c.defaut), c.dossier);
        EXPECT_TRUE(sys::fileExists(c.dossier));
    }
}

TEST_F(Temporaires, FilesAreNewUnderTheirOwnNamesAndModes)
{
    const std::string dossier = temporaires::dossierUtilisateur();
    ASSERT_EQ(dossier, "C:\\TEMP\\");
    sys::File a;
    const std::string pa = temporaires::creeFichier(a, dossier, "~LFICH", ".TXT");
    ASSERT_FALSE(pa.empty());
    const unsigned n = numero(pa, 4);
    EXPECT_EQ(pa, nomAttendu(dossier, "~LFICH", '.', n, ".TXT"));
    ASSERT_TRUE(a.write("abc", 3) && a.close());
    EXPECT_EQ(tavik::test::readHostFile(sys::hostPath(pa)), "abc");

    // The next numbers already taken: passed over, the files left as they were.
    for (unsigned k : {n + 1, n + 2})
        ASSERT_TRUE(sys::replaceFile(nomAttendu(dossier, "~DUDI_BUFFER", '_', k, ".TXT"), "pris"));
    sys::File b;
    const std::string pb = temporaires::creeFichier(b, dossier, "~DUDI_BUFFER", ".TXT", sys::File::Private, '_');
    EXPECT_EQ(pb, nomAttendu(dossier, "~DUDI_BUFFER", '_', n + 3, ".TXT"));
    EXPECT_TRUE(b.isOpen());
    EXPECT_EQ(mode(pb), 0600u);
    EXPECT_EQ(tavik::test::readHostFile(sys::hostPath(nomAttendu(dossier, "~DUDI_BUFFER", '_', n + 1, ".TXT"))),
              "pris");

    // A free name is only named; a taken one is passed over.
    ASSERT_TRUE(sys::replaceFile(nomAttendu(dossier, "~TmpGesulme", '.', n + 4, ".mdb"), "pris"));
    const std::string libre = temporaires::nomLibre(dossier, "~TmpGesulme", ".mdb");
    EXPECT_EQ(libre, nomAttendu(dossier, "~TmpGesulme", '.', n + 5, ".mdb"));
    EXPECT_FALSE(sys::fileExists(libre));
}

TEST_F(Temporaires, AFolderThatCannotTakeTheFileGivesNoPath)
{
    sys::File f;
    errno = 0;
    EXPECT_EQ(temporaires::creeFichier(f, "C:\\ABSENT\\DOSSIER\\", "~LFICH", ".TXT"), "");
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(f.isOpen());
}
