// Turns one request text into one reply text.
#pragma once

#include <string>

namespace torvel {

class CSignerContext;

// Takes the text by value: it is parsed in place.
std::string DispatchRequest(CSignerContext& context, std::string request);

}  // namespace torvel
