#pragma once
// The record file and chain tests run in the commands' fixture.
#include "tests/support/program_fixture.h"

using RecordFixture = ProgramFixture;
