// Arbitrary bytes as a DXF file read through a channel. Byte 0 chooses the
// form: bit 0 binary (the sentinel put in front), bit 1 the title records
// and the ENTITIES section put in front, bit 2 reads without completing the
// polylines, bit 3 moves back to the start of each entity once and reads it
// again. Every entity is read to the end of the file; a fault, a leak or a
// read past a buffer ends the run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sys/files.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    static const bool dossier = sys::createDirectories("C:\\FUZZ");
    (void)dossier;
    const int options = donnees[0];
    std::string octets;
    if (options & 1) octets.assign("AutoCAD Binary DXF\r\n\x1a", 22);
    auto groupe = [&](int code, const char* valeur) {
        if (options & 1) {
            octets += static_cast<char>(code);
            octets += valeur;
            octets += '\0';
        } else {
            octets += std::to_string(code) + "\r\n" + valeur + "\r\n";
        }
    };
    if (options & 2) {
        groupe(1, "TITRE$essai  *");
        groupe(1, "LIMIT$,1,2,3,100.0,4,5,6 *");
        groupe(1, "DXF_INFO$WYN_VER=V15.0;DXF_VER=12.0000 *");
        groupe(0, "SECTION");
        groupe(2, "ENTITIES");
    }
    octets.append(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
    {
        sys::File f;
        if (!f.open("C:\\FUZZ\\F.DXF", sys::File::Write | sys::File::Create | sys::File::Truncate) ||
            !f.write(octets.data(), octets.size()))
            return 0;
    }
    char titre[200];
    if (d_ropen(1, "C:\\FUZZ\\F.DXF", titre) != 1) return 0;
    const int canal = options & 4 ? -1 : 1;
    _UENT* r = nullptr;
    bool relu = false;
    for (size_t n = 0; n <= octets.size(); ++n) {
        const long debut = d_getpos(1, 300);
        if (DGETES(canal, &r) <= 0) break;
        d_rpos(1);
        if ((options & 8) && !relu) {
            relu = true;
            d_setpos(1, debut);
        }
    }
    d_rinfo(1);
    d_compte(1);
    d_rclose(1);
    e_libere(&r);
    emem_vide(0, 0);
    return 0;
}
