/*
 * Keeps an ordered list of records and turns it into a file and back. LoadFromFile picks a reader
 * by extension; for the own format litPropre cuts the text into lines and hands each to Add(const
 * char*, int), which either fills a header field or builds a record through NewLineBuf and passes
 * it to the virtual Add(CLineBuf*, int), so that a derived table decides where the record goes.
 * SaveToFile goes the other way, with textePropre for the own format. Header lines act as they are
 * met, so VERSION= and SEPARATOR= must stand before the lines that depend on them.
 */
#include "geomesure/tables/CLinesBuf.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/formats/lecteurs.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CCodeArray.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tables/EnteteGeom.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/sys/files.h"

using namespace geomesure;

CLinesBuf::CLinesBuf() = default;

CLinesBuf::~CLinesBuf()
{
    if (!m_bNoDelete)
        for (int i = GetSize() - 1; i >= 0; --i) delete static_cast<CLineBuf*>(GetAt(i));
    CPtrArray::RemoveAll();
}

CLineBuf* CLinesBuf::NewLineBuf(int size) { return new CLineBuf(this, size); }

CLineBuf* CLinesBuf::operator[](int index)
{
    if (index < 0 || index >= GetSize()) return nullptr;
    return static_cast<CLineBuf*>(GetAt(index));
}

CLineBuf* CLinesBuf::LigneAt(int index) const
{
    if (index < 0 || index >= GetSize()) throw std::invalid_argument("CLinesBuf: position");
    return static_cast<CLineBuf*>(GetAt(index));
}

CLineBuf* CLinesBuf::Add(CLineBuf* record, int flags)
{
    if (!record) return nullptr;
    const int i = CPtrArray::Add(record);
    // Without flag 1 the record keeps the m_Index it had, so a caller adding many records can
    // renumber once at the end with UpdateIndex.
    if (flags & 1) record->m_Index = i;
    record->m_pOwner = this;
    m_Flags |= 3;
    ++m_Compteur;
    return record;
}

CLineBuf* CLinesBuf::InsertAt(int index, CLineBuf* record, int flags)
{
    if (index < 0 || !record) return nullptr;
    // An index past the end becomes an append: 10 in a table of 4 records gives 4, and flag 1 then
    // stores 4.
    if (index > GetSize()) index = GetSize();
    CPtrArray::InsertAt(index, record);
    if (flags & 1) record->m_Index = index;
    if (!(flags & 4)) record->m_pOwner = this;
    m_Flags |= 3;
    ++m_Compteur;
    if (flags & 2) UpdateIndex(index);
    return record;
}

int CLinesBuf::Remove(CLineBuf* record, int flags)
{
    for (int i = 0; i < GetSize(); ++i) {
        if (GetAt(i) != record) continue;
        // Only addresses are compared, and the slot is dropped after the delete without reading
        // the record again. UpdateIndex has to stay behind RemoveAt, because it writes into each
        // record still in the list.
        if ((flags & 1) && !m_bNoDelete) delete record;
        ++m_Compteur;
        m_Flags |= 1;
        CPtrArray::RemoveAt(i);
        if (flags & 2) UpdateIndex(i);
        return 1;
    }
    return 0;
}

int CLinesBuf::RemoveAll(int deleteRecords)
{
    if (GetSize()) m_Flags |= 1;
    // Without deletion the pointers are only forgotten: whoever asks for that must hold the
    // records elsewhere, and m_Compteur does not move.
    if (deleteRecords && !m_bNoDelete) {
        for (int i = GetSize() - 1; i >= 0; --i) {
            delete static_cast<CLineBuf*>(GetAt(i));
            ++m_Compteur;
        }
    }
    CPtrArray::RemoveAll();
    return 1;
}

void CLinesBuf::UpdateIndex(int from)
{
    for (int i = from < 0 ? 0 : from; i < GetSize(); ++i)
        static_cast<CLineBuf*>(GetAt(i))->m_Index = i;
}

int CLinesBuf::AddListCodes(CCodeArray& codes)
{
    for (const char* c : {"OK", "TY", "ID", "LI"})
        if (codes.Find(c) < 0) codes.Add(CCodeArray::CodeDe(c));
    for (int i = 0; i < GetSize(); ++i) {
        CLineBuf* r = static_cast<CLineBuf*>(GetAt(i));
        // The third character must be '=' for an element to count as a code: "05=3.2" gives "05",
        // while "ABC=1" is passed over. Find keeps a code shared by several records from being
        // added twice.
        for (const char* e = r->GetNextElement(nullptr); e; e = r->GetNextElement(e))
            if (e[0] && e[1] && e[2] == '=' && codes.Find(e) < 0) codes.Add(CCodeArray::CodeDe(e));
    }
    m_Flags |= 3;
    return codes.GetSize();
}

