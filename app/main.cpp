// The program's entry.
#include "app/startup/program.h"

int main(int argc, char** argv) { mw::run_program(argc, argv); }
