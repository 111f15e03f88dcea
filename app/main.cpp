/*
 * Hands the command line to RunProgram, whose result becomes the exit code.
 */
#include "Program.h"

int main(int argc, char** argv)
{
    return tolmeca::RunProgram(argc, argv);
}
