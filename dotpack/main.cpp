/*
 * Makes the platform's process-wide settings before the program runs and gives the exit status.
 */
#include "dotpack/program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::ReportWriteFailuresAsErrors();
  platform::EndCleanlyOnSignals();
  return dotpack::RunDotpack(platform::CommandLineArgumentsExpanded(argc, argv));
}
