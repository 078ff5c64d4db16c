/*
 * Keeps a fixed table of numbered slots that BASIC programs open, read, write, position and close.
 * FOPEN decodes its status into a number and a mode, empties the slot, then fills it; the other
 * slot functions find it again through numero and refuse an empty one. Each successful transfer
 * adds its byte count to the slot's position, and a failed one asks the system where the file
 * stands. Names and data come in through b2c_lit_arg and results leave through b2c_ecrit_res.
 * FTYPE and PRINT use no slot.
 */
#include "wyn/script/Fichiers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"

namespace {

// Vide marks a slot with nothing open. FREAD, FWRITE, FTELL and FSEEK take both other kinds;
// FLINPUT takes Flux alone.
enum class Genre { Vide, Flux, Peripherique };

// The position is kept beside the file (every move of it goes through
// here), so that FTELL costs no system call; -1 when unknown.
struct Numero {
    // Tells whether the slot is in use. It is set after the open has succeeded, so a failed FOPEN
    // leaves Vide.
    Genre genre = Genre::Vide;
    sys::File fichier;
    long long position = 0;
};

// The position asked from the system, kept.
long long repere(Numero& f)
{
    // A failed seek stores its negative result, which is the unknown mark; the next FTELL or
    // FLINPUT then asks again.
    f.position = f.fichier.seek(0, SEEK_CUR);
    return f.position;
}

// Slots 0 to 50; 0 is never opened.
Numero g_fichiers[51];

Numero* numero(int n)
{
    // Null for 0, for a negative number and above 50: callers test it before touching the slot.
    return n >= 1 && n <= 50 ? &g_fichiers[n] : nullptr;
}

void ferme(Numero& f)
{
    // Also runs on slots that hold nothing: FOPEN calls it before each open and b2c_fichiers_ferme
    // on the whole table.
    f.fichier.close();
    f.genre = Genre::Vide;
    f.position = 0;
}

// A name as the text field gives it: at most max characters, terminated.
std::string texteEntree(int max)
{
    // One byte more than max, all zero, keeps the text terminated; a negative count gives an empty
    // name.
    std::vector<char> t(static_cast<size_t>(max) + 1, 0);
    const int n = b2c_lit_arg(t.data(), max, 's', 0);
    return std::string(t.data(), static_cast<size_t>(n > 0 ? n : 0));
}

bool peripheriqueAutorise(const std::string& nom)
{
    char liste[2000] = "";
    // A missing or empty setting refuses every device.
    if (gets_ini("tavik", "BASIC2C", "LR", "Peripheriques", liste, sizeof liste) <= 0) return false;
    std::string l = liste;
    size_t debut = 0;
    // The last name ends at l.size(), so debut becomes size + 1 and the loop stops. With "A: ; B:"
    // (7 characters) the pieces are 0-3 and 4-7, trimmed to "A:" and "B:", then debut is 8.
    while (debut <= l.size()) {
        size_t fin = l.find_first_of(";,", debut);
        if (fin == std::string::npos) fin = l.size();
        std::string nomListe = l.substr(debut, fin - debut);
        while (!nomListe.empty() && (nomListe.back() == ' ' || nomListe.back() == '\t')) nomListe.pop_back();
        while (!nomListe.empty() && (nomListe[0] == ' ' || nomListe[0] == '\t')) nomListe.erase(0, 1);
        // An empty piece, as between two separators in a row, is skipped and so cannot match an
        // empty name.
        if (!nomListe.empty() && sys::equalsNoCase(nomListe, nom)) return true;
        debut = fin + 1;
    }
    return false;
}

int ouvrePeripherique(int n, Numero& f, const std::string& nom)
{
    // Tested before the device is touched; on refusal the slot stays empty, FOPEN having closed it
    // already.
    if (!peripheriqueAutorise(nom)) {
        _print("\nFOPEN : périphérique '%s' non autorisé (Peripheriques de [BASIC2C])", nom.c_str());
        return 0;
    }
    if (!f.fichier.openDevice(nom)) return 0;
    f.genre = Genre::Peripherique;
    f.position = 0;
    std::uint64_t octets = 0;
    std::uint32_t secteur = 0;
    // A device that gives no geometry stays open under its number; the printed lines and the
    // result text are left out.
    if (f.fichier.deviceGeometry(octets, secteur)) {
        const long long secteurs = static_cast<long long>(octets / secteur);
        // The whole sector count is shown as cylinders, with 1 track and 1 sector: 1,048,576 bytes
        // in sectors of 512 give 2048.
        _print("Disque:%s : Cylinders = %lld ;Tracks per cylinder = %ld ;Sectors per track = %ld ;Bytes per sector = %ld",
               nom.c_str(), secteurs, 1L, 1L, static_cast<long>(secteur));
        _print("\nTaille du Disque :%lld (Bytes)", static_cast<long long>(octets));
        char texte[300];
        // FOPEN limits the name to 200 characters, so name, numbers and fixed tail fit in 300 and
        // lg is the full length.
        const int lg = std::snprintf(texte, sizeof texte, "%s,%lld,%ld ,(nom,secteurs,taille_sect)", nom.c_str(), secteurs,
                                     static_cast<long>(secteur));
        b2c_ecrit_res(texte, lg, 'b', 0);
    }
    return n;
}

// The position record of an offset.
void ecritPosition(unsigned char r[8], int n, long long position)
{
    const auto p = static_cast<std::uint64_t>(position);
    // File 3 at offset 4,294,967,301 (2^32 + 5) gives the words 3, 1 and 5. As n is at most 50,
    // the origin byte is 0, so FSEEK given this record returns to the same place.
    const std::uint16_t mot1 = static_cast<std::uint16_t>(n), mot2 = static_cast<std::uint16_t>(p >> 32);
    const std::uint32_t mot3 = static_cast<std::uint32_t>(p);
    std::memcpy(r, &mot1, 2);
    std::memcpy(r + 2, &mot2, 2);
    std::memcpy(r + 4, &mot3, 4);
}

}  // namespace

