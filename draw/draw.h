// Drawing: sprites, text, the cell frames and the whole game screen. None
// of these flips the screen; FrameShow does, for the rules' animations.
#pragma once

extern int g_CursorBlink; // the cursor's blink phase, 0 to 31

void SpriteDraw(int sprite, int x, int y);
void TextDraw(int x, int y, const char *text);
void SelectionDraw(void);
void CursorDraw(void);
void GameDraw(void);

// One step of an animation: the game screen composed, shown, and held for
// pauseMs milliseconds.
void FrameShow(int pauseMs);
