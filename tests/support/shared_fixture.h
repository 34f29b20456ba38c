#pragma once
// A fixture made once for every process of a test program. ctest runs each test in a process of
// its own, so a suite's SetUpTestSuite (or a function's static) would make its fixture again for
// every test of the suite. SharedFixture keeps the bytes `make` returns in a file beside the test
// program, named by `name` and by the identity (size, modification time, inode) of the test
// program and of the program under test, and makes them under a lock: tests started side by side
// make them once, and a rebuild of either program makes them again. `make` returns nullopt when it
// failed (after reporting why): nothing is kept, and SharedFixture returns nullopt too.
#include <functional>
#include <optional>
#include <string>

std::optional<std::string> SharedFixture(const std::string& name,
                                         const std::function<std::optional<std::string>()>& make);
