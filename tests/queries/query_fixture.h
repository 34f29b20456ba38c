#pragma once
// The query tests run in the commands' fixture.
#include "tests/support/program_fixture.h"

using QueryFixture = ProgramFixture;