// Works piece by piece between '!' marks: "05HZ:40!No:10" becomes "05,HZ:40!No:10!". A piece is
// split only when its first ':' is at position 4 and it has no ';'. Empty pieces vanish, and each
// kept piece is closed by '!', the last one included.
CString ConvertitAffichageV0(const CString& line)
{
    CString resultat;
    std::size_t debut = 0;
    while (debut <= line.size()) {
        std::size_t fin = line.find('!', debut);
        if (fin == CString::npos) fin = line.size();
        CString piece = line.substr(debut, fin - debut);
        debut = fin + 1;
        if (piece.empty()) continue;
        if (piece.find(';') == CString::npos && piece.size() > 4 && piece[4] == ':' &&
            piece.find(':') == 4)
            piece = piece.substr(0, 2) + "," + piece.substr(2);
        resultat += piece + "!";
    }
    return resultat;
}

namespace {

bool commence(const char* ligne, const char* cle)
{
    return std::strncmp(ligne, cle, std::strlen(cle)) == 0;
}

}  // namespace

CLineBuf* CLinesBuf::Add(const char* line, int flags)
{
    if (!line || !*line) return nullptr;
    while (*line == ' ' || *line == '\t') ++line;
    if (commence(line, "VERSION=")) {
        m_Version = std::atoi(line + 8);
        return nullptr;
    }
    if (commence(line, "TITLE=")) {
        m_LigneTitre = line;
        return nullptr;
    }
    if (commence(line, "FICHIER=")) {
        m_LigneFichier = line;
        return nullptr;
    }
    if (commence(line, "SEPARATOR=") && line[10]) {
        m_Separ = line[10];
        return nullptr;
    }
    if (commence(line, "AFFICHAGE=") && line[10]) {
        // m_Version is 0 from the start of a load until a VERSION= line is met, so the conversion
        // runs for a file that has no version or gives it only after this line.
        m_LigneAffichage = m_Version == 0 ? ConvertitAffichageV0(line) : CString(line);
        return nullptr;
    }
    if (commence(line, "SAVED=")) return nullptr;
    if (commence(line, "PARAM=")) {
        const int niveau = GetTypeLinesBuf();
        // The source level only rises: a field book (3) read after a points table (2) moves it to
        // 3, and a points table read later leaves it there. It is set before FromString so that
        // the parameters are read with the new level in place.
        if ((niveau == 2 || niveau == 3) && niveau > g_VAdudParams.m_NiveauSource)
            g_VAdudParams.m_NiveauSource = niveau;
        g_VAdudParams.FromString(line + 6);
        return nullptr;
    }
    if (m_pEnteteGeom) {
        if (commence(line, "PARAM_GEOM=")) {
            m_pEnteteGeom->SetParamGeom(line + 11);
            return nullptr;
        }
        if (commence(line, "RESULTAT=")) {
            m_pEnteteGeom->SetResultat(line + 9);
            return nullptr;
        }
        if (commence(line, "RES_EMQ=")) {
            m_pEnteteGeom->SetResEmq(line + 8);
            return nullptr;
        }
    }
    CLineBuf* r = NewLineBuf(static_cast<int>(std::strlen(line)));
    // A line is worth a record when any one of three signs is there: FromString read something,
    // some text was stored, or a type letter was set.
    if (r->FromString(line, m_Separ, 0) > 0 || r->m_Long > 0 || r->m_Type[0]) {
        // The virtual Add may merge r into a record already held and delete it, so garde and not r
        // is the record to use afterwards. A null answer means that r still belongs to this
        // method, which then reports the line and deletes it below.
        if (CLineBuf* garde = Add(r, flags)) return garde;
        // Refused (a name already there): said, not lost silently.
        mprintf("\nLigne en double non reprise : %s", line);
    }
    delete r;
    return nullptr;
}

int CLinesBuf::litPropre(const std::string& texte, const std::string& extension, int flags)
{
    ControleCod controle(*this, extension == ".COD" && GetTypeLinesBuf() == 3);
    std::size_t debut = 0;
    while (debut < texte.size()) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        // A last line without a line end is read too: in "a\nb" the search fails for "b", fin
        // becomes the text size, and the next start lies past the end and stops the loop.
        debut = fin + 1;
        if (CLineBuf* r = Add(ligne.c_str(), flags)) controle.Enregistrement(r);
    }
    controle.Fin();
    return GetSize();
}

int CLinesBuf::LoadFromFile(const char* path, int flags)
{
    if (!path) return 0;
    std::string octets;
    // The file is read before anything in the table is touched, so a failure here leaves records,
    // separator and version as they were.
    if (!sys::readFile(path, octets)) return 0;
    // The blank is the default of the file format, even for tables whose constructor chose ';'.
    // textePropre therefore writes SEPARATOR= for every other character, and a file without that
    // line is split at blanks.
    m_Separ = ' ';
    m_Version = 0;
    const bool opl = flags & 0x10000;
    // The reader choice is taken out of the flags because the rest travels down to Add for each
    // record.
    flags &= ~0x10000;
    std::string ext = DOS::GetPName(path, "E");
    STR::Majuscules(ext.data());
    int n;
    if (opl || ext == ".T" || ext == ".L") {
        n = lisOpl(*this, path, octets, flags);
    } else {
        const std::string texte = texteDeFichier(octets);
        if (ext == ".CSV") n = lisCsv(*this, path, texte, flags);
        else if (ext == ".GSI") n = lisGsi(*this, path, texte, flags);
        else {
            RemoveAll(1);
            m_NomFichier = path;
            n = litPropre(texte, ext, flags);
        }
    }
    g_VAdudParams.UpdateTitle(m_LigneTitre);
    return n;
}

