// The app's version as the build stamps it ("major.minor.patch").
#pragma once

#include <array>
#include <string>

namespace runtime {

class Version {
  public:
    static const std::string& string();
    // {major, minor, patch}; a part the build did not give is 0. (Not three functions: glibc has
    // macros named major and minor.)
    static std::array<int, 3> numbers();
};

}  // namespace runtime
