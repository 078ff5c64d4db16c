// The DMPC green sheets, through the report object's print template.
#include "wyn/cadastre/DialDMPC.h"

#include "wyn/host/CTavikHtml.h"

int CDialDMPC::FichesVertes() { return 0; }

void CDialDMPC::VersoFin(int, std::vector<std::string>&, std::vector<std::string>&, std::vector<std::string>&) {}

void CDialDMPC::VideScripts(CTavikHtml&, std::vector<std::string>& scripts) {
    scripts.clear();
    nb_pages = 0;
}
