// libFuzzer target: texture atlas descriptors (XML), with and without a page size to check
// the regions against.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "display/TextureAtlas.h"
#include "runtime/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime::setTraceSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    for (int page : {0, 256}) {
        std::vector<display::AtlasRegion> regions;
        std::string image;
        (void)display::TextureAtlas::parse(doc, "fuzz.xml", regions, &image, page, page);
    }
    return 0;
}
