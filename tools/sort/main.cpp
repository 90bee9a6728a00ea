/*
 * Hands sorttool::sort to run_filter and returns its result as exit status.
 */
#include "library/streams.h"
#include "tools/sort/sort.h"

int main(int argc, char** argv) { return toollib::run_filter(argc, argv, sorttool::sort); }
