#pragma once

// The whole program: host set-up, start-up, the command loop, shutdown.
int sekira_main(int argc, char** argv);

// Reads the editor's own words (host options already taken out) from left
// to right: "-s", "-tN" and up to two file names, opened into the slots with
// text_count counting them. 0 done, else the exit code (1) after the
// message was written to standard output.
int read_command_line(int count, const char* const* words);
