#include "fundal/zip/ZipIo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <unzip.h>
#include <zip.h>

#include "platform/sys/files.h"

namespace fundal::zip {

// An open archive file: minizip reads its headers a few bytes at a time,
// so reads go through a buffer; writes go straight to the file and drop it.
struct Flux {
    sys::File fichier;
    std::vector<char> tampon = std::vector<char>(65536);
    std::uint64_t debutTampon = 0;
    std::size_t dansTampon = 0;
    std::uint64_t position = 0;
    bool erreur = false;
    bool ecriture = false;  // opened for writing: flushed before it is closed

    bool lit(std::uint64_t offset, void* data, std::size_t n, std::size_t& lus)
    {
        lus = 0;
        auto* out = static_cast<char*>(data);
        while (lus < n) {
            const std::uint64_t p = offset + lus;
            if (p >= debutTampon && p < debutTampon + dansTampon) {
                const std::size_t de = static_cast<std::size_t>(p - debutTampon);
                const std::size_t k = std::min(n - lus, dansTampon - de);
                std::memcpy(out + lus, tampon.data() + de, k);
                lus += k;
                continue;
            }
            if (n - lus >= tampon.size()) {  // a large read bypasses the buffer
                if (fichier.seek(static_cast<long long>(p), SEEK_SET) < 0) return false;
                const long long r = fichier.read(out + lus, n - lus);
                if (r < 0) return false;
                lus += static_cast<std::size_t>(r);
                return true;
            }
            if (fichier.seek(static_cast<long long>(p), SEEK_SET) < 0) return false;
            const long long r = fichier.read(tampon.data(), tampon.size());
            if (r < 0) return false;
            debutTampon = p;
            dansTampon = static_cast<std::size_t>(r);
            if (r == 0) return true;  // the end of the file
        }
        return true;
    }

    bool ecrit(std::uint64_t offset, const void* data, std::size_t n)
    {
        dansTampon = 0;
        return fichier.seek(static_cast<long long>(offset), SEEK_SET) >= 0 &&
               fichier.write(data, n);
    }
};

namespace {

voidpf ouvre(voidpf opaque, const void* nom, int mode)
{
    auto* ctx = static_cast<ContexteIo*>(opaque);
    if (!nom || ctx->flux) return nullptr;
    unsigned drapeaux = sys::File::Read;
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ ||
        ctx->lectureEcriture)
        drapeaux |= sys::File::Write;
    if (!(mode & ZLIB_FILEFUNC_MODE_EXISTING) && (mode & ZLIB_FILEFUNC_MODE_CREATE))
        drapeaux |= sys::File::Create | sys::File::Truncate;
    auto* flux = new (std::nothrow) Flux;
    if (!flux) return nullptr;
    if (!flux->fichier.open(static_cast<const char*>(nom), drapeaux)) {
        delete flux;
        return nullptr;
    }
    flux->ecriture = drapeaux & sys::File::Write;
    ctx->flux = flux;
    return flux;
}

uLong lit(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* f = static_cast<Flux*>(stream);
    std::size_t lus = 0;
    if (!f->lit(f->position, buf, size, lus)) {
        f->erreur = true;
        return 0;
    }
    f->position += lus;
    return static_cast<uLong>(lus);
}

uLong ecrit(voidpf, voidpf stream, const void* buf, uLong size)
{
    auto* f = static_cast<Flux*>(stream);
    if (!f->ecrit(f->position, buf, size)) {
        f->erreur = true;
        return 0;
    }
    f->position += size;
    return size;
}

ZPOS64_T dit(voidpf, voidpf stream)
{
    return static_cast<Flux*>(stream)->position;
}

long cherche(voidpf, voidpf stream, ZPOS64_T offset, int origine)
{
    auto* f = static_cast<Flux*>(stream);
    std::uint64_t base = 0;
    if (origine == ZLIB_FILEFUNC_SEEK_CUR) {
        base = f->position;
    } else if (origine == ZLIB_FILEFUNC_SEEK_END) {
        const long long t = f->fichier.size();
        if (t < 0) return -1;
        base = static_cast<std::uint64_t>(t);
    } else if (origine != ZLIB_FILEFUNC_SEEK_SET) {
        return -1;
    }
    f->position = base + offset;
    return 0;
}

int ferme(voidpf opaque, voidpf stream)
{
    auto* f = static_cast<Flux*>(stream);
    auto* ctx = static_cast<ContexteIo*>(opaque);
    if (ctx->flux == f) ctx->flux = nullptr;
    bool ok = !f->ecriture || f->fichier.sync();
    ok = f->fichier.close() && ok;
    delete f;
    return ok ? 0 : -1;
}

int erreur(voidpf, voidpf stream)
{
    return static_cast<Flux*>(stream)->erreur ? 1 : 0;
}

zlib_filefunc64_def fonctions(ContexteIo& ctx)
{
    zlib_filefunc64_def def{};
    def.zopen64_file = ouvre;
    def.zread_file = lit;
    def.zwrite_file = ecrit;
    def.ztell64_file = dit;
    def.zseek64_file = cherche;
    def.zclose_file = ferme;
    def.zerror_file = erreur;
    def.opaque = &ctx;
    return def;
}

}  // namespace

void* ouvreLecture(const std::string& chemin, ContexteIo& ctx)
{
    zlib_filefunc64_def def = fonctions(ctx);
    return unzOpen2_64(chemin.c_str(), &def);
}

void* ouvreEcriture(const std::string& chemin, bool append, ContexteIo& ctx)
{
    zlib_filefunc64_def def = fonctions(ctx);
    return zipOpen2_64(chemin.c_str(), append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE,
                       nullptr, &def);
}

bool litA(ContexteIo& ctx, std::uint64_t offset, void* data, std::size_t n)
{
    std::size_t lus = 0;
    return ctx.flux && ctx.flux->lit(offset, data, n, lus) && lus == n;
}

bool ecritA(ContexteIo& ctx, std::uint64_t offset, const void* data, std::size_t n)
{
    return ctx.flux && ctx.flux->ecrit(offset, data, n);
}

long long taille(ContexteIo& ctx)
{
    return ctx.flux ? ctx.flux->fichier.size() : -1;
}

}  // namespace fundal::zip
