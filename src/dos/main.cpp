// BOOTSHOW.COM: the DOS runtime's start-up (src/pc/dos) hands the command
// line to the system.
#include "control/main.h"
#include "pc/dos/dos.h"

int dos::appmain(int argc, char** argv) { return bootshow::main(argc, argv); }
