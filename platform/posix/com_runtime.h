// What the POSIX component runtime lets tests and tools see of itself.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"

namespace torvel::posix {

// How many CoInitialize calls are not yet balanced by CoUninitialize.
int ComInitializationDepth();

// The folders searched for components: TORVELHOST_COMPONENT_PATH when set, else the installed
// component folder and the folder of the executable.
std::vector<std::string> ComponentSearchPath();

// The file that holds a class: "<class id>.so" in lower case, without braces.
std::string ComponentFileName(const GUID& clsid);

}  // namespace torvel::posix
