// Game-state operations shared by several commands.
#pragma once

// Changes the side to move without a move, keeping the game-history file in
// step (a "pass" record; two switches in a row cancel).
void SwitchSideViaPass();
