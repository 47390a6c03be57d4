// The election-night results board: the host runs the board on its program thread.

#include "board/board_icon.h"
#include "board/run_board.h"
#include "host/host.h"

int main(int argc, char** argv) { run_host(argc, argv, run_board, board_window_icon()); }
