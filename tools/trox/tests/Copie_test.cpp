// XCOPY and XMOVE: which files go, against a Python model of the date
// options over the files' times (os.stat); the times the copies carry;
// failures injected through the system layer's fault table.
#include <algorithm>
#include <cerrno>

#include "platform/sys/fault.h"
#include "tools/trox/tests/Aides.h"

using namespace trox;
using namespace trox::test;

namespace {

// Makes S\ and D\ under the root: name: (source time, destination time or
// None), seconds after 2001-01-01 UTC, with 123456789 ns.
const char* kPrepare = R"(
import os, sys
racine = sys.argv[1]
T0 = 978307200
fichiers = {'a': (2e6, 1e6), 'b': (1e6, 2e6), 'c': (1.5e6, 1.5e6), 'd': (1.5e6, None),
            'sous/e': (-1e6, None), 'sous/f': (3e6, -2e6)}
for nom, (s, d) in fichiers.items():
    for cote, t in (('S', s), ('D', d)):
        if t is None: continue
        p = os.path.join(racine, cote, nom + '.txt')
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, 'w') as f: f.write(cote + nom)
        ns = int((T0 + t) * 1e9) + 123456789
        os.utime(p, ns=(ns, ns))
)";

// The files XCOPY should copy for the options given.
const char* kModele = R"(
import os, sys, calendar
racine, options = sys.argv[1], [o.upper() for o in sys.argv[2:]]
mode, seuil = 0, 0
for o in options:
    if o == '/NR': mode |= 16
    elif o == '/D' or o.startswith('/D:'):
        mode, seuil = 1, 0
        if len(o) > 3:
            m, j, a = int(o[3:5]), int(o[6:8]), int(o[9:13])
            seuil = calendar.timegm((a, m, j, 0, 0, 0)) * 10**9
out = []
for dossier, _, noms in os.walk(os.path.join(racine, 'S')):
    for n in noms:
        s = os.path.join(dossier, n)
        rel = os.path.relpath(s, os.path.join(racine, 'S'))
        d = os.path.join(racine, 'D', rel)
        ts = os.stat(s).st_mtime_ns
        if mode & 1 and seuil and ts < seuil: continue
        existe = os.path.exists(d)
        nr = mode & 16
        if mode == 0 or (seuil and not nr) or not existe or (not nr and ts > os.stat(d).st_mtime_ns):
            out.append(rel.replace('/', '\\'))
print('\n'.join(sorted(out)))
)";

// The host path of C:\T, the folder that both scripts work in and that the commands name by its
// Windows path.
std::string racine() { return hote("C:\\T"); }

// Starts each case from the same files and times: copies left by an earlier case would exist in D
// with new times and change what the next one decides.
void prepare()
{
    tavik::test::runProgram({"/bin/rm", "-rf", racine()}, nullptr);
    python(kPrepare, {racine()});
}

}  // namespace

TEST(Copie, DateOptionsDecideAsTheModelOfTheFileTimes)
{
    // The order of the options counts: in the model "/D" sets the mode afresh and drops an "/NR"
    // before it, while an "/NR" after it is kept. So "/NR /D" copies a, d, e and f as "/D" does,
    // but "/D /NR" only d and e, which D lacks. The last date is 12 days, or 1036800 s, after the
    // base time: it leaves out b (1000000 s) and e, and copies a, c, d and f even where D has the
    // file.
    const std::vector<std::vector<std::string>> cas = {
        {}, {"/D"}, {"/NR", "/D"}, {"/D", "/NR"}, {"/D:01-01-2001"}, {"/D:01-01-2001", "/NR"}, {"/d:01-13-2001"}};
    for (const auto& options : cas) {
        std::string nom;
        for (const std::string& o : options) nom += o + " ";
        SCOPED_TRACE(nom);
        prepare();
        std::vector<std::string> pyargs{racine()};
        pyargs.insert(pyargs.end(), options.begin(), options.end());
        // The model must run before the command: it looks at which files are in D and how old they
        // are, and the copy changes both.
        const std::vector<std::string> attendues = lignes(python(kModele, pyargs));
        std::vector<std::string> args{"XCOPY", "C:\\T\\S\\*.*", "C:\\T\\D\\", "/S"};
        args.insert(args.end(), options.begin(), options.end());
        const Resultat r = lance(args);
        std::vector<std::string> copies;
        // Cuts the source folder off each listed path, which leaves names such as "sous\e.txt",
        // the form the model prints.
        for (const std::string& l : listees(r.console)) copies.push_back(l.substr(std::string("C:\\T\\S\\").size()));
        std::sort(copies.begin(), copies.end());
        EXPECT_EQ(copies, attendues) << r.console;
        // The copies carry their sources' times to the nanosecond.
        for (const std::string& c : copies) {
            std::string rel = c;
            std::replace(rel.begin(), rel.end(), '\\', '/');
            // Each prepared file holds its side's letter and its name, so "Sa" in D\a.txt proves
            // that the contents came from S; an untouched one would hold "Da". The last four
            // characters cut from rel are ".txt".
            EXPECT_EQ(python("import os,sys\nprint(os.stat(sys.argv[1]).st_mtime_ns == os.stat(sys.argv[2]).st_mtime_ns, "
                             "open(sys.argv[2]).read())",
                             {racine() + "/S/" + rel, racine() + "/D/" + rel}),
                      "True S" + rel.substr(0, rel.size() - 4) + "\n");
        }
    }
}

