/*
 * Hands the command line to sekira_main and returns its result.
 */
#include "frame/startup.h"

int main(int argc, char** argv) { return sekira_main(argc, argv); }
