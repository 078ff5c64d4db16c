// The LISP functions of the plug-in's state and of a few host services:
// the general variables of the vector base, the carto parameters, the
// zone state of the drawing, the current layer, linetype and colour,
// symbol-table entries, saving into the working folder, keys and command
// strings fed to the host, the file dialog.
//   Conventions of LispCanaux.h. Keys go to the host's main window only
//   (never system-wide). The zone state: the mode flags are the manager's
//   check boxes (m_Options, character i set gives bit i), the
//   title-and-operator text its default title (m_TitreDefaut).
//   Threads: the host's main thread only.
#pragma once

// Escape keys typed by S_KEYBEVENT since the plug-in was loaded.
extern int lisp_compteur_echap;

int S_VARMOD();
int S_VARSAUV();
int S_VARREST();
int S_VARREAD();
int S_GETSET();
int S_GETCARTO();
int S_GETPNAME();
int S_GETVARZONE();
int S_CURPROP();
int S_LAYERCOLOR();
int S_NOMLAYER();
int S_LINETYPE();
int S_NOMSTYLE();
int S_NOMBLOCK();
int S_SAVEAS();
int S_OPENMODE();
int S_PTMODE();
int S_VEK();
int S_WZV();
int S_WAIT();
int S_FILEDIALOG();
int S_SENDSTRINGTOEXECUTE();
int S_KEYBECR();
int S_KEYBEVENT();
int S_REMOVDRAW();
int S_DRAWEXT();
// The text entry dialog on the text given: the text entered, nil after
// Cancel.
int S_STEXTE();
// The entities of the current space whose traceability (extended data
// "TRACES") passes the filter edited in its dialog: the set while a command
// runs, else the pick-first selection and nothing.
int S_SSTRACE();