TEST(Copie, DestinationKeepsWhatPrecedesItsLastSeparator)
{
    prepare();
    const Resultat r = lance({"XCOPY", "C:\\T\\S\\*.*", "C:\\T\\D\\B", "/S"});
    EXPECT_TRUE(contient(r.console, " XCOPY \"C:\\T\\S\\\" C:\\T\\D\\ :6 Fichiers ; 1 Rep ; 0 Err")) << r.console;
    EXPECT_EQ(lit("C:\\T\\D\\sous\\e.txt"), "Ssous/e");
    // A date that does not read stops the command before any file.
    prepare();
    // The month comes first, so 13 is out of range. The destination is a folder that does not
    // exist, which lets the last check show that nothing was created.
    const Resultat d = lance({"XCOPY", "C:\\T\\S\\*.*", "C:\\T\\N\\", "/S", "/D:13-01-2001"});
    EXPECT_TRUE(contient(d.console, "$*$* Date:13-01-2001 Invalide (mm-jj-aaaa)\n")) << d.console;
    EXPECT_TRUE(contient(d.console, ":0 Fichiers ; 0 Rep ; 1 Err"));
    EXPECT_FALSE(sys::fileExists("C:\\T\\N"));
}

TEST(Copie, MoveDeletesOnlyWhereTheSameFileIsThere)
{
    // Four cases for a source: no file at the destination (neuf), one of the same size but newer
    // (meme), one of another size and newer (autre), and an older one (vieux).
    ecrit("C:\\M\\S\\neuf.txt", "neuf");
    ecrit("C:\\M\\S\\meme.txt", "1234");
    ecrit("C:\\M\\D\\meme.txt", "abcd");
    ecrit("C:\\M\\S\\autre.txt", "court");
    ecrit("C:\\M\\D\\autre.txt", "plus long");
    ecrit("C:\\M\\S\\vieux.txt", "vieux!");
    ecrit("C:\\M\\D\\vieux.txt", "ancien");
    // The times are set once all files are written, because writing a file gives it the present
    // time. neuf has no counterpart to be compared with and needs none.
    python("import os,sys\nfor n,t in (('S/meme',1000),('D/meme',2000),('S/autre',1000),('D/autre',2000),('S/vieux',2000),('D/vieux',1000)):\n"
           "    os.utime(os.path.join(sys.argv[1], n + '.txt'), (t, t))",
           {hote("C:\\M")});
    const Resultat r = lance({"XMOVE", "C:\\M\\S\\*.*", "C:\\M\\D\\", "/D"});
    EXPECT_FALSE(sys::fileExists("C:\\M\\S\\neuf.txt"));
    EXPECT_EQ(lit("C:\\M\\D\\neuf.txt"), "neuf");
    EXPECT_FALSE(sys::fileExists("C:\\M\\S\\meme.txt"));  // the same size, at least as new
    // The destination keeps its own text: "the same file" is decided by size and time, not by
    // contents, so a source with other bytes of equal length is deleted too.
    EXPECT_EQ(lit("C:\\M\\D\\meme.txt"), "abcd");
    EXPECT_EQ(lit("C:\\M\\S\\autre.txt"), "court");  // another file: kept
    EXPECT_TRUE(contient(r.console, "'$*$XMOVE Source conservée (destination différente) File=C:\\M\\S\\autre.txt\n"));
    EXPECT_FALSE(sys::fileExists("C:\\M\\S\\vieux.txt"));
    EXPECT_EQ(lit("C:\\M\\D\\vieux.txt"), "vieux!");
    // Only neuf and vieux were moved and count as files. Neither the source deleted without a copy
    // nor the one kept adds to the files or the errors.
    EXPECT_TRUE(contient(r.console, ":2 Fichiers ; 0 Rep ; 0 Err")) << r.console;
}

