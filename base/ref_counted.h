#pragma once

#include <cstdint>
#include <utility>

// Intrusive reference count. Creation does not count a reference: the first
// RefPtr that takes the object brings the count to 1. The count is a plain
// integer: objects cross threads only by handing a RefPtr over at a quiet
// moment, never by two threads retaining or releasing at once.
class CReferenced {
  public:
    CReferenced() = default;
    CReferenced(const CReferenced&) = delete;
    CReferenced& operator=(const CReferenced&) = delete;
    virtual ~CReferenced() = default;

    virtual int32_t retain() { return ++refCount_; }
    virtual int32_t release() {
        int32_t left = --refCount_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  private:
    int32_t refCount_ = 0;
};

template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* object) { assign(object); }  // NOLINT: taking a pointer is the point
    RefPtr(const RefPtr& other) { assign(other.object_); }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) {  // NOLINT: upcast like a raw pointer
        assign(other.get());
    }
    ~RefPtr() { reset(); }

    RefPtr& operator=(T* object) {
        assign(object);
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) {
        assign(other.object_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    void reset() { assign(nullptr); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    // Retain before release, so assigning the held pointer changes nothing
    // and an object reachable only through the old pointer survives.
    void assign(T* object) {
        if (object == object_) {
            return;
        }
        if (object) {
            object->retain();
        }
        T* old = std::exchange(object_, object);
        if (old) {
            old->release();
        }
    }

    T* object_ = nullptr;
};
