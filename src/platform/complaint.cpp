/*
 * Joins place and reason into one line, adding no newline.
 */
#include "platform/complaint.h"

namespace console {

std::string complaint(std::string const& where, std::string const& why)
{
  return "korvel: " + where + ": " + why;
}

}
