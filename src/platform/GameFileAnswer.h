// What came of asking the person at the display for the game file
// (platform/AskForGameFile.h, platform/GameFileDialog.h).
#pragma once

enum GameFileAnswer {
    GAME_FILE_CHOSEN,     // a path was chosen
    GAME_FILE_CANCELLED,  // the person was asked and gave none
    GAME_FILE_NOT_ASKED,  // nobody to ask (no display a person can see, "-headless"), or no dialog could be shown
};
