#pragma once
// When a resource view reads what it shows from the store: at once, or when it first becomes visible (or an
// operation first needs what it shows), so that a pane the operator has not opened costs the start nothing.
enum class ViewFilling { kAtOnce, kWhenShown };
