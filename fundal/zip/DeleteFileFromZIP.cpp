// DeleteFileFromZIP: one entry removed for good, the others copied still
// compressed into a new archive that replaces the old one.
#include <string>
#include <vector>

#include <unzip.h>
#include <zip.h>

#include "fundal/strings/STR.h"
#include "fundal/system/Chemin.h"
#include "fundal/zip/CUnzipper.h"
#include "fundal/zip/ZipIo.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

using namespace fundal::zip;

namespace {

// Copies the current entry of uf into zf as it is stored.
bool copieBrute(unzFile uf, zipFile zf, const unz_file_info64& fi, const std::string& nom,
                std::vector<char>& extraCentral, const std::string& commentaire)
{
    int methode = 0, niveau = 0;
    if (unzOpenCurrentFile2(uf, &methode, &niveau, 1) != UNZ_OK) return false;
    bool ok = true;
    const int nLocal = unzGetLocalExtrafield(uf, nullptr, 0);
    std::vector<char> extraLocal(nLocal > 0 ? static_cast<size_t>(nLocal) : 0);
    if (nLocal > 0 && unzGetLocalExtrafield(uf, extraLocal.data(), static_cast<unsigned>(nLocal)) != nLocal)
        ok = false;
    // minizip writes the zip64 blocks itself; the old ones would be doubled.
    int tailleLocal = static_cast<int>(extraLocal.size());
    int tailleCentral = static_cast<int>(extraCentral.size());
    if (tailleLocal > 0) zipRemoveExtraInfoBlock(extraLocal.data(), &tailleLocal, 0x0001);
    if (tailleCentral > 0) zipRemoveExtraInfoBlock(extraCentral.data(), &tailleCentral, 0x0001);

    zip_fileinfo zi{};
    zi.dosDate = fi.dosDate;
    zi.internal_fa = fi.internal_fa;
    zi.external_fa = fi.external_fa;
    const int zip64 = fi.uncompressed_size >= 0xFFFFFFFFu || fi.compressed_size >= 0xFFFFFFFFu;
    // The data descriptor (bit 3) is not copied: the sizes go in the header.
    ok = ok && zipOpenNewFileInZip4_64(zf, nom.c_str(), &zi, extraLocal.data(),
                                       static_cast<uInt>(tailleLocal), extraCentral.data(),
                                       static_cast<uInt>(tailleCentral),
                                       commentaire.empty() ? nullptr : commentaire.c_str(), methode,
                                       niveau, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, fi.version, fi.flag & ~0x0008uL, zip64) == ZIP_OK;
    if (!ok) {
        unzCloseCurrentFile(uf);
        return false;
    }
    std::vector<char> bloc(65536);
    for (;;) {
        const int n = unzReadCurrentFile(uf, bloc.data(), static_cast<unsigned>(bloc.size()));
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (zipWriteInFileInZip(zf, bloc.data(), static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    ok = zipCloseFileInZipRaw64(zf, fi.uncompressed_size, fi.crc) == ZIP_OK && ok;
    return unzCloseCurrentFile(uf) == UNZ_OK && ok;
}

}  // namespace

int DeleteFileFromZIP(char* zip, const char* name)
{
    if (!zip || !*zip || !name || !*name) return -1;
    const std::string chemin = fundal::absolu(zip);
    const std::string temporaire = chemin + ".tmp";
    ContexteIo ioLu, ioEcrit;
    unzFile uf = ouvreLecture(chemin, ioLu);
    if (!uf) return -1;
    zipFile zf = ouvreEcriture(temporaire, false, ioEcrit);
    if (!zf) {
        unzClose(uf);
        return -1;
    }
    const std::string cherche = fundal::barresWindows(name);
    bool ok = true, trouve = false;
    int restent = 0;
    std::string commentaireGlobal;
    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(uf, &gi) != UNZ_OK) {
        ok = false;
    } else {
        commentaireGlobal.assign(gi.size_comment + 1, '\0');
        if (unzGetGlobalComment(uf, commentaireGlobal.data(), gi.size_comment + 1) < 0) ok = false;
        commentaireGlobal.resize(gi.size_comment);
    }
    int rc = ok ? unzGoToFirstFile(uf) : UNZ_OK;
    for (; ok && rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 fi{};
        if (unzGetCurrentFileInfo64(uf, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        std::string nom(fi.size_filename + 1, '\0');
        std::vector<char> extra(fi.size_file_extra);
        std::string commentaire(fi.size_file_comment + 1, '\0');
        if (unzGetCurrentFileInfo64(uf, &fi, nom.data(), static_cast<uLong>(nom.size()), extra.data(),
                                    static_cast<uLong>(extra.size()), commentaire.data(),
                                    static_cast<uLong>(commentaire.size())) != UNZ_OK) {
            ok = false;
            break;
        }
        nom.resize(fi.size_filename);
        commentaire.resize(fi.size_file_comment);
        std::string ansi = nom;  // the stored name is in the OEM code page
        STR::Win(ansi.data());
        if (sys::equalsNoCase(fundal::barresWindows(ansi), cherche)) {
            trouve = true;
            continue;
        }
        if (!copieBrute(uf, zf, fi, nom, extra, commentaire)) {
            ok = false;
            break;
        }
        ++restent;
    }
    if (ok && rc != UNZ_END_OF_LIST_OF_FILE) ok = false;
    if (unzClose(uf) != UNZ_OK) ok = false;
    if (zipClose(zf, commentaireGlobal.empty() ? nullptr : commentaireGlobal.c_str()) != ZIP_OK)
        ok = false;
    if (!ok || !trouve) {
        sys::deleteFile(temporaire);
        return -1;
    }
    if (restent == 0) {
        sys::deleteFile(temporaire);
        return sys::deleteFile(chemin) ? 0 : -1;
    }
    // One rename over the old archive: a failure leaves it whole.
    if (!sys::moveFile(temporaire, chemin, true)) {
        sys::deleteFile(temporaire);
        return -1;
    }
    return 0;
}