int b2c_fichiers_ferme()
{
    for (Numero& f : g_fichiers) ferme(f);
    return 1;
}

int FOPEN(int statut)
{
    int n;
    unsigned drapeaux = 0;
    bool peripherique = false, fin = false;
    // Status 7 reads number 7, 1007 creates it, 2007 opens it at its end, 3007 takes a device. 51
    // to 1000 fall through to 0, and 1051 or 4000 are refused by numero.
    if (statut >= 1 && statut <= 50) {
        n = statut;
        drapeaux = sys::File::Read;
    } else if (statut >= 1001 && statut <= 2000) {
        n = statut - 1000;
        drapeaux = sys::File::Read | sys::File::Write | sys::File::Create | sys::File::Truncate;
    } else if (statut >= 2001 && statut <= 3000) {
        n = statut - 2000;
        drapeaux = sys::File::Read | sys::File::Write;
        fin = true;
    } else if (statut > 3000) {
        n = statut % 1000;
        peripherique = true;
    } else {
        return 0;
    }
    Numero* f = numero(n);
    if (!f) return 0;
    // The old file goes before the new name is tried: a failed FOPEN still loses what the number
    // held.
    ferme(*f);
    const std::string nom = texteEntree(200);
    if (peripherique) return ouvrePeripherique(n, *f, nom);
    if (!f->fichier.open(nom, drapeaux, sys::Share::DenyWrite)) {
        // Only a missing file is made: an existing one (held by another,
        // read-only) is never emptied.
        if (!fin || errno != ENOENT ||
            !f->fichier.open(nom, sys::File::Read | sys::File::Write | sys::File::Create | sys::File::Truncate))
            return 0;
    }
    f->position = fin ? f->fichier.seek(0, SEEK_END) : 0;
    f->genre = Genre::Flux;
    return n;
}

int FCLOSE(int statut)
{
    // Tested first, because numero refuses negative numbers.
    if (statut == -10 || statut == -11) {
        b2c_fichiers_ferme();
        return statut;
    }
    Numero* f = numero(statut);
    if (!f) return 0;
    if (f->genre == Genre::Vide) return -1;
    ferme(*f);
    return statut;
}

int FREAD(int statut)
{
    Numero* f = numero(statut);
    if (!f || f->genre == Genre::Vide || b2c_ctx.cap_sortie == 0) return 0;
    std::vector<unsigned char> t(static_cast<size_t>(b2c_ctx.cap_sortie) + 2);
    const long long n = f->fichier.read(t.data(), b2c_ctx.cap_sortie);
    // After an error the position is uncertain and is asked again; at the end of the file (0) it
    // has not moved.
    if (n < 0) repere(*f);
    if (n <= 0) return 0;
    if (f->position >= 0) f->position += n;
    return b2c_ecrit_res(t.data(), static_cast<int>(n), 'b', 0);
}

int FWRITE(int statut)
{
    Numero* f = numero(statut);
    if (!f || f->genre == Genre::Vide || b2c_ctx.lg_entree == 0) return 0;
    std::vector<unsigned char> t(b2c_ctx.lg_entree);
    const int n = b2c_lit_arg(t.data(), static_cast<int>(t.size()), 'b', 0);
    if (n <= 0) return 0;
    if (!f->fichier.write(t.data(), static_cast<size_t>(n))) {
        // Part of the bytes may have gone out, so the count cannot be trusted to give the
        // position.
        repere(*f);
        return 0;
    }
    if (f->position >= 0) f->position += n;
    return n;
}

