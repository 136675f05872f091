/*
 * Passes the arguments on and returns runProgram's result as exit code.
 */
#include "generator/driver.h"

int main(int argc, char** argv) { return generator::runProgram(argc, argv); }
