// The surveyors' portal exchange against plain libcurl, on the fake portal
// of testsupport/serveur_https.py over TLS on loopback:
//   batch: 200 affairs of 10 parcels sent in one AffaireExportVersGeoFoncier,
//     10 % of the points refused once as not unique; the request count
//     checked against the sending's rule (one POST per affair, and for an
//     affair with a refused point one PUT per point and a full PUT); the
//     peer replays the same requests (verb, target, body) with one libcurl
//     handle on a fresh server with the same refusals.
//   download: a 5,000,000-byte document by RequeteHttp's 999-byte reads
//     into a file, against `curl -s -o`; the median of 9 runs each.
// Run: TAVIK_ROOT=$(mktemp -d) bench_portail (a temporary root otherwise).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/screen.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/Geofoncier.h"
#include "tavikgen/office/GesUlme.h"

namespace {

constexpr const char* kMdp = "Bench-Mdp-42";
constexpr const char* kLogin = "geometre";
const std::string kScript = std::string(TAVIK_SOURCE_DIR) + "/testsupport/serveur_https.py";

std::string racine() { return std::getenv("TAVIK_ROOT"); }

int lance(const std::vector<std::string>& argv, int* sortie = nullptr)
{
    int tube[2] = {-1, -1};
    if (sortie && ::pipe(tube) != 0) std::exit(1);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (sortie) {
            ::dup2(tube[1], 1);
            ::close(tube[0]);
        } else {
            std::freopen("/dev/null", "w", stdout);
        }
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        std::_Exit(127);
    }
    if (sortie) {
        ::close(tube[1]);
        *sortie = tube[0];
    }
    return pid;
}

int attend(int pid)
{
    int e = 0;
    ::waitpid(pid, &e, 0);
    return WIFEXITED(e) ? WEXITSTATUS(e) : -1;
}

struct Serveur {
    int pid = -1, port = 0;
    std::string dir;
    Serveur(const std::string& pki, const std::string& d, const char* mode)
        : dir(d)
    {
        ::mkdir(d.c_str(), 0700);
        ::setenv("TAVIK_TEST_MDP", kMdp, 1);
        int fd = -1;
        pid = lance({"/usr/bin/python3", kScript, "serve", pki, d, mode, "good", kLogin}, &fd);
        char ligne[32] = {};
        for (std::size_t n = 0; n < sizeof ligne - 1;) {
            const ssize_t r = ::read(fd, ligne + n, 1);
            if (r <= 0 || ligne[n] == '\n') break;
            ++n;
        }
        ::close(fd);
        port = std::atoi(ligne);
        if (port <= 0) {
            std::fprintf(stderr, "fake portal did not start\n");
            std::exit(1);
        }
    }
    ~Serveur()
    {
        ::kill(pid, SIGTERM);
        attend(pid);
    }
    std::string adresse() const { return "https://127.0.0.1:" + std::to_string(port); }
};

void ecrit(const std::string& hote, const std::string& texte)
{
    std::ofstream(hote, std::ios::binary) << texte;
}

std::vector<nlohmann::json> requetes(const Serveur& s)
{
    std::vector<nlohmann::json> r;
    std::ifstream in(s.dir + "/requetes.jsonl");
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) r.push_back(nlohmann::json::parse(l));
    return r;
}

size_t ajoute(char* d, size_t t, size_t n, void* s)
{
    static_cast<std::string*>(s)->append(d, t * n);
    return t * n;
}