TEST(Copie, InjectedFaultsGiveRetriesErrorsAndIncompleteListings)
{
    ecrit("C:\\F\\S\\a.txt", "contenu");
    // Each counted call failing once: the listing's failure makes the walk
    // incomplete; a copy's is retried and the copy made; nothing is left
    // half done.
    int nListe = 0, nCopie = 0;
    // Fails one system call per turn, each time on an empty destination, until n passes the last
    // call. It also notes two positions for later use: the first call that belongs to the listing,
    // and the first one after it whose failure the copy survives.
    for (int n = 1;; ++n) {
        tavik::test::runProgram({"/bin/rm", "-rf", hote("C:\\F\\D")}, nullptr);
        sys::createDirectories("C:\\F\\D");
        sys::fault::failCall(n, EIO);
        const Resultat r = lance({"XCOPY", "C:\\F\\S\\*.*", "C:\\F\\D\\"});
        const bool fired = sys::fault::clear();
        SCOPED_TRACE(n);
        SCOPED_TRACE(r.console);
        if (contient(r.console, "INCOMPLETE")) {
            if (!nListe) nListe = n;
            EXPECT_TRUE(contient(r.console, "'$*$FindNextFile INCOMPLETE DIR. C:\\F\\S\\\n"));
            EXPECT_TRUE(contient(r.console, "$*$ XCOPY \"C:\\F\\S\\\" : Liste de Répertoires/Fichiers INCOMPLETE\n"));
        } else {
            EXPECT_EQ(lit("C:\\F\\D\\a.txt"), "contenu");
            EXPECT_FALSE(contient(r.console, "Probleme"));
            if (fired && nListe && !nCopie) nCopie = n;
        }
        // The folder may hold the copy or nothing; a second entry would be a working file left
        // behind by the failed attempt.
        EXPECT_LE(tavik::test::listHostDir(hote("C:\\F\\D")).size(), 1u);
        if (!fired) break;
    }
    ASSERT_GT(nListe, 0);
    // The steps below fail every call from nCopie on. That reaches the copy only if the listing's
    // calls come earlier and still succeed; in the other order the walk would stop before any
    // file.
    ASSERT_GT(nCopie, nListe);
    // A copy that keeps failing: five more attempts, then its line.
    sys::fault::failFrom(nCopie, EIO);
    Resultat r = lance({"XCOPY", "C:\\F\\S\\*.*", "C:\\F\\E\\"});
    sys::fault::clear();
    // 1117 is the Windows code for an input or output error of the device, which is how the
    // injected EIO is reported.
    EXPECT_TRUE(contient(r.console, "'$*$Probleme Copy/MoveFile ErrNo=1117 File:\"C:\\F\\S\\a.txt\" \"C:\\F\\E\\a.txt\"\n"))
        << r.console;
    // A file that could not be copied is still counted among the files, and once more as an error.
    EXPECT_TRUE(contient(r.console, ":1 Fichiers ; 0 Rep ; 1 Err"));
    EXPECT_FALSE(sys::fileExists("C:\\F\\E\\a.txt"));
    // A ".bak" that cannot be copied is passed over without a line.
    ecrit("C:\\F\\S\\b.BAK", "b");
    // The folder is made beforehand, as it was when nCopie was measured.
    sys::createDirectories("C:\\F\\G");
    sys::fault::failFrom(nCopie, EIO);
    r = lance({"XCOPY", "C:\\F\\S\\*.BAK", "C:\\F\\G\\"});
    sys::fault::clear();
    EXPECT_FALSE(contient(r.console, "Probleme")) << r.console;
    // The passed-over ".BAK" counts as a file but not as an error, unlike a.txt above.
    EXPECT_TRUE(contient(r.console, ":1 Fichiers ; 0 Rep ; 0 Err"));
}
