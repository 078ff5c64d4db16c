// Dockel: the CAD host's menu helper module, loaded beside the main
// plug-in (cadconsole -l .../libdockel.so). It remembers the menu
// commands the user runs (menu_cwnd.h) and carries the commands of the
// group "DOCKELARX":
//   SDC (transparent)          the pop-up of the recent menu commands
//   toggleM / toggleMnu        the menu bar switched off, then on again
//   toggleTB / toggletoolbar   every toolbar of the menu group "ACAD" switched
//   mnuA / addmnu              the pop-up menu "VekAddFromArx" added to the bar
//   mnuL / loadmnu             the menu file "Vek.mns" loaded
//   TPADD                      nothing
// The automation commands work on the host's application object and end
// silently at the first automation error, the host left as far as they got.
// It registers itself for demand loading ("DOCKEL_APP", group "DOCKEL_CMD",
// commands SDC, toggleM and TPADD) with the load reasons of LOADWYNARX of
// "TAVIK" [ACAD] (L then R), 13 when absent: load on proxy detection, on
// command and on request. It links the base library and the platform only:
// it neither loads nor calls the main plug-in.
// Threads: the host's thread.
#pragma once

// The module's handle, as the host gave it with the initialise message.
void* ModuleDockel();
// The load reasons written in the demand-load record.
int RaisonsChargement();

// The commands.
void CmdSDC();
void CmdToggleMnu();
void CmdToggleToolbar();
void CmdAddMnu();
void CmdLoadMnu();
void CmdTPADD();
// Forgets the menus toggleMnu took off the bar (at unload).
void OublieBarre();
