// Starts Firefox with the browser add-on package that lies beside the executable.
#pragma once

namespace torvel {

// Reports nothing: every failure ends it silently.
void InstallFirefoxAddon();

}  // namespace torvel
