// TavikServeur, the office request server (Serveur.h): a windowless
// program. Its start ends the instances already running, then reads its
// options.
//
// Command line (options begin with '/' or '-', without regard to case;
// other arguments are ignored; the first option of U or ? ends the
// reading):
//   U...   ends the running instances and exits
//   ?...   prints the usage on the global text window and exits
//   SS     serves: the listener runs until it fails or the program is
//          asked to stop
// Without SS the program ends the running instances, shows its marker and
// exits.
// Instances: a running one is found by its marker, a hidden window of the
// class "Message" titled "C<program>App" (program: the name part of the
// program's path), or by a window titled with the program's name. It is
// asked to stop (WM_CLOSE to that window, which ends its wait for messages
// within a second) and ended only when it is still there 5 s later. Then
// the other processes of the suite of the same executable are ended.
// Nothing outside the suite's processes under this root is touched.
// Setting "GESULME" [GESULME] EnLigne (reference store), when present: the
// online-mode word of the general variables.
// Exit code: 0; 1 when the listener could not start.
#pragma once

#include <string>
#include <vector>

namespace taviksrv {

// Runs the program; args[0] is its path (Windows form), the others its
// arguments (Windows-1252).
int run(const std::vector<std::string>& args);

}  // namespace taviksrv
