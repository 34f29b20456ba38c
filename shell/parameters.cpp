/*
 * Defines the one global parameters object, with its type's default initialisation.
 */
#include "shell/parameters.h"

Parameters parameters;
