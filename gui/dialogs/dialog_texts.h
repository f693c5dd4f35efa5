#pragma once
// Messages that several dialogs show.
#include <string_view>

#include "gui/ui_text.h"

inline const char* EmptyNameText(std::string_view language) {
  return PickUiText({"名称不能为空！", "Name can't be empty!"}, language);
}
