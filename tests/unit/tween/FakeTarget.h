// A tween target with a few named numbers and a visibility flag, for the tween tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tween/Target.h"

struct FakeTarget : tween::Target {
    // std::less<> lets find take a string_view without building a string first.
    std::map<std::string, double, std::less<>> props{
        {"x", 0.0}, {"y", 0.0}, {"alpha", 1.0}, {"scale", 1.0}, {"color", 0.0}};
    bool visible = true;

    // An unknown name returns false and leaves out untouched.
    bool tweenGet(std::string_view property, double& out) const override {
        auto it = props.find(property);
        if (it == props.end()) return false;
        out = it->second;
        return true;
    }
    // Writes existing properties only. An unknown name returns false and adds nothing, so a tween
    // of it leaves no trace here.
    bool tweenSet(std::string_view property, double value) override {
        auto it = props.find(property);
        if (it == props.end()) return false;
        it->second = value;
        return true;
    }
    bool tweenVisible() const override { return visible; }
    void tweenSetVisible(bool v) override { visible = v; }

    // at throws for a misspelt name, where the map's own operator[] would need a non-const map and
    // insert a zero.
    double operator[](const std::string& name) const { return props.at(name); }
};

inline std::shared_ptr<FakeTarget> makeTarget() {
    return std::make_shared<FakeTarget>();
}
