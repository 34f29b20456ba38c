#include "console/parameters.h"

Parameters parameters;
