#pragma once
// A text that its copies share instead of duplicating it: a device's model rides in every step of every
// road of every window, and a stored model may hold megabytes. Read-only; assigning makes it another text.
#include <memory>
#include <string>
#include <string_view>

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}

  // A text that owner holds (a record's model): a long one is shared with the owner, which then lives as long
  // as a copy of the result does, instead of being copied; a short one is copied, so that no owner is kept for
  // it. The owner must not change the text while it is shared (records are replaced, not changed, once
  // handed out).
  template <typename Owner>
  static SharedText Within(const std::shared_ptr<Owner>& owner, const std::string& text) {
    if (!owner || text.size() < kSharedFrom) return SharedText(text);
    SharedText shared;
    shared.text_ = std::shared_ptr<const std::string>(owner, &text);
    return shared;
  }

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_ || a.str() == b.str(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  static constexpr std::size_t kSharedFrom = 4096;  // bytes; below it a copy costs less than the owner kept
  std::shared_ptr<const std::string> text_;
};
