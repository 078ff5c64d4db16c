// Bakorix: puts a new version of a shared file (an office database on a
// file server) in place of the one in use, keeping the old one as ".Bak",
// then opens it. Windowless; its output is the suite's console (mprintf).
//   ACCESSBAK target source   replaces target by source (a copy of it
//                             beside target when it lies elsewhere),
//                             keeps target + ".Bak", opens target
//   EXECUTE file              opens the file with its default program
// Any other command, or one without its arguments, does nothing.
//   The replacement is one rename after the backup is made: there is a
// target at every moment. A target that another program's connection
// holds counts as locked: 20 passes 100 ms apart, then a system-modal
// question at each further pass ("Non" ends the retries; its default,
// so that a run nobody answers ends too).
#pragma once

#include <string>
#include <vector>

namespace bakorix {

// One command line (the arguments after the program's name, Windows-1252);
// returns 1.
int RemplaceBase(const std::vector<std::string>& args);

class CBakorixApp {
public:
    // Start-up: the arguments as the shell splits them (UTF-8), after the
    // program's name; runs the command and returns the exit code.
    int InitInstance(int argc, char** argv);
};

}  // namespace bakorix
