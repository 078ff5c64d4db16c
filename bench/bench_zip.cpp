// Extracting an archive of 1,000 files, 200 MB in all, in 20 folders:
// CUnzipper::UnzipTo (names checked, no link followed, each file written
// beside its name and renamed once its CRC matched) against minizip's own
// extraction loop as its miniunz example writes it (fopen, 8 KB reads,
// fwrite). Each run extracts into a new empty folder.
//   bench_zip   runs under a temporary $TAVIK_ROOT of its own
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unzip.h>
#include <zip.h>

#include "bench/BenchMain.h"
#include "fundal/zip/CUnzipper.h"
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

}  // namespace

BENCHMARK(BM_CUnzipper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Minizip)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench::mainUnderTemporaryRoot(argc, argv, faitArchive);
}
