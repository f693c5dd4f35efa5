#pragma once
// Reference-counted objects of the socket layer: the counting interface, a holder that owns one
// reference, and the counter that concrete classes mix in.
#include <atomic>
#include <cstdint>
#include <utility>

class IRef {
 public:
  virtual std::int32_t AddRef() = 0;
  // Destroys the object when the count reaches 0.
  virtual std::int32_t Release() = 0;

 protected:
  virtual ~IRef() = default;
};

// Holds one reference; every object starts with a count of 1, owned by its creator, which Adopt takes over.
template <typename T>
class ref_ptr {
 public:
  ref_ptr() = default;
  ref_ptr(std::nullptr_t) {}
  static ref_ptr Adopt(T* object) {
    ref_ptr holder;
    holder.object_ = object;
    return holder;
  }
  static ref_ptr Share(T* object) {
    if (object) object->AddRef();
    return Adopt(object);
  }
  ref_ptr(const ref_ptr& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  template <typename U>
  ref_ptr(const ref_ptr<U>& other) : object_(other.get()) {
    if (object_) object_->AddRef();
  }
  ref_ptr(ref_ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ref_ptr& operator=(ref_ptr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ref_ptr() {
    if (object_) object_->Release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { ref_ptr().swap(*this); }
  void swap(ref_ptr& other) noexcept { std::swap(object_, other.object_); }
  // Gives the reference up to the caller.
  T* Detach() { return std::exchange(object_, nullptr); }

 private:
  T* object_ = nullptr;
};

template <typename T, typename... Args>
ref_ptr<T> MakeRef(Args&&... args) {
  return ref_ptr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The interlocked counter of a concrete class.
template <typename Base>
class TRefCounted : public Base {
 public:
  using Base::Base;
  std::int32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::int32_t Release() override {
    std::int32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<std::int32_t> refs_{1};
};
