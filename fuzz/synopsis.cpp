// Two fragments, as an earlier and a current topic of a library hold them, to
// the synopsis: the input is split at its first zero byte (none: the same
// text twice, shortened by its last byte).

#include <cstddef>
#include <cstdint>
#include <string>

#include "content/Synopsis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string earlier = split == std::string::npos ? input : input.substr(0, split);
    const std::string current = split == std::string::npos ? input.substr(0, size ? size - 1 : 0)
                                                            : input.substr(split + 1);
    const std::string rows = synopsisRows(earlier, current);
    // Every row is closed, whatever the input.
    std::size_t open = 0, closed = 0;
    for (std::size_t at = rows.find("<tr"); at != std::string::npos; at = rows.find("<tr", at + 1))
        ++open;
    for (std::size_t at = rows.find("</tr>"); at != std::string::npos; at = rows.find("</tr>", at + 1))
        ++closed;
    if (open != closed)
        __builtin_trap();
    return 0;
}
