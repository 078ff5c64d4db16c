// The user-string reader.
#include "wyn/styles/CWauUser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/NumText.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"

// Reads a user string with one cursor, position_, and one status, etat_. The expected order is
// ItemSuivant, LitCle, then one value read per value. Status 0 lets values be read, 1 means the
// item's last value was taken, 2 that no key could be found, 3 that the text ended. Every typed
// read goes through LitChaine into the shared valeur_, so a caller must copy a value before
// reading the next.
CWauUser::CWauUser(const char* texte) { Init(texte); }

CWauUser::~CWauUser() { std::free(texte_propre_); }

const char* CWauUser::Init(const char* texte)
{
    texte_ = texte;
    position_ = texte;
    if (!texte || std::strlen(texte) < 3) {
        etat_ = 2;
        return nullptr;
    }
    etat_ = 0;
    return texte;
}

void CWauUser::adopte(char* copie)
{
    // Whoever builds the copy from the previous text must have finished reading it, since that
    // text is freed here.
    if (copie != texte_propre_) std::free(texte_propre_);
    texte_propre_ = copie;
    Init(copie);
}

int CWauUser::ItemSuivant()
{
    if (!position_) return -1;
    while (*position_ && *position_ != '!' && *position_ != '}') ++position_;
    if (*position_ == '!') {
        debut_item_ = position_;
        ++position_;
        etat_ = 0;
        return 1;
    }
    // The cursor stays on the NUL or '}', so further calls give -1 again.
    etat_ = 3;
    return -1;
}

int CWauUser::LitCle()
{
    if (!position_) return -1;
    // Only marks where the key may begin, past blanks and '!'; the cursor itself does not move
    // yet.
    const char* debut = position_;
    while (*debut == ' ' || *debut == '!') ++debut;
    if (etat_ >= 2) return -1;
    const char* p = position_;
    if (*p != '=') {
        for (;;) {
            if (*p == '\0' || *p == '}') {
                etat_ = 3;
                position_ = p;
                return -1;
            }
            if (*p == '!') {
                // An item without '=' leaves the cursor on the next '!', so ItemSuivant picks up
                // that following item.
                etat_ = 2;
                position_ = p;
                return -1;
            }
            if (p[1] == '=') {
                ++p;
                break;
            }
            ++p;
        }
    }
    // p stands on '='.
    const char* de = p - debut > 4 ? p - 4 : debut;
    // Two's complement arithmetic: a negative byte borrows from the ones before.
    std::uint32_t cle = 0;
    // "G" packs to 71 and "El" to 69 * 256 + 108 = 17772; of a longer key only the last four
    // characters count.
    for (const char* c = de; c < p; ++c)
        cle = cle * 256u + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(*c)));
    position_ = p + 1;
    etat_ = 0;
    return static_cast<int>(cle);
}

int CWauUser::LitChaine(char* tampon)
{
    if (!tampon) return 0;
    tampon[0] = '\0';
    if (etat_ != 0 || !texte_ || !position_) return -1;
    while (*position_ == ' ' || *position_ == '\t') ++position_;
    int n = 0;
    while (*position_ && *position_ != '!' && *position_ != '}' && *position_ != ',') {
        // Characters beyond the limit are still consumed, so the cursor ends on the separator.
        if (n < VALEUR_MAX) tampon[n++] = *position_;
        ++position_;
    }
    tampon[n] = '\0';
    while (n > 0 && tampon[n - 1] == ' ') tampon[--n] = '\0';
    // Only a comma keeps the status at 0: "1,,3" gives "1", an empty value, "3", then -1.
    if (*position_ == ',') ++position_;
    else if (etat_ < 1) etat_ = 1;
    return n;
}

char* CWauUser::LitValeur() { return LitChaine(valeur_) < 0 ? nullptr : valeur_; }

int CWauUser::LitInt(int* valeur)
{
    if (LitChaine(valeur_) <= 0) {
        // An empty or missing value zeroes the target here, while the short, double and character
        // readers leave theirs untouched.
        if (valeur) *valeur = 0;
        return -1;
    }
    if (valeur) *valeur = std::atoi(valeur_);
    return 1;
}

int CWauUser::LitShort(std::int16_t* valeur)
{
    if (LitChaine(valeur_) <= 0) return -1;
    if (valeur) *valeur = static_cast<std::int16_t>(std::atoi(valeur_));
    return 1;
}

int CWauUser::LitDouble(double* valeur)
{
    if (LitChaine(valeur_) <= 0) return -1;
    if (valeur) *valeur = fundal::atofC(valeur_);
    return 1;
}

int CWauUser::LitCar(char* valeur)
{
    if (LitChaine(valeur_) <= 0) return -1;
    if (valeur) *valeur = valeur_[0];
    return 1;
}

char* CWauUser::LitValeurLisp()
{
    char* v = LitValeur();
    if (!v || std::strncmp(v, "$$", 2) != 0) return v;
    cad::ResBuf* rb = nullptr;
    std::string texte;
    // The name is looked up with its "$$". An unset variable, or one of a type not handled below,
    // yields an empty text.
    if (cad::getSym(sys::toUtf16(v), &rb) == cad::RTNORM && rb) {
        char t[64];
        switch (rb->restype) {
        case cad::RTSTR:
            texte = rb->resval.rstring ? sys::fromUtf16(rb->resval.rstring) : "";
            break;
        case cad::RTSHORT:
            std::snprintf(t, sizeof t, "%d", rb->resval.rint);
            texte = t;
            break;
        case cad::RTLONG:
            std::snprintf(t, sizeof t, "%d", static_cast<int>(rb->resval.rlong));
            texte = t;
            break;
        case cad::RTREAL:
            texte = fundal::formatC("%g", rb->resval.rreal);
            break;
        default:
            break;
        }
    }
    if (rb) cad::relRb(rb);
    std::strncpy(valeur_, texte.c_str(), VALEUR_MAX);
    valeur_[VALEUR_MAX] = '\0';
    return valeur_;
}
