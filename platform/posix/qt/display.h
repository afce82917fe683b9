// Whether Qt can open its display. Qt ends the process when its platform plugin finds no
// display, so the dialog asks first and answers that it could not be shown instead.
#pragma once

namespace torvel::posix {

bool DisplayAvailable();

}  // namespace torvel::posix
