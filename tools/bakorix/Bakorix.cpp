#include "tools/bakorix/Bakorix.h"

#include <chrono>
#include <string>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/db/Connection.h"
#include "platform/sys/attributes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"

namespace bakorix {

namespace {

// The replacement: fails while another connection holds the target.
bool remplace(const std::string& source, const std::string& cible)
{
    if (db::databaseInUse(cible)) return false;
    return sys::replaceWithBackup(source, cible, cible + ".Bak");
}

void accessBak(const std::string& cible, std::string source)
{
    const std::string repCible = DOS::GetPName(cible.c_str(), "UR");
    const std::string repSource = DOS::GetPName(source.c_str(), "UR");
    std::string temporaire;
    if (repSource != repCible) {
        std::string nom = DOS::GetPName(source.c_str(), "NE");
        // A source of the target's own name is copied beside it under
        // another name: the copy must not take the target's place before
        // the target is kept as ".Bak".
        const bool meme = sys::equalsNoCase(nom, DOS::GetPName(cible.c_str(), "NE"));
        if (meme) nom = "~" + nom;
        const std::string nouvelle = repCible + nom;
        mprintf("\nCopy de '%s' en '%s'", source.c_str(), nouvelle.c_str());
        if (DOS::Copy(nouvelle.c_str(), source.c_str(), 1)) {
            mprintf(" Copie OK");
            source = nouvelle;
            if (meme) temporaire = nouvelle;
        }
    }
    int passes = 0;
    bool fait = true;
    while (!(fait = remplace(source, cible))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++passes;
        mprintf("\n %d passes ", passes);
        if (passes <= 20) continue;
        const int r = mMessageBox(sys::MB_YESNO | sys::MB_ICONQUESTION | sys::MB_SYSTEMMODAL | sys::MB_DEFBUTTON2, "",
                                  "Impossible de copier '%s' Sur '%s'\nProbablement que '%s' est Ouvert par un Poste\n"
                                  "Réessayer la Copie ?",
                                  source.c_str(), cible.c_str(), cible.c_str());
        if (r != sys::IDYES) break;
    }
    if (!fait && !temporaire.empty()) DOS::Delete(temporaire.c_str());
    sys::openDocument(cible);
}

}  // namespace

int RemplaceBase(const std::vector<std::string>& args)
{
    if (args.size() >= 3 && args[0] == "ACCESSBAK") accessBak(args[1], args[2]);
    else if (args.size() >= 2 && args[0] == "EXECUTE") sys::openDocument(args[1]);
    return 1;
}

int CBakorixApp::InitInstance(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sys::fromUtf8(argv[i]));
    if (!args.empty()) RemplaceBase(args);
    return 0;
}

}  // namespace bakorix
