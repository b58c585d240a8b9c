// zep01: plays the show.
#include "shell/program.h"

int main(int argc, char** argv) { return zep::RunProgram(argc, argv); }
