#pragma once

// Style sheets and scripts built into the importer: those of the demo library
// (library/res, so statute pages look and behave like its pages, popups
// included) and the importer's own additions (statutes.css).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace normaris::import {

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResource embeddedResources[];
extern const std::size_t embeddedResourceCount;

// The resources of a statute library: id and bytes.
std::vector<std::pair<std::string, std::string>> statuteResources();

}  // namespace normaris::import
