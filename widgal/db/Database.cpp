#include "widgal/db/Database.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/interne.h"

using widgal::db_interne::resultText;

std::int32_t Database::debug = 0;
// Made before the application object, so that its end can still read them.
__attribute__((init_priority(200))) MyError Database::m_LastError;
__attribute__((init_priority(200))) CString Database::m_TempDatabase;
int (*Database::s_ChoixFichier)(CString&, const char*, const char*) = nullptr;
int (*Database::s_Dialogue)(CADOSelTableModel&) = nullptr;

namespace {

// The extension of a path with its dot, "" when none.
std::string extension(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/:");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

std::string sansExtension(const std::string& path)
{
    return path.substr(0, path.size() - extension(path).size());
}

std::string dossierDe(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string setting(const char* key)
{
    char buf[5001] = {};
    const int n = gets_ini("TAVIK", "DATABASE64", "LR", key, buf, 5000);
    return n > 2 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void remplace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t i = text.find(from); i != std::string::npos; i = text.find(from, i + to.size()))
        text.replace(i, from.size(), to);
}

// The format with each %s replaced by the path, as a value of the
// connection string (quoted by its rules); quotes the format already puts
// around a %s give way to those.
std::string avecChemin(const std::string& format, const std::string& path)
{
    const std::string valeur = db::quoteConnectionValue(path);
    std::string out;
    size_t i = 0;
    for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", i)) {
        size_t debut = at, fin = at + 2;
        if (debut > i && fin < format.size() && (format[debut - 1] == '"' || format[debut - 1] == '\'') &&
            format[fin] == format[debut - 1]) {
            --debut;
            ++fin;
        }
        out.append(format, i, debut - i);
        out += valeur;
        i = fin;
    }
    return out + format.substr(i);
}

}  // namespace

Database::Database()
{
    i_mode("1000000");
    double v = 0;
    if (getr_ini("TAVIK", "DATABASE", "LR", "DEBUG", &v) > 0) debug = static_cast<std::int32_t>(v);
}

const char* Database::GetConnectString(const char* name, int flags)
{
    // The name may point into the result text (a path CreateDatabase gave):
    // copied before the text is emptied.
    std::string path = name && std::strlen(name) >= 3 ? name : "*.mdb";
    CString& out = resultText();
    out.clear();
    char found[260] = {};
    const std::string dossiers = dossierDe(chtdef.m_NomCht) + "ACCESS";
    const char* hit = DOS::Localise_fichier(found, path.c_str(), dossiers.c_str(), 1);
    if (hit && std::strlen(hit) > 2) path = hit;
    const bool absent = sys::findFiles(path).empty();
    if ((flags & kDialogueToujours) || ((flags & kDialogueSiAbsent) && absent)) {
        std::string filtre = setting("TYPEFICH");
        if (filtre.empty())
            filtre = "Fichiers Microsoft(.mdb,.xls,.dbf)|*.mdb;*.XLS;*.MDB|Autre Base de Données (.UDL)|*.UDL|Tous|*.*||";
        const std::string ext = extension(path);
        CString choix = path;
        if (s_ChoixFichier && s_ChoixFichier(choix, ext.empty() ? nullptr : ext.c_str() + 1, filtre.c_str())) {
            for (char& c : choix) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
            path = choix;
            if (!sys::fileExists(path) && EditUdl(sansExtension(path).c_str(), 1) == 1)
                path = sansExtension(path) + ".UDL";
        }
    }
    m_DataSource = path;
    const std::string ext = extension(path);
    std::string format = ext == ".UDL" ? "File Name=%s" : "Provider =Microsoft.ACE.OLEDB.12.0;Data Source=%s;";
    if (!ext.empty()) {
        const std::string perso = setting(ext.c_str());
        if (!perso.empty()) format = perso;
    }
    if (flags & kLectureSeule) {
        if (format.find("ReadWrite") != std::string::npos) {
            remplace(format, "ReadWrite", "Read");
        } else {
            if (!format.empty() && format.back() != ';') format += ';';
            format += "Mode=ReadOnly;";
        }
    }
    out = avecChemin(format, path);
    return out.c_str();
}

int Database::EditUdl(const char* name, int flags)
{
    std::string path = name && *name ? name : m_DataSource;
    const std::string ext = extension(path);
    if (ext.empty()) path += ".UDL";
    else if (!sys::equalsNoCase(ext, ".UDL")) return 0;
    while (!sys::fileExists(path)) {
        char question[600];
        std::snprintf(question, sizeof question, "** Voulez-vous CREER le Fichier : '%s' **", path.c_str());
        if ((flags & 1) &&
            sys::messageBox(0, question, "", sys::MB_YESNO | sys::MB_ICONWARNING | sys::MB_DEFBUTTON2) != sys::IDYES)
            return 0;
        if (!sys::replaceFile(path, "")) return 0;
        m_DataSource = path;
    }
    // The data link editor of the platform is the system's handler of the file.
    sys::openDocument(path);
    return 1;
}

