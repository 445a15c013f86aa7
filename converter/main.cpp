#include "driver.h"
#include "platform.h"

int main(int argc, char** argv) {
  return dotsmith::RunConverter(platform::CommandLineArguments(argc, argv), platform::ProgramFileName(argc, argv));
}
