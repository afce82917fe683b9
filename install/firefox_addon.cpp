#include "install/firefox_addon.h"

namespace torvel {

void InstallFirefoxAddon() {}

}  // namespace torvel
