// One node of a LinkedList: its neighbours, the list that holds it and its value.
#pragma once

#include <memory>

template <class T>
class LinkedList;

template <class T>
class LinkNode {
public:
    explicit LinkNode(T value) : data(std::move(value)) {}

    LinkNode* prev() const { return prev_; }
    LinkNode* next() const { return next_.get(); }
    // The list the node is in; null once it has been removed.
    const LinkedList<T>* owner() const { return owner_; }

    T data;

private:
    friend class LinkedList<T>;
    LinkNode* prev_ = nullptr;
    std::shared_ptr<LinkNode> next_;
    const LinkedList<T>* owner_ = nullptr;
};
