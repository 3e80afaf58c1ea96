/*
 * Lower-cases a copy of the text, changing only A to Z.
 */
#include "text/Ascii.h"

namespace normaris::text {

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = toLower(c);
    return out;
}

}  // namespace normaris::text
