#pragma once

// The whole program: host set-up, start-up, the command loop, shutdown.
int sekira_main(int argc, char** argv);