// The peer: the same requests with one libcurl handle.
double rejoue(const Serveur& s, const std::string& ca, const std::vector<nlohmann::json>& liste, double* cpu)
{
    CURL* e = curl_easy_init();
    std::string reponse;
    const double t0 = bench::now(), c0 = bench::cpu();
    for (const auto& r : liste) {
        curl_easy_reset(e);
        const std::string url = s.adresse() + r["target"].get<std::string>();
        const std::string corps = r.value("raw", "");
        const std::string verbe = r["verb"];
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(e, CURLOPT_USERNAME, kLogin);
        curl_easy_setopt(e, CURLOPT_PASSWORD, kMdp);
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &ajoute);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &reponse);
        curl_slist* h = curl_slist_append(nullptr, ("Content-Type: " + r["ctype"].get<std::string>()).c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, h);
        if (verbe != "GET") {
            if (verbe != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verbe.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(corps.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, corps.c_str());
        }
        reponse.clear();
        if (curl_easy_perform(e) != CURLE_OK) std::fprintf(stderr, "peer request failed\n");
        curl_slist_free_all(h);
    }
    const double t = bench::now() - t0;
    *cpu = bench::cpu() - c0;
    curl_easy_cleanup(e);
    return t;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(v);
    const std::string pki = racine() + "/pki";
    if (attend(lance({"/usr/bin/python3", kScript, "pki", pki})) != 0) return 1;
    const std::string ca = pki + "/ca.pem";
    ecrit(sys::hostPath(sys::platformIni()), "[NET]\nCaFile=" + ca + "\n");

    // The office database: 200 affairs of 10 parcels, the others out of the batch.
    sys::createDirectories("C:\\GES");
    sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/GESULME/datas.mdb"),
                  "C:\\GES\\datas.mdb", false);
    pvg->EnLigne = 1;
    std::strcpy(pvg->BaseGestion, "C:\\GES\\datas.mdb");
    mprintEnabled = 0;
    if (!g_InitGesUlme()) return 1;
    // The exchange is measured, not the console: the start-up's mode turns
    // the text window's output back on.
    mprintEnabled = 0;
    auto& c = *g_pConnGesUlme;
    c.execute("UPDATE GAFFAIRES SET GOpCode='0';");
    nlohmann::json refus = nlohmann::json::object();
    int affairesRefusees = 0;
    unsigned graine = 12345;
    c.beginTrans();
    for (int a = 0; a < 200; ++a) {
        const std::string ref = "BENCH" + std::to_string(1000 + a);
        c.execute("INSERT INTO GAFFAIRES (REF_ARC, ATITRE, NOM_RESCHA, TCOM_INSEE, GOpCode, DAT_OUVERT, DAT_DERMOU) "
                  "VALUES (?, 'Bornage', 'Martin', '29019', 'B1', 46000, 46010);",
                  nullptr, db::adCmdText, {db::Value(ref)});
        bool refusee = false;
        for (int p = 0; p < 10; ++p) {
            const int x = 150000 + a * 100 + p * 7, y = 6800000 + a * 50 + p * 3;
            c.execute("INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, PSECTION, NUM_PAR, ANC_PAR, CENT_X, CENT_Y, GEOF) "
                      "VALUES (?, '29019', 'AB', ?, 0, ?, ?, True);",
                      nullptr, db::adCmdText, {db::Value(ref), db::Value(p + 1), db::Value(x), db::Value(y)});
            graine = graine * 1103515245u + 12345u;
            if ((graine >> 16) % 10 == 0) {
                refus[std::to_string(x) + "," + std::to_string(y)] = 1;
                refusee = true;
            }
        }
        affairesRefusees += refusee;
    }
    c.commitTrans();
    const int attendues = 200 + affairesRefusees * (10 + 1);

    Serveur portail(pki, racine() + "/portail", "portail");
    Serveur pair(pki, racine() + "/pair", "portail");
    ecrit(portail.dir + "/refus.json", refus.dump());
    ecrit(pair.dir + "/refus.json", refus.dump());
    sys::createDirectories("C:\\TAVIK_32\\INI");
    ecrit(sys::hostPath("C:\\TAVIK_32\\INI\\GESULME.ini"),
          "[GEOFONCIER]\r\nHttpServeur=" + portail.adresse() + "\r\nlogin=" + kLogin +
              "\r\nzone=Bretagne\r\nenr_cab_createur=CAB-29\r\nenr_cab_detenteur=CAB-35\r\nenr_ge_createur=GE-1234\r\n");
    GeofConnexion::s_DemandeMotDePasse = [](std::string& m) {
        m = kMdp;
        return true;
    };

    double t0 = bench::now();
    const double c0 = bench::cpu();
    const int envoyees = CDialGesUlme::AffaireExportVersGeoFoncier("", 0);
    const double nous = bench::now() - t0, nousCpu = bench::cpu() - c0;
    const auto liste = requetes(portail);
    double peerCpu = 0;
    const double peer = rejoue(pair, ca, liste, &peerCpu);
    std::printf("batch: %d affairs sent, %d with a refused point; requests %zu (rule %d)%s\n", envoyees,
                affairesRefusees, liste.size(), attendues, static_cast<int>(liste.size()) == attendues ? "" : " MISMATCH");
    std::printf("batch: ours %.3f s, plain libcurl %.3f s, ratio %.2f (goal <= 1.5)\n", nous, peer, nous / peer);
    // The client's own CPU, apart from the fake portal's and the machine's load.
    std::printf("batch: client CPU ours %.3f s, plain libcurl %.3f s; load %.1f\n", nousCpu, peerCpu, bench::charge());

    // The 5,000,000-byte download.
    Serveur echo(pki, racine() + "/echo", "echo");
    GeofConnexion g(0);
    g.m_Serveur = echo.adresse();
    if (!g.Connecter()) return 1;
    std::vector<double> a, b;
    const std::string chemin = "/bytes?n=5000000";
    const std::string sortieCurl = racine() + "/curl.bin";
    for (int i = 0; i < 9; ++i) {
        CString r;
        t0 = bench::now();
        g.RequeteHttp(r, chemin.c_str(), nullptr, nullptr, 0, "C:\\GES\\doc.bin");
        a.push_back(bench::now() - t0);
        t0 = bench::now();
        attend(lance({"/usr/bin/curl", "-s", "-o", sortieCurl, "--cacert", ca, echo.adresse() + chemin}));
        b.push_back(bench::now() - t0);
    }
    std::FILE* f = std::fopen(sys::hostPath("C:\\GES\\doc.bin").c_str(), "rb");
    long taille = -1;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        taille = std::ftell(f);
        std::fclose(f);
    }
    std::printf("download: %ld bytes; ours %.4f s, curl -s -o %.4f s, ratio %.2f (goal <= 1.5)\n", taille, mediane(a),
                mediane(b), mediane(a) / mediane(b));

    // Small requests alone: 1000 GETs of 200 bytes on one connection.
    {
        CString r;
        t0 = bench::now();
        for (int i = 0; i < 1000; ++i) g.RequeteHttp(r, "/bytes?n=200");
        const double n1 = bench::now() - t0;
        CURL* e = curl_easy_init();
        std::string rep;
        const std::string url = echo.adresse() + "/bytes?n=200";
        t0 = bench::now();
        for (int i = 0; i < 1000; ++i) {
            curl_easy_reset(e);
            curl_easy_setopt(e, CURLOPT_URL, url.c_str());
            curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &ajoute);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &rep);
            rep.clear();
            curl_easy_perform(e);
        }
        const double n2 = bench::now() - t0;
        curl_easy_cleanup(e);
        std::printf("requests: 1000 GETs; ours %.3f s, plain libcurl %.3f s, ratio %.2f\n", n1, n2, n1 / n2);
    }
    g_CloseGesUlme();
    return 0;
}
