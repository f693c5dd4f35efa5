#pragma once
// Base of the manager singletons: T::Instance() builds the one T on first use and leaves it until process
// exit, where singletons are destroyed in the reverse order in which their construction completed. A
// constructor that throws leaves nothing built; the next call tries again. The first use of a singleton
// must not race with another use of it (the function-local static makes that safe in any case).
template <typename T>
class CSingleton {
 public:
  static T& Instance() {
    static T instance;
    return instance;
  }
  virtual ~CSingleton() = default;

 protected:
  CSingleton() = default;
  CSingleton(const CSingleton&) = delete;
  CSingleton& operator=(const CSingleton&) = delete;
};
