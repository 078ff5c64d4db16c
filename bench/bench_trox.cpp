// Trox on a generated tree of 100,000 files in 1,000 folders (1 to 64 KiB
// each), against find, cp -a and rsync -a on the same tree: the time and
// the peak memory of each run (each in a process of its own); the DIR and
// the no-op XCOPY rows the best of 5 rounds, ours and the peer in turn.
//   bench_trox <trox program> [files per folder] [folders]
// Runs under a temporary root; needs about 4 times the tree's size on disk.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"

namespace {

struct Mesure {
    double secondes = -1;
    long picKb = -1;
};

// Runs a program (argv[0] its path), its output to a file; time and peak.
// What earlier runs left to write goes to the disk first, untimed.
Mesure lance(const std::vector<std::string>& argv, const std::string& sortie)
{
    if (const char* r = std::getenv("TAVIK_ROOT")) {
        const std::string cmd = std::string("sync -f '") + r + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "sync failed\n");
    }
    const double t0 = bench::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::close(fd);
        }
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        std::_Exit(127);
    }
    int etat = 0;
    rusage u{};
    ::wait4(pid, &etat, 0, &u);
    Mesure m;
    m.secondes = bench::now() - t0;
    m.picKb = u.ru_maxrss;
    if (!WIFEXITED(etat)) std::fprintf(stderr, "%s: ended by a signal\n", argv[0].c_str());
    return m;
}

void arbre(const std::string& racine, int dossiers, int fichiers)
{
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> taille(1024, 65536);
    std::vector<char> octets(65536);
    for (char& c : octets) c = static_cast<char>(gen());
    ::mkdir(racine.c_str(), 0755);
    for (int d = 0; d < dossiers; ++d) {
        // Ten folders at the top, the others below them.
        const std::string haut = racine + "/H" + std::to_string(d % 10);
        ::mkdir(haut.c_str(), 0755);
        const std::string dossier = haut + "/dossier" + std::to_string(d);
        ::mkdir(dossier.c_str(), 0755);
        for (int f = 0; f < fichiers; ++f) {
            const std::string p = dossier + "/fichier" + std::to_string(f) + ".dat";
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const size_t n = static_cast<size_t>(taille(gen));
            if (fd < 0 || ::write(fd, octets.data(), n) != static_cast<ssize_t>(n)) std::exit(1);
            ::close(fd);
        }
    }
}

constexpr int kTours = 5;

// The best time of the rounds, and their highest peak.
void garde(Mesure& meilleure, const Mesure& m)
{
    if (meilleure.secondes < 0 || m.secondes < meilleure.secondes) meilleure.secondes = m.secondes;
    if (m.picKb > meilleure.picKb) meilleure.picKb = m.picKb;
}

void ligne(const char* nom, const Mesure& t, const Mesure& pair, const char* nomPair)
{
    std::printf("%-34s trox %7.2f s %8.1f MB | %-12s %7.2f s %8.1f MB | ratio %.2f\n", nom, t.secondes, t.picKb / 1024.0, nomPair,
                pair.secondes, pair.picKb / 1024.0, t.secondes / pair.secondes);
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc < 2) {
        std::fprintf(stderr, "bench_trox <trox program> [files per folder] [folders]\n");
        return 2;
    }
    const std::string trox = argv[1];
    const int fichiers = argc > 2 ? std::atoi(argv[2]) : 100;
    const int dossiers = argc > 3 ? std::atoi(argv[3]) : 1000;
    const std::string racine = std::getenv("TAVIK_ROOT");
    const std::string c = racine + "/drives/c";
    ::mkdir((racine + "/drives").c_str(), 0755);
    ::mkdir(c.c_str(), 0755);
    std::printf("tree: %d files in %d folders, 1-64 KiB; load %.2f\n", fichiers * dossiers, dossiers, bench::charge());
    const double t0 = bench::now();
    arbre(c + "/SRC", dossiers, fichiers);
    std::printf("made in %.1f s\n", bench::now() - t0);
    // Warm the cache of the tree's names for both sides.
    lance({"/usr/bin/find", c + "/SRC", "-type", "f"}, "/dev/null");

    // The short rows: ours and the peer in turn, the best of a few rounds
    // each (the OUT file made anew each time).
    Mesure dir, find;
    for (int k = 0; k < kTours; ++k) {
        ::unlink((c + "/dir.txt").c_str());
        garde(dir, lance({trox, "DIR", "C:\\SRC\\*.*", "/S", "/OUT:C:\\dir.txt"}, "/dev/null"));
        garde(find, lance({"/usr/bin/find", c + "/SRC", "-type", "f"}, c + "/find.txt"));
    }
    ligne("DIR /S to an OUT file", dir, find, "find");

    const Mesure xcopy = lance({trox, "XCOPY", "C:\\SRC\\*.*", "C:\\DST\\", "/S", "/OUT:C:\\xcopy.txt"}, "/dev/null");
    const Mesure cp = lance({"/bin/cp", "-a", c + "/SRC", c + "/CP"}, "/dev/null");
    const Mesure rsync = lance({"/usr/bin/rsync", "-a", c + "/SRC/", c + "/RSYNC/"}, "/dev/null");
    // Trox's copies are on the disk when it ends; cp's once synced.
    const Mesure cpSync = lance({"/bin/sh", "-c", "cp -a '" + c + "/SRC' '" + c + "/CP2' && sync -f '" + c + "/CP2'"}, "/dev/null");
    ligne("XCOPY /S into an empty folder", xcopy, cp, "cp -a");
    ligne("", xcopy, cpSync, "cp -a; sync");
    ligne("", xcopy, rsync, "rsync -a");

    Mesure rien, rsync2;
    for (int k = 0; k < kTours; ++k) {
        garde(rien, lance({trox, "XCOPY", "C:\\SRC\\*.*", "C:\\DST\\", "/S", "/D", "/OUT:C:\\rien.txt"}, "/dev/null"));
        garde(rsync2, lance({"/usr/bin/rsync", "-a", c + "/SRC/", c + "/RSYNC/"}, "/dev/null"));
    }
    ligne("XCOPY /S /D with nothing to copy", rien, rsync2, "rsync -a");
    std::fflush(stdout);
    return 0;
}
