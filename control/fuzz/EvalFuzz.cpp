// Fuzz target of the expression language: the input holds a code and the
// codes of three modules A, B and C (separated by byte 1), run against a
// recordset rs on a small SQLite database; modules may call themselves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/modele/CModele.h"
#include "platform/db/Connection.h"
#include "platform/sys/files.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

std::shared_ptr<db::Connection> connexion()
{
    static std::shared_ptr<db::Connection> c = [] {
        const std::string chemin = "C:\\fuzz\\donnees.mdb";
        sys::createDirectories("C:\\fuzz");
        sys::deleteFile(chemin);
        db::createDatabase(chemin);
        auto con = std::make_shared<db::Connection>();
        con->open("Data Source=" + chemin);
        con->execute("CREATE TABLE T (ID INTEGER, NOM TEXT(20), VAL DOUBLE)");
        for (int i = 1; i <= 50; ++i)
            con->execute("INSERT INTO T VALUES (?, ?, ?)", nullptr, db::adCmdText,
                         {db::Value(i), db::Value("n" + std::to_string(i)), db::Value(i * 0.5)});
        return con;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    std::vector<std::string> parties(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 1 && parties.size() < 4) parties.emplace_back();
        else parties.back() += static_cast<char>(data[i] ? data[i] : ' ');
    }
    g_BouclesMax = 5000;
    g_TexteMax = 1u << 20;
    CModele m;
    m.m_pCon = connexion();
    m.Ajoute(new CVariable("rs", CVariable::Recordset, new MyRecordsetPtr));
    const char* noms[] = {"A", "B", "C"};
    for (std::size_t k = 1; k < parties.size(); ++k) m.AddModule(noms[k - 1])->m_Code = parties[k];
    CVariable r;
    m.Eval(parties[0].c_str(), r);
    return 0;
}
