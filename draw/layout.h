// Where everything stands on the 480x272 screen, and the sizes of the
// bitmaps the drawing code cuts from. The art generator reads these too.
#pragma once

enum {
    SCREEN_WIDTH = 480,
    SCREEN_HEIGHT = 272,
    SCREEN_DEPTH = 16,

    // The board: a grey background with 9x9 cells inside a 2-pixel margin.
    BOARD_BACK_X = 130,
    BOARD_BACK_Y = 25,
    BOARD_BACK_SIZE = 220,
    BOARD_ORIGIN_X = 132,
    BOARD_ORIGIN_Y = 27,
    CELL_PITCH = 24,

    // The two side pictures, each hanging partly off its screen edge.
    SIDE_LEFT_X = -24,
    SIDE_RIGHT_X = 438,
    SIDE_Y = 75,

    // The top line: king score, "Next:" with the queue, the score.
    KING_SCORE_X = 0,
    SCORE_X = 432,
    TOP_TEXT_Y = 2,
    NEXT_LABEL_X = 192,
    QUEUE_X = 240,
    QUEUE_PITCH = 16,
    QUEUE_Y = 4,

    // Font cells: glyph number = character code, row by row.
    GLYPH_WIDTH = 8,
    GLYPH_HEIGHT = 16,
};
