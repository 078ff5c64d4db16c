// Setting up the running CAD host for the product: the product's profile
// (renamed or copied from the host's), a few keys of that profile in the
// registry, a fixed list of system variables, the working folders and the
// product menus, by a word of flag bits: 1 light menus (without 2), 2 full
// menus, 4 system variables, 8 working folders, 16 profile keys and
// insertion units, 32 only the command line. The word is narrowed by the
// setting "FlagMajVek" (read once) and by the kind of the current profile
// (35 for a profile not the product's).
//   Threads: the host's thread (commands are run synchronously).
#pragma once

// menu: the main menu file, null for the filtered "VEK.MNS".
int acad_config(int drapeaux, const char* menu);
// Whether a profile name is one of the product's.
bool profil_produit(const char* nom);
// The flags mask of the settings (1000 until read; tests set it back).
extern int masque_reglages;

void VEK();
void VEKLITE();
void SMENU();
