// Fuzz target of the request server's handler: any bytes as a request,
// over commands that check what reaches them. The first byte chooses:
// bit 0 SQLCMD allowed, bit 1 the record cannot be had, bit 2 traces on,
// bit 3 the base cannot be opened. The rest is the request.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "tools/taviksrv/Requete.h"

namespace {

bool tient(const std::string& s, const char* octets)
{
    return s.find_first_of(octets, 0, std::strlen(octets)) != std::string::npos;
}

void verifie(bool condition)
{
    if (!condition) __builtin_trap();
}

class FicheEssai : public taviksrv::Fiche {
public:
    bool pose(const std::string& champ, const std::string& valeur) override
    {
        verifie(!champ.empty() && !tient(champ, "|\xFF") && !tient(valeur, "\xFF"));
        return champ.size() % 2 == 0;
    }
    bool enregistre() override { return true; }
};

class CommandesEssai : public taviksrv::Commandes {
public:
    explicit CommandesEssai(std::uint8_t choix) : choix_(choix) {}
    bool traces() override { return choix_ & 4; }
    void trace(const std::string& texte) override { verifie(!texte.empty()); }
    std::string facture(unsigned flags, const std::string& dossier, const std::string& serie,
                        const std::string& note) override
    {
        verifie((flags & 2) != 0);
        for (const std::string* c : {&dossier, &serie, &note}) {
            verifie(!tient(*c, "\xFE\r\n\x1A"));
            verifie(c->empty() || (c->front() != ' ' && c->back() != ' '));
        }
        return dossier.empty() ? "" : "F24-00001";
    }
    std::unique_ptr<taviksrv::Fiche> fiche(const char* table, const char* cle, const std::string& valeur) override
    {
        const std::string t = table, k = cle;
        verifie((t == "ADRESSES" && k == "AdrNo") || (t == "Personnes" && k == "PersNo"));
        verifie(!valeur.empty() && !tient(valeur, "\xFF"));
        if (choix_ & 2) return nullptr;
        return std::make_unique<FicheEssai>();
    }
    std::string disque() override { return "G:\\G\\"; }
    int sql(const std::string& base, const std::vector<std::string>& instructions, long& code,
            std::string& description) override
    {
        verifie(choix_ & 1);
        const std::string fin = "\\Factures.mdb";
        if (!sys::equalsNoCase(base, "G:\\BASES\\ULME.MDB")) {
            verifie(base.size() > 5 + fin.size() && base.compare(0, 4, "G:\\G") == 0 &&
                    base.compare(base.size() - fin.size(), fin.size(), fin) == 0);
            verifie(taviksrv::nomSimple(base.substr(5, base.size() - 5 - fin.size())));
        }
        verifie(!instructions.empty() && instructions.size() < 10000);
        for (const std::string& i : instructions) verifie(!tient(i, "\xFE\r\n\x1A"));
        if (choix_ & 8) {
            code = -2147467259;
            description = "Fichier introuvable";
            return -1;
        }
        return static_cast<int>(instructions.size());
    }

private:
    std::uint8_t choix_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    CommandesEssai commandes(data[0]);
    taviksrv::Regles regles;
    regles.sqlcmd = data[0] & 1;
    regles.bases = {"g:\\bases\\ulme.mdb"};
    std::vector<char> requete(data + 1, data + size);
    const int n = static_cast<int>(requete.size());
    requete.push_back(0);
    const char premier = n > 0 ? requete[0] : 0;
    std::string reponse;
    const bool envoie = taviksrv::TraiteRequete(requete.data(), n, regles, commandes, reponse);
    // Only the flag '0' keeps the reply back.
    verifie(envoie == (premier != '0'));
    verifie(!reponse.empty() || std::memchr(data + 1, '=', size - 1));
    return 0;
}
