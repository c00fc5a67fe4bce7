#include "frame/startup.h"

int sekira_main(int, char**) { return 0; }