_ConnectionPtr Database::OpenDB(const char* name, int flags, CursorLocationEnum location)
{
    const std::string nom = name ? name : "";  // may point into the result text
    auto conn = std::make_shared<db::Connection>();
    try {
        const std::string cs = GetConnectString(name ? nom.c_str() : nullptr, flags);
        if (debug) mprintf("\nGetConnectString()=%s", cs.c_str());
        conn->setCursorLocation(location);
        conn->open(cs);
        if (debug) mprintf("\npConn->Open()=%x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(conn.get())));
        return conn;
    } catch (const _com_error& e) {
        const std::string label = "Impossible d'ouvrir le Fichier :'" + nom + "'";
        Erreur(e, label.c_str());
    }
    conn->close();
    return nullptr;
}

const char* Database::CreateDatabase(const char* path)
{
    const std::string chemin = path ? path : "";  // may point into the result text
    CString& out = resultText();
    if (path) {
        out = chemin;
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "C:\\TEMP\\~%04xTempDb.Mdb", static_cast<unsigned>(::getpid()));
        m_TempDatabase = buf;
        out = m_TempDatabase;
        sys::createDirectories("C:\\TEMP");
    }
    const std::string target = out;
    DOS::Delete(target.c_str());
    try {
        db::createDatabase(target);
    } catch (const _com_error& e) {
        const std::string label = "Impossible de creer le Fichier:'" + target + "' ";
        Erreur(e, label.c_str());
        resultText().clear();
    }
    return resultText().c_str();
}

const char* Database::PackRecord(const db::Field& field, int flags)
{
    CString& out = resultText();
    out.clear();
    try {
        if (flags & 4) out += std::to_string(static_cast<int>(field.type())) + ":";
        if (flags & 2) out += field.name() + "=";
        if (flags & 1) {
            std::string v;
            if (!db::toText(field.value(), field.type(), v)) throw _com_error(db::kErrDataConversion, "Null");
            out += v;
        }
    } catch (const _com_error&) {
    }
    out += "|";
    return out.c_str();
}

const char* Database::PackRecordNul(const char* name, int flags)
{
    CString& out = resultText();
    out.clear();
    if (flags & 4) out += "0:";
    if (flags & 2) out += std::string(name ? name : "") + "=";
    out += "|";
    return out.c_str();
}

int Database::Erreur(const char* message, const char* label)
{
    std::string line = "\n***Erreur ";
    if (label) line += label;
    line += ":";
    if (message) line += message;
    mprint(line.c_str());
    return -1;
}

int Database::Erreur(const _com_error& e, const char* label)
{
    m_LastError.SetError(e);
    mprintf("\n***Erreur %s:%s", label ? label : "", e.description().c_str());
    return -4;
}

int Database::SelectTable(CString& table, _ConnectionPtr connection, int flags)
{
    CADOSelTableModel model(connection, table, flags & 1);
    if (!s_Dialogue || s_Dialogue(model) != 1) return -1;
    table = model.m_Resultat;
    return 0;
}

CADOSelTableModel::CADOSelTableModel(_ConnectionPtr connection, const CString& selection, int multiple)
    : m_Connection(std::move(connection)), m_Choix(selection), m_bMultiple(multiple)
{
}

void CADOSelTableModel::OnInitDialog()
{
    const std::string cs = m_Connection ? m_Connection->connectionString() : std::string();
    const size_t at = cs.find("ource=");
    if (at != std::string::npos && at > 0) m_Source = db::readConnectionValue(std::string_view(cs).substr(at + 6));
    Remplir();
}

void CADOSelTableModel::Remplir()
{
    if (m_Courant >= 0 && m_Courant < static_cast<int>(m_Liste.size())) m_Choix = m_Liste[static_cast<size_t>(m_Courant)];
    m_Liste.clear();
    m_Selection.clear();
    m_Courant = -1;
    std::string kinds;
    if (m_bTables) kinds += " TABLE ";
    if (m_bVues) kinds += " VIEW ";
    try {
        if (!m_Connection) throw widgal::db_interne::pointeurInvalide();
        db::Recordset rs = m_Connection->openSchema(db::adSchemaTables);
        for (; !rs.eof(); rs.moveNext()) {
            std::string name, type;
            db::toText(rs.field("TABLE_NAME").value(), db::adVarWChar, name);
            db::toText(rs.field("TABLE_TYPE").value(), db::adVarWChar, type);
            if (!name.empty() && !type.empty() && kinds.find(type) != std::string::npos) m_Liste.push_back(name);
        }
    } catch (const _com_error& e) {
        Database::Erreur(e, nullptr);
    }
    std::sort(m_Liste.begin(), m_Liste.end(),
              [](const std::string& a, const std::string& b) { return sys::compareNoCase(a, b) < 0; });
    if (m_Liste.empty()) return;
    int item = 0;
    for (size_t i = 0; !m_Choix.empty() && i < m_Liste.size(); ++i)
        if (sys::equalsNoCase(m_Liste[i], m_Choix)) {
            item = static_cast<int>(i);
            break;
        }
    item = std::min(item, static_cast<int>(m_Liste.size()) - 1);
    m_Courant = item;
    m_Selection.insert(item);
}

void CADOSelTableModel::OnSelChange(int item, bool selected)
{
    if (selected) m_Selection.insert(item);
    else m_Selection.erase(item);
    m_Courant = item;
    if (!m_bMultiple) {
        m_Selection.clear();
        if (selected) m_Selection.insert(item);
    }
}

bool CADOSelTableModel::OnOK()
{
    m_Resultat.clear();
    if (m_Liste.empty() || m_Selection.empty()) return false;
    for (int i : m_Selection) m_Resultat += m_Liste[static_cast<size_t>(i)] + ";";
    if (m_Selection.size() == 1) m_Resultat.erase(std::remove(m_Resultat.begin(), m_Resultat.end(), ';'), m_Resultat.end());
    return true;
}
