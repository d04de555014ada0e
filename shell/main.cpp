/*
 * Passes the command line to runVelmorix, whose result becomes the exit code.
 */
#include "shell/main/Velmorix.h"

int main(int argc, char *argv[])
{
    return velmora::shell::runVelmorix(argc, argv);
}
