// Fuzz target of the help builders' readers: marked-up help texts, pages
// with bookmarks, list (".LST") entries and batch (".TRA") lines; the
// first byte chooses. Nothing is written: the pages' folder is an unmapped
// drive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zuvuzerevu/Aide.h"
#include "tools/zuvuzerevu/Dico.h"

using namespace zuvuzerevu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> lignes;
    size_t i = 0;
    while (i <= texte.size()) {
        size_t j = texte.find('\n', i);
        if (j == std::string::npos) j = texte.size();
        lignes.push_back(texte.substr(i, j - i));
        i = j + 1;
    }
    switch (data[0] % 4) {
    case 0:
        CompileTexte(lignes, "aide", "Q:\\PAGES\\");
        break;
    case 1: {
        std::vector<Signet> s = SignetsDePage(texte, "sec\\page.htm");
        std::string hhc, hhk;
        EcritSignets(s, hhc, hhk);
        break;
    }
    case 2: {
        std::vector<Signet> s;
        for (std::string l : lignes) {
            const size_t egal = l.find('=');
            if (egal != std::string::npos) s.push_back(SignetIndex(l.substr(egal + 1)));
            EncodeHtml(l);
            FormateLigne(l, "Q:\\PAGES\\");
        }
        std::string hhc, hhk;
        EcritSignets(s, hhc, hhk);
        break;
    }
    default:
        for (const std::string& l : lignes) {
            const std::vector<std::string> champs = DecoupeTra(l);
            if (champs.size() > 101) __builtin_trap();
            if (champs.size() > 2) CibleTraduction(champs[2], "C:\\SRC\\A.MNU");
        }
        break;
    }
    return 0;
}
