#pragma once
#include <string>

namespace console {

// Every line the layer writes about a problem has one shape, "korvel: where:
// why", so a player or a script can tell what it is about.
std::string complaint(std::string const& where, std::string const& why);

}
