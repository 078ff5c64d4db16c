// Arbitrary bytes as the input of FSEEK on an open file number and as the
// text b2c_champs_separe cuts at its bars. Byte 0 chooses the byte order
// (bit 0), byte 1 the number of fields (1 to 16); the rest is the input.
// FSEEK answers one of its codes or the number, its record the position
// of the stream; the fields lie within the text, null after the count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/Tavipad.h"
#include "platform/sys/files.h"
#include "wyn/host/Basic.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Fichiers.h"

namespace {

// The file the number 5 holds: 1,000 bytes of the fuzz root.
bool ouvre()
{
    static bool fait = false;
    if (!fait) fait = sys::replaceFile("C:\\entree.bin", std::string(1000, 'x'));
    b2c_ctx = b2c_contexte{};
    const std::string nom = "C:\\entree.bin";
    b2c_ctx.entree = reinterpret_cast<const unsigned char*>(nom.data());
    b2c_ctx.lg_entree = static_cast<uint32_t>(nom.size());
    return FOPEN(2005) == 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 2) return 0;
    if (!ouvre()) std::abort();
    const std::vector<unsigned char> entree(donnees + 2, donnees + taille);
    unsigned char sortie[16] = {};
    b2c_ctx = b2c_contexte{};
    b2c_ctx.entree = entree.data();
    b2c_ctx.lg_entree = static_cast<uint32_t>(entree.size());
    b2c_ctx.sortie = sortie;
    b2c_ctx.cap_sortie = sizeof sortie;
    b2c_ctx.ordre_basic = donnees[0] & 1;
    const int r = FSEEK(5);
    if (!(r == 5 || r == -1 || r == -12 || r == -13)) std::abort();
    if (r == 5) {
        uint16_t n;
        std::memcpy(&n, sortie, 2);
        if (n != 5) std::abort();
    }
    b2c_fichiers_ferme();

    std::string texte(reinterpret_cast<const char*>(donnees) + 2, taille - 2);
    const int n = 1 + donnees[1] % 16;
    char* champs[16];
    std::memset(champs, 0x7F, sizeof champs);
    const size_t lg = std::strlen(texte.c_str());
    const int k = b2c_champs_separe(texte.data(), champs, n);
    if (k < 1 || k > n) std::abort();
    for (int i = 0; i < n; ++i) {
        if (i >= k) {
            if (champs[i]) std::abort();
            continue;
        }
        if (champs[i] < texte.data() || champs[i] > texte.data() + lg) std::abort();
    }
    return 0;
}

// What the files' functions reach of the base library here: no settings
// (no device allowed), a text window that never opens.
extern "C" int gets_ini(const char*, const char*, const char*, const char*, char* buf, int)
{
    if (buf) buf[0] = 0;
    return 0;
}
Tavipad::Tavipad(int) : m_hWnd(0), m_hEdit(0), m_Limite(0), m_Pid(0) {}
sys::Hwnd Tavipad::Text(int) { return 0; }
int Tavipad::TShow(int) { return 0; }
Tavipad Spadl(0);
