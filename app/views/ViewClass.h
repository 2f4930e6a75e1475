// A screen class as navigation names it: which class it is, and how to make a new screen of it.
// Two values name the same class when they were made for the same C++ type; the empty value names
// none (before the first navigation, or a screen that does not exist in this build).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

class BaseView;

class ViewClass {
public:
    ViewClass() = default;

    template <class V>
    static ViewClass of() {
        ViewClass c;
        c.type_ = std::type_index(typeid(V));
        c.make_ = [] { return std::static_pointer_cast<BaseView>(std::make_shared<V>()); };
        return c;
    }

    // A new screen of the class; null for the empty value.
    std::shared_ptr<BaseView> make() const { return make_ ? make_() : nullptr; }
    template <class V>
    bool is() const {
        return type_ && *type_ == std::type_index(typeid(V));
    }
    std::string name() const { return type_ ? type_->name() : "none"; }

    explicit operator bool() const { return type_.has_value(); }
    bool operator==(const ViewClass& o) const { return type_ == o.type_; }

private:
    std::optional<std::type_index> type_;
    std::function<std::shared_ptr<BaseView>()> make_;
};
