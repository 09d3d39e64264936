// Program entry: everything happens in RUN_RIVIZI, which ends the process.
#include "driver/driver.h"

int main(int argc, char** argv) {
  RUN_RIVIZI(argc - 1, argv + 1);
}
