// The numbered files of BASIC programs: FOPEN, FCLOSE, FREAD, FWRITE,
// FLINPUT, FTELL, FSEEK, and FTYPE and PRINT, which show a file or a text.
//   Numbers 1 to 50, kept while the plug-in is loaded (across BASIC calls
//   and programs). FOPEN's status gives the number and the mode: 1-50 read
//   ("rb"); 1001-2000 create or empty, read and write ("w+b"); 2001-3000
//   read and write at the end ("r+b"), a missing file created ("w+b");
//   above 3000 a raw device, number = status modulo 1000. Files are opened
//   with others denied writing (the platform's share modes); an existing
//   file is never emptied by the 2001-3000 retry. A device opens only when
//   its path (the name given, as written) is listed, case ignored, in the
//   setting Peripheriques of [BASIC2C] ("tavik"; names separated by ";" or
//   ","), which is empty by default.
//   Position record (8 bytes, native order, never swapped): {16-bit word:
//   the file number in its low byte, FSEEK's origin in its high byte (0
//   the start, 1 the current position, 2 the end); 16-bit word: bits 32-47
//   of the offset; 32-bit word: bits 0-31}. FSEEK reads the offset as a
//   signed 48-bit number (for its origins 1 and 2).
//   Results: each function's status as its comment says; the number range
//   is checked first, then the slot.
//   Threads: the host's main thread only.
#pragma once

// Every number closed (at the end of a BASIC runtime, at unload, when the
// LISP functions are undefined); 1.
int b2c_fichiers_ferme();

// The status: the file number, 0 on failure. Input: the file or device
// name (at most 200). A device that gives its geometry writes
// "%s,%ld,%ld ,(nom,secteurs,taille_sect)" raw (name, sectors, bytes per
// sector) and prints the disk's lines.
int FOPEN(int statut);
// The number; -10 or -11 close every number and give the status back; -1
// an empty slot; 0 a number outside 1-50.
int FCLOSE(int statut);
// Up to the output capacity of bytes read, raw: their count; 0 for a bad
// number or an empty slot.
int FREAD(int statut);
// Every input byte written: their count; 0 when none.
int FWRITE(int statut);
// One line (at most 19,999 characters; a negative status strips its line
// ends and end-of-file marks, an empty line then becoming one blank),
// padded with blanks to the output capacity: the bytes written; 0 at the
// end of the file, for a bad number and for a device.
int FLINPUT(int statut);
// The position record written: the number; -1 empty slot, -2 position
// unknown, 0 bad number.
int FTELL(int statut);
// Moves to the record given (8 bytes, raw): FTELL's answer for the new
// position; -10 bad number, -11 empty slot, -12 record not 8 bytes, -13
// origin above 2, -1 positioning failed.
int FSEEK(int statut);
// The file named (at most 5,000) printed by blocks of 250 bytes; flag 1 a
// line end after, 2 into the text output window, 4 that window shown. The
// bytes printed; 0 when it cannot be opened.
int FTYPE(int statut);
// The text (at most 5,000) printed; flag 1 a line end after, 2 into the
// text output window. Its length.
int PRINT(int statut);
