#pragma once
// A starter that must know when the program holds its store (scripts/start.sh says "zemb is running" only then,
// so that a start refused beside another never says so) hands it a pipe: its descriptor's number in
// ZEMB_HOLDS_STORE_FD. Told once, on that pipe only; the variable and the descriptor are not the children's.
// Does nothing without the variable, or when its descriptor is no pipe.
void TellStarterTheStoreIsHeld();
