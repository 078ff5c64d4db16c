// DOS: static helpers on files, paths, settings, help, traces, backups and
// processes; an object of the class is a trace file. Each theme's members
// live in that theme's sources.
//
// Paths are Windows paths (platform/sys/paths.h maps them to the host).
// Text results not written into a caller's buffer live in a buffer of the
// library that the next call of the same family overwrites: GetPName and
// Archive have one each; GetNameAs, Chemin_comme, GetIeLocal and GetEnv use
// the shared result buffer of STR (STR.h). Nothing here throws.
// Threads: one thread at a time per family of results.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fundal/api.h"
#include "platform/sys/encoding.h"
#include "platform/sys/window.h"

class FUNDAL_API DOS {
public:
    // --- Settings (the layered store of settings.h; these only forward).
    static int Gets_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, char* buf, int taille);
    static int Sets_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, const char* valeur);
    static int Getr_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, double* valeur);
    static int Setr_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, const double* valeur);
    static int Geti_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, int* valeur);
    static int Seti_ini(const char* nom, const char* section, const char* lettres,
                        const char* cle, const int* valeur);

    // Frees *texte, then reads the key of the settings "TAVIK" (stores as
    // lettres), else takes defaut. Null when both are empty; otherwise a
    // copy allocated with malloc, stored in *texte when texte is given.
    static char* Alloc_ini(char** texte, const char* section, const char* lettres,
                           const char* cle, const char* defaut);
    // Frees *texte and clears it; null does nothing.
    static void Free_ini(char** texte);

    // Windows (console output): the first top-level window, in the system's
    // enumeration order, of the thread; null when none.
    static sys::Hwnd GetMainThreadWindow(int threadId);

    // Folders (settings.h: directory and tavik_32).
    static int Directory(char* path, int flag);
    static int Tavik_32(char* local, char* reference);

    // --- Files and paths.
    // Paths are split as the C run time's _splitpath does: drive ("C:"),
    // folder (with its leading and trailing backslashes), name, extension
    // (with its dot); each part at most 255 characters. "Made absolute"
    // means the platform's full path name, relative to the current folder.

    // Copies source to destination (destination FIRST); fails when the
    // destination exists and overwrite is 0. Non-zero on success.
    static int Copy(const char* destination, const char* source, int overwrite);
    // Size in bytes (low 32 bits), 0 when the file does not exist.
    static unsigned long Taille_fichier(const char* path);
    // Non-zero when the file was deleted.
    static int Delete(const char* path);
    // Moves or renames; with replace an existing target is replaced.
    // Non-zero on success.
    static int Rename(const char* from, const char* to, int replace);
    // Splits path ('/' read as '\', made absolute) into the outputs given
    // (each at least 256 bytes, or null). 0, or 2 when test is non-zero and
    // nothing exists at the path.
    static int Controle_chemin(const char* path, char* drive, char* folder, char* name,
                               char* extension, int test);
    // The parts of path ('/' read as '\'; "file:\\" dropped with the
    // backslashes behind it, a path without drive then kept as a network
    // path; made absolute) chosen by letters in order: U drive, R folder,
    // N name, E extension. In a 260-character buffer of its own; empty for
    // a null or empty path or letters.
    static char* GetPName(const char* path, const char* letters);
    // 1 created, 2 it existed, 0 failure, -1 path shorter than 2. With
    // depth >= 2 a missing parent is made first, up to depth - 1 levels.
    static int CreateDir(const char* path, int depth);
    // Deletes the folder and all below it (entries whose name begins with
    // '.' are left, so such a folder stays and the result is 0; a symbolic
    // link is removed, never followed). Non-zero on success.
    static int DeleteDirectory(const char* path);
    // 1 when the extension holds '*' or '?', + 2 the name, + 4 the folder.
    static int TestJocker(const char* path);
    // The name that copying source to model gives ('*' and '?' of the
    // model's name and extension filled from the source's; drive and folder
    // completed from the source's). In the shared result buffer.
    static char* GetNameAs(const char* source, const char* model);
    // Looks for name in the folder written in it, then (flag, and
    // m_NomChtDef set) in the default chantier's folder and its parent, then
    // along folders (';'-separated; null: the program's folder, the current
    // folder, the system folders and the PATH). The first hit (at most 259
    // characters) goes into result (260 bytes) or, without one, a buffer of
    // the library; returns it, or null when not found.
    static char* Localise_fichier(char* result, const char* name, const char* folders,
                                  int flag);
    // model's name and extension in the drive and folder of path (made
    // absolute); flag 1 takes the model's drive, flag 2 its folder, when it
    // has one; extension (when given) when the result has none. At most 259
    // characters, in the shared result buffer.
    static char* Chemin_comme(const char* model, const char* path, const char* extension,
                              int flags);
    // Appends text and a line feed to a log file (".log" added when the
    // name's last five characters hold no dot). Flag 1 creates the folder
    // first; flag 2 writes "dd/mm/yyyy hh:mm:ss;place;computer;" in front
    // (place: setting LIEU of [FACTURATION] of "VB"). -1 for a name shorter
    // than 4; 0 when it cannot be opened; else 1 when the prefix was
    // written (else 0), lowered by one when the text was not.
    static int AppendFile(const char* file, const char* text, int flags);
    // Converts a text file in place between code page 850 (to_dos non-zero)
    // and Windows-1252 with the 21 pairs of STR::Win_dos. check < 0 only
    // tests (the direction reversed): 1 when a letter è é ê à of the target
    // page is present, else 0. check > 0: -2 when one is (taken as done
    // before). Else the number of characters changed. -1 when the file
    // cannot be opened for reading and writing.
    static int win(const char* file, int check, int to_dos);
    // Rotating backups before a file is replaced. kind 'B' copies the file
    // to its name + ".BAK" (it stays in place for its writer). Else slots backups (0: Nbresauve) named .DW1,
    // .DW2 … (the extension's fourth character) or, with flag 4,
    // Sauve\NAME$1.EXT …; the oldest is deleted. Flags: 1 copy instead of
    // move, 2 every file of the folder with the extension, 4 the "Sauve"
    // folder, 8 (with 4) save the .BAK file, 16 (with 4) save the .sv$ file
    // and keep the backups beside it, 32 fall back on the file itself. With
    // check_open an open file is left alone. Returns the backup made (kind
    // 'B' or flag 1) in a buffer of its own, else an empty text.
    static char* Archive(const char* file, char kind, int slots, int flags, int check_open);
    // The folder chooser of the dialog layer (g_ChoixDossier below), titled
    // "Choisissez un répertoire" when no title is given, starting at
    // initial when given: writes the chosen folder (without a trailing
    // backslash, but for a drive's root; at most 259 characters) into
    // result and returns 1, or an empty text and 0 (nothing chosen, or the
    // dialog layer is not loaded).
    static int GetFolder(sys::Hwnd owner, const char* initial, char* result,
                         const char* title);
    // A shortcut file to target ("program|arguments"); 0 on success, a
    // negative status on failure.
    static int CreateLink(const char* target, const char* shortcut, const char* description);
    // path as a browser on another workstation sees it: with the setting
    // CFOR_IE of [GENERAL] ("*": \\<this computer>\C), C:, D: and E: paths
    // are put below it. In the shared result buffer.
    static char* GetIeLocal(const char* path);

    // --- Processes, windows and system services.
    // Starts a command line (mshell with flags 1).
    static int Shell(const char* command, int wait);
    // Id of a running process of the suite (same user, same $TAVIK_ROOT)
    // whose program is name, or the host program that stands for it
    // ([PROGRAMMES], process.h); case and ".exe" ignored. 0 when none.
    // Flag 1 ends each one met before the calling process and returns the
    // last found; flag 2 would rename their programs (not done: one line).
    static int FindProcess(const char* name, int flags);
    // The first top-level window (most recently activated first) whose
    // title, read up to 199 characters, begins with title (any case); 0
    // when none or for a null title.
    static sys::Hwnd FindWindowA(const char* title);
    // The computer's name, in a 100-character buffer of the library
    // (rewritten only when the name changes: threads may ask at once).
    static char* ComputerName();
    // Types text into the keyboard focus of window's thread (window brought
    // to the front; 0: the foreground window's), one WM_CHAR posted per
    // character with its key's scan code (bus.h); "0x" and two hex digits
    // (either case) stand for one character. The window that was in front
    // comes back to the front. Returns the characters of text used: 0 for
    // a null or empty text, no window, or no focus within 2 s.
    static int clav_write(const char* text, sys::Hwnd window);
    // 1: the system counts as the NT family; kept in gWinNT.
    static int WinNT();
    // Persistent environment in the registry (flag 1 the machine's key,
    // else the user's "Environment"); flag 2 also this process's. An empty
    // or null value removes. Then every top-level window is sent
    // WM_SETTINGCHANGE with the text "Environment" (given up after 10 ms
    // for one that does not answer). 1 when the key opened, else 0.
    static int SetEnv(const char* name, const char* value, int flags);
    // The persistent variable (at most 10,000 characters) in the shared
    // result buffer, empty when unset; null for a null name or a key that
    // cannot be opened.
    static char* GetEnv(const char* name, int flags);
    // 1 when folder is in this process's PATH or the machine's; changing
    // either (mode 2 removes, mode bit 1 adds) is not done here: 0 and one
    // line.
    static int VerifyPath(const char* folder, int mode);
    // Services are not stopped here: 0 and one line.
    static int CloseService(const char* name, int flags);
    // Access rights are not changed here: 0 and one line.
    static int RightTakeOwnership(const char* path);
    // No elevation nor administrators' group here: 0 and one line.
    static int RightIsElevated();
    static int RightIsRunAsAdmin();
    // p[0] frequency (Hz), p[1] duration (ms), p[2] pause (ms): beeps once,
    // and again after the pause when it is above 0. Nothing for null or a
    // frequency of 0.
    static void Bip(int* p);

    // --- Help, traces and pop-up menus.
    // Finds the help file (default "vek.chm"; ".chm" added to a name
    // without a dot) along chemins_aide (read once from the setting DirHlp
    // of [General], default <local folder>DLL\) and shows the topic
    // (AideHtml). Commands 14, 128 and 129 go straight to AideHtml. -1
    // with a message when the file is not found.
    static int Aide(const char* file, const char* topic, int command);
    // Hands the help request to the help engine (HtmlHelp.h), command's low
    // byte: 0 topic (".htm" added to a topic without a dot), 2 index then
    // the topic as a keyword, 14 and 128 a text pop-up "topic\r\nfile", 129
    // a pop-up text read from the settings "popup" ([file], key topic, at
    // least 3 characters, "\n" as a line break), others as they are. 1 when
    // the engine showed a window, 0 when not (or without an engine), -1 for
    // a missing file or topic where one is needed.
    static int AideHtml(const char* file, const char* topic, int command);

    // A trace object holds one trace file, or none. With a key (default
    // "TRACE") read as a number n from [section] of the local "TAVIK"
    // settings, it opens <local folder>TRACE\<section>_<n>.txt and stores
    // n + 1 back; without the key it traces nothing.
    DOS();
    explicit DOS(const char* section, const char* key = nullptr);
    ~DOS();
    DOS(const DOS&) = delete;
    DOS& operator=(const DOS&) = delete;
    // Writes the formatted text (at most 1,023 characters, C number rules)
    // into the trace file, flushes it and prints it on the console. 0 when
    // no trace file is open, else 1.
    int trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same with a wide format (at most 511 characters; %s a wide text,
    // %S or %hs a narrow one), written into the trace file only.
    int trace(const sys::wchar* format, ...);

    // Shows the pop-up menu of [section] of the settings nom (PopMenu.h)
    // and carries out the chosen entry: its value is copied into result
    // (500 bytes) when given, else typed into the window that was in front
    // when it begins with "/k", else started as a command. Returns the
    // entry's index (1 the first), 0 when nothing was chosen or the menu is
    // empty, -1 for a missing nom or section.
    static int popmenu(const char* nom, const char* section, char* result);

    // --- Exported variables.
    static int Nbresauve;            // default number of backups of Archive (20)
    static char m_NomChtDef[260];    // default chantier file (the project layer sets it)
    static char* chemins_WAU;        // style-table folders, set and freed by their users
    static char* chemins_ENTETE;     // page-header folders, set and freed by their users
    static char* chemins_aide;       // help folders, read once by Aide
    static char* chemins_aideQuorz;  // the co-product's help folders: null
    static char* Dwg_Dxf;            // drawing-format setting, set by its users
    static int Poste;                // workstation number (1)
    static int Debug;                // debug switch (0)
    static long m_ModulesArxLoaded;  // for its users (0)
    static int gWinNT;               // WinNT's answer, -1 until asked

private:
    std::FILE* m_Trace = nullptr;    // the open trace file, or null
};

// Shows the folder chooser (owner, initial folder or null, title) and puts
// the chosen folder, terminated, into result of size bytes; 0 when nothing
// was chosen. Set by the dialog layer; while null, no chooser shows.
FUNDAL_C int (*g_ChoixDossier)(sys::Hwnd owner, const char* initial, const char* title, char* result,
                               int size);

static_assert(sizeof(DOS) == 8);  // the trace file's handle alone
