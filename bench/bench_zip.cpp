// Extracting an archive of 1,000 files, 200 MB in all, in 20 folders:
// CUnzipper::UnzipTo (names checked, no link followed, each file written
// beside its name and renamed once its CRC matched) against minizip's own
// extraction loop as its miniunz example writes it (fopen, 8 KB reads,
// fwrite). Each run extracts into a new empty folder. Writing: the same
// 1,000 files archived by CZipper::AddFolderToZip against minizip's own
// writing loop as its minizip example writes it (fopen, 16 KB reads,
// deflated at the default level), each into a new archive.
//   bench_zip   runs under a temporary $TAVIK_ROOT of its own
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unzip.h>
#include <zip.h>

#include "bench/BenchMain.h"
#include "fundal/zip/CUnzipper.h"
#include "fundal/zip/CZipper.h"
#include "platform/sys/paths.h"

namespace {

constexpr int kFichiers = 1000;
constexpr int kTaille = 200 * 1000;  // bytes a file

std::string racine() { return sys::rootHostPath(); }
std::string archive() { return racine() + "/bench.zip"; }

// Lines of a points file: names, coordinates, codes.
std::string contenu(std::mt19937& g)
{
    std::string s;
    s.reserve(kTaille + 100);
    char ligne[100];
    for (int i = 0; s.size() < kTaille; ++i) {
        const int n = std::snprintf(ligne, sizeof ligne, "P%06d %12.3f %12.3f %8.3f %s\r\n", i,
                                    600000 + (g() % 10000000) / 1000.0, 6800000 + (g() % 10000000) / 1000.0,
                                    (g() % 200000) / 1000.0, g() % 3 ? "BORNE" : "MUR");
        s.append(ligne, static_cast<size_t>(n));
    }
    s.resize(kTaille);
    return s;
}

void faitArchive()
{
    zipFile z = zipOpen64(archive().c_str(), APPEND_STATUS_CREATE);
    std::mt19937 g(55);
    for (int i = 0; i < kFichiers; ++i) {
        const std::string nom = "CHANTIER/DOSSIER" + std::to_string(i % 20) + "/POINTS" + std::to_string(i) + ".TXT";
        const std::string c = contenu(g);
        zip_fileinfo fi{};
        fi.dosDate = 0x5A6B0000;
        zipOpenNewFileInZip64(z, nom.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(z, c.data(), static_cast<unsigned>(c.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

int efface(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

// A new empty folder for each run; the last one's files removed first.
std::string cible(const char* nom)
{
    const std::string d = racine() + "/" + nom;
    ::nftw(d.c_str(), efface, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(d.c_str(), 0777);
    return d;
}

void BM_CUnzipper(benchmark::State& state)
{
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string d = sys::windowsPath(cible("tavik"));
        state.ResumeTiming();
        ok = CUnzipper::Unzip(sys::windowsPath(archive()).c_str(), d.c_str()) && ok;
    }
    if (!ok) state.SkipWithError("extraction failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFichiers) * kTaille);
}

// minizip's example extraction, files opened by stdio.
bool miniunz(const std::string& zip, const std::string& dossier)
{
    unzFile uf = unzOpen64(zip.c_str());
    if (!uf) return false;
    std::vector<char> tampon(8192);
    bool ok = true;
    for (int rc = unzGoToFirstFile(uf); ok && rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        char nom[512];
        unz_file_info64 fi;
        if (unzGetCurrentFileInfo64(uf, &fi, nom, sizeof nom, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        const std::string chemin = dossier + "/" + nom;
        for (size_t i = dossier.size() + 1; i < chemin.size(); ++i)
            if (chemin[i] == '/') ::mkdir(chemin.substr(0, i).c_str(), 0777);
        if (unzOpenCurrentFile(uf) != UNZ_OK) return false;
        FILE* f = std::fopen(chemin.c_str(), "wb");
        ok = f != nullptr;
        int n;
        while (ok && (n = unzReadCurrentFile(uf, tampon.data(), static_cast<unsigned>(tampon.size()))) > 0)
            ok = std::fwrite(tampon.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
        if (f) ok = std::fclose(f) == 0 && ok;
        ok = unzCloseCurrentFile(uf) == UNZ_OK && ok;
    }
    return unzClose(uf) == UNZ_OK && ok;
}

void BM_Minizip(benchmark::State& state)
{
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string d = cible("minizip");
        state.ResumeTiming();
        ok = miniunz(archive(), d) && ok;
    }
    if (!ok) state.SkipWithError("extraction failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFichiers) * kTaille);
}

std::string source() { return racine() + "/source"; }

void BM_CZipper(benchmark::State& state)
{
    bool ok = true;
    const std::string zip = sys::windowsPath(racine() + "/tavik.zip");
    const std::string dossier = sys::windowsPath(source() + "/CHANTIER");
    const std::string base = sys::windowsPath(source());
    int fichiers = 0;
    for (auto _ : state) {
        CZipper z;
        ok = z.OpenZip(zip.c_str(), base.c_str()) && z.AddFolderToZip(dossier.c_str()) && ok;
        Z_FileInfo fi;
        z.GetFileInfo(fi);
        fichiers = fi.nFileCount;
        ok = z.CloseZip() && ok;
    }
    if (!ok || fichiers != kFichiers) state.SkipWithError("archiving failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFichiers) * kTaille);
}

// minizip's example writing loop over the files nftw finds.
zipFile gZip = nullptr;
bool gZipOk = true;
int gZipFichiers = 0;

int ajoute(const char* p, const struct stat*, int type, struct FTW*)
{
    if (type != FTW_F) return 0;
    const std::string nom = std::string(p).substr(source().size() + 1);
    FILE* f = std::fopen(p, "rb");
    if (!f) return gZipOk = false, 0;
    zip_fileinfo fi{};
    fi.dosDate = 0x5A6B0000;
    gZipOk = zipOpenNewFileInZip64(gZip, nom.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK && gZipOk;
    std::vector<char> tampon(16384);
    size_t n;
    while (gZipOk && (n = std::fread(tampon.data(), 1, tampon.size(), f)) > 0)
        gZipOk = zipWriteInFileInZip(gZip, tampon.data(), static_cast<unsigned>(n)) == ZIP_OK;
    std::fclose(f);
    gZipOk = zipCloseFileInZip(gZip) == ZIP_OK && gZipOk;
    ++gZipFichiers;
    return 0;
}

void BM_MinizipZip(benchmark::State& state)
{
    const std::string zip = racine() + "/minizip.zip";
    for (auto _ : state) {
        gZip = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
        gZipOk = gZip != nullptr;
        gZipFichiers = 0;
        if (gZip) ::nftw(source().c_str(), ajoute, 16, FTW_PHYS);
        gZipOk = gZip && zipClose(gZip, nullptr) == ZIP_OK && gZipOk;
    }
    if (!gZipOk || gZipFichiers != kFichiers) state.SkipWithError("archiving failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFichiers) * kTaille);
}

}  // namespace

BENCHMARK(BM_CZipper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinizipZip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CUnzipper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Minizip)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench::mainUnderTemporaryRoot(argc, argv, [] {
        faitArchive();
        ::mkdir(source().c_str(), 0777);
        if (!miniunz(archive(), source())) std::exit(1);
    });
}
