#include "console/parameters.h"

Parameters parameters;
ProgramSettings programSettings;
