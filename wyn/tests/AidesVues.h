// The help viewer's calls recorded while an AidesVues lives: each as
// "file|command|topic", from a help file made under the suite's folder.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "platform/sys/files.h"

namespace wyntest {

class AidesVues {
public:
    AidesVues()
    {
        sys::createDirectories("C:\\TAVIK_32\\DLL\\vek.chm");
        std::free(DOS::chemins_aide);
        DOS::chemins_aide = nullptr;
        liste().clear();
        g_HtmlHelp = &AidesVues::enregistre;
    }
    ~AidesVues() { g_HtmlHelp = avant_; }
    AidesVues(const AidesVues&) = delete;
    AidesVues& operator=(const AidesVues&) = delete;

    // The calls so far, and the list emptied.
    static std::vector<std::string> prend()
    {
        std::vector<std::string> v;
        v.swap(liste());
        return v;
    }

private:
    static std::vector<std::string>& liste()
    {
        static std::vector<std::string> l;
        return l;
    }
    static int enregistre(const char* fichier, unsigned commande, const char* sujet)
    {
        liste().push_back(std::string(fichier ? fichier : "") + "|" + std::to_string(commande) + "|" + (sujet ? sujet : ""));
        return 1;
    }
    decltype(g_HtmlHelp) avant_ = g_HtmlHelp;
};

}  // namespace wyntest
