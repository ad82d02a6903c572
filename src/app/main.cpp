/*
 * Passes the arguments to the launcher and returns its exit code.
 */
#include "app/Launcher.h"

int main(int argc, char** argv) { return bb::Launcher::Main(argc, argv); }
