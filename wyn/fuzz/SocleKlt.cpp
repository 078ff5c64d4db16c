// What the KLT reader reaches beyond the records, for its fuzz target: the
// style name of a record, no style element applied, the word splitter, no
// converter started, no settings.
#include <cstring>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/strings/MyPCharArray.h"
#include "platform/sys/process.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Symboles.h"

const char* e_nom_style(const _UENT* r, int* genre)
{
    if (!r || r->genre != 1) return nullptr;
    if (genre) *genre = r->type == T_INSERT ? 2 : r->type == T_TEXT || r->type == T_ATTRIB ? 7 : 6;
    return r->type == T_INSERT ? r->e.bloc : r->type == T_TEXT || r->type == T_ATTRIB ? r->e.style : r->e.ltype;
}

CWauElement* e_wau_applique(_UENT*, const wau_jeu*, int, CWauElement*) { return nullptr; }

// Words at blanks and tabs, ended by a control byte.
int mots_separe(char* texte, MyPCharArray& mots)
{
    int n = 0;
    for (char* p = texte; p && *p;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (static_cast<unsigned char>(*p) <= 16) {
            *p = 0;
            break;
        }
        mots.SetAt(n++, p);
        while (*p && *p != ' ' && *p != '\t' && static_cast<unsigned char>(*p) > 16) ++p;
        if (!*p) break;
        const bool fin = static_cast<unsigned char>(*p) <= 16;
        *p++ = 0;
        if (fin) break;
    }
    return n;
}

int gets_ini(const char*, const char*, const char*, const char*, char* buf, int taille)
{
    if (buf && taille > 0) buf[0] = 0;
    return 0;
}

namespace sys {
int startProcess(const std::vector<std::string>&, std::string_view, unsigned) { return 0; }
unsigned waitForExit(int, int, int*) { return WAIT_FAILED; }
}  // namespace sys