int FLINPUT(int statut)
{
    const int n = statut < 0 ? -statut : statut;
    Numero* f = numero(n);
    if (!f || f->genre != Genre::Flux) return 0;
    constexpr size_t kMax = 19999;
    // The start of the line must be known: the final seek is computed from it.
    const long long debut = f->position >= 0 ? f->position : repere(*f);
    if (debut < 0) return 0;
    std::string ligne;
    char bloc[4096];
    bool fini = false;
    while (!fini && ligne.size() < kMax) {
        // The cap keeps the line within kMax; the rest of a longer line comes with the next call.
        const long long lus = f->fichier.read(bloc, std::min(sizeof bloc, kMax - ligne.size()));
        if (lus <= 0) break;
        const void* nl = std::memchr(bloc, '\n', static_cast<size_t>(lus));
        // The line end is counted in. A line of 10 bytes at offset 100 may have read up to 4196;
        // the seek below goes back to 110.
        const size_t pris = nl ? static_cast<size_t>(static_cast<const char*>(nl) - bloc) + 1 : static_cast<size_t>(lus);
        ligne.append(bloc, pris);
        fini = nl != nullptr;
    }
    if (ligne.empty()) {
        repere(*f);
        return 0;
    }
    // The stream stays right after the line.
    f->position = f->fichier.seek(debut + static_cast<long long>(ligne.size()), SEEK_SET);
    // Stripped after the seek, which needs the line's full length in the file.
    if (statut < 0) {
        while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r' || ligne.back() == 26)) ligne.pop_back();
        if (ligne.empty()) ligne = " ";
    }
    return b2c_ecrit_res(ligne.data(), static_cast<int>(ligne.size()), 's', 0);
}

int FTELL(int statut)
{
    Numero* f = numero(statut);
    if (!f) return 0;
    if (f->genre == Genre::Vide) return -1;
    const long long p = f->position >= 0 ? f->position : repere(*f);
    if (p < 0) return -2;
    unsigned char r[8];
    ecritPosition(r, statut, p);
    b2c_ecrit_res(r, 8, 'b', 0);
    return statut;
}

int FSEEK(int statut)
{
    Numero* f = numero(statut);
    if (!f) return -10;
    if (f->genre == Genre::Vide) return -11;
    // Room for 9 bytes, so that an input longer than 8 shows as a wrong length instead of being
    // cut to a valid one.
    unsigned char r[9] = {};
    if (b2c_lit_arg(r, 9, 'b', 0) != 8) return -12;
    const int origine = r[1];
    if (origine > 2) return -13;
    std::uint16_t haut;
    std::uint32_t bas;
    std::memcpy(&haut, r + 2, 2);
    std::memcpy(&bas, r + 4, 4);
    std::uint64_t brut = std::uint64_t(haut) << 32 | bas;
    // Bit 47 is the sign, copied into the 16 bits above. An offset of -5 arrives as 0xFFFF and
    // 0xFFFFFFFB and becomes -5 again.
    if (brut & (std::uint64_t(1) << 47)) brut |= ~((std::uint64_t(1) << 48) - 1);
    const long long decalage = static_cast<long long>(brut);
    static const int kOrigines[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const long long p = f->fichier.seek(decalage, kOrigines[origine]);
    if (p < 0) {
        repere(*f);
        return -1;
    }
    f->position = p;
    // Whatever origin was asked, the record answered holds the position from the start.
    return FTELL(statut);
}

int FTYPE(int statut)
{
    const std::string nom = texteEntree(5000);
    sys::File fichier;
    if (!fichier.open(nom, sys::File::Read)) return 0;
    if (statut & 2) Spadl.Text(1);
    int total = 0;
    // 250 bytes and the terminator that "%s" needs. The text is passed as an argument, so a
    // percent sign in the file is not taken for a format.
    char bloc[251];
    for (;;) {
        const long long n = fichier.read(bloc, 250);
        if (n <= 0) break;
        bloc[n] = 0;
        if (statut & 2) mprint(bloc, static_cast<int>(n));
        else _print("%s", bloc);
        total += static_cast<int>(n);
    }
    if (statut & 1) {
        if (statut & 2) mprint("\n", 1);
        else _print("\n");
    }
    if (statut & 4) Spadl.TShow(1);
    return total;
}

int PRINT(int statut)
{
    const std::string texte = texteEntree(5000);
    if (statut & 2) {
        Spadl.Text(1);
        mprint(texte.c_str(), static_cast<int>(texte.size()));
        if (statut & 1) mprint("\n", 1);
    } else {
        _print("%s", texte.c_str());
        if (statut & 1) _print("\n");
    }
    // The line end added by flag 1 is not counted, as in FTYPE.
    return static_cast<int>(texte.size());
}
