/*
 * Turns the files built into the importer into the id and bytes list of a statute library. One
 * pass picks out statutes.css, a second copies the other resources and appends those styles to
 * common.css, so statutes.css itself is not listed.
 */
#include "tools/import/Resources.h"

#include <cstring>

namespace normaris::import {

std::vector<std::pair<std::string, std::string>> statuteResources() {
    std::string additions;
    for (std::size_t i = 0; i < embeddedResourceCount; ++i)
        if (std::strcmp(embeddedResources[i].name, "statutes.css") == 0)
            additions.assign(reinterpret_cast<const char*>(embeddedResources[i].data), embeddedResources[i].size);

    std::vector<std::pair<std::string, std::string>> resources;
    bool common = false;
    for (std::size_t i = 0; i < embeddedResourceCount; ++i) {
        const EmbeddedResource& r = embeddedResources[i];
        std::string name = r.name;
        if (name == "statutes.css")
            continue;
        std::string bytes(reinterpret_cast<const char*>(r.data), r.size);
        // Every frame loads common.css, so the statute styles ride along there.
        if (name == "common.css") {
            bytes += "\n";
            bytes += additions;
            common = true;
        }
        resources.emplace_back(std::move(name), std::move(bytes));
    }
    // With no common.css to append to, the statute styles become a common.css of their own.
    if (!common)
        resources.emplace_back("common.css", additions);
    return resources;
}

}  // namespace normaris::import
