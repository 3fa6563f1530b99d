/*
 * Tells by the ending of an address, ignoring ASCII letter case, whether it names a text file.
 */
#include "remote/web_pages.h"

#include <string>

#include "common/text.h"

namespace vornix {

bool isSourceFileAddress(std::string_view address) {
  std::string extension = TextAfterLast(address, '.', "");
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == "txt";
}

}  // namespace vornix
