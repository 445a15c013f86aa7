/*
 * Sets how write failures are reported before the converter opens or writes anything.
 */
#include "dotsmith/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::ReportWriteFailuresAsErrors();
  return dotsmith::RunConverter(platform::CommandLineArguments(argc, argv), platform::ProgramFileName(argc, argv));
}
