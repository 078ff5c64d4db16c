// The BASIC frame's calls and S_DWRITE against their peers, one run:
//   bench_basic <libwyn_bench_basic_plugin.so> [n]
// 1. 100,000 calls through b2c_wynfunc, median of 5 rounds: RIEN (the
//    bridge alone), FTELL on an open number, AWRITE of a point (the pending
//    LISP list holding all of them, and freed every 100 calls), DGETPOS on
//    an open channel, and BLISTE (a 10-element list argument read and
//    converted into a coded-value list); the same handlers called directly
//    with their input in place. Goal: FTELL, AWRITE and DGETPOS within 2x
//    of RIEN.
// 2. S_DWRITE of n entities (100,000: half lines, half 10-vertex
//    polylines) in the console host, against ezdxf saving the same
//    entities (python3-ezdxf), each in its own process: seconds of the
//    write, peak memory of the process; ezdxf reads our file back. Goal:
//    time <= 1.0x and peak <= ezdxf's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/CanauxBasic.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/EchangeAcad.h"
#include "wyn/script/Fichiers.h"

namespace {

constexpr int kAppels = 100000;

// The frame's list reading: the list argument made a coded-value list.
int BLISTE(int statut)
{
    liste_codee* l = nullptr;
    b2c_liste_vers_codee(l);
    liste_free(l);
    return statut;
}

struct Appel {
    const char* nom;
    int statut;
    std::string entree;
    int (*direct)(int);
    const char* titre = nullptr;
    int vide = 0;  // the pending LISP list freed every so many calls (0: at the end)
};

std::string liste10()
{
    std::string l = {0, 0, '\xFE', '\xFE'};
    for (int i = 0; i < 10; ++i) {
        const char e[6] = {0x13, static_cast<char>(0x8B), 0, 6, 0, static_cast<char>(i)};
        l.append(e, 6);
    }
    l[1] = static_cast<char>(l.size());
    return l;
}

// Nanoseconds a call, median of 5 rounds of kAppels.
double parAppel(const Appel& a, bool pont)
{
    unsigned char sortie[64];
    const bench::Temps t = bench::mediane([&] {
        if (pont) {
            for (int i = 0; i < kAppels; ++i) {
                int s = a.statut;
                b2c_wynfunc(a.nom, &s, a.entree.data(), static_cast<int>(a.entree.size()), sortie, sizeof sortie);
                if (a.vide && i % a.vide == 0) res_pendante_libere();
            }
        } else {
            for (int i = 0; i < kAppels; ++i) {
                b2c_ctx = b2c_contexte{};
                b2c_ctx.entree = reinterpret_cast<const unsigned char*>(a.entree.data());
                b2c_ctx.lg_entree = static_cast<uint32_t>(a.entree.size());
                b2c_ctx.sortie = sortie;
                b2c_ctx.cap_sortie = sizeof sortie;
                b2c_ctx.ordre_basic = 1;
                a.direct(a.statut);
                b2c_liste_argument.clear();
                if (a.vide && i % a.vide == 0) res_pendante_libere();
            }
        }
        res_pendante_libere();
    });
    return t.reel * 1e9 / kAppels;
}

void appels()
{
    mode_acad = 1;
    std::vector<b2c_fonc> table(b2c_foncs, b2c_foncs + nb_b2c_foncs);
    table.push_back({"BLISTE", 0, BLISTE, ""});
    table.push_back({"", 0, nullptr, ""});
    b2c_table_installe(table.data());
    sys::createDirectories("C:\\BENCH");
    sys::replaceFile("C:\\BENCH\\NUMERO.BIN", "0123456789");
    int s = 2005;
    const std::string nom = "C:\\BENCH\\NUMERO.BIN";
    c_wynfunc("FOPEN", &s, nom.c_str(), 0, nullptr, 0);
    // A channel file of a few lines, open on read channel 3 past its first.
    d_wopen(1, "C:\\BENCH\\CANAL.DXF", "A", nullptr, 0);
    for (int i = 0; i < 10; ++i) {
        _UENT* l = e_alloc(1, nullptr);
        char type[] = "LINE", calque[] = "0";
        e_write(l, 0, type);
        e_write(l, 8, calque);
        const double a[3] = {double(i), 0, 0}, b[3] = {double(i), 1, 0};
        e_write(l, 10, a);
        e_write(l, 11, b);
        d_putes(l, 1);
        e_libere(&l);
    }
    d_wclose(1, 0);
    d_ropen(3, "C:\\BENCH\\CANAL.DXF", nullptr);
    _UENT* r = nullptr;
    DGETES(3, &r);
    const double point[3] = {1.5, 2.5, 3.5};
    const std::vector<Appel> cas = {
        {"RIEN", 7, "", RIEN},
        {"FTELL", 5, "", FTELL},
        {"AWRITE", 10, std::string(reinterpret_cast<const char*>(point), sizeof point), AWRITE},
        {"AWRITE", 10, std::string(reinterpret_cast<const char*>(point), sizeof point), AWRITE, "AWRITE/100", 100},
        {"DGETPOS", 3, "", DGETPOS},
        {"BLISTE", 0, liste10(), BLISTE},
    };
    std::printf("%d calls, median of 5 rounds (ns a call)\n", kAppels);
    std::printf("  %-10s %12s %12s %14s\n", "", "b2c_wynfunc", "direct", "x RIEN (pont)");
    double rien = 0;
    for (const Appel& a : cas) {
        const double pont = parAppel(a, true), direct = parAppel(a, false);
        if (std::strcmp(a.nom, "RIEN") == 0) rien = pont;
        std::printf("  %-10s %12.1f %12.1f %14.2f\n", a.titre ? a.titre : a.nom, pont, direct, rien > 0 ? pont / rien : 0.0);
    }
    std::printf("  AWRITE/100: the pending LISP list freed every 100 calls, as a LISP call's result would be\n");
    std::printf("  goal: FTELL, AWRITE, DGETPOS within 2x of RIEN through the bridge\n");
    e_libere(&r);
    d_ferme_tout(0, 0);
    b2c_fichiers_ferme();
}

struct Processus {
    double secondes = -1;
    long pic_kb = -1;
    std::string sortie;
};

// Runs argv with its output read; its peak memory from wait4.
Processus lance(const std::vector<std::string>& argv)
{
    Processus p;
    int tube[2];
    if (::pipe(tube) != 0) return p;
    const double t0 = bench::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(tube[1], 1);
        ::dup2(tube[1], 2);
        ::close(tube[0]);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        std::_Exit(127);
    }
    ::close(tube[1]);
    char b[4096];
    for (ssize_t n; (n = ::read(tube[0], b, sizeof b)) > 0;) p.sortie.append(b, static_cast<size_t>(n));
    ::close(tube[0]);
    int etat = 0;
    rusage u{};
    ::wait4(pid, &etat, 0, &u);
    p.secondes = bench::now() - t0;
    p.pic_kb = u.ru_maxrss;
    return p;
}

