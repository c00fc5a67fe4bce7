/*
 * Holds the program's single settings object.
 */
#include "config/settings.h"

// Constant-initialized, so the defaults stand before any dynamic initializer runs.
Settings settings = DEFAULT_SETTINGS;
