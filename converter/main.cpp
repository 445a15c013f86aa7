/*
 * Passes the command line to RunConverter, whose result becomes the exit code.
 */
#include "driver.h"
#include "platform.h"

int main(int argc, char** argv) {
  platform::ReportWriteFailuresAsErrors();
  return dotsmith::RunConverter(platform::CommandLineArguments(argc, argv), platform::ProgramFileName(argc, argv));
}
