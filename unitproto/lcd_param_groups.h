#pragma once
// The LCD parameter groups: the parameter names that one LCD unit command sets or answers together, each group
// led by its own name. The black-screen offsets belong to the white-balance group. Constant; any thread.
#include <optional>
#include <span>
#include <string_view>

using LCD_PARAM_GROUP = std::span<const std::string_view>;

// The five groups in their defined order.
std::span<const LCD_PARAM_GROUP> LcdParamGroups();
// The first group that has a member equal to the name (the group's own name counts); exact comparison.
std::optional<LCD_PARAM_GROUP> FindLcdParamGroup(std::string_view name);