double apres(const std::string& texte, const char* mot)
{
    const size_t i = texte.find(mot);
    return i == std::string::npos ? -1 : std::atof(texte.c_str() + i + std::strlen(mot));
}

// A host path as a LISP string's Windows path: Z:, doubled backslashes.
std::string cheminLisp(const std::string& hote)
{
    std::string p = "Z:";
    for (char c : hote) p += c == '/' ? std::string("\\\\") : std::string(1, c);
    return p;
}

void ecriture(const char* plugin, int n)
{
    const std::string racine = std::getenv("TAVIK_ROOT");
    const std::string notre = racine + "/NOTRE.DXF", leur = racine + "/EZDXF.DXF", script = racine + "/dwrite.scr";
    FILE* f = std::fopen(script.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "(benchdwrite %d \"%s\")\n", n, cheminLisp(notre).c_str());
    std::fclose(f);
    const Processus nous = lance({CADCONSOLE, "-s", script, "-l", plugin});
    const double s_nous = apres(nous.sortie, "DWRITE ");
    const std::string peer =
        "import ezdxf, resource, sys, time\n"
        "n = int(sys.argv[2])\n"
        "doc = ezdxf.new('R2000')\n"
        "msp = doc.modelspace()\n"
        "for i in range(n):\n"
        "    x, y = i % 1000, i // 1000\n"
        "    if i % 2 == 0: msp.add_line((x, y), (x + 0.5, y + 0.25))\n"
        "    else: msp.add_lwpolyline([(x + 0.05 * k, y + (k % 2) * 0.1) for k in range(10)])\n"
        "t0 = time.perf_counter()\n"
        "doc.saveas(sys.argv[1])\n"
        "print('SAVEAS %.4f' % (time.perf_counter() - t0))\n";
    const Processus eux = lance({"/usr/bin/python3", "-c", peer, leur, std::to_string(n)});
    const double s_eux = apres(eux.sortie, "SAVEAS ");
    const Processus relu = lance({"/usr/bin/python3", "-c",
                                  "import ezdxf, sys\n"
                                  "d = ezdxf.readfile(sys.argv[1])\n"
                                  "t = [e.dxftype() for e in d.modelspace()]\n"
                                  "print('RELU', len(t), t.count('LINE'), t.count('POLYLINE'))\n",
                                  notre});
    std::printf("\nS_DWRITE of %d entities (lines and 10-vertex polylines), one run\n", n);
    std::printf("  S_DWRITE (console host)  %8.3f s  peak %8ld kB\n", s_nous, nous.pic_kb);
    std::printf("  ezdxf saveas             %8.3f s  peak %8ld kB\n", s_eux, eux.pic_kb);
    if (s_nous > 0 && s_eux > 0)
        std::printf("  ratio ours/ezdxf: time %.2f, peak memory %.2f (goals <= 1.0)\n", s_nous / s_eux,
                    double(nous.pic_kb) / double(eux.pic_kb));
    const size_t r = relu.sortie.find("RELU");
    std::printf("  read back by ezdxf: %s", r == std::string::npos ? relu.sortie.c_str() : relu.sortie.c_str() + r);
    if (s_nous < 0) std::printf("  (console output: %s)\n", nous.sortie.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc < 2) {
        std::fputs("bench_basic <libwyn_bench_basic_plugin.so> [n]\n", stderr);
        return 2;
    }
    _print = print_stdout;
    appels();
    ecriture(argv[1], argc > 2 ? std::atoi(argv[2]) : 100000);
    return 0;
}
