// The program's entry point as the portable core sees it: the platform's own entry point
// hands over the arguments as wide text and returns what this returns as the exit status.
#pragma once

#include <string>
#include <vector>

int TorvelMain(const std::vector<std::u16string>& arguments);
