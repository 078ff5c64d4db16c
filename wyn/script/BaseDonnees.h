// The BASIC database functions: connections and record sets of the
// database layer (platform/db) handed to the BASIC program as 8-byte
// handles, the current row read and written as one text, record sets
// saved to files or copied into new tables.
//   Handles (raw, never swapped): bytes 0-3 an index into the module's
//   registry (little-endian, from 1), 4-5 its generation, 6-7 the tag
//   0xAAA1 (a connection) or 0xAAA2 (a record set). A handle that names no
//   live entry of its kind (closed, reused, made up) gives -12.
//   Field text: per field [type:][name=][value]| (status bits 4, 2, 1).
//   Values as text: numbers in the C locale, shortest round-trip form;
//   dates dd/mm/yyyy hh:mm:ss; a null value gives no characters.
//   Failures: an error of the layer prints "\n***Erreur <NAME>:<text>"
//   and gives -4 (BDOPEN: the status reached). SQL, stored-query names,
//   Find criteria and Sort texts come from the BASIC program and are run
//   as given: running them is the job of these functions. Only the table
//   name of BDSAVE 4 is quoted, as a name.
//   Connection strings are printed with their Password=/PWD= values as
//   "****".
//   Threads: the host's main thread only; one call at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Status: options 2, 4, 8 (the file dialog when absent, always, read-only
// and the data link edited), 0x10 and 0x20 (the data source and the
// connection string before the list), 0x40 (every schema row, "=type").
// Input: data source (at most 5,000). Output: the connection handle then
// the table names, each ended by "|", type 's'. The names listed; -5 when
// the connection could not be opened.
int BDOPEN(int statut);
// The status n handles at 0 (at most 100): record sets closed first, then
// connections; the bytes written back as zeros. The handles taken; -4 when
// a close failed, -12 when one named nothing.
int BDCLOSE(int statut);
// Handle at 0, source at 8 ("T;", "C;", "P;", "F;", "D;", "I;" prefixes;
// "CR;" answers the first row). Status 0 re-queries a record set; bits 0-2
// the cursor (1 static, 3 dynamic, else keyset); 0x10 executed on the
// connection, 0x20 as a command. Output: the record-set handle then the
// field names or the first row. The record count; 0, -1, -4, -12.
int BDRECSET(int statut);
// Handle at 0, the operation byte at 8 (P D + - c R r, other: move n),
// a bookmark at 9-16, a criterion at 9 or 17. Output: the current
// record's bookmark (8 bytes). 0; 1 at the end; -1 before the start.
int BDMOVE(int statut);
// Handle at 0, "field [ASC|DESC], ..." at 8 (empty: no sort); 0.
int BDSORT(int statut);
// A second cursor over the same rows under a new handle (8 bytes); the
// clone's record count.
int BDCLONE(int statut);
// The current row's field text (status bits 4, 2, 1) of the fields named
// at 8 ("A|B|"), every field without a bar; raw. The fields packed.
int BDGETRAW(int statut);
// The field text at 8 set (options 2 name=value, 4 type skipped, 8 blanks
// removed, 0x10 the row left pending). The values set.
int BDSETRAW(int statut);
// A new record, pending until written; 1.
int BDNEWRAW(int statut);
// Status 2 every row, else the current one deleted; 1.
int BDDELRAW(int statut);
// Status 0-2: the rowset XML file named at 8; 3: a delimited text file
// ("sep)line)name", TAB and CR LF by default, at most 15 each); 4: a new
// table (its name at 8, after a connection handle or on the record set's
// connection; "#P" numbered). 0; -4.
int BDSAVE(int statut);

// The value text of the family (C locale numbers, dd/mm/yyyy hh:mm:ss).
namespace db {
class Field;
}
// false for a null or empty value (out empty).
bool bd_valeur_texte(const db::Field& champ, std::string& out);
// A connection string with its password values replaced by "****".
std::string bd_masque_secrets(std::string_view chaine);
