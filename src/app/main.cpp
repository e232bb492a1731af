#include <malloc.h>

#include "app/cli.hpp"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Threads reading a workbook's sheets each allocate from an arena of their own, which
  // the C library grows a page at a time by default, each step a system call that takes
  // the process's address-space lock: tens of thousands of them contend on opening a
  // large workbook. Grown in large steps, they are few (the pages are only committed
  // when used).
  mallopt(M_TOP_PAD, 32 << 20);
#endif
  return app::run_cli(argc, argv);
}
