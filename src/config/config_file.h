// SEKIRA.CFG: statements "keyword = value ;" that override the settings.
#pragma once

// Looks for SEKIRA.CFG in the current directory, then in the directory named
// by the environment variable SEKIRA, and reads it. Returns with the settings
// in force, or writes the errors to standard output and ends the program with
// exit code 1.
void read_config_file();

// The same without ending the program: 0 read (or no file), else the exit
// code (1) after the messages were written. read_config_file uses it.
int read_config_file_status();
