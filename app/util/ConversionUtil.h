// Conversions between the app's records and the key/value forms that the device services take.
#pragma once

#include <map>
#include <string>

class ConversionUtil {
public:
    using Dict = std::map<std::string, std::string>;
    // The record's names with their values, as a dictionary.
    static Dict objectToDict(const std::map<std::string, std::string>& object) {
        return Dict(object.begin(), object.end());
    }
};
