#pragma once
// Observers of resource changes: a manager binds one of its member functions and registers the delegate
// with the resource manager per resource type, once each for additions, changes and deletions.
#include "core/lorq_resource.h"

class IRESOURCEDELEGATE {
 public:
  virtual ~IRESOURCEDELEGATE() = default;
  // The changed resources of one type.
  virtual void Invoke(const LORQ_RESOURCE_LIST& resources) = 0;
};

template <typename T>
class RESOURCEDELEGATE : public IRESOURCEDELEGATE {
 public:
  using Member = void (T::*)(const LORQ_RESOURCE_LIST&);

  RESOURCEDELEGATE(T* target, Member member) : target_(target), member_(member) {}
  void Invoke(const LORQ_RESOURCE_LIST& resources) override { (target_->*member_)(resources); }

 private:
  T* target_;
  Member member_;
};