std::string CLinesBuf::textePropre(const std::string& extension, int& lignes, VAdudListCtrl* list)
{
    std::string t = "VERSION=100\n";
    if (m_LigneTitre.size() < 11) t += m_LigneTitre + "\n";
    if (!m_LigneFichier.empty()) t += m_LigneFichier + "\n";
    if (!m_LigneAffichage.empty()) t += m_LigneAffichage + "\n";
    const bool geom = extension == ".GEOM";
    if (!geom) {
        CString param;
        g_VAdudParams.ToString(param);
        t += "PARAM=" + param + "\n";
    } else if (m_pEnteteGeom) {
        t += "PARAM_GEOM=" + m_pEnteteGeom->GetParamGeom() + "\n";
    }
    t += std::string("SAVED=") + DOS::ComputerName() + " Modif:" + VAdudParams::GetCurDate();
    if (m_Separ != ' ') t += std::string("SEPARATOR=") + m_Separ + "\n";
    if (geom && m_pEnteteGeom) {
        t += "\nRESULTAT=" + m_pEnteteGeom->GetResultat() + "\n";
        t += "\nRES_EMQ=" + m_pEnteteGeom->GetResEmq() + "\n\n";
    }
    lignes = 0;
    if (list) {
        // The list's rows in its order, from its columns: code=value of the
        // first code of each column the record holds.
        for (CLineBuf* r : list->Rows()) {
            std::string ligne;
            for (int c : list->DisplayColumns()) {
                const int* codes = list->ColumnCodes(c);
                // The "LI" column is left out of the written line; a column without codes has
                // nothing to look up.
                if (!codes || codes[0] == CODE("LI")) continue;
                for (; *codes; ++codes) {
                    CString v;
                    // The codes of a column are tried in order until one gives a text. The test on
                    // v is needed because a point answers at least 1 even for a value it does not
                    // have.
                    if (r->GetValue(*codes, v) > 0 && !v.empty()) {
                        if (!ligne.empty()) ligne += m_Separ;
                        ligne += std::string(__CodeStr(*codes)) + "=" + v;
                        break;
                    }
                }
            }
            t += ligne + "\n";
            ++lignes;
        }
        return t;
    }
    CString ligne;
    for (int i = 0; i < GetSize(); ++i) {
        ligne.clear();
        // A record whose ToString answers 0, such as a point without a name, is neither written
        // nor counted.
        if (static_cast<CLineBuf*>(GetAt(i))->ToString(ligne, m_Separ) <= 0) continue;
        // Room is taken for all the remaining records at once, guessing each to be as long as this
        // one plus 16: at the first of 1000 records of 60 characters that is 76000 bytes more. A
        // poor guess costs only another reserve.
        if (t.capacity() < t.size() + ligne.size() + 1)
            t.reserve(t.size() + static_cast<std::size_t>(GetSize() - i) * (ligne.size() + 16));
        t += ligne;
        t += '\n';
        ++lignes;
    }
    return t;
}

int CLinesBuf::SaveToFile(const char* path, int flags, VAdudListCtrl* list,
                          CDialExportTopo* exportDefinition)
{
    g_VAdudParams.UpdateTitle(m_LigneTitre);
    if (!path) return 0;
    std::string ext = DOS::GetPName(path, "E");
    STR::Majuscules(ext.data());
    int lignes = 0;
    // The bytes of a .T file; the text of the others, written with CR LF.
    const bool opl = ext == ".T" && !exportDefinition;
    std::string octets, texte;
    if (opl) {
        if (!ecritOpl(*this, path, octets, lignes, list)) return 0;
    } else if (ext == ".CSV" && !exportDefinition) {
        texte = ecritCsv(*this, lignes, list);
    } else if (ext == ".TXT" || exportDefinition) {
        if (!ecritAscii(*this, exportDefinition, texte, lignes, list)) return 0;
    } else {
        texte = textePropre(ext, lignes, list);
    }
    // The backups are copies: the file stays whole under its name until the
    // atomic replace, whenever the save is cut short.
    if (flags & 2) DOS::Archive(path, 'b', 5, 7, 1);
    else if (flags & 4) DOS::Archive(path, 'a', 5, 7, 1);
    if (!(opl ? sys::replaceFile(path, octets) : ecritTexte(path, texte, 0))) {
        if (flags & 1)
            mMessageBox(0, "Probleme de sauvegarde", "Impossible d'ouvrir le fichier:\"%s\"", path);
        return 0;
    }
    // The name changes only after the write succeeded, so after a failure the table still carries
    // its former file name. The count returned is 0 for a table without record lines as well.
    m_NomFichier = path;
    return lignes;
}
