// Document titles: the summary properties of a file (title, subject,
// comments, author), kept as its file properties (sys::getFileProperties):
// the user extended attributes "user.title", "user.subject",
// "user.comments" and "user.author", Windows-1252 texts kept as UTF-8.
// They follow the file through the suite's copies and atomic rewrites
// (sys::copyFile, sys::replaceFile, a project file's Setvar).
//
// Results are the platform's codes: 0 (S_OK) success, negative failure:
//   STG_E_INVALIDFUNCTION 0x80030001  the file system keeps no properties
//   STG_E_FILENOTFOUND    0x80030002  no such file or folder; for
//                                     GetTitreNTFS also a file without any
//                                     of the four
//   STG_E_INVALIDPOINTER  0x80030009  GetTitreNTFS without its array
//   STG_E_ACCESSDENIED    0x80030005  no right to read or write them
//   STG_E_WRITEFAULT      0x8003001D  another failure of a write
//   STG_E_READFAULT       0x8003001E  another failure of a read
//   STG_E_MEDIUMFULL      0x80030070  no room for them
//   STG_E_INVALIDNAME     0x800300FC  a null or empty path, or one of more
//                                     than 1,023 characters
// Nothing is reported to the user. Never throws. Threads: any.
#pragma once

#include "widgal/api.h"

// Writes title, subject and comments (null ones left as they are) and the
// author, the computer's name (DOS::ComputerName), all at once or none.
// Nothing is written when the file holds some of the properties already,
// every text given equals the one stored byte for byte and the stored
// author is this computer's name.
WIDGAL_API int SetTitreNTFS(const char* path, const char* title, const char* subject,
                            const char* comments);

// On success fills texts with title, subject, comments and author, null
// for an absent one; each allocated with malloc, for the caller to free.
// On failure texts is left as it was.
WIDGAL_API int GetTitreNTFS(const char* path, char* texts[4]);
