#pragma once
// Programs and folders by name: a program found on PATH, our cache folder.
#include <string>

// The first executable regular file named `name` in the folders of PATH; "" when none.
std::string FindOnPath(const std::string& name);
// True when `path` is a regular file we may execute.
bool IsExecutableFile(const std::string& path);
// $XDG_CACHE_HOME/aliquest when that is an absolute path, else $HOME/.cache/aliquest; "" when
// neither is set. Not created.
std::string CacheFolder();
