// The program's entry function: command line, registration switches, single
// instance, the main window and the message loop. Returns the exit code.
#pragma once

namespace lumo {

int lumoMain(int argc, char** argv);

}  // namespace lumo
