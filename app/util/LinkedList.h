// A doubly linked list whose nodes stay valid handles: a holder keeps the node that addLast gave
// and removes exactly that node later, in constant time.
#pragma once

#include <cstdint>
#include <memory>

#include "util/LinkNode.h"

template <class T>
class LinkedList {
public:
    using Node = LinkNode<T>;
    using NodePtr = std::shared_ptr<Node>;

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { clear(); }

    Node* head() const { return head_.get(); }
    Node* tail() const { return tail_; }
    std::int32_t length() const { return length_; }

    NodePtr addLast(T value) {
        auto node = std::make_shared<Node>(std::move(value));
        node->owner_ = this;
        node->prev_ = tail_;
        if (tail_)
            tail_->next_ = node;
        else
            head_ = node;
        tail_ = node.get();
        ++length_;
        return node;
    }

    // Unlinks the node if it belongs to this list and clears its links and owner; anything else is
    // left alone. Returns whether it was removed.
    bool remove(Node* node) {
        if (!node || node->owner_ != this) return false;
        NodePtr self = node->prev_ ? node->prev_->next_ : head_;  // keeps the node alive meanwhile
        NodePtr after = node->next_;
        if (node->prev_)
            node->prev_->next_ = after;
        else
            head_ = after;
        if (after)
            after->prev_ = node->prev_;
        else
            tail_ = node->prev_;
        node->prev_ = nullptr;
        node->next_.reset();
        node->owner_ = nullptr;
        --length_;
        return true;
    }
    bool remove(const NodePtr& node) { return remove(node.get()); }

    void clear() {
        // Unlinked one by one so that a long list is not freed by deep recursion.
        while (head_) remove(head_.get());
    }

private:
    NodePtr head_;
    Node* tail_ = nullptr;
    std::int32_t length_ = 0;
};
