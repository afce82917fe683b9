// What a run mode hands each request to: the one shape both run modes serve through.
#pragma once

#include <functional>
#include <string>

namespace torvel {

// Answers one request text with its reply text; takes the text by value to parse it in place.
using ServeRequest = std::function<std::string(std::string request)>;

}  // namespace torvel
