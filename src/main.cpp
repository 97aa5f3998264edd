/*
 * Hands the command line to ProgramEntry and returns its result as the exit code.
 */
#include "core/ui/program_entry.h"

int main(int argc, char** argv) { return bw::core::ui::ProgramEntry(argc, argv); }
